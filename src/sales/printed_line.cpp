// The printed form of a document line.  Tables: DESGLOSE (area 37, its current record) and
// ARTIC (area 33, order 1), both only read.

#include "sales/printed_line.h"

#include "data/records.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "platform/table/workarea.h"
#include "sales/amounts_in_words.h"
#include "sales/document_work.h"
#include "sales/totals.h"
#include "ui/session.h"

namespace sales {

// Turns the current stored line into the texts a print template takes, and adds its gross and
// discount to the running totals. The work is done here on plain structures; the overload below
// takes the totals out of the document's variables, calls this one and puts them back, so the sums
// pass from line to line through the document. Neither moves DESGLOSE: the caller places it on
// each line.
PrintedLine LEEDESG(ui::Session& s, PrintedTotals& totals) {
  PrintedLine p;
  table::WorkArea* d = desglose_area_if(s);
  // With no current line the texts stay empty and the totals unchanged.
  if (d == nullptr || d->eof()) return p;
  const data::DesgloseRecord line = data::read<data::DesgloseRecord>(*d);
  const double quantity = line.CANTIDAD;
  const double price = line.PUNIT;
  const double discount = line.DESCUEN;
  const double net = FDESGNETO(quantity, price, discount);
  const double gross = base::round(quantity * price, 0);
  p.XREF = line.NUMREF;
  p.XDES = line.DESCRI;
  if (table::WorkArea* artic = artic_area_if(s)) {
    // The seek below moves ARTIC and changes its order; the guard puts its place back.
    table::AreaGuard place(s.tables(), *artic);
    artic->set_order(1);
    artic->seek(base::padr(p.XREF, 15));
    p.XUNI = data::get(*artic, &data::ArticRecord::UNIDAD);
  }
  // Added before the return for text lines; quantity 0 gives a gross of 0.
  totals.XTIM += gross;
  totals.XDCO += gross - net;
  // A text line (quantity 0) keeps its unit and its prices with decimals.
  p.XPUN1 = NUMC(price, 1);
  p.XPUN2 = NUMC(price, 2);
  if (quantity == 0) return p;
  p.XCAN = NUMC(quantity);
  p.XCAN1 = NUMC(quantity, 1);
  p.XCAN2 = NUMC(quantity, 2);
  p.XPUN = NUMC(price);
  p.XPD = NUMC(discount);
  // The price of one unit after discount: 1000 at 10 % gives 900.
  p.XPU2 = NUMC(FDESGNETO(1, price, discount));
  p.XPRE = NUMC(net);
  p.XPRB = NUMC(gross);
  p.XDTO = NUMC(base::round(gross - net, 0));
  return p;
}

void LEEDESG(ui::Session& s, printing::Variables& line, printing::Variables& document) {
  // A sum not yet in the document counts as 0.
  const auto number = [&document](const char* name) {
    const auto it = document.find(name);
    return it == document.end() ? 0.0 : it->second.number_or_zero();
  };
  PrintedTotals totals{number("XTIM"), number("XDCO")};
  const PrintedLine p = LEEDESG(s, totals);
  // Replaces the whole set, so no variable of the previous line survives.
  line = {{"XREF", p.XREF},   {"XDES", p.XDES},   {"XCAN", p.XCAN}, {"XCAN1", p.XCAN1},
          {"XCAN2", p.XCAN2}, {"XUNI", p.XUNI},   {"XPUN", p.XPUN}, {"XPUN1", p.XPUN1},
          {"XPUN2", p.XPUN2}, {"XPD", p.XPD},     {"XPU2", p.XPU2}, {"XPRE", p.XPRE},
          {"XPRB", p.XPRB},   {"XDTO", p.XDTO}};
  document["XTIM"] = totals.XTIM;
  document["XDCO"] = totals.XDCO;
}

printing::LineReader printed_lines() {
  return [](ui::Session& s, printing::Variables& line, printing::Variables& document) {
    LEEDESG(s, line, document);
  };
}

printing::Variables printed_document(
    const std::map<std::string, std::string, std::less<>>& values) {
  printing::Variables out;
  for (const auto& [name, value] : values) out[name] = value;
  // Set after the copy, so the sums start as the number 0 even if `values` has texts under these
  // names.
  out["XTIM"] = 0.0;
  out["XDCO"] = 0.0;
  return out;
}

}  // namespace sales
