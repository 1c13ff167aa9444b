#ifndef STOCK_JOURNAL_H
#define STOCK_JOURNAL_H

// The movement journal ("Diario de Movimientos"): every line of every stored document
// (DESGLOSE, area 37) is a stock movement, and this screen shows them seventeen at a time,
// in whatever order DESGLOSE is in (the order a search sets stays until another search or
// another part of the program changes it), with the account of the movement under the bar
// (CLIENTES, area 6) on the message line.  Nothing here writes to any table.
//
// Keys: Up/Down the bar (the window scrolls at its ends), PgUp/PgDn seventeen movements back
// or on from the bar's (the first / last at most), Home/End the first / last movement on the
// top line, F2 the movement listings (movement_listings.h), F7 the search (by document,
// reference + date, date, account + date), F10 back to the menu.
//
// The window is drawn from its top record by stepping through the index in use, so opening,
// paging and searching cost a few index steps whatever the size of the table.  ACT_MOVI
// leaves DESGLOSE selected.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/records.h"

namespace ui {
class Session;
}

namespace stock {

// Lines of the window and the screen row of its first line.
inline constexpr int kJournalLines = 17;
inline constexpr int kJournalFirstRow = 5;

// The journal's window: the record on its top line, the bar's line (1-17), and the records
// shown on each line as last drawn (0 past the end of the table).
struct JournalWindow {
  uint32_t top = 1;
  int bar = 1;
  std::array<uint32_t, kJournalLines> shown{};
  // The record under the bar (0 when the table is empty).
  uint32_t bar_record() const { return shown[static_cast<std::size_t>(bar - 1)]; }
};

// The screen entry (menu option "4. Diario de Movimientos").
void ACT_MOVI(ui::Session& s);
// The frame of the screen, its title and its key help.
void PAN_MOVI(ui::Session& s);
// The seventeen lines from the window's top record, the bar's in its colour with the
// account's name on the message line; notes the records shown.  DESGLOSE is left on the
// bar's record.
void show_journal(ui::Session& s, JournalWindow& w);
// One journal key on the window (the keys above but F2, F7 and F10); true when it moved
// anything.  DESGLOSE must be selected.
bool move_journal(ui::Session& s, JournalWindow& w, int key);
// The search box over the movement `at` (the one under the bar): DESGLOSE positioned by a
// soft seek on the order of the search, which stays selected; false (nothing moved) after
// Esc in its menu.
bool BUSQUEDA(ui::Session& s, const data::DesgloseRecord& at);
// NOMBRE of the account `code` in CLIENTES (order 1), blank when there is none; DESGLOSE
// selected afterwards.
std::string NOMCLIMOV(ui::Session& s, std::string_view code);
// The 80 columns of one journal line.
std::string journal_line(const data::DesgloseRecord& l);
// The type look-up of the movement-type fields: on F1, the four types in a choice box
// ("Seleccione Tipo:"), the chosen one's code typed into the field, false; otherwise true.
bool VFIL_MOVI(ui::Session& s);

}  // namespace stock

#endif
