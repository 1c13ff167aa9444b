#ifndef MASTERS_CUSTOMERS_H
#define MASTERS_CUSTOMERS_H

// The customer and supplier file ("FICHERO DE CLIENTES Y PROVEEDORES"): one maintenance
// screen over CLIENTES (work area 6, order 1 CUENTA, order 2 NOMBRE), the name of an entity
// for other screens and the one-line address of a postcode, town and province.
//
// Keys of the command loop: PgUp/PgDn previous/next record (stopping at the first and the
// last), Enter edit the record shown, F2 listings (LIS_CLIE) and F8 labels (ETI_CLIE; the
// screen then shows the last entity printed), F3 add, F4 delete, F7 search (the record browser, by code or name), F10 back to the menu.
// The form: F10 accepts, Esc abandons.  A save checks the code and the name again; a refused
// value or a write that fails brings the form back with what was typed.
//
// Customers and suppliers are told apart only by their account group (S_GRPCLIE,
// S_GRPPROV): the first characters of the code.  The screen edits the first S_MAXNIVEL
// characters of CUENTA.
//
// The routines of the screen (ACT_CLIE ... VCUENTA) select area 6 and leave it selected;
// FENTIDAD and ENTTIENEDO put back the area that was selected.

#include <cstdint>
#include <string>
#include <string_view>

#include "data/records.h"
#include "platform/base/value.h"

namespace ui {
class Session;
}

namespace masters {

// The edit buffer: one value per field of the form, named "X" + field name, of the field's
// type (XCUENTA holds the entity code, the first S_MAXNIVEL characters of CUENTA).
struct CustomerWork {
  base::Value XCUENTA, XNOMBRE, XRASOCIAL, XDIREC, XMUNICIPIO, XCODPOST, XPROVIN, XTELEF, XFAX,
      XTELEX, XCIF, XFORMPAGO, XDPAGO_1, XDPAGO_2, XPCONTADO, XP30DIAS, XP60DIAS, XP90DIAS,
      XDTOLINEA, XDTOPIE, XDTOFAC;
};

// The state of the customer screen, private to it and its routines.
struct CustomerScreen {
  CustomerWork x;
  bool NUEVO = false;    // a new record is being entered
  uint32_t NUMREC = 0;   // the record shown (0 for a new one)
  int INDICE = 1;        // the order: 1 code, 2 name (the browser may change it)
  int ULTTECLA = 0;      // the last key of the command loop
  int P_TECLA = 0;       // the key that ended the last form (ULTIMATEC)
};

// Entry from the main menu: area 6, order 1, and the command loop.
void ACT_CLIE(ui::Session& s);
void CON_CLIE(ui::Session& s, CustomerScreen& scr);
// The labels of the screen.
void PAN_CLIE(ui::Session& s);
// The current record into the buffer (XCUENTA its first S_MAXNIVEL characters), NUMREC :=
// the record number.
void LEE_CLIE(ui::Session& s, CustomerScreen& scr);
// Shows the buffer in its fields; with `edit` runs the form (F1 and F10 active), notes its
// ending key in P_TECLA and puts area 6 back on order INDICE and record NUMREC.
void GET_CLIE(ui::Session& s, CustomerScreen& scr, bool edit = true);
// The checks of the form again, before a save: the code (VCUENTA) and the name (VNOMBRE).
// False (the refusal shown) when one fails.
bool VAL_CLIE(ui::Session& s, CustomerScreen& scr);
// The buffer into the record NUMREC, or into a new record appended whole when NUEVO, in one
// transaction.  False when a write failed (shown; nothing of the save stays).
bool GRB_CLIE(ui::Session& s, CustomerScreen& scr);
// The blank buffer of a new record (NUMREC 0, the table past its last record).
void BOR_CLIE(ui::Session& s, CustomerScreen& scr);
// Deletes the record shown after "Confirme borrado de la entidad (S/N)" (preceded by "La
// entidad tiene documentos." when a document names it); the screen goes on with the next
// record, or the last one when it was the last.
void DEL_CLIE(ui::Session& s, CustomerScreen& scr);
// The record browser over the entities by code and name; true when it was shown.
bool BUS_CLIE(ui::Session& s, CustomerScreen& scr);

// Validations of the code and name fields (true accepts; a refusal is shown in the
// validation error box).
bool VCUENTA(ui::Session& s, CustomerScreen& scr, std::string_view code);
bool VNOMBRE(ui::Session& s, std::string_view name);

// True when a document (delivery note or invoice) names the account `code`.  The selected
// work area and ALBARAN's order and record are put back.
bool ENTTIENEDO(ui::Session& s, std::string_view code);

// Previous / next record of the selected table, staying on the first / last one.
void ANT_CONT(ui::Session& s);
void SIG_CONT(ui::Session& s);

// The name of the entity `code` (blank when there is none); 30 blanks for a blank code.  The
// selected work area is put back.
std::string FENTIDAD(ui::Session& s, std::string_view code);
// One address line of the non-blank parts, each trimmed: "28013-MADRID,MADRID".
std::string FPROVINCIA(std::string_view postcode, std::string_view town,
                       std::string_view province);

}  // namespace masters

#endif
