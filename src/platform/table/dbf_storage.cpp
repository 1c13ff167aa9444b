#include "platform/table/dbf.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/table/dbf_internal.h"

namespace table {

namespace fs = std::filesystem;
using namespace dbf_detail;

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
    if (r < 0) os_fail(1010, "Read error", path_, errno);
    if (r == 0) corrupt("record " + std::to_string(first + got / record_len_ + 1) + " cut short", path_);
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
  int rc = ::posix_fallocate(fd_, static_cast<off_t>(mapped_), static_cast<off_t>(want - mapped_));
  if (rc == EOPNOTSUPP || rc == EINVAL) rc = ::ftruncate(fd_, static_cast<off_t>(want)) == 0 ? 0 : errno;
  if (rc != 0) os_fail(1011, "Write error", path_, rc);
  void* m = ::mremap(data_, mapped_, want, MREMAP_MAYMOVE);
  if (m == MAP_FAILED) os_fail(1011, "Write error (map)", path_, errno);
  data_ = static_cast<char*>(m);
  mapped_ = want;
  last_page_ = ~size_t{0};
  update_read_mode();
}

void DbfFile::set_length(size_t bytes) {
  if (bytes == mapped_) return;
  if (bytes > mapped_) {
    reserve(bytes);
  }
  if (::ftruncate(fd_, static_cast<off_t>(bytes)) != 0) os_fail(1011, "Write error", path_, errno);
  void* m = ::mremap(data_, mapped_, bytes, MREMAP_MAYMOVE);
  if (m == MAP_FAILED) os_fail(1011, "Write error (map)", path_, errno);
  data_ = static_cast<char*>(m);
  mapped_ = bytes;
  last_page_ = ~size_t{0};
  update_read_mode();
}

void DbfFile::check_writable() const {
  if (fd_ < 0) throw base::RuntimeError("TABLA", 1022, "Table not open", "write", path_.string());
  if (read_only_) os_fail(1011, "Write error (read-only file)", path_, EACCES);
}

void DbfFile::mark_changed() {
  check_writable();
  if (changed_) return;
  changed_ = true;
  today_ymd(data_ + 1);
  std::memset(data_ + kStampAt, 0, kStampSize);  // a crash from here on leaves no count behind
  write_count();
}

void DbfFile::store_deleted_count() {
  if (read_only_ || !changed_ || deleted_ < 0) return;
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  char stamp[kStampSize];
  put_u32(stamp, static_cast<uint32_t>(deleted_));
  put_u32(stamp + 4, static_cast<uint32_t>(now.tv_sec));
  put_u32(stamp + 8, static_cast<uint32_t>(now.tv_nsec));
  if (::pwrite(fd_, stamp, sizeof stamp, kStampAt) != static_cast<ssize_t>(sizeof stamp)) return;
  // The file's modification time becomes the one stored, from the system's own clock; any
  // later write, here or elsewhere, moves it on.
  const timespec times[2] = {{0, UTIME_OMIT}, now};
  ::futimens(fd_, times);
}

void DbfFile::write_count() { put_u32(data_ + 4, count_); }


void DbfFile::commit() {
  if (fd_ < 0 || !loaded_ || !changed_) return;
  const size_t end = header_len_ + static_cast<size_t>(count_) * record_len_;
  set_length(end + 1);
  data_[end] = kFileEnd;
}

void DbfFile::close() {
  if (fd_ < 0) return;
  try {
    commit();
  } catch (...) {
    if (data_) ::munmap(data_, mapped_);
    ::close(fd_);
    fd_ = -1;
    data_ = nullptr;
    count_ = 0;
    memo_.close();
    throw;
  }
  if (data_) ::munmap(data_, mapped_);
  data_ = nullptr;
  mapped_ = 0;
  count_ = 0;  // a closed table reads as empty; writes are refused
  store_deleted_count();
  ::close(fd_);
  fd_ = -1;
  memo_.close();
  cache_.reset();
  slots_.clear();
  map_reads_ = true;
}

}  // namespace table
