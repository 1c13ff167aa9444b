#ifndef MASTERS_ARTICLE_LISTINGS_H
#define MASTERS_ARTICLE_LISTINGS_H

// The article listings (F2 on the article screen): a chain of three steps, the type of
// listing, its order and its parameters (Esc goes back one step), and after a listing the
// parameters again with the same values.  Tables: ARTIC (area 33, order 1 REFEREN, order 2
// UPPER(DESCRIP)), DESGLOSE (area 37, order 2 "numref+dtoi(fecha)") for the period figures.
//
// The five types:
//   1 "LISTADO DE ARTICULOS DE ALMACEN"   the three sale and three purchase prices
//   2 "LISTA DE PRECIOS"                  the three sale prices
//   3 "INVENTARIO VALORADO DE ALMACEN"    stock, average issue price, average cost (or the
//                                         first purchase price when the article has no
//                                         cost yet) and the stock at that cost, totalled
//   4 "ESTADISTICAS DE VENTAS"            stock, issued in the period and in all, the values
//   5 "ESTADISTICAS DE ALMACEN"           stock, received and issued in the period, pending
// Types 3 to 5 may be printed in summary ("R": the header and the totals only).  The walk
// reads the articles of the range through the order chosen, and for types 4 and 5 only the
// lines of each article inside the period; Esc between articles ends it with its totals.

#include <string>
#include <string_view>

#include "platform/base/value.h"

namespace ui {
class Session;
}

namespace masters {

// The state of one use of the listings, kept from one listing to the next while the screen
// is open.
struct ArticleListing {
  int P_TIPO = 0;   // 1 to 5, 0 none chosen yet
  int P_ORDEN = 0;  // 1 by reference, 2 alphabetical
  base::Value P_REF1{std::string(15, ' ')}, P_REF2{std::string(15, ' ')};
  base::Value P_NOM1{std::string(40, ' ')}, P_NOM2{std::string(40, ' ')};
  base::Value P_FEC1{base::Date{}}, P_FEC2{base::Date{}};  // the period (types 4 and 5)
  base::Value P_CERO{"S"};    // type 3: "S" leaves out the articles without stock
  base::Value P_MINIMO{"N"};  // "S": only the articles below their minimum stock
  base::Value P_DESG{"D"};    // "D" one line per article, "R" the totals only
  double P_FACTOR = 1;        // multiplier of the stock in type 3
  double XSTOCK = 0;          // the stock of the article being listed
};

// The movements of an article in the period.
struct PeriodFigures {
  double received = 0, received_value = 0;  // lines of supplier notes
  double issued = 0, issued_value = 0;      // lines of customer notes and invoices
};

// The entry from the article screen.  ARTIC is left selected.
void LIS_ARTI(ui::Session& s);
// The menus of the type and of the order: the choice (P_TIPO, P_ORDEN), 0 after Esc.
int LISTIPO(ui::Session& s, ArticleListing& l);
int LISORDEN(ui::Session& s, ArticleListing& l);
// The parameter form of the type and order chosen; false after Esc.
bool LISPARAMS(ui::Session& s, ArticleListing& l);
// The listing on the open print job: titles and columns of the type, the walk, the totals.
// Returns the number of articles added to the totals.
long LISEJEC(ui::Session& s, ArticleListing& l);
// The line of the current ARTIC record into INFO (and XSTOCK).
void CAR_ARTIC(ui::Session& s, ArticleListing& l);
// The figures of the lines of `reference` dated inside the period P_FEC1..P_FEC2.  ARTIC is
// selected afterwards.
PeriodFigures LISACPER(ui::Session& s, const ArticleListing& l, std::string_view reference);

}  // namespace masters

#endif
