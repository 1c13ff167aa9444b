#ifndef PRINTING_FORMATS_H
#define PRINTING_FORMATS_H

// The document formats of the installation: the table FORMUL (area 91 while in use, order 1
// "TIPO+NOMBRE"; NOMBRE, TIPO, the text in the memo FORMUL, LINEAS the page length) read into
// the format list by CARGFORM at start-up, while the tables open, and when the format screen
// closes.  Printing reads only the list, never the table: a document chooses a format of its
// type (SELFORMUL) and takes its text (CARGAFORMU).  A caller that prints:
//
//   const int n = SELFORMUL(s, kind);            // 0: nothing to print, no message
//   if (n == 0) return;
//   const std::string format = CARGAFORMU(s, n, kind);
//   if (!ACTIVAIMP(s)) return;
//   ... the document's template variables ...; IMPRIMEALB(...) or IMPRIMEFAC(...);
//   APAGAIMP(s);

#include <string>
#include <string_view>
#include <vector>

#include "data/records.h"

namespace ui {
class Session;
}

namespace printing {

// The document types of the formats (TIPO), with the texts of their choice list.
enum class FormatType : char {
  kSupplierNote = '1',
  kCustomerNote = '2',
  kCashInvoice = '3',
  kInvoiceOfNotes = '4',
  kInventory = '7',
};
struct FormatTypeText {
  FormatType type;
  const char* text;
};
inline constexpr FormatTypeText kFormatTypes[] = {
    {FormatType::kSupplierNote, "1. Albaranes de Proveedor"},
    {FormatType::kCustomerNote, "2. Albaranes de Cliente  "},
    {FormatType::kCashInvoice, "3. Facturas Contado      "},
    {FormatType::kInvoiceOfNotes, "4. Facturas Albaranes    "},
    {FormatType::kInventory, "7. Inventarios           "},
};
inline std::string stored(FormatType t) { return std::string(1, static_cast<char>(t)); }

// A new format's page length.
inline constexpr int kNewFormatLines = 66;

// One entry of the format list.
struct Format {
  std::string NOMBRE;  // as stored, 20 wide
  std::string TIPO;
  std::string FORMUL;  // the text, lines ended by CR LF
  int LINEAS = 0;
};

// The format list (Session::state).
struct FormatList {
  std::vector<Format> formats;  // in the order of the table's index: type, then name
};

// Rebuilds the format list from FORMUL; the selected work area is kept.  A damaged table
// raises its error (the list stays as it was).  A format whose text the memo file cannot
// give back (a damaged formul.dbt) is left out of the list, and a box names it and says
// where to write it again; the others are loaded.  Returns true.
bool CARGFORM(ui::Session& s);

// The current record of FORMUL.  A text that its memo file cannot give back reads as empty
// and `damaged` is set: the format can still be shown, written anew or deleted.
data::FormulRecord read_format(table::WorkArea& a, bool& damaged);
// The format to print a document of type `tipo` with: 0 when the list is empty, when no
// format has that type or when the user leaves the choice with Esc; 1 when one has; the
// position among those of the type chosen in the list "Elija un tipo de formulario:" when
// more have.
int SELFORMUL(ui::Session& s, std::string_view tipo);
// The text of the n-th format of type `tipo`, LINEASFORM set to its page length ("" and
// LINEASFORM untouched when there is none).
std::string CARGAFORMU(ui::Session& s, int n, std::string_view tipo);

}  // namespace printing

#endif
