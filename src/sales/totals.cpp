#include "sales/totals.h"

#include "platform/base/numbers.h"
#include "platform/base/text.h"

namespace sales {
namespace {

// ROUND(amount * 100 / (100 + IVA % + surcharge %), 0): the amount net of tax.  Rates that
// add up to -100 would divide by zero; the error handler makes a division by zero 0.
double without_tax(double amount, const DocumentTotals& doc) {
  const double divisor = 100 + doc.XPIVA + doc.XPREC;
  if (divisor == 0) return 0;
  return base::round(amount * 100 / divisor, 0);
}

}  // namespace

bool iva_included(const DocumentTotals& doc) { return base::compare_text(doc.XIVAINC, "S") == 0; }

double FDESGNETO(double quantity, double unit_price, double discount) {
  return base::round(quantity * unit_price - quantity * unit_price * discount / 100, 0);
}

double IVADE(double amount, double percent) { return base::round(amount * percent / 100, 0); }

double FTOTAL(DocumentTotals& doc) {
  doc.XTOTAL = doc.XBRUTO - IVADE(doc.XBRUTO, doc.XDTO);
  return iva_included(doc) ? without_tax(doc.XTOTAL, doc) : doc.XTOTAL;
}

double FBRUTO(const DocumentTotals& doc) {
  return iva_included(doc) ? without_tax(doc.XBRUTO, doc) : doc.XBRUTO;
}

double FREC(DocumentTotals& doc) { return IVADE(FTOTAL(doc), doc.XPREC); }

double FIVA(DocumentTotals& doc) {
  if (!iva_included(doc)) return IVADE(FTOTAL(doc), doc.XPIVA);
  return FNETO(doc) - FTOTAL(doc) - FREC(doc);
}

double FNETO(DocumentTotals& doc) {
  if (!iva_included(doc)) return FTOTAL(doc) + FIVA(doc) + FREC(doc);
  FTOTAL(doc);  // XTOTAL is the tax-inclusive total after discount
  return doc.XTOTAL;
}

double discount_amount(DocumentTotals& doc) { return FBRUTO(doc) - FTOTAL(doc); }

double sum_line_nets(std::span<const LineAmounts> lines) {
  double sum = 0;
  for (const auto& l : lines) sum += FDESGNETO(l.CANTIDAD, l.PUNIT, l.DESCUEN);
  return sum;
}

}  // namespace sales
