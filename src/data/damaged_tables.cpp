#include "data/damaged_tables.h"

#include <filesystem>
#include <functional>
#include <optional>

#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/os/os.h"

namespace data {
namespace {

namespace fs = std::filesystem;
using namespace base::literals;

// "ARTIC_DANADO.DBF" (then "ARTIC_DANADO2.DBF" ...): a name no file of the directory has,
// for the table and for its memo file alike.
std::string damaged_name(const fs::path& dir, const fs::path& table, bool memo) {
  const std::string stem = base::upper(table.stem().string());
  const std::string ext = base::upper(table.extension().string());
  for (int n = 1;; ++n) {
    const std::string name = stem + "_DANADO" + (n == 1 ? "" : std::to_string(n));
    if (os::find_file(dir, name + ext) || (memo && os::find_file(dir, name + ".DBT"))) continue;
    return name + ext;
  }
}

// The question, the copy and the swap; `close` closes the damaged table once its records
// are copied.
void repair(Store& s, table::DbfFile& t, std::string_view file, const std::function<void()>& close) {
  const fs::path& dir = s.data_dir();
  const fs::path path = t.path();
  const bool memo = t.has_memo();
  const std::string kept = damaged_name(dir, path, memo);
  const std::string complete = std::to_string(t.record_count());
  std::vector<std::string> lines = {"El fichero "_cp + base::upper(file) + " está dañado:"_cp};
  for (const std::string& d : damage_of(t)) lines.push_back(d + ".");
  lines.push_back("Se pueden guardar los " + complete + " registros completos en un fichero nuevo;");
  lines.push_back("el fichero dañado queda al lado con el nombre "_cp + kept + ".");
  lines.push_back("¿Guardar los registros completos y seguir? (S/N)"_cp);
  if (!s.reporter().confirm(lines)) {
    throw base::CorruptFileError("TABLA", 1012, "Fichero dañado"_cp, "open", path.string());
  }

  // The complete records into a table of their own (beside, under a name whose memo file is
  // its own too), then the damaged bytes kept in a copy, then the new table in its place: the
  // file's name always holds the damaged table or the new one.
  const std::string stem = base::upper(path.stem().string());
  const std::string scratch = stem + "_REPARA.DBF";
  for (const std::string& leftover : {scratch, stem + "_REPARA.DBT"}) {
    if (const std::optional<fs::path> p = os::find_file(dir, leftover)) fs::remove(*p);
  }
  table::copy_where(t, dir, scratch, [](uint32_t) { return true; });
  std::optional<fs::path> memo_file;
  if (memo) memo_file = os::find_file(dir, path.stem().string() + ".dbt");
  close();
  os::copy_file(path, dir / kept);
  if (memo_file) os::copy_file(*memo_file, dir / (fs::path(kept).stem().string() + ".DBT"));
  if (memo) {
    if (const std::optional<fs::path> fresh = os::find_file(dir, stem + "_REPARA.DBT")) {
      os::rename_file(*fresh, memo_file ? *memo_file : dir / (path.stem().string() + ".DBT"));
    }
  }
  os::rename_file(dir / scratch, path);
  // The index files were of the damaged table: the open that follows builds them again.
  os::delete_matching(dir, path.stem().string() + ".nt?");
}

}  // namespace

std::vector<std::string> damage_of(const table::DbfFile& t) {
  if (t.damage().empty()) return {};
  return {t.damage()};
}

table::WorkArea& use_table(Store& s, int area, std::string_view file) {
  table::Workspace& ws = s.tables();
  table::WorkArea& a = ws.use(area, file);
  if (damage_of(a.table()).empty()) return a;
  repair(s, a.table(), file, [&] { ws.close(area); });
  return ws.use(area, file);
}

std::unique_ptr<table::DbfFile> open_table_file(Store& s, std::string_view file) {
  std::unique_ptr<table::DbfFile> t = table::DbfFile::open(s.data_dir(), file);
  if (damage_of(*t).empty()) return t;
  repair(s, *t, file, [&] { t->close(); });
  return table::DbfFile::open(s.data_dir(), file);
}

}  // namespace data
