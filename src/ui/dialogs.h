#ifndef UI_DIALOGS_H
#define UI_DIALOGS_H

// The dialogs every screen uses: the standard screen frame, the message line and the
// key-help lines, the confirmation box, the error boxes, the start-up failure exit, the pick
// list and centred text.  The boxes restore exactly the screen they covered.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace base {
class Error;
}

namespace ui {

class Session;

// Thrown to end the program (the start-up failure exit); main catches it and exits with
// `exit_code`.  Not a std::exception, so no protected block takes it for a run-time error.
struct ProgramEnd {
  int exit_code = 0;
};

// Clears the screen in entry 1 (default colour), draws the double frame (1, 0)-(22, 79) and
// the "ZOL" mark at (1, 75): "ZO" in R/W and "L" in B/W in colour mode when the marker file
// "BN" is absent from the drive root, else W+/N and W/N.  Ends in entry 8 (W+/N).
bool BORRAPAN(Session& s);

// Clears row 0 and writes `text` at (0, 0) in `colour`; the colour is put back afterwards.
bool MENSAJE(Session& s, std::string_view text, std::string_view colour);
// MENSAJE in entry 6 (default colour).
bool PRINTMENS(Session& s, std::string_view text);

// Select entry 6 (default colour) and clear rows 23 and 24 (BOR2FINAL: row 24), leaving the
// cursor at (24, 0).
bool BORFINAL(Session& s);
bool BOR2FINAL(Session& s);

// Shows `text` in a centred message box (entry 6, no sound), with the cursor hidden, and
// reads keys until the upper-cased character of one is among `keys`; removes the box and
// returns that character.  Keys that are no character are ignored.  Empty `keys`: "" at once.
std::string CONFIRMA(Session& s, std::string_view text, std::string_view keys);
// The same question in several lines, each centred in the box.
std::string CONFIRMA(Session& s, const std::vector<std::string>& lines, std::string_view keys);

// The validation error box: W/R (monochrome W+/N), single frame (4, 5)-(21, 75), the text
// word-wrapped in rows 5-20, columns 10-70 (CR LF starts a new line), the type-ahead
// cleared, one key awaited, then the region, the colour and the cursor put back.  Returns
// false, so that it can be the result of a validation.
bool ZOLERRORB(Session& s, std::string_view text);
// The same box in entry 7 (monochrome W+/N), without clearing the type-ahead; the key that
// closed it stays the last key.  `extra` is not used.  Returns false.
bool ERROR(Session& s, std::string_view text, std::string_view extra = {});
bool ERRORBOX(Session& s, std::string_view text, std::string_view extra = {});

// The system's text of an operating-system error code, in Spanish ("No queda espacio en el
// disco" for ENOSPC), CP850.
std::string system_error_text(int os_code);
// A failed write of a save (base::WriteError): the error box (ERROR) saying which file could
// not be written and why, with the name as the program names it (relative to the data
// directory).  The save was undone; the caller goes back to where the save started.
void show_write_error(Session& s, const base::Error& e);

// A file as the program names it: relative to the data directory when it lies inside it,
// else as given.
std::string file_name_for_user(const Session& s, std::string_view path);
// What went wrong, in a few Spanish words (CP850) without the file's name: the system's text
// of a failed open, create, read or write ("Permiso denegado"), what is damaged in a damaged
// file ("cabecera dañada"), the description of any other error of the program's own layers.
// The platform layers (tables, indexes, expressions, files) describe their errors for the
// log, not for the user: their other errors get a Spanish text by layer.
std::string error_cause(const base::Error& e);
// The error as the user reads it on the error screen: the platform layers' description and
// operation in Spanish, the file named as the program names it; the same kind of error.
std::unique_ptr<base::Error> error_for_user(const Session& s, const base::Error& e);

// The missing-file exit of start-up: clears the screen in entry 1, writes "No se puede abrir
// el fichero de " + name at (10, 10) in entry 7 (W+/N), "Verifique la instalación del
// programa" centred on row 12 in entry 1, puts the cursor at (23, 0) (the shell's prompt
// then comes on a fresh line), shows the screen and throws ProgramEnd{1}.
[[noreturn]] void FALLO(Session& s, std::string_view name);

// The pick list: the items in a shadowed double box with `title` centred on its top border,
// in entry 1 (default colour), hot keys saved and cleared (ZOLSALVAT) and Left/Right
// swallowed meanwhile; the usual list keys.  Returns the chosen 1-based number, or 0 after
// Esc or for an empty list (then nothing is drawn).  The list always opens on its first item
// (`first` is accepted and not applied).  Without a box the list is centred: more than 22
// items use rows 6-18; the width is the larger of the title's length + 4 and the first
// item's length.  The screen under the box is restored.
int ZOLPICK(Session& s, const std::vector<std::string>& items, int first = 1,
            std::string_view title = {});
int ZOLPICK(Session& s, int top, int left, int bottom, int right,
            const std::vector<std::string>& items, int first = 1, std::string_view title = {});

// Writes `text` on `row` at column (80 - length) / 2.  Returns true.
bool CENTRAR(Session& s, std::string_view text, int row);

// The lines `text` takes in a window `width` columns wide: CR LF (or a lone LF) ends a
// line; a word that does not fit on the line goes to the next one, a word longer than the
// width is cut; blanks where a line breaks are dropped.
std::vector<std::string> wrap_words(std::string_view text, int width);

}  // namespace ui

#endif
