#include "platform/table/redo_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/table/io.h"
#include "platform/table/journal.h"
#include "platform/table/le_bytes.h"
#include "platform/table/tx.h"

namespace table {

namespace {

constexpr char kMagic[8] = {'V', 'L', 'M', 'R', 'E', 'D', 'O', '1'};
constexpr char kRecordMagic[4] = {'V', 'R', 'E', 'C'};
constexpr char kCommit[8] = {'V', 'L', 'M', 'C', 'O', 'M', 'I', 'T'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderUsed = 64;  // of the header page: the fields and their checksum
constexpr size_t kMaxName = 4096;

uint64_t initial_size_ = uint64_t{256} << 10;
uint64_t most_size_ = uint64_t{16} << 20;
RedoLog::Counts counts_;

using le::get16;
using le::get32;
using le::get64;
using le::put16;
using le::put32;
using le::put64;

uint64_t align_up(uint64_t n) { return (n + redo::kAlign - 1) / redo::kAlign * redo::kAlign; }

uint64_t new_salt() {
  uint64_t s = 0;
  if (::getrandom(&s, sizeof s, 0) != static_cast<ssize_t>(sizeof s)) {
    timespec t {};
    ::clock_gettime(CLOCK_REALTIME, &t);
    s = static_cast<uint64_t>(t.tv_sec) * 1000000007ULL ^ static_cast<uint64_t>(t.tv_nsec) ^
        static_cast<uint64_t>(::getpid()) << 40;
  }
  return s == 0 ? 1 : s;
}

uint64_t rotl(uint64_t x, int r) { return x << r | x >> (64 - r); }

constexpr uint64_t kP1 = 0x9E3779B185EBCA87ULL;
constexpr uint64_t kP2 = 0xC2B2AE3D27D4EB4FULL;
constexpr uint64_t kP3 = 0x165667B19E3779F9ULL;

uint64_t lane(uint64_t h, uint64_t w) { return rotl(h + w * kP2, 31) * kP1; }

uint64_t word(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

[[noreturn]] void log_error(const std::string& what_utf8, const std::filesystem::path& p) {
  throw base::RuntimeError("TABLA", 3002, base::utf8_to_cp850(what_utf8), "redo log", p.string());
}

struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(Fd&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    std::swap(fd, o.fd);
    return *this;
  }
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

uint64_t file_size(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Opens `name` (relative, checked) under `dir` for writing, following no symbolic link on the
// way; -1 when it is not there.
int open_inside(const std::filesystem::path& dir, const std::string& name) {
  Fd at(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (at.fd < 0) return -1;
  size_t start = 0;
  for (;;) {
    const size_t slash = name.find('/', start);
    const std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (slash == std::string::npos) return ::openat(at.fd, part.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    Fd next(::openat(at.fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.fd < 0) return -1;
    at = std::move(next);
    start = slash + 1;
  }
}


std::mutex registry_mutex_;
std::map<std::string, std::weak_ptr<RedoLog>>& registry() {
  static std::map<std::string, std::weak_ptr<RedoLog>> r;
  return r;
}

std::string key_of(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(dir, ec);
  if (ec) p = std::filesystem::absolute(dir, ec).lexically_normal();
  return p.string();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The layout

namespace redo {

uint64_t checksum(const char* p, size_t n) {
  uint64_t a = kP1 + kP2, b = kP2, c = 0, d = 0 - kP1;
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    a = lane(a, word(p + i));
    b = lane(b, word(p + i + 8));
    c = lane(c, word(p + i + 16));
    d = lane(d, word(p + i + 24));
  }
  uint64_t h = rotl(a, 1) + rotl(b, 7) + rotl(c, 12) + rotl(d, 18) + static_cast<uint64_t>(n) * kP3;
  for (; i + 8 <= n; i += 8) h = rotl(h ^ lane(0, word(p + i)), 27) * kP1 + kP3;
  uint64_t rest = 0;
  for (size_t k = 0; i < n; ++i, ++k) rest |= static_cast<uint64_t>(static_cast<uint8_t>(p[i])) << (8 * k);
  h = rotl(h ^ lane(0, rest), 27) * kP1 + kP3;
  h ^= h >> 33;
  h *= kP2;
  h ^= h >> 29;
  h *= kP3;
  h ^= h >> 32;
  return h;
}

std::string header(uint64_t salt) {
  std::string h(kHeaderSize, '\0');
  std::memcpy(h.data(), kMagic, sizeof kMagic);
  put32(h.data() + 8, kVersion);
  put32(h.data() + 12, static_cast<uint32_t>(kHeaderSize));
  put64(h.data() + 16, salt);
  put64(h.data() + kHeaderUsed - 8, checksum(h.data(), kHeaderUsed - 8));
  return h;
}

Contents read(uint64_t size, const ReadAt& read) {
  Contents c;
  char h[kHeaderUsed];
  if (size < kHeaderSize || !read(0, kHeaderUsed, h)) return c;
  if (std::memcmp(h, kMagic, sizeof kMagic) != 0 || get32(h + 8) != kVersion ||
      get32(h + 12) != kHeaderSize || get64(h + kHeaderUsed - 8) != checksum(h, kHeaderUsed - 8))
    return c;
  c.header_valid = true;
  const uint64_t salt = get64(h + 16);
  std::string rec;
  for (uint64_t off = kHeaderSize, seq = 1; off < size && size - off >= kRecordHead + kRecordTail; ++seq) {
    char head[kRecordHead];
    if (!read(off, kRecordHead, head)) break;
    if (std::memcmp(head, kRecordMagic, sizeof kRecordMagic) != 0 || get32(head + 4) > 1 ||
        get64(head + 16) != salt || get64(head + 24) != seq)
      break;
    const uint64_t body = get64(head + 8);
    if (body > size - off - kRecordHead - kRecordTail) break;
    rec.resize(static_cast<size_t>(kRecordHead + body + kRecordTail));
    if (!read(off, rec.size(), rec.data())) break;
    const char* tail = rec.data() + kRecordHead + body;
    if (get64(tail) != checksum(rec.data(), static_cast<size_t>(kRecordHead + body)) ||
        std::memcmp(tail + 8, kCommit, sizeof kCommit) != 0)
      break;
    Record r;
    r.sequence = seq;
    r.prepare = get32(head + 4) == 1;
    r.sec = static_cast<int64_t>(get64(head + 32));
    r.nsec = get32(head + 40);
    if (r.nsec >= 1000000000u) break;
    // The entries: the files, then their regions.
    const char* p = rec.data() + kRecordHead;
    const char* end = p + body;
    bool valid = true;
    while (valid && p < end) {
      const char kind = *p++;
      if (kind == 'F') {
        if (end - p < 7) {
          valid = false;
          break;
        }
        FileRef f;
        f.id = get32(p);
        const uint8_t flags = static_cast<uint8_t>(p[4]);
        const uint16_t len = get16(p + 5);
        p += 7;
        if (flags > 1 || len > kMaxName || end - p < len) {
          valid = false;
          break;
        }
        f.sets_time = flags == 1;
        f.path.assign(p, len);
        p += len;
        if (!journal::valid_name(f.path) || f.id == 0 ||
            std::any_of(r.files.begin(), r.files.end(), [&](const FileRef& o) { return o.id == f.id; }) ||
            !r.regions.empty() || !r.times.empty()) {
          valid = false;
          break;
        }
        r.files.push_back(std::move(f));
      } else if (kind == 'R') {
        if (end - p < 16) {
          valid = false;
          break;
        }
        Region g;
        g.file = get32(p);
        g.offset = get64(p + 4);
        g.length = get32(p + 12);
        p += 16;
        g.at = off + static_cast<uint64_t>(p - rec.data());
        if (static_cast<uint64_t>(end - p) < g.length || g.offset > kMaxFileEnd ||
            g.length > kMaxFileEnd - g.offset ||
            std::none_of(r.files.begin(), r.files.end(), [&](const FileRef& o) { return o.id == g.file; })) {
          valid = false;
          break;
        }
        p += g.length;
        r.regions.push_back(g);
      } else if (kind == 'M' && r.prepare) {
        if (end - p < 16) {
          valid = false;
          break;
        }
        Time m;
        m.file = get32(p);
        m.sec = static_cast<int64_t>(get64(p + 4));
        m.nsec = get32(p + 12);
        p += 16;
        if (m.nsec >= 1000000000u ||
            std::none_of(r.files.begin(), r.files.end(), [&](const FileRef& o) { return o.id == m.file; })) {
          valid = false;
          break;
        }
        r.times.push_back(m);
      } else {
        valid = false;
      }
    }
    if (!valid || (r.prepare && !r.regions.empty())) break;
    c.records.push_back(std::move(r));
    off = align_up(off + kRecordHead + body + kRecordTail);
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

std::vector<std::string> replay(const std::filesystem::path& dir, int fd,
                                const std::filesystem::path& path) {
  std::vector<std::string> played;
  const uint64_t size = file_size(fd);
  const Contents c = read(size, [&](uint64_t at, size_t n, char* out) { return io::read_all(fd, out, n, at); });
  struct Target {
    Fd fd;
    uint64_t length = 0;  // as the records leave it
    bool timed = false;
    timespec time{};
    std::filesystem::path path;
  };
  std::map<std::string, Target> targets;
  std::vector<char> buf(size_t{1} << 16);
  const Record* prepared = nullptr;  // a prepare record not followed by its commit
  const auto target = [&](const std::string& name) -> Target& {
    auto it = targets.find(name);
    if (it == targets.end()) {
      Target t;
      t.fd = Fd(open_inside(dir, name));
      if (t.fd.fd >= 0) t.length = file_size(t.fd.fd);
      t.path = dir / name;
      it = targets.emplace(name, std::move(t)).first;
    }
    return it->second;
  };
  for (const Record& r : c.records) {
    if (r.prepare) {
      prepared = &r;
      continue;
    }
    prepared = nullptr;
    // Its files (one missing since is left out: nothing of it to put right), and the check
    // that no region starts past what its file holds (a valid log never does).
    std::map<uint32_t, Target*> of;
    for (const FileRef& f : r.files) {
      Target& t = target(f.path);
      if (t.fd.fd >= 0) of[f.id] = &t;
    }
    std::map<Target*, uint64_t> lengths;
    bool sound = true;
    for (const Region& g : r.regions) {
      const auto t = of.find(g.file);
      if (t == of.end()) continue;
      uint64_t& len = lengths.try_emplace(t->second, t->second->length).first->second;
      if (g.offset > len) sound = false;
      len = std::max(len, g.offset + g.length);
    }
    if (!sound) break;  // the end of what can be trusted
    for (const Region& g : r.regions) {
      const auto t = of.find(g.file);
      if (t == of.end()) continue;
      for (uint32_t done = 0; done < g.length;) {
        const size_t n = std::min<size_t>(buf.size(), g.length - done);
        if (!io::read_all(fd, buf.data(), n, g.at + done))
          throw base::WriteError("TABLA", 1010, "No se puede leer el registro de grabaciones", "read",
                                 path.string(), EIO);
        io::write_at(t->second->fd.fd, buf.data(), n, g.offset + done, t->second->path);
        done += static_cast<uint32_t>(n);
      }
    }
    for (auto& [t, len] : lengths) t->length = len;
    for (const FileRef& f : r.files) {
      const auto t = of.find(f.id);
      if (t == of.end() || !f.sets_time) continue;
      t->second->timed = true;
      t->second->time = timespec{static_cast<time_t>(r.sec), static_cast<long>(r.nsec)};
    }
  }
  // A commit that never came after its prepare record: the tables it was growing get their
  // times back (their contents are as they were).
  if (prepared != nullptr) {
    for (const Time& m : prepared->times) {
      for (const FileRef& f : prepared->files) {
        if (f.id != m.file) continue;
        Target& t = target(f.path);
        if (t.fd.fd < 0) continue;
        t.timed = true;
        t.time = timespec{static_cast<time_t>(m.sec), static_cast<long>(m.nsec)};
      }
    }
  }
  // Every file with its time, on the disk; then the log can never be played again.
  for (auto& [name, t] : targets) {
    if (t.fd.fd < 0) continue;
    if (t.timed) io::set_mtime(t.fd.fd, t.time, t.path);
    io::sync_all(t.fd.fd, t.path);
    played.push_back(name);
  }
  if (c.header_valid) {
    const char zero[kHeaderUsed] = {};
    io::write_at(fd, zero, sizeof zero, 0, path);
    io::sync(fd, path);
  }
  io::remove(path);
  return played;
}

}  // namespace redo

void changed_images(const char* now, const char* was, size_t n, uint64_t offset, std::vector<Image>& out) {
  // Two runs of changes this close are one image (a region entry costs 17 bytes).
  constexpr size_t kGap = 24;
  const auto same8 = [&](size_t i) { return word(now + i) == word(was + i); };
  size_t i = 0;
  while (i < n) {
    // The next difference, a word at a time.
    while (i + 8 <= n && same8(i)) i += 8;
    while (i < n && now[i] == was[i]) ++i;
    if (i >= n) break;
    size_t end = i + 1, j = i + 1;
    while (j < n) {
      if (j + 8 <= n) {
        if (!same8(j)) {
          end = j + 8;
          j = end;
          continue;
        }
        j += 8;
      } else {
        if (now[j] != was[j]) end = j + 1;
        ++j;
      }
      if (j - end >= kGap) break;
    }
    // The run ends at its last differing byte.
    while (end > i + 1 && now[end - 1] == was[end - 1]) --end;
    out.push_back({offset + i, now + i, end - i});
    i = end;
  }
}

// ---------------------------------------------------------------------------------------
// The log of a directory

RedoLog::Counts RedoLog::counts() { return counts_; }

void RedoLog::set_sizes(uint64_t initial, uint64_t most) {
  initial_size_ = std::max<uint64_t>(align_up(initial), redo::kHeaderSize + redo::kAlign);
  most_size_ = std::max(initial_size_, align_up(most));
}

std::shared_ptr<RedoLog> RedoLog::of(const std::filesystem::path& dir) {
  const std::string key = key_of(dir);
  std::lock_guard<std::mutex> lock(registry_mutex_);
  std::weak_ptr<RedoLog>& slot = registry()[key];
  if (std::shared_ptr<RedoLog> live = slot.lock()) return live;
  std::shared_ptr<RedoLog> made(new RedoLog(dir));
  made->key_ = key;
  slot = made;
  return made;
}

RedoLog::RedoLog(std::filesystem::path dir) : dir_(std::move(dir)), path_(dir_ / kRedoLogName) {}

RedoLog::~RedoLog() {
  try {
    close();
  } catch (const base::Error&) {
    // The log stays on the disk: the next start replays it.
  }
  for (TxFile* f : files_) f->tx_log_ = nullptr;
  if (fd_ >= 0) ::close(fd_);
  std::lock_guard<std::mutex> lock(registry_mutex_);
  auto it = registry().find(key_);
  if (it != registry().end() && it->second.expired()) registry().erase(it);
}

void RedoLog::open() {
  if (fd_ >= 0) return;
  // A log or journal left by an interrupted program is played first.
  recover(dir_);
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = io::create(path_, O_RDWR);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      log_error("El registro de grabaciones " + path_.string() + " está en uso por otro programa", path_);
    }
    // Still the file of that name (a recovery elsewhere may have removed it meanwhile)?
    struct stat a {}, b {};
    if (::fstat(fd, &a) == 0 && ::stat(path_.c_str(), &b) == 0 && a.st_ino == b.st_ino &&
        a.st_dev == b.st_dev) {
      fd_ = fd;
      break;
    }
    ::close(fd);
  }
  if (fd_ < 0) log_error("No se puede crear el registro de grabaciones", path_);
  try {
    // Left between the recovery and this lock by another program: played now.
    if (file_size(fd_) > 0) {
      const int dup = ::dup(fd_);
      if (dup >= 0) {
        Fd keep(dup);
        redo::replay(dir_, dup, path_);
      }
      ::close(fd_);
      fd_ = -1;
      open();
      return;
    }
    salt_ = new_salt();
    size_ = 0;
    grow(initial_size_);
    io::sync_dir(dir_);  // the log's name on the disk before anything relies on it
  } catch (...) {
    try {
      io::remove(path_);
    } catch (const base::Error&) {
    }
    ::close(fd_);
    fd_ = -1;
    size_ = 0;
    throw;
  }
  end_ = redo::kHeaderSize;
  seq_ = 0;
}

void RedoLog::grow(uint64_t size) {
  // Every byte written once, so that a record written later only overwrites data blocks and
  // its flush need not write the file's metadata.
  std::string zeros(size_t{1} << 20, '\0');
  uint64_t at = size_;
  if (at == 0) {
    const std::string h = redo::header(salt_);
    io::write_at(fd_, h.data(), h.size(), 0, path_);
    at = h.size();
  }
  while (at < size) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(zeros.size(), size - at));
    io::write_at(fd_, zeros.data(), n, at, path_);
    at += n;
  }
  io::sync(fd_, path_);
  size_ = size;
}

void RedoLog::write_header() {
  const std::string h = redo::header(salt_);
  io::write_at(fd_, h.data(), h.size(), 0, path_);
  io::sync(fd_, path_);
}

namespace {

// The 'F' entry of `f` (number `id`) into `buf`.
void file_entry(std::string& buf, const std::filesystem::path& dir, TxFile& f, uint32_t id, bool sets_time) {
  const std::filesystem::path rel = f.tx_path().lexically_relative(dir);
  const std::string name = rel.string();
  if (rel.empty() || !journal::valid_name(name) || name.size() > kMaxName)
    log_error("El fichero " + f.tx_path().string() +
                  " está fuera del directorio de datos: no puede formar parte de una grabación",
              f.tx_path());
  char e[8] = {'F'};
  put32(e + 1, id);
  e[5] = sets_time ? 1 : 0;
  put16(e + 6, static_cast<uint32_t>(name.size()));
  buf.append(e, sizeof e);
  buf.append(name);
}

// The head (its first kRecordHead bytes, reserved) and the tail of a record.
void seal(std::string& buf, uint32_t kind, uint64_t salt, uint64_t seq, const timespec& t) {
  char* h = buf.data();
  std::memcpy(h, kRecordMagic, sizeof kRecordMagic);
  put32(h + 4, kind);
  put64(h + 8, buf.size() - redo::kRecordHead);
  put64(h + 16, salt);
  put64(h + 24, seq);
  put64(h + 32, static_cast<uint64_t>(t.tv_sec));
  put32(h + 40, static_cast<uint32_t>(t.tv_nsec));
  char tail[redo::kRecordTail];
  put64(tail, redo::checksum(buf.data(), buf.size()));
  std::memcpy(tail + 8, kCommit, sizeof kCommit);
  buf.append(tail, sizeof tail);
}

}  // namespace

void RedoLog::commit(const std::vector<TxFile*>& files, const timespec& t,
                     const std::function<void()>& prepare) {
  if (files.empty()) return;
  // A log whose records could not all be written into their files takes no more: a new
  // record's changes are taken against the bytes in the files, which lag behind it.
  if (stuck_)
    throw base::WriteError("TABLA", 3003,
                           base::utf8_to_cp850("El registro de grabaciones no se ha podido completar en los "
                                               "ficheros: salga del programa y vuelva a entrar"),
                           "redo log", path_.string(), EIO);
  // Files changed outside the log since they were last flushed: what the records change must
  // be on the disk under them first (and the names of files created here).
  bool created = false;
  for (TxFile* f : files) {
    if (!f->tx_unsynced_) continue;
    io::sync(f->tx_fd(), f->tx_path());
    f->tx_unsynced_ = false;
    created = created || f->tx_created_;
    f->tx_created_ = false;
    ++counts_.base_flushes;
  }
  if (created) io::sync_dir(dir_);

  // The record: its head (filled in when sealed), the files, the regions, the tail.
  buf_.assign(redo::kRecordHead, '\0');
  for (size_t i = 0; i < files.size(); ++i)
    file_entry(buf_, dir_, *files[i], static_cast<uint32_t>(i + 1), files[i]->tx_sets_time());
  std::vector<Image> images;
  for (size_t i = 0; i < files.size(); ++i) {
    images.clear();
    files[i]->tx_images(images);
    for (size_t k = 0; k < images.size();) {
      // Neighbouring images are one region.
      size_t j = k + 1;
      uint64_t len = images[k].length;
      while (j < images.size() && images[j].offset == images[k].offset + len &&
             len + images[j].length <= UINT32_MAX) {
        len += images[j].length;
        ++j;
      }
      char e[17] = {'R'};
      put32(e + 1, static_cast<uint32_t>(i + 1));
      put64(e + 5, images[k].offset);
      put32(e + 13, static_cast<uint32_t>(len));
      buf_.append(e, sizeof e);
      for (; k < j; ++k) buf_.append(images[k].data, images[k].length);
    }
  }
  // A table that grows for the commit takes a new modification time from the system when its
  // space is allocated (and gets its own back at once): the prepare record before it keeps
  // that time, so that a program ended in between finds its table as it was, stamps included.
  std::string prep, times;
  for (size_t i = 0; i < files.size(); ++i) {
    if (!files[i]->tx_grows() || !files[i]->tx_sets_time()) continue;
    struct stat st {};
    if (::fstat(files[i]->tx_fd(), &st) != 0) continue;
    if (prep.empty()) prep.assign(redo::kRecordHead, '\0');
    file_entry(prep, dir_, *files[i], static_cast<uint32_t>(i + 1), true);
    char m[17] = {'M'};
    put32(m + 1, static_cast<uint32_t>(i + 1));
    put64(m + 5, static_cast<uint64_t>(st.st_mtim.tv_sec));
    put32(m + 13, static_cast<uint32_t>(st.st_mtim.tv_nsec));
    times.append(m, sizeof m);
  }
  prep += times;  // the files first, then their times
  const uint64_t prep_space = prep.empty() ? 0 : align_up(prep.size() + redo::kRecordTail);
  const uint64_t length = prep_space + buf_.size() + redo::kRecordTail;

  // Room: a full log starts again after a checkpoint, and grows when a record needs more.
  open();
  if (end_ + length > size_) {
    if (size_ >= most_size_ && seq_ > 0 && !stuck_) checkpoint();
    if (end_ + length > size_) grow(std::max(std::min(size_ * 2, most_size_), align_up(end_ + length)));
  }
  uint64_t at = end_, seq = seq_;
  if (!prep.empty()) {
    seal(prep, 1, salt_, ++seq, t);
    io::write_at(fd_, prep.data(), prep.size(), at, path_);
    at += prep_space;
  }
  // Space in every file (a full disk is met here, before anything counts).
  try {
    if (prepare) prepare();
  } catch (...) {
    if (!prep.empty()) {  // nothing grew for good: the prepare record goes too
      try {
        const char zero[redo::kRecordTail] = {};
        io::write_at(fd_, zero, sizeof zero, end_ + prep.size() - sizeof zero, path_);
      } catch (const base::Error&) {
      }
    }
    throw;
  }

  seal(buf_, 0, salt_, ++seq, t);
  io::write_at(fd_, buf_.data(), buf_.size(), at, path_);
  try {
    const auto flush_start = std::chrono::steady_clock::now();
    io::sync(fd_, path_);
    counts_.flush_ns += static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - flush_start).count());
  } catch (...) {
    // Not durable, so not committed: the commit mark goes, as far as it can.
    try {
      const char zero[redo::kRecordTail] = {};
      io::write_at(fd_, zero, sizeof zero, at + buf_.size() - sizeof zero, path_);
    } catch (const base::Error&) {
    }
    throw;
  }
  end_ = align_up(at + buf_.size());
  seq_ = seq;
  ++counts_.records;
  counts_.bytes += end_ - (at - prep_space);
  for (TxFile* f : files) {
    if (f->tx_log_ == this) continue;
    f->tx_log_ = this;
    files_.push_back(f);
  }
}

void RedoLog::flush_files() {
  // What the commits left held in memory goes into the files first.
  for (TxFile* f : files_) f->tx_write_held();
  std::vector<std::function<void()>> flushes;
  for (TxFile* f : files_) {
    // A table's modification time (its stamp) reaches the disk too.
    if (f->tx_sets_time()) flushes.emplace_back([f] { io::sync_all(f->tx_fd(), f->tx_path()); });
    else flushes.emplace_back([f] { io::sync(f->tx_fd(), f->tx_path()); });
  }
  flush_together(flushes);
  ++counts_.checkpoints;
}

void RedoLog::checkpoint() {
  if (fd_ < 0 || seq_ == 0) return;
  if (stuck_)
    log_error("El registro de grabaciones no se puede vaciar: sus grabaciones se completarán al "
              "volver a entrar en el programa",
              path_);
  flush_files();
  salt_ = new_salt();
  write_header();
  end_ = redo::kHeaderSize;
  seq_ = 0;
  for (TxFile* f : files_) f->tx_log_ = nullptr;
  files_.clear();
}

void RedoLog::checkpoint_for_direct_change() {
  ++counts_.direct_checkpoints;
  checkpoint();
}

void RedoLog::close() {
  if (fd_ < 0) return;
  if (stuck_) return;  // kept for the recovery at the next start
  checkpoint();
  // Empty: a copy of the directory, or another program, finds no log.
  io::remove(path_);
  ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

void RedoLog::forget(TxFile& f) {
  if (f.tx_log_ != this) return;
  files_.erase(std::remove(files_.begin(), files_.end(), &f), files_.end());
  f.tx_log_ = nullptr;
  // Closed before its records were flushed with it: only a replay can complete it now.
  if (seq_ > 0) stuck_ = true;
}

void RedoLog::moved(TxFile& from, TxFile& to) {
  for (TxFile*& f : files_)
    if (f == &from) f = &to;
  to.tx_log_ = from.tx_log_;
  from.tx_log_ = nullptr;
}

}  // namespace table
