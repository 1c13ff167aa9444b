/*
 * Wraps the system calls that change files so that each passes through count() before it acts,
 * which numbers it and applies the crash and full-disk points held in hook_. Interrupted calls are
 * mostly retried, and other errors go to fail(), which turns an errno value into a
 * base::WriteError labelled by file extension. A true result from count() means the disk is to be
 * treated as full, and each wrapper decides whether its call needs space. The setters and reset()
 * act on the same hook_, so they affect later calls in the whole process.
 */
#include "platform/table/io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/cp850.h"
#include "platform/base/errors.h"

namespace table::io {

namespace {

using namespace base::literals;

struct Hook {
  std::atomic<bool> loaded{false};
  std::atomic<uint64_t> calls{0};  // the flushes of a commit run in threads
  uint64_t crash_at = 0;
  uint64_t full_at = 0;
};
Hook hook_;

// An unset variable or text without a leading number gives 0, which leaves the point off.
uint64_t env_number(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::strtoull(v, nullptr, 10) : 0;
}

// Counts one call; ends the process at the crash point.  True when the call must fail as on a
// full disk (if it needs new space).
bool count() {
  if (!hook_.loaded) {
    hook_.loaded = true;
    if (hook_.crash_at == 0) hook_.crash_at = env_number("VELMORA_CRASH_AT");
    if (hook_.full_at == 0) hook_.full_at = env_number("VELMORA_FULL_DISK_AT");
  }
  // Numbering starts at 1, which leaves 0 free to mean off. With crash_at 3, two calls are carried
  // out and the process dies before the third reaches the system; with full_at 3, the third and
  // every later call get true.
  const uint64_t n = ++hook_.calls;
  if (hook_.crash_at != 0 && n == hook_.crash_at) ::kill(::getpid(), SIGKILL);
  return hook_.full_at != 0 && n >= hook_.full_at;
}

uint64_t size_of(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// The layer a file belongs to, by its extension: memo files, index files, or tables.
const char* subsystem_of(const std::filesystem::path& p) {
  std::string ext = p.extension().string();
  // Only a to z are shifted, so the result does not depend on the locale.
  for (char& c : ext) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (ext == ".DBT") return "MEMO";
  // Any four-character extension starting with .NT counts as an index, such as .NT1 beside .NTX.
  if (ext == ".NTX" || (ext.size() == 4 && ext.compare(0, 3, ".NT") == 0)) return "INDICE";
  return "TABLA";
}

// err comes in by value, so building the message cannot disturb the errno the caller saw.
[[noreturn]] void fail(const char* what, const std::filesystem::path& p, int err) {
  throw base::WriteError(subsystem_of(p), 1011,
                         "Error de escritura ("_cp + what + "): " + std::strerror(err), what,
                         p.string(), err);
}

}  // namespace

void write_at(int fd, const void* buf, size_t n, uint64_t off, const std::filesystem::path& p) {
  // count() stands first so that the call is numbered in any case, and fstat runs only once the
  // full-disk point is reached. In a 100-byte file, 10 bytes at 90 still pass then, while 11 bytes
  // fail.
  if (count() && off + n > size_of(fd)) fail("write", p, ENOSPC);
  const char* c = static_cast<const char*>(buf);
  while (n > 0) {
    const ssize_t w = ::pwrite(fd, c, n, static_cast<off_t>(off));
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) fail("write", p, errno);
    // Zero bytes written with some still to go would repeat forever, so it is reported as an I/O
    // error.
    if (w == 0) fail("write", p, EIO);
    c += w;
    n -= static_cast<size_t>(w);
    off += static_cast<uint64_t>(w);
  }
}

void write_vec(int fd, const iovec* iov, int count_of, uint64_t off, const std::filesystem::path& p) {
  size_t total = 0;
  for (int i = 0; i < count_of; ++i) total += iov[i].iov_len;
  if (count() && off + total > size_of(fd)) fail("write", p, ENOSPC);
  // Whole buffers in one call while the system takes them all; a short write goes on
  // buffer by buffer.
  int at = 0;
  while (at < count_of) {
    // pwritev rejects more than IOV_MAX buffers. Where that is 1024, 2500 buffers go out as 1024,
    // 1024 and 452.
    const int chunk = std::min(count_of - at, IOV_MAX);
    const ssize_t w = ::pwritev(fd, iov + at, chunk, static_cast<off_t>(off));
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) fail("write", p, errno);
    size_t left = static_cast<size_t>(w);
    // Steps over the buffers written whole. With buffers of 100, 50 and 30 bytes and w = 120, the
    // first is passed and left becomes 20; the block below then writes the last 30 bytes of the
    // second, and the outer loop resumes at the third with off advanced by 150.
    while (at < count_of && left >= iov[at].iov_len) {
      left -= iov[at].iov_len;
      off += iov[at].iov_len;
      ++at;
    }
    if (left > 0) {  // a buffer written in part: the rest of it alone
      const iovec& v = iov[at];
      const size_t rest = v.iov_len - left;
      const char* base = static_cast<const char*>(v.iov_base) + left;
      off += left;
      size_t done = 0;
      while (done < rest) {
        const ssize_t r = ::pwrite(fd, base + done, rest - done, static_cast<off_t>(off + done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) fail("write", p, r < 0 ? errno : EIO);
        done += static_cast<size_t>(r);
      }
      off += rest;
      ++at;
    }
  }
}

// The result of count() is dropped, so a full-disk point never fails a store, but a crash point
// still ends the process before the caller copies.
void store(size_t) { count(); }

void truncate(int fd, uint64_t length, const std::filesystem::path& p) {
  if (count() && length > size_of(fd)) fail("ftruncate", p, ENOSPC);
  while (::ftruncate(fd, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) fail("ftruncate", p, errno);
  }
}

void allocate(int fd, uint64_t off, uint64_t n, const std::filesystem::path& p) {
  if (count()) fail("fallocate", p, ENOSPC);
  // posix_fallocate returns its error number instead of setting errno, hence rc.
  int rc = ::posix_fallocate(fd, static_cast<off_t>(off), static_cast<off_t>(n));
  if (rc == EOPNOTSUPP || rc == EINVAL) {
    rc = 0;
    // The size test keeps the fallback from cutting a file that already reaches past off + n.
    // ftruncate only moves the length and reserves no blocks.
    if (off + n > size_of(fd) && ::ftruncate(fd, static_cast<off_t>(off + n)) != 0) rc = errno;
  }
  if (rc != 0) fail("fallocate", p, rc);
}

bool reserve(int fd, uint64_t off, uint64_t n, const std::filesystem::path& p) {
  if (count()) fail("fallocate", p, ENOSPC);
  while (::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(off), static_cast<off_t>(n)) != 0) {
    if (errno == EINTR) continue;
    if (errno == EOPNOTSUPP || errno == ENOSYS) return false;
    fail("fallocate", p, errno);
  }
  return true;
}

