#ifndef PLATFORM_OS_OS_H
#define PLATFORM_OS_OS_H

// What the program asks of the operating system besides tables and the console: running an
// outside program, copying, renaming and deleting files (the last by the old "*" and "?"
// patterns), finding a file whatever the letter case of its name, and reading or writing a
// whole text file.
//
// Failures to open, create or remove a file throw base::OpenError carrying errno; bad
// arguments (an empty command, a pattern with a directory part) throw base::RuntimeError.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// --- outside programs -------------------------------------------------------------------

// What to do around an outside program that uses the terminal: the caller hands the
// terminal over in `suspend` and takes it back in `resume`.  resume runs whenever suspend
// ran, also when the program could not be started.
struct TerminalHandover {
  std::function<void()> suspend;
  std::function<void()> resume;
};

struct CommandResult {
  bool started = false;   // false: the program could not be run (see `error`)
  int exit_status = -1;   // its exit status when it ended normally
  int signal = 0;         // the signal that ended it, 0 when it ended normally
  std::string error;      // why it could not be started
  bool ok() const { return started && signal == 0 && exit_status == 0; }
};

// Runs argv[0] (looked up in PATH when it has no "/") with the arguments argv[1..] exactly as
// given (no shell: blanks, quotes, "*" and ";" reach it unchanged), in `cwd` when given,
// with the terminal handed over around it, and waits for it to end.  An empty argv throws
// base::RuntimeError.
CommandResult run_command(const std::vector<std::string>& argv,
                          const TerminalHandover& handover = {},
                          const std::optional<std::filesystem::path>& cwd = std::nullopt);

// --- files --------------------------------------------------------------------------------

// Copies a regular file, replacing `to` when it exists.
void copy_file(const std::filesystem::path& from, const std::filesystem::path& to);
// Renames (moves) a file, replacing `to` when it exists.
void rename_file(const std::filesystem::path& from, const std::filesystem::path& to);

// The file-name patterns of the program ("*.nt?", "clientes.nt?"): "?" stands for one
// character, "*" for any run of characters (also none), every other character for itself
// with letter case ignored (ASCII letters).  A pattern ending in ".*" also matches a name
// without a dot, so "*.*" matches every name.
bool matches_pattern(std::string_view name, std::string_view pattern);

// Deletes the regular files of `dir` whose names match `pattern` (only that directory:
// subdirectories and what they hold are left alone).  Returns how many were deleted.  A
// pattern with a "/" throws base::RuntimeError; a directory that cannot be read or a file
// that cannot be removed throws base::OpenError.  A missing directory deletes nothing.
int delete_matching(const std::filesystem::path& dir, std::string_view pattern);

// The entry of `dir` named `name` with letter case ignored: the exact name when it exists,
// else the first (in name order) that differs only in case; nullopt when none, or when
// `name` is empty or has a "/".
std::optional<std::filesystem::path> find_file(const std::filesystem::path& dir,
                                               std::string_view name);

// The whole file as bytes.  A missing or unreadable file throws base::OpenError.
std::string read_text_file(const std::filesystem::path& file);
// Writes the bytes as the whole file (creating or replacing it).  The new contents go to a
// scratch file beside it first, are flushed to the disk and replace the old file only when
// completely written, so a failed write, a crash or a power cut leaves the old file or the
// new one, whole.
void write_text_file(const std::filesystem::path& file, std::string_view bytes);

}  // namespace os

#endif
