#include "platform/table/tx.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <random>
#include <thread>

#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/table/io.h"
#include "platform/table/journal.h"

namespace table {

namespace {

size_t memory_limit_ = size_t{16} << 20;
// The most bytes one region entry of the journal holds (a longer range is cut into pieces).
constexpr uint64_t kMaxRegion = uint64_t{16} << 20;

void put32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * i));
}
void put64(char* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<char>(v >> (8 * i));
}

uint64_t new_nonce() {
  std::random_device rd;
  return (static_cast<uint64_t>(rd()) << 32) ^ rd() ^ static_cast<uint64_t>(::getpid());
}

// `what` in UTF-8.
[[noreturn]] void tx_error(const std::string& what, const std::string& file = {}) {
  throw base::RuntimeError("TABLA", 3001, base::utf8_to_cp850(what), "transaction", file);
}


// Buffered writing of a segment at the end of the journal, with its checksum.
class SegmentWriter {
 public:
  SegmentWriter(int fd, uint64_t at, const std::filesystem::path& path)
      : fd_(fd), at_(at), path_(path) {
    buf_.reserve(kFlushAt + 4096);
  }
  void add(const char* p, size_t n, bool summed = true) {
    if (summed) sum_ = journal::checksum(sum_, p, n);
    buf_.append(p, n);
    if (buf_.size() >= kFlushAt) flush();
  }
  void flush() {
    if (buf_.empty()) return;
    io::write_at(fd_, buf_.data(), buf_.size(), at_, path_);
    at_ += buf_.size();
    buf_.clear();
  }
  uint64_t sum() const { return sum_; }
  uint64_t at() const { return at_ + buf_.size(); }

 private:
  static constexpr size_t kFlushAt = size_t{1} << 20;
  int fd_;
  uint64_t at_;
  const std::filesystem::path& path_;
  std::string buf_;
  uint64_t sum_ = journal::kChecksumStart;
};

}  // namespace

// Runs the flushes at once, each in a thread of its own but the first (the device then serves
// them together instead of one after another); the first failure is thrown once all are done.
void flush_together(const std::vector<std::function<void()>>& flushes) {
  if (flushes.empty()) return;
  std::vector<std::exception_ptr> errors(flushes.size());
  std::vector<std::thread> threads;
  threads.reserve(flushes.size() - 1);
  for (size_t i = 1; i < flushes.size(); ++i)
    threads.emplace_back([&, i] {
      try {
        flushes[i]();
      } catch (...) {
        errors[i] = std::current_exception();
      }
    });
  try {
    flushes[0]();
  } catch (...) {
    errors[0] = std::current_exception();
  }
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

// ---------------------------------------------------------------------------------------
// The journal file

JournalFile::JournalFile(std::filesystem::path dir)
    : dir_(std::move(dir)), path_(dir_ / kJournalName) {}

JournalFile::~JournalFile() {
  if (fd_ < 0) return;
  try {
    // A journal that still holds sealed segments (an undo that could not write) stays for
    // the recovery at the next start; one never sealed goes.
    if (seq_ == 0) io::remove(path_);
  } catch (const base::Error&) {
  }
  ::close(fd_);
}

void JournalFile::open() {
  if (fd_ >= 0) return;
  // A journal left by an interrupted transaction is played back before a new one starts.
  recover(dir_);
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = io::create(path_, O_RDWR);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      tx_error("El diario de transacciones " + path_.string() + " está en uso por otro programa",
               path_.string());
    }
    // Still the file of that name (a recovery elsewhere may have removed it meanwhile)?
    struct stat a {}, b {};
    if (::fstat(fd, &a) == 0 && ::stat(path_.c_str(), &b) == 0 && a.st_ino == b.st_ino &&
        a.st_dev == b.st_dev) {
      fd_ = fd;
      created_ = true;  // its name reaches the disk with the first segment
      return;
    }
    ::close(fd);
  }
  tx_error("No se puede crear el diario de transacciones", path_.string());
}

void JournalFile::begin() {
  // A playback that could not be finished comes first: its journal must not be written over.
  if (fd_ >= 0 && seq_ > 0) play_back();
  seq_ = 0;
  end_ = journal::kHeaderSize;
  nonce_ = 0;  // made with the first segment
}

