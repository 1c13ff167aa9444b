/*
 * Packs the part of an invoice that depends on its type into one fixed-width text and takes it
 * apart again, and holds the small conversions for types, references and series. varios_of and
 * split_varios have to agree on the widths below. Both branch on XTIPOFAC, so the working set must
 * carry the right type before either is called.
 */
#include "sales/invoice_work.h"

#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "ui/session.h"

namespace sales {
namespace {

constexpr int kOneOffWidth = 30;
constexpr int kTaxIdWidth = 15;
constexpr int kSlotWidth = 34;
constexpr int kDateWidth = 8;
constexpr int kAmountWidth = 9;
constexpr int kVariosWidth = 136;

// `at` counts from 0 and base::substr from 1, hence the + 1: the amount of the second slot is at
// 34 + 8 = 42, characters 43 to 51.
double amount_at(std::string_view varios, std::size_t at) {
  return base::val(base::alltrim(base::substr(varios, static_cast<long>(at) + 1, kAmountWidth)));
}
base::Date date_at(std::string_view varios, std::size_t at) {
  return base::ctod(base::substr(varios, static_cast<long>(at) + 1, kDateWidth));
}

}  // namespace

std::string invoice_type_name(InvoiceType t) {
  return t == InvoiceType::kOfNotes ? "Factura de albaranes" : "Factura al contado  ";
}

// The text must be exactly one character: a blank or a padded "2 " gives a cash invoice.
InvoiceType invoice_type_of(std::string_view stored) {
  return stored.size() == 1 && stored[0] == static_cast<char>(InvoiceType::kOfNotes)
             ? InvoiceType::kOfNotes
             : InvoiceType::kCash;
}

std::string invoice_reference(std::string_view series, double number) {
  return base::padr(series, 1) + base::str(number, 6);
}

bool series_accepted(std::string_view filter, std::string_view series) {
  if (filter.find('*') != std::string_view::npos) return true;
  // Padding gives an empty series one blank, so letter[0] exists.
  const std::string letter = base::padr(series, 1);
  return filter.find(letter[0]) != std::string_view::npos;
}

// The cash fields take 4 * 30 + 15 = 135 characters, filled up to 136; four slots of 34 take 136
// exactly.
std::string varios_of(const InvoiceWork& doc) {
  std::string out;
  if (doc.XTIPOFAC == InvoiceType::kCash) {
    for (const std::string* f : {&doc.XNOM, &doc.XDIR, &doc.XLOC, &doc.XPRO})
      out += base::padr(*f, kOneOffWidth);
    out += base::padr(doc.XCIF, kTaxIdWidth);
  } else {
    for (std::size_t k = 0; k < kInstalments; ++k) {
      out += base::dtoc(doc.XVEN[k]) + base::str(doc.XIMP[k], kAmountWidth) +
             base::dtoc(doc.XFCO[k]) + base::str(doc.XCOB[k], kAmountWidth);
    }
  }
  return base::padr(out, kVariosWidth);
}

void split_varios(std::string_view varios, InvoiceWork& doc) {
  // A short text is padded first, so its missing fields come out blank.
  const std::string v = base::padr(varios, kVariosWidth);
  if (doc.XTIPOFAC == InvoiceType::kCash) {
    std::string* fields[] = {&doc.XNOM, &doc.XDIR, &doc.XLOC, &doc.XPRO};
    for (std::size_t i = 0; i < 4; ++i)
      *fields[i] = base::substr(v, static_cast<long>(i * kOneOffWidth) + 1, kOneOffWidth);
    doc.XCIF = base::substr(v, 4 * kOneOffWidth + 1, kTaxIdWidth);
    return;
  }
  for (std::size_t k = 0; k < kInstalments; ++k) {
    // Slot k = 2 starts at 68: due date at 68, amount at 76, collection date at 85, amount
    // collected at 93.
    const std::size_t at = k * kSlotWidth;
    doc.XVEN[k] = date_at(v, at);
    doc.XIMP[k] = amount_at(v, at + kDateWidth);
    doc.XFCO[k] = date_at(v, at + kDateWidth + kAmountWidth);
    doc.XCOB[k] = amount_at(v, at + 2 * kDateWidth + kAmountWidth);
  }
}

RememberedInvoice& remembered_invoice(ui::Session& s) { return s.state<RememberedInvoice>(); }

}  // namespace sales
