/*
 * Reads and writes records, converting between typed values and the fixed-width text stored in the
 * file. A write runs mark_changed(), then writable_record(), then done_record(): the first refuses
 * closed, damaged or read-only tables, the second gives the bytes to edit, which are a private
 * copy while a transaction's overlay is active, and the third accounts for a direct store. zap()
 * and pack() switch the overlay off and work on the file itself. The two free functions copy rows
 * between tables on top of these methods.
 */
#include "platform/table/dbf.h"

#include <charconv>
#include <system_error>

#include "platform/table/dbf_internal.h"
#include "platform/table/io.h"

namespace table {

namespace fs = std::filesystem;
using namespace dbf_detail;
using namespace base::literals;

// A bad field number throws, whereas the writing methods silently ignore a record number of 0 or
// beyond count_.
const FieldDef& DbfFile::field_at(int field) const {
  if (field < 0 || field >= field_count())
    throw base::RuntimeError("TABLA", 1023, "Número de campo fuera de la tabla"_cp,
                             "field " + std::to_string(field), path_.string());
  return fields_[static_cast<size_t>(field)];
}

int DbfFile::field_index(std::string_view name) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (iequal(fields_[i].name, name)) return static_cast<int>(i);
  return -1;
}

base::Value DbfFile::get(uint32_t recno, int field) {
  const FieldDef& f = field_at(field);
  const std::string_view raw = raw_field(recno, field);
  switch (f.type) {
    case 'N': return base::Value(parse_number(raw));
    case 'D': return base::Value(base::dtos_to_date(raw));
    case 'L': {
      const char c = raw.empty() ? ' ' : raw[0];
      // Anything else reads as false, including the blank that put() stores for nil.
      return base::Value(c == 'T' || c == 't' || c == 'Y' || c == 'y');
    }
    case 'M': {
      const std::string_view ptr = trim(raw);
      if (ptr.empty()) return base::Value(std::string());
      uint32_t block = 0;
      const auto res = std::from_chars(ptr.data(), ptr.data() + ptr.size(), block);
      // The whole pointer must be digits: "12x" parses as 12 but stops at the x, and is reported
      // as corrupt.
      if (res.ec != std::errc() || res.ptr != ptr.data() + ptr.size())
        corrupt("el puntero de memo \"" + std::string(ptr) + "\" del campo " + f.name + " en el registro " +
                    std::to_string(recno), path_);
      if (block == 0 || !memo_.is_open()) return base::Value(std::string());
      return base::Value(memo_.read(block));
    }
    default: return base::Value(std::string(raw));
  }
}

double DbfFile::number(uint32_t recno, int field) {
  return field_at(field).type == 'N' ? parse_number(raw_field(recno, field)) : 0.0;
}

void DbfFile::put(uint32_t recno, int field, const base::Value& v) {
  const FieldDef& f = field_at(field);
  if (recno == 0 || recno > count_) return;
  // Nil fits every type and blanks the field. The test precedes mark_changed(), so a refused value
  // does not mark the table as changed.
  const bool fits = v.is_nil() || (f.type == 'N' && v.is_number()) || (f.type == 'D' && v.is_date()) ||
                    (f.type == 'L' && v.is_logical()) || ((f.type == 'M' || f.type == 'C') && v.is_text());
  if (!fits)
    throw base::RuntimeError("TABLA", 1020, "Tipo de dato incorrecto",
                             std::string("field ") + f.name + " (" + f.type + ") given " +
                                 base::type_letter(v.type()), path_.string());
  mark_changed();
  const auto w = static_cast<size_t>(f.width);
  if (v.is_nil()) {
    std::memset(writable_record(recno) + f.offset, ' ', w);
    done_record(recno);
    return;
  }
  switch (f.type) {
    case 'N':
      format_number(v.number(), f.width, f.decimals, writable_record(recno) + f.offset);
      break;
    case 'D':
      std::memcpy(writable_record(recno) + f.offset, base::date_to_dtos(v.date()).data(), 8);
      break;
    case 'L':
      writable_record(recno)[f.offset] = v.logical() ? 'T' : 'F';
      break;
    case 'M': {
      // A blank pointer is what get() reads back as an empty text.
      if (v.text().empty() || !memo_.is_open()) {
        std::memset(writable_record(recno) + f.offset, ' ', w);
        break;
      }
      // The memo is written before the record is touched, so a failure here leaves the old pointer
      // in place. The number is right-aligned: block 37 in a width of 10 becomes eight blanks and
      // "37".
      const uint32_t block = memo_.write(v.text());
      char* out = writable_record(recno) + f.offset;
      char digits[16];
      const auto res = std::to_chars(digits, digits + sizeof digits, block);
      const auto n = static_cast<size_t>(res.ptr - digits);
      std::memset(out, ' ', w - n);
      std::memcpy(out + (w - n), digits, n);
      break;
    }
    // In a width of 5, "Ana" gets two blanks behind it and "Carmen" is cut to "Carme".
    default: {
      char* out = writable_record(recno) + f.offset;
      const std::string& t = v.text();
      const size_t n = std::min(w, t.size());
      std::memcpy(out, t.data(), n);
      std::memset(out + n, ' ', w - n);
    }
  }
  done_record(recno);
}

