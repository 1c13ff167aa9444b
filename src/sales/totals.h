#ifndef SALES_TOTALS_H
#define SALES_TOTALS_H

// Every amount of a document: line nets, gross, document discount, taxable base, IVA,
// equivalence surcharge or withholding and the net total.  The same routines feed the foot
// of the delivery-note and invoice screens, the saved header fields BRUTO and TOTAL, the
// printed documents and the listings.  Amounts are whole pesetas: every rounding is to 0
// decimals, halves away from zero (base::round).

#include <span>
#include <string>

namespace sales {

// The part of a document's working set the totals read.  The delivery-note and invoice
// screens embed it; the names are those of the working set.
struct DocumentTotals {
  double XBRUTO = 0;          // sum of the line nets (invoice of notes: sum of their TOTAL)
  double XDTO = 0;            // document discount %
  double XPIVA = 0;           // IVA %
  double XPREC = 0;           // surcharge %: > 0 surcharge added, < 0 withholding deducted
  std::string XIVAINC = "N";  // "S": the amounts already include IVA and surcharge
  double XTOTAL = 0;          // gross less document discount, refreshed by FTOTAL
};

// One document line as the totals need it.
struct LineAmounts {
  double CANTIDAD = 0;  // quantity
  double PUNIT = 0;     // unit price
  double DESCUEN = 0;   // line discount %
};

// The net of one line: ROUND(q * p - q * p * discount / 100, 0).
double FDESGNETO(double quantity, double unit_price, double discount);
// ROUND(amount * percent / 100, 0).
double IVADE(double amount, double percent);

// XTOTAL := XBRUTO - IVADE(XBRUTO, XDTO); returns the taxable base: XTOTAL, or with IVA
// included ROUND(XTOTAL * 100 / (100 + XPIVA + XPREC), 0).
double FTOTAL(DocumentTotals& doc);
// The gross before discount, net of tax.
double FBRUTO(const DocumentTotals& doc);
// The surcharge amount, IVADE(FTOTAL(), XPREC): negative for a withholding.
double FREC(DocumentTotals& doc);
// The IVA: IVADE(FTOTAL(), XPIVA); with IVA included, what remains of the tax-inclusive
// total (FNETO - FTOTAL - FREC), so that base + IVA + surcharge = net exactly.
double FIVA(DocumentTotals& doc);
// The net total: base + IVA + surcharge; with IVA included XBRUTO - IVADE(XBRUTO, XDTO).
double FNETO(DocumentTotals& doc);

// The discount amount shown and printed: FBRUTO() - FTOTAL().
double discount_amount(DocumentTotals& doc);
// XBRUTO of a document: the sum of its line nets.
double sum_line_nets(std::span<const LineAmounts> lines);

// True when the working set says the amounts include IVA ("S").
bool iva_included(const DocumentTotals& doc);

}  // namespace sales

#endif
