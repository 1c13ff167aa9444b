#include "data/upgrade.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/os/os.h"
#include "platform/table/dbf.h"
#include "platform/table/memo.h"
#include "ui/call_stack.h"
#include "ui/fin_error.h"
#include "ui/kit.h"
#include "ui/session.h"

namespace data {
namespace {

namespace fs = std::filesystem;
using namespace base::literals;

[[noreturn]] void upgrade_failed() {
  throw ui::FinError({"Error durante la actualización. No se ejecuto comando DOS"_cp});
}

std::optional<fs::path> find(const ui::Session& s, const std::string& name) {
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

std::vector<table::FieldDef> fields_of(const ui::Session& s, const fs::path& file) {
  const auto t = table::DbfFile::open(s.data_dir(), file.filename().string());
  return t->fields();
}

// Removes `file` when it exists; a file that stays is the end of the upgrade.
void remove_file(const fs::path& file) {
  std::error_code ec;
  fs::remove(file, ec);
  if (fs::exists(file, ec)) upgrade_failed();
}

// Copies `from` to `to` through a scratch file beside it, so that `to` is either absent or
// whole.
void copy_whole(const fs::path& from, const fs::path& to) {
  const fs::path scratch = fs::path(to).concat(".tmp");
  try {
    os::copy_file(from, scratch);
    os::rename_file(scratch, to);
  } catch (const base::OpenError&) {
    std::error_code ec;
    fs::remove(scratch, ec);
    throw;
  }
}

// The wait box of an upgrade, removed however the upgrade ends.
class WaitBox {
 public:
  explicit WaitBox(ui::Session& s) : s_(s) {
    ui::WAITON(s_, std::vector<std::string>{"Se están actualizando los ficheros."_cp,
                                            "Espere un momento por favor..."});
  }
  ~WaitBox() { ui::WAITON(s_, false); }
  WaitBox(const WaitBox&) = delete;
  WaitBox& operator=(const WaitBox&) = delete;

 private:
  ui::Session& s_;
};

}  // namespace

bool ACTUALIZA(ui::Session& s) {
  ui::RoutineFrame frame(s, "ACTUALIZA");
  s.tables().close_all();
  for (const TableDef& t : upgradable_tables()) ACTUADBF(s, t.base);
  return true;
}

bool ACTUADBF(ui::Session& s, std::string_view name, const std::function<void()>& before_move) {
  ui::RoutineFrame frame(s, "ACTUADBF");
  const std::string base = lower(name);
  const fs::path& dir = s.data_dir();
  const std::optional<fs::path> nue = find(s, base + ".nue");
  if (!nue) return true;
  s.tables().select_number(kAreaUpgrade);

  const std::optional<fs::path> dbf = find(s, base + ".dbf");
  if (!dbf) {
    // A new installation: the table starts as its empty template.  The memo file goes first,
    // so that a table file never stands without it.
    if (const std::optional<fs::path> nut = find(s, base + ".nut")) {
      copy_whole(*nut, dir / (base + ".dbt"));
    }
    copy_whole(*nue, dir / (base + ".dbf"));
    return true;
  }

  const std::vector<table::FieldDef> wanted = fields_of(s, *nue);
  const std::vector<table::FieldDef> present = fields_of(s, *dbf);
  if (same_layout(wanted, present)) return true;

  WaitBox wait(s);
  try {
    if (find(s, base + ".nt1")) os::delete_matching(dir, base + ".nt?");
  } catch (const base::OpenError&) {
    upgrade_failed();
  }
  if (const std::optional<fs::path> old = find(s, base + ".old")) remove_file(*old);
  const fs::path old = dir / (base + ".old");
  try {
    os::copy_file(*dbf, old);
  } catch (const base::OpenError&) {
    upgrade_failed();
  }

  // The new table under its scratch name: the template's layout, no records, then every
  // record of the old one that is not deleted, field by field name.
  const std::string scratch = base + ".upg";
  if (const std::optional<fs::path> left = find(s, scratch)) remove_file(*left);
  try {
    os::copy_file(*nue, dir / scratch);
  } catch (const base::OpenError&) {
    upgrade_failed();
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
    upgrade_failed();
  }
  return true;
}

}  // namespace data