void JournalFile::seal(const std::vector<FileInfo>& files, const std::vector<Original>& originals) {
  open();
  if (seq_ == 0) {
    nonce_ = new_nonce();
    const std::string h = journal::header(nonce_);
    io::write_at(fd_, h.data(), h.size(), 0, path_);
    end_ = journal::kHeaderSize;
  }
  uint64_t body = 0;
  for (const FileInfo& f : files) body += 1 + 6 + f.name.size() + 20;
  for (const Original& o : originals) body += 1 + 16 + o.length;
  SegmentWriter w(fd_, end_, path_);
  char head[journal::kSegmentHead] = {'J', 'S', 'E', 'G'};
  put32(head + 4, seq_ + 1);
  put64(head + 8, nonce_);
  put64(head + 16, body);
  w.add(head, sizeof head);
  for (const FileInfo& f : files) {
    char e[7] = {'F'};
    put32(e + 1, f.id);
    e[5] = static_cast<char>(f.name.size() & 0xFF);
    e[6] = static_cast<char>(f.name.size() >> 8);
    w.add(e, sizeof e);
    w.add(f.name.data(), f.name.size());
    char rest[20];
    put64(rest, f.length);
    put64(rest + 8, static_cast<uint64_t>(f.mtime.tv_sec));
    put32(rest + 16, static_cast<uint32_t>(f.mtime.tv_nsec));
    w.add(rest, sizeof rest);
  }
  std::vector<char> buf(size_t{1} << 16);
  for (const Original& o : originals) {
    char e[17] = {'R'};
    put32(e + 1, o.file);
    put64(e + 5, o.offset);
    put32(e + 13, static_cast<uint32_t>(o.length));
    w.add(e, sizeof e);
    for (uint64_t done = 0; done < o.length;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(buf.size(), o.length - done));
      if (!io::read_all(o.fd, buf.data(), n, o.offset + done))
        throw base::WriteError("TABLA", 1010, "No se puede leer el original para el diario", "read",
                               o.path->string(), errno != 0 ? errno : EIO);
      w.add(buf.data(), n);
      done += n;
    }
  }
  char tail[journal::kSegmentTail] = {};
  put64(tail, w.sum());
  std::memcpy(tail + 8, "VLMSEAL1", 8);
  w.add(tail, sizeof tail, false);
  w.flush();
  std::vector<std::function<void()>> flushes{[&] { io::sync(fd_, path_); }};
  if (created_) flushes.emplace_back([&] { io::sync_dir(dir_); });
  flush_together(flushes);
  created_ = false;
  end_ = w.at();
  ++seq_;
}

void JournalFile::play_back() {
  if (fd_ < 0 || seq_ == 0) return;
  journal::play(dir_, fd_, path_, true);
  seq_ = 0;
  ::close(fd_);
  fd_ = -1;
}

void JournalFile::void_it() {
  if (fd_ < 0 || seq_ == 0) return;
  const char zero[8] = {};
  io::write_at(fd_, zero, sizeof zero, 0, path_);
  io::sync(fd_, path_);
  seq_ = 0;
  // Void on the disk, it can go: nothing is left in the data directory between saves.
  io::remove(path_);
  ::close(fd_);
  fd_ = -1;
}

// ---------------------------------------------------------------------------------------
// The transaction

size_t TxState::memory_limit() { return memory_limit_; }
void TxState::set_memory_limit(size_t bytes) { memory_limit_ = bytes; }

TxFile::~TxFile() { tx_close_log(); }

void TxFile::tx_close_log() {
  if (tx_log_ != nullptr) tx_log_->forget(*this);
}

TxState::TxState(Mode mode, JournalFile* journal, RedoLog* log)
    : mode_(mode), journal_(journal), log_(mode == Mode::kDurable ? log : nullptr) {
  if (journal_) journal_->begin();
}

TxState::~TxState() { detach_all(); }

void TxState::attach(TxFile& f) {
  if (f.tx_ == this) return;
  f.tx_ = this;
  f.tx_joined_ = false;
  f.tx_direct_ = false;
  attached_.push_back(&f);
}

void TxState::detach_all() {
  for (TxFile* f : attached_) {
    f->tx_ = nullptr;
    f->tx_joined_ = false;
    f->tx_direct_ = false;
  }
  attached_.clear();
  joined_.clear();
  known_.clear();
  written_ = false;
  doomed_ = false;
  in_place_ = false;
}

