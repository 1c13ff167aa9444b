/*
 * Builds the table descriptions once and answers look-ups by scanning them in order. The finders
 * all walk the list that upgradable_tables keeps, and the pointers they return lead into it, so
 * they stay good while the program runs. codigos_table is kept apart, and the finders do not see
 * it.
 */
#include "data/catalogue.h"

#include "data/records.h"

namespace data {
namespace {

// The names and keys are string_views onto literals and are not copied; text built at run time
// would have to outlive the list.
std::vector<TableDef> make_tables() {
  std::vector<TableDef> t;
  t.push_back({"artic", "ARTIC.DBF", kAreaArtic,
               field_defs<ArticRecord>(),
               {{"ARTIC.NT1", "REFEREN"}, {"ARTIC.NT2", "UPPER(DESCRIP)"}}});
  t.push_back({"albaran", "ALBARAN.DBF", kAreaAlbaran,
               field_defs<AlbaranRecord>(),
               {{"ALBARAN.NT1", "tipoalb+serie+str(numalb,6)"},
                {"ALBARAN.NT2", "tipoalb+entidad+serie+str(numalb,6)"},
                {"ALBARAN.NT3", "tipoalb+dtoi(fecha)"},
                {"ALBARAN.NT4", "tipoalb+entidad+dtoi(fecha)"},
                {"ALBARAN.NT5", "tipoalb+entidad+factura+dtoi(fecha)"}}});
  t.push_back({"desglose", "DESGLOSE.DBF", kAreaDesglose,
               field_defs<DesgloseRecord>(),
               {{"DESGLOSE.NT1", "tipo+serie+str(numalb,6)"},
                {"DESGLOSE.NT2", "numref+dtoi(fecha)"},
                {"DESGLOSE.NT3", "fecha"},
                {"DESGLOSE.NT4", "entidad+dtoi(fecha)"}}});
  t.push_back({"clientes", "CLIENTES.DBF", kAreaClientes,
               field_defs<ClientesRecord>(),
               {{"CLIENTES.NT1", "CUENTA"}, {"CLIENTES.NT2", "NOMBRE"}}});
  t.push_back({"dtemp", "dtemp", kAreaDtemp,
               field_defs<DtempRecord>(),
               {}});
  t.push_back({"paramsa", "paramsa", kAreaParamsa,
               field_defs<ParamsaRecord>(),
               {}});
  // Shares work area 91 with paramsa, so the two have to take turns in it.
  t.push_back({"formul", "FORMUL.DBF", kAreaFormul,
               field_defs<FormulRecord>(),
               {{"FORMUL.NT1", "TIPO+NOMBRE"}}});
  t.push_back({"impres", "impres", kAreaImpres,
               field_defs<ImpresRecord>(),
               {{"IMPRES.NT1", "NUMERO"}}});
  return t;
}

// File names are compared without regard to letter case (ASCII).
bool same_name(std::string_view a, std::string_view b) {
  // Equal lengths are needed before the loop, which indexes both names by the length of the first.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto up = [](char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

}  // namespace

std::span<const TableDef> upgradable_tables() {
  // Built on the first call and never changed afterwards, which keeps the returned span and the
  // finders' pointers valid.
  static const std::vector<TableDef> tables = make_tables();
  return tables;
}

const TableDef* find_table(std::string_view base) {
  for (const TableDef& t : upgradable_tables()) {
    // An exact comparison, unlike those of the file names: "artic" is found, "ARTIC" gives
    // nullptr.
    if (t.base == base) return &t;
  }
  return nullptr;
}

const IndexDef* find_index(std::string_view file) {
  for (const TableDef& t : upgradable_tables()) {
    for (const IndexDef& i : t.indexes) {
      // For "albaran.nt2" the two indexes of artic fail, then the second of albaran matches and
      // its key expression comes with it.
      if (same_name(i.file, file)) return &i;
    }
  }
  return nullptr;
}

const TableDef* find_table_file(std::string_view file) {
  for (const TableDef& t : upgradable_tables()) {
    if (same_name(t.file, file)) return &t;
  }
  return nullptr;
}

const TableDef& codigos_table() {
  static const TableDef def{"codigos", "codigos.ext", kAreaCodigos,
                            field_defs<CodigosRecord>(), {}};
  return def;
}

}  // namespace data
