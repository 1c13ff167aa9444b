#ifndef PRINTING_PRINTER_SCREEN_H
#define PRINTING_PRINTER_SCREEN_H

// The printer table screen ("IMPRESORAS DEFINIDAS PARA LA APLICACION"): one card per
// printer of `impres` (area 95, order 1 NUMERO).  The device list is rebuilt when it closes.
//
// Keys of the command loop: PgDn/PgUp next/previous card (stopping at the last and the
// first), Enter edit the card shown, F3 add (the number proposed is the one shown), F4 delete
// after "Confirme baja (S/N)", F7 pick a card from the record browser, F10 back.  The form:
// F1 on the type or connector shows its list, F10 accepts, Esc abandons the card.  A save
// checks the number, type and connector again; a refused value or a write that fails brings
// the form back with what was typed.
//
// Owns XNUMERO, XNOMBRE, XTIPO, XCONECTOR, XCOLUMNAS, XLINEAS (the edit buffer), NUMREC and
// NUEVO.  COLA is kept in the table and neither shown nor written here.  The routines of the
// screen select area 95 and leave it selected.

#include <cstdint>

#include "platform/base/value.h"

namespace ui {
class Session;
}

namespace printing {

// The edit buffer: one value per field shown, named "X" + field name, of the field's type.
struct PrinterWork {
  base::Value XNUMERO, XNOMBRE, XTIPO, XCONECTOR, XCOLUMNAS, XLINEAS;
};

struct PrinterScreen {
  PrinterWork x;
  uint32_t NUMREC = 0;  // the card shown
  bool NUEVO = false;   // a new card is being entered
  int INDICE = 1;       // the browser's search order
  bool escaped = false;  // the last form was left with Esc
};

// Entry from the menu: opens the table (nothing happens when it cannot be opened), runs the
// command loop, closes it and rebuilds the device list.
void ACT_IMPR(ui::Session& s);
void CON_IMPR(ui::Session& s, PrinterScreen& scr);
void PAN_IMPR(ui::Session& s);
void VER_IMPR(ui::Session& s, PrinterScreen& scr);
// Runs the form over the buffer.
void GET_IMPR(ui::Session& s, PrinterScreen& scr);
// The checks of the form again, before a save; false (the refusal shown) when one fails.
bool VAL_IMPR(ui::Session& s, PrinterScreen& scr);
// The buffer into the card NUMREC, or into a new card appended whole when NUEVO, in one
// transaction.  False when a write failed (shown; nothing stays).
bool GRB_IMPR(ui::Session& s, PrinterScreen& scr);

// The validations of the number, type and connector fields (true accepts).
bool VNUM_IMPR(ui::Session& s, PrinterScreen& scr, const base::Value& numero);
bool VTIPO_IMPR(ui::Session& s, const base::Value& tipo);
bool VCONEC_IMP(ui::Session& s, const base::Value& conector);

}  // namespace printing

#endif
