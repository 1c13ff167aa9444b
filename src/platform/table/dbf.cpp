/*
 * Reads and writes dBASE III tables through a shared memory map of the file, which carries all
 * record changes. Opening or creating locks the file, maps it and then parses the header into
 * fields, offsets and counts. While the file is within the resident limit, reads come from the map
 * too; beyond it they come from a block cache filled by pread, and each record write refreshes the
 * cached copy. Writers call mark_changed before storing anything. Growth leaves spare room at the
 * end, which commit cuts off, and close then stamps the deleted-record count for the next open.
 */
#include "platform/table/dbf.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>

#include "platform/base/errors.h"
#include "platform/base/numbers.h"

namespace table {

namespace fs = std::filesystem;

namespace {

// The leading table header and each field descriptor have this same size, so descriptor i, counted
// from 0, starts at 32 * (i + 1).
constexpr uint32_t kDescriptorSize = 32;
constexpr char kHeaderEnd = 0x0D;
constexpr char kFileEnd = 0x1A;
constexpr size_t kGrowMin = size_t{64} << 10;  // small tables stay small while open
// The deleted-record count and the modification time it goes with, in reserved header bytes:
// count, seconds (low 32 bits), nanoseconds.
constexpr size_t kStampAt = 16;
constexpr size_t kStampSize = 12;

// Bytes outside a to z pass through untouched, so the result does not depend on the locale or on
// the code page of the name.
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}

// Goes through unsigned char because a signed char above 127 would spread its sign over the higher
// bytes. Building the value byte by byte also works at unaligned offsets: 39 30 00 00 in hex gives
// 12345.
uint32_t get_u32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint32_t>(u[0]) | static_cast<uint32_t>(u[1]) << 8 |
         static_cast<uint32_t>(u[2]) << 16 | static_cast<uint32_t>(u[3]) << 24;
}
uint32_t get_u16(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint32_t>(u[0]) | static_cast<uint32_t>(u[1]) << 8;
}
void put_u32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * i));
}
// Bits above the low 16 are dropped. Both lengths written by create fit: 1024 fields give a header
// of 32801 bytes, and longer records than 65535 are refused first.
void put_u16(char* p, uint32_t v) {
  p[0] = static_cast<char>(v);
  p[1] = static_cast<char>(v >> 8);
}

// The error code is a parameter because not every failure leaves it in errno: posix_fallocate
// returns its code, and some callers pass a fixed one such as ENOENT or EFBIG.
[[noreturn]] void os_fail(int subcode, const std::string& what, const fs::path& p, int err) {
  throw base::OpenError("DBFNTX", subcode, what + ": " + std::strerror(err), "table", p.string(),
                        err);
}

[[noreturn]] void corrupt(const std::string& what, const fs::path& p) {
  throw base::CorruptFileError("DBFNTX", 1012, "Corruption detected: " + what, "table", p.string());
}

[[noreturn]] void bad_definition(const std::string& what, std::string_view name) {
  throw base::RuntimeError("DBFNTX", 1021, "Invalid field list: " + what, "create",
                           std::string(name));
}

