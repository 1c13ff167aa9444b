/*
 * The outermost Transaction creates the TxState that the workspace and its open areas share, and
 * ends it through end_transaction(). One built while ws_.tx_ is set leaves that state alone,
 * unless it is destroyed uncommitted and dooms it. Commit first collects the areas with a joined
 * file, then stamps those.
 */
#include "platform/table/transaction.h"

#include "platform/table/tx.h"
#include "platform/table/workarea.h"

namespace table {

size_t Transaction::memory_limit() { return TxState::memory_limit(); }
void Transaction::set_memory_limit(size_t bytes) { TxState::set_memory_limit(bytes); }

Transaction::Transaction(Workspace& ws) : ws_(ws) {
  if (ws_.tx_) return;  // joins the one that runs
  // Damaged indexes are repaired before tx_ exists, so the repair is no part of this transaction.
  for (auto& a : ws_.areas_)
    if (a) a->repair_indexes();
  if (!ws_.journal_) ws_.journal_ = std::make_unique<JournalFile>(ws_.dir());
  if (!ws_.log_) ws_.log_ = RedoLog::of(ws_.dir());
  ws_.tx_ = std::make_unique<TxState>(TxState::Mode::kDurable, ws_.journal_.get(), ws_.log_.get());
  outer_ = true;
  for (auto& a : ws_.areas_)
    if (a) a->attach_files(*ws_.tx_);
}

Transaction::~Transaction() {
  if (!outer_) {
    if (!committed_ && ws_.tx_) ws_.tx_->doom();
    return;
  }
  if (!ws_.tx_) return;
  try {
    ws_.tx_->undo();
  } catch (...) {
    // The journal stays: the next start puts the files back.
  }
  ws_.end_transaction();
}

void Transaction::commit() {
  if (committed_) return;
  // For an inner transaction this flag is the whole commit: it keeps the destructor from calling
  // doom().
  committed_ = true;
  if (!outer_ || !ws_.tx_) return;
  // Runs on a throw too, so a failed commit also ends the transaction.
  struct End {
    Workspace& ws;
    ~End() { ws.end_transaction(); }
  } end{ws_};
  // One joined file is enough: a change to the memo file alone still restamps table and indexes.
  auto joined = [](WorkArea& a) {
    if (a.dbf_->tx_joined()) return true;
    if (MemoFile* m = a.dbf_->memo_file(); m && m->tx_joined()) return true;
    for (const auto& o : a.orders_)
      if (o.file->tx_joined()) return true;
    return false;
  };
  std::vector<WorkArea*> changed;
  for (auto& a : ws_.areas_)
    if (a && joined(*a)) changed.push_back(a.get());
  ws_.tx_->commit(
      [&](const timespec& t) {
        // The tables and their indexes get the commit's stamp together.
        for (WorkArea* a : changed) {
          a->dbf_->tx_set_stamp(t);
          const TableStamp s = a->dbf_->current_stamp();
          if (!s.valid) continue;
          // A damaged index gets no stamp, so it cannot pass as matching the table.
          for (auto& o : a->orders_)
            if (!o.damaged) o.file->set_stamp(s);
        }
      },
      [&](const timespec& t) {
        for (WorkArea* a : changed) a->dbf_->tx_stamped(t);
      });
}

}  // namespace table
