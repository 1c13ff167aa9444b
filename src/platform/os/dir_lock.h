#ifndef PLATFORM_OS_DIR_LOCK_H
#define PLATFORM_OS_DIR_LOCK_H

// A data directory held for one program alone: an exclusive flock(2) on the directory
// itself, taken without waiting and kept while the object lives.  taku holds its data
// directory so for its whole run, and the copies command while it makes or restores a copy,
// so neither starts on a directory the other is using.  No file is written for it: the lock
// goes with the process, also when it is killed.

#include <filesystem>

namespace os {

class DirectoryLock {
 public:
  // Takes `dir`.  A directory that cannot be opened throws base::OpenError ("BASE"/3, errno);
  // one held by another program throws base::OpenError ("BASE"/4, "Directorio en uso",
  // EWOULDBLOCK).
  explicit DirectoryLock(const std::filesystem::path& dir);
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  // Whether a failure of the constructor says the directory is held by another program.
  static bool held_elsewhere(int os_code);

 private:
  int fd_ = -1;
};

}  // namespace os

#endif
