#ifndef PLATFORM_TABLE_TRANSACTION_H
#define PLATFORM_TABLE_TRANSACTION_H

// A save as one unit: every change made to the files of a workspace (tables, memo files,
// indexes) between the start of a transaction and its commit reaches the disk together, or,
// after a crash, a full disk or an exception, not at all.
//
//   {
//     table::Transaction tx(s.tables());
//     ... appends, field writes, deletions in any areas ...
//     tx.commit();   // durable when it returns
//   }                // left without commit (an exception): every change is undone, on disk
//                    // and in the open areas
//
// A transaction started while another is running joins it: only the outermost one commits or
// undoes; an inner one left without commit makes the outer one undo (its commit throws).
// Work that is restartable by itself (a batch of the price update) commits per batch.
//
// How (FORMAT.md, "Transactions"): the changes stay in memory, where every read sees them;
// the commit writes the rollback journal in the data directory and flushes it, writes the
// files, flushes every file it changed (fdatasync: a confirmed save survives a power cut),
// then voids the journal.  A crash at any point leaves either the state before (the journal
// is played back when the data directory is next opened, table::recover) or after.  A
// transaction that holds more than memory_limit() bytes of changes writes them early, under
// the journal.  Zap, pack and index builds inside a transaction keep the files' whole
// contents in the journal first.

#include <cstddef>

namespace table {

class Workspace;

class Transaction {
 public:
  explicit Transaction(Workspace& ws);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // Makes every change since the start durable.  A write failure (a full disk) is a
  // base::WriteError; the changes are then undone.
  void commit();

  // The most bytes of changes held in memory before they are written under the journal.
  static size_t memory_limit();
  static void set_memory_limit(size_t bytes);

 private:
  Workspace& ws_;
  bool outer_ = false;
  bool committed_ = false;
};

}  // namespace table

#endif
