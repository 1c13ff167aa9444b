#ifndef UI_HELP_KEY_H
#define UI_HELP_KEY_H

// The list of printer control codes of the document-format editor: F1 in the editor shows
// the table "codigos.ext" (CODIGO, NOMBRE) in the record browser and types the chosen code
// between braces ("{NEGRITA}") at the cursor.  The record chosen last is remembered for the
// whole run (Session::help_key) and the list opens on it.

namespace ui {

class Session;

// Work area the list is opened in.
inline constexpr int kAreaHelpCodes = 92;

// Opens "codigos.ext" in area 92, browses it on the record chosen last time (no order: the
// type-ahead scans the list in record order), and unless the browse was left with Esc
// remembers the record and types "{" + trimmed CODIGO + "}".  Closes the table and puts back
// the selected area and the colour.  A list that cannot be opened is reported in the error
// box ("No se puede abrir el fichero de codigos.ext") and nothing is typed.  Returns true.
bool HELPKEY(Session& s);

// Makes F1 of the text editor (ZOLEDIT) open this list; start-up calls it once.
void install_help_key(Session& s);

}  // namespace ui

#endif