// Ten characters is the limit because the name has 11 bytes in its descriptor and create relies on
// a zero byte after it.
bool valid_field_name(std::string_view n) {
  if (n.empty() || n.size() > 10) return false;
  const auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!alpha(n[0])) return false;
  return std::all_of(n.begin(), n.end(), [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

// Checks one field definition, fixing the widths of D, L and M; empty when valid.
std::string check_field(FieldDef& f) {
  switch (f.type) {
    case 'C':
      if (f.width < 1 || f.width > 254 || f.decimals != 0) return "width of text field " + f.name;
      return {};
    case 'N':
    case 'F':
      // A number with decimals needs room for the point and one digit before it. Width 5 with 3
      // decimals passes, as in 9.999, while 4 decimals is refused because 4 > 5 - 2.
      if (f.width < 1 || f.width > 20 || f.decimals < 0 || f.decimals > 15 ||
          (f.decimals > 0 && f.decimals > f.width - 2))
        return "width or decimals of number field " + f.name;
      return {};
    case 'D':
    case 'L':
    case 'M': {
      const int fixed = f.type == 'D' ? 8 : f.type == 'L' ? 1 : 10;
      // Zero means the width was left out and is filled in, which is why the definition is taken
      // by reference. Any other width than the fixed one is an error.
      if (f.width == 0) f.width = fixed;
      if (f.width != fixed || f.decimals != 0) return "width of field " + f.name;
      return {};
    }
    default:
      return "type of field " + f.name;
  }
}

// The name with ".DBF" added when it has no extension of its own.
std::string with_extension(std::string_view name, std::string_view ext_upper) {
  const size_t slash = name.find_last_of('/');
  const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (base.find('.') != std::string_view::npos) return std::string(name);
  // A new name keeps its own case: "dtemp" -> "dtemp.dbf", "CLIENTES" -> "CLIENTES.DBF".
  const bool lower = std::any_of(base.begin(), base.end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
                     std::none_of(base.begin(), base.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  std::string out(name);
  out += '.';
  // The extension must be given in A to Z, since lowering is plain arithmetic on the letters.
  // Mixed case and names without letters get upper case: "Clients" becomes "Clients.DBF".
  for (char c : ext_upper) out += lower ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

// The file in `dir` named `file` in any letter case: the exact name first, otherwise the first
// match in name order.  Empty when none.
fs::path find_case_insensitive(const fs::path& dir, const fs::path& file) {
  // A directory part within the name is used exactly as given; the search in any letter case
  // covers the last component alone.
  const fs::path parent = file.has_parent_path() ? dir / file.parent_path() : dir;
  const std::string leaf = file.filename().string();
  std::error_code ec;
  if (fs::is_regular_file(parent / leaf, ec)) return parent / leaf;
  std::vector<fs::path> found;
  // The error code form keeps a missing or unreadable directory from throwing, so it ends up as
  // "not found".
  for (fs::directory_iterator it(parent.empty() ? fs::path(".") : parent, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (iequal(it->path().filename().string(), leaf) && it->is_regular_file(ec)) found.push_back(it->path());
  }
  if (found.empty()) return {};
  // Directory order is arbitrary, so sorting makes the choice repeatable when several spellings
  // exist.
  std::sort(found.begin(), found.end());
  return found.front();
}

// The memo file that belongs to `table`: same base name, extension ".DBT" in the letter case
// of the table's own extension.
fs::path memo_name(const fs::path& table) {
  const std::string ext = table.extension().string();
  // One lower-case letter in the extension is enough for ".dbt", so "clients.Dbf" also leads to
  // "clients.dbt".
  const bool lower = std::any_of(ext.begin(), ext.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  fs::path p = table;
  p.replace_extension(lower ? ".dbt" : ".DBT");
  return p;
}

void today_ymd(char* p) {
  const std::time_t t = std::time(nullptr);
  std::tm tm {};
  localtime_r(&t, &tm);
  // The year goes into a single byte as an offset, so 2024 is stored as 124.
  p[0] = static_cast<char>(tm.tm_year);  // years since 1900, as dBASE III
  p[1] = static_cast<char>(tm.tm_mon + 1);
  p[2] = static_cast<char>(tm.tm_mday);
}

// A number as the field stores it: the run time's STR(x, width, decimals), which rounds half
// away from zero on the decimal form of the value and gives asterisks when it does not fit.
void format_number(double x, int width, int decimals, char* out) {
  const std::string text = base::str(x, width, decimals);
  const auto w = static_cast<size_t>(width);
  // Exactly width bytes are written and no terminator, because the next field starts right behind.
  // Text of any other length is treated as not fitting.
  if (text.size() == w) {
    std::memcpy(out, text.data(), w);
  } else {
    std::memset(out, '*', w);
  }
}

// Zero bytes count as padding along with blanks, so a memo pointer filled with either one reads as
// empty.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

// A stored number: VAL of the field's text (blanks, asterisks and other text read as 0).
double parse_number(std::string_view s) { return base::val(s); }

}  // namespace

fs::path DbfFile::find(const fs::path& dir, std::string_view name) {
  return find_case_insensitive(dir, with_extension(name, "DBF"));
}

// A destructor must not throw, so a failed write goes unnoticed here. Code that has to know about
// it calls close() itself first; the second call then returns at once.
DbfFile::~DbfFile() {
  try {
    close();
  } catch (const base::Error&) {
    // Closing cannot report from here; the data written so far is in the file already.
  }
}

void DbfFile::open_fd(const fs::path& p, bool create) {
  path_ = p;
  if (create) {
    fd_ = ::open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) os_fail(1004, "Create error", p, errno);
  } else {
    fd_ = ::open(p.c_str(), O_RDWR | O_CLOEXEC);
    // A file that may not be written is opened for reading instead. read_only_ then decides the
    // map's protection and makes check_writable refuse changes.
    if (fd_ < 0 && (errno == EACCES || errno == EROFS)) {
      fd_ = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
      read_only_ = fd_ >= 0;
    }
    if (fd_ < 0) os_fail(1001, "Open error", p, errno);
  }
  // The lock is exclusive even for a read-only open and does not wait. It belongs to this open of
  // the file, so a second open fails even within the same process, and closing the descriptor
  // releases it.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    // The code is saved first because ::close may overwrite errno.
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    os_fail(1001, "Open error (file in use)", p, err);
  }
}

std::unique_ptr<DbfFile> DbfFile::open(const fs::path& dir, std::string_view name) {
  const fs::path p = find(dir, name);
  if (p.empty()) os_fail(1001, "Open error", dir / with_extension(name, "DBF"), ENOENT);
  std::unique_ptr<DbfFile> t(new DbfFile());
  t->open_fd(p, false);
  struct stat st {};
  // The table object already owns the descriptor, so any throw from here on releases file and lock
  // through its destructor.
  if (::fstat(t->fd_, &st) != 0) os_fail(1001, "Open error", p, errno);
  const auto size = static_cast<size_t>(st.st_size);
  // Checked before mapping because load_header reads fixed offsets in the first 32 bytes, and an
  // empty file cannot be mapped at all.
  if (size < kDescriptorSize) corrupt("file shorter than a table header", p);
  t->map(size);
  t->load_header(size);
  // The count stored at the last close holds while the file is as that close left it.
  const char* stamp = t->data_ + kStampAt;
  const uint32_t stored_deleted = get_u32(stamp);
  // All conditions must hold: no warnings from load_header, both parts of the modification time
  // equal, and a count no larger than the records present. The test for a nonzero time keeps a
  // cleared stamp from matching a file dated zero. Otherwise deleted_ keeps its initial value.
  if (t->warnings_.empty() && get_u32(stamp + 4) == static_cast<uint32_t>(st.st_mtim.tv_sec) &&
      get_u32(stamp + 8) == static_cast<uint32_t>(st.st_mtim.tv_nsec) && (st.st_mtim.tv_sec | st.st_mtim.tv_nsec) != 0 &&
      stored_deleted <= t->count_)
    t->deleted_ = stored_deleted;
  // The field types decide whether a memo file is needed, not the version byte. A table with an M
  // field does not open without its memo file.
  if (std::any_of(t->fields_.begin(), t->fields_.end(), [](const FieldDef& f) { return f.type == 'M'; })) {
    const fs::path want = memo_name(p);
    const fs::path memo = find_case_insensitive(want.parent_path(), want.filename());
    if (memo.empty()) os_fail(1001, "Open error (memo file)", want, ENOENT);
    t->memo_ = MemoFile::open(memo, t->read_only_);
  }
  return t;
}

std::unique_ptr<DbfFile> DbfFile::create(const fs::path& dir, std::string_view name,
                                         const std::vector<FieldDef>& defs) {
  // Works on a copy because names and types are put in upper case and widths and offsets are
  // filled in. The whole list is checked before any file is touched, so a bad definition leaves an
  // existing table as it was.
  std::vector<FieldDef> fields = defs;
  if (fields.empty()) bad_definition("no fields", name);
  if (fields.size() > 1024) bad_definition("too many fields", name);
  // Byte 0 of each record is the deletion flag, so fields start at 1. For C 10, N 8 and D the
  // offsets are 1, 11 and 19, and the record length is 27.
  uint32_t record_len = 1;
  bool memo = false;
  for (FieldDef& f : fields) {
    if (!valid_field_name(f.name)) bad_definition("field name \"" + f.name + "\"", name);
    for (char& c : f.name) c = ascii_upper(c);
    f.type = ascii_upper(f.type);
    if (const std::string err = check_field(f); !err.empty()) bad_definition(err, name);
    f.offset = static_cast<int>(record_len);
    record_len += static_cast<uint32_t>(f.width);
    memo = memo || f.type == 'M';
  }
  // The header holds the record length in 16 bits. The sum itself cannot overflow, since 1024
  // fields of at most 254 bytes stay far below 32 bits.
  if (record_len > 65535) bad_definition("record longer than 65535 bytes", name);

  const fs::path p = dir / with_extension(name, "DBF");
  // A table of the same name in another letter case is replaced, unless it is in use.
  if (const fs::path old = find_case_insensitive(p.parent_path(), p.filename()); !old.empty()) {
    {
      // Opened just to try the lock: nothing is mapped or changed, and the end of the block closes
      // it again.
      DbfFile probe;
      probe.open_fd(old, false);  // throws when locked
    }
    std::error_code ec;
    fs::remove(old, ec);
    // The memo file of the replaced table goes as well, even when the new table has no memo field.
    const fs::path old_memo = memo_name(old);
    if (const fs::path m = find_case_insensitive(old_memo.parent_path(), old_memo.filename()); !m.empty())
      fs::remove(m, ec);
  }

  // One 32-byte header, 32 bytes per field and the end mark: three fields give 32 * 4 + 1 = 129.
  // The buffer has one byte more for the end-of-file mark, which stands where the first record
  // will go.
  const auto header_len = static_cast<uint32_t>(kDescriptorSize * (fields.size() + 1) + 1);
  std::string head(header_len + 1, '\0');
  head[0] = static_cast<char>(memo ? 0x83 : 0x03);
  today_ymd(&head[1]);
  put_u16(&head[8], header_len);
  put_u16(&head[10], record_len);
  head[29] = 0x02;  // language driver: code page 850
  for (size_t i = 0; i < fields.size(); ++i) {
    char* d = &head[kDescriptorSize * (i + 1)];
    // The buffer is zero-filled, so a name of up to ten characters is already followed by its zero
    // byte.
    std::memcpy(d, fields[i].name.data(), fields[i].name.size());
    d[11] = fields[i].type;
    d[16] = static_cast<char>(fields[i].width);
    d[17] = static_cast<char>(fields[i].decimals);
  }
  head[header_len - 1] = kHeaderEnd;
  head[header_len] = kFileEnd;

  std::unique_ptr<DbfFile> t(new DbfFile());
  t->open_fd(p, true);
  if (::pwrite(t->fd_, head.data(), head.size(), 0) != static_cast<ssize_t>(head.size()))
    os_fail(1011, "Write error", p, errno);
  t->map(head.size());
  // The new header is parsed like that of an opened table, so offsets, counts and cache sizes are
  // set up in one place.
  t->load_header(head.size());
  t->deleted_ = 0;
  // With this set, mark_changed skips its first-change work, which is not needed here: the header
  // just written has today's date and a zero stamp.
  t->changed_ = true;  // closing stores the count
  if (memo) t->memo_ = MemoFile::create(memo_name(p));
  return t;
}

void DbfFile::map(size_t size) {
  const int prot = read_only_ ? PROT_READ : PROT_READ | PROT_WRITE;
  // The map is shared, so stores through it go to the file and are seen by the pread calls in
  // load. On a read-only map a store would kill the process.
  void* m = ::mmap(nullptr, size, prot, MAP_SHARED, fd_, 0);
  if (m == MAP_FAILED) os_fail(1001, "Open error (map)", path_, errno);
  data_ = static_cast<char*>(m);
  mapped_ = size;
}

void DbfFile::load_header(size_t size) {
  const char* d = data_;
  const auto version = static_cast<unsigned char>(d[0]);
  if (version != 0x03 && version != 0x83 && version != 0x8B && version != 0xF5) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", version);
    corrupt(std::string("not a dBASE III table (version byte ") + hex + ")", path_);
  }
  header_len_ = get_u16(d + 8);
  record_len_ = get_u16(d + 10);
  const uint32_t stored_count = get_u32(d + 4);
  // The smallest header is 65 bytes: the table header, one descriptor and the end mark.
  if (header_len_ < 2 * kDescriptorSize + 1) corrupt("header length " + std::to_string(header_len_), path_);
  if (header_len_ > size) corrupt("file shorter than its header (truncated)", path_);

  fields_.clear();
  uint32_t offset = 1;
  uint32_t pos = kDescriptorSize;
  // The first test guards the read of the mark byte and the second the whole descriptor. Since
  // header_len_ is within the file, the loop stays inside the map.
  for (;; pos += kDescriptorSize) {
    if (pos >= header_len_) corrupt("field list without its end mark", path_);
    if (d[pos] == kHeaderEnd) break;
    if (pos + kDescriptorSize > header_len_) corrupt("field list without its end mark", path_);
    const char* fd = d + pos;
    FieldDef f;
    // memchr finds nothing when the name fills all 11 bytes; the name is then kept at that length
    // and its first ten characters are checked.
    const char* nul = static_cast<const char*>(std::memchr(fd, '\0', 11));
    f.name.assign(fd, nul ? static_cast<size_t>(nul - fd) : 11);
    if (!valid_field_name(f.name.size() > 10 ? std::string_view(f.name).substr(0, 10) : f.name))
      corrupt("field descriptor " + std::to_string(fields_.size() + 1) + " has no valid name", path_);
    for (char& c : f.name) c = ascii_upper(c);
    f.type = ascii_upper(fd[11]);
    f.width = static_cast<unsigned char>(fd[16]);
    f.decimals = static_cast<unsigned char>(fd[17]);
    // A width byte of 44 with 1 in the decimals byte means 44 + 256 = 300 characters.
    if (f.type == 'C' && f.decimals != 0) {  // long text fields keep the high byte here
      f.width += 256 * f.decimals;
      f.decimals = 0;
    }
    // From here on the code has just one number type to handle, and a table created from these
    // fields gets N where this one had F.
    if (f.type == 'F') f.type = 'N';
    // Skips check_field, whose limit of 254 applies to new tables. A text width of zero still goes
    // there and is refused.
    if (f.type == 'C' && f.width >= 1) {
      // any width up to 65535 is readable
    } else if (const std::string err = check_field(f); !err.empty()) {
      corrupt("field descriptor " + std::to_string(fields_.size() + 1) + ": " + err, path_);
    }
    f.offset = static_cast<int>(offset);
    offset += static_cast<uint32_t>(f.width);
    fields_.push_back(std::move(f));
  }
  if (fields_.empty()) corrupt("no fields", path_);
  // Too short a record is fatal because its last fields would reach into the next record. Extra
  // bytes at the end do no harm to the offsets, so they earn a warning.
  if (offset > record_len_)
    corrupt("record length " + std::to_string(record_len_) + " shorter than its fields (" +
                std::to_string(offset) + ")", path_);
  if (offset < record_len_)
    warnings_.push_back("record length " + std::to_string(record_len_) + " longer than its fields (" +
                        std::to_string(offset) + ")");
  // The record length is at least 2 here, so the division is sound. It drops the end mark and any
  // partial record: (184 - 129) / 27 is 2. A header count below this is taken as it is, since a
  // file may hold spare room from reserve.
  const size_t available = (size - header_len_) / record_len_;
  count_ = stored_count;
  if (stored_count > available) {
    count_ = static_cast<uint32_t>(available);
    warnings_.push_back("record count " + std::to_string(stored_count) + " in the header, " +
                        std::to_string(available) + " records in the file");
  }
  blank_.assign(record_len_, ' ');
  // A cache block holds whole records, so none is split between two blocks. A record larger than a
  // block still gets a group of one.
  group_records_ = static_cast<uint32_t>(std::max<size_t>(1, kCacheBlock / record_len_));
  group_bytes_ = static_cast<size_t>(group_records_) * record_len_;
  // commit does nothing until this is set, so a header that failed to parse is not used to set the
  // file's length.
  loaded_ = true;
  update_read_mode();
}

void DbfFile::set_resident_limit(size_t bytes) {
  resident_limit_ = bytes;
  update_read_mode();
}

// Chooses between reading from the map and reading through the cache. Must follow each change of
// mapped_ or of the limit, since growth can push a table over the limit and a cut can bring it
// back.
void DbfFile::update_read_mode() {
  const bool want = mapped_ <= resident_limit_;
  // Unchanged mode means nothing to do, except when cache reads are wanted and the slots have not
  // been set up yet.
  if (want == map_reads_ && (want || !slots_.empty())) return;
  map_reads_ = want;
  touched_ = 0;
  last_page_ = ~size_t{0};
  if (want) {
    cache_.reset();
    slots_.clear();
  } else {
    slots_.assign(kCacheSlots, Slot{});
  }
}

void DbfFile::drop_cache() {
  std::fill(slots_.begin(), slots_.end(), Slot{});
  // Record numbers start at 1, so zero marks make the next load count as a lone read rather than
  // as part of a pass.
  first_read_ = next_read_ = 0;
}

// Fills the cache so that it holds recno, which must be from 1 to count_. Each block has one
// possible slot, its number modulo kCacheSlots, so a block replaces whichever one was there. How
// much is read depends on whether recno continues the previous read forwards, backwards or not at
// all.
void DbfFile::load(uint32_t recno) {
  if (!cache_) cache_ = std::make_unique<char[]>(kCacheSlots * group_bytes_);
  const uint64_t per = group_records_;
  const uint64_t run = std::max<uint64_t>(1, kRunBytes / record_len_);
  const uint64_t rec = recno - 1;  // 0-based from here on
  const uint64_t group = rec / per;
  // The mask works as a modulo because kCacheSlots is a power of two.
  const uint32_t slot = static_cast<uint32_t>(group & (kCacheSlots - 1));
  uint64_t first = rec, n = run;
  // With 100 records to a block, a forward pass at record 101 reads to the end of its block, 100
  // records. Missing next at 201 it reads two blocks, 200 records, and so on up to kReadAhead
  // blocks.
  if (recno == next_read_) {  // a pass forwards: read ahead, more each time
    ahead_ = std::min(kReadAhead, ahead_ == 0 ? 1 : 2 * ahead_);
    n = (group + ahead_) * per - rec;
  } else if (recno + 1 == first_read_) {  // a pass backwards: the run before, in this block
    ahead_ = 0;
    // The run ends at rec and stops at the start of the block or of the table. With blocks of 100
    // and runs of 10, record 150 reads 141 to 150, and record 105 reads just 101 to 105.
    first = std::max(group * per, rec + 1 - std::min(run, rec + 1));
    n = rec + 1 - first;
  } else {
    ahead_ = 0;
  }
  n = std::min<uint64_t>(n, count_ - first);
  // The slots of the blocks read follow one another; the read stops where they would wrap.
  n = std::min<uint64_t>(n, (group + (kCacheSlots - slot)) * per - first);
  const uint64_t last_group = (first + n - 1) / per;
  // The runs already held at both ends are kept where the new one meets them.
  const Slot head = slots_[slot], tail = slots_[slot + (last_group - group)];
  // Cleared before the read so that an exception halfway leaves no slot claiming bytes that were
  // partly overwritten.
  for (uint64_t g = group; g <= last_group; ++g) slots_[slot + (g - group)] = Slot{};  // until read
  // A record's place in the cache follows from its block's slot and its position in the block.
  // Neighbouring slots are adjacent in memory, so one read can fill several.
  char* out = cache_.get() + static_cast<size_t>(slot) * group_bytes_ +
              static_cast<size_t>(first - group * per) * record_len_;
  const size_t want = static_cast<size_t>(n) * record_len_;
  const auto at = static_cast<off_t>(header_len_ + first * record_len_);
  size_t got = 0;
  // pread may return less than asked or be interrupted, so it repeats until all is in. Zero means
  // the file ends before a record that count_ promises.
  while (got < want) {
    const ssize_t r = ::pread(fd_, out + got, want - got, at + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) os_fail(1010, "Read error", path_, errno);
    if (r == 0) corrupt("record " + std::to_string(first + got / record_len_ + 1) + " cut short", path_);
    got += static_cast<size_t>(r);
  }
  for (uint64_t g = group; g <= last_group; ++g) {
    Slot& s = slots_[slot + (g - group)];
    s.group = static_cast<uint32_t>(g);
    // lo and hi bound the held records within the block, hi excluded. Ten records from 0-based 95,
    // with 100 to a block, give 95 to 100 in the first block and 0 to 5 in the next.
    s.lo = static_cast<uint32_t>(std::max(first, g * per) - g * per);
    s.hi = static_cast<uint32_t>(std::min(first + n, (g + 1) * per) - g * per);
    for (const Slot& old : {head, tail}) {
      // A slot describes one unbroken range, so an old range is joined only when it overlaps or
      // touches the new one. Joining across a gap would present unread bytes as records.
      if (old.group == s.group && old.lo <= s.hi && old.hi >= s.lo) {
        s.lo = std::min(s.lo, old.lo);
        s.hi = std::max(s.hi, old.hi);
      }
    }
  }
  first_read_ = static_cast<uint32_t>(first + 1);
  next_read_ = static_cast<uint32_t>(first + n + 1);
}

// Keeps the memory held by writing through the map within the resident limit. It remembers just
// the last region, so going back and forth between two regions counts each switch.
void DbfFile::written(size_t off) {
  if (map_reads_ || (off >> kPageShift) == last_page_) return;
  last_page_ = off >> kPageShift;
  if (++touched_ <= (resident_limit_ >> kPageShift)) return;
  touched_ = 0;
  // The pages stay in the page cache (changes included); only this process lets go of them.
  ::madvise(data_, mapped_, MADV_DONTNEED);
}

void DbfFile::written_record(uint32_t recno) {
  written(header_len_ + static_cast<size_t>(recno - 1) * record_len_);
  follow(recno);
}

// Writes go to the map while reads may come from the cache, so a held record is copied over after
// each change. A record not held needs nothing, as the next load reads it from the file.
void DbfFile::follow(uint32_t recno) {
  if (map_reads_) return;
  const size_t off = header_len_ + static_cast<size_t>(recno - 1) * record_len_;
  const uint32_t group = (recno - 1) / group_records_;
  const uint32_t at = recno - 1 - group * group_records_;
  const uint32_t slot = group & (kCacheSlots - 1);
  const Slot& s = slots_[slot];
  if (s.group != group || at < s.lo || at >= s.hi) return;
  std::memcpy(cache_.get() + static_cast<size_t>(slot) * group_bytes_ + static_cast<size_t>(at) * record_len_,
              data_ + off, record_len_);
}

void DbfFile::reserve(size_t bytes) {
  if (bytes <= mapped_) return;
  // Growing by at least a quarter keeps a long run of appends from resizing the file each time. A
  // map of 1,000,000 bytes that needs one more becomes 1,250,000.
  const size_t want = std::max(bytes, mapped_ + std::max(kGrowMin, mapped_ / 4));
  // Claims real disk space, so that a full disk is reported here as an error and not as a fatal
  // signal at some later store through the map. Where the file system cannot do this, the file is
  // merely lengthened.
  int rc = ::posix_fallocate(fd_, static_cast<off_t>(mapped_), static_cast<off_t>(want - mapped_));
  if (rc == EOPNOTSUPP || rc == EINVAL) rc = ::ftruncate(fd_, static_cast<off_t>(want)) == 0 ? 0 : errno;
  if (rc != 0) os_fail(1011, "Write error", path_, rc);
  // The map may move, so pointers into it obtained before this call are no longer valid.
  void* m = ::mremap(data_, mapped_, want, MREMAP_MAYMOVE);
  if (m == MAP_FAILED) os_fail(1011, "Write error (map)", path_, errno);
  data_ = static_cast<char*>(m);
  mapped_ = want;
  last_page_ = ~size_t{0};
  update_read_mode();
}

void DbfFile::set_length(size_t bytes) {
  if (bytes == mapped_) return;
  if (bytes > mapped_) {
    // reserve usually adds spare room, which the truncation below cuts back to the exact length.
    reserve(bytes);
  }
  if (::ftruncate(fd_, static_cast<off_t>(bytes)) != 0) os_fail(1011, "Write error", path_, errno);
  void* m = ::mremap(data_, mapped_, bytes, MREMAP_MAYMOVE);
  if (m == MAP_FAILED) os_fail(1011, "Write error (map)", path_, errno);
  data_ = static_cast<char*>(m);
  mapped_ = bytes;
  last_page_ = ~size_t{0};
  update_read_mode();
}

void DbfFile::check_writable() const {
  if (fd_ < 0) throw base::RuntimeError("DBFNTX", 1022, "Table not open", "write", path_.string());
  if (read_only_) os_fail(1011, "Write error (read-only file)", path_, EACCES);
}

// Called before the first byte is changed. The first change after opening puts today's date in the
// header, clears the stamp and writes count_, which load_header may have lowered; later calls just
// check that writing is allowed.
void DbfFile::mark_changed() {
  check_writable();
  if (changed_) return;
  changed_ = true;
  today_ymd(data_ + 1);
  std::memset(data_ + kStampAt, 0, kStampSize);  // a crash from here on leaves no count behind
  write_count();
}

void DbfFile::store_deleted_count() {
  // A negative deleted_ means the count is not known, so there is nothing to store.
  if (read_only_ || !changed_ || deleted_ < 0) return;
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  char stamp[kStampSize];
  put_u32(stamp, static_cast<uint32_t>(deleted_));
  put_u32(stamp + 4, static_cast<uint32_t>(now.tv_sec));
  put_u32(stamp + 8, static_cast<uint32_t>(now.tv_nsec));
  // The write itself moves the modification time, so setting the time has to come last. A failure
  // of either is not reported, because the count is an aid that the next open can do without.
  if (::pwrite(fd_, stamp, sizeof stamp, kStampAt) != static_cast<ssize_t>(sizeof stamp)) return;
  // The file's modification time becomes the one stored, from the system's own clock; any
  // later write, here or elsewhere, moves it on.
  const timespec times[2] = {{0, UTIME_OMIT}, now};
  ::futimens(fd_, times);
}

void DbfFile::write_count() { put_u32(data_ + 4, count_); }

const FieldDef& DbfFile::field_at(int field) const {
  if (field < 0 || field >= field_count())
    throw base::RuntimeError("DBFNTX", 1023, "Field number out of range",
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
      return base::Value(c == 'T' || c == 't' || c == 'Y' || c == 'y');
    }
    case 'M': {
      // Block numbers are padded with blanks, and a field of nothing but padding means no memo.
      const std::string_view ptr = trim(raw);
      if (ptr.empty()) return base::Value(std::string());
      uint32_t block = 0;
      const auto res = std::from_chars(ptr.data(), ptr.data() + ptr.size(), block);
      // The whole text must be a number that fits 32 bits, so "12x" is reported as corruption and
      // not read as block 12.
      if (res.ec != std::errc() || res.ptr != ptr.data() + ptr.size())
        corrupt("memo pointer \"" + std::string(ptr) + "\" of field " + f.name + " in record " +
                    std::to_string(recno), path_);
      if (block == 0 || !memo_.is_open()) return base::Value(std::string());
      return base::Value(memo_.read(block));
    }
    default: return base::Value(std::string(raw));
  }
}

void DbfFile::put(uint32_t recno, int field, const base::Value& v) {
  const FieldDef& f = field_at(field);
  // A record number outside the table is quietly ignored, whereas a bad field number has already
  // thrown above.
  if (recno == 0 || recno > count_) return;
  mark_changed();
  struct Follow {  // however the store below ends, the cached record follows the file
    DbfFile& table;
    uint32_t recno;
    ~Follow() { table.written_record(recno); }
  } follow{*this, recno};
  char* out = record_ptr(recno) + f.offset;
  const auto w = static_cast<size_t>(f.width);
  const auto mismatch = [&] {
    throw base::RuntimeError("DBFNTX", 1020, "Data type error",
                             std::string("field ") + f.name + " (" + f.type + ") given " +
                                 base::type_letter(v.type()), path_.string());
  };
  if (v.is_nil()) {
    // NIL blanks a field of any type. Read back, a blank number is 0, a blank logical is false and
    // a blank memo is empty text.
    std::memset(out, ' ', w);
    return;
  }
  switch (f.type) {
    case 'N':
      if (!v.is_number()) mismatch();
      format_number(v.number(), f.width, f.decimals, out);
      return;
    case 'D':
      if (!v.is_date()) mismatch();
      std::memcpy(out, base::date_to_dtos(v.date()).data(), 8);
      return;
    case 'L':
      if (!v.is_logical()) mismatch();
      out[0] = v.logical() ? 'T' : 'F';
      return;
    case 'M': {
      if (!v.is_text()) mismatch();
      if (v.text().empty() || !memo_.is_open()) {
        std::memset(out, ' ', w);
        return;
      }
      const uint32_t block = memo_.write(v.text());
      out = record_ptr(recno) + f.offset;
      char digits[16];
      const auto res = std::to_chars(digits, digits + sizeof digits, block);
      const auto n = static_cast<size_t>(res.ptr - digits);
      // The block number is right-aligned: 12 becomes eight blanks and "12". The largest 32-bit
      // number has ten digits, which is just the width of an M field.
      std::memset(out, ' ', w - n);
      std::memcpy(out + (w - n), digits, n);
      return;
    }
    default:
      if (!v.is_text()) mismatch();
      put_raw(recno, field, v.text());
  }
}

// Stores bytes without looking at the field's type, cutting them at the field's width or filling
// up with blanks.
void DbfFile::put_raw(uint32_t recno, int field, std::string_view bytes) {
  const FieldDef& f = field_at(field);
  if (recno == 0 || recno > count_) return;
  mark_changed();
  char* out = record_ptr(recno) + f.offset;
  const size_t w = static_cast<size_t>(f.width);
  const size_t n = std::min(w, bytes.size());
  // memcpy requires that the source does not overlap the field; put_raw_record uses memmove and so
  // allows it.
  std::memcpy(out, bytes.data(), n);
  std::memset(out + n, ' ', w - n);
  written_record(recno);
}

void DbfFile::put_raw_record(uint32_t recno, std::string_view bytes) {
  if (recno == 0 || recno > count_) return;
  mark_changed();
  char* out = record_ptr(recno);
  // Read before the copy overwrites it, because note_flag needs the flag from before and after the
  // change.
  const char before = out[0];
  const size_t n = std::min<size_t>(record_len_, bytes.size());
  std::memmove(out, bytes.data(), n);
  std::memset(out + n, ' ', record_len_ - n);
  note_flag(before, out[0]);
  written_record(recno);
}

void DbfFile::set_deleted(uint32_t recno, bool deleted) {
  if (recno == 0 || recno > count_) return;
  mark_changed();
  char& flag = record_ptr(recno)[0];
  const char before = flag;
  flag = deleted ? '*' : ' ';
  note_flag(before, flag);
  written_record(recno);
}

uint32_t DbfFile::append_blank() {
  mark_changed();
  // Without this check count_ + 1 would wrap to zero and the new record would land on the header.
  if (count_ == UINT32_MAX) os_fail(1011, "Write error (table full)", path_, EFBIG);
  const size_t end = header_len_ + static_cast<size_t>(count_ + 1) * record_len_;
  // The extra byte is for the end mark. With a 129-byte header, 27-byte records and two of them,
  // end is 210 and 211 bytes are needed. data_ is used after this call since the map may have
  // moved.
  reserve(end + 1);
  std::memset(data_ + end - record_len_, ' ', record_len_);
  data_[end] = kFileEnd;
  // Counted once the record and the end mark are in place, so the header does not announce a
  // record that is not there yet.
  ++count_;
  write_count();
  written_record(count_);
  return count_;
}

void DbfFile::zap() {
  mark_changed();
  count_ = 0;
  deleted_ = 0;
  // The lower count goes in before the file is cut, so the header does not promise records that
  // are already gone.
  write_count();
  set_length(header_len_ + 1);
  data_[header_len_] = kFileEnd;
  // The slots still describe the removed records and would pass for new ones with the same
  // numbers.
  drop_cache();
  if (memo_.is_open()) memo_.zap();
}

// Moves the kept records down in place, in their old order. The moved callback gets the old and
// new number of each kept record, after its move and even if the number stays the same; deleted
// ones are not reported. With record 2 of 3 deleted it sees (1, 1) and (3, 2).
void DbfFile::pack(const std::function<void(uint32_t, uint32_t)>& moved) {
  mark_changed();
  uint32_t kept = 0;
  for (uint32_t r = 1; r <= count_; ++r) {
    const char* rec = record_ptr(r);
    // Reading goes through the map here even for large tables, so these regions count towards the
    // limit as well.
    written(static_cast<size_t>(rec - data_));  // the kept records trail behind, in regions counted
    if (rec[0] == '*') continue;
    ++kept;
    if (kept != r) {
      // kept cannot be greater than r, so a move overwrites nothing that has yet to be examined.
      std::memmove(record_ptr(kept), rec, record_len_);
      follow(kept);
    }
    if (moved) moved(r, kept);
  }
  count_ = kept;
  deleted_ = 0;
  write_count();
  commit();
}

// Cuts off the spare room left by reserve, so the file ends with the last record and its end mark.
// A table without changes is left alone.
void DbfFile::commit() {
  if (fd_ < 0 || !loaded_ || !changed_) return;
  const size_t end = header_len_ + static_cast<size_t>(count_) * record_len_;
  set_length(end + 1);
  data_[end] = kFileEnd;
}

void DbfFile::close() {
  if (fd_ < 0) return;
  try {
    commit();
  } catch (...) {
    // Map, descriptor and lock are released even when commit fails, and the error goes on to the
    // caller. The table is then closed, and no deleted count is stored.
    if (data_) ::munmap(data_, mapped_);
    ::close(fd_);
    fd_ = -1;
    data_ = nullptr;
    count_ = 0;
    memo_.close();
    throw;
  }
  if (data_) ::munmap(data_, mapped_);
  data_ = nullptr;
  mapped_ = 0;
  count_ = 0;  // a closed table reads as empty; writes are refused
  // Runs after the unmap so that no store through the map can follow the stamped time, and before
  // ::close because it needs the descriptor.
  store_deleted_count();
  ::close(fd_);
  fd_ = -1;
  memo_.close();
  cache_.reset();
  slots_.clear();
  map_reads_ = true;
}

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
    // Copies the deletion flag along with the fields, so deleted records stay deleted. Field
    // offsets agree in both tables, since both add up the same widths from 1; bytes beyond the new
    // record length are dropped.
    dst->put_raw_record(n, src.raw_record(r));
    // The copied memo pointers are block numbers in the source's memo file, so each text is read
    // there and stored again, which replaces the pointer with one of the new file.
    for (int m : memos) dst->put(n, m, src.get(r, m));
    ++copied;
  }
  // Closed here and not left to the destructor, which would swallow a write error.
  dst->close();
  return copied;
}

