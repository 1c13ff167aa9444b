#ifndef PLATFORM_TABLE_WORKAREA_H
#define PLATFORM_TABLE_WORKAREA_H

// Numbered work areas (1 to 95), each holding one open table with up to five attached index
// files, and the navigation of the program's routines over them.
//
// Navigation: the current record is recno(); past the last record stands the phantom record
// (recno() == record_count() + 1, eof() true), whose fields read blank and ignore writes.
// skip() past the end lands on the phantom; skip() before the first record stays on the
// first one with bof() true.  Records marked deleted are passed over by go_top, go_bottom,
// skip and seek when the workspace hides them (the default); go_to reaches any record.
//
// Orders: order 0 is record order, order n the n-th attached index.  Every change keeps
// every attached index right: append inserts the new record's keys, a field write that
// changes a key moves that entry (remove + insert, O(log n)); pack and zap rebuild the
// indexes (bulk).  Deleted records stay in the indexes (navigation passes over them).
//
// Field reads go straight to the table's mapping (no copy, no system call).
//
// Changes are whole: an append is in the table with every index entry, or not at all; a key
// change moves every entry or none (a local transaction, tx.h, when no transaction of the
// workspace runs).  Inside a transaction (transaction.h) every change of every area waits in
// memory until the commit.
//
// Index files and their tables: an index is attached only when its stamp is the table's
// (stamp.h); closing an area (or close_indexes, or commit) stamps the indexes with the table.
// An index found damaged in use (any structural error, a record number past the table, a
// record without its entry) makes the operation fail with a base::CorruptFileError naming the
// file; the area never uses that file again as it is: its stamp is cleared at once (so that
// the next open rebuilds it) and the area rebuilds it from the table before its next
// operation outside a transaction, after the workspace's rebuild notice.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/value.h"
#include "platform/expr/expr.h"
#include "platform/table/dbf.h"
#include "platform/table/ntx.h"
#include "platform/table/tx.h"

namespace table {

// Named values that expressions may use (S_MAXNIVEL ...): the value, or nullopt when there is
// no such name.  The name comes in upper case.
using VariableLookup = std::function<std::optional<base::Value>(std::string_view name)>;

class Workspace;

class WorkArea {
 public:
  static constexpr int kMaxIndexes = 5;

  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;
  ~WorkArea();

  int number() const { return number_; }
  const std::string& alias() const { return alias_; }
  DbfFile& table() { return *dbf_; }

  // Indexes.  attach_index opens an existing index file (found without regard to letter
  // case) that must have been built on `key_expr`: an index file of another layout or
  // expression, or a damaged one, is a base::CorruptFileError (rebuild it with
  // create_index).  An index whose stamp is not the table's (built for other contents, or
  // marked damaged) is a base::CorruptFileError too.  create_index builds the file from every
  // record (bulk, in bounded memory) and attaches it.  The first index attached becomes the
  // controlling order.
  void attach_index(std::string_view file_name, std::string_view key_expr);
  void create_index(std::string_view file_name, std::string_view key_expr);
  void close_indexes();  // stamped with the table; order 0 afterwards
  int index_count() const { return static_cast<int>(orders_.size()); }
  NtxFile& index(int order);  // 1-based
  const expr::Expression& index_key(int order) const;
  void set_order(int order);  // 0..index_count(); others are a base::RuntimeError
  int order() const { return order_; }

  // Navigation.
  void go_to(uint32_t recno);
  void go_top();
  void go_bottom();
  void skip(long n = 1);
  // Seeks `key` in the controlling order: the first entry whose key begins with `key`.
  // Found: stands on it.  Not found: with `soft`, on the first greater key (or the phantom),
  // without, on the phantom.  Returns found().  Order 0 is a base::RuntimeError.
  bool seek(std::string_view key, bool soft = false);
  bool found() const { return found_; }
  bool eof() const { return recno_ > dbf_->record_count(); }
  bool bof() const { return bof_; }
  uint32_t recno() const { return recno_; }
  uint32_t record_count() const { return dbf_->record_count(); }

