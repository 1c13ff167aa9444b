// The links of invoices to their delivery notes.  Tables: ALBARAN (area 34): order 1 to find
// a note by its number, order 5 to find a customer's notes by invoice.

#include "sales/invoice_links.h"

#include <algorithm>
#include <set>

#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "platform/table/workarea.h"
#include "ui/kit.h"
#include "ui/session.h"

namespace sales {
namespace {

using data::AlbaranRecord;

constexpr int kOrderByNumber = 1;
constexpr int kOrderByInvoice = 5;
constexpr int kFacturaWidth = 10;

std::string account_key(std::string_view account) { return base::padr(account, 8); }

// The order-5 key of the customer notes of `account` linked to `reference` ("" for notes not
// invoiced: ten blanks).
std::string linked_prefix(std::string_view account, std::string_view reference) {
  return kind_text(DocumentKind::kCustomerNote) + account_key(account) +
         base::padr(reference, kFacturaWidth);
}

bool blank(std::string_view text) { return base::rtrim(text).empty(); }

bool contains(const std::vector<InvoiceNote>& notes, std::string_view key) {
  return std::any_of(notes.begin(), notes.end(),
                     [key](const InvoiceNote& n) { return n.key == key; });
}

// Every note from the current record of `a` (order 5) on whose key begins with `prefix`.
template <class Visit>
void each_from(table::WorkArea& a, std::string_view prefix, Visit visit) {
  for (; !a.eof() && a.key(kOrderByInvoice).compare(0, prefix.size(), prefix) == 0; a.skip(1))
    visit();
}

}  // namespace

InvoiceNote note_of_current(ui::Session& s) {
  const AlbaranRecord h = data::read<AlbaranRecord>(albaran_area(s));
  return {base::padr(h.SERIE, 1) + base::str(h.NUMALB, 6), h.FECHA, h.BRUTO, h.TOTAL};
}

std::string pick_text(const InvoiceNote& note, bool chosen) {
  std::string text = chosen ? std::string("~") + ui::kChosenMark : std::string(" ");
  return text + note.key + " de :" + base::dtoc(note.date) + " TOTAL: " + base::str(note.base, 9);
}

void CARGAALBS(ui::Session& s, InvoiceWork& doc, std::string_view series, double number) {
  table::WorkArea& a = albaran_area(s);
  table::AreaGuard place(s.tables(), a);
  a.set_order(kOrderByInvoice);
  doc.XALBSSEL.clear();
  doc.totals.XBRUTO = 0;
  doc.notes_account = doc.XCUENTA;
  const std::string prefix = linked_prefix(doc.XCUENTA, invoice_reference(series, number));
  a.seek(prefix);
  each_from(a, prefix, [&] {
    doc.XALBSSEL.push_back(note_of_current(s));
    doc.totals.XBRUTO += doc.XALBSSEL.back().base;
  });
}

std::vector<std::string> GRABAALBS(ui::Session& s, InvoiceWork& doc, std::string_view series,
                                   double number) {
  table::WorkArea& a = albaran_area(s);
  table::AreaGuard place(s.tables(), a);
  a.set_order(kOrderByNumber);
  const std::string reference = base::padr(invoice_reference(series, number), kFacturaWidth);
  const std::string customer = account_key(doc.XCUENTA);
  std::vector<InvoiceNote> linked;
  std::vector<std::string> dropped;
  std::set<std::string> seen;
  for (const InvoiceNote& chosen : doc.XALBSSEL) {
    if (!seen.insert(chosen.key).second) continue;  // the same note twice counts once
    const bool found = a.seek(kind_text(DocumentKind::kCustomerNote) + chosen.key);
    bool free = false;
    if (found) {
      const AlbaranRecord h = data::read<AlbaranRecord>(a);
      const bool mine = base::padr(h.FACTURA, kFacturaWidth) == reference;
      free = base::padr(h.ENTIDAD, 8) == customer &&
             (mine || (blank(h.FACTURA) && h.RECIBIDO == "S"));
    }
    if (!free) {
      dropped.push_back(chosen.key);
      continue;
    }
    data::put(a, &AlbaranRecord::FACTURA, reference);
    linked.push_back(note_of_current(s));
  }
  doc.XALBSSEL = std::move(linked);
  doc.totals.XBRUTO = 0;
  for (const InvoiceNote& n : doc.XALBSSEL) doc.totals.XBRUTO += n.base;
  doc.notes_account = doc.XCUENTA;
  return dropped;
}

void BORRAALBS(ui::Session& s, std::string_view account, std::string_view series,
               double number) {
  table::WorkArea& a = albaran_area(s);
  table::AreaGuard place(s.tables(), a);
  a.set_order(kOrderByInvoice);
  const std::string prefix = linked_prefix(account, invoice_reference(series, number));
  // Each note unlinked leaves the invoice's keys: seek the next one again.
  while (a.seek(prefix)) data::put(a, &AlbaranRecord::FACTURA, std::string());
}

PendingNotes CARGAPEND(ui::Session& s, const InvoiceWork& doc) {
  PendingNotes out;
  for (const InvoiceNote& n : doc.XALBSSEL) {
    out.XALBSPEND.push_back(n);
    out.XALBSTITU.push_back(pick_text(n, true));
  }
  table::WorkArea& a = albaran_area(s);
  table::AreaGuard place(s.tables(), a);
  a.set_order(kOrderByInvoice);
  std::vector<InvoiceNote> available;
  // The notes not invoiced: delivered, of an accepted series, not on the invoice already.
  const std::string free_prefix = linked_prefix(doc.XCUENTA, "");
  a.seek(free_prefix);
  each_from(a, free_prefix, [&] {
    const AlbaranRecord h = data::read<AlbaranRecord>(a);
    if (h.RECIBIDO != "S" || !series_accepted(doc.P_SERIESFA, h.SERIE)) return;
    InvoiceNote n = note_of_current(s);
    if (!contains(doc.XALBSSEL, n.key)) available.push_back(std::move(n));
  });
  // The notes of the invoice as read that this edit took off it (still linked in the table
  // until the save): choosable again.
  if (!doc.NUEVO && account_key(doc.as_read.account) == account_key(doc.XCUENTA) &&
      doc.as_read.number != 0) {
    const std::string own =
        linked_prefix(doc.XCUENTA, invoice_reference(doc.as_read.series, doc.as_read.number));
    a.seek(own);
    each_from(a, own, [&] {
      InvoiceNote n = note_of_current(s);
      if (!contains(doc.XALBSSEL, n.key)) available.push_back(std::move(n));
    });
  }
  std::stable_sort(available.begin(), available.end(),
                   [](const InvoiceNote& l, const InvoiceNote& r) { return l.date < r.date; });
  for (InvoiceNote& n : available) {
    out.XALBSTITU.push_back(pick_text(n, false));
    out.XALBSPEND.push_back(std::move(n));
  }
  return out;
}

}  // namespace sales
