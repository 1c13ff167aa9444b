#ifndef PRINTING_DOCUMENT_PRINT_H
#define PRINTING_DOCUMENT_PRINT_H

// Printing a document through a document format: delivery notes, cash invoices and inventory
// counts (IMPRIMEALB, a document and its lines) and invoices of delivery notes (IMPRIMEFAC,
// the notes linked to the invoice and their lines), on the job the caller opened
// (ACTIVAIMP ... APAGAIMP).
//
// A format is a text of up to 72 lines (line k prints on row k - 1 of the page; lines 73 on
// are ignored).  A line that begins with
//   "@INI_DESG" / "@FIN_DESG"  is the first / last line of the detail zone (not printed; the
//                              document's lines fill the zone from the first to the last);
//   "@"                        gives the template of one document line (the last one wins);
//   "#"                        gives the template of the heading of one delivery note of an
//                              invoice (the last one wins);
//   "º"                        is a fixed line printed on the last page only;
// and any other line that is not blank is a fixed line printed on every page, at its own row
// (inside the detail zone it takes the place of the document line there).  A document longer
// than the zone goes on over further pages, each with the fixed lines again.  Each page takes
// LINEASFORM rows and then advances to the next form by line feeds; with LINEASFORM 99 it is
// 72 rows ended by a form feed.
//
// Inside a printed line:
//   "{NAME}"   a field exactly as wide as the braces and the text between them, holding the
//              template variable "X" + NAME (blanks around the name do not count; any letter
//              case): a text as it is, a number through NUMC, anything else or a name that is
//              no variable a blank.  Left-aligned, or right-aligned (without the value's
//              trailing blanks) when a blank follows the "{" ("{ NET}"); a longer value is
//              cut to its first characters.  "{ºNAME}" is
//              filled on the last page only (blank on the others, and always blank in the
//              line templates, which are filled before a page is known to be the last).  A
//              "{" without "}" takes the rest of the line, one column wider.
//   "$" + c    a printer attribute of the chosen printer: N/n bold on/off, C/c condensed
//              on/off, D/d double width on/off, S/s underline on/off; with any other
//              character that character ("$$" a dollar, "${" a brace); a "$" at the very end
//              of the line nothing.  The screen has no attributes: they give nothing there.
//
// Values are looked up only in the template variables handed in (Variables): nothing in a
// format's text is ever evaluated.  The attribute codes are those written in the format; a
// value goes in as it is, so a "$" or a "{" inside a customer's name or a description
// prints as typed.
//
// The template variables the drivers add: the company (XENOM, XEDIR, XECIF, XELOC, XEPRO,
// XECP, XECYL, XECYP, XETLF), the page number XPAG, the first line of the document for the
// fixed lines (IMPRIMEALB: XREF, XDES, XCAN, XCAN1, XCAN2, XUNI, XPUN, XPUN1, XPUN2, XPU2,
// XPRE, XPRB) and, for an invoice, the delivered notes (LEEALBF: XALBF ... XPDA, XALB1).  The
// lines' own variables (XREF ... XDTO of LEEDESG) are seen by the line template only; their
// running sums XTIM and XDCO, which the caller starts at 0, by every line.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/value.h"
#include "printing/print_device.h"

namespace ui {
class Session;
struct Globals;
}  // namespace ui

