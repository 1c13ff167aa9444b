/*
 * Runs outside programs with fork and exec, and copies, renames, deletes, finds, reads and writes
 * files. File failures go through fail(), which turns an errno value into base::OpenError, and bad
 * arguments through bad_argument(). run_command instead reports a program that could not be
 * started in its result, learning of it through a pipe from the child. delete_matching chooses its
 * files with matches_pattern, which rests on the glob matcher.
 */
#include "platform/os/os.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/base/errors.h"

namespace os {

namespace {

constexpr int kOpenCode = 1001;
constexpr int kCreateCode = 1002;
constexpr int kWriteCode = 1003;
constexpr int kRemoveCode = 1004;
constexpr int kRenameCode = 1005;
constexpr int kArgCode = 2001;

// Takes the error as a value, since cleanup between the failed call and this one may overwrite
// errno.
[[noreturn]] void fail(int subcode, std::string_view what, const std::filesystem::path& p,
                       int err) {
  throw base::OpenError("SO", subcode, std::string(what) + ": " + std::strerror(err), "file",
                        p.string(), err);
}

[[noreturn]] void bad_argument(std::string_view what) {
  throw base::RuntimeError("SO", kArgCode, std::string(what));
}

// Changes only ASCII a to z, so bytes from 0x80 up compare as they are, whatever the locale.
unsigned char fold(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return fold(static_cast<unsigned char>(x)) == fold(static_cast<unsigned char>(y));
         });
}

// Iterative wildcard match with one back-tracking point (the last "*").
bool glob(std::string_view name, std::string_view pat) {
  // `star` is the position of the last "*" met in the pattern, and `mark` is where in the name the
  // text after that "*" is currently being tried.
  std::size_t n = 0, p = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    // Tested before the literal comparison, so a "*" in the pattern is a wildcard even when the
    // name holds a "*" at that place.
    if (p < pat.size() && pat[p] == '*') {
      star = p++;
      mark = n;
    } else if (p < pat.size() &&
               (pat[p] == '?' || fold(static_cast<unsigned char>(pat[p])) ==
                                     fold(static_cast<unsigned char>(name[n])))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // Lets the last "*" swallow one more character and tries again behind it. With "abcabd" and
      // "*abd", "ab" matches, "c" fails against "d", and the restarts at 1, 2 and 3 end with "abd"
      // matched from 3.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

// Writes all of `bytes` to `fd`; false with errno set on failure.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t w = ::write(fd, bytes.data(), bytes.size());
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write() may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(w));
  }
  return true;
}

// Ignores the keyboard's interrupt and quit signals in this process while an outside program
// owns the terminal (they are meant for it), and puts the old actions back afterwards.
class SignalsHeld {
 public:
  // Signal actions belong to the whole process and are inherited by a forked child, which is why
  // start_child sets them back to the default.
  SignalsHeld() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int_);
    sigaction(SIGQUIT, &ignore, &old_quit_);
  }
  ~SignalsHeld() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGQUIT, &old_quit_, nullptr);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  struct sigaction old_int_ {};
  struct sigaction old_quit_ {};
};

// Ties resume to the destructor, so it runs on every way out of run_command once suspend has
// returned. Either function may be empty and is then skipped.
class Handover {
 public:
  explicit Handover(const TerminalHandover& h) : h_(h) {
    if (h_.suspend) h_.suspend();
  }
  ~Handover() {
    if (h_.resume) h_.resume();
  }
  Handover(const Handover&) = delete;
  Handover& operator=(const Handover&) = delete;

 private:
  // A reference, not a copy: the TerminalHandover must outlive this object.
  const TerminalHandover& h_;
};

// The child side: never returns.  Reports a failure to change directory or to start the
// program as an errno value through `report` (closed on a successful exec).
[[noreturn]] void start_child(const std::vector<char*>& args, const std::string& dir,
                              int report) {
  // An ignored signal stays ignored across exec, so without this the program could not be stopped
  // from the keyboard.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGINT, &dfl, nullptr);
  sigaction(SIGQUIT, &dfl, nullptr);
  if (!dir.empty() && ::chdir(dir.c_str()) != 0) {
    int err = errno;
    (void)!::write(report, &err, sizeof err);
    // _exit, not exit: the child must not run the parent's exit handlers or flush its copy of the
    // parent's stdio buffers.
    _exit(127);
  }
  ::execvp(args[0], args.data());
  // Reached only when execvp failed, as it does not return on success.
  int err = errno;
  (void)!::write(report, &err, sizeof err);
  _exit(127);
}

}  // namespace

