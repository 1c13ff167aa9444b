/*
 * Brings a data directory back to a consistent state after a program stopped midway. recover()
 * locks the rollback journal and hands it to play(), which has read() turn the sealed segments
 * into file and region entries before any data file is touched. play() then removes the files the
 * transaction created and restores the others, and only after that does recover() pass the redo
 * log to redo::replay. The journal's magic is wiped once the restored files are synced, so an
 * interrupted playback starts again from the same entries.
 */
#include "platform/table/journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/table/io.h"
#include "platform/table/le_bytes.h"
#include "platform/table/redo_log.h"

namespace table {

namespace journal {

namespace {

constexpr char kMagic[8] = {'V', 'L', 'M', 'J', 'R', 'N', 'L', '1'};
constexpr char kSegMagic[4] = {'J', 'S', 'E', 'G'};
constexpr char kSeal[8] = {'V', 'L', 'M', 'S', 'E', 'A', 'L', '1'};
constexpr uint32_t kVersion = 1;
constexpr size_t kMaxPath = 4096;

using le::get16;
using le::get32;
using le::get64;
using le::put32;
using le::put64;

// Reads through `read` in order, from `at`.
class Cursor {
 public:
  Cursor(const ReadAt& read, uint64_t at, uint64_t end) : read_(read), at_(at), end_(end) {}
  bool take(size_t n, char* out) {
    // at_ never passes end_, so the subtraction cannot wrap, whereas at_ + n could with a huge n.
    if (n > end_ - at_ || !read_(at_, n, out)) return false;
    at_ += n;
    return true;
  }
  bool skip(uint64_t n) {
    if (n > end_ - at_) return false;
    at_ += n;
    return true;
  }
  uint64_t at() const { return at_; }
  bool done() const { return at_ == end_; }

