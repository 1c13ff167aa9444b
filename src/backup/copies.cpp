/*
 * Makes, lists, prunes and restores the zip copies of a data directory. make_copy writes under a
 * scratch name, reads everything back against the source files, and only then renames the zip to
 * its final name and removes old copies. That name carries the company and the minute, and the
 * archive comment carries the data directory; list_copies and copy_of use both to tell whose copy
 * it is. restore_copy checks all entry names, unpacks into a staging folder, and then swaps files
 * by renaming, undoing the moves on failure. The shared rule is that files are completed and
 * flushed under a temporary name before they take a real one.
 */
#include "backup/copies.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>
#include <system_error>

#include "data/catalogue.h"
#include "data/records.h"
#include "platform/base/cp850.h"
#include "platform/base/text.h"
#include "platform/os/os.h"
#include "platform/table/workarea.h"
#include "ui/dialogs.h"

namespace backup {

namespace fs = std::filesystem;
using namespace base::literals;

namespace {

// The parts of a copy's name. copy_file_name puts them together and parse_copy_name takes them
// apart, so both must change together, and copies already on disk are found only while these stay
// as they are.
constexpr std::string_view kPrefix = "VELMORA-";
constexpr std::string_view kSuffix = ".zip";
// "-YYYY-MM-DD-HHMM.zip"
constexpr std::size_t kStampLength = 20;
// Names of the folders that restore_copy makes inside the data directory: the first holds the
// files it replaced and stays, the second is removed when it ends.
constexpr std::string_view kAsidePrefix = "anteriores-";
constexpr std::string_view kStagingPrefix = ".restaurando-";
constexpr std::string_view kScratchMark = ".part";
constexpr std::size_t kMaxCompanyLength = 40;

std::string shown(const fs::path& p) { return base::utf8_to_cp850(p.string()); }

[[noreturn]] void fail_os(const std::string& what, const fs::path& file, int err) {
  throw CopyError(what + ": " + ui::system_error_text(err), file.string(), err);
}

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Does no checking: callers test with all_digits first, and the pieces parsed here have at most
// four digits, so the int cannot overflow.
int number(std::string_view digits) {
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

std::tm local_time(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

// "2026-12-24-1830"
std::string stamp(std::time_t at) {
  const std::tm tm = local_time(at);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d-%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min);
  return buf;
}

// Flushes a file or a folder to disk. EINVAL is let through because fsync gives it for a
// descriptor that does not support syncing, which says nothing about the data.
void sync_path(const fs::path& p, int flags) {
  const int fd = ::open(p.c_str(), flags | O_CLOEXEC);
  if (fd < 0) fail_os("No se puede abrir "_cp + shown(p), p, errno);
  if (::fsync(fd) != 0 && errno != EINVAL) {
    const int err = errno;
    ::close(fd);
    fail_os("No se ha podido grabar "_cp + shown(p), p, err);
  }
  ::close(fd);
}
void sync_file(const fs::path& p) { sync_path(p, O_RDONLY); }
// A rename is kept in the folder, not in the file, so it takes a sync of the folder itself to make
// it last through a power cut.
void sync_dir(const fs::path& p) { sync_path(p, O_RDONLY | O_DIRECTORY); }

// The scratch name a copy is written under: ".VELMORA-...zip.<pid>.part".
fs::path scratch_for(const fs::path& final_path) {
  // In the same folder as the final name, so that the closing rename stays within one file system.
  // The leading dot keeps parse_copy_name from taking it for a copy, and the process number keeps
  // two programs apart.
  return final_path.parent_path() / ("." + final_path.filename().string() + "." +
                                     std::to_string(::getpid()) + std::string(kScratchMark));
}

// Removes the scratch files that copies of `company` interrupted by a crash left in `folder`:
// ".VELMORA-<company>-...zip.<pid>.part" (and the library's ".part.XXXXXX") of a process that
// is gone.
void remove_stale_scratch(const fs::path& folder, std::string_view company) {
  const std::string lead = "." + std::string(kPrefix) + std::string(company) + "-";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string n = e.path().filename().string();
    if (n.compare(0, lead.size(), lead) != 0) continue;
    const auto zip = n.find(".zip.");
    // The 5 is the length of ".zip.". In ".VELMORA-ACME-2026-12-24-1830.zip.4711.part" the digits
    // between that and ".part" give process 4711.
    const auto part = n.find(std::string(kScratchMark), zip == std::string::npos ? 0 : zip + 5);
    if (zip == std::string::npos || part == std::string::npos) continue;
    const std::string pid = n.substr(zip + 5, part - zip - 5);
    if (!all_digits(pid)) continue;
    // Signal 0 sends nothing and only asks whether the process exists. Just ESRCH means it is
    // gone; a refusal such as EPERM means it is alive, and its file stays.
    if (::kill(static_cast<pid_t>(std::stol(pid)), 0) != 0 && errno == ESRCH)
      fs::remove(e.path(), ec);
  }
}

// Unicode letters of Latin-1 (U+00C0 to U+00FF) without their accents; '_' for the signs.
constexpr std::string_view kUnaccented =
    "AAAAAAACEEEEIIII"
    "DNOOOOO_OUUUUY_s"
    "aaaaaaaceeeeiiii"
    "dnooooo_ouuuuy_y";

// The characters that safe_company keeps as they are. Slashes and spaces are not among them, so a
// company name cannot add a folder to the path.
bool name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

// Every entry of `dir` but folders (a link to a folder counts as a file: it is the link that
// is moved), by name.
std::vector<std::string> non_folders(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) fail_os("No se puede leer el directorio "_cp + shown(dir), dir, ec.value());
  for (const auto& e : it) {
    std::error_code type_ec;
    // symlink_status looks at the link itself and not at its target, so a link to a folder is kept
    // in the list.
    if (e.symlink_status(type_ec).type() == fs::file_type::directory) continue;
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Why the name of an entry of a copy cannot be restored; empty when it can.
std::string unsafe_entry(std::string_view name) {
  // make_copy stores plain file names, so an entry with a slash or backslash did not come from it
  // and could land outside the staging folder. Names that left_out matches are refused too,
  // because a journal or redo log put back would be taken up by the table engine at its next
  // start.
  if (name.empty()) return "una entrada sin nombre"_cp;
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
    return "una entrada con carpeta o ruta absoluta"_cp;
  if (name == "." || name == "..") return "una entrada \"..\""_cp;
  if (name.find('\0') != std::string_view::npos) return "una entrada con un nombre no válido"_cp;
  if (left_out(name)) return "un fichero que las copias no guardan"_cp;
  return {};
}

// A new folder `base` in `dir`, or `base`-2, -3 ... when the name is taken.
fs::path new_folder(const fs::path& dir, const std::string& base) {
  // mkdir itself tests whether the name is free, so no other program can take it between a test
  // and the creation. With "anteriores-2026-12-24-1830" taken, the next try is
  // "anteriores-2026-12-24-1830-2".
  for (int n = 1;; ++n) {
    const fs::path p = dir / (n == 1 ? base : base + "-" + std::to_string(n));
    if (::mkdir(p.c_str(), 0777) == 0) return p;
    if (errno != EEXIST) fail_os("No se puede crear la carpeta "_cp + shown(p), p, errno);
  }
}

// A rename never copies, so both paths must be on one file system. A failure throws CopyError,
// which is what the undo in restore_copy catches.
void move(const fs::path& from, const fs::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    fail_os("No se puede mover "_cp + shown(from) + " a "_cp + shown(to), from, errno);
  }
}

}  // namespace

// --- settings ---------------------------------------------------------------------------

Folder copies_folder(const fs::path& given) {
  // "/data/empresa/" and "." name the directory itself: its parent is the one above it.
  fs::path data_dir = fs::absolute(given).lexically_normal();
  // After normalising, "/data/empresa/" still ends in an empty file name, and its parent_path is
  // "/data/empresa". Without this step the default folder would land inside the data directory
  // instead of beside it. The root is left alone, having nothing above it.
  if (!data_dir.has_filename() && data_dir.has_parent_path() && data_dir != data_dir.root_path())
    data_dir = data_dir.parent_path();
  Folder folder;
  folder.path = data_dir.parent_path() / std::string(kDefaultFolder);
  const auto file = os::find_file(data_dir, kSettingsFile);
  if (!file) return folder;
  std::string text;
  try {
    text = os::read_text_file(*file);
  } catch (const base::Error& e) {
    fail_os("No se puede leer "_cp + std::string(kSettingsFile), *file, e.os_code());
  }
  int line_no = 0;
  std::size_t at = 0;
  // The <= lets the last line count when it has no newline. After a final newline it gives one
  // more, empty line, which is skipped; then `at` passes the size and the loop ends.
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = base::alltrim(std::string_view(text).substr(at, end - at));
    at = end + 1;
    ++line_no;
    // For files with CR LF line ends: the CR goes, and then the blanks that stood before it.
    if (!line.empty() && line.back() == '\r') line = base::alltrim(line.substr(0, line.size() - 1));
    if (line.empty() || line[0] == '#') continue;
    const auto eq = line.find('=');
    const std::string where =
        std::string(kSettingsFile) + ", l" + "ínea "_cp + std::to_string(line_no);
    // The key may be in upper or lower case. Any other key, or a line without "=", stops with its
    // line number, so a misspelt setting does not quietly send copies to the default folder.
    if (eq == std::string::npos || base::lower(base::alltrim(line.substr(0, eq))) != "carpeta") {
      throw CopyError(where + ": no se entiende \""_cp + base::utf8_to_cp850(line) +
                          "\" (se espera: carpeta = <carpeta de las copias>)"_cp,
                      file->string());
    }
    std::string value = base::alltrim(line.substr(eq + 1));
    // Quotes are taken off after trimming, so blanks inside them survive. The size test keeps a
    // lone quote from counting as both ends, and a value of just two quotes becomes empty and is
    // refused below.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (value.empty())
      throw CopyError(where + ": falta la carpeta de las copias"_cp, file->string());
    const fs::path p(value);
    // A relative folder counts from the data directory, not from the directory the program was
    // started in. When several lines set it, the last one wins.
    folder.path = p.is_absolute() ? p : data_dir / p;
    // Tells make_copy that the user chose this folder, so it must already exist and is not
    // created.
    folder.configured = true;
  }
  return folder;
}

