#ifndef MASTERS_SCREEN_SUPPORT_H
#define MASTERS_SCREEN_SUPPORT_H

// Small pieces the customer and article screens share: their labels, the wait for a command
// key and the check for Esc between the records of a batch operation.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ui {
class Session;
}

namespace masters {

// A label of a screen (UTF-8 text) and where it goes.
struct Label {
  int row, col;
  const char* text;
};
// Writes the labels in the current colour.
void write_labels(ui::Session& s, std::span<const Label> labels);

// The command loop's wait: cursor hidden, one key, cursor shown again.
int command_key(ui::Session& s);

// True when Esc is the key waiting in the type-ahead (it is taken); other waiting keys stay.
bool esc_waiting(ui::Session& s);

}  // namespace masters

#endif
