#ifndef STOCK_MOVEMENT_LISTINGS_H
#define STOCK_MOVEMENT_LISTINGS_H

// The four movement listings of the journal (F2): by reference and date (DESGLOSE order 2,
// a page and a total block per article), by date (order 3), by document (order 1, one type
// of movement, a range of series and numbers) and by account and date (order 4, a page and a
// total block per account).  Each is a listing of the report engine between ACTIVAIMP and
// APAGAIMP: the wide legend on a printer (and the PDF and spreadsheet devices), the narrow
// one on the screen.
//
// A listing reads only the movements of its range: it seeks the first key of the range
// (of each article or account: its reference or account with the first date) and leaves at
// the first key past it, so a small range of a big table costs a few index steps.  Esc
// between lines stops it: the open group prints its totals (or the listing its total
// block) and the job ends as always.
//
// The listing screen keeps its conditions and the last order chosen while it is open.
// Nothing here writes to any table; DESGLOSE keeps its order and record.

#include <cstdint>
#include <string>
#include <string_view>

#include "data/records.h"
#include "platform/base/dates.h"

namespace ui {
class Session;
}

namespace stock {

// The types of movement (DESGLOSE.TIPO) the listings take, and their look-up texts.
inline constexpr const char* kMovementTypes = "1247";
inline constexpr const char* kMovementTypeTexts[] = {
    "1-Pedidos a Proveedores       ", "2-Pedidos de Clientes         ",
    "4-Facturas                    ", "7-Inventarios                 "};

// The pending/received choice.
enum class PendingChoice : char { kPending = 'P', kReceived = 'R', kAll = 'T' };

// The conditions of the listing screen.
struct ListingConditions {
  int P_ORDEN = 1;                 // listing 1-4
  std::string P_REF1, P_REF2;      // article references (15 wide)
  base::Date P_FEC1, P_FEC2;       // dates
  double P_NUM1 = 0, P_NUM2 = 999999;  // document numbers
  std::string P_SER1 = " ", P_SER2 = "Z";  // series
  std::string P_CLI1, P_CLI2;      // accounts (S_MAXNIVEL wide)
  std::string P_FILTROTI = "1247";  // the types of listings 1, 2 and 4
  std::string XTIPO = " ";         // the one type of listing 3
  std::string P_SOLOPEND = "T";    // PendingChoice
  base::Date P_FECHABAL;           // "Fecha del listado" (asked; no listing uses it)
  std::string P_RESU = "N";        // "Listado Resumido" (asked; no listing uses it)
  std::string XFILTRO;             // the types in force
  std::string P_ALB1, P_ALB2;      // listing 3: the first and last document, "A/   123"
};

// The conditions on entry to the listing screen: every article, account, series and number,
// the types "1247", pending and received, and every date the two-digit years can name (the
// first and last day of the window of years, see first_window_date).
ListingConditions default_conditions(ui::Session& s);
// The first and last day of the hundred years a two-digit year is read in (in 2026:
// 01-01-1976 and 31-12-2075).
base::Date first_window_date();
base::Date last_window_date();

// What a listing did: movements read from DESGLOSE, lines printed, stopped by Esc.
struct ListingRun {
  uint64_t read = 0;
  uint64_t printed = 0;
  bool stopped = false;
};

// The listing screen (F2 of the journal): the order, then the conditions again and again
// until Esc, which goes back to the order; Esc there leaves.  DESGLOSE selected afterwards.
void LIS_MOVI(ui::Session& s);
// The frame of the listing screen.
void PAN_LIST(ui::Session& s);
// The choice of order (P_ORDEN); false after Esc.
bool SEL_TIPO(ui::Session& s, ListingConditions& c);
// The conditions of the order chosen, then the device and the listing; false after Esc in
// the conditions, true after a listing was printed or the device choice was left.
bool SEL_COND(ui::Session& s, ListingConditions& c);

// The listings themselves, on the job already started; XFILTRO (and for listing 3 P_ALB1 and
// P_ALB2) as SEL_COND sets them.
ListingRun LIS_MOV1(ui::Session& s, const ListingConditions& c);
ListingRun LIS_MOV2(ui::Session& s, const ListingConditions& c);
ListingRun LIS_MOV3(ui::Session& s, const ListingConditions& c);
ListingRun LIS_MOV4(ui::Session& s, const ListingConditions& c);

// The pending/received condition alone: with "P" a received supplier or customer line fails,
// with "R" a pending one; lines of other types always pass.
bool FILTROREC(const ListingConditions& c, const data::DesgloseRecord& l);
// FILTROREC, and the line's type is one of XFILTRO and of "1247".
bool FALM_TIPO(const ListingConditions& c, const data::DesgloseRecord& l);

}  // namespace stock

#endif