// --- what a copy holds --------------------------------------------------------------------

bool is_save_journal(std::string_view name) {
  // The table engine's rollback journal ("VELMORA.JNL"), and any journal-like name beside it.
  static constexpr std::string_view kJournals[] = {"*.jnl", "*journal*", "*.jrn"};
  return std::any_of(std::begin(kJournals), std::end(kJournals),
                     [name](std::string_view p) { return os::matches_pattern(name, p); });
}

bool is_redo_log(std::string_view name) {
  // The table engine's redo log ("VELMORA.WAL"): saves committed and not yet written into
  // their files, left by a program that stopped; its next start completes them.
  return os::matches_pattern(name, "*.wal");
}

bool left_out(std::string_view name) {
  static constexpr std::string_view kScratch[] = {
      "temp.dbf",
      "temp.dbt",         // the scratch table of the maintenance utilities
      "tmp.0",            // the screen preview of the printing
      "nada",             // the text handed to the outside editor
      "*.~*",             // a settings or text file being replaced
      "velmora_lines_*",  // the lines of a note on their way into DESGLOSE
      "*.tmp",
      "*.upg",  // a file or a table being made by the upgrade
  };
  // files_to_copy has already stopped on these two kinds before it asks here, so this test matters
  // for the entries that restore_copy checks.
  if (is_save_journal(name) || is_redo_log(name)) return true;
  return std::any_of(std::begin(kScratch), std::end(kScratch),
                     [name](std::string_view p) { return os::matches_pattern(name, p); });
}

