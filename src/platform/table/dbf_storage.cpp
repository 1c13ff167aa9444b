#include "platform/table/dbf.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/table/dbf_internal.h"
#include "platform/table/io.h"

namespace table {

namespace fs = std::filesystem;
using namespace dbf_detail;
using namespace base::literals;

void DbfFile::set_resident_limit(size_t bytes) {
  resident_limit_ = bytes;
  update_read_mode();
}

void DbfFile::update_read_mode() {
  const bool want = mapped_ <= resident_limit_;
  if (want == map_reads_ && (want || !slots_.empty())) return;
  map_reads_ = want;
  touched_ = 0;
  last_page_ = ~size_t{0};
  if (want) {
    cache_.reset();
    slots_.clear();
  } else {
    slots_.assign(kCacheSlots, Slot{});
  }
}

void DbfFile::drop_cache() {
  std::fill(slots_.begin(), slots_.end(), Slot{});
  first_read_ = next_read_ = 0;
}

void DbfFile::load(uint32_t recno) {
  if (!cache_) cache_ = std::make_unique<char[]>(kCacheSlots * group_bytes_);
  const uint64_t per = group_records_;
  const uint64_t run = std::max<uint64_t>(1, kRunBytes / record_len_);
  const uint64_t rec = recno - 1;  // 0-based from here on
  const uint64_t group = rec / per;
  const uint32_t slot = static_cast<uint32_t>(group & (kCacheSlots - 1));
  uint64_t first = rec, n = run;
  if (recno == next_read_) {  // a pass forwards: read ahead, more each time
    ahead_ = std::min(kReadAhead, ahead_ == 0 ? 1 : 2 * ahead_);
    n = (group + ahead_) * per - rec;
  } else if (recno + 1 == first_read_) {  // a pass backwards: the run before, in this block
    ahead_ = 0;
    first = std::max(group * per, rec + 1 - std::min(run, rec + 1));
    n = rec + 1 - first;
  } else {
    ahead_ = 0;
  }
  n = std::min<uint64_t>(n, count_ - first);
  // The slots of the blocks read follow one another; the read stops where they would wrap.
  n = std::min<uint64_t>(n, (group + (kCacheSlots - slot)) * per - first);
  const uint64_t last_group = (first + n - 1) / per;
  // The runs already held at both ends are kept where the new one meets them.
  const Slot head = slots_[slot], tail = slots_[slot + (last_group - group)];
  for (uint64_t g = group; g <= last_group; ++g) slots_[slot + (g - group)] = Slot{};  // until read
  char* out = cache_.get() + static_cast<size_t>(slot) * group_bytes_ +
              static_cast<size_t>(first - group * per) * record_len_;
  const size_t want = static_cast<size_t>(n) * record_len_;
  const auto at = static_cast<off_t>(header_len_ + first * record_len_);
  size_t got = 0;
  while (got < want) {
    const ssize_t r = ::pread(fd_, out + got, want - got, at + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) os_fail(1010, "Error de lectura", path_, errno);
    if (r == 0) corrupt("el registro " + std::to_string(first + got / record_len_ + 1) + " está cortado"_cp, path_);
    got += static_cast<size_t>(r);
  }
  for (uint64_t g = group; g <= last_group; ++g) {
    Slot& s = slots_[slot + (g - group)];
    s.group = static_cast<uint32_t>(g);
    s.lo = static_cast<uint32_t>(std::max(first, g * per) - g * per);
    s.hi = static_cast<uint32_t>(std::min(first + n, (g + 1) * per) - g * per);
    for (const Slot& old : {head, tail}) {
      if (old.group == s.group && old.lo <= s.hi && old.hi >= s.lo) {
        s.lo = std::min(s.lo, old.lo);
        s.hi = std::max(s.hi, old.hi);
      }
    }
  }
  first_read_ = static_cast<uint32_t>(first + 1);
  next_read_ = static_cast<uint32_t>(first + n + 1);
}

void DbfFile::written(size_t off) {
  if (map_reads_ || (off >> kPageShift) == last_page_) return;
  last_page_ = off >> kPageShift;
  if (++touched_ <= (resident_limit_ >> kPageShift)) return;
  touched_ = 0;
  // The pages stay in the page cache (changes included); only this process lets go of them.
  ::madvise(data_, mapped_, MADV_DONTNEED);
}

void DbfFile::written_record(uint32_t recno) {
  written(header_len_ + static_cast<size_t>(recno - 1) * record_len_);
  follow(recno);
}

void DbfFile::follow(uint32_t recno) {
  if (map_reads_) return;
  const size_t off = header_len_ + static_cast<size_t>(recno - 1) * record_len_;
  const uint32_t group = (recno - 1) / group_records_;
  const uint32_t at = recno - 1 - group * group_records_;
  const uint32_t slot = group & (kCacheSlots - 1);
  const Slot& s = slots_[slot];
  if (s.group != group || at < s.lo || at >= s.hi) return;
  std::memcpy(cache_.get() + static_cast<size_t>(slot) * group_bytes_ + static_cast<size_t>(at) * record_len_,
              data_ + off, record_len_);
}

void DbfFile::reserve(size_t bytes) {
  if (bytes <= mapped_) return;
  const size_t want = std::max(bytes, mapped_ + std::max(kGrowMin, mapped_ / 4));
  io::allocate(fd_, mapped_, want - mapped_, path_);
  grown_ = true;
  remap(want);
}

void DbfFile::set_length(size_t bytes) {
  if (bytes == mapped_) return;
  if (bytes > mapped_) reserve(bytes);
  io::truncate(fd_, bytes, path_);
  remap(bytes);
}

void DbfFile::remap(size_t bytes) {
  if (bytes == mapped_) return;
  void* m = ::mremap(data_, mapped_, bytes, MREMAP_MAYMOVE);
  if (m == MAP_FAILED) {
    const int err = errno;
    throw base::WriteError("TABLA", 1011, "No se puede ampliar la tabla en memoria (mremap)", "mremap",
                           path_.string(), err);
  }
  data_ = static_cast<char*>(m);
  mapped_ = bytes;
  last_page_ = ~size_t{0};
  update_read_mode();
}

void DbfFile::check_writable() const {
  if (fd_ < 0) throw base::RuntimeError("TABLA", 1030, "La tabla no está abierta"_cp, "write", path_.string());
  if (!damage_.empty())
    throw base::DamagedFileError("TABLA", 1011, "La tabla está dañada: "_cp + damage_, "write",
                                 path_.string());
  if (read_only_)
    throw base::WriteError("TABLA", 1011, "La tabla es de solo lectura", "write", path_.string(), EACCES);
}

void DbfFile::header_changed() {
  if (overlay()) {
    ov_.head = true;
    return;
  }
  io::store(sizeof head_);
  std::memcpy(data_, head_, sizeof head_);
}

void DbfFile::mark_changed() {
  check_writable();
  tx_change();
  if (!overlay()) tx_before_direct();
  stamp_.valid = false;  // the contents change: the stamp no longer describes them
  stamp_on_disk_ = false;
  if (changed_) return;
  changed_ = true;
  today_ymd(head_ + 1);
  std::memset(head_ + kStampAt, 0, kStampSize);  // a crash from here on leaves no stamp behind
  put_u32(head_ + 4, count_);
  header_changed();
}

void DbfFile::write_count() {
  put_u32(head_ + 4, count_);
  header_changed();
}

void DbfFile::write_stamp(const TableStamp& s) {
  put_u32(head_ + kStampAt, deleted_ >= 0 ? static_cast<uint32_t>(deleted_) : kUnknownDeleted);
  put_u32(head_ + kStampAt + 4, s.sec);
  put_u32(head_ + kStampAt + 8, s.nsec);
  put_u32(head_ + 4, count_);
}

void DbfFile::store_stamp() {
  tx_before_direct();
  const TableStamp s = make_stamp();
  write_stamp(s);
  io::store(sizeof head_);
  std::memcpy(data_, head_, sizeof head_);
  // The file's modification time becomes the stamp, from the system's own clock; any later
  // write, here or elsewhere, moves it on.
  stamp_on_disk_ = io::set_mtime(fd_, timespec{static_cast<time_t>(s.sec), static_cast<long>(s.nsec)}, path_);
  changed_ = false;
}

void DbfFile::commit() {}

void DbfFile::close() {
  if (fd_ < 0) return;
  if (tx_) {
    if (memo_.is_open()) tx_->leave(memo_);
    tx_->leave(*this);
  }
  struct Release {  // however the writes below end, the file is closed
    DbfFile& t;
    ~Release() {
      if (t.data_) ::munmap(t.data_, t.mapped_);
      t.data_ = nullptr;
      t.mapped_ = 0;
      t.count_ = 0;  // a closed table reads as empty; writes are refused
      ::close(t.fd_);
      t.fd_ = -1;
      t.cache_.reset();
      t.slots_.clear();
      t.map_reads_ = true;
      t.ov_.clear();
      t.ov_active_ = false;
      t.memo_.close();
      t.tx_close_log();
    }
  } release{*this};
  // Records of the redo log reach the file and the disk before it closes: once closed, the
  // file may be written by anyone.
  if (tx_log_ != nullptr) tx_before_direct();
  if (loaded_ && !read_only_ && damage_.empty()) {
    // The slack this session grew is cut; the stamp is written when the contents changed or
    // index files were stamped with a stamp made for them (and again after the cut, which
    // moves the file's time).
    const size_t end = header_len_ + static_cast<size_t>(count_) * record_len_;
    const bool cut = (grown_ || changed_) && mapped_ != end + 1;
    const bool store = changed_ || cut || (!stamp_on_disk_ && stamp_.valid);
    if (cut) {
      set_length(end + 1);
      io::store(1);
      data_[end] = kFileEnd;
    }
    if (store) store_stamp();
  }
}

// ---------------------------------------------------------------------------------------
// The overlay of a transaction

char* DbfFile::Overlay::alloc(size_t n) {
  // Chunks of 16 KiB (or one record), not zeroed; the first one is kept from one use to the
  // next, so that a local transaction of one append allocates nothing.
  constexpr size_t kChunk = size_t{16} << 10;
  if (chunks.empty() || used + n > sizes.back()) {
    const size_t size = std::max(kChunk, n);
    chunks.push_back(std::unique_ptr<char[]>(new char[size]));
    sizes.push_back(size);
    used = 0;
  }
  char* p = chunks.back().get() + used;
  used += n;
  bytes += n;
  return p;
}

void DbfFile::Overlay::clear() {
  dirty.clear();
  added.clear();
  if (chunks.size() > 1) {
    chunks.erase(chunks.begin() + 1, chunks.end());
    sizes.erase(sizes.begin() + 1, sizes.end());
  }
  used = 0;
  bytes = 0;
  head = false;
}

char* DbfFile::writable_record(uint32_t recno) {
  if (!overlay()) return record_ptr(recno);
  if (recno > ov_.base_count) return ov_.added[recno - ov_.base_count - 1];
  auto [it, fresh] = ov_.dirty.try_emplace(recno, nullptr);
  if (fresh) {
    it->second = ov_.alloc(record_len_);
    // The record as it is in the file (through the mapping or the cache).
    const bool active = ov_active_;
    ov_active_ = false;
    const std::string_view now = raw_record(recno);
    ov_active_ = active;
    std::memcpy(it->second, now.data(), record_len_);
  }
  return it->second;
}

void DbfFile::done_record(uint32_t recno) {
  if (overlay()) return;
  io::store(record_len_);
  written_record(recno);
}

void DbfFile::tx_begin() {
  ov_.clear();
  ov_.base_count = count_;
  ov_active_ = true;
  saved_.count = count_;
  saved_.deleted = deleted_;
  std::memcpy(saved_.head, head_, sizeof head_);
  saved_.changed = changed_;
  saved_.stamp = stamp_;
  saved_.stamp_on_disk = stamp_on_disk_;
}

bool DbfFile::tx_pending() const { return ov_.head || !ov_.dirty.empty() || !ov_.added.empty(); }

void DbfFile::tx_ranges(std::vector<Range>& out) const {
  if (ov_.head) out.push_back({0, sizeof head_});
  std::vector<uint32_t> recs;
  recs.reserve(ov_.dirty.size());
  for (const auto& [r, p] : ov_.dirty) recs.push_back(r);
  std::sort(recs.begin(), recs.end());
  for (size_t i = 0; i < recs.size();) {
    size_t j = i + 1;
    while (j < recs.size() && recs[j] == recs[j - 1] + 1) ++j;
    out.push_back({header_len_ + uint64_t{recs[i] - 1} * record_len_, uint64_t{j - i} * record_len_});
    i = j;
  }
  if (!ov_.added.empty())
    out.push_back({header_len_ + uint64_t{ov_.base_count} * record_len_,
                   uint64_t{ov_.added.size()} * record_len_ + 1});
}

uint64_t DbfFile::tx_content_end() const {
  // The records in the file (those appended in the overlay are not there yet).
  const uint32_t in_file = ov_active_ ? ov_.base_count : count_;
  return header_len_ + uint64_t{in_file} * record_len_ + 1;
}

void DbfFile::tx_images(std::vector<Image>& out) {
  static constexpr char kEnd = kFileEnd;
  // The header and the changed records by the bytes that change in the file; the records
  // appended whole.
  if (ov_.head) changed_images(head_, data_, sizeof head_, 0, out);
  std::vector<uint32_t> recs;
  recs.reserve(ov_.dirty.size());
  for (const auto& [r, p] : ov_.dirty) recs.push_back(r);
  std::sort(recs.begin(), recs.end());
  for (const uint32_t r : recs)
    changed_images(ov_.dirty[r], record_ptr(r), record_len_, header_len_ + uint64_t{r - 1} * record_len_, out);
  if (!ov_.added.empty()) {
    for (size_t i = 0; i < ov_.added.size(); ++i)
      out.push_back({header_len_ + (uint64_t{ov_.base_count} + i) * record_len_, ov_.added[i], record_len_});
    out.push_back({header_len_ + uint64_t{count_} * record_len_, &kEnd, 1});
  }
}

void DbfFile::tx_prepare() {
  if (!tx_grows()) return;
  // The space is allocated before the commit; the allocation moves the file's time, which is
  // the stamp, so it gets its time back at once (FORMAT.md, "Redo log").
  struct stat st {};
  const bool timed = ::fstat(fd_, &st) == 0;
  struct Restore {
    DbfFile& t;
    const struct stat& st;
    bool timed;
    ~Restore() {
      if (!timed) return;
      try {
        io::set_mtime(t.fd_, st.st_mtim, t.path_);
      } catch (const base::Error&) {
      }
    }
  } restore{*this, st, timed};
  reserve(header_len_ + static_cast<size_t>(count_) * record_len_ + 1);
}

void DbfFile::tx_write() {
  // Records first, the header (with the count that covers them) last.
  for (const auto& [r, p] : ov_.dirty) {
    io::store(record_len_);
    std::memcpy(record_ptr(r), p, record_len_);
    written_record(r);
  }
  if (!ov_.added.empty()) {
    io::store(ov_.added.size() * record_len_ + 1);
    for (size_t i = 0; i < ov_.added.size(); ++i) {
      const uint32_t r = ov_.base_count + 1 + static_cast<uint32_t>(i);
      std::memcpy(record_ptr(r), ov_.added[i], record_len_);
      written_record(r);
    }
    data_[header_len_ + static_cast<size_t>(count_) * record_len_] = kFileEnd;
  }
  if (ov_.head) {
    io::store(sizeof head_);
    std::memcpy(data_, head_, sizeof head_);
  }
  ov_.clear();
  ov_.base_count = count_;
}

void DbfFile::tx_keep() {
  ov_.clear();
  ov_.base_count = count_;
  ov_active_ = false;
}

void DbfFile::tx_undo(bool restored) {
  ov_.clear();
  ov_active_ = false;
  count_ = saved_.count;
  deleted_ = saved_.deleted;
  std::memcpy(head_, saved_.head, sizeof head_);
  changed_ = saved_.changed;
  stamp_ = saved_.stamp;
  stamp_on_disk_ = saved_.stamp_on_disk;
  ov_.base_count = count_;
  if (restored && fd_ >= 0) {
    struct stat st {};
    if (::fstat(fd_, &st) == 0) remap(static_cast<size_t>(st.st_size));
    drop_cache();
  }
}

void DbfFile::tx_set_stamp(const timespec& t) {
  if (read_only_ || !damage_.empty()) return;
  mark_changed();
  stamp_ = TableStamp{count_, static_cast<uint32_t>(t.tv_sec), static_cast<uint32_t>(t.tv_nsec), true};
  write_stamp(stamp_);
  header_changed();
}

void DbfFile::tx_stamped(const timespec& t) {
  if (!stamp_.valid || stamp_.sec != static_cast<uint32_t>(t.tv_sec) ||
      stamp_.nsec != static_cast<uint32_t>(t.tv_nsec))
    return;
  stamp_on_disk_ = io::set_mtime(fd_, t, path_);
  changed_ = false;
}

}  // namespace table
