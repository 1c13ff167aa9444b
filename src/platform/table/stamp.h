#ifndef PLATFORM_TABLE_STAMP_H
#define PLATFORM_TABLE_STAMP_H

// The stamp that ties index files to the contents of their table (FORMAT.md, "Stamps"): a
// time, written in the table's header and in each index's header when they are committed or
// closed together, with the table's record count.  An index whose stamp is not its table's
// current one does not belong to what the table holds and is rebuilt.

#include <cstdint>

namespace table {

struct TableStamp {
  uint32_t count = 0;  // records in the table
  uint32_t sec = 0;    // the stamp: a time, seconds (low 32 bits) and nanoseconds
  uint32_t nsec = 0;
  bool valid = false;  // false: the table's contents have no stamp (every index is rebuilt)
  bool operator==(const TableStamp&) const = default;
};

}  // namespace table

#endif