uint32_t append_from(DbfFile& dst, DbfFile& src, const std::function<void(uint32_t)>& appended) {
  struct Pair {
    int from;
    int to;
    bool raw;
  };
  // The fields are matched once, by name and equal type, before any record is read. Fields of dst
  // without a partner stay blank in the new records.
  std::vector<Pair> pairs;
  for (int i = 0; i < dst.field_count(); ++i) {
    const FieldDef& d = dst.fields()[static_cast<size_t>(i)];
    const int j = src.field_index(d.name);
    if (j < 0) continue;
    const FieldDef& s = src.fields()[static_cast<size_t>(j)];
    if (s.type != d.type) continue;
    // Equal width and decimals allow a plain byte copy. Otherwise the value is converted, so 12.5
    // from a field with one decimal becomes 12.50 in one with two. Memos take that path too, since
    // their pointers mean nothing in another memo file.
    pairs.push_back({j, i, d.type != 'M' && s.width == d.width && s.decimals == d.decimals});
  }
  uint32_t added = 0;
  const uint32_t count = src.record_count();
  for (uint32_t r = 1; r <= count; ++r) {
    // Deleted records are left out, unlike in copy_where, which leaves that choice to its
    // condition.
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
    // Called once all fields are filled in, so the callback sees the finished record. dst stays
    // open, and trimming the file is left to a later commit or close.
    if (appended) appended(n);
  }
  return added;
}

}  // namespace table
