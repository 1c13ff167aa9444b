#include "data/open_tables.h"

#include <filesystem>
#include <optional>
#include <string>

#include "data/catalogue.h"
#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/os/os.h"
#include "platform/table/dbf.h"
#include "platform/table/ntx.h"
#include "ui/call_stack.h"
#include "ui/dialogs.h"
#include "ui/edit_buffer.h"
#include "ui/session.h"

namespace data {
namespace {

using namespace base::literals;

const TableDef& table_of(std::string_view file) {
  const TableDef* def = find_table_file(file);
  if (def == nullptr) {
    throw base::RuntimeError("BASE", 1, "table not in the catalogue", "open", std::string(file));
  }
  return *def;
}

// "ALBARAN.DBF" -> "ALBARAN".
std::string stem(std::string_view file) {
  return std::string(file.substr(0, file.find('.')));
}

// The model of the open routines: the table with the existence test and its message, every
// index file made sure of, then attached in digit order.
bool open_indexed(ui::Session& s, std::string_view file) {
  const TableDef& def = table_of(file);
  ZOLOPEN(s, def.file, false, false);
  for (const IndexDef& i : def.indexes) ZOLINDEX(s, i.file, i.key);
  ZOLSETBAS(s, stem(def.file));
  for (const IndexDef& i : def.indexes) ZOLSETIND(s, i.file.substr(i.file.size() - 1));
  return true;
}

}  // namespace

bool ABR_TODO(ui::Session& s) {
  ui::RoutineFrame frame(s, "ABR_TODO");
  s.tables().close_all();
  s.g.S_ABIERTOS = false;
  if (s.loaders.printers) s.loaders.printers(s);
  if (s.loaders.formats) s.loaders.formats(s);
  for (int area : {kAreaArtic, kAreaClientes, kAreaDesglose, kAreaAlbaran, kAreaDtemp}) {
    if (!ZOLOPENZO(s, area)) return false;
  }
  s.g.S_ABIERTOS = true;
  return true;
}

bool ZOLOPENZO(ui::Session& s, int area) {
  ui::RoutineFrame frame(s, "ZOLOPENZO");
  s.tables().select_number(area);
  switch (area) {
    case kAreaArtic: return ABR_ARTIC(s);
    case kAreaClientes: return ABR_CLIE(s);
    case kAreaAlbaran: return ABR_ALBA(s);
    case kAreaDesglose: return ABR_DESG(s);
    case kAreaDtemp: return ABR_DTMP(s);
    default: return true;
  }
}

bool ABR_CLIE(ui::Session& s) {
  ui::RoutineFrame frame(s, "ABR_CLIE");
  return open_indexed(s, "CLIENTES.DBF");
}
bool ABR_ARTIC(ui::Session& s) {
  ui::RoutineFrame frame(s, "ABR_ARTIC");
  return open_indexed(s, "ARTIC.DBF");
}
bool ABR_ALBA(ui::Session& s) {
  ui::RoutineFrame frame(s, "ABR_ALBA");
  return open_indexed(s, "ALBARAN.DBF");
}
bool ABR_DESG(ui::Session& s) {
  ui::RoutineFrame frame(s, "ABR_DESG");
  return open_indexed(s, "DESGLOSE.DBF");
}
bool ABR_FORM(ui::Session& s) {
  ui::RoutineFrame frame(s, "ABR_FORM");
  return open_indexed(s, "FORMUL.DBF");
}

bool ABR_DTMP(ui::Session& s) {
  ui::RoutineFrame frame(s, "ABR_DTMP");
  s.tables().use(s.tables().selected(), "dtemp");
  return true;
}

bool ABR_IMPR(ui::Session& s) {
  ui::RoutineFrame frame(s, "ABR_IMPR");
  table::Workspace& ws = s.tables();
  ws.select_number(kAreaImpres);
  ws.use(kAreaImpres, "impres");
  ZOLINDEX(s, "IMPRES.NT1", "NUMERO");
  ws.use(kAreaImpres, "impres").attach_index("impres.nt1", "NUMERO");
  return true;
}

bool ZOLOPEN(ui::Session& s, std::string_view file, bool /*exclusive*/, bool /*quiet*/) {
  ui::RoutineFrame frame(s, "ZOLOPEN");
  if (table::DbfFile::find(s.data_dir(), file).empty()) ui::FALLO(s, file);
  ui::PRINTMENS(s, "Abriendo " + std::string(file));
  s.tables().use(s.tables().selected(), file);
  return true;
}

bool ZOLSETBAS(ui::Session& s, std::string_view base) {
  ui::RoutineFrame frame(s, "ZOLSETBAS");
  s.tables().current().close_indexes();
  s.g.F_BASE = std::string(base);
  return true;
}

bool ZOLSETIND(ui::Session& s, std::string_view n) {
  ui::RoutineFrame frame(s, "ZOLSETIND");
  const std::string file = s.g.F_BASE + ".nt" + std::string(n);
  const IndexDef* def = find_index(file);
  if (def == nullptr) {
    throw base::RuntimeError("BASE", 1, "index file not in the catalogue", "open", file);
  }
  s.tables().current().attach_index(file, def->key);
  return true;
}

bool ZOLINDEX(ui::Session& s, std::string_view file, std::string_view key) {
  ui::RoutineFrame frame(s, "ZOLINDEX");
  table::WorkArea& area = s.tables().current();
  if (const std::optional<std::filesystem::path> path = os::find_file(s.data_dir(), file)) {
    try {
      const expr::Expression e = area.compile(key);
      table::NtxFile::open(*path, key, e.width());
      return true;
    } catch (const base::CorruptFileError&) {
      // Another layout, another key or damaged: built again below.
    }
  }
  ui::PRINTMENS(s, "Creando índice "_cp + std::string(file));
  s.console().show_progress();  // the build writes nothing until it ends
  area.close_indexes();
  area.create_index(file, key);
  return true;
}

bool ZOLBORRAV(ui::Session& s, ui::EditBuffer& buffer, uint32_t& numrec,
               std::string_view prefix) {
  ui::RoutineFrame frame(s, "ZOLBORRAV");
  table::WorkArea* area = s.tables().area(s.tables().selected());
  if (area == nullptr || area->table().field_count() == 0) return true;
  numrec = 0;
  area->go_to(area->record_count() + 1);
  const std::vector<table::FieldDef>& fields = area->table().fields();
  for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
    buffer.set(std::string(prefix) + fields[static_cast<size_t>(i)].name, area->get(i));
  }
  return true;
}

bool RED_LOCK(ui::Session& /*s*/, bool /*flag*/) { return true; }
bool RED_COGE(ui::Session& s) {
  while (!RED_LOCK(s, true)) {
  }
  return true;
}
bool RED_FLOCK(ui::Session& /*s*/) { return true; }
bool LOCKREG(ui::Session& /*s*/) { return true; }

bool RED_APPEND(ui::Session& s, bool /*flag*/) {
  s.tables().current().append_blank();
  return true;
}
bool LOCK_APPEN(ui::Session& s, bool flag) { return RED_APPEND(s, flag); }

}  // namespace data
