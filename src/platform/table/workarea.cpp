#include "platform/table/workarea.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/base/errors.h"

namespace table {

namespace {

std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

[[noreturn]] void area_error(const std::string& what) {
  throw base::RuntimeError("TABLA", 2001, what);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Expressions over the area

std::optional<expr::Binding> WorkArea::Scope::bind(std::string_view name) const {
  const int f = area_.dbf_->field_index(name);
  if (f >= 0) {
    const FieldDef& d = area_.dbf_->fields()[static_cast<size_t>(f)];
    return expr::Binding{expr::Binding::Kind::kField, d.type, d.width, d.decimals, f};
  }
  const VariableLookup& lookup = area_.ws_.variables();
  if (!lookup || !lookup(name)) return std::nullopt;
  auto& names = area_.variables_;
  size_t id = 0;
  while (id < names.size() && names[id] != name) ++id;
  if (id == names.size()) names.emplace_back(name);
  return expr::Binding{expr::Binding::Kind::kVariable, 'C', 0, 0, static_cast<int>(id)};
}

std::string_view WorkArea::Scope::field(int id) const { return area_.dbf_->raw_field(recno, id); }

base::Value WorkArea::Scope::variable(int id) const {
  const VariableLookup& lookup = area_.ws_.variables();
  if (!lookup) return {};
  return lookup(area_.variables_[static_cast<size_t>(id)]).value_or(base::Value());
}

expr::Expression WorkArea::compile(std::string_view text) { return expr::Expression::parse(text, scope_); }

base::Value WorkArea::eval(const expr::Expression& e) {
  scope_.recno = recno_;
  return e.eval(scope_);
}

void WorkArea::key_of(const Order& o, uint32_t recno, std::string& out) {
  scope_.recno = recno;
  o.key.key(scope_, out);
}

std::string WorkArea::key(int order) {
  std::string k;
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
  if (!p.empty()) return p;
  if (create) return ws_.dir() / std::string(file_name);
  throw base::OpenError("INDICE", 1001, "Open error (" + std::string(std::strerror(ENOENT)) + ")",
                        "open", (ws_.dir() / std::string(file_name)).string(), ENOENT);
}

void WorkArea::attach_index(std::string_view file_name, std::string_view key_expr) {
  if (orders_.size() >= kMaxIndexes) area_error("more than 5 indexes in area " + alias_);
  Order o;
  o.key = compile(key_expr);
  o.file = NtxFile::open(index_path(file_name, false), key_expr, o.key.width());
  orders_.push_back(std::move(o));
  if (orders_.size() == 1) order_ = 1;
}

void WorkArea::create_index(std::string_view file_name, std::string_view key_expr) {
  if (orders_.size() >= kMaxIndexes) area_error("more than 5 indexes in area " + alias_);
  Order o;
  o.key = compile(key_expr);
  const int w = o.key.width();
  if (w < 1 || w > NtxFile::kMaxKeySize)
    area_error("key of " + std::to_string(w) + " bytes for \"" + std::string(key_expr) + "\"");
  const uint32_t n = dbf_->record_count();
  std::string keys(static_cast<size_t>(w) * n, ' ');
  std::string k;
  for (uint32_t r = 1; r <= n; ++r) {
    key_of(o, r, k);
    std::memcpy(keys.data() + static_cast<size_t>(r - 1) * static_cast<size_t>(w), k.data(),
                static_cast<size_t>(w));
  }
  o.file = NtxFile::build(index_path(file_name, true), o.key.text(), w, o.key.decimals(), keys, n);
  orders_.push_back(std::move(o));
  if (orders_.size() == 1) order_ = 1;
}

void WorkArea::rebuild_indexes() {
  std::vector<std::pair<std::filesystem::path, std::string>> files;
  for (Order& o : orders_) {
    files.emplace_back(o.file->path(), o.key.text());
    o.file->close();
  }
  const int order = order_;
  orders_.clear();
  for (const auto& [path, key_expr] : files) create_index(path.filename().string(), key_expr);
  order_ = order;
}

void WorkArea::close_indexes() {
  orders_.clear();
  order_ = 0;
}

NtxFile& WorkArea::index(int order) {
  if (order < 1 || order > index_count()) area_error("no index order " + std::to_string(order));
  return *orders_[static_cast<size_t>(order - 1)].file;
}

const expr::Expression& WorkArea::index_key(int order) const {
  if (order < 1 || order > index_count()) area_error("no index order " + std::to_string(order));
  return orders_[static_cast<size_t>(order - 1)].key;
}

void WorkArea::set_order(int order) {
  if (order < 0 || order > index_count()) area_error("no index order " + std::to_string(order));
  order_ = order;
}

// ---------------------------------------------------------------------------------------
// Navigation

bool WorkArea::hidden(uint32_t recno) { return ws_.deleted_hidden() && dbf_->deleted(recno); }

bool WorkArea::sync(Order& o) {
  NtxFile& f = *o.file;
  if (f.positioned() && f.recno() == recno_) return true;
  key_of(o, recno_, old_key_);
  if (f.seek_entry(old_key_, recno_)) return true;
  throw base::CorruptFileError("TABLA", 1012,
                               "Corrupt index file (record " + std::to_string(recno_) + " missing)",
                               "", f.path().string());
}

bool WorkArea::step(bool forward) {
  if (order_ == 0) {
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
  sync(o);
  NtxFile& f = *o.file;
  bool ok = forward ? f.next() : f.prev();
  while (ok && hidden(f.recno())) ok = forward ? f.next() : f.prev();
  if (!ok) {
    sync(o);  // the cursor went off the end: put it back on the current record
    return false;
  }
  recno_ = f.recno();
  return true;
}

void WorkArea::go_to(uint32_t recno) {
  found_ = false;
  bof_ = false;
  if (recno >= 1 && recno <= dbf_->record_count()) recno_ = recno;
  else to_phantom();
}

void WorkArea::go_top() {
  found_ = false;
  if (order_ == 0) {
    uint32_t r = 1;
    while (r <= dbf_->record_count() && hidden(r)) ++r;
    recno_ = r;
  } else {
    NtxFile& f = *orders_[static_cast<size_t>(order_ - 1)].file;
    bool ok = f.first();
    while (ok && hidden(f.recno())) ok = f.next();
    if (ok) recno_ = f.recno();
    else to_phantom();
  }
  bof_ = eof();
}

void WorkArea::go_bottom() {
  found_ = false;
  if (order_ == 0) {
    uint32_t r = dbf_->record_count();
    while (r >= 1 && hidden(r)) --r;
    if (r >= 1) recno_ = r;
    else to_phantom();
  } else {
    NtxFile& f = *orders_[static_cast<size_t>(order_ - 1)].file;
    bool ok = f.last();
    while (ok && hidden(f.recno())) ok = f.prev();
    if (ok) recno_ = f.recno();
    else to_phantom();
  }
  bof_ = eof();
}

void WorkArea::skip(long n) {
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
      ++n;
    }
    for (long i = 0; i > n; --i) {
      if (!step(false)) {
        bof_ = true;
        return;
      }
    }
  }
}

bool WorkArea::seek(std::string_view key, bool soft) {
  if (order_ == 0) area_error("seek without an index order in area " + alias_);
  NtxFile& f = *orders_[static_cast<size_t>(order_ - 1)].file;
  bool found = false;
  bool ok = f.seek(key, found);
  while (ok && hidden(f.recno())) ok = f.next();
  if (ok) {
    const std::string_view k = key.substr(0, static_cast<size_t>(f.key_size()));
    found = f.key().substr(0, k.size()) == k;
  }
  bof_ = false;
  found_ = ok && found;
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

void WorkArea::put(int field, const base::Value& v) {
  if (eof()) return;  // the phantom record ignores writes
  std::array<std::string, kMaxIndexes> old_keys;
  for (size_t i = 0; i < orders_.size(); ++i)
    if (orders_[i].key.uses_field(field)) key_of(orders_[i], recno_, old_keys[i]);
  dbf_->put(recno_, field, v);
  for (size_t i = 0; i < orders_.size(); ++i) {
    if (!orders_[i].key.uses_field(field)) continue;
    key_of(orders_[i], recno_, new_key_);
    if (new_key_ == old_keys[i]) continue;
    orders_[i].file->replace(old_keys[i], new_key_, recno_);
  }
}

void WorkArea::index_new_record(uint32_t recno) {
  for (Order& o : orders_) {
    key_of(o, recno, new_key_);
    o.file->insert(new_key_, recno);
  }
  recno_ = recno;
  bof_ = false;
  found_ = false;
}

uint32_t WorkArea::append_blank() {
  const uint32_t r = dbf_->append_blank();
  index_new_record(r);
  return r;
}

uint32_t WorkArea::append_values(std::span<const base::Value> values) {
  const uint32_t r = dbf_->append_blank();
  const size_t n = std::min(values.size(), static_cast<size_t>(dbf_->field_count()));
  for (size_t i = 0; i < n; ++i) dbf_->put(r, static_cast<int>(i), values[i]);
  index_new_record(r);
  return r;
}

uint32_t WorkArea::append_from(DbfFile& src) {
  return table::append_from(*dbf_, src, [&](uint32_t r) { index_new_record(r); });
}

void WorkArea::delete_record() {
  if (!eof()) dbf_->set_deleted(recno_, true);
}

void WorkArea::recall() {
  if (!eof()) dbf_->set_deleted(recno_, false);
}

void WorkArea::pack() {
  dbf_->pack();
  rebuild_indexes();
  go_top();
}

void WorkArea::zap() {
  dbf_->zap();
  rebuild_indexes();
  go_top();
}

void WorkArea::commit() { dbf_->commit(); }

std::string WorkArea::check_indexes() {
  const uint32_t n = dbf_->record_count();
  for (size_t i = 0; i < orders_.size(); ++i) {
    const std::string where = alias_ + " order " + std::to_string(i + 1) + ": ";
    NtxFile& f = *orders_[i].file;
    uint64_t entries = 0;
    if (std::string e = f.check(&entries); !e.empty()) return where + e;
    if (entries != n)
      return where + std::to_string(entries) + " entries for " + std::to_string(n) + " records";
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
    close_all();
  } catch (...) {
  }
}

WorkArea& Workspace::use(int n, std::string_view table_name) {
  if (n < 1 || n > kAreas) area_error("work area " + std::to_string(n) + " out of range");
  std::string alias = upper(std::filesystem::path(std::string(table_name)).stem().string());
  for (int i = 1; i <= kAreas; ++i)
    if (i != n && areas_[static_cast<size_t>(i)] && areas_[static_cast<size_t>(i)]->alias() == alias)
      area_error("alias " + alias + " already in use in area " + std::to_string(i));
  close(n);
  current_ = n;
  std::unique_ptr<DbfFile> dbf = DbfFile::open(dir_, table_name);
  auto area = std::unique_ptr<WorkArea>(new WorkArea(*this, n, std::move(dbf)));
  area->alias_ = std::move(alias);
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
  return current();
}

WorkArea* Workspace::select(std::string_view alias) {
  WorkArea* a = area(alias);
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
  slot->close_indexes();
  slot->dbf_->close();
  slot.reset();
}

AreaGuard::~AreaGuard() {
  try {
    if (area_ != 0) {
      if (WorkArea* a = ws_.area(area_)) {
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
  for (int i = 1; i <= kAreas; ++i) close(i);
}

void Workspace::commit_all() {
  for (auto& p : areas_)
    if (p) p->commit();
}

}  // namespace table
