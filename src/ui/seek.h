#ifndef UI_SEEK_H
#define UI_SEEK_H

// The soft seek every screen uses to position on the first key at or after a typed text.

#include <string_view>

namespace ui {

class Session;

// Seeks `key` in the current order of the selected table with soft seeking on for that one
// seek: the table ends on the first key greater than or equal to `key`, or at end of file.
// Returns true.
bool SEEKSOFT(Session& s, std::string_view key);

}  // namespace ui

#endif