namespace printing {

// The template variables, by name ("XNOM").
using Variables = std::map<std::string, base::Value, std::less<>>;

// Fills `line` with the template variables of the current DESGLOSE record (XREF, XDES, XCAN,
// XCAN1, XCAN2, XUNI, XPUN, XPUN1, XPUN2, XPD, XPU2, XPRE, XPRB, XDTO) and carries the running
// sums XTIM (gross) and XDCO (discount) of `document` on by that line.  The sales documents
// give LEEDESG.
using LineReader = std::function<void(ui::Session& s, Variables& line, Variables& document)>;

// The document whose lines IMPRIMEALB prints (its key in DESGLOSE).
struct DocumentRef {
  std::string XTIPOALB;  // kind "1", "2", "4", "7"
  std::string XSERIE;
  double XNUMALB = 0;
};

// The invoice whose delivery notes IMPRIMEFAC prints.
struct InvoiceRef {
  std::string XCUENTA;  // the customer
  std::string XSERIE;   // series and number of the invoice
  double XNUMALB = 0;
};

// The start of the job of one document (ACTIVAIMP): every device but the spreadsheet, the
// format's page length, and the name of a PDF file: "ALB-2-A-000123" for a delivery note of
// kind 2, "FAC-A-000045" for an invoice, "INV-A-000007" for an inventory count.
JobStart document_job(const DocumentRef& doc, int page_length);

// --- translation of one line ------------------------------------------------------------------

// Where a line's placeholders find their values: the line's own variables first (the line
// template of a document line), then the document's.
struct Lookup {
  const Variables& document;
  const Variables* line = nullptr;
  bool last_page = false;  // "{º...}" fields are filled
};

// The control string of the attribute code "$" + code (the chosen printer's), or the
// character itself for any other code.
std::string TRADICTR(const ui::Globals& g, char code);
// The attribute codes of a piece of the format's text replaced; a "$" at its end gives
// nothing.
std::string TRADIMP(const ui::Globals& g, std::string_view text);
// One placeholder, from its "{" to its "}" (or to the end of the line when it has none), as
// its field.
std::string TRADKEY(std::string_view placeholder, const Lookup& lookup);
// One line of the format, placeholders and attribute codes replaced.
std::string TRADLINEA(const ui::Globals& g, std::string_view line, const Lookup& lookup);

// --- the page ---------------------------------------------------------------------------------

// Lines of a format that count (the rest is ignored).
inline constexpr int kFormatLines = 72;
// The page length that ends each page with a form feed.
inline constexpr int kFormFeedLines = 99;

// The format's text as its lines 1..72 (line k at [k - 1]).
std::vector<std::string> format_lines(std::string_view format);

// The page being filled and the structure of the format.
struct PageBuffer {
  std::vector<std::string> lines = std::vector<std::string>(kFormatLines + 1);  // rows 1..72
  std::vector<char> last_only = std::vector<char>(kFormatLines + 1, 0);  // "º" lines
  int P_LIN1 = 0;      // "@INI_DESG" line (0: none)
  int P_LIN2 = 0;      // "@FIN_DESG" line (0: none)
  int P_LIN = 0;       // next free line of the detail zone
  std::string FORDESG;  // template of one document line
  std::string FORALBA;  // template of one delivery note's heading
  int page = 1;
  bool P_SACAR = true;  // a page is pending output
  // Both markers, the first not after the last.
  bool has_zone() const { return P_LIN1 > 0 && P_LIN2 >= P_LIN1; }
  void clear_lines();
};

// Reads the structure of the format into the page (lines emptied) and sets XPAG.
void IMPFIJOS(PageBuffer& p, const std::vector<std::string>& format, Variables& values);
// Before a line is stored: when the zone is full, outputs the page (not the last), empties
// it and starts the next one.
void SALTOPAG(ui::Session& s, PageBuffer& p, const std::vector<std::string>& format,
              Variables& values);
// Outputs the page: the fixed lines translated into it, then LINEASFORM rows (72 at most),
// then the advance to the next form.
void OUTPAGINA(ui::Session& s, PageBuffer& p, bool last, const std::vector<std::string>& format,
               const Variables& values);

// --- the drivers ------------------------------------------------------------------------------

// Prints one document with its lines on the open job: `values` are the document's template
// variables (with XTIM and XDCO at 0), the lines are read from DESGLOSE (order 1) and filled
// by `LEEDESG`.  The page length is LINEASFORM (CARGAFORMU).  DESGLOSE and the selected area
// are put back.  Returns true.
bool IMPRIMEALB(ui::Session& s, std::string_view format, const DocumentRef& doc,
                const Variables& values, const LineReader& LEEDESG);
// Prints an invoice of delivery notes on the open job: for each customer note linked to the
// invoice (ALBARAN order 5), its heading from the "#" template (LEEALBF), its lines from the
// "@" template when there is one, and an empty line.  A format without both markers prints
// its fixed lines once.  ALBARAN and DESGLOSE are put back (order and record) and ALBARAN is
// left selected.  Returns true.
bool IMPRIMEFAC(ui::Session& s, std::string_view format, const InvoiceRef& invoice,
                const Variables& values, const LineReader& LEEDESG);

// The running sums over the delivery notes of an invoice printed so far.
struct NoteSums {
  double bruto = 0;  // of BRUTO
  double dto = 0;    // of TOTAL - BRUTO
};
// The template variables of the delivery note that is the current ALBARAN record: XALBF,
// XFECF, XTOTF, XBRUF, XDTOF, XPDAF, and with the running sums carried on, XTOTB, XTOTD, XPDA.
void LEEALBF(ui::Session& s, Variables& values, NoteSums& sums);

// The company data of the parameters as template variables (XENOM ... XETLF).
void company_variables(const ui::Globals& g, Variables& values);

}  // namespace printing

#endif
