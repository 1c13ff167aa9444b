#ifndef SALES_DOCUMENT_WORK_H
#define SALES_DOCUMENT_WORK_H

// The working set of the document being shown or edited (delivery notes now; invoices and
// inventory counts share it), and the few names every document routine uses: the kinds, the
// key of a document, the work areas of the document tables.
//
// The working set is typed: a number is a double and a date a base::Date from the form to the
// table.  The header form edits copies of these (delivery_notes.cpp) and its checks work on
// the working set itself.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "data/records.h"
#include "platform/base/dates.h"
#include "sales/totals.h"

namespace table {
class WorkArea;
}
namespace ui {
class Session;
}

namespace sales {

using data::DocumentKind;

// The kind's stored letter ("2") and whether a stored TIPOALB / TIPO is that kind.
inline std::string kind_text(DocumentKind k) { return data::stored(k); }
inline bool is_kind(std::string_view stored, DocumentKind k) {
  return stored.size() == 1 && stored[0] == static_cast<char>(k);
}
// Delivery notes (supplier or customer).
inline bool is_note(DocumentKind k) {
  return k == DocumentKind::kSupplierNote || k == DocumentKind::kCustomerNote;
}

// The number of a document: 1 to 999999 (the six digits of NUMALB).
inline constexpr double kMaxDocumentNumber = 999999;

// How the edit of a document (the header form, the line editor) ended: the codes the
// callers act on.
enum class EditEnd : int {
  kCancel = 27,  // Esc (in the lines: the cancel confirmed)
  kHeader = 5,   // F5: to the header
  kLines = 6,    // F6: to the lines
  kFinish = 10,  // F10
};

// One instalment of an invoice: days after the invoice date and its share in %.
struct Instalment {
  int days = 0;
  double share = 0;
};

struct DocumentWork {
  DocumentKind XTIPOALB = DocumentKind::kCustomerNote;  // fixed while the screen is open
  std::string XSERIE = " ";                // series letter
  double XNUMALB = 0;                      // number, 0 = not given yet
  base::Date XFECHA;                       // date
  std::string XCUENTA;                     // account code (S_MAXNIVEL characters)
  std::string XFACTURA = std::string(10, ' ');  // invoice reference
  std::string XNOMCLI;                     // account name, shown only
  std::string XRECIBIDO = "S";             // delivered flag, derived from the lines on save
  // XBRUTO, XTOTAL, XDTO, XPIVA, XPREC, XIVAINC.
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
};

// The key of a document in ALBARAN order 1 and DESGLOSE order 1: kind + series + STR(n, 6).
std::string document_key(DocumentKind kind, std::string_view series, double number);

// The last note shown per kind, for the life of the program (LEE_PCLI stores it; none at
// first).  One per Session: remembered_notes(s).
struct RememberedNotes {
  std::map<DocumentKind, uint32_t> last_record;
};
RememberedNotes& remembered_notes(ui::Session& s);

// The work areas of the document tables, none of them selected by these: ALBARAN (34),
// DESGLOSE (37), dtemp (38), CLIENTES (6), ARTIC (33).  Each is checked against its record
// the first time it is reached after its table was opened; a table that is not open is a
// base::RuntimeError.  The *_if forms give nullptr for a table that is not open.
table::WorkArea& albaran_area(ui::Session& s);
table::WorkArea& desglose_area(ui::Session& s);
table::WorkArea& dtemp_area(ui::Session& s);
table::WorkArea& clientes_area(ui::Session& s);
table::WorkArea& artic_area(ui::Session& s);
table::WorkArea* artic_area_if(ui::Session& s);
table::WorkArea* desglose_area_if(ui::Session& s);

// Selects ALBARAN and returns it.
table::WorkArea& select_albaran(ui::Session& s);

}  // namespace sales

#endif
