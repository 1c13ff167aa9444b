#include "platform/table/transaction.h"

#include "platform/table/workarea.h"

namespace table {

// For now a commit writes what the areas hold; the journal that undoes an interrupted
// transaction comes with the engine's rollback support.
Transaction::Transaction(Workspace& ws) : ws_(ws) {}

Transaction::~Transaction() = default;

void Transaction::commit() {
  ws_.commit_all();
  committed_ = true;
}

}  // namespace table
