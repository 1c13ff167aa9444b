#include "data/upgrade.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/damaged_tables.h"
#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/os/os.h"
#include "platform/table/dbf.h"
#include "platform/table/memo.h"

namespace data {
namespace {

namespace fs = std::filesystem;
using namespace base::literals;

[[noreturn]] void upgrade_failed(Store& s) {
  s.fatal({"Error durante la actualización. No se ejecuto comando DOS"_cp});
}

std::optional<fs::path> find(const Store& s, const std::string& name) {
  return os::find_file(s.data_dir(), name);
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

bool same_layout(const std::vector<table::FieldDef>& a, const std::vector<table::FieldDef>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const table::FieldDef& x, const table::FieldDef& y) {
                      return x.name == y.name && x.type == y.type && x.width == y.width &&
                             x.decimals == y.decimals;
                    });
}

bool has_memo(const std::vector<table::FieldDef>& fields) {
  return std::any_of(fields.begin(), fields.end(),
                     [](const table::FieldDef& f) { return f.type == 'M'; });
}

std::vector<table::FieldDef> fields_of(const Store& s, const fs::path& file) {
  const auto t = table::DbfFile::open(s.data_dir(), file.filename().string());
  return t->fields();
}

// The fields of a table in use; a damaged one is dealt with first (damaged_tables.h).
std::vector<table::FieldDef> fields_of_table(Store& s, const fs::path& file) {
  const auto t = open_table_file(s, file.filename().string());
  return t->fields();
}

// Removes `file` when it exists; a file that stays is the end of the upgrade.
void remove_file(Store& s, const fs::path& file) {
  std::error_code ec;
  fs::remove(file, ec);
  if (fs::exists(file, ec)) upgrade_failed(s);
}

// Removes a scratch file when it goes out of scope, unless it was moved into place.
class ScratchFile {
 public:
  explicit ScratchFile(fs::path path) : path_(std::move(path)) {}
  ~ScratchFile() {
    std::error_code ec;
    fs::remove(path_, ec);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Copies `from` to `to` through a scratch file beside it, so that `to` is either absent or
// whole.
void copy_whole(const fs::path& from, const fs::path& to) {
  ScratchFile scratch(fs::path(to).concat(".tmp"));
  os::copy_file(from, scratch.path());
  os::rename_file(scratch.path(), to);
}

// The wait box of an upgrade, removed however the upgrade ends.
class WaitBox {
 public:
  explicit WaitBox(Store& s) : s_(s) {
    s_.reporter().wait_on({"Se están actualizando los ficheros."_cp, "Espere un momento por favor..."});
  }
  ~WaitBox() { s_.reporter().wait_off(); }
  WaitBox(const WaitBox&) = delete;
  WaitBox& operator=(const WaitBox&) = delete;

 private:
  Store& s_;
};

}  // namespace

void ACTUALIZA(Store& s) {
  Routine frame(s, "ACTUALIZA");
  s.tables().close_all();
  for (const TableDef& t : upgradable_tables()) ACTUADBF(s, t.base);
}

void ACTUADBF(Store& s, std::string_view name, const std::function<void()>& before_move) {
  Routine frame(s, "ACTUADBF");
  const std::string base = lower(name);
  const fs::path& dir = s.data_dir();
  const std::optional<fs::path> nue = find(s, base + ".nue");
  if (!nue) return;
  s.tables().select_number(kAreaUpgrade);

  const std::optional<fs::path> dbf = find(s, base + ".dbf");
  if (!dbf) {
    // A new installation: the table starts as its empty template.  Index files left from a
    // table that is gone belong to other records: they go first, so that the open builds
    // them for the new table.  The memo file goes before the table, so that a table file
    // never stands without it.
    os::delete_matching(dir, base + ".nt?");
    if (const std::optional<fs::path> nut = find(s, base + ".nut")) {
      copy_whole(*nut, dir / (base + ".dbt"));
    }
    copy_whole(*nue, dir / (base + ".dbf"));
    return;
  }

  const std::vector<table::FieldDef> wanted = fields_of(s, *nue);
  const std::vector<table::FieldDef> present = fields_of_table(s, *dbf);
  if (same_layout(wanted, present)) return;

  WaitBox wait(s);
  try {
    if (find(s, base + ".nt1")) os::delete_matching(dir, base + ".nt?");
  } catch (const base::OpenError&) {
    upgrade_failed(s);
  }
  if (const std::optional<fs::path> old = find(s, base + ".old")) remove_file(s, *old);
  const fs::path old = dir / (base + ".old");
  try {
    os::copy_file(*dbf, old);
  } catch (const base::OpenError&) {
    upgrade_failed(s);
  }

  // The new table under its scratch name: the template's layout, no records, then every
  // record of the old one that is not deleted, field by field name.
  const std::string scratch = base + ".upg";
  if (const std::optional<fs::path> left = find(s, scratch)) remove_file(s, *left);
  try {
    os::copy_file(*nue, dir / scratch);
  } catch (const base::OpenError&) {
    upgrade_failed(s);
  }
  if (has_memo(wanted) && !find(s, base + ".dbt")) {
    // The table gains its first memo field: its memo file starts as the template's.
    if (const std::optional<fs::path> nut = find(s, base + ".nut")) {
      copy_whole(*nut, dir / (base + ".dbt"));
    } else {
      table::MemoFile::create(dir / (base + ".dbt")).close();
    }
  }
  {
    const auto fresh = table::DbfFile::open(dir, scratch);
    if (fresh->record_count() > 0) {
      // A template is delivered empty; records it carries anyway are removed without
      // touching the memo file (which the old table shares).
      for (uint32_t r = 1; r <= fresh->record_count(); ++r) fresh->set_deleted(r, true);
      fresh->pack();
    }
    const auto previous = table::DbfFile::open(dir, old.filename().string());
    table::append_from(*fresh, *previous);
    previous->close();
    fresh->close();
  }
  if (before_move) before_move();
  try {
    os::rename_file(dir / scratch, *dbf);
  } catch (const base::OpenError&) {
    upgrade_failed(s);
  }
}

}  // namespace data
