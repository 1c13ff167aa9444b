#ifndef NATIVE_RECORD_LISTS_H
#define NATIVE_RECORD_LISTS_H

// Packed record-number lists.  While a delivery note is edited, the line editor keeps the
// record numbers its lines occupied in the permanent lines table as one byte string
// (D_RECORDS): the 4-byte little-endian form (L2BIN) of each record number, appended in the
// order the lines were loaded.  On saving, the lines reuse those records in order.

#include <cstdint>
#include <string>
#include <string_view>

namespace native {

// The 4-byte form of a number: a signed 32-bit integer, least significant byte first.
std::string L2BIN(int32_t n);

// The inverse of L2BIN on the first 4 bytes of `bytes`; 0 when there are fewer than 4.
int32_t BIN2L(std::string_view bytes);

// Element `index` (1 = first) of a packed list, as a signed 32-bit integer.  The index is
// taken as an integer (the fraction dropped).  An index outside 1 .. LEN(list) / 4 (rounded
// down: an incomplete last element does not count), NaN or an infinity gives 0; the routine
// never reads outside the list.
int32_t VM(std::string_view list, double index);

// The number of whole elements of a list.
std::size_t record_count(std::string_view list);

// Appends the 4-byte form of a record number to a list.
void append_record(std::string& list, int32_t record);

}  // namespace native

#endif
