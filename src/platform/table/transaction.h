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
// the commit writes them as one record of the data directory's redo log and flushes the log
// once (fdatasync: a confirmed save survives a power cut), then writes the tables and memo
// files (index pages stay held in memory); the files are flushed at the log's checkpoints.
// A crash at any point leaves either the state before or after: the log's committed records
// are replayed when the data directory is next opened (table::recover).  A transaction that
// holds more than memory_limit() bytes of changes, or zaps, packs or builds an index,
// checkpoints the log and goes on under the rollback journal: it writes early, the journal
// first, and at its commit flushes every file it changed and voids the journal (played back
// after a crash).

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
