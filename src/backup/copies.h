#ifndef BACKUP_COPIES_H
#define BACKUP_COPIES_H

// The copies of a data directory: one zip file per copy holding every file of the directory
// (tables, memos, indexes, formats, settings), named with the company and the date and time
// it was taken ("VELMORA-SUMINISTROS_VELMORA_S.L.-2026-12-24-1830.zip"), kept in the copies
// folder, the last kCopiesKept of a company kept; and the restore of one of them.
//
// The copies folder is set in the settings file "copias.cfg" of the data directory:
//
//     # comment
//     carpeta = /media/usb/copias      (absolute, or relative to the data directory)
//
// Without the file (or the line), the folder "copias" beside the data directory, made when
// missing; a folder that the settings file names must exist (a disk that is not mounted is
// not written under its mount point).
//
// Both make_copy and restore_copy want the data directory held by the caller
// (os::DirectoryLock): taku holds it for its whole run, the copies command while it works.
// Failures throw CopyError (archive.h) with the Spanish message; nothing is then changed.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/archive.h"
#include "platform/base/dates.h"

namespace backup {

inline constexpr std::string_view kSettingsFile = "copias.cfg";
inline constexpr std::string_view kDefaultFolder = "copias";
inline constexpr std::size_t kCopiesKept = 30;

// --- settings ---------------------------------------------------------------------------

// Where the copies of `data_dir` go, and whether the settings file named it.
struct Folder {
  std::filesystem::path path;
  bool configured = false;
};
// Reads "copias.cfg" (missing: the default folder).  A line that is not a comment, blank or
// "carpeta = <path>", or a "carpeta" without a path, throws CopyError naming the line.
Folder copies_folder(const std::filesystem::path& data_dir);

// --- what a copy holds --------------------------------------------------------------------

// Whether a file of the data directory stays out of the copies (and may not come in through
// a restore): the scratch files of the program and of the editor, the scratch copies of the
// settings files, the rollback journal of a save in flight and the redo log.
bool left_out(std::string_view name);
// Whether `name` is the rollback journal a save keeps while it runs (left by a crash when no
// program runs; the next start of the program rolls it back).
bool is_save_journal(std::string_view name);
// Whether `name` is the redo log of the table engine (saves committed and not yet written
// into their files; left when the program stopped, completed by its next start).
bool is_redo_log(std::string_view name);

// The files a copy of `data_dir` takes, by name, in name order: every regular file directly
// in the directory but those left_out (folders, the copies folder and the folders of former
// files among them, are not taken).  A rollback journal or a redo log in the directory throws
// CopyError: the program must be started once (to undo the interrupted save, or to complete
// the saves in the log) before a copy is taken.
std::vector<std::string> files_to_copy(const std::filesystem::path& data_dir);

// --- names ----------------------------------------------------------------------------------

// The company's name as stored in the parameter record (CP850, blanks trimmed), or "EMPRESA"
// when there is none or the parameter table cannot be read.
std::string company_name(const std::filesystem::path& data_dir);
// The company's name made safe for a file name: letters with accents lose them ("Ñ" is "N"),
// blanks and any character but A-Z a-z 0-9 "." "_" "-" become "_" (runs of them one), none
// at either end, at most 40 characters; "EMPRESA" when nothing is left.
std::string safe_company(std::string_view cp850_name);

// A copy as its file name says: company (the safe form), date, hour and minute.
struct CopyFile {
  std::filesystem::path path;
  std::string company;
  base::Date date;
  int hour = 0;
  int minute = 0;
  std::uint64_t size = 0;
  // The data directory the copy was taken of, as the copy records it (empty when it does not
  // say, or cannot be read).  Two directories of one company may share a copies folder: the
  // day's copy and the rotation count only the copies of their own directory.
  std::filesystem::path source;
  // "24-12-2026 18:30"
  std::string when() const;
};
// "VELMORA-<company>-YYYY-MM-DD-HHMM.zip" of the local time `at`.
std::string copy_file_name(std::string_view safe_company, std::time_t at);
// The copy a file name stands for; nullopt for any other name.
std::optional<CopyFile> parse_copy_name(std::string_view file_name);
// The copies in `folder`, oldest first (every company; `company` given: that one only), each
// with the directory it records.  A folder that cannot be read throws CopyError; a missing one
// holds none.
std::vector<CopyFile> list_copies(const std::filesystem::path& folder,
                                  std::optional<std::string_view> company = std::nullopt);

// --- copy ---------------------------------------------------------------------------------------

// What a copy does as it goes, for the screen or the command.
enum class Stage { kWriting, kChecking };
using StageProgress = std::function<void(Stage, double done)>;

struct CopyMade {
  CopyFile copy;
  std::vector<std::filesystem::path> removed;  // older copies removed by the rotation
  std::string warning;                         // an older copy that could not be removed
};

// Takes a copy of `data_dir` at the local time `now`: the zip is written under a scratch name
// in the copies folder, flushed, read back (every entry's CRC and size, against the files),
// and only then renamed to its name, replacing a copy of the same minute.  Then, the new copy
// being sound, the company's copies beyond the last kCopiesKept are removed, oldest first.
// A failure (settings, folder missing, a full disk, a file that cannot be read, a journal in
// the directory) throws CopyError and leaves no file under the copy's name and no scratch
// file; the older copies are untouched.
CopyMade make_copy(const std::filesystem::path& data_dir, std::time_t now,
                   const StageProgress& progress = {});

// Whether `copy` was taken of `data_dir`.  A copy that records no directory, or one that no
// longer exists (the company's directory was moved), counts as one.
bool copy_of(const CopyFile& copy, const std::filesystem::path& data_dir);
// Whether the copies folder holds a copy of `company` (safe form) of `data_dir` taken on
// `day`.  A folder that cannot be read holds none.
bool copy_made_on(const std::filesystem::path& folder, std::string_view company, base::Date day,
                  const std::filesystem::path& data_dir);

// --- restore ----------------------------------------------------------------------------------

struct Restored {
  std::filesystem::path moved_aside;  // the folder that holds the files the directory had
  std::size_t files = 0;              // files put in place
};

// Restores the copy `zip` into `data_dir` at the local time `now`.  The copy is checked
// first: an entry whose name is empty, absolute, has a folder part ("/", "\"), is "." or
// "..", appears twice, or is one of the files a copy leaves out refuses the whole copy.
// Its files are then taken out into a scratch folder inside the data directory (each entry's
// CRC and size checked); every file the directory held (of any kind but folders) is moved
// into the new folder "anteriores-YYYY-MM-DD-HHMM" of the data directory (never deleted; "-2",
// "-3" ... when that name is taken), and the copy's files take their place, with their
// stored times.  Any failure before the files are moved leaves the directory as it was; a
// failure while they are moved puts them back.  Throws CopyError.
Restored restore_copy(const std::filesystem::path& data_dir, const std::filesystem::path& zip,
                      std::time_t now, const Progress& progress = {});

// The local date of a time.
base::Date local_date(std::time_t t);

}  // namespace backup

#endif
