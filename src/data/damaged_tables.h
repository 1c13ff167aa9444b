#ifndef DATA_DAMAGED_TABLES_H
#define DATA_DAMAGED_TABLES_H

// A damaged table found when it is opened: a header that promises more records than the file
// holds (the file cut short, its last record cut in the middle).  The
// program never writes to such a table.  It tells the user which file it is and what is
// wrong, and offers to keep the complete records:
//
//   El fichero ARTIC.DBF está dañado:
//   la cabecera indica 120 registros y el fichero solo tiene 98.
//   Se pueden guardar los 98 registros completos en un fichero nuevo;
//   el fichero dañado queda al lado con el nombre ARTIC_DANADO.DBF.
//   ¿Guardar los registros completos y seguir? (S/N)
//
// "S": the complete records are copied into a new table (with its memos), a copy of the
// damaged file (and of its memo file) is kept beside it as BASE_DANADO + extension
// (BASE_DANADO2 ... when that name is taken), the new table takes the file's name and the
// table's index files are deleted, so that the open that follows rebuilds them ("Creando
// índice").  Nothing is thrown away: the damaged bytes stay in the copy.
// "N": base::CorruptFileError naming the file; the table is left exactly as it was (at
// start-up the start-up failure report follows, and the user restores the file).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/store.h"
#include "platform/table/dbf.h"

namespace data {

// What is wrong with the open table `t`, one Spanish line (CP850) per fault; empty for a
// sound table.
std::vector<std::string> damage_of(const table::DbfFile& t);

// Opens `file` into `area` (table::Workspace::use) and deals with a damaged table as above;
// after the copy the new table is open in the area.
table::WorkArea& use_table(Store& s, int area, std::string_view file);

// The same for a table read outside the work areas (the upgrade).
std::unique_ptr<table::DbfFile> open_table_file(Store& s, std::string_view file);

}  // namespace data

#endif
