#ifndef MASTERS_ENTITY_LISTINGS_H
#define MASTERS_ENTITY_LISTINGS_H

// The entity listings (F2 on the customer screen): the type (1 the entities' data, 2 their
// sales or purchases), the order (1 by code, 2 by name) and the parameters (a range of codes,
// with order 2 a range of names, with type 2 a period); Esc goes back one step, and after a
// listing the parameters come again with the same values.  Tables: CLIENTES (area 6, order 1
// CUENTA, order 2 NOMBRE), ALBARAN (area 34, order 2 "tipoalb+entidad+serie+str(numalb,6)")
// for the statistics.
//
// The layout depends on the device: on the screen one line per entity; on a printer (or a
// file) type 1 prints four lines per entity (address and payment terms, company name and
// town, tax id and shares, a blank line) in a wider layout.  The statistics of an entity
// add the TOTAL of its supplier notes (supplier group) or of its customer notes and cash
// invoices (customer group; an invoice of notes is not counted again), in the period and in
// all.  This listing runs to its end: Esc is not looked for between entities.

#include <string>

#include "platform/base/value.h"

namespace ui {
class Session;
}

namespace masters {

struct EntityListing {
  int P_TIPO = 0;   // 1 informative, 2 statistics
  int P_ORDEN = 0;  // 1 by code, 2 alphabetical
  base::Value P_NUM1{std::string()}, P_NUM2{std::string()};  // codes (S_MAXNIVEL wide)
  // Names, as wide as NOMBRE: a name typed by the look-up fills its field exactly.
  base::Value P_NOM1{std::string(35, ' ')}, P_NOM2{std::string(35, ' ')};
  base::Value XFEC1{base::Date{}}, XFEC2{base::Date{}};  // the period of type 2
  base::Value P_VAL1{std::string()}, P_VAL2{std::string()};  // the range of the order
};

// The entry from the customer screen.  CLIENTES is left selected.
void LIS_CLIE(ui::Session& s);
// The menus: the choice, 0 after Esc.
int LISTIPO(ui::Session& s, EntityListing& l);
int LISORDEN(ui::Session& s, EntityListing& l);
// The parameter form; false after Esc.
bool LISPARAMS(ui::Session& s, EntityListing& l);
// The listing on the open print job; returns the number of entities listed.
long LISEJEC(ui::Session& s, EntityListing& l);
// The lines of the current CLIENTES record into INFO.
void CAR_CLIE(ui::Session& s, const EntityListing& l);
void CAR_CLI2(ui::Session& s);
void CAR_CLI3(ui::Session& s);
void CAR_CLI4(ui::Session& s);

}  // namespace masters

#endif
