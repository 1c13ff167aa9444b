#ifndef DATA_RECORDS_H
#define DATA_RECORDS_H

// The typed records of the stored tables: one struct per table of the catalogue, whose members
// carry the stored field names (so that a search for "STOCKREAL" finds every use), and the
// layout that ties each member to its field.  The catalogue (catalogue.h) takes the field list
// of every table from these layouts, so a table, its template and its record type cannot
// disagree.
//
// A work area is read and written through a record only once its table has been checked
// against the record's layout (check_layout, which the open routines run): every field of the
// layout must stand at its position with its type, width and decimals, or the open fails
// naming the table and the field.  After that the fields are reached by position, with no
// name looked up.  Reading or writing an area with the record of another table is a
// base::RuntimeError.
//
// Texts are kept as stored: CP850, blank padded to the field's width (a shorter text is padded
// and a longer one cut when written).  Numbers are doubles stored with the field's decimals;
// dates are base::Date (empty: the blank date); memo fields are texts.
//
// Also the fixed letters of the stored documents: the kinds of ALBARAN.TIPOALB and
// DESGLOSE.TIPO, and the invoice types of ALBARAN.TIPOFAC.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/base/dates.h"
#include "platform/base/value.h"
#include "platform/table/dbf.h"

namespace table {
class WorkArea;
}