CommandResult run_command(const std::vector<std::string>& argv,
                          const TerminalHandover& handover,
                          const std::optional<std::filesystem::path>& cwd) {
  // Arguments are checked before the terminal is handed over. A NUL byte would cut an argument
  // short, because exec takes C strings.
  if (argv.empty() || argv[0].empty()) bad_argument("Empty command");
  for (const auto& a : argv)
    if (a.find('\0') != std::string::npos) bad_argument("Command argument holds a NUL byte");

  // execvp wants pointers to writable strings ended by a null pointer. `owned` must not change
  // once `args` points into it, and all of this is built before the fork so that the child has
  // nothing to allocate.
  std::vector<std::string> owned(argv);
  std::vector<char*> args;
  for (auto& a : owned) args.push_back(a.data());
  args.push_back(nullptr);
  const std::string dir = cwd ? cwd->string() : std::string();

  CommandResult result;
  int pipe_fds[2];
  // Close-on-exec is what signals success: a started program closes the child's write end and the
  // parent reads 0 bytes, while a failed start sends an errno value.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    result.error = std::string("pipe: ") + std::strerror(errno);
    return result;
  }

  // Declared in this order so that on return the signal actions are restored first and the
  // terminal is taken back after that.
  Handover terminal(handover);
  SignalsHeld held;
  pid_t pid = ::fork();
  if (pid < 0) {
    int err = errno;
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    result.error = std::string("fork: ") + std::strerror(err);
    return result;
  }
  if (pid == 0) start_child(args, dir, pipe_fds[1]);

  ::close(pipe_fds[1]);
  int child_err = 0;
  ssize_t got;
  // Waits until the child has started the program or failed. The parent's own write end has to be
  // closed by now, or end of file would never arrive.
  do {
    got = ::read(pipe_fds[0], &child_err, sizeof child_err);
  } while (got < 0 && errno == EINTR);
  ::close(pipe_fds[0]);

  int status = 0;
  // The child is waited for even when it could not start the program, so that no zombie stays
  // behind.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      result.error = std::string("waitpid: ") + std::strerror(errno);
      return result;
    }
  }
  // A whole int means the start failed. A program that itself exits with 127 sends nothing and so
  // still counts as started.
  if (got == static_cast<ssize_t>(sizeof child_err)) {
    result.error = owned[0] + ": " + std::strerror(child_err);
    return result;
  }
  result.started = true;
  if (WIFEXITED(status)) {
    result.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

void copy_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  // Links are followed here; whatever does not lead to a regular file is refused before `to` is
  // touched.
  if (!std::filesystem::is_regular_file(from, ec)) fail(kOpenCode, "Open error", from, ENOENT);
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) fail(kCreateCode, "Copy error", to, ec.value());
}

void rename_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) fail(kRenameCode, "Rename error", from, errno);
}

bool matches_pattern(std::string_view name, std::string_view pattern) {
  // For "nada" and "nada.*" the first try fails on the dot, and the second compares with plain
  // "nada".
  if (glob(name, pattern)) return true;
  // "NAME.*" also matches "NAME" (no extension).
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos)
    return glob(name, pattern.substr(0, pattern.size() - 2));
  return false;
}

int delete_matching(const std::filesystem::path& dir, std::string_view pattern) {
  if (pattern.find('/') != std::string_view::npos)
    bad_argument("File pattern with a directory part: " + std::string(pattern));
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return 0;
  // Names are gathered first and removed afterwards, so the directory does not change while it is
  // being read.
  std::vector<std::filesystem::path> doomed;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) fail(kOpenCode, "Directory read error", dir, ec.value());
  for (const auto& entry : it) {
    std::error_code type_ec;
    // is_regular_file follows links, so symbolic links need their own test to be left alone.
    if (!entry.is_regular_file(type_ec) || entry.is_symlink(type_ec)) continue;
    if (matches_pattern(entry.path().filename().string(), pattern)) doomed.push_back(entry.path());
  }
  int removed = 0;
  for (const auto& p : doomed) {
    if (::unlink(p.c_str()) != 0) {
      // Already removed by someone else: neither an error nor counted.
      if (errno == ENOENT) continue;
      fail(kRemoveCode, "Delete error", p, errno);
    }
    ++removed;
  }
  return removed;
}

std::optional<std::filesystem::path> find_file(const std::filesystem::path& dir,
                                               std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..")
    return std::nullopt;
  std::error_code ec;
  const auto exact = dir / std::string(name);
  if (std::filesystem::exists(exact, ec)) return exact;
  std::optional<std::filesystem::path> best;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) return std::nullopt;
  for (const auto& entry : it) {
    const std::string entry_name = entry.path().filename().string();
    // Directory order is arbitrary, so the smallest name in byte order is kept; upper case sorts
    // before lower case.
    if (same_ignoring_case(entry_name, name) &&
        (!best || entry_name < best->filename().string()))
      best = entry.path();
  }
  return best;
}

std::string read_text_file(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(kOpenCode, "Open error", file, errno);
  struct stat st {};
  // Opening a directory for reading succeeds, so it is caught here and reported as EISDIR.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    fail(kOpenCode, "Open error", file, EISDIR);
  }
  std::string data;
  char buf[65536];
  for (;;) {
    ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      fail(kOpenCode, "Read error", file, err);
    }
    if (got == 0) break;
    data.append(buf, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return data;
}

void write_text_file(const std::filesystem::path& file, std::string_view bytes) {
  // For "a.txt" in process 123 this is "a.txt.~123". Being in the same directory, it is on the
  // same file system, which rename needs to replace the target in one step.
  std::filesystem::path scratch = file;
  scratch += ".~" + std::to_string(::getpid());
  int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) fail(kCreateCode, "Create error", file, errno);
  // On the disk before it replaces the old file: a crash or a power cut leaves one of the
  // two whole.
  bool written = write_all(fd, bytes) && ::fdatasync(fd) == 0;
  // Kept before close(), which may overwrite errno. An error from close() itself counts only when
  // everything before it went well.
  int err = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    err = errno;
  }
  if (!written) {
    ::unlink(scratch.c_str());
    fail(kWriteCode, "Write error", file, err);
  }
  if (std::rename(scratch.c_str(), file.c_str()) != 0) {
    err = errno;
    ::unlink(scratch.c_str());
    fail(kWriteCode, "Write error", file, err);
  }
  // The rename reaches the disk with its directory.
  const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : ".";
  // The new file is already in place, so a directory that cannot be opened or flushed raises no
  // error.
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

}  // namespace os
