#ifndef PLATFORM_TABLE_IO_H
#define PLATFORM_TABLE_IO_H

// Every call of the table engine that changes a file goes through here: writes, stores into a
// file's mapping, length changes, allocation, flushes, times, renames and removals.  A failure
// is a base::WriteError with the file name and errno.
//
// The crash hook: every one of these calls is counted, in this process; with a crash point
// set (set_crash_at, or the environment variable VELMORA_CRASH_AT=N read at the first call),
// the process ends itself with SIGKILL just before the N-th call, as a power cut or a kill
// would end it there.  With a full-disk point set (set_full_disk_at, or
// VELMORA_FULL_DISK_AT=N), every call from the N-th on that needs new space on the disk (a
// write past the end of its file, an allocation, a length grown, a file created) fails with
// ENOSPC, as on a disk that filled up at that moment; writes inside a file's existing length
// keep working, as they do on a real full disk.

#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>

namespace table::io {

// Writes all `n` bytes at `off` (retrying short writes and EINTR).
void write_at(int fd, const void* buf, size_t n, uint64_t off, const std::filesystem::path& p);
// The buffers of `iov` one after the other from `off`.
void write_vec(int fd, const iovec* iov, int count, uint64_t off, const std::filesystem::path& p);
// A store of `n` bytes into the mapping of the file (the caller copies): counted only.
void store(size_t n);
void truncate(int fd, uint64_t length, const std::filesystem::path& p);
// Allocates [off, off + n) on the disk (posix_fallocate; a file system that cannot allocate
// grows the file with ftruncate instead).
void allocate(int fd, uint64_t off, uint64_t n, const std::filesystem::path& p);
// Reserves [off, off + n) on the disk and keeps the file's length (fallocate with
// FALLOC_FL_KEEP_SIZE).  Needs new space.  False on a file system that cannot (nothing done).
bool reserve(int fd, uint64_t off, uint64_t n, const std::filesystem::path& p);
// Moves the file's length on to `length` over space reserved before (ftruncate): needs no new
// space, so the full-disk point leaves it alone.
void extend(int fd, uint64_t length, const std::filesystem::path& p);
// fdatasync.  start_sync starts writing the file's dirty pages without waiting
// (sync_file_range), so that the syncs of several files overlap.
void sync(int fd, const std::filesystem::path& p);
// fsync: the data and the file's times (a table's modification time is its stamp).
void sync_all(int fd, const std::filesystem::path& p);
void start_sync(int fd);
void sync_dir(const std::filesystem::path& dir);
// futimens of the modification time; false (and nothing thrown) when the file's owner is
// another user.
bool set_mtime(int fd, const timespec& t, const std::filesystem::path& p);
// open with O_CREAT (mode 0666 less the umask); the descriptor.
int create(const std::filesystem::path& p, int flags);
void remove(const std::filesystem::path& p);  // a missing file is not an error

// Reads all `n` bytes at `at` (retrying short reads and EINTR); false when the file ends
// before or the read fails.  Not a file-changing call: not counted.
bool read_all(int fd, char* out, size_t n, uint64_t at);

// The count of calls so far, and the test controls (0: off).  reset() sets the count to 0
// and both points off.
uint64_t calls();
void set_crash_at(uint64_t n);
void set_full_disk_at(uint64_t n);
void reset();

}  // namespace table::io

#endif