  // Fields of the current record, by 0-based position or by name (any case).  An unknown
  // name is a base::RuntimeError.  A number too wide for its numeric field (which would be
  // stored as asterisks) is a base::WriteError and changes nothing; so is it for
  // append_values.
  int field_index(std::string_view name) const;
  base::Value get(int field);
  base::Value get(std::string_view name) { return get(checked_field(name)); }
  void put(int field, const base::Value& v);
  void put(std::string_view name, const base::Value& v) { put(checked_field(name), v); }

  // Changes.
  uint32_t append_blank();  // the new record becomes current
  // Appends one complete record: `values` by field position (missing ones blank), entered in
  // every index once; the new record becomes current.  Returns its number.
  uint32_t append_values(std::span<const base::Value> values);
  void delete_record();
  void recall();
  bool deleted() { return dbf_->deleted(recno_); }
  // Appends the records of `src` that are not deleted, field by field name (table::append_from),
  // each new record entered in every index; the last one becomes current.  Returns how many.
  uint32_t append_from(DbfFile& src);
  void pack();  // then at the top
  void zap();
  // Outside a transaction: the indexes and the table stamped together (a crash after this
  // leaves them belonging to each other).  Nothing is flushed (transactions flush).
  void commit();
  // The indexes found damaged in use and not rebuilt yet, rebuilt now (outside a
  // transaction); every operation of the area does this first.
  void repair_indexes();
  bool has_damaged_index() const { return damaged_; }
  // The memory an index build sorts in before it uses run files (NtxBuilder::kMemory).
  void set_build_memory(size_t bytes) { build_memory_ = bytes; }

  // Expressions over this area's fields and the workspace's variables.
  expr::Expression compile(std::string_view text);
  base::Value eval(const expr::Expression& e);
  // The key of the current record for `order`.
  std::string key(int order);

  // The record layout the table was checked against (data/records.h sets it when the table
  // is opened; nullptr until then).  Closing or reopening the area forgets it.
  const void* layout() const { return layout_; }
  void set_layout(const void* tag) { layout_ = tag; }

  // Every index sound (NtxFile::check) and holding exactly one entry per record, with the
  // record's key.  "" when so, else what is wrong.  For tests.
  std::string check_indexes();

 private:
  friend class Workspace;
  friend class Transaction;
  // One operation all-or-nothing: a local transaction over this area's files when the
  // workspace runs none; a failure inside the workspace's transaction dooms it.
  class Change {
   public:
    explicit Change(WorkArea& a);
    ~Change();
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;
    void done();

   private:
    WorkArea& a_;
    TxState* local_ = nullptr;
    bool done_ = false;
  };
  class Scope : public expr::Scope {
   public:
    explicit Scope(WorkArea& a) : area_(a) {}
    std::optional<expr::Binding> bind(std::string_view name) const override;
    std::string_view field(int id) const override;
    base::Value variable(int id) const override;
    uint32_t recno = 0;

   private:
    WorkArea& area_;
  };
  struct Order {
    std::unique_ptr<NtxFile> file;
    expr::Expression key;
    bool damaged = false;
  };

  WorkArea(Workspace& ws, int number, std::unique_ptr<DbfFile> dbf);
  int checked_field(std::string_view name) const;
  bool hidden(uint32_t recno);
  void to_phantom() { recno_ = dbf_->record_count() + 1; }
  void key_of(const Order& o, uint32_t recno, std::string& out);
  bool sync(Order& o);  // the order's cursor on the current record
  // The record the order's cursor stands on; a record number past the table is damage.
  uint32_t entry(const Order& o) const;
  // Runs `f`; an index error it throws marks that index damaged.
  template <typename F>
  auto guarded(F&& f) -> decltype(f());
  void note_damage(const std::string& file);
  void mark_damaged_files();  // the stamp of every damaged index cleared in its file
  void before_change();       // repairs, outside a transaction
  void check_fits(int field, const base::Value& v) const;  // a number its field can hold
  void attach_files(TxState& tx);
  void stamp_indexes();       // with the table's stamp (made when it has none)
  void close_files();
  std::unique_ptr<NtxFile> build_index(const std::filesystem::path& path, const Order& o);
  bool step(bool forward);  // one visible record; false at the end
  void index_new_record(uint32_t recno);
  void rebuild_indexes();
  std::filesystem::path index_path(std::string_view file_name, bool create) const;