// Stores bytes as given, with no type check or conversion; the caller must supply the field's own
// format.
void DbfFile::put_raw(uint32_t recno, int field, std::string_view bytes) {
  const FieldDef& f = field_at(field);
  if (recno == 0 || recno > count_) return;
  mark_changed();
  char* out = writable_record(recno) + f.offset;
  const size_t w = static_cast<size_t>(f.width);
  const size_t n = std::min(w, bytes.size());
  std::memcpy(out, bytes.data(), n);
  std::memset(out + n, ' ', w - n);
  done_record(recno);
}

// Byte 0, the deletion flag, is replaced too, so its old and new values go to note_flag().
// memmove() allows the bytes to come from this same record.
void DbfFile::put_raw_record(uint32_t recno, std::string_view bytes) {
  if (recno == 0 || recno > count_) return;
  mark_changed();
  char* out = writable_record(recno);
  const char before = out[0];
  const size_t n = std::min<size_t>(record_len_, bytes.size());
  std::memmove(out, bytes.data(), n);
  std::memset(out + n, ' ', record_len_ - n);
  note_flag(before, out[0]);
  done_record(recno);
}

// Only the flag byte changes; the record keeps its number and contents until pack() removes it.
void DbfFile::set_deleted(uint32_t recno, bool deleted) {
  if (recno == 0 || recno > count_) return;
  mark_changed();
  char& flag = writable_record(recno)[0];
  const char before = flag;
  flag = deleted ? '*' : ' ';
  note_flag(before, flag);
  done_record(recno);
}

uint32_t DbfFile::append_blank() {
  mark_changed();
  // One more would wrap the count to 0.
  if (count_ == UINT32_MAX)
    throw base::WriteError("TABLA", 1011, "La tabla no admite más registros"_cp, "append", path_.string(), EFBIG);
  // In a transaction the record lives in overlay memory, found by its position after base_count;
  // tx_write() puts it in the file.
  if (overlay()) {
    char* r = ov_.alloc(record_len_);
    std::memset(r, ' ', record_len_);
    ov_.added.push_back(r);
    ++count_;
    write_count();
    return count_;
  }
  // With a header of 97, records of 16 and a count of 2, end is 145: the new record takes bytes
  // 129 to 144 and the end mark byte 145. reserve() may move the mapping, so data_ is used only
  // after it.
  const size_t end = header_len_ + static_cast<size_t>(count_ + 1) * record_len_;
  reserve(end + 1);
  // The blank record, the end mark behind it, then the count that covers it.
  io::store(record_len_ + 1);
  std::memset(data_ + end - record_len_, ' ', record_len_);
  data_[end] = kFileEnd;
  ++count_;
  write_count();
  written_record(count_);
  return count_;
}

void DbfFile::zap() {
  mark_changed();
  if (tx_) {
    tx_->make_direct(*this);
    ov_active_ = false;
  }
  count_ = 0;
  deleted_ = 0;
  io::store(1);
  data_[header_len_] = kFileEnd;  // the file keeps its length (slack) until close
  write_count();
  // Record numbers start again at 1, and the cache must not answer for them with the old contents.
  drop_cache();
  if (memo_.is_open()) memo_.zap();
}

