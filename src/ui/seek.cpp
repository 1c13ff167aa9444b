/*
 * Delegates to the current table's seek; true says nothing about a match.
 */
#include "ui/seek.h"

#include "ui/session.h"

namespace ui {

bool SEEKSOFT(Session& s, std::string_view key) {
  s.tables().current().seek(key, true);
  return true;
}

}  // namespace ui