// Lists the regular files directly in the data directory. Folders and links are not copied, though
// a link whose name looks like a journal or redo log still stops the copy.
std::vector<std::string> files_to_copy(const fs::path& data_dir) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(data_dir, ec);
  if (ec)
    fail_os("No se puede leer el directorio de datos "_cp + shown(data_dir), data_dir, ec.value());
  for (const auto& e : it) {
    const std::string n = e.path().filename().string();
    std::error_code type_ec;
    const fs::file_type type = e.symlink_status(type_ec).type();
    // Folders are passed over before the name tests, so a folder with a journal-like name does not
    // block the copy.
    if (type == fs::file_type::directory) continue;
    // This and the journal test must come before left_out, which matches the same names and would
    // skip them silently. The tables would then be copied without their committed saves, or with a
    // half-done one.
    if (is_redo_log(n)) {
      throw CopyError("Hay grabaciones que aún no han pasado a los ficheros del directorio de datos ("_cp +
                          base::utf8_to_cp850(n) +
                          "). Entre en el programa una vez para completarlas y haga la copia después."_cp,
                      e.path().string());
    }
    if (is_save_journal(n)) {
      throw CopyError(
          "Hay una grabación interrumpida en el directorio de datos ("_cp + base::utf8_to_cp850(n) +
              "). Entre en el programa una vez para deshacerla y haga la copia después."_cp,
          e.path().string());
    }
    if (type != fs::file_type::regular || left_out(n)) continue;
    names.push_back(n);
  }
  // Sorted, so the order of the entries does not depend on how the file system lists the
  // directory.
  std::sort(names.begin(), names.end());
  return names;
}

