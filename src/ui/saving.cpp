/*
 * Keeps the transaction inside the try block, so it is already destroyed, uncommitted, when the
 * error box appears; other exceptions pass through.
 */
#include "ui/saving.h"

#include "platform/base/errors.h"
#include "platform/table/transaction.h"
#include "ui/dialogs.h"
#include "ui/session.h"

namespace ui {

bool save_record(Session& s, const std::function<void()>& writes) {
  try {
    table::Transaction tx(s.tables());
    writes();
    tx.commit();
    return true;
  } catch (const base::WriteError& e) {
    show_write_error(s, e);
    return false;
  }
}

}  // namespace ui
