#ifndef STOCK_INVENTORY_H
#define STOCK_INVENTORY_H

// The inventory screen ("INVENTARIOS DE ALMACEN"): a physical count is a document of kind "7"
// stored like a delivery note, its header in ALBARAN (area 34: TIPOALB "7", SERIE, NUMALB,
// FECHA, the observations in the first 60 characters of VARIOS, no account) and one line per
// article counted in DESGLOSE (area 37: reference, description, the counted quantity),
// edited in dtemp (area 38) with the line editor of the documents.  Saving a count rebuilds
// each counted article (ARTIC, area 33) from its lines: from the count's date its stock is
// the count plus what came in and minus what went out after it.
//
// Keys: PgUp/PgDn previous/next count in the order in use, Enter edit, F3 new count, F4
// delete, F7 search (by number or by date), F8 print (through a document format of type
// "7"), F10 back to the menu.  The edit: F6 the lines (Enter on the last field of a new
// count too), F10 ends (after the whole-document check), Esc abandons every change.
//
// A save (header, lines, the rebuilt articles) and a delete are each one transaction: a
// write that fails is shown, nothing of it stays, and the count is edited again as typed.
// ACT_INVE, CON_INVE, LEE_INVE, GET_INVE, GRB_INVE, DEL_INVE, BUS_INVE and IMP_INVE leave
// ALBARAN selected.

#include <string>

#include "printing/document_print.h"
#include "sales/document_work.h"

namespace stock {

// The observations' width.
inline constexpr int kObservationsWidth = 60;

// The count on display or being entered: the document working set of kind "7" (XSERIE,
// XNUMALB, XFECHA, NUMREC, INDICE, NUEVO, D_RECORDS) and the observations.
struct InventoryNote {
  InventoryNote();
  sales::DocumentWork doc;
  std::string XOBSERV;
};

// The screen entry (menu option "3. Introducir Inventarios"): on the first count by number.
void ACT_INVE(ui::Session& s);
void CON_INVE(ui::Session& s, InventoryNote& note);
void PAN_INVE(ui::Session& s, const InventoryNote& note);
// Selects ALBARAN and reads its current count into the buffers (the last one when none is
// current), with its lines into dtemp when `with_lines`.
void LEE_INVE(ui::Session& s, InventoryNote& note, bool with_lines);
void VER_INVE(ui::Session& s, InventoryNote& note);
// The buffers of a new count (the default series of inventories, number 0, today's date,
// blank observations); dtemp emptied.
void BOR_INVE(ui::Session& s, InventoryNote& note);
// The edit of header and lines: kCancel (Esc) or kFinish (the count checked).  Leaves
// ALBARAN selected, in order INDICE, on record NUMREC.
sales::EditEnd GET_INVE(ui::Session& s, InventoryNote& note);
// Saves the count in one transaction (appended when NUEVO, else record NUMREC rewritten) with
// its lines; NUMREC := its record.  A failed write is a base::WriteError with nothing written.
void GRB_INVE(ui::Session& s, InventoryNote& note);
// GRB_INVE; after a failed write the error box, the buffers as typed, and false.
bool save_inventory(ui::Session& s, InventoryNote& note);
// Asks, then deletes the count shown with its lines in one transaction (the articles rebuilt
// from the lines that remain); ALBARAN on the next count, or the last one.
void DEL_INVE(ui::Session& s, InventoryNote& note);
// The search box; false after Esc.
bool BUS_INVE(ui::Session& s, InventoryNote& note);
// Prints the count shown through a document format of type "7" (the choice among several,
// the device) and its lines; false when nothing was printed: no count shown, no format of
// the type, the choice or the device left with Esc.
bool IMP_INVE(ui::Session& s, InventoryNote& note);
// The template variables of the count: XALB, XFEC, XTFEC, XOBS (and XTIM, XDCO at 0).
printing::Variables inventory_variables(const InventoryNote& note);

}  // namespace stock

#endif