 private:
  const ReadAt& read_;
  uint64_t at_, end_;
};

}  // namespace

// The running value goes in and comes out, so read() can feed the head and then the body in pieces
// and get the same sum as over one block. The cast to uint8_t matters because a signed char would
// extend its sign into the upper bits.
uint64_t checksum(uint64_t h, const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    h ^= static_cast<uint8_t>(p[i]);
    h *= 0x100000001b3ULL;
  }
  return h;
}

// Numbers are little-endian. The nonce is repeated in each segment head, which lets read() reject
// segments left from another journal; the last 8 of the 32 bytes stay zero.
std::string header(uint64_t nonce) {
  std::string h(kHeaderSize, '\0');
  std::memcpy(h.data(), kMagic, sizeof kMagic);
  put32(h.data() + 8, kVersion);
  put32(h.data() + 12, static_cast<uint32_t>(kHeaderSize));
  put64(h.data() + 16, nonce);
  return h;
}

bool valid_name(std::string_view path) {
  if (path.empty() || path.size() > kMaxPath || path.front() == '/') return false;
  // An embedded NUL would cut the name short once it is passed to open as a C string.
  if (path.find('\0') != std::string_view::npos) return false;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    const std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // Empty parts are refused too, so "a//b" and "a/" fail just as "../a" does, while "a/b"
    // passes.
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

Contents read(uint64_t size, const ReadAt& read) {
  Contents c;
  char h[kHeaderSize];
  if (size < kHeaderSize || !read(0, kHeaderSize, h)) return c;
  if (std::memcmp(h, kMagic, sizeof kMagic) != 0 || get32(h + 8) != kVersion ||
      get32(h + 12) != kHeaderSize)
    return c;
  const uint64_t nonce = get64(h + 16);
  uint64_t off = kHeaderSize;
  std::map<uint32_t, uint64_t> lengths;  // file id -> original length
  // Segments must be numbered 1, 2, 3 without a gap. Every break in this loop keeps the segments
  // accepted so far and ignores the rest.
  for (uint32_t seq = 1;; ++seq) {
    char head[kSegmentHead];
    if (size - off < kSegmentHead + kSegmentTail || !read(off, kSegmentHead, head)) break;
    if (std::memcmp(head, kSegMagic, sizeof kSegMagic) != 0 || get32(head + 4) != seq ||
        get64(head + 8) != nonce)
      break;
    const uint64_t body = get64(head + 16);
    // The test above ensured room for head and tail, so this cannot wrap. A segment at 32 with a
    // body of 100 has its body at 64, its tail at 164 and the next segment at 180.
    if (body > size - off - kSegmentHead - kSegmentTail) break;
    // The checksum over the head and the body, then the seal.
    uint64_t sum = checksum(kChecksumStart, head, kSegmentHead);
    char buf[1 << 14];
    bool ok = true;
    for (uint64_t done = 0; done < body && ok;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof buf, body - done));
      ok = read(off + kSegmentHead + done, n, buf);
      sum = checksum(sum, buf, n);
      done += n;
    }
    char tail[kSegmentTail];
    if (!ok || !read(off + kSegmentHead + body, kSegmentTail, tail)) break;
    if (get64(tail) != sum || std::memcmp(tail + 8, kSeal, sizeof kSeal) != 0) break;
    // The entries.
    std::vector<FileEntry> files;
    std::vector<RegionEntry> regions;
    // Starts from the files of earlier segments, since a region may refer to a file named in one
    // of them. Working on a copy means a rejected segment adds nothing.
    std::map<uint32_t, uint64_t> seg_lengths = lengths;
    Cursor in(read, off + kSegmentHead, off + kSegmentHead + body);
    bool valid = true;
    while (valid && !in.done()) {
      char kind = 0;
      if (!in.take(1, &kind)) {
        valid = false;
      } else if (kind == 'F') {
        // A file entry is the kind byte, a 4-byte id, a 2-byte name length, the name, then 20
        // bytes for length, seconds and nanoseconds. An id already in use makes the segment
        // invalid.
        char f[6];
        FileEntry e;
        if (!in.take(6, f)) {
          valid = false;
          break;
        }
        e.id = get32(f);
        const uint16_t len = get16(f + 4);
        e.path.resize(len);
        char rest[20];
        if (!in.take(len, e.path.data()) || !in.take(20, rest) || !valid_name(e.path) ||
            seg_lengths.count(e.id) != 0) {
          valid = false;
          break;
        }
        e.length = get64(rest);
        e.mtime_sec = static_cast<int64_t>(get64(rest + 8));
        e.mtime_nsec = get32(rest + 16);
        // futimens accepts only values below one second here, apart from its special markers,
        // which lie above this limit.
        if (e.mtime_nsec >= 1000000000u) valid = false;
        seg_lengths[e.id] = e.length;
        files.push_back(std::move(e));
      } else if (kind == 'R') {
        char r[16];
        RegionEntry e;
        if (!in.take(16, r)) {
          valid = false;
          break;
        }
        e.file = get32(r);
        e.offset = get64(r + 4);
        e.length = get32(r + 12);
        // Only the position of the saved bytes is kept; play() reads them from the journal later,
        // so memory use does not grow with the regions' size.
        e.at = in.at();
        const auto it = seg_lengths.find(e.file);
        // The offset is checked first so that the subtraction cannot wrap. For an original length
        // of 3000, a region at 2900 may hold at most 100 bytes. A file that did not exist has no
        // original bytes, so a region for it is invalid.
        if (it == seg_lengths.end() || it->second == kAbsent || e.offset > it->second ||
            e.length > it->second - e.offset || !in.skip(e.length)) {
          valid = false;
          break;
        }
        regions.push_back(e);
      } else {
        valid = false;
      }
    }
    if (!valid) break;
    lengths = std::move(seg_lengths);
    c.files.insert(c.files.end(), files.begin(), files.end());
    c.regions.insert(c.regions.end(), regions.begin(), regions.end());
    ++c.segments;
    off += kSegmentHead + body + kSegmentTail;
  }
  return c;
}

Contents read(std::string_view bytes) {
  return read(bytes.size(), [&](uint64_t at, size_t n, char* out) {
    if (at > bytes.size() || n > bytes.size() - at) return false;
    std::memcpy(out, bytes.data() + at, n);
    return true;
  });
}

}  // namespace journal