// --- names ----------------------------------------------------------------------------------

std::string company_name(const fs::path& data_dir) {
  try {
    table::Workspace ws(data_dir);
    ws.set_deleted_hidden(false);  // the first-run mark is a deleted record: its name counts
    table::WorkArea& a = ws.use(data::kAreaParamsa, "paramsa");
    data::check_layout<data::ParamsaRecord>(a);
    a.go_to(1);
    std::string name;
    // Only record 1 is looked at. An empty table (already at its end), a blank name or a failure
    // to read falls through to "EMPRESA".
    if (!a.eof()) name = base::alltrim(data::read<data::ParamsaRecord>(a).NOMEMP);
    ws.close_all();
    if (!name.empty()) return name;
  } catch (const base::Error&) {
    // no readable parameter record: the company has no name
  }
  return "EMPRESA";
}

// Turns the name into letters, digits, dots, hyphens and underscores. "Peñas & Cía., S.L." becomes
// "Penas_Cia._S.L": accents go, each run of other characters becomes one underscore, and the
// closing dot is trimmed. The result is never empty, which parse_copy_name requires.
std::string safe_company(std::string_view cp850_name) {
  std::string out;
  for (const char c : cp850_name) {
    const char32_t u = base::cp850_to_unicode(static_cast<unsigned char>(c));
    char a = '_';
    if (u < 0x80 && name_char(static_cast<char>(u))) {
      a = static_cast<char>(u);
    } else if (u >= 0xC0 && u <= 0xFF) {
      // The table begins at U+00C0, so Ñ (U+00D1) is at index 17 and gives N.
      a = kUnaccented[u - 0xC0];
    }
    if (a == '_' && !out.empty() && out.back() == '_') continue;
    out += a;
  }
  const auto trim = [](std::string& s) {
    const auto edge = [](char c) { return c == '_' || c == '-' || c == '.'; };
    while (!s.empty() && edge(s.back())) s.pop_back();
    std::size_t lead = 0;
    while (lead < s.size() && edge(s[lead])) ++lead;
    s.erase(0, lead);
  };
  trim(out);
  if (out.size() > kMaxCompanyLength) out.resize(kMaxCompanyLength);
  // Trimmed again because the cut at 40 characters can leave a hyphen, dot or underscore at the
  // end.
  trim(out);
  return out.empty() ? "EMPRESA" : out;
}

std::string CopyFile::when() const {
  const base::Ymd d = base::split_date(date);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d %02d:%02d", d.day, d.month, d.year, hour, minute);
  return buf;
}

// "ACME" at 18:30 on 24 December 2026 gives "VELMORA-ACME-2026-12-24-1830.zip", in local time. The
// stamp stops at the minute, so copies of one company within the same minute share a name.
std::string copy_file_name(std::string_view company, std::time_t at) {
  return std::string(kPrefix) + std::string(company) + "-" + stamp(at) + std::string(kSuffix);
}

