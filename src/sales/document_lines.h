#ifndef SALES_DOCUMENT_LINES_H
#define SALES_DOCUMENT_LINES_H

// The lines of a document (supplier and customer delivery notes, cash invoices, inventory
// counts) and the working set of the document they belong to.
//
// While a document is edited its lines live in the scratch table dtemp (area 38, no index:
// record k is line k, packed after every deletion); they go back into DESGLOSE (area 37,
// order 1 "tipo+serie+str(numalb,6)") only when the document is saved (GRABADTEMP), each
// written line adjusting the stock of its article (stock_effect.h).  A line with a blank
// reference is an empty line: shown blank, never written; the editor keeps at most one, at
// the end.
//
// The line editor (ACT_DESG) edits dtemp on a window of screen rows inside the lines box of
// the document screen.  Keys: Up/Down line before/after (Down and Enter on the last field
// check the line first), PgUp/PgDn a window back/on, Home/End first/last line, Tab on the
// price the next of the article's three prices, F1 the article list, F4 deletes the line,
// F5/F6 back to the header (the caller decides), F10 ends, Esc asks to cancel the document.
// The window's layout depends on the kind: delivery notes ("1", "2"), invoices ("4"),
// inventories ("7").

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/dates.h"
#include "platform/base/value.h"
#include "printing/document_print.h"
#include "sales/totals.h"

namespace table {
class WorkArea;
}
namespace ui {
class Session;
}

namespace sales {

// Document kinds (TIPOALB of the headers, TIPO of the lines).
inline constexpr const char* kSupplierNote = "1";
inline constexpr const char* kCustomerNote = "2";
inline constexpr const char* kInvoice = "4";
inline constexpr const char* kInventory = "7";

// One instalment of an invoice: days after the invoice date and its share in %.
struct Instalment {
  int days = 0;
  double share = 0;
};

struct DocumentWork {
  std::string XTIPOALB = kCustomerNote;  // kind; fixed while the screen is open
  // The header fields the forms edit.
  base::Value XSERIE{" "};                // series letter
  base::Value XNUMALB{0.0};               // number, 0 = not given yet
  base::Value XFECHA{base::Date{}};       // date
  base::Value XCUENTA{""};                // account code (S_MAXNIVEL characters)
  base::Value XFACTURA{std::string(10, ' ')};  // invoice reference
  base::Value XDTO{0.0}, XPIVA{0.0}, XPREC{0.0};  // the edited copies of the percentages
  std::string XNOMCLI;                    // account name, shown only
  std::string XRECIBIDO = "S";            // delivered flag, derived from the lines on save
  // XBRUTO, XTOTAL, XDTO, XPIVA, XPREC, XIVAINC as the totals read them.
  DocumentTotals totals;
  // The account's defaults (VENT_ALB, LEE_PCLI).
  double XDTOLINEA = 0;  // default line discount %
  double P_DTOCLI = 0;
  double XDTOPIE = 0;
  std::string XFORMPAGO;
  double XDIA1 = 0, XDIA2 = 0;
  std::array<Instalment, 4> instalments{};
  // The DESGLOSE records of the lines loaded into dtemp (4 bytes each, in load order).
  std::string D_RECORDS;
  int INDICE = 1;         // order of ALBARAN used for browsing
  uint32_t NUMREC = 0;    // record of the document shown
  bool NUEVO = false;     // a new document is being entered
  std::string P_GRP;      // account group required
  std::string P_TITULO;   // screen title
  int P_SUBPAN = 1;       // active half of the edit screen: 1 header, 2 lines
  std::string XPRECIO = "N";  // the printed note shows prices