// Moves the kept records down over the deleted ones and reports each kept record's old and new
// number, even when they are equal. With record 2 of 4 deleted, moved gets (1,1), (3,2) and (4,3).
void DbfFile::pack(const std::function<void(uint32_t, uint32_t)>& moved) {
  mark_changed();
  if (tx_) {
    tx_->make_direct(*this);
    ov_active_ = false;
  }
  uint32_t kept = 0;
  for (uint32_t r = 1; r <= count_; ++r) {
    const char* rec = record_ptr(r);
    written(static_cast<size_t>(rec - data_));  // the kept records trail behind, in regions counted
    if (rec[0] == '*') continue;
    ++kept;
    // The target lies before the source, so no record still to be read is overwritten. follow()
    // refreshes the cached copy of the target.
    if (kept != r) {
      io::store(record_len_);
      std::memmove(record_ptr(kept), rec, record_len_);
      follow(kept);
    }
    if (moved) moved(r, kept);
  }
  count_ = kept;
  deleted_ = 0;
  // The smaller count goes into the header before the file is shortened, so the header does not
  // count records beyond the end.
  write_count();
  // The records removed are given back to the disk (unlike the slack of appends).
  const size_t end = header_len_ + static_cast<size_t>(kept) * record_len_;
  set_length(end + 1);
  io::store(1);
  data_[end] = kFileEnd;
}


// Creates the target, replacing a table of that name, and returns the number of records copied.
// Deleted records are copied as well, flag included, if the condition accepts them.
uint32_t copy_where(DbfFile& src, const fs::path& dir, std::string_view name,
                    const std::function<bool(uint32_t)>& condition) {
  std::unique_ptr<DbfFile> dst = DbfFile::create(dir, name, src.fields());
  std::vector<int> memos;
  for (int i = 0; i < src.field_count(); ++i)
    if (src.fields()[static_cast<size_t>(i)].type == 'M') memos.push_back(i);
  uint32_t copied = 0;
  const uint32_t count = src.record_count();
  for (uint32_t r = 1; r <= count; ++r) {
    if (!condition(r)) continue;
    const uint32_t n = dst->append_blank();
    dst->put_raw_record(n, src.raw_record(r));
    // The raw copy brought pointers into the source's memo file; each text is written again so
    // that the pointer refers to the target's own.
    for (int m : memos) dst->put(n, m, src.get(r, m));
    ++copied;
  }
  // Closed explicitly so that a failure reaches the caller; the destructor would swallow it.
  dst->close();
  return copied;
}

// Pairs fields by name and type, once, before the loop. Target fields without a partner stay
// blank, and deleted source records are skipped.
uint32_t append_from(DbfFile& dst, DbfFile& src, const std::function<void(uint32_t)>& appended) {
  struct Pair {
    int from;
    int to;
    bool raw;
  };
  std::vector<Pair> pairs;
  for (int i = 0; i < dst.field_count(); ++i) {
    const FieldDef& d = dst.fields()[static_cast<size_t>(i)];
    const int j = src.field_index(d.name);
    if (j < 0) continue;
    const FieldDef& s = src.fields()[static_cast<size_t>(j)];
    if (s.type != d.type) continue;
    // Equal formats are copied as bytes. The rest go through get() and put(): N 8,2 into N 10,2 is
    // formatted anew, and a memo needs a block of its own in the target.
    pairs.push_back({j, i, d.type != 'M' && s.width == d.width && s.decimals == d.decimals});
  }
  uint32_t added = 0;
  const uint32_t count = src.record_count();
  for (uint32_t r = 1; r <= count; ++r) {
    if (src.deleted(r)) continue;
    const uint32_t n = dst.append_blank();
    for (const Pair& p : pairs) {
      if (p.raw) {
        dst.put_raw(n, p.to, src.raw_field(r, p.from));
      } else {
        base::Value v = src.get(r, p.from);
        dst.put(n, p.to, v);
      }
    }
    ++added;
    // Called after the fields are filled, so the callback can read the finished record.
    if (appended) appended(n);
  }
  return added;
}

}  // namespace table
