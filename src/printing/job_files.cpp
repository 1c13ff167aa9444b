/*
 * Makes plain file names and writes files that get their final name only once complete. The
 * NewFile constructor opens a scratch file, write appends to it, and commit syncs and closes it,
 * then tries one name after another until a free one is found. An open fd_ means that writing is
 * still possible, and a non-empty scratch_ that there is a file to delete. A failed or finished
 * NewFile has neither, so a later write or commit throws with EBADF.
 */
#include "printing/job_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

#include "platform/base/cp850.h"
#include "platform/base/errors.h"

namespace printing {

namespace fs = std::filesystem;
using namespace base::literals;

namespace {

constexpr size_t kMaxNameLength = 60;

[[noreturn]] void file_failure(std::string_view what, const fs::path& where, int err) {
  throw base::PrinterError("IMPRESORA", err, std::string(what), {}, where.string(), err);
}

// The ASCII letter a Spanish letter of CP850 is written with in a file name, 0 for none.
char plain_letter(unsigned char byte) {
  const char32_t cp = base::cp850_to_unicode(byte);
  struct Letter {
    std::u32string_view accented;
    char plain;
  };
  static constexpr Letter kLetters[] = {
      {U"áàâäã", 'a'}, {U"ÁÀÂÄÃ", 'A'}, {U"éèêë", 'e'}, {U"ÉÈÊË", 'E'}, {U"íìîï", 'i'},
      {U"ÍÌÎÏ", 'I'},  {U"óòôöõ", 'o'}, {U"ÓÒÔÖÕ", 'O'}, {U"úùûü", 'u'}, {U"ÚÙÛÜ", 'U'},
      {U"ñ", 'n'},     {U"Ñ", 'N'},     {U"ç", 'c'},     {U"Ç", 'C'},
  };
  for (const auto& l : kLetters)
    if (l.accented.find(cp) != std::u32string_view::npos) return l.plain;
  return 0;
}

// The system may take fewer bytes than offered: if it takes 4 of 10, the next turn offers the
// other 6. A call interrupted by a signal is repeated.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A return of 0 sets no error code, and the caller reports errno.
      if (n == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Gives `from` the name `to` unless `to` exists.  False (errno EEXIST) when it does.
bool name_without_replacing(const fs::path& from, const fs::path& to) {
  // The kernel checks and renames in one step, so a file that appears at the last moment is not
  // overwritten.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  // Only the codes for an unsupported call go on to the next method. EEXIST returns here, and
  // commit answers it by trying the next number.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  // A file system without that rename: a second link, then the scratch name goes.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return false;
  // Neither (some removable media): look, then rename.
  struct stat st;
  // lstat looks at the name itself, so a symbolic link counts as taken even when its target is
  // gone.
  if (::lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

// The new name is an entry of the folder, which syncing the file alone need not put on disk.
// Failures are ignored because the file already has its name by then.
void sync_folder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void make_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) file_failure("No se puede crear la carpeta"_cp, folder, ec.value());
}

std::string file_name_part(std::string_view name) {
  std::string out;
  for (char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        c == '-' || c == '_' || c == '.') {
      out += c;
    } else if (char plain = byte >= 0x80 ? plain_letter(byte) : 0) {
      out += plain;
    } else {
      out += '_';
    }
    // Each input byte gives one output character, so the cut falls after 60 input bytes.
    if (out.size() == kMaxNameLength) break;
  }
  if (!out.empty() && out[0] == '.') out[0] = '_';
  return out;
}

NewFile::NewFile(fs::path folder, std::string name, std::string extension, bool numbered)
    : folder_(std::move(folder)),
      name_(std::move(name)),
      extension_(std::move(extension)),
      numbered_(numbered) {
  make_folder(folder_);
  // A scratch name of this process that no other file has; the file gets the permissions
  // of any new file (0666 less the umask).
  std::random_device random;
  // O_EXCL refuses a name already in use, and another random number is then tried, up to 101 times
  // in all. Any other error ends the loop at once.
  for (int attempt = 0; fd_ < 0; ++attempt) {
    fs::path path = folder_ / (".~" + name_ + "." + std::to_string(::getpid()) + "-" +
                               std::to_string(random() % 1000000));
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      scratch_ = path;
    } else if (errno != EEXIST || attempt == 100) {
      file_failure("No se puede crear el fichero"_cp, candidate(1), errno);
    }
  }
}

NewFile::~NewFile() { remove_scratch(); }

// Resets both members, so it can run again without effect, as when the destructor follows a failed
// write.
void NewFile::remove_scratch() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!scratch_.empty()) ::unlink(scratch_.c_str());
  scratch_.clear();
}

// Error messages also use it with 1, to show the expected name instead of the scratch one.
fs::path NewFile::candidate(int n) const {
  std::string name = name_;
  if (numbered_ || n > 1) name += "-" + std::to_string(n);
  return folder_ / (name + "." + extension_);
}

void NewFile::write(std::string_view bytes) {
  if (fd_ < 0) file_failure("No se puede grabar el fichero"_cp, candidate(1), EBADF);
  if (!write_all(fd_, bytes)) {
    // Saved first because the close and unlink in remove_scratch can change errno.
    int err = errno;
    remove_scratch();
    file_failure("No se puede grabar el fichero"_cp, candidate(1), err);
  }
}

fs::path NewFile::commit() {
  if (fd_ < 0) file_failure("No se puede grabar el fichero"_cp, candidate(1), EBADF);
  // EINVAL means that this kind of file cannot be synced, which is not a lost write.
  if (::fsync(fd_) != 0 && errno != EINVAL) {
    int err = errno;
    remove_scratch();
    file_failure("No se puede grabar el fichero"_cp, candidate(1), err);
  }
  int fd = fd_;
  // Cleared before closing, so that remove_scratch cannot close the same number again after it may
  // have been given to another file.
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) {
    int err = errno;
    remove_scratch();
    file_failure("No se puede grabar el fichero"_cp, candidate(1), err);
  }
  // With NAME.EXT and NAME-2.EXT taken, n = 1 and n = 2 fail with EEXIST and n = 3 gives
  // NAME-3.EXT. Any other error, or 9999 names taken, gives up.
  for (int n = 1;; ++n) {
    fs::path target = candidate(n);
    if (name_without_replacing(scratch_, target)) {
      scratch_.clear();
      sync_folder(folder_);
      return target;
    }
    if (errno != EEXIST || n >= 9999) {
      int err = errno;
      remove_scratch();
      file_failure("No se puede grabar el fichero"_cp, target, err);
    }
  }
}

}  // namespace printing