TxState::Known* TxState::known_path(const std::filesystem::path& path, int fd) {
  const std::string key = path.string();
  auto it = known_.find(key);
  if (it != known_.end()) return &it->second;
  Known k;
  k.id = next_id_++;
  const std::filesystem::path rel = path.lexically_relative(journal_->dir());
  k.name = rel.string();
  if (rel.empty() || !journal::valid_name(k.name))
    tx_error("El fichero " + path.string() +
                 " está fuera del directorio de datos: no puede formar parte de una grabación",
             path.string());
  struct stat st {};
  if (fd < 0) {
    k.length = journal::kAbsent;
    k.content_end = 0;
  } else {
    if (::fstat(fd, &st) != 0) tx_error("No se puede leer el estado del fichero", k.name);
    k.length = static_cast<uint64_t>(st.st_size);
    k.mtime = st.st_mtim;
    k.content_end = k.length;
  }
  return &known_.emplace(key, std::move(k)).first->second;
}

TxState::Known& TxState::known(TxFile& f) {
  const bool fresh = known_.find(f.tx_path().string()) == known_.end();
  Known& k = *known_path(f.tx_path(), f.tx_fd());
  if (fresh) k.content_end = std::min<uint64_t>(f.tx_content_end(), k.length);
  return k;
}

void TxState::protect_path(const std::filesystem::path& path) {
  if (mode_ != Mode::kDurable) return;
  go_in_place();
  if (known_.count(path.string()) != 0) return;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct Close {
    int fd;
    ~Close() {
      if (fd >= 0) ::close(fd);
    }
  } close_fd{fd};
  Known& k = *known_path(path, fd);
  std::vector<JournalFile::FileInfo> infos{{k.id, k.name, k.length, k.mtime}};
  std::vector<JournalFile::Original> origs;
  for (uint64_t at = 0; fd >= 0 && at < k.length; at += kMaxRegion)
    origs.push_back({k.id, fd, at, std::min(kMaxRegion, k.length - at), &path});
  k.in_journal = true;
  if (k.length != journal::kAbsent && k.length > 0) k.journaled[0] = k.length;
  journal_->seal(infos, origs);
  written_ = true;
}

void TxState::join_direct(TxFile& f) {
  go_in_place();
  attach(f);
  join(f);
  f.tx_direct_ = true;
}

void TxState::join(TxFile& f) {
  if (f.tx_joined_) return;
  // Its length and time before any change, for the rollback journal (taken when the
  // transaction goes in place: nothing is written before).
  if (mode_ == Mode::kDurable && in_place()) known(f);
  // A local change writes the file directly at its end.
  if (mode_ == Mode::kLocal) f.tx_before_direct();
  f.tx_begin();
  f.tx_joined_ = true;
  joined_.push_back(&f);
}

void TxState::forget(TxFile& f) {
  attached_.erase(std::remove(attached_.begin(), attached_.end(), &f), attached_.end());
  joined_.erase(std::remove(joined_.begin(), joined_.end(), &f), joined_.end());
  f.tx_ = nullptr;
  f.tx_joined_ = false;
  f.tx_direct_ = false;
}

std::vector<TxFile*> TxState::pending() const {
  std::vector<TxFile*> out;
  for (TxFile* f : attached_)
    if (f->tx_joined_ && f->tx_pending()) out.push_back(f);
  return out;
}

void TxState::journal_for(const std::vector<TxFile*>& files, bool whole) {
  if (mode_ != Mode::kDurable) return;
  std::vector<JournalFile::FileInfo> infos;
  std::vector<JournalFile::Original> origs;
  std::vector<Range> ranges;
  for (TxFile* f : files) {
    Known& k = known(*f);
    if (!k.in_journal) {
      infos.push_back({k.id, k.name, k.length, k.mtime});
      k.in_journal = true;
    }
    ranges.clear();
    if (whole) ranges.push_back({0, k.content_end});
    else f->tx_ranges(ranges);
    for (const Range& r : ranges) {
      uint64_t a = r.offset;
      const uint64_t end = std::min(r.offset + r.length, k.content_end);
      while (a < end) {
        // Skip what is journaled already; keep the gap up to the next journaled range.
        auto next = k.journaled.upper_bound(a);
        if (next != k.journaled.begin()) {
          auto prev = std::prev(next);
          if (prev->second > a) {
            a = prev->second;
            continue;
          }
        }
        const uint64_t b = std::min(end, next == k.journaled.end() ? end : next->first);
        for (uint64_t at = a; at < b; at += kMaxRegion)
          origs.push_back({k.id, f->tx_fd(), at, std::min(kMaxRegion, b - at), &f->tx_path()});
        // Merge [a, b) into the journaled ranges.
        uint64_t lo = a, hi = b;
        auto it = k.journaled.lower_bound(a);
        if (it != k.journaled.begin() && std::prev(it)->second == a) {
          --it;
          lo = it->first;
        }
        while (it != k.journaled.end() && it->first <= hi) {
          hi = std::max(hi, it->second);
          it = k.journaled.erase(it);
        }
        k.journaled[lo] = hi;
        a = b;
      }
    }
  }
  if (!infos.empty() || !origs.empty()) journal_->seal(infos, origs);
}