namespace {

// The archive comment of a copy: this text and the data directory it was taken of.
constexpr std::string_view kSourceComment = "Velmora: copia de ";

// A directory as copies record it: absolute and without "." or ".." steps.
fs::path directory_name(const fs::path& dir) {
  // make_copy records this form and copy_of compares against it, so the same directory reached
  // through a link or a relative path gives the same text. If the path cannot be resolved, it is
  // only tidied as text.
  std::error_code ec;
  fs::path p = fs::weakly_canonical(dir, ec);
  if (ec) p = fs::absolute(dir, ec).lexically_normal();
  return p;
}

// The data directory a copy records in its comment; empty when it records none or cannot be
// read (a damaged copy is refused when it is restored, not here).
fs::path recorded_source(const fs::path& zip) {
  // Opens the zip just for its comment. The prefix has to stand at the very start, and what
  // follows it is the directory.
  try {
    const ZipReader reader(zip);
    const std::string& c = reader.comment();
    if (c.rfind(kSourceComment, 0) != 0) return {};
    return fs::path(c.substr(kSourceComment.size()));
  } catch (const CopyError&) {
    return {};
  }
}

}  // namespace

// Reads the name from its end, because the company may itself contain hyphens.
// "VELMORA-ACME-SUR-2026-12-24-1830.zip" has 36 characters; less 8 of prefix and 20 of stamp, 8
// remain for "ACME-SUR".
std::optional<CopyFile> parse_copy_name(std::string_view n) {
  // The <= refuses a name with no company between prefix and stamp.
  if (n.size() <= kPrefix.size() + kStampLength || n.substr(0, kPrefix.size()) != kPrefix)
    return std::nullopt;
  const std::string_view tail = n.substr(n.size() - kStampLength);
  // "-2026-12-24-1830.zip"
  if (tail[0] != '-' || tail[5] != '-' || tail[8] != '-' || tail[11] != '-' ||
      tail.substr(16) != kSuffix)
    return std::nullopt;
  const std::string_view y = tail.substr(1, 4), m = tail.substr(6, 2), d = tail.substr(9, 2),
                         hh = tail.substr(12, 2), mm = tail.substr(14, 2);
  if (!all_digits(y) || !all_digits(m) || !all_digits(d) || !all_digits(hh) || !all_digits(mm))
    return std::nullopt;
  CopyFile c;
  c.company = std::string(n.substr(kPrefix.size(), n.size() - kPrefix.size() - kStampLength));
  c.date = base::make_date(number(y), number(m), number(d));
  c.hour = number(hh);
  c.minute = number(mm);
  // Digits alone are not enough: an empty date, an hour above 23 or a minute above 59 means the
  // file is not one of our copies.
  if (c.date.empty() || c.hour > 23 || c.minute > 59) return std::nullopt;
  return c;
}

// Returns the copies oldest first, an order make_copy depends on when it deletes from the front.
// Without `company` it lists those of all companies. Each match is opened to read its comment, so
// the cost grows with the number of copies.
std::vector<CopyFile> list_copies(const fs::path& folder, std::optional<std::string_view> company) {
  std::vector<CopyFile> copies;
  std::error_code ec;
  // A folder that does not exist yet just means no copies so far, not an error.
  if (!fs::exists(folder, ec)) return copies;
  fs::directory_iterator it(folder, ec);
  if (ec)
    fail_os("No se puede leer la carpeta de las copias "_cp + shown(folder), folder, ec.value());
  for (const auto& e : it) {
    std::error_code type_ec;
    if (!e.is_regular_file(type_ec)) continue;
    auto c = parse_copy_name(e.path().filename().string());
    if (!c || (company && c->company != *company)) continue;
    c->path = e.path();
    c->size = e.file_size(type_ec);
    c->source = recorded_source(c->path);
    copies.push_back(std::move(*c));
  }
  std::sort(copies.begin(), copies.end(), [](const CopyFile& a, const CopyFile& b) {
    return std::tie(a.date, a.hour, a.minute, a.company) <
           std::tie(b.date, b.hour, b.minute, b.company);
  });
  return copies;
}

// Two companies with the same name may share one copies folder, and this keeps them apart. A copy
// with no recorded directory counts as this company's; the answer is no only when the recorded
// directory is a different one that still exists.
bool copy_of(const CopyFile& copy, const fs::path& data_dir) {
  if (copy.source.empty() || copy.source == directory_name(data_dir)) return true;
  // A directory that is no longer there was this company's before it moved.
  std::error_code ec;
  return !fs::exists(copy.source, ec);
}

