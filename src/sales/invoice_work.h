#ifndef SALES_INVOICE_WORK_H
#define SALES_INVOICE_WORK_H

// The working set of the customer invoice being shown or edited (kind "4" in ALBARAN), shared
// by the invoice screen, the note-list editor, the instalments and the generation run.
//
// Two sorts of invoice share it, told apart by TIPOFAC: a cash invoice ("1") has lines of its
// own (dtemp / DESGLOSE, as a delivery note) and may name a one-off customer; an invoice of
// delivery notes ("2") gathers delivered customer notes of one customer (their FACTURA names
// the invoice: series + STR(number, 6)) and has four instalments.  VARIOS (136 characters)
// keeps the one-off customer of a cash invoice or the four instalment slots of an invoice of
// notes.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/records.h"
#include "platform/base/dates.h"
#include "sales/document_work.h"

namespace sales {

using data::InvoiceType;

// The name of an invoice type on the screen ("Factura al contado  ", "Factura de albaranes").
std::string invoice_type_name(InvoiceType t);
// The type of a stored TIPOFAC: "2" an invoice of notes, anything else a cash invoice.
InvoiceType invoice_type_of(std::string_view stored);

// One delivery note on an invoice (an entry of XALBSSEL / XALBSPEND).
struct InvoiceNote {
  std::string key;   // SERIE + STR(NUMALB, 6) of the note
  base::Date date;   // its FECHA
  double gross = 0;  // its BRUTO
  double base = 0;   // its TOTAL: what it adds to the invoice's gross
  friend bool operator==(const InvoiceNote&, const InvoiceNote&) = default;
};

// The instalment slots of an invoice of notes.
inline constexpr std::size_t kInstalments = 4;

struct InvoiceWork : DocumentWork {
  InvoiceWork() {
    XTIPOALB = DocumentKind::kInvoice;
    XRECIBIDO = "S";
  }
  InvoiceType XTIPOFAC = InvoiceType::kCash;
  InvoiceType OTIPOFAC = InvoiceType::kCash;  // the type the screen was last drawn for
  // The one-off customer of a cash invoice (blank: the account's own customer).
  std::string XNOM, XDIR, XLOC, XPRO;  // 30 each
  std::string XCIF;                    // 15
  // The instalments: due date, amount, collection date, amount collected.  The payment plan
  // (PDIA days and XPOR shares) is DocumentWork::instalments, XDIA1/XDIA2 the payment days.
  std::array<base::Date, kInstalments> XVEN{}, XFCO{};
  std::array<double, kInstalments> XIMP{}, XCOB{};
  // The notes on the invoice.
  std::vector<InvoiceNote> XALBSSEL;
  // The customer whose notes XALBSSEL holds (a change of customer drops them).
  std::string notes_account;
  // The series filter for choosing notes: a note's series is accepted when it occurs in the
  // filter, or the filter holds "*".
  std::string P_SERIESFA = "*";
  int P_PANT = 1;  // page of the screen: 1 header and lines, 2 one-off customer / instalments
  // The stored invoice as it was read (LEE_FCON): the notes a save or a delete unlinks are
  // those linked to it, whatever the edit changed.
  struct AsRead {
    std::string account;
    std::string series;
    double number = 0;
  } as_read;
};

// The link of a note to invoice series/number: series + STR(number, 6), as FACTURA holds it
// (padded to its 10 characters by the table).
std::string invoice_reference(std::string_view series, double number);
// The series filter accepts `series`.
bool series_accepted(std::string_view filter, std::string_view series);

// VARIOS of the invoice's type: the one-off customer (name, address, town, province 30 each,
// tax id 15) or the four slots of 34 (DTOC(XVEN) + STR(XIMP, 9) + DTOC(XFCO) + STR(XCOB, 9)),
// 136 characters.
std::string varios_of(const InvoiceWork& doc);
// Splits a stored VARIOS by the invoice's type into the working set.
void split_varios(std::string_view varios, InvoiceWork& doc);

// The invoice the screen showed last (LEE_FCON stores it; none at first).  One per Session.
struct RememberedInvoice {
  uint32_t last_record = 0;
};
RememberedInvoice& remembered_invoice(ui::Session& s);

}  // namespace sales

#endif
