#include "data/maintenance.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <sstream>

#include "data/catalogue.h"
#include "data/records.h"
#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/base/scope.h"
#include "platform/os/os.h"
#include "platform/table/dbf.h"

namespace data {
namespace {

namespace fs = std::filesystem;

// The two tables of the documents, in the order the purge rewrites them, and the date that
// decides what stays.
struct DocumentTable {
  const TableDef& def;
  table::FieldDef date;
};

std::vector<DocumentTable> document_tables() {
  return {
      {*find_table("albaran"),
       field_defs<AlbaranRecord>()[static_cast<size_t>(field_of(&AlbaranRecord::FECHA))]},
      {*find_table("desglose"),
       field_defs<DesgloseRecord>()[static_cast<size_t>(field_of(&DesgloseRecord::FECHA))]},
  };
}

std::string scratch_table(const TableDef& def) {
  return std::string(kPurgeScratchPrefix) + std::string(def.base) + ".tmp";
}
std::string scratch_memo(const TableDef& def) {
  return std::string(kPurgeScratchPrefix) + std::string(def.base) + ".dbt";
}

[[noreturn]] void write_failed(const fs::path& p, int err) {
  throw base::WriteError("TABLA", 1011, "Error de escritura", "write", p.string(), err);
}

// Flushes the file's contents to the disk.
void sync_file(const fs::path& p) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) write_failed(p, errno);
  const int rc = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  if (rc != 0) write_failed(p, err);
}

// Flushes the directory's entries (names created, renamed, removed) to the disk.
void sync_dir(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) write_failed(dir, errno);
  const int rc = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  if (rc != 0 && err != EINVAL) write_failed(dir, err);
}

// Writes `bytes` as the whole new file `p` and flushes it.
void write_synced(const fs::path& p, std::string_view bytes) {
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) write_failed(p, errno);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : EIO;
      ::close(fd);
      write_failed(p, err);
    }
    done += static_cast<size_t>(n);
  }
  const int rc = ::fsync(fd);
  const int err = errno;
  if (::close(fd) != 0 && rc == 0) write_failed(p, errno);
  if (rc != 0) write_failed(p, err);
}

bool remove_if_there(const fs::path& p) {
  std::error_code ec;
  return fs::remove(p, ec);
}

// The memo file of the table file `table` as the engine names it: same base name, ".DBT" in
// the letter case of the table's extension.
std::string memo_name_for(const fs::path& table) {
  const std::string ext = table.extension().string();
  bool lower = false;
  for (char c : ext) lower = lower || (c >= 'a' && c <= 'z');
  return table.stem().string() + (lower ? ".dbt" : ".DBT");
}

// One rename of the list: a scratch file of the purge to the name of the file it replaces.
struct Rename {
  std::string from, to;
};

bool plain_name(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos && name != "." &&
         name != "..";
}

// The list as written: one "from<TAB>to" line per rename, then "fin".  Anything else (a list
// cut short, a name that is not one of the purge's scratch files) is no list at all.
std::optional<std::vector<Rename>> parse_list(const std::string& text) {
  std::vector<Rename> out;
  std::istringstream in(text);
  bool ended = false;
  for (std::string line; std::getline(in, line);) {
    if (ended) return std::nullopt;
    if (line == "fin") {
      ended = true;
      continue;
    }
    const auto tab = line.find('\t');
    if (tab == std::string::npos) return std::nullopt;
    Rename r{line.substr(0, tab), line.substr(tab + 1)};
    if (!plain_name(r.from) || !plain_name(r.to) || r.from.rfind(kPurgeScratchPrefix, 0) != 0)
      return std::nullopt;
    out.push_back(std::move(r));
  }
  if (!ended) return std::nullopt;
  return out;
}

// Removes the scratch files of the purge; true when there was one.
bool remove_scratch_files(const fs::path& dir) {
  bool removed = false;
  for (const DocumentTable& t : document_tables()) {
    removed = remove_if_there(dir / scratch_table(t.def)) || removed;
    removed = remove_if_there(dir / scratch_memo(t.def)) || removed;
  }
  return remove_if_there(dir / std::string(kPurgeListNew)) || removed;
}

// The stored date as its key: "YYYYMMDD" as stored, eight blanks for an empty date (which so
// comes before every date) and for anything that is no date.
std::string_view date_key(table::DbfFile& t, uint32_t recno, int field) {
  static constexpr std::string_view kEmpty = "        ";
  const std::string_view raw = t.raw_field(recno, field);
  if (raw.size() == 8 && std::all_of(raw.begin(), raw.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
      !base::dtos_to_date(raw).empty())
    return raw;
  return kEmpty;
}

void step(const PurgeEvents& events, std::string_view name) {
  if (events.before_step) events.before_step(name);
}

}  // namespace