namespace {

// Closes the descriptor at the end of its scope. A copy would close it twice, which is why play()
// holds it by unique_ptr and take() gives it up with std::exchange.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};


uint64_t file_size(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

}  // namespace

namespace journal {

std::vector<std::string> play(const std::filesystem::path& dir, int jfd,
                              const std::filesystem::path& path, bool remove_after) {
  std::vector<std::string> played;
  const uint64_t size = file_size(jfd);
  const Contents c = read(size, [&](uint64_t at, size_t n, char* out) {
    return io::read_all(jfd, out, n, at);
  });
  if (c.segments == 0) {
    if (remove_after) io::remove(path);
    return played;
  }
  struct Target {
    std::unique_ptr<Fd> fd;
    const FileEntry* entry;
    std::filesystem::path path;
  };
  std::map<uint32_t, Target> targets;
  for (const FileEntry& f : c.files) {
    const std::filesystem::path p = dir / f.path;
    // The transaction created this file, so undoing it means removal. A file already removed by an
    // interrupted playback raises no error in io::remove.
    if (f.length == kAbsent) {
      io::remove(p);
      played.push_back(f.path);
      continue;
    }
    auto fd = std::make_unique<Fd>();
    // O_NOFOLLOW refuses a symbolic link as the last part of the name; such an entry is skipped
    // like a missing file.
    fd->fd = ::open(p.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd->fd < 0) continue;  // gone since: nothing to put back
    // A file's length before a transaction is never far beyond what it and the journal hold
    // now (a transaction only grows files, or cuts what the journal keeps whole).
    const uint64_t now = file_size(fd->fd);
    // Bounds a length read from the journal before it is used to grow a file. With 3000 bytes in
    // the file and a journal of 500, the limit is 6000 plus 64 MiB, or 67114864.
    if (f.length > std::max(now, size) * 2 + (uint64_t{64} << 20))
      throw base::CorruptFileError("TABLA", 1012, base::utf8_to_cp850("El diario de transacciones está dañado"), "recover",
                                   path.string());
    // The entry pointer stays valid because c is const and outlives targets.
    targets[f.id] = Target{std::move(fd), &f, p};
  }
  // Files that are now too short are lengthened first, so the regions below fall inside the
  // existing length.
  for (auto& [id, t] : targets)
    if (file_size(t.fd->fd) < t.entry->length) io::truncate(t.fd->fd, t.entry->length, t.path);
  std::vector<char> buf(1 << 16);
  for (const RegionEntry& r : c.regions) {
    const auto it = targets.find(r.file);
    // The file was gone when it was to be opened, so its regions are skipped.
    if (it == targets.end()) continue;
    for (uint32_t done = 0; done < r.length;) {
      const size_t n = std::min<size_t>(buf.size(), r.length - done);
      if (!io::read_all(jfd, buf.data(), n, r.at + done))
        throw base::WriteError("TABLA", 1010, "No se puede leer el diario de transacciones", "read",
                               path.string(), EIO);
      io::write_at(it->second.fd->fd, buf.data(), n, r.offset + done, it->second.path);
      done += static_cast<uint32_t>(n);
    }
  }
  // The order matters: growth is cut off and the data flushed first, and the modification time is
  // set last because truncating or writing would change it again.
  for (auto& [id, t] : targets) {
    if (file_size(t.fd->fd) > t.entry->length) io::truncate(t.fd->fd, t.entry->length, t.path);
    io::sync(t.fd->fd, t.path);
    io::set_mtime(t.fd->fd, timespec{static_cast<time_t>(t.entry->mtime_sec),
                                     static_cast<long>(t.entry->mtime_nsec)},
                  t.path);
    played.push_back(t.entry->path);
  }
  // The journal is made void on the disk before it goes, so that it can never be played again.
  const char zero[8] = {};
  // Zeros over the magic make read() return no segments. The sync makes this last even if the
  // removal below does not happen, or is not wanted by the caller.
  io::write_at(jfd, zero, sizeof zero, 0, path);
  io::sync(jfd, path);
  if (remove_after) io::remove(path);
  return played;
}

}  // namespace journal

namespace {

// The file at `path` opened and locked for recovery: -1 when there is none, or when a live
// program (this one or another) holds it.
int take(const std::filesystem::path& path) {
  Fd f;
  f.fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (f.fd < 0) return -1;
  // The lock is not waited for: a holder that is still alive means there is nothing to recover.
  // Closing the descriptor releases it, so the caller must keep it open while it works.
  if (::flock(f.fd, LOCK_EX | LOCK_NB) != 0) return -1;
  struct stat st {};
  // Another program may have finished and unlinked the file between the open and the lock; a link
  // count of 0 shows that this descriptor no longer belongs to a named file.
  if (::fstat(f.fd, &st) != 0 || st.st_nlink == 0) return -1;
  return std::exchange(f.fd, -1);
}

}  // namespace

Recovery recover(const std::filesystem::path& dir) {
  Recovery result;
  const std::filesystem::path path = dir / kJournalName;
  // j lives to the end of the if statement, so the lock is held through the whole playback and
  // released before the redo log is taken.
  if (Fd j{take(path)}; j.fd >= 0) {
    result.files = journal::play(dir, j.fd, path, true);
    result.rolled_back = !result.files.empty();
  }
  const std::filesystem::path log = dir / kRedoLogName;
  if (Fd r{take(log)}; r.fd >= 0) {
    result.redone_files = redo::replay(dir, r.fd, log);
    result.redone = !result.redone_files.empty();
  }
  return result;
}

}  // namespace table