// A folder that cannot be read gives false, the same answer as no copy on that day.
bool copy_made_on(const fs::path& folder, std::string_view company, base::Date day,
                  const fs::path& data_dir) {
  try {
    const auto copies = list_copies(folder, company);
    return std::any_of(copies.begin(), copies.end(), [&](const CopyFile& c) {
      return c.date == day && copy_of(c, data_dir);
    });
  } catch (const CopyError&) {
    return false;
  }
}

base::Date local_date(std::time_t t) {
  const std::tm tm = local_time(t);
  return base::make_date(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// --- copy ---------------------------------------------------------------------------------------

CopyMade make_copy(const fs::path& data_dir, std::time_t now, const StageProgress& progress) {
  const Folder folder = copies_folder(data_dir);
  std::error_code ec;
  // Compares the directories themselves, so a link or another spelling of the path is caught too.
  // If the folder does not exist the call gives false, and the next test deals with it.
  if (fs::equivalent(folder.path, data_dir, ec)) {
    throw CopyError("La carpeta de las copias no puede ser el mismo directorio de datos ("_cp +
                        shown(folder.path) + ")",
                    folder.path.string());
  }
  if (!fs::is_directory(folder.path, ec)) {
    if (folder.configured) {
      throw CopyError("No existe la carpeta de las copias "_cp + shown(folder.path) + " (" +
                          std::string(kSettingsFile) + ")",
                      folder.path.string(), ENOENT);
    }
    if (fs::exists(folder.path, ec)) {  // the default name is taken by a file
      throw CopyError("La carpeta de las copias "_cp + shown(folder.path) +
                          " es un fichero; indique otra en "_cp + std::string(kSettingsFile) +
                          " (carpeta = ...)",
                      folder.path.string(), ENOTDIR);
    }
    // EEXIST is accepted because another program may have made the folder since the test above.
    if (::mkdir(folder.path.c_str(), 0777) != 0 && errno != EEXIST) {
      fail_os("No se puede crear la carpeta de las copias "_cp + shown(folder.path), folder.path,
              errno);
    }
  }
  // Done before anything is written, so a pending journal or redo log stops the copy with no
  // scratch file to clean up.
  const std::vector<std::string> names = files_to_copy(data_dir);
  if (names.empty()) {
    throw CopyError(
        "El directorio de datos "_cp + shown(data_dir) + " no tiene ficheros que copiar"_cp,
        data_dir.string());
  }
  const std::string company = safe_company(company_name(data_dir));
  const fs::path final_path = folder.path / copy_file_name(company, now);
  const fs::path scratch = scratch_for(final_path);
  remove_stale_scratch(folder.path, company);

  std::vector<Member> members;
  for (const std::string& n : names) members.push_back({n, data_dir / n});
  // Removes the scratch file on every early exit, exceptions included, until `keep` is set after
  // the rename.
  struct Scratch {
    const fs::path& p;
    bool keep = false;
    ~Scratch() {
      std::error_code e;
      if (!keep) fs::remove(p, e);
    }
  } guard{scratch};

  try {
    write_zip(
        scratch, members,
        [&progress](double done) {
          if (progress) progress(Stage::kWriting, done);
        },
        std::string(kSourceComment) + directory_name(data_dir).string());
    // Flushed before the rename, so the final name cannot come to stand for a zip whose bytes
    // never reached the disk.
    sync_file(scratch);
  } catch (const CopyError& e) {
    // Only a system error about the scratch file itself, such as a full disk, gets the new
    // wording. A member that could not be read comes with an empty file name and passes through
    // unchanged.
    if (e.os_code() == 0 || e.filename() != scratch.string()) throw;
    // Named as the user knows it: the copy and its folder, not the scratch file.
    throw CopyError("No se ha podido escribir la copia "_cp + final_path.filename().string() +
                        " en " + shown(folder.path) + ": " + ui::system_error_text(e.os_code()),
                    final_path.string(), e.os_code());
  }

  // Read back: every entry sound and equal to its file.
  {
    ZipReader reader(scratch);
    const auto& entries = reader.entries();
    if (entries.size() != members.size()) {
      throw CopyError(
          "La copia escrita en "_cp + shown(scratch) + " no tiene todos los ficheros"_cp,
          scratch.string());
    }
    std::uint64_t total = 0, done = 0;
    for (const Entry& e : entries) total += e.size;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // write_zip adds the members in order, so entry i must be member i; the comparisons below
      // rely on that.
      if (entries[i].name != members[i].name) {
        throw CopyError("La copia escrita no coincide con los datos: "_cp +
                            base::utf8_to_cp850(members[i].name),
                        scratch.string());
      }
      // read counts from 0 for each entry, so the bytes of the earlier ones are added. With files
      // of 100 and 300 bytes, 50 bytes into the second gives 150 of 400, or 0.375.
      const std::uint64_t before = done;
      const std::uint32_t crc = reader.read(i, {}, [&](std::uint64_t n) {
        done = before + n;
        if (progress && total > 0)
          progress(Stage::kChecking, static_cast<double>(done) / static_cast<double>(total));
      });
      // The source is read again from disk, so a file that changed after it was stored is noticed
      // and the copy is refused.
      const Checksum source = file_checksum(members[i].source);
      if (crc != source.crc || entries[i].size != source.size) {
        throw CopyError("La copia escrita no coincide con los datos: "_cp +
                            base::utf8_to_cp850(members[i].name),
                        scratch.string());
      }
    }
    if (progress) progress(Stage::kChecking, 1.0);
  }

  // The rename puts the checked zip in place in one step, so no half-written file ever shows under
  // a copy's name.
  if (std::rename(scratch.c_str(), final_path.c_str()) != 0) {
    fail_os("No se puede dar su nombre a la copia "_cp + shown(final_path), final_path, errno);
  }
  guard.keep = true;
  sync_dir(folder.path);

  CopyMade made;
  // The dereference relies on parse_copy_name accepting whatever copy_file_name builds; a change
  // to one that the other does not follow would break it here.
  made.copy = *parse_copy_name(final_path.filename().string());
  made.copy.path = final_path;
  made.copy.size = fs::file_size(final_path, ec);

  // The new copy is sound: the company's oldest copies beyond the last kept go.
  std::vector<CopyFile> copies = list_copies(folder.path, company);
  // The new copy is taken out of the list so that it cannot be deleted, and so are copies that
  // belong to another existing directory.
  std::erase_if(copies, [&](const CopyFile& c) {
    return c.path.filename() == final_path.filename() || !copy_of(c, data_dir);
  });
  // The +1 counts the new copy. With five older copies and a limit of four, two are deleted,
  // leaving three and the new one.
  while (copies.size() + 1 > kCopiesKept) {
    const fs::path old = copies.front().path;
    copies.erase(copies.begin());
    // The new copy is already in place, so a failure here does not throw. The first one becomes
    // the warning, and the entry leaves the list either way, so the loop ends.
    if (::unlink(old.c_str()) == 0) {
      made.removed.push_back(old);
    } else if (made.warning.empty()) {
      made.warning = "No se ha podido borrar la copia antigua "_cp + shown(old) + ": " +
                     ui::system_error_text(errno);
    }
  }
  return made;
}

// --- restore ----------------------------------------------------------------------------------

Restored restore_copy(const fs::path& data_dir, const fs::path& zip, std::time_t now,
                      const Progress& progress) {
  // Up to the first move near the end, a failure leaves the company's files untouched.
  ZipReader reader(zip);
  const auto& entries = reader.entries();
  if (entries.empty())
    throw CopyError("La copia "_cp + shown(zip) + " no tiene ficheros"_cp, zip.string());
  std::set<std::string> seen;
  std::uint64_t total = 0;
  for (const Entry& e : entries) {
    const std::string why = unsafe_entry(e.name);
    // insert runs only for an acceptable name, so an empty `why` inside the block means a repeated
    // entry.
    if (!why.empty() || !seen.insert(e.name).second) {
      throw CopyError("No se restaura la copia "_cp + shown(zip) + ": tiene "_cp +
                          (why.empty() ? "una entrada repetida"_cp : why) + " (" +
                          base::utf8_to_cp850(e.name) + ")",
                      zip.string());
    }
    total += e.size;
  }

  // Take the files out into a scratch folder of the data directory.
  const fs::path staging = data_dir / (std::string(kStagingPrefix) + std::to_string(::getpid()));
  std::error_code ec;
  // An earlier program with the same process number may have left one behind, and mkdir would fail
  // on it.
  fs::remove_all(staging, ec);
  if (::mkdir(staging.c_str(), 0777) != 0)
    fail_os("No se puede crear la carpeta "_cp + shown(staging), staging, errno);
  struct Staging {
    const fs::path& p;
    ~Staging() {
      std::error_code e;
      fs::remove_all(p, e);
    }
  } staging_guard{staging};

  std::uint64_t done = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const fs::path out = staging / e.name;
    // O_EXCL refuses a name that already exists, so two entries cannot end up in one file, and
    // O_NOFOLLOW refuses to write through a link.
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) fail_os("No se puede crear "_cp + shown(out), out, errno);
    struct Fd {
      int fd;
      ~Fd() {
        if (fd >= 0) ::close(fd);
      }
    } file{fd};
    const std::uint64_t before = done;
    reader.read(
        i,
        [&](const char* p, std::size_t n) {
          // write may take only part of the bytes, so the loop goes on from where it stopped. A
          // throw from here passes through ZipReader::read, which closes the entry on the way.
          while (n > 0) {
            const ssize_t w = ::write(fd, p, n);
            if (w < 0) {
              if (errno == EINTR) continue;
              fail_os("No se puede escribir "_cp + shown(out), out, errno);
            }
            p += w;
            n -= static_cast<std::size_t>(w);
          }
        },
        [&](std::uint64_t n) {
          done = before + n;
          if (progress && total > 0)
            progress(static_cast<double>(done) / static_cast<double>(total));
        });
    // Set after the last write, since writing would change the time again. The result is not
    // looked at: a file with the wrong time does not stop the restore.
    if (e.mtime != 0) {
      const struct timespec times[2] = {{e.mtime, 0}, {e.mtime, 0}};
      ::futimens(fd, times);
    }
    if (::fsync(fd) != 0) fail_os("No se puede escribir "_cp + shown(out), out, errno);
    // The guard lets go before the explicit close, so the descriptor is not closed twice. close is
    // checked because some file systems report a write error only then.
    file.fd = -1;
    if (::close(fd) != 0) fail_os("No se puede escribir "_cp + shown(out), out, errno);
  }
  sync_dir(staging);

  // Move the files the directory holds aside, then put the copy's in their place; a failure
  // on the way puts everything back.
  const std::vector<std::string> current = non_folders(data_dir);
  const fs::path aside = new_folder(data_dir, std::string(kAsidePrefix) + stamp(now));
  std::vector<std::string> moved, placed;
  try {
    for (const std::string& n : current) {
      move(data_dir / n, aside / n);
      // Noted only after the move has worked, so the undo touches exactly the files that were
      // moved; the same goes for `placed`.
      moved.push_back(n);
    }
    for (const Entry& e : entries) {
      move(staging / e.name, data_dir / e.name);
      placed.push_back(e.name);
    }
    sync_dir(aside);
    sync_dir(data_dir);
  } catch (const CopyError&) {
    // Undone in the opposite order: the copy's files go back to staging, freeing their names, and
    // then the old files return. The staging folder is deleted on the way out, which loses
    // nothing, as the zip still holds those files.
    for (auto it = placed.rbegin(); it != placed.rend(); ++it)
      std::rename((data_dir / *it).c_str(), (staging / *it).c_str());
    for (auto it = moved.rbegin(); it != moved.rend(); ++it)
      std::rename((aside / *it).c_str(), (data_dir / *it).c_str());
    ::rmdir(aside.c_str());
    // The aside folder was removed just before, which rmdir does only when it is empty; a file
    // that could not go back is still in it.
    throw;
  }
  if (progress) progress(1.0);
  // On success the folder with the previous files stays, and its path goes to the caller with the
  // number of files restored.
  return {aside, entries.size()};
}

}  // namespace backup