void TxState::write_out(const std::vector<TxFile*>& files) {
  for (TxFile* f : files) f->tx_prepare();
  for (TxFile* f : files) f->tx_write();
}

void TxState::leave(TxFile& f) {
  if (f.tx_ != this) return;
  if (mode_ == Mode::kDurable && f.tx_joined_) go_in_place();
  if (f.tx_joined_ && f.tx_pending()) {
    if (mode_ == Mode::kDurable) {
      journal_for({&f}, false);
      written_ = true;
    }
    write_out({&f});
  }
  // What it wrote must be on the disk before the commit voids the journal.
  if (f.tx_joined_ && mode_ == Mode::kDurable) io::sync(f.tx_fd(), f.tx_path());
  forget(f);
}

void TxState::make_direct(TxFile& f) {
  if (mode_ == Mode::kDurable) go_in_place();
  join(f);
  if (f.tx_direct_) return;
  if (mode_ == Mode::kDurable) {
    journal_for({&f}, true);
    written_ = true;
  }
  if (f.tx_pending()) write_out({&f});
  f.tx_direct_ = true;
}

void TxState::check_memory() {
  if (mode_ != Mode::kDurable) return;
  size_t total = 0;
  for (TxFile* f : joined_) total += f->tx_memory();
  if (total <= memory_limit_) return;
  go_in_place();
  const std::vector<TxFile*> files = pending();
  journal_for(files, false);
  written_ = true;
  write_out(files);
}

void TxState::go_in_place() {
  if (in_place()) return;
  // Nothing of the transaction is in the files yet: their state now is their state before it.
  log_->checkpoint();
  in_place_ = true;
  for (TxFile* f : joined_) known(*f);
}

void TxState::commit(const std::function<void(const timespec&)>& stamp,
                     const std::function<void(const timespec&)>& written) {
  if (doomed_) {
    undo();
    tx_error("La grabación no se completó y se ha deshecho");
  }
  try {
    if (mode_ == Mode::kLocal) {
      write_out(pending());
    } else if (!in_place()) {
      timespec now {};
      ::clock_gettime(CLOCK_REALTIME, &now);
      if (!joined_.empty() && stamp) stamp(now);
      const std::vector<TxFile*> files = pending();
      if (!files.empty()) {
        // Room in every file first (a full disk is met here), then the record: durable when
        // the log is flushed.
        log_->commit(files, now, [&] {
          for (TxFile* f : files) f->tx_prepare();
        });
        try {
          for (TxFile* f : files) f->tx_committed();
          if (written) written(now);
        } catch (const base::Error&) {
          // The save is durable in the log, which the next start replays; no checkpoint may
          // empty it before.  What could not be written stays pending in the files' caches.
          log_->set_stuck();
        }
      }
    } else {
      timespec now {};
      ::clock_gettime(CLOCK_REALTIME, &now);
      if (!joined_.empty() && stamp) stamp(now);
      const std::vector<TxFile*> files = pending();
      if (!files.empty() || written_) {
        journal_for(files, false);
        written_ = true;
        write_out(files);
        if (written) written(now);
        std::vector<std::function<void()>> flushes;
        for (TxFile* f : joined_) flushes.emplace_back([f] { io::sync(f->tx_fd(), f->tx_path()); });
        flush_together(flushes);
        journal_->void_it();
        for (TxFile* f : joined_) f->tx_unsynced_ = false;
      }
    }
  } catch (...) {
    undo();
    throw;
  }
  for (TxFile* f : joined_) f->tx_keep();
  written_ = false;
}

void TxState::undo() {
  bool restored = false;
  if (written_ && journal_ != nullptr && journal_->sealed()) {
    try {
      journal_->play_back();
      restored = true;
    } catch (const base::Error&) {
      // The files could not all be put back: the journal stays for the recovery at the next
      // start; what is in memory is read again from the files as they are.
      restored = true;
      for (TxFile* f : attached_)
        if (f->tx_joined_) f->tx_undo(true);
      written_ = false;
      throw;
    }
  }
  for (TxFile* f : attached_)
    if (f->tx_joined_) f->tx_undo(restored || f->tx_direct_);
  written_ = false;
}

}  // namespace table
