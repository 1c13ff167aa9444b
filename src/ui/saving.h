#ifndef UI_SAVING_H
#define UI_SAVING_H

// The save of a screen's record: the writes run in one table::Transaction, so that they
// reach the disk together or not at all.  A write that fails (base::WriteError: a full disk,
// an I/O error) is undone and shown in the error box (show_write_error); the screen then goes
// back to its form with what was typed, and the user can save again once the cause is gone.
//
//   if (!ui::save_record(s, [&] { data::write(area, record); })) continue;  // form again

#include <functional>

namespace ui {

class Session;

// Runs `writes` in one transaction and commits it; true when it did, false after a write
// error (shown).
bool save_record(Session& s, const std::function<void()>& writes);

}  // namespace ui

#endif
