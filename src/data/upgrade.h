#ifndef DATA_UPGRADE_H
#define DATA_UPGRADE_H

// The structure upgrade run at every start, before the parameters are read and before any
// working table is opened: each table that has a template of its current layout
// (base name + ".nue", memos in ".nut") is created from it when missing, and brought to its
// layout when the fields differ.
//
// A table created from its template loses the index files of a table that was there before
// (they are built again when it is opened).  An upgrade keeps the data of every field whose
// name is in both layouts, drops deleted records, leaves the copy of the data before it in
// base name + ".old" and deletes the table's index files (they are rebuilt when the table is
// next opened).  The new table is
// built beside the old one under base name + ".upg" and replaces it only when complete, so
// an upgrade cut short leaves the table as it was and runs again at the next start.  Memos
// stay in the memo file of the same base name: the new table's memos are written to its end
// and the blocks of the old records are kept for the ".old" copy.
//
// A file that cannot be deleted, copied or moved is the fatal end "Error durante la
// actualización. No se ejecuto comando DOS" (Reporter::fatal); a table or template that
// cannot be opened throws base::OpenError.  A damaged table is dealt with as at every open
// (damaged_tables.h) before its layout is compared.

#include <functional>
#include <string_view>

#include "data/store.h"

namespace data {

// Upgrades the eight tables in their fixed order (artic, albaran, desglose, clientes, dtemp,
// paramsa, formul, impres); closes all tables first.
void ACTUALIZA(Store& s);

// Upgrades the table `name` (lower-case base name, no extension).  `before_move` runs when
// the new table is complete, just before it takes the old one's place (tests throw there to
// play a crash).
void ACTUADBF(Store& s, std::string_view name, const std::function<void()>& before_move = {});

}  // namespace data

#endif