void extend(int fd, uint64_t length, const std::filesystem::path& p) {
  count();
  while (::ftruncate(fd, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) fail("ftruncate", p, errno);
  }
}

void sync(int fd, const std::filesystem::path& p) {
  count();
  while (::fdatasync(fd) != 0) {
    if (errno != EINTR) fail("fdatasync", p, errno);
  }
}

void sync_all(int fd, const std::filesystem::path& p) {
  count();
  while (::fsync(fd) != 0) {
    if (errno != EINTR) fail("fsync", p, errno);
  }
}

// Errors are ignored because this only gets the writing going; durability still needs sync or
// sync_all afterwards.
void start_sync(int fd) {
  count();
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void sync_dir(const std::filesystem::path& dir) {
  count();
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) fail("fsync", dir, errno);
  const int rc = ::fsync(fd);
  // Saved before close, which may overwrite errno.
  const int err = errno;
  ::close(fd);
  // EINVAL means the file system cannot sync a directory, which is tolerated.
  if (rc != 0 && err != EINVAL) fail("fsync", dir, err);
}

bool set_mtime(int fd, const timespec& t, const std::filesystem::path& p) {
  count();
  // The first element is the access time, left as it is; the second is the modification time.
  const timespec times[2] = {{0, UTIME_OMIT}, t};
  if (::futimens(fd, times) == 0) return true;
  if (errno == EPERM || errno == EACCES) return false;
  fail("futimens", p, errno);
}

int create(const std::filesystem::path& p, int flags) {
  if (count()) fail("open", p, ENOSPC);
  const int fd = ::open(p.c_str(), flags | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) fail("open", p, errno);
  return fd;
}

void remove(const std::filesystem::path& p) {
  count();
  if (::unlink(p.c_str()) != 0 && errno != ENOENT) fail("unlink", p, errno);
}

bool read_all(int fd, char* out, size_t n, uint64_t at) {
  while (n > 0) {
    const ssize_t r = ::pread(fd, out, n, static_cast<off_t>(at));
    if (r < 0 && errno == EINTR) continue;
    // On false, out may already hold part of the data.
    if (r <= 0) return false;
    out += r;
    n -= static_cast<size_t>(r);
    at += static_cast<uint64_t>(r);
  }
  return true;
}

uint64_t calls() { return hook_.calls; }
void set_crash_at(uint64_t n) {
  // Marking the hook as loaded keeps count() from reading the environment later; reset() does the
  // same, so points from the environment do not come back after it.
  hook_.loaded = true;
  hook_.crash_at = n;
}
void set_full_disk_at(uint64_t n) {
  hook_.loaded = true;
  hook_.full_at = n;
}
void reset() {
  hook_.loaded = true;
  hook_.calls = 0;
  hook_.crash_at = 0;
  hook_.full_at = 0;
}

}  // namespace table::io
