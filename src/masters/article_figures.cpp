/*
 * Works out an article's stock figures by walking its movement lines in date order, and stores
 * such figures in an article record. The walk only reads: it sums into an ArticleFigures held in
 * memory, and put_figures later copies that into whichever ARTIC record is current, so the caller
 * must be on the right article by then. Date order matters, because an inventory count replaces
 * the stock reached so far.
 */
#include "masters/article_figures.h"

#include <string>

#include "data/catalogue.h"
#include "data/records.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"

namespace masters {

using data::DesgloseRecord;
using data::DocumentKind;

ArticleFigures figures_from_lines(data::Store& s, std::string_view reference,
                                  const std::function<void(uint32_t recno)>& on_line) {
  ArticleFigures f;
  table::WorkArea* lines = s.tables().area(data::kAreaDesglose);
  if (lines == nullptr) return f;
  // Taken before set_order, so that what it puts back is the caller's order and record.
  table::AreaGuard keep(s.tables(), *lines);
  lines->set_order(2);
  // The key fields are read as stored, straight from the record (the fast path of a scan).
  table::DbfFile& t = lines->table();
  // Each line's fields by position, resolved once (the table was checked against the record).
  data::require_checked<DesgloseRecord>(*lines);
  const int f_numref = data::field_of(&DesgloseRecord::NUMREF);
  const int f_tipo = data::field_of(&DesgloseRecord::TIPO);
  const int f_recibido = data::field_of(&DesgloseRecord::RECIBIDO);
  const int f_cantidad = data::field_of(&DesgloseRecord::CANTIDAD);
  const int f_punit = data::field_of(&DesgloseRecord::PUNIT);
  const int f_descuen = data::field_of(&DesgloseRecord::DESCUEN);
  const int f_fecha = data::field_of(&DesgloseRecord::FECHA);
  // raw_field keeps the trailing blanks, so the reference is padded to the field's width;
  // unpadded, a short one would not compare equal to its own lines.
  const std::string ref = base::padr(reference, data::field_width(&DesgloseRecord::NUMREF));
  lines->seek(ref, true);
  for (; !lines->eof() && t.raw_field(lines->recno(), f_numref) == ref; lines->skip(1)) {
    if (on_line) on_line(lines->recno());
    const auto kind = static_cast<DocumentKind>(t.raw_field(lines->recno(), f_tipo)[0]);
    const bool received = t.raw_field(lines->recno(), f_recibido) == "S";
    const double q = t.number(lines->recno(), f_cantidad);
    // Each line is rounded before it is added: 2 units at 600 less 10 % give 1200 - 120 = 1080.
    auto net = [&] {
      const double gross = q * t.number(lines->recno(), f_punit);
      return base::round(gross - gross * t.number(lines->recno(), f_descuen) / 100, 0);
    };
    switch (kind) {
      case DocumentKind::kSupplierNote:
        if (received) {
          f.ENTRADAS += q;
          f.VALENT += net();
          f.STOCKREAL += q;
        } else {
          f.PENDENT += q;
        }
        break;
      case DocumentKind::kCustomerNote:
      case DocumentKind::kInvoice:
        if (received || kind == DocumentKind::kInvoice) {
          f.SALIDAS += q;
          f.VALSAL += net();
          f.STOCKREAL -= q;
        } else {
          f.PENDSAL += q;
        }
        break;
      // Assigned, not added: 50 received, a count of 100 and then 10 issued leave STOCKREAL at 90,
      // while ENTRADAS stays 50. With several counts the last one sets FECHA and INICIAL.
      case DocumentKind::kInventory:
        f.FECHA = lines->get(f_fecha).date_or_empty();
        f.INICIAL = q;
        f.STOCKREAL = q;
        break;
      default:
        break;
    }
  }
  for (double* x : {&f.ENTRADAS, &f.SALIDAS, &f.PENDENT, &f.PENDSAL, &f.INICIAL, &f.VALSAL,
                    &f.VALENT, &f.STOCKREAL}) {
    *x = base::round(*x, 2);
  }
  return f;
}

void put_figures(table::WorkArea& artic, const ArticleFigures& f) {
  using data::ArticRecord;
  data::put(artic, &ArticRecord::ENTRADAS, f.ENTRADAS);
  data::put(artic, &ArticRecord::SALIDAS, f.SALIDAS);
  data::put(artic, &ArticRecord::PENDENT, f.PENDENT);
  data::put(artic, &ArticRecord::PENDSAL, f.PENDSAL);
  data::put(artic, &ArticRecord::INICIAL, f.INICIAL);
  data::put(artic, &ArticRecord::FECHA, f.FECHA);
  data::put(artic, &ArticRecord::STOCKREAL, f.STOCKREAL);
  data::put(artic, &ArticRecord::VALSAL, f.VALSAL);
  data::put(artic, &ArticRecord::VALENT, f.VALENT);
}

}  // namespace masters