namespace data {

// --- the fixed letters of the documents ---------------------------------------------------

// ALBARAN.TIPOALB and DESGLOSE.TIPO.
enum class DocumentKind : char {
  kSupplierNote = '1',
  kCustomerNote = '2',
  kInvoice = '4',
  kInventory = '7',
};
// ALBARAN.TIPOFAC of an invoice.
enum class InvoiceType : char {
  kCash = '1',     // with lines of its own
  kOfNotes = '2',  // gathering delivery notes
};
// The one-letter stored text of a kind or type ("2").
inline std::string stored(DocumentKind k) { return std::string(1, static_cast<char>(k)); }
inline std::string stored(InvoiceType t) { return std::string(1, static_cast<char>(t)); }

// --- layouts ----------------------------------------------------------------------------------

// One field of a record: the stored field and the member that holds it.
template <class R>
struct FieldSpec {
  using Member = std::variant<std::string R::*, double R::*, base::Date R::*, bool R::*>;
  table::FieldDef def;
  Member member;
};

template <class R>
using Layout = std::vector<FieldSpec<R>>;

// A member of record R that holds a field: any of its types.
template <class R>
using Member = typename FieldSpec<R>::Member;

// The field definitions of a layout, in order (what the catalogue and the templates hold).
template <class R>
std::vector<table::FieldDef> field_defs() {
  std::vector<table::FieldDef> out;
  for (const FieldSpec<R>& f : R::layout()) out.push_back(f.def);
  return out;
}

// --- the records ------------------------------------------------------------------------------

// ARTIC: the articles and their stock figures.
struct ArticRecord {
  std::string REFEREN, DESCRIP, PROVEE_1, PROVEE_2, UBICACION, UNIDAD;
  double PRECIO1 = 0, PRECIO2 = 0, PRECIO3 = 0, PRECOM1 = 0, PRECOM2 = 0, PRECOM3 = 0;
  double STOCKMI = 0, STOCKREAL = 0, ENTRADAS = 0, SALIDAS = 0, VALENT = 0, VALSAL = 0;
  double PENDENT = 0, PENDSAL = 0, INICIAL = 0;
  base::Date FECHA;
  static const Layout<ArticRecord>& layout();
};

// ALBARAN: the headers of every document (delivery notes, invoices, inventory counts).
struct AlbaranRecord {
  std::string TIPOALB, SERIE;
  double NUMALB = 0;
  base::Date FECHA;
  std::string ENTIDAD, RECIBIDO, FACTURA;
  double BRUTO = 0, TOTAL = 0, DTO = 0, PIVA = 0, PREC = 0;
  std::string TIPOFAC, IVAINC, VARIOS;
  static const Layout<AlbaranRecord>& layout();
};

// DESGLOSE: the lines of every document.
struct DesgloseRecord {
  std::string TIPO, SERIE;
  double NUMALB = 0;
  base::Date FECHA;
  std::string ENTIDAD, RECIBIDO, NUMREF, DESCRI;
  double CANTIDAD = 0, PUNIT = 0, DESCUEN = 0;
  static const Layout<DesgloseRecord>& layout();
};

// CLIENTES: customers and suppliers.
struct ClientesRecord {
  std::string CUENTA, NOMBRE, RASOCIAL, CONTACTO, DIREC, MUNICIPIO, CODPOST, PROVIN, TELEF,
      FAX, TELEX, CIF, FORMPAGO;
  double DPAGO_1 = 0, DPAGO_2 = 0, PCONTADO = 0, P30DIAS = 0, P60DIAS = 0, P90DIAS = 0;
  double DTOLINEA = 0, DTOPIE = 0, DTOFAC = 0;
  static const Layout<ClientesRecord>& layout();
};

// dtemp: the lines of the document being edited.
struct DtempRecord {
  std::string NUMREF, DESCRI;
  double CANTIDAD = 0, PUNIT = 0, DESCUEN = 0;
  std::string RECIBIDO;
  static const Layout<DtempRecord>& layout();
};

// paramsa: the system parameters (one record).
struct ParamsaRecord {
  double MAXNIVEL = 0;
  std::string NOMEMP, DIREMP, LOCEMP, CPEMP, PROEMP, CIFEMP, TLFEMP, GRPCLIE, GRPPROV;
  double DEFIVA = 0, DEFREC = 0;
  std::string DEFTIPO, IVAINC, SFACT, SPCLI, SPPRO, SINVE, DEFCLI;
  bool COLOR = false;
  static const Layout<ParamsaRecord>& layout();
};

// FORMUL: the document formats.
struct FormulRecord {
  std::string NOMBRE, TIPO, FORMUL;  // FORMUL is the memo with the format's text
  double LINEAS = 0;
  static const Layout<FormulRecord>& layout();
};

// impres: the printer definitions.
struct ImpresRecord {
  double NUMERO = 0;
  std::string NOMBRE;
  double TIPO = 0;
  std::string CONECTOR;
  double COLUMNAS = 0, LINEAS = 0;
  std::string COLA;
  static const Layout<ImpresRecord>& layout();
};

// codigos.ext: the printer control-code help list.
struct CodigosRecord {
  std::string CODIGO, NOMBRE;
  static const Layout<CodigosRecord>& layout();
};

// The blank record, as the phantom record reads: texts blanks of their width (memos empty),
// numbers 0, the empty date, false.
template <class R>
R blank_record();

// --- checking a table against a layout --------------------------------------------------------

// Checks the table open in `area` against `layout` (every field at its position with its
// type, width and decimals; further fields after them are allowed) and marks the area as
// holding that layout.  A missing or different field is a base::CorruptFileError naming the
// table and the field.
template <class R>
void check_layout(table::WorkArea& area);
// For a fast path that reads the fields by position (field_of): `area` was checked against
// R, or a base::RuntimeError.
template <class R>
void require_checked(table::WorkArea& area);

// --- reading and writing ----------------------------------------------------------------------

// The current record of `area` (the phantom record reads blank).
template <class R>
R read(table::WorkArea& area);
template <class R>
void read(table::WorkArea& area, R& record);
// Writes every field of `record` into the current record (the phantom record ignores it);
// the indexes follow the key fields that change.
template <class R>
void write(table::WorkArea& area, const R& record);
// One field of the current record.
template <class R, class T>
T get(table::WorkArea& area, T R::*member);
template <class R, class T>
void put(table::WorkArea& area, T R::*member, const T& value);
// Appends `record` as one complete new record, entered in every index of the area; it
// becomes the current record.  Returns its record number.
template <class R>
uint32_t append(table::WorkArea& area, const R& record);

// The field position of `member` in R's layout, and the field's stored name.
template <class R, class T>
int field_of(T R::*member);
template <class R, class T>
const std::string& field_name(T R::*member) {
  return R::layout()[static_cast<size_t>(field_of(member))].def.name;
}
// The stored width of the field of `member`.
template <class R, class T>
int field_width(T R::*member) {
  return R::layout()[static_cast<size_t>(field_of(member))].def.width;
}

// --- records and the values of a form ---------------------------------------------------------

// A member of a record as a base::Value (text, number, date or logical) and back, for the
// working sets whose form fields are bound to values: a number stays a number.
template <class R>
base::Value value_of(const R& record, const Member<R>& member) {
  return std::visit([&](auto m) { return base::Value(record.*m); }, member);
}
template <class R>
void set_value(R& record, const Member<R>& member, const base::Value& value);

namespace detail {
// The untyped core of the templates above (records.cpp).
void check_fields(table::WorkArea& area, std::span<const table::FieldDef> defs, const void* tag);
void require_layout(table::WorkArea& area, const void* tag, std::string_view operation);
[[noreturn]] void no_such_member(std::string_view first_field);
}  // namespace detail

}  // namespace data

#include "data/records_impl.h"

#endif