int delete_index_files(const fs::path& dir) { return os::delete_matching(dir, "*.nt?"); }

bool finish_purge(const fs::path& dir, const std::function<void(std::string_view)>& before_step) {
  bool completed = false;
  const fs::path list = dir / std::string(kPurgeList);
  std::error_code ec;
  if (fs::exists(list, ec)) {
    const std::optional<std::vector<Rename>> renames = parse_list(os::read_text_file(list));
    if (renames) {
      for (const Rename& r : *renames) {
        if (!fs::exists(dir / r.from, ec)) continue;  // made before the interruption
        if (before_step) before_step("rename " + r.from);
        os::rename_file(dir / r.from, dir / r.to);
      }
      if (before_step) before_step("sync directory");
      sync_dir(dir);
      completed = true;
    }
    if (before_step) before_step("remove list");
    remove_if_there(list);
  }
  if (remove_scratch_files(dir) || completed) {
    if (before_step) before_step("sync directory");
    sync_dir(dir);
  }
  return completed;
}

std::vector<PurgedTable> purge_documents(const fs::path& dir, base::Date limit,
                                         const PurgeEvents& events) {
  finish_purge(dir);
  const std::string limit_key = base::dtoi(limit);  // eight blanks for the empty date
  const std::vector<DocumentTable> tables = document_tables();
  std::vector<PurgedTable> result;
  std::vector<Rename> renames;
  {
    // Until the purge is decided, a failure leaves the tables and drops the scratch files.
    const base::ScopeFail drop([&dir] { remove_scratch_files(dir); });
    for (size_t i = 0; i < tables.size(); ++i) {
      const DocumentTable& t = tables[i];
      const fs::path file = table::DbfFile::find(dir, t.def.file);
      if (file.empty()) {
        throw base::OpenError("TABLA", 1001, "No se puede abrir la tabla", "open", (dir / t.def.file).string(),
                              ENOENT);
      }
      std::unique_ptr<table::DbfFile> src = table::DbfFile::open(dir, file.filename().string());
      if (src->read_only() || !src->warnings().empty()) {
        throw base::CorruptFileError("TABLA", 1012, base::utf8_to_cp850("Tabla dañada"),
                                     "table", file.string());
      }
      const int date = src->field_index(t.date.name);
      if (date < 0 || src->fields()[static_cast<size_t>(date)].type != 'D') {
        throw base::CorruptFileError("TABLA", 1012,
                                     base::utf8_to_cp850("Tabla dañada: no tiene el campo de fecha ") + t.date.name,
                                     "table", file.string());
      }
      const int table_no = static_cast<int>(i);
      const uint32_t records = src->record_count();
      if (events.table_started) events.table_started(table_no, records);
      const bool memo = src->has_memo();
      const uint32_t kept = table::copy_where(
          *src, dir, scratch_table(t.def), [&](uint32_t r) {
            if (r % kProgressEvery == 0 && events.progress) events.progress(table_no, r, records);
            return !src->deleted(r) && date_key(*src, r, date) >= limit_key;
          });
      src->close();
      if (events.progress) events.progress(table_no, records, records);
      sync_file(dir / scratch_table(t.def));
      if (memo) {
        sync_file(dir / scratch_memo(t.def));
        const std::optional<fs::path> old_memo = os::find_file(dir, memo_name_for(file));
        renames.push_back({scratch_memo(t.def),
                           old_memo ? old_memo->filename().string() : memo_name_for(file)});
      }
      renames.push_back({scratch_table(t.def), file.filename().string()});
      result.push_back({file.filename().string(), records, kept});
    }

    // The old tables are no longer read: their index files go, and the renames are decided.
    step(events, "delete index files");
    delete_index_files(dir);
    std::string text;
    for (const Rename& r : renames) text += r.from + "\t" + r.to + "\n";
    text += "fin\n";
    step(events, "write list");
    write_synced(dir / std::string(kPurgeListNew), text);
    step(events, "decide");
    os::rename_file(dir / std::string(kPurgeListNew), dir / std::string(kPurgeList));
  }
  step(events, "sync directory");
  sync_dir(dir);
  finish_purge(dir, events.before_step);
  return result;
}

}  // namespace data
