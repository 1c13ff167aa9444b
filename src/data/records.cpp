/*
 * Spells out, for each record type, which stored field every member belongs to, and holds the
 * untyped checks that compare an open table with such a list. The small builders pair a field
 * definition with a member pointer, and each layout function returns one list of these pairs. The
 * position in the list is also the field's position in the table, which check_fields verifies
 * before it marks the work area. Later reads and writes compare only that mark through
 * require_layout.
 */
#include "data/records.h"

#include "platform/base/cp850.h"
#include "platform/base/errors.h"

namespace data {
namespace {

// The builders fix the type letter and accept only a pointer to the matching member type, so a
// numeric field tied to a std::string member does not compile.
template <class R>
FieldSpec<R> c(std::string_view name, int width, std::string R::*m) {
  return {{std::string(name), 'C', width, 0, 0}, m};
}
// The width counts the whole stored text, including sign and decimal point: 10 with 2 decimals
// holds at most 9999999.99.
template <class R>
FieldSpec<R> n(std::string_view name, int width, int decimals, double R::*m) {
  return {{std::string(name), 'N', width, decimals, 0}, m};
}
// A DBF date takes eight characters, year, month and day, so neither width nor decimals is left to
// the caller.
template <class R>
FieldSpec<R> d(std::string_view name, base::Date R::*m) {
  return {{std::string(name), 'D', 8, 0, 0}, m};
}
template <class R>
FieldSpec<R> logical(std::string_view name, bool R::*m) {
  return {{std::string(name), 'L', 1, 0, 0}, m};
}
// The 10 is the width of the memo reference kept in the DBF record, not a limit on the text.
// field_width on such a member therefore returns 10 whatever the length of the text.
template <class R>
FieldSpec<R> memo(std::string_view name, std::string R::*m) {
  return {{std::string(name), 'M', 10, 0, 0}, m};
}

std::string table_name(table::WorkArea& area) {
  return area.table().path().filename().string();
}

}  // namespace

// The widths are those of the delivered files (catalogue.h says how the open ones were chosen).

const Layout<ArticRecord>& ArticRecord::layout() {
  using R = ArticRecord;
  // Built once, on the first call, and kept until the program ends. The address of this list
  // serves as the mark of a checked area, so it has to stay a single static object returned by
  // reference. Entries follow the field order of the table, counted from 0: STOCKREAL is entry 13,
  // and field_of returns 13 for it. Moving an entry changes the position every access uses.
  static const Layout<R> fields = {
      c("REFEREN", 15, &R::REFEREN),     c("DESCRIP", 40, &R::DESCRIP),
      c("PROVEE_1", 8, &R::PROVEE_1),    c("PROVEE_2", 8, &R::PROVEE_2),
      c("UBICACION", 20, &R::UBICACION), c("UNIDAD", 10, &R::UNIDAD),
      n("PRECIO1", 10, 2, &R::PRECIO1),  n("PRECIO2", 10, 2, &R::PRECIO2),
      n("PRECIO3", 10, 2, &R::PRECIO3),  n("PRECOM1", 10, 2, &R::PRECOM1),
      n("PRECOM2", 10, 2, &R::PRECOM2),  n("PRECOM3", 10, 2, &R::PRECOM3),
      n("STOCKMI", 8, 0, &R::STOCKMI),   n("STOCKREAL", 12, 2, &R::STOCKREAL),
      n("ENTRADAS", 12, 2, &R::ENTRADAS), n("SALIDAS", 12, 2, &R::SALIDAS),
      n("VALENT", 12, 2, &R::VALENT),    n("VALSAL", 12, 2, &R::VALSAL),
      n("PENDENT", 12, 2, &R::PENDENT),  n("PENDSAL", 12, 2, &R::PENDSAL),
      n("INICIAL", 12, 2, &R::INICIAL),  d("FECHA", &R::FECHA),
  };
  return fields;
}

const Layout<AlbaranRecord>& AlbaranRecord::layout() {
  using R = AlbaranRecord;
  // BRUTO and TOTAL have no decimals, so a fraction held in the double does not survive storing,
  // while the percentages DTO, PIVA and PREC keep one decimal.
  static const Layout<R> fields = {
      c("TIPOALB", 1, &R::TIPOALB), c("SERIE", 1, &R::SERIE),     n("NUMALB", 6, 0, &R::NUMALB),
      d("FECHA", &R::FECHA),        c("ENTIDAD", 8, &R::ENTIDAD), c("RECIBIDO", 1, &R::RECIBIDO),
      c("FACTURA", 10, &R::FACTURA), n("BRUTO", 12, 0, &R::BRUTO), n("TOTAL", 12, 0, &R::TOTAL),
      n("DTO", 5, 1, &R::DTO),      n("PIVA", 5, 1, &R::PIVA),    n("PREC", 5, 1, &R::PREC),
      c("TIPOFAC", 1, &R::TIPOFAC), c("IVAINC", 1, &R::IVAINC),   c("VARIOS", 136, &R::VARIOS),
  };
  return fields;
}

const Layout<DesgloseRecord>& DesgloseRecord::layout() {
  using R = DesgloseRecord;
  // The first six fields match those of AlbaranRecord in position, type and width, but the first
  // is named TIPO here and TIPOALB there, so a check against the wrong one of the two fails at
  // position 1.
  static const Layout<R> fields = {
      c("TIPO", 1, &R::TIPO),           c("SERIE", 1, &R::SERIE),
      n("NUMALB", 6, 0, &R::NUMALB),    d("FECHA", &R::FECHA),
      c("ENTIDAD", 8, &R::ENTIDAD),     c("RECIBIDO", 1, &R::RECIBIDO),
      c("NUMREF", 15, &R::NUMREF),      c("DESCRI", 40, &R::DESCRI),
      n("CANTIDAD", 8, 2, &R::CANTIDAD), n("PUNIT", 10, 2, &R::PUNIT),
      n("DESCUEN", 6, 2, &R::DESCUEN),
  };
  return fields;
}

const Layout<ClientesRecord>& ClientesRecord::layout() {
  using R = ClientesRecord;
  static const Layout<R> fields = {
      c("CUENTA", 8, &R::CUENTA),         c("NOMBRE", 35, &R::NOMBRE),
      c("RASOCIAL", 40, &R::RASOCIAL),    c("CONTACTO", 30, &R::CONTACTO),
      c("DIREC", 40, &R::DIREC),          c("MUNICIPIO", 30, &R::MUNICIPIO),
      c("CODPOST", 5, &R::CODPOST),       c("PROVIN", 20, &R::PROVIN),
      c("TELEF", 15, &R::TELEF),          c("FAX", 15, &R::FAX),
      c("TELEX", 15, &R::TELEX),          c("CIF", 15, &R::CIF),
      c("FORMPAGO", 30, &R::FORMPAGO),    n("DPAGO_1", 2, 0, &R::DPAGO_1),
      n("DPAGO_2", 2, 0, &R::DPAGO_2),    n("PCONTADO", 5, 1, &R::PCONTADO),
      n("P30DIAS", 5, 1, &R::P30DIAS),    n("P60DIAS", 5, 1, &R::P60DIAS),
      n("P90DIAS", 5, 1, &R::P90DIAS),    n("DTOLINEA", 5, 1, &R::DTOLINEA),
      n("DTOPIE", 5, 1, &R::DTOPIE),      n("DTOFAC", 5, 1, &R::DTOFAC),
  };
  return fields;
}

const Layout<DtempRecord>& DtempRecord::layout() {
  using R = DtempRecord;
  // These six fields have the same widths and decimals as their namesakes in DesgloseRecord, so a
  // line passes between the two tables without being cut or rounded. Keep both lists in step when
  // a width changes.
  static const Layout<R> fields = {
      c("NUMREF", 15, &R::NUMREF),       c("DESCRI", 40, &R::DESCRI),
      n("CANTIDAD", 8, 2, &R::CANTIDAD), n("PUNIT", 10, 2, &R::PUNIT),
      n("DESCUEN", 6, 2, &R::DESCUEN),   c("RECIBIDO", 1, &R::RECIBIDO),
  };
  return fields;
}

const Layout<ParamsaRecord>& ParamsaRecord::layout() {
  using R = ParamsaRecord;
  // DEFIVA holds whole numbers up to 99, whereas PIVA in AlbaranRecord has a decimal.
  static const Layout<R> fields = {
      n("MAXNIVEL", 1, 0, &R::MAXNIVEL), c("NOMEMP", 40, &R::NOMEMP),
      c("DIREMP", 40, &R::DIREMP),       c("LOCEMP", 30, &R::LOCEMP),
      c("CPEMP", 5, &R::CPEMP),          c("PROEMP", 20, &R::PROEMP),
      c("CIFEMP", 15, &R::CIFEMP),       c("TLFEMP", 15, &R::TLFEMP),
      c("GRPCLIE", 8, &R::GRPCLIE),      c("GRPPROV", 8, &R::GRPPROV),
      n("DEFIVA", 2, 0, &R::DEFIVA),     n("DEFREC", 5, 1, &R::DEFREC),
      c("DEFTIPO", 1, &R::DEFTIPO),      c("IVAINC", 1, &R::IVAINC),
      c("SFACT", 1, &R::SFACT),          c("SPCLI", 1, &R::SPCLI),
      c("SPPRO", 1, &R::SPPRO),          c("SINVE", 1, &R::SINVE),
      c("DEFCLI", 8, &R::DEFCLI),        logical("COLOR", &R::COLOR),
  };
  return fields;
}

const Layout<FormulRecord>& FormulRecord::layout() {
  using R = FormulRecord;
  // FORMUL is a std::string member like the others, but its type is M, so blank_record leaves it
  // empty instead of filling it with blanks.
  static const Layout<R> fields = {
      c("NOMBRE", 20, &R::NOMBRE),
      c("TIPO", 1, &R::TIPO),
      memo("FORMUL", &R::FORMUL),
      n("LINEAS", 2, 0, &R::LINEAS),
  };
  return fields;
}

const Layout<ImpresRecord>& ImpresRecord::layout() {
  using R = ImpresRecord;
  static const Layout<R> fields = {
      n("NUMERO", 2, 0, &R::NUMERO),     c("NOMBRE", 20, &R::NOMBRE),
      n("TIPO", 2, 0, &R::TIPO),         c("CONECTOR", 1, &R::CONECTOR),
      n("COLUMNAS", 3, 0, &R::COLUMNAS), n("LINEAS", 3, 0, &R::LINEAS),
      c("COLA", 40, &R::COLA),
  };
  return fields;
}

const Layout<CodigosRecord>& CodigosRecord::layout() {
  using R = CodigosRecord;
  static const Layout<R> fields = {
      c("CODIGO", 12, &R::CODIGO),
      c("NOMBRE", 60, &R::NOMBRE),
  };
  return fields;
}

namespace detail {

// Stops at the first field that differs. The loop runs over the wanted fields only, which is why
// extra fields at the end of the table pass.
void check_fields(table::WorkArea& area, std::span<const table::FieldDef> defs, const void* tag) {
  const std::vector<table::FieldDef>& have = area.table().fields();
  const std::string name = table_name(area);
  for (size_t i = 0; i < defs.size(); ++i) {
    const table::FieldDef& want = defs[i];
    // The size test must come first, since a table with fewer fields than the layout would
    // otherwise be indexed past its end.
    if (i >= have.size() || have[i].name != want.name) {
      // This lookup by name only chooses the message: a negative result means the field is absent,
      // otherwise it stands elsewhere. The position is shown counted from 1, so entry 13 is
      // reported as 14.
      const int at = area.table().field_index(want.name);
      const std::string what =
          at < 0 ? "falta el campo " + want.name
                 : "el campo " + want.name + base::utf8_to_cp850(" no está en la posición ") +
                       std::to_string(i + 1);
      throw base::CorruptFileError("TABLA", 1010, "Tabla " + name + ": " + what, "check_layout",
                                   name);
    }
    // The name already matches here, so the message gives both descriptions, for instance "es N
    // 12,0 y debe ser N 12,2".
    const table::FieldDef& f = have[i];
    if (f.type != want.type || f.width != want.width || f.decimals != want.decimals) {
      throw base::CorruptFileError(
          "TABLA", 1010,
          "Tabla " + name + ": el campo " + want.name + " es " + std::string(1, f.type) + " " +
              std::to_string(f.width) + "," + std::to_string(f.decimals) + " y debe ser " +
              std::string(1, want.type) + " " + std::to_string(want.width) + "," +
              std::to_string(want.decimals),
          "check_layout", name);
    }
  }
  // Reached only when every field has matched; a failed check throws earlier and never sets this
  // tag.
  area.set_layout(tag);
}

// Compares addresses, not contents, so it is cheap enough to run on every access. An area carries
// one tag at a time, and operation goes into the error to tell which access was refused.
void require_layout(table::WorkArea& area, const void* tag, std::string_view operation) {
  if (area.layout() == tag) return;
  throw base::RuntimeError("BASE", 1011,
                           "La tabla " + table_name(area) + " no se ha comprobado para este registro",
                           std::string(operation), table_name(area));
}

// Member pointers carry no printable name, so the record is identified by the name of its first
// field, such as REFEREN for ArticRecord.
void no_such_member(std::string_view first_field) {
  throw base::RuntimeError("BASE", 1012,
                           "Campo desconocido en el registro de " + std::string(first_field));
}

}  // namespace detail
}  // namespace data
