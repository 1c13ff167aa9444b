/*
 * Writes the document's amounts at fixed columns of one screen row, all computed afresh from the
 * working totals, so it can be called again after a change to any of them.
 */
#include "sales/document_totals_row.h"

#include <cmath>

#include "platform/base/numbers.h"
#include "sales/document_work.h"
#include "sales/totals.h"
#include "ui/kit.h"
#include "ui/session.h"

namespace sales {

bool FSALDOS(ui::Session& s, DocumentWork& doc) {
  DocumentTotals& t = doc.totals;
  const double base_amount = FTOTAL(t);  // also refreshes XTOTAL
  const bool full =
      doc.XTIPOALB == DocumentKind::kSupplierNote || doc.XTIPOALB == DocumentKind::kInvoice;
  // This return comes after FTOTAL, so a kind that shows no row still gets its XTOTAL refreshed.
  if (!full && doc.XTIPOALB != DocumentKind::kCustomerNote) return true;
  console::Screen& screen = s.screen();
  ui::ColorGuard colour(screen);
  screen.set_color(s.palette(5, "N/W"));
  const char* amount = "999,999,999";
  screen.write(21, 2, base::transform_number(FBRUTO(t), amount));
  screen.write(21, 14, base::transform_number(discount_amount(t), amount));
  screen.write(21, 28, base::transform_number(base_amount, amount));
  if (!full) return true;
  screen.write(21, 40, base::transform_number(t.XPIVA, "99"));
  screen.write(21, 43, base::transform_number(FIVA(t), amount));
  // The two-digit picture has no place for a sign, so a rate of -4 shows as 4; FREC still receives
  // the signed XPREC.
  screen.write(21, 55, base::transform_number(std::fabs(t.XPREC), "99"));
  screen.write(21, 58, base::transform_number(FREC(t), "9,999,999"));
  screen.write(21, 68, base::transform_number(FNETO(t), amount));
  return true;
}

}  // namespace sales
