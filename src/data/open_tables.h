#ifndef DATA_OPEN_TABLES_H
#define DATA_OPEN_TABLES_H

// Opening the tables into their work areas with their index files in digit order (".NT1" is
// order 1 and controls), the creation of missing index files, the blank edit buffer and the
// lock and append hooks.
//
// Every table is opened for exclusive use (the table engine locks the file): a table that
// another process holds, or a damaged one, throws base::OpenError / base::CorruptFileError,
// which the protected block of the caller handles.  A missing table file of the open routines
// with an existence test ends the program with the missing-file screen (ui::FALLO, which
// throws ui::ProgramEnd).  An index file that the engine does not accept for its table (of
// another layout or key expression, or damaged) is rebuilt like a missing one.
//
// Messages go to the message line (row 0, palette entry 6): "Abriendo " + file,
// "Creando índice " + file.

#include <cstdint>
#include <string_view>

namespace ui {
class EditBuffer;
class Session;
}  // namespace ui

namespace data {

// Closes all tables, loads the printer list and the formats (Session::loaders), opens areas
// 33, 6, 37, 34 and 38 in that order and sets S_ABIERTOS.  Returns false when an open routine
// reports failure (the tables opened so far stay open).
bool ABR_TODO(ui::Session& s);

// Selects `area` and runs its open routine: 33 ABR_ARTIC, 6 ABR_CLIE, 34 ABR_ALBA,
// 37 ABR_DESG, 38 ABR_DTMP; any other area opens nothing.  Returns the routine's result
// (true for an area without one).
bool ZOLOPENZO(ui::Session& s, int area);

// Each opens its table with its index files in the selected area (ABR_IMPR selects area 95
// itself) and returns true.  ABR_DTMP and ABR_IMPR open without the existence test and the
// message; ABR_IMPR opens the table a second time after ensuring its index file.
bool ABR_CLIE(ui::Session& s);
bool ABR_ARTIC(ui::Session& s);
bool ABR_ALBA(ui::Session& s);
bool ABR_DESG(ui::Session& s);
bool ABR_DTMP(ui::Session& s);
bool ABR_FORM(ui::Session& s);
bool ABR_IMPR(ui::Session& s);

// Opens the table file `file` (with its extension) in the selected area for exclusive use,
// after "Abriendo " + file on the message line; a missing file ends the program with the
// missing-file screen.  `exclusive` and `quiet` are accepted and not used.  Returns true.
bool ZOLOPEN(ui::Session& s, std::string_view file, bool exclusive = false, bool quiet = false);

// Closes the index files of the selected area and sets F_BASE to `base`.  Returns true.
bool ZOLSETBAS(ui::Session& s, std::string_view base);
// Attaches the index file F_BASE + ".nt" + `n` ("1" to "5") to the selected area, on its key
// expression from the catalogue.  Returns true.
bool ZOLSETIND(ui::Session& s, std::string_view n);
// Makes sure the index file `file` of the table in the selected area exists and is accepted
// by the engine for the key expression `key`; otherwise builds it (after "Creando índice " +
// file on the message line), which leaves it the only attached index of the area.  Returns
// true.
bool ZOLINDEX(ui::Session& s, std::string_view file, std::string_view key);

// The blank edit buffer of the table in the selected area: `numrec` := 0, the area on the
// phantom record past the last one, and for every field the variable `prefix` + field name
// set to the field's blank value (blanks of its width, 0, the empty date, false).  Nothing
// happens for an area without a table.  Returns true.
bool ZOLBORRAV(ui::Session& s, ui::EditBuffer& buffer, uint32_t& numrec,
               std::string_view prefix = "X");

// Lock hooks: the data files are used by one program only, so every lock is granted at once.
bool RED_LOCK(ui::Session& s, bool flag = true);
bool RED_COGE(ui::Session& s);
bool RED_FLOCK(ui::Session& s);
bool LOCKREG(ui::Session& s);
// Append hooks: a blank record appended to the table of the selected area becomes the
// current record.  Return true.
bool RED_APPEND(ui::Session& s, bool flag = true);
bool LOCK_APPEN(ui::Session& s, bool flag = true);

}  // namespace data

#endif
