/*
 * Holds the texts of the delivered print formats in the program and writes them as records of a
 * new formats table. write_delivered_formats() copies the table's template files, opens the copy
 * in a workspace of its own and appends one record per entry of kDelivered, with the text
 * delivered_format_text() prepares.
 */
#include "printing/delivered_formats.h"

#include <stdexcept>
#include <string>

#include "data/catalogue.h"
#include "data/records.h"
#include "platform/base/cp850.h"
#include "platform/os/os.h"
#include "platform/table/workarea.h"

namespace printing {

namespace {

namespace fs = std::filesystem;

struct Embedded {
  std::string_view file;
  std::string_view text;
};
// The included file supplies the initializers, pairs of file name and UTF-8 text; each name must
// equal the one used in kDelivered, or the lookup throws when that format is asked for.
constexpr Embedded kTexts[] = {
#include "delivered_format_texts.inc"
};

constexpr DeliveredFormat kDelivered[] = {
    {"ALBARAN PROVEEDOR", FormatType::kSupplierNote, kNewFormatLines, "albaran_proveedor.txt"},
    {"ALBARAN CLIENTE", FormatType::kCustomerNote, kNewFormatLines, "albaran_cliente.txt"},
    {"FACTURA CONTADO", FormatType::kCashInvoice, kNewFormatLines, "factura_contado.txt"},
    {"FACTURA ALBARANES", FormatType::kInvoiceOfNotes, kNewFormatLines, "factura_albaranes.txt"},
    {"INVENTARIO", FormatType::kInventory, kNewFormatLines, "inventario.txt"},
};

}  // namespace

std::span<const DeliveredFormat> delivered_formats() { return kDelivered; }

std::string delivered_format_text(const DeliveredFormat& f) {
  for (const Embedded& e : kTexts) {
    if (e.file != f.file) continue;
    std::string_view text = e.text;
    // Drops one final line end only, then turns each remaining one into CR LF: "A\nB\n" becomes
    // "A\r\nB".
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    std::string out;
    for (char c : base::utf8_to_cp850(text)) {
      if (c == '\n') out += '\r';
      out += c;
    }
    return out;
  }
  throw std::logic_error(std::string("delivered format not built in: ") + f.file);
}

void write_delivered_formats(const fs::path& dir) {
  const data::TableDef& def = *data::find_table("formul");
  const std::string base(def.base);
  // Checked before anything is copied, so an existing table is left untouched.
  if (os::find_file(dir, base + ".dbf")) {
    throw std::runtime_error(dir.string() + " already holds the table of formats");
  }
  // As the first start makes the table from its template: the memo file first.
  os::copy_file(dir / (base + ".nut"), dir / (base + ".dbt"));
  os::copy_file(dir / (base + ".nue"), dir / (base + ".dbf"));
  table::Workspace ws(dir);
  table::WorkArea& a = ws.use(data::kAreaFormul, base + ".dbf");
  data::check_layout<data::FormulRecord>(a);
  for (const DeliveredFormat& f : kDelivered) {
    // A fresh record each time, so nothing carries over from the previous format.
    data::FormulRecord r;
    r.NOMBRE = f.NOMBRE;
    r.TIPO = stored(f.TIPO);
    r.LINEAS = f.LINEAS;
    r.FORMUL = delivered_format_text(f);
    data::append(a, r);
  }
  a.commit();
  ws.close_all();
}

}  // namespace printing
