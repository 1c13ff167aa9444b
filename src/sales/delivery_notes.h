#ifndef SALES_DELIVERY_NOTES_H
#define SALES_DELIVERY_NOTES_H

// The delivery-note screen: one program for supplier notes ("ALBARANES DE PROVEEDOR", kind
// "1", accounts of the supplier group) and customer notes ("ALBARANES DE CLIENTES", kind
// "2", accounts of the customer group), over ALBARAN (area 34, five orders by number,
// account + number, date, account + date, account + invoice), its lines in DESGLOSE through
// dtemp (document_lines.h, line_editor.h), CLIENTES (area 6) and ARTIC (area 33).
//
// Keys of the command loop: PgUp/PgDn previous/next note of the kind in the order in use,
// Enter edit (not a customer note already invoiced), F3 new note, F4 delete (not an invoiced
// customer note), F7 search (five ways), F8 print (through the document formats), F2
// listings (document_listings.h; afterwards the screen shows the last note they read), F10
// back to the menu.  The edit: F5 the header, F6 the lines, F1 the account or article
// list, F10 ends (after the whole-note check), Esc abandons every change.
//
// A save (header, lines, their stock effect) and a delete are each one transaction: a write
// that fails is shown, nothing of it stays, and the note is edited again as it was typed.
//
// Also the navigation and checks that the invoice and inventory screens share: SIG_ALBA ...
// VENT_ALB, over the working set of the caller.

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "sales/document_work.h"

namespace sales {

// Menu entries.
void ACT_PPRO(ui::Session& s);
void ACT_PCLI(ui::Session& s);
// The screen of kind `kind` (a supplier or customer note), positioned as ACT_PPRO/ACT_PCLI do.
void delivery_note_screen(ui::Session& s, DocumentKind kind);

void CON_PCLI(ui::Session& s, DocumentWork& doc);
void PAN_PCLI(ui::Session& s, const DocumentWork& doc);
void VER_PCLI(ui::Session& s, DocumentWork& doc);
// Selects ALBARAN and reads its current note into the working set (with its lines into dtemp
// when `with_lines`); remembers its record for the kind.
void LEE_PCLI(ui::Session& s, DocumentWork& doc, bool with_lines = false);
// The blank working set of a new note; dtemp emptied.
void BOR_PCLI(ui::Session& s, DocumentWork& doc);
// The edit of header and lines; kCancel (Esc) or kFinish (F10, the note checked).  Leaves
// ALBARAN selected, in order INDICE, on record NUMREC.
EditEnd GET_PCLI(ui::Session& s, DocumentWork& doc);
// Saves the note in one transaction: its lines and their stock effect, then the header
// (appended whole when NUEVO, else record NUMREC rewritten); NUMREC := the header's record.
// Leaves ALBARAN selected on it.  A failed write is a base::WriteError with nothing written.
void GRB_PCLI(ui::Session& s, DocumentWork& doc);
// GRB_PCLI; after a failed write the error box, the working set as it was before, and false.
bool save_note(ui::Session& s, DocumentWork& doc);
// Deletes the note shown with its lines and their stock effect, in one transaction; ALBARAN
// selected afterwards, on the next note of the kind.
void DEL_PCLI(ui::Session& s, DocumentWork& doc);
// The search box; false after Esc.
bool BUS_PCLI(ui::Session& s, DocumentWork& doc);
// Prints the current note through a document format of its kind (none: nothing, no message)
// on the device the user chooses (ALBARAN selected afterwards).
void IMP_PCLI(ui::Session& s, DocumentWork& doc);
// The template variables of the note in the working set (XCUE, XNOM ... XTIM).
std::map<std::string, std::string, std::less<>> note_variables(ui::Session& s,
                                                                DocumentWork& doc);

// Navigation within the kind XTIPOALB in the current order of ALBARAN (selected).
bool SIG_ALBA(ui::Session& s, const DocumentWork& doc);
bool ANT_ALBA(ui::Session& s, const DocumentWork& doc);
bool TOPALB(ui::Session& s, const DocumentWork& doc);
bool BOTALB(ui::Session& s, const DocumentWork& doc);
bool FINALB(ui::Session& s, const DocumentWork& doc);
bool BOFALB(ui::Session& s, const DocumentWork& doc);
bool DELEALB(ui::Session& s);

// Checks of the series and number fields (on leaving them) and of the whole document (F10:
// the number and the account again, as their fields check them).  ALBARAN keeps its order
// INDICE; the selection is not changed.
bool VSER_ALB(ui::Session& s, DocumentWork& doc);
bool VNUM_ALB(ui::Session& s, DocumentWork& doc);
bool VAL_ALBA(ui::Session& s, DocumentWork& doc);
// The account field of a document: VENTIDAD, then the account's defaults into the working
// set and its name at (row, column).
bool VENT_ALB(ui::Session& s, DocumentWork& doc, std::string_view code, bool check,
              std::string_view group, int column = 23, int row = 4);

// --- shared by the document screens (notes, invoices) --------------------------------------

// The account `code` in CLIENTES (order 1): its record, blank when there is none.  CLIENTES
// keeps its place.
data::ClientesRecord account_of(ui::Session& s, std::string_view code);
// Writes `text` in the data colour (entry 5).
void show_data(ui::Session& s, int row, int col, std::string_view text);
// A key of a screen whose routine is not there: the report the menu gives for an option
// without its routine.
[[noreturn]] void routine_not_defined(std::string_view routine);
// The edit of a document (`edit`) and, after `question` is answered "S", its save (`save`,
// false after a write that failed), repeated until saved; false when the edit was abandoned
// or the save not confirmed.
bool edit_and_save(ui::Session& s, std::string_view question,
                   const std::function<EditEnd()>& edit, const std::function<bool()>& save);
// The search box from (9, left) to (19, 70), its title centred on row 10 and the options at
// column 22 from row 12: the option chosen, 0 after Esc.  In the current colour context the
// caller keeps.
int search_choice(ui::Session& s, int left, std::string_view title,
                  std::span<const char* const> options);
// Deletes the document of ALBARAN's record `record` in one transaction (`work` deletes the
// header and what belongs to it).  A write that fails: the error box, ALBARAN back on the
// record, false.  Otherwise ALBARAN selected, in order INDICE, on the next document of the
// kind.
bool delete_document(ui::Session& s, const DocumentWork& doc, uint32_t record,
                     const std::function<void()>& work);

}  // namespace sales

#endif
