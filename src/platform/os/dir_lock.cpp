/*
 * Opens the directory and locks that descriptor; closing it in the destructor lets the lock go.
 */
#include "platform/os/dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/errors.h"

namespace os {

DirectoryLock::DirectoryLock(const std::filesystem::path& dir) {
  fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) throw base::OpenError("BASE", 3, "No se puede abrir", "open", dir.string(), errno);
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    // Saved because close() may change errno. The descriptor is closed here since a constructor
    // that throws never runs its destructor.
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    throw base::OpenError("BASE", 4, "Directorio en uso", "lock", dir.string(), err);
  }
}

DirectoryLock::~DirectoryLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool DirectoryLock::held_elsewhere(int os_code) {
  return os_code == EWOULDBLOCK || os_code == EAGAIN;
}

}  // namespace os
