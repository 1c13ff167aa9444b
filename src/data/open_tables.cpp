#include "data/open_tables.h"

#include <filesystem>
#include <optional>
#include <string>

#include "data/catalogue.h"
#include "data/damaged_tables.h"
#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/os/os.h"
#include "platform/table/dbf.h"
#include "platform/table/ntx.h"

namespace data {
namespace {

using namespace base::literals;

const TableDef& table_of(std::string_view file) {
  const TableDef* def = find_table_file(file);
  if (def == nullptr) {
    throw base::RuntimeError("BASE", 1, "Tabla fuera del catálogo"_cp, "open", std::string(file));
  }
  return *def;
}

// "ALBARAN.DBF" -> "ALBARAN".
std::string stem(std::string_view file) {
  return std::string(file.substr(0, file.find('.')));
}

// The digit of an index file ("ALBARAN.NT3" -> "3").
std::string_view digit(std::string_view index_file) { return index_file.substr(index_file.size() - 1); }

// Builds the index file `file` of `area` from its records, announced on the message line; it
// becomes the area's next order.
void build_index(Store& s, table::WorkArea& area, std::string_view file, std::string_view key) {
  s.reporter().message("Creando índice "_cp + std::string(file));
  s.reporter().show_now();  // the build writes nothing until it ends
  area.create_index(file, key);
}

// The model of the open routines: the table with the existence test and its message, checked
// against its record, every index file made sure of, then attached in digit order.
// Attaches the index file `file` to `area`; one the engine refuses for this table as it is now
// is built again, in its place.
void attach_index(Store& s, table::WorkArea& area, std::string_view file, std::string_view key) {
  try {
    area.attach_index(file, key);
  } catch (const base::CorruptFileError&) {
    build_index(s, area, file, key);
  }
}

template <class R>
void open_indexed(Store& s, std::string_view file) {
  const TableDef& def = table_of(file);
  ZOLOPEN(s, def.file, false, false);
  check_layout<R>(s.tables().current());
  for (const IndexDef& i : def.indexes) ZOLINDEX(s, i.file, i.key);
  ZOLSETBAS(s, stem(def.file));
  for (const IndexDef& i : def.indexes) ZOLSETIND(s, digit(i.file));
}

}  // namespace

void ABR_TODO(Store& s) {
  Routine frame(s, "ABR_TODO");
  s.tables().close_all();
  s.S_ABIERTOS = false;
  if (s.loaders.printers.defined()) s.loaders.printers();
  if (s.loaders.formats.defined()) s.loaders.formats();
  for (int area : {kAreaArtic, kAreaClientes, kAreaDesglose, kAreaAlbaran, kAreaDtemp}) {
    ZOLOPENZO(s, area);
  }
  s.S_ABIERTOS = true;
}

void ZOLOPENZO(Store& s, int area) {
  Routine frame(s, "ZOLOPENZO");
  s.tables().select_number(area);
  switch (area) {
    case kAreaArtic: return ABR_ARTIC(s);
    case kAreaClientes: return ABR_CLIE(s);
    case kAreaAlbaran: return ABR_ALBA(s);
    case kAreaDesglose: return ABR_DESG(s);
    case kAreaDtemp: return ABR_DTMP(s);
    default: return;
  }
}

void ABR_CLIE(Store& s) {
  Routine frame(s, "ABR_CLIE");
  open_indexed<ClientesRecord>(s, "CLIENTES.DBF");
}
void ABR_ARTIC(Store& s) {
  Routine frame(s, "ABR_ARTIC");
  open_indexed<ArticRecord>(s, "ARTIC.DBF");
}
void ABR_ALBA(Store& s) {
  Routine frame(s, "ABR_ALBA");
  open_indexed<AlbaranRecord>(s, "ALBARAN.DBF");
}
void ABR_DESG(Store& s) {
  Routine frame(s, "ABR_DESG");
  open_indexed<DesgloseRecord>(s, "DESGLOSE.DBF");
}
void ABR_FORM(Store& s) {
  Routine frame(s, "ABR_FORM");
  open_indexed<FormulRecord>(s, "FORMUL.DBF");
}

void ABR_DTMP(Store& s) {
  Routine frame(s, "ABR_DTMP");
  check_layout<DtempRecord>(use_table(s, s.tables().selected(), "dtemp"));
}

void ABR_IMPR(Store& s) {
  Routine frame(s, "ABR_IMPR");
  const TableDef& def = table_of("impres");
  const IndexDef& index = def.indexes.front();
  table::Workspace& ws = s.tables();
  ws.select_number(kAreaImpres);
  check_layout<ImpresRecord>(use_table(s, kAreaImpres, def.file));
  ZOLINDEX(s, index.file, index.key);
  check_layout<ImpresRecord>(use_table(s, kAreaImpres, def.file));
  attach_index(s, s.tables().current(), index.file, index.key);
}

table::WorkArea& open_params(Store& s) {
  table::WorkArea& a = use_table(s, kAreaParamsa, table_of("paramsa").file);
  check_layout<ParamsaRecord>(a);
  return a;
}

table::WorkArea& open_codes(Store& s) {
  table::WorkArea& a = use_table(s, kAreaCodigos, codigos_table().file);
  check_layout<CodigosRecord>(a);
  return a;
}

void ZOLOPEN(Store& s, std::string_view file, bool /*exclusive*/, bool /*quiet*/) {
  Routine frame(s, "ZOLOPEN");
  if (table::DbfFile::find(s.data_dir(), file).empty()) s.missing_file(file);
  s.reporter().message("Abriendo " + std::string(file));
  use_table(s, s.tables().selected(), file);
}

void ZOLSETBAS(Store& s, std::string_view base) {
  Routine frame(s, "ZOLSETBAS");
  s.tables().current().close_indexes();
  s.F_BASE = std::string(base);
}

void ZOLSETIND(Store& s, std::string_view n) {
  Routine frame(s, "ZOLSETIND");
  const std::string file = s.F_BASE + ".nt" + std::string(n);
  const IndexDef* def = find_index(file);
  if (def == nullptr) {
    throw base::RuntimeError("BASE", 1, "Índice fuera del catálogo"_cp, "open", file);
  }
  attach_index(s, s.tables().current(), file, def->key);
}

void ZOLINDEX(Store& s, std::string_view file, std::string_view key) {
  Routine frame(s, "ZOLINDEX");
  table::WorkArea& area = s.tables().current();
  if (const std::optional<std::filesystem::path> path = os::find_file(s.data_dir(), file)) {
    try {
      const expr::Expression e = area.compile(key);
      const table::TableStamp stamp = area.table().current_stamp();
      table::NtxFile::open(*path, key, e.width(), &stamp);
      return;
    } catch (const base::CorruptFileError&) {
      // Another layout, another key, damaged, or not of the table's contents: built again below.
    }
  }
  area.close_indexes();
  build_index(s, area, file, key);
}

void RED_LOCK(Store& /*s*/, bool /*flag*/) {}
void RED_COGE(Store& s) { RED_LOCK(s, true); }
void RED_FLOCK(Store& /*s*/) {}
void LOCKREG(Store& /*s*/) {}

void RED_APPEND(Store& s, bool /*flag*/) { s.tables().current().append_blank(); }
void LOCK_APPEN(Store& s, bool flag) { RED_APPEND(s, flag); }

}  // namespace data
