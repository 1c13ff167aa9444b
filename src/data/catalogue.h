#ifndef DATA_CATALOGUE_H
#define DATA_CATALOGUE_H

// The one description of the program's stored data: every table file, its fields (with the
// widths of the delivered files), the work area it is opened in and its index files with
// their key expressions.  The templates (".nue"), the empty delivered tables and the upgrade
// all come from here.
//
// Widths the screens do not fix were chosen here, once, to hold what the input screens allow:
// names and company names 35-40, street addresses 40, towns 30, provinces 20, telephone/fax/
// telex and tax numbers 15, storage location 20, the printer queue 40, and the document amounts
// BRUTO/TOTAL 12 digits (up to 999,999,999,999 pesetas).

#include <span>
#include <string_view>
#include <vector>

#include "platform/table/dbf.h"

namespace data {

struct IndexDef {
  std::string_view file;  // "ALBARAN.NT1"
  std::string_view key;   // "tipoalb+serie+str(numalb,6)"
};

struct TableDef {
  std::string_view base;       // lower-case base name, as the upgrade names it ("artic")
  std::string_view file;       // the name the open routine uses ("ARTIC.DBF", "dtemp")
  int area;                    // work area
  std::vector<table::FieldDef> fields;
  std::vector<IndexDef> indexes;  // in order: .NT1 is order 1
};

// Work areas of the working tables and of those opened in turn.
inline constexpr int kAreaClientes = 6;
inline constexpr int kAreaArtic = 33;
inline constexpr int kAreaAlbaran = 34;
inline constexpr int kAreaDesglose = 37;
inline constexpr int kAreaDtemp = 38;
inline constexpr int kAreaParamsa = 91;
inline constexpr int kAreaFormul = 91;
inline constexpr int kAreaCodigos = 92;
inline constexpr int kAreaUpgrade = 92;
inline constexpr int kAreaImpres = 95;

// The column expressions of the record browsers and look-up lists over the tables.
namespace columns {
inline constexpr std::string_view kEntityCode = "substr(cuenta,1,s_maxnivel)";
inline constexpr std::string_view kEntityName = "nombre";
inline constexpr std::string_view kArticleReference = "referen";
inline constexpr std::string_view kArticleDescription = "descrip";
inline constexpr std::string_view kPrinterNumber = "str(numero,2)";
inline constexpr std::string_view kPrinterName = "nombre";
inline constexpr std::string_view kNone = "''";  // a browser's empty second column
}  // namespace columns

// The eight tables with templates, in the order the upgrade runs them: artic, albaran,
// desglose, clientes, dtemp, paramsa, formul, impres.
std::span<const TableDef> upgradable_tables();
// One table by its lower-case base name ("clientes"), or nullptr.
const TableDef* find_table(std::string_view base);
// The printer control-code help list "codigos.ext" (CODIGO, NOMBRE).
const TableDef& codigos_table();
// The index file `file` ("ALBARAN.NT1", any letter case) of any table, or nullptr.
const IndexDef* find_index(std::string_view file);
// The table whose open routine uses `file` ("CLIENTES.DBF", "dtemp"; any letter case), or
// nullptr.
const TableDef* find_table_file(std::string_view file);

}  // namespace data

#endif