  std::string serie() const { return XSERIE.text_or_empty(); }
  int numalb() const { return static_cast<int>(XNUMALB.number_or_zero()); }
  base::Date fecha() const { return XFECHA.date_or_empty(); }
  std::string cuenta() const { return XCUENTA.text_or_empty(); }
  // The edited percentages into the totals (the forms edit the Value copies).
  void take_percentages() {
    totals.XDTO = XDTO.number_or_zero();
    totals.XPIVA = XPIVA.number_or_zero();
    totals.XPREC = XPREC.number_or_zero();
  }
  // The totals' percentages into the edited copies.
  void show_percentages() {
    XDTO = base::Value(totals.XDTO);
    XPIVA = base::Value(totals.XPIVA);
    XPREC = base::Value(totals.XPREC);
  }
};

// The key of a document in ALBARAN order 1 and DESGLOSE order 1: kind + series + STR(n, 6).
std::string document_key(std::string_view kind, std::string_view series, double number);

// The line editor's state, private to one run of ACT_DESG.
struct LineEditor {
  int P_LIN1 = 0, P_LIN2 = 0;  // first and last screen row of the window
  int X_NLINS = 0;             // rows in the window
  uint32_t XREGACT = 1;        // dtemp record on the first row
  int XPOSBAR = 1;             // row of the bar, 1..X_NLINS
  uint32_t P_MOVIM = 1;        // record being edited
  int EVENTO = 0;              // how the last line read ended
  int P_LIN = 0;               // screen row of the line being read
  base::Value XNUMREF, XDESCRI, XCANTIDAD, XPUNIT, XDESCUEN, XRECIB;
  std::string ONUMREF;         // the reference when the line was entered
  std::array<double, 3> P_PRE{};  // P_PRE1..P_PRE3: the alternative prices
  int P_QUEPRE = 1;            // the next one Tab offers
};

// --- lines of the document in dtemp and DESGLOSE --------------------------------------

// Loads the lines of the document into dtemp, in DESGLOSE order 1, noting their record
// numbers in D_RECORDS; XBRUTO := the sum of their nets, XTOTAL := 0.
bool CARGADTEMP(ui::Session& s, DocumentWork& doc, std::string_view kind,
                std::string_view series, double number);
// Writes dtemp back as the document's lines: the records of D_RECORDS are reused in order,
// further lines appended, old records left over deleted; every old record's stock effect is
// undone and every written line's applied.  Empty lines are dropped.  XRECIBIDO := "N" when
// a line is not delivered, else "S".  Lines carry the header's date and account.
bool GRABADTEMP(ui::Session& s, DocumentWork& doc, std::string_view kind,
                std::string_view series, double number);
// Deletes every line of a document, undoing its stock effect.
bool BORRADESG(ui::Session& s, std::string_view kind, std::string_view series, double number);
// Appends an empty line to dtemp (the account's default discount and the document's
// delivered flag) and leaves dtemp on it.
void append_empty_line(ui::Session& s, const DocumentWork& doc);

// --- the line editor ----------------------------------------------------------------------

// Runs the editor on screen rows first_row..last_row; returns 27 (cancel confirmed), 5 (F5),
// 6 (F6) or 10 (F10).  The selected work area is put back.
int ACT_DESG(ui::Session& s, DocumentWork& doc, int first_row, int last_row);
// Reads window row `row` (the current dtemp record) as one form and sets EVENTO.
void GET_DESG(ui::Session& s, DocumentWork& doc, LineEditor& ed, int row);
// The keys bound during a line read (Up, Down, PgUp, PgDn, Home, End, Tab).
void TECLASEDI(ui::Session& s, LineEditor& ed, int key);
// The reference field's check.
bool VDESGNUMRE(ui::Session& s, DocumentWork& doc, LineEditor& ed);
// Shows the line net at (P_LIN, 71); accepts.
bool VNETO(ui::Session& s, LineEditor& ed);
// The check before moving down: a description without reference is refused.
bool VALLINASI(ui::Session& s, const LineEditor& ed);
// The line variables into the current dtemp record, XBRUTO following.
void GRB_DESG(ui::Session& s, DocumentWork& doc, LineEditor& ed);
// Deletes the current dtemp record (no confirmation), packs dtemp, keeps one empty line.
void ELI_DESG(ui::Session& s, DocumentWork& doc);
// The current record of `area` (dtemp or DESGLOSE) on window row `row`, in the current
// colour; a line with a blank reference as an empty row.
void LIN_DESG(ui::Session& s, const DocumentWork& doc, const LineEditor& ed,
              table::WorkArea& area, int row);
// The empty row of the layout on window row `row`.
void BLA_DESG(ui::Session& s, const DocumentWork& doc, const LineEditor& ed, int row);
// The dtemp lines from record `first` over the window.
void VER_DESG(ui::Session& s, const DocumentWork& doc, LineEditor& ed, uint32_t first);
// The lines box from row `top` to row `bottom`, at column 1, in the kind's layout.
void PAN_DESG(ui::Session& s, const DocumentWork& doc, int top, int bottom);
// The stored lines of the document (DESGLOSE) on rows first_row..last_row, for viewing.
void VERPANDESG(ui::Session& s, const DocumentWork& doc, int first_row, int last_row);

// The printed form of the current DESGLOSE line: the values of its template variables.  The
// running totals XTIM (gross) and XDCO (gross - net) go on in `totals`.  Filling the line
// template with them belongs to the document formats.
struct PrintedLine {
  std::string XREF, XDES, XCAN, XCAN1, XCAN2, XUNI, XPUN, XPUN1, XPUN2, XPD, XPU2, XPRE, XPRB,
      XDTO;
};
struct PrintedTotals {
  double XTIM = 0, XDCO = 0;
};
PrintedLine LEEDESG(ui::Session& s, PrintedTotals& totals);
// The same as the document formats read it (printing::LineReader): the line's variables into
// `line`, the running sums XTIM and XDCO of `document` carried on.
void LEEDESG(ui::Session& s, printing::Variables& line, printing::Variables& document);

}  // namespace sales

#endif
