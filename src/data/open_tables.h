#ifndef DATA_OPEN_TABLES_H
#define DATA_OPEN_TABLES_H

// Opening the tables into their work areas with their index files in digit order (".NT1" is
// order 1 and controls), the creation of missing index files, the blank record of a table and
// the lock and append hooks.
//
// Every open checks the table against its record (data/records.h): a missing or misplaced
// field is a base::CorruptFileError naming the table and the field, and the area is then read
// and written through the record.  A damaged table is reported and never written to
// (damaged_tables.h).  Every table is opened for exclusive use (the table engine locks the
// file): a table that another process holds throws base::OpenError, which the protected block
// of the caller handles.  A missing table file of the open routines with an existence test
// ends the program with the missing-file screen (Reporter::missing_file).  An index file that
// the engine does not accept for its table (of another layout or key expression, damaged, or
// written without its table) is rebuilt like a missing one.
//
// Messages go to the message line: "Abriendo " + file, "Creando índice " + file.

#include <cstdint>
#include <string_view>

#include "data/records.h"
#include "data/store.h"

namespace data {

// Closes all tables, runs the loaders of the printer list and the formats (Store::loaders,
// those that are set), opens areas 33, 6, 37, 34 and 38 in that order and sets S_ABIERTOS.
void ABR_TODO(Store& s);

// Selects `area` and runs its open routine: 33 ABR_ARTIC, 6 ABR_CLIE, 34 ABR_ALBA,
// 37 ABR_DESG, 38 ABR_DTMP; any other area opens nothing.
void ZOLOPENZO(Store& s, int area);

// Each opens its table with its index files in the selected area (ABR_IMPR selects area 95
// itself).  ABR_DTMP and ABR_IMPR open without the existence test and the message; ABR_IMPR
// opens the table a second time after ensuring its index file.
void ABR_CLIE(Store& s);
void ABR_ARTIC(Store& s);
void ABR_ALBA(Store& s);
void ABR_DESG(Store& s);
void ABR_DTMP(Store& s);
void ABR_FORM(Store& s);
void ABR_IMPR(Store& s);

// The tables opened by the routines that use them, each checked against its record: the
// parameter record "paramsa" in area 91 and the control-code list "codigos.ext" in area 92.
table::WorkArea& open_params(Store& s);
table::WorkArea& open_codes(Store& s);

// Opens the table file `file` (with its extension) in the selected area for exclusive use,
// after "Abriendo " + file on the message line; a missing file ends the program with the
// missing-file screen.  `exclusive` and `quiet` are accepted and not used.
void ZOLOPEN(Store& s, std::string_view file, bool exclusive = false, bool quiet = false);

// Closes the index files of the selected area and sets F_BASE to `base`.
void ZOLSETBAS(Store& s, std::string_view base);
// Attaches the index file F_BASE + ".nt" + `n` ("1" to "5") to the selected area, on its key
// expression from the catalogue; one the engine refuses there is built again in its place
// (after "Creando índice " + file).
void ZOLSETIND(Store& s, std::string_view n);
// Makes sure the index file `file` of the table in the selected area exists and is accepted
// by the engine for the key expression `key`; otherwise builds it (after "Creando índice " +
// file on the message line), which leaves it the only attached index of the area.
void ZOLINDEX(Store& s, std::string_view file, std::string_view key);

// The blank record of the table in the selected area: `numrec` := 0, the area on the
// phantom record past the last one, and `record` read from it (texts blank to their width,
// numbers 0, the empty date, false).  Nothing happens for an area without a table.
template <class R>
void ZOLBORRAV(Store& s, R& record, uint32_t& numrec) {
  Routine frame(s, "ZOLBORRAV");
  table::WorkArea* area = s.tables().area(s.tables().selected());
  if (area == nullptr || area->table().field_count() == 0) return;
  numrec = 0;
  area->go_to(area->record_count() + 1);
  read(*area, record);
}

// Lock hooks: the data files are used by one program only, so every lock is granted at once
// (these are the points where a program sharing its files would lock).
void RED_LOCK(Store& s, bool flag = true);
void RED_COGE(Store& s);
void RED_FLOCK(Store& s);
void LOCKREG(Store& s);
// Append hooks: a blank record appended to the table of the selected area becomes the
// current record.  A save that has its record complete appends it whole instead
// (data::append), so that a failure never leaves a blank record behind.
void RED_APPEND(Store& s, bool flag = true);
void LOCK_APPEN(Store& s, bool flag = true);

}  // namespace data

#endif
