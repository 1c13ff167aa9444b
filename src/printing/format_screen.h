#ifndef PRINTING_FORMAT_SCREEN_H
#define PRINTING_FORMAT_SCREEN_H

// The document format screen ("DEFINICION DE FORMULARIOS", Utilidades -> 1.): one card per
// format of FORMUL (area 91, order 1 "TIPO+NOMBRE"): its name, document type, lines per page
// and its text, shown in the window of rows 7 to 21.  The format list is rebuilt when the
// screen closes.
//
// Keys of the command loop: PgDn/PgUp next/previous card (stopping at the last and the
// first), Enter edit the card shown, F3 a new format, Shift-F3 a new format copied from the
// one shown (both written after "Confirme formulario (S/N)"), F4 delete after "Confirme baja
// (S/N)", F7 pick a format from the record browser, F10 back.  The edit goes between two
// zones, the data (name, type, lines) and the text: F10 ends it and writes (a type that is
// not one of the five is refused first, even when its field was not visited), Esc abandons
// the card, any other key that ends a zone (F5, F6, Enter on the last field) goes to the
// other.
// F1 on the type shows the five types; F1 in the text lists the placeholder and attribute
// codes of "codigos.ext" and types the one chosen.
//
// Owns XNOMBRE, XTIPO, XLINEAS, XFORMUL (the edit buffer), NUMREC and NUEVO; the card shown
// last is remembered for the run (FormatScreenMemory).

#include <cstdint>
#include <string>

#include "platform/base/value.h"

namespace ui {
class Session;
}

namespace printing {

struct FormatScreen {
  base::Value XNOMBRE{std::string(20, ' ')};
  base::Value XTIPO{std::string(" ")};
  base::Value XLINEAS{0.0};
  std::string XFORMUL;
  uint32_t NUMREC = 0;  // the card shown
  bool NUEVO = false;   // a new card is being entered
  int INDICE = 0;       // the browser's search order
  bool text_damaged = false;  // the card's text could not be read (a damaged memo file)
};

// The card shown last (Session::state), 0 before the first.
struct FormatScreenMemory {
  uint32_t last_shown = 0;
};

// Entry from the menu: opens FORMUL, runs the command loop, closes it and rebuilds the format
// list.
void ACT_FORM(ui::Session& s);
void CON_FORM(ui::Session& s, FormatScreen& scr);
void PAN_FORM(ui::Session& s);
void VER_FORM(ui::Session& s, const FormatScreen& scr);
// The current record into the buffer (remembered as the card shown).
void LEE_FORM(ui::Session& s, FormatScreen& scr);
// The edit of both zones; returns the key that ended it (27 Esc, 10 F10).
int GET_FORM(ui::Session& s, FormatScreen& scr);
// Writes the buffer into the current record, as one save.
void GRB_FORM(ui::Session& s, const FormatScreen& scr);
// The type field's check: F1 offers the types, else one of "12347" (true accepts).
bool VTIPO(ui::Session& s, const base::Value& tipo);

}  // namespace printing

#endif