  Workspace& ws_;
  int number_;
  std::string alias_;
  std::unique_ptr<DbfFile> dbf_;
  std::vector<Order> orders_;
  int order_ = 0;
  uint32_t recno_ = 1;
  bool bof_ = false;
  bool found_ = false;
  Scope scope_;
  std::vector<std::string> variables_;  // names bound by expressions, by id
  std::string old_key_, new_key_;
  const void* layout_ = nullptr;
  bool damaged_ = false;             // an order is damaged and not rebuilt yet
  size_t build_memory_ = NtxBuilder::kMemory;
  std::unique_ptr<TxState> local_;   // the local transaction of Change, made on first use
};

class Workspace {
 public:
  static constexpr int kAreas = 95;

  explicit Workspace(std::filesystem::path dir);
  ~Workspace();

  const std::filesystem::path& dir() const { return dir_; }

  // Opens `table_name` (found without regard to letter case) into area `area` (1..95),
  // closing what was open there, and selects it.  Its alias is the base name in upper case;
  // an alias open in another area is a base::RuntimeError.
  WorkArea& use(int area, std::string_view table_name);
  // Selects area `area` (1..95; others are a base::RuntimeError) and returns what is open
  // there; an empty area is a base::RuntimeError too (use select_number for an area that
  // may be empty).
  WorkArea& select(int area);
  void select_number(int area);  // selects `area` even when nothing is open there
  WorkArea* select(std::string_view alias);  // nullptr (selection unchanged) when no area has it
  int selected() const { return current_; }
  // The selected area; an empty one is a base::RuntimeError.
  WorkArea& current();
  WorkArea* area(int n);  // nullptr when empty
  WorkArea* area(std::string_view alias);
  void close(int area);
  void close_all();
  void commit_all();

  // True (the default) hides deleted records from navigation.
  bool deleted_hidden() const { return deleted_hidden_; }
  void set_deleted_hidden(bool hidden) { deleted_hidden_ = hidden; }

  void set_variables(VariableLookup lookup) { variables_ = std::move(lookup); }
  const VariableLookup& variables() const { return variables_; }

  // Transactions (transaction.h): whether one runs.
  bool in_transaction() const { return tx_ != nullptr; }
  // Called with the index file's path before an index found damaged in use is rebuilt (the
  // screen shows "Creando índice ..."); nothing when not set.
  void set_rebuild_notice(std::function<void(const std::filesystem::path&)> notice) {
    rebuild_notice_ = std::move(notice);
  }

 private:
  friend class Transaction;
  friend class WorkArea;
  void end_transaction();
  std::filesystem::path dir_;
  std::array<std::unique_ptr<WorkArea>, kAreas + 1> areas_;
  int current_ = 1;
  bool deleted_hidden_ = true;
  VariableLookup variables_;
  std::function<void(const std::filesystem::path&)> rebuild_notice_;
  std::unique_ptr<JournalFile> journal_;  // made by the first transaction
  std::shared_ptr<RedoLog> log_;          // the data directory's, from the first transaction
  std::unique_ptr<TxState> tx_;           // the transaction that runs
};

// Puts back, when it goes out of scope (also when a routine is left by an exception), the
// work area that was selected when it was made and, when made with an area, that area's
// order and record.  An area closed in the meantime is left alone.
class AreaGuard {
 public:
  explicit AreaGuard(Workspace& ws) : ws_(ws), selected_(ws.selected()) {}
  AreaGuard(Workspace& ws, WorkArea& area)
      : ws_(ws), selected_(ws.selected()), area_(area.number()), order_(area.order()),
        recno_(area.recno()) {}
  ~AreaGuard();
  AreaGuard(const AreaGuard&) = delete;
  AreaGuard& operator=(const AreaGuard&) = delete;

 private:
  Workspace& ws_;
  int selected_;
  int area_ = 0;  // 0: only the selection is put back
  int order_ = 0;
  uint32_t recno_ = 0;
};

}  // namespace table

#endif
