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
// undoes.  Work that is restartable by itself (a batch of the price update) commits per batch.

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

 private:
  Workspace& ws_;
  bool committed_ = false;
};

}  // namespace table

#endif
