/*
 * Keeps a table and its indexes in step: a record can be read, moved to, sought and changed by
 * number or by key order, and the numbered areas of a workspace are opened, selected and closed.
 * An expression is compiled against the fields and variables of an area and evaluated for the
 * record number set in its scope, which is also how index keys are made. A change to record and
 * index entries runs inside a Change, which makes it whole in memory or dooms the workspace's
 * running transaction. A corrupt index is noted when met, its stamp cleared, and it is rebuilt at
 * the next move or change outside a transaction.
 */
#include "platform/table/workarea.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstring>

#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/base/numbers.h"
#include "platform/table/transaction.h"

namespace table {

namespace {

// Folds a to z alone ('c', 99, becomes 'C', 67); accented letters pass as they are, so two aliases
// that differ in the case of such a letter stay different.
std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

[[noreturn]] void area_error(const std::string& what) {
  throw base::RuntimeError("TABLA", 2001, what);
}

using namespace base::literals;

}  // namespace

// ---------------------------------------------------------------------------------------
// Expressions over the area

std::optional<expr::Binding> WorkArea::Scope::bind(std::string_view name) const {
  // A field hides a variable of the same name. The id bound here is what field() gets back later:
  // the field's index in the table.
  const int f = area_.dbf_->field_index(name);
  if (f >= 0) {
    const FieldDef& d = area_.dbf_->fields()[static_cast<size_t>(f)];
    return expr::Binding{expr::Binding::Kind::kField, d.type, d.width, d.decimals, f};
  }
  const VariableLookup& lookup = area_.ws_.variables();
  // A variable must have a value when the expression is compiled, or the name stays unbound.
  if (!lookup || !lookup(name)) return std::nullopt;
  auto& names = area_.variables_;
  size_t id = 0;
  while (id < names.size() && names[id] != name) ++id;
  // Names are appended and keep their place, since compiled expressions hold the position as the
  // variable's id. A name met again gets the id it had.
  if (id == names.size()) names.emplace_back(name);
  return expr::Binding{expr::Binding::Kind::kVariable, 'C', 0, 0, static_cast<int>(id)};
}

std::string_view WorkArea::Scope::field(int id) const { return area_.dbf_->raw_field(recno, id); }

// The value is looked up at each evaluation, so a compiled expression follows the variable as it
// changes; one that has gone since evaluates as a default Value.
base::Value WorkArea::Scope::variable(int id) const {
  const VariableLookup& lookup = area_.ws_.variables();
  if (!lookup) return {};
  return lookup(area_.variables_[static_cast<size_t>(id)]).value_or(base::Value());
}

expr::Expression WorkArea::compile(std::string_view text) { return expr::Expression::parse(text, scope_); }

base::Value WorkArea::eval(const expr::Expression& e) {
  // The scope is shared with key_of, which may have left it on another record, so the record is
  // set before each evaluation.
  scope_.recno = recno_;
  return e.eval(scope_);
}

// The key comes from what the table holds for the record at this moment: to get the key from
// before a change, call it before the store.
void WorkArea::key_of(const Order& o, uint32_t recno, std::string& out) {
  scope_.recno = recno;
  o.key.key(scope_, out);
}

std::string WorkArea::key(int order) {
  std::string k;
  // Orders count from 1 here and in the calls below. Order 0 wraps to a huge index, which at()
  // refuses with std::out_of_range.
  key_of(orders_.at(static_cast<size_t>(order - 1)), recno_, k);
  return k;
}

// ---------------------------------------------------------------------------------------
// Area and indexes

WorkArea::WorkArea(Workspace& ws, int number, std::unique_ptr<DbfFile> dbf)
    : ws_(ws), number_(number), dbf_(std::move(dbf)), scope_(*this) {}

WorkArea::~WorkArea() = default;

std::filesystem::path WorkArea::index_path(std::string_view file_name, bool create) const {
  std::filesystem::path p = DbfFile::find(ws_.dir(), file_name);
  // An existing file wins even when creating, so an index built again replaces the file found
  // instead of adding one under another spelling.
  if (!p.empty()) return p;
  if (create) return ws_.dir() / std::string(file_name);
  throw base::OpenError("INDICE", 1001, "No se puede abrir el índice ("_cp + std::string(std::strerror(ENOENT)) + ")",
                        "open", (ws_.dir() / std::string(file_name)).string(), ENOENT);
}

// Attaching changes nothing yet: each file joins at its own first change. The memo file and the
// indexes must be attached along with the table, or an undo would put back one without the others.
void WorkArea::attach_files(TxState& tx) {
  tx.attach(*dbf_);
  if (MemoFile* m = dbf_->memo_file()) tx.attach(*m);
  for (Order& o : orders_) tx.attach(*o.file);
}

void WorkArea::attach_index(std::string_view file_name, std::string_view key_expr) {
  if (orders_.size() >= kMaxIndexes) area_error("more than 5 indexes in area " + alias_);
  Order o;
  // The key is compiled first because opening the file needs its width. The order enters the list
  // once the file is open, so a failure leaves the list as it was.
  o.key = compile(key_expr);
  const TableStamp stamp = dbf_->current_stamp();
  o.file = NtxFile::open(index_path(file_name, false), key_expr, o.key.width(), &stamp);
  if (ws_.tx_) ws_.tx_->attach(*o.file);
  orders_.push_back(std::move(o));
  if (orders_.size() == 1) order_ = 1;
}

std::unique_ptr<NtxFile> WorkArea::build_index(const std::filesystem::path& path, const Order& o) {
  // The index gets an entry for each record, deleted ones included; navigation passes over those
  // when they are hidden.
  const uint32_t n = dbf_->record_count();
  // Before the builder touches the path: the transaction must keep the old content, or the fact
  // that there was none, while it is still there to read.
  if (ws_.tx_) ws_.tx_->protect_path(path);
  // The keys stream from the table into the builder, which sorts them in bounded memory (its
  // runs in the data directory).
  NtxBuilder b(path, o.key.text(), o.key.width(), o.key.decimals(), n, ws_.dir(), build_memory_);
  std::string k;
  for (uint32_t r = 1; r <= n; ++r) {
    key_of(o, r, k);
    b.add(k, r);
  }
  std::unique_ptr<NtxFile> f = b.finish(dbf_->make_stamp());
  if (ws_.tx_) ws_.tx_->join_direct(*f);
  return f;
}

void WorkArea::create_index(std::string_view file_name, std::string_view key_expr) {
  if (orders_.size() >= kMaxIndexes) area_error("more than 5 indexes in area " + alias_);
  Order o;
  o.key = compile(key_expr);
  const int w = o.key.width();
  // Checked before build_index, so a key of unusable width replaces no file on the disk.
  if (w < 1 || w > NtxFile::kMaxKeySize)
    area_error("key of " + std::to_string(w) + " bytes for \"" + std::string(key_expr) + "\"");
  o.file = build_index(index_path(file_name, true), o);
  orders_.push_back(std::move(o));
  if (orders_.size() == 1) order_ = 1;
}

void WorkArea::rebuild_indexes() {
  for (Order& o : orders_) {
    // The path is taken before reset() destroys the file object. The old file is closed before the
    // new one is built in the same place.
    const std::filesystem::path path = o.file->path();
    o.file.reset();
    o.file = build_index(path, o);
    o.damaged = false;
  }
  damaged_ = false;
}

void WorkArea::stamp_indexes() {
  if (orders_.empty()) return;
  // One stamp is made for all the indexes. A damaged index is passed over, so that the empty stamp
  // mark_damaged_files gave it is not replaced by a good one.
  const TableStamp s = dbf_->make_stamp();
  for (Order& o : orders_)
    if (!o.damaged) o.file->set_stamp(s);
}

void WorkArea::close_indexes() {
  if (!ws_.tx_) mark_damaged_files();
  stamp_indexes();
  orders_.clear();
  order_ = 0;
  damaged_ = false;
}

void WorkArea::close_files() {
  if (!ws_.tx_) mark_damaged_files();
  // Stamps are written when the table is writable and undamaged and either was changed or has a
  // valid stamp not yet on the disk. The indexes go before the table is closed, as their stamp is
  // made from it.
  if (!dbf_->read_only() && dbf_->damage().empty() &&
      (dbf_->changed_ || (!dbf_->stamp_on_disk_ && dbf_->stamp_.valid)))
    stamp_indexes();
  orders_.clear();
  dbf_->close();
}

void WorkArea::commit() {
  // While a transaction runs the files change through it, so nothing is stamped here; a table that
  // is read-only or damaged is left alone too.
  if (ws_.tx_ || dbf_->read_only() || !dbf_->damage().empty()) return;
  // An unchanged table still goes on when its valid stamp has not reached the disk; with the stamp
  // there, or with no valid one, there is nothing to do.
  if (!dbf_->changed_ && (dbf_->stamp_on_disk_ || !dbf_->stamp_.valid)) return;
  mark_damaged_files();
  stamp_indexes();
  dbf_->store_stamp();
}

// The reference lasts until the index is rebuilt or closed, as both destroy the file object. Moves
// can rebuild a damaged index too, so fetch it again after them.
NtxFile& WorkArea::index(int order) {
  if (order < 1 || order > index_count()) area_error("no index order " + std::to_string(order));
  return *orders_[static_cast<size_t>(order - 1)].file;
}

const expr::Expression& WorkArea::index_key(int order) const {
  if (order < 1 || order > index_count()) area_error("no index order " + std::to_string(order));
  return orders_[static_cast<size_t>(order - 1)].key;
}

void WorkArea::set_order(int order) {
  // Order 0 is record number order. The current record stays where it is; the next step finds its
  // entry in the new order through sync.
  if (order < 0 || order > index_count()) area_error("no index order " + std::to_string(order));
  order_ = order;
}

// ---------------------------------------------------------------------------------------
// Damaged indexes

template <typename F>
auto WorkArea::guarded(F&& f) -> decltype(f()) {
  // The error still reaches the caller; here it is matched by file name to an index of this area.
  // A corrupt file that is not one of them marks nothing.
  try {
    return f();
  } catch (const base::CorruptFileError& e) {
    note_damage(e.filename());
    throw;
  }
}

void WorkArea::note_damage(const std::string& file) {
  for (Order& o : orders_) {
    if (o.file->path().string() != file || o.damaged) continue;
    o.damaged = true;
    damaged_ = true;
    // With a transaction running, or a local change that files have joined, the cleared stamp
    // would become part of changes that may be undone. It then waits for the end of the Change or
    // for end_transaction.
    if (!ws_.tx_ && !(local_ && !local_->joined().empty())) mark_damaged_files();
  }
}

void WorkArea::mark_damaged_files() {
  for (Order& o : orders_) {
    if (!o.damaged) continue;
    // Each file has its own try, so one that cannot be written does not keep the others from being
    // marked.
    try {
      o.file->set_stamp({});  // the next open rebuilds it
    } catch (const base::Error&) {
      // The file cannot even be written: the rebuild replaces it.
    }
  }
}

void WorkArea::repair_indexes() {
  // Inside a transaction the damage stays noted and the repair waits for the first move or change
  // after it.
  if (!damaged_ || ws_.tx_) return;
  // All the damaged files lose their stamps before the first rebuild, so if the work stops
  // half-way those not yet reached are rebuilt at the next open.
  mark_damaged_files();
  for (Order& o : orders_) {
    if (!o.damaged) continue;
    const std::filesystem::path path = o.file->path();
    if (ws_.rebuild_notice_) ws_.rebuild_notice_(path);
    o.file.reset();
    o.file = build_index(path, o);
    o.damaged = false;
  }
  damaged_ = false;
}

void WorkArea::before_change() {
  // Navigation calls this as well as changes. It must come before any reference to an index file
  // is taken, because a repair replaces the file object.
  if (damaged_ && !ws_.tx_) repair_indexes();
}

uint32_t WorkArea::entry(const Order& o) const {
  // The cursor's record number must lie in 1 to the record count: an entry for record 12 in a
  // table of 10 is index damage. The error carries the index's path, by which guarded() finds the
  // order to mark.
  const uint32_t r = o.file->recno();
  if (r == 0 || r > dbf_->record_count())
    throw base::CorruptFileError("INDICE", 1012,
                                 "Índice dañado (el registro "_cp + std::to_string(r) +
                                     " está pasado el final de la tabla, que tiene "_cp +
                                     std::to_string(dbf_->record_count()) + ")",
                                 "", o.file->path().string());
  return r;
}

// ---------------------------------------------------------------------------------------
// Changes as one

WorkArea::Change::Change(WorkArea& a) : a_(a) {
  // Inside a workspace transaction that transaction covers the change and local_ stays null.
  // Otherwise the area's own local transaction is used, made once and kept for later changes, with
  // neither journal nor log.
  if (a.ws_.tx_) return;
  if (!a.local_) a.local_ = std::make_unique<TxState>(TxState::Mode::kLocal, nullptr);
  local_ = a.local_.get();
  a.attach_files(*local_);
}

void WorkArea::Change::done() {
  // Set before the commit: a commit that fails undoes its work itself, and the destructor must not
  // undo it again. Detach then frees the files whether the commit returns or throws.
  done_ = true;
  if (local_) {
    struct Detach {
      TxState& tx;
      ~Detach() { tx.detach_all(); }
    } detach{*local_};
    local_->commit({}, {});
  } else if (a_.ws_.tx_) {
    // The operation is whole at this point, so this is where the overlays may be spilled.
    a_.ws_.tx_->check_memory();
  }
}

WorkArea::Change::~Change() {
  if (done_) return;
  // Reached when an exception left the operation half-way. A local change is undone alone; a
  // workspace transaction cannot take back just this part, so it is doomed as a whole.
  if (local_) {
    try {
      local_->undo();
    } catch (const base::Error&) {
    }
    local_->detach_all();
    // After detach_all, so that the cleared stamps that note_damage put off go to the files and
    // not into the transaction just undone.
    if (a_.damaged_) a_.mark_damaged_files();
  } else if (a_.ws_.tx_) {
    a_.ws_.tx_->doom();
  }
}

// ---------------------------------------------------------------------------------------
// Navigation

bool WorkArea::hidden(uint32_t recno) { return ws_.deleted_hidden() && dbf_->deleted(recno); }

bool WorkArea::sync(Order& o) {
  NtxFile& f = *o.file;
  // A cursor already on the current record saves the seek. Otherwise the record's key is made from
  // the table and its exact entry sought; a record without one means the index is damaged.
  if (f.positioned() && f.recno() == recno_) return true;
  key_of(o, recno_, old_key_);
  if (f.seek_entry(old_key_, recno_)) return true;
  throw base::CorruptFileError("INDICE", 1012,
                               "Índice dañado (no tiene la entrada del registro "_cp + std::to_string(recno_) + ")",
                               "", f.path().string());
}

// Moves to the next or previous record that is not hidden. At the end it returns false and recno_
// stays; callers must not be on the phantom, which has no entry to sync to.
bool WorkArea::step(bool forward) {
  if (order_ == 0) {
    // With record 3 of 5 hidden, a step forward from 2 tries 3, then settles on 4; a step forward
    // from 5 returns false.
    uint32_t r = recno_;
    for (;;) {
      if (forward ? r >= dbf_->record_count() : r <= 1) return false;
      r = forward ? r + 1 : r - 1;
      if (!hidden(r)) break;
    }
    recno_ = r;
    return true;
  }
  Order& o = orders_[static_cast<size_t>(order_ - 1)];
  return guarded([&] {
    sync(o);
    NtxFile& f = *o.file;
    bool ok = forward ? f.next() : f.prev();
    while (ok && hidden(entry(o))) ok = forward ? f.next() : f.prev();
    if (!ok) {
      sync(o);  // the cursor went off the end: put it back on the current record
      return false;
    }
    recno_ = entry(o);
    return true;
  });
}

void WorkArea::go_to(uint32_t recno) {
  before_change();
  found_ = false;
  bof_ = false;
  // Hidden records can be reached by number. The index cursor is not moved here: the next step
  // syncs it.
  if (recno >= 1 && recno <= dbf_->record_count()) recno_ = recno;
  else to_phantom();
}

void WorkArea::go_top() {
  before_change();
  found_ = false;
  if (order_ == 0) {
    uint32_t r = 1;
    while (r <= dbf_->record_count() && hidden(r)) ++r;
    // With no visible record r ends one past the last: 1 in an empty table, 11 in one of 10 hidden
    // records.
    recno_ = r;
  } else {
    Order& o = orders_[static_cast<size_t>(order_ - 1)];
    guarded([&] {
      NtxFile& f = *o.file;
      bool ok = f.first();
      while (ok && hidden(entry(o))) ok = f.next();
      if (ok) recno_ = entry(o);
      else to_phantom();
    });
  }
  // No visible record means both beginning and end of file.
  bof_ = eof();
}

void WorkArea::go_bottom() {
  before_change();
  found_ = false;
  if (order_ == 0) {
    uint32_t r = dbf_->record_count();
    while (r >= 1 && hidden(r)) --r;
    // The loop stops at 0 before the unsigned number can wrap; 0 means no visible record was
    // found.
    if (r >= 1) recno_ = r;
    else to_phantom();
  } else {
    Order& o = orders_[static_cast<size_t>(order_ - 1)];
    guarded([&] {
      NtxFile& f = *o.file;
      bool ok = f.last();
      while (ok && hidden(entry(o))) ok = f.prev();
      if (ok) recno_ = entry(o);
      else to_phantom();
    });
  }
  bof_ = eof();
}

void WorkArea::skip(long n) {
  before_change();
  found_ = false;
  bof_ = false;
  if (n > 0) {
    if (eof()) return;
    for (long i = 0; i < n; ++i) {
      if (!step(true)) {
        to_phantom();
        return;
      }
    }
  } else if (n < 0) {
    if (eof()) {  // from the phantom back to the last record
      go_bottom();
      if (eof()) return;
      // Going from the phantom to the last record counts as one step: skip(-3) lands on the last
      // record and goes back two more.
      ++n;
    }
    for (long i = 0; i > n; --i) {
      if (!step(false)) {
        // Going back past the first visible record leaves the area on it with bof_ set, whereas
        // going forward past the last leaves it on the phantom.
        bof_ = true;
        return;
      }
    }
  }
}

bool WorkArea::seek(std::string_view key, bool soft) {
  before_change();
  if (order_ == 0) area_error("seek without an index order in area " + alias_);
  Order& o = orders_[static_cast<size_t>(order_ - 1)];
  NtxFile& f = *o.file;
  bool found = false;
  bool ok = guarded([&] {
    bool at = f.seek(key, found);
    while (at && hidden(entry(o))) at = f.next();
    return at;
  });
  if (ok) {
    // Passing over hidden entries may have left the match the seek reported, so the entry reached
    // is compared again. The comparison is by prefix: "AB" is found at an entry "ABC001", and an
    // empty key matches any entry.
    const std::string_view k = key.substr(0, static_cast<size_t>(f.key_size()));
    found = f.key().substr(0, k.size()) == k;
  }
  bof_ = false;
  found_ = ok && found;
  // entry() has already checked this record number in the loop above. A soft seek without a match
  // stays on the entry reached; a hard one goes to the phantom.
  if (ok && (found || soft)) recno_ = f.recno();
  else to_phantom();
  return found_;
}

// ---------------------------------------------------------------------------------------
// Fields and changes

int WorkArea::field_index(std::string_view name) const { return dbf_->field_index(name); }

int WorkArea::checked_field(std::string_view name) const {
  const int f = dbf_->field_index(name);
  if (f < 0) area_error("no field " + std::string(name) + " in " + alias_);
  return f;
}

base::Value WorkArea::get(int field) { return dbf_->get(recno_, field); }

// A number too wide for its numeric field would be stored as asterisks, which every reader
// takes for 0: a stock value or a total would silently become nothing.  It is refused, before
// anything changes, as a write that failed: the save it belongs to is undone and the user is
// told which field could not hold which value.
// Most numbers are far from their field's limit and are taken without formatting them here
// (the table formats them once, as it stores them); only one near the limit, or a field too
// narrow for the quick rule, is formatted to see whether it comes out as asterisks.
void WorkArea::check_fits(int field, const base::Value& v) const {
  // Values that are not numbers and field indexes out of range are not judged here; they go on to
  // the table as they are.
  if (!v.is_number() || field < 0 || field >= dbf_->field_count()) return;
  const FieldDef& f = dbf_->fields()[static_cast<size_t>(field)];
  if (f.type != 'N') return;
  static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const double x = v.number();
  // Clamped so that it can index kPow10. For N 8,2 a positive number has 8 - 3 = 5 whole digits
  // and a negative one 4, its sign taking a place.
  const int decimals = std::clamp(f.decimals, 0, 15);
  // The whole digits the field has room for beside the sign, the point and the decimals.
  const int whole = f.width - (decimals > 0 ? decimals + 1 : 0) - (x < 0 ? 1 : 0);
  // Here kPow10[whole] would lie past the end of the array. A number below 10^15 has at most 15
  // whole digits, 16 if it rounds up, and fits anyway.
  if (whole >= 16 && std::fabs(x) < kPow10[15]) return;
  // Rounding to the decimals moves it by half a unit of the last place at most, and so does
  // the 15-significant-digit form while the field holds at most 15 digits.
  if (whole >= 1 && whole + decimals <= 15 && std::fabs(x) < kPow10[whole] - 1 / kPow10[decimals])
    return;
  // In N 8,2, 99999.5 was taken above, being below 10^5 - 0.01; 99999.996 comes here, rounds to
  // 100000.00, needs nine places and is refused.
  char stored[256];  // a field is at most 255 bytes wide
  base::str_into(x, std::clamp(f.width, 1, 255), f.decimals, stored);
  if (stored[0] != '*') return;
  throw base::WriteError("TABLA", 1024,
                         "el valor " + base::fixed_text(x, f.decimals) +
                             " no cabe en el campo " + f.name + " (N " + std::to_string(f.width) +
                             "," + std::to_string(f.decimals) + ")",
                         "put", dbf_->path().string());
}

void WorkArea::put(int field, const base::Value& v) {
  before_change();
  if (eof()) return;  // the phantom record ignores writes
  check_fits(field, v);
  std::array<std::string, kMaxIndexes> old_keys;
  bool keys = false;
  // The old keys must be read before the store, since key_of sees what the table holds. Orders
  // whose key does not use the field need no work.
  for (size_t i = 0; i < orders_.size(); ++i)
    if (orders_[i].key.uses_field(field)) {
      key_of(orders_[i], recno_, old_keys[i]);
      keys = true;
    }
  if (!keys && !ws_.tx_) {  // one store into one record: whole by itself
    dbf_->put(recno_, field, v);
    return;
  }
  // Within a workspace transaction even a field in no key goes through a Change, so that a failure
  // dooms the transaction and the memory limit is checked.
  Change change(*this);
  dbf_->put(recno_, field, v);
  guarded([&] {
    for (size_t i = 0; i < orders_.size(); ++i) {
      if (!orders_[i].key.uses_field(field)) continue;
      key_of(orders_[i], recno_, new_key_);
      // A store that leaves the key's bytes the same needs no index write.
      if (new_key_ == old_keys[i]) continue;
      orders_[i].file->replace(old_keys[i], new_key_, recno_);
    }
  });
  change.done();
}

void WorkArea::index_new_record(uint32_t recno) {
  // The record's values must be in the table already, as the keys are read from it. The area moves
  // to the record after the last insert; if one fails, the caller's Change takes the append back
  // and recno_ has not moved.
  guarded([&] {
    for (Order& o : orders_) {
      key_of(o, recno, new_key_);
      o.file->insert(new_key_, recno);
    }
  });
  recno_ = recno;
  bof_ = false;
  found_ = false;
}

uint32_t WorkArea::append_blank() {
  before_change();
  // Without indexes or a transaction the append is a single change of the table; index_new_record
  // then has no entries to add and just moves the area to the record.
  if (orders_.empty() && !ws_.tx_) {
    const uint32_t r = dbf_->append_blank();
    index_new_record(r);
    return r;
  }
  Change change(*this);
  const uint32_t r = dbf_->append_blank();
  index_new_record(r);
  change.done();
  return r;
}

uint32_t WorkArea::append_values(std::span<const base::Value> values) {
  before_change();
  // Values beyond the last field are ignored, and fields beyond the last value stay blank: 5
  // values for 3 fields store 3.
  const size_t n = std::min(values.size(), static_cast<size_t>(dbf_->field_count()));
  // All the values are checked before the append, so a number that does not fit leaves no record
  // behind.
  for (size_t i = 0; i < n; ++i) check_fits(static_cast<int>(i), values[i]);
  Change change(*this);
  const uint32_t r = dbf_->append_blank();
  // The values go in before the index entries, so each index gets one insert with the final key
  // instead of a blank key replaced later.
  for (size_t i = 0; i < n; ++i) dbf_->put(r, static_cast<int>(i), values[i]);
  index_new_record(r);
  change.done();
  return r;
}

uint32_t WorkArea::append_from(DbfFile& src) {
  before_change();
  // Every record whole with its index entries: one change each.
  auto change = std::make_unique<Change>(*this);
  const uint32_t added = table::append_from(*dbf_, src, [&](uint32_t r) {
    index_new_record(r);
    change->done();
    // The finished Change detached the files, so a new one attaches them for the next record.
    // Outside a workspace transaction a failure thus undoes the record in hand and keeps those
    // before it; the Change left open after the last record is closed below.
    change = std::make_unique<Change>(*this);
  });
  change->done();
  return added;
}

void WorkArea::delete_record() {
  before_change();
  // The index entries stay, as hidden() judges deleted records during moves. The area remains on
  // the record even if it is now hidden.
  if (!eof()) dbf_->set_deleted(recno_, true);
}

void WorkArea::recall() {
  before_change();
  if (!eof()) dbf_->set_deleted(recno_, false);
}

void WorkArea::pack() {
  before_change();
  dbf_->pack();
  // Packing gives records new numbers, so the old entries and recno_ no longer hold. The indexes
  // must be rebuilt before go_top, which may read one.
  rebuild_indexes();
  go_top();
}

void WorkArea::zap() {
  before_change();
  dbf_->zap();
  rebuild_indexes();
  go_top();
}

// Returns the first disagreement found, or an empty string. It moves the index cursors but not the
// current record; the next step syncs again.
std::string WorkArea::check_indexes() {
  const uint32_t n = dbf_->record_count();
  for (size_t i = 0; i < orders_.size(); ++i) {
    const std::string where = alias_ + " order " + std::to_string(i + 1) + ": ";
    NtxFile& f = *orders_[i].file;
    uint64_t entries = 0;
    if (std::string e = f.check(&entries); !e.empty()) return where + e;
    if (entries != n)
      return where + std::to_string(entries) + " entries for " + std::to_string(n) + " records";
    // With as many entries as records, and no number out of range or seen twice, each record has
    // exactly one entry. The extra element lets record numbers from 1 index it directly.
    std::vector<bool> seen(n + 1, false);
    std::string k;
    for (bool ok = f.first(); ok; ok = f.next()) {
      const uint32_t r = f.recno();
      if (r < 1 || r > n || seen[r]) return where + "record " + std::to_string(r) + " out of place";
      seen[r] = true;
      const std::string stored(f.key());
      key_of(orders_[i], r, k);
      if (k != stored) return where + "record " + std::to_string(r) + " has the key of another value";
    }
  }
  return {};
}

// ---------------------------------------------------------------------------------------
// Workspace

Workspace::Workspace(std::filesystem::path dir) : dir_(std::move(dir)) {}

Workspace::~Workspace() {
  try {
    if (tx_) {
      // Before the files close, because a file closed while a transaction runs has its pending
      // changes written. Closing has its own try, so it runs even if the undo fails, and no
      // exception leaves the destructor.
      tx_->undo();
      end_transaction();
    }
  } catch (...) {
  }
  try {
    close_all();
  } catch (...) {
  }
}

void Workspace::end_transaction() {
  if (!tx_) return;
  // This neither commits nor undoes; that must be done before. The damaged indexes are marked once
  // tx_ is gone, so that the cleared stamps are not part of any transaction.
  tx_->detach_all();
  tx_.reset();
  for (auto& a : areas_)
    if (a && a->damaged_) a->mark_damaged_files();
}

WorkArea& Workspace::use(int n, std::string_view table_name) {
  if (n < 1 || n > kAreas) area_error("work area " + std::to_string(n) + " out of range");
  // The alias is the file name without directory or extension: "clientes.dbf" gives CLIENTES.
  std::string alias = upper(std::filesystem::path(std::string(table_name)).stem().string());
  for (int i = 1; i <= kAreas; ++i)
    if (i != n && areas_[static_cast<size_t>(i)] && areas_[static_cast<size_t>(i)]->alias() == alias)
      area_error("alias " + alias + " already in use in area " + std::to_string(i));
  // A clash of aliases was refused above with the old table still open. From here on the old table
  // is gone: if the new one fails to open, area n is left empty and selected.
  close(n);
  current_ = n;
  std::unique_ptr<DbfFile> dbf = DbfFile::open(dir_, table_name);
  auto area = std::unique_ptr<WorkArea>(new WorkArea(*this, n, std::move(dbf)));
  area->alias_ = std::move(alias);
  if (tx_) area->attach_files(*tx_);
  area->go_top();
  areas_[static_cast<size_t>(n)] = std::move(area);
  return *areas_[static_cast<size_t>(n)];
}

void Workspace::select_number(int n) {
  if (n < 1 || n > kAreas) area_error("work area " + std::to_string(n) + " out of range");
  current_ = n;
}

WorkArea& Workspace::select(int n) {
  select_number(n);
  // Throws when the area is empty, with the selection already moved; select_number alone accepts
  // an empty area.
  return current();
}

WorkArea* Workspace::select(std::string_view alias) {
  WorkArea* a = area(alias);
  // An unknown alias returns null and leaves the selection as it was.
  if (a) current_ = a->number();
  return a;
}

WorkArea& Workspace::current() {
  WorkArea* a = area(current_);
  if (!a) area_error("no table open in work area " + std::to_string(current_));
  return *a;
}

WorkArea* Workspace::area(int n) {
  if (n < 1 || n > kAreas) return nullptr;
  return areas_[static_cast<size_t>(n)].get();
}

WorkArea* Workspace::area(std::string_view alias) {
  const std::string a = upper(alias);
  for (auto& p : areas_)
    if (p && p->alias() == a) return p.get();
  return nullptr;
}

void Workspace::close(int n) {
  if (n < 1 || n > kAreas) return;
  auto& slot = areas_[static_cast<size_t>(n)];
  if (!slot) return;
  struct Drop {  // however closing ends, the area is gone
    std::unique_ptr<WorkArea>& slot;
    ~Drop() { slot.reset(); }
  } drop{slot};
  // An error here still reaches the caller, after Drop has emptied the slot.
  slot->close_files();
}

AreaGuard::~AreaGuard() {
  try {
    if (area_ != 0) {
      if (WorkArea* a = ws_.area(area_)) {
        // The order is put back if that many indexes are still open. go_to clears found_ and bof_,
        // so those flags are not restored.
        if (order_ <= a->index_count()) a->set_order(order_);
        a->go_to(recno_);
      }
    }
  } catch (...) {
    // Putting back is best effort: a table damaged in the meantime reports itself elsewhere.
  }
  ws_.select_number(selected_);
}

void Workspace::close_all() {
  // The log's records into the files first, once for all of them (closing a file it holds
  // records for would do it anyway).
  if (log_ && !tx_) {
    try {
      log_->checkpoint();
    } catch (const base::Error&) {
      // Each file tries again as it closes; what cannot be flushed stays in the log.
    }
  }
  for (int i = 1; i <= kAreas; ++i) close(i);
  // A transaction still running points to the journal and the log, so they must outlive it.
  if (!tx_) {
    journal_.reset();  // the journal of the last transaction goes too
    log_.reset();      // and the log, when no other workspace of the directory holds it
  }
}

void Workspace::commit_all() {
  // An error from one area stops the loop, and the areas after it are not committed by this call.
  for (auto& p : areas_)
    if (p) p->commit();
}

}  // namespace table
