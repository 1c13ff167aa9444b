/*
 * Opens, creates and maps dBASE III tables, and turns the header bytes into the fields, lengths
 * and record count that record access relies on. Both open() and create() run open_fd() for the
 * descriptor and its lock, then map() for the shared mapping, then load_header(); each step uses
 * what the one before left behind. A stamp kept in the header and compared with the file's
 * modification time tells whether the stored deleted-record count can still be used.
 */
#include "platform/table/dbf.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/table/dbf_internal.h"
#include "platform/table/io.h"
#include "platform/table/journal.h"

namespace table {

namespace fs = std::filesystem;
using namespace dbf_detail;
using namespace base::literals;

fs::path DbfFile::find(const fs::path& dir, std::string_view name) {
  return find_case_insensitive(dir, with_extension(name, "DBF"));
}

// An exception leaving a destructor would end the process. Callers that must learn of a failed
// last write call close() themselves, as copy_where() does.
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
    fd_ = io::create(p, O_RDWR | O_TRUNC);
  } else {
    fd_ = ::open(p.c_str(), O_RDWR | O_CLOEXEC);
    // Only a refusal of write access leads to the read-only attempt; a missing file, for instance,
    // fails at once. read_only_ is set only when the second open succeeds.
    if (fd_ < 0 && (errno == EACCES || errno == EROFS)) {
      fd_ = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
      read_only_ = fd_ >= 0;
    }
    if (fd_ < 0) os_fail(1001, "No se puede abrir la tabla", p, errno);
  }
  // LOCK_NB makes flock() fail with EWOULDBLOCK instead of waiting for the other holder. The lock
  // does not depend on the open mode, so a read-only table is held exclusively too.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, because ::close() may overwrite errno. With fd_ back at -1, a later close()
    // returns without doing anything.
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    if (err == EWOULDBLOCK)
      throw base::OpenError("TABLA", 1001, "La tabla ya está en uso por otro programa"_cp, "table",
                            p.string(), err);
    os_fail(1001, "No se puede abrir la tabla", p, err);
  }
}

std::unique_ptr<DbfFile> DbfFile::open(const fs::path& dir, std::string_view name) {
  recover(dir);  // a journal of an interrupted transaction first
  const fs::path p = find(dir, name);
  if (p.empty()) os_fail(1001, "No se puede abrir la tabla", dir / with_extension(name, "DBF"), ENOENT);
  // Owned from here on, so a throw in any later step unmaps the file and closes the descriptor
  // through the destructor.
  std::unique_ptr<DbfFile> t(new DbfFile());
  t->open_fd(p, false);
  struct stat st {};
  if (::fstat(t->fd_, &st) != 0) os_fail(1001, "No se puede abrir la tabla", p, errno);
  const auto size = static_cast<size_t>(st.st_size);
  // Checked before mapping: mmap() refuses a length of zero, and load_header() reads fixed offsets
  // before it compares the header length with the size.
  if (size < kDescriptorSize) corrupt("cabecera dañada: el fichero es más corto que una cabecera"_cp, p);
  t->map(size);
  t->load_header(size);
  // The stamp stored at the last close or commit holds while the file is as that left it: then
  // the deleted-record count is known and the index files stamped with it belong to it.
  const char* stamp = t->data_ + kStampAt;
  const uint32_t stored_deleted = get_u32(stamp);
  const uint32_t sec = get_u32(stamp + 4), nsec = get_u32(stamp + 8);
  // The time must match to the nanosecond. An all-zero stamp is what mark_changed() leaves while
  // changes are under way, so it never counts as a match.
  if (t->damage_.empty() && sec == static_cast<uint32_t>(st.st_mtim.tv_sec) &&
      nsec == static_cast<uint32_t>(st.st_mtim.tv_nsec) && (sec | nsec) != 0) {
    t->stamp_ = TableStamp{t->count_, sec, nsec, true};
    t->stamp_on_disk_ = true;
    // A number above the record count cannot be a deleted count, so deleted_ then keeps its
    // initial value.
    if (stored_deleted <= t->count_) t->deleted_ = stored_deleted;
  }
  // One memo field is enough to make the memo file mandatory: without it the whole open fails,
  // where get() would otherwise return empty texts.
  if (std::any_of(t->fields_.begin(), t->fields_.end(), [](const FieldDef& f) { return f.type == 'M'; })) {
    const fs::path want = memo_name(p);
    const fs::path memo = find_case_insensitive(want.parent_path(), want.filename());
    if (memo.empty()) os_fail(1001, "No se puede abrir el fichero de memos", want, ENOENT);
    t->memo_ = MemoFile::open(memo, t->read_only_ || !t->damage_.empty());
  }
  return t;
}

// The count is always the present one, not that of the moment the stamp was made; a closed table
// gives an invalid stamp.
TableStamp DbfFile::current_stamp() const {
  TableStamp s = stamp_;
  s.count = count_;
  if (fd_ < 0) s.valid = false;
  return s;
}

// Returns the stamp in force, or draws a new one from the clock if a change invalidated it.
// mark_changed() clears only the valid flag, so the old time is still there to compare with.
// Clearing stamp_on_disk_ makes close() store the new stamp.
TableStamp DbfFile::make_stamp() {
  if (!stamp_.valid && fd_ >= 0) {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // A stamp of its own, never the one on the disk (which may belong to other contents).
    if (static_cast<uint32_t>(now.tv_sec) == stamp_.sec && static_cast<uint32_t>(now.tv_nsec) == stamp_.nsec)
      ++now.tv_nsec;
    stamp_ = TableStamp{count_, static_cast<uint32_t>(now.tv_sec), static_cast<uint32_t>(now.tv_nsec), true};
    stamp_on_disk_ = false;
  }
  return current_stamp();
}

// Checks the whole definition before touching the disk, then writes a complete header and reads it
// back through load_header(), so a new table passes the same checks as an opened one.
std::unique_ptr<DbfFile> DbfFile::create(const fs::path& dir, std::string_view name,
                                         const std::vector<FieldDef>& defs) {
  std::vector<FieldDef> fields = defs;
  if (fields.empty()) bad_definition("ningún campo"_cp, name);
  if (fields.size() > 1024) bad_definition("demasiados campos", name);
  // Starts at 1 because byte 0 of a record is its deletion flag. Fields C 10 and N 5 get offsets 1
  // and 11, and the record length is 16.
  uint32_t record_len = 1;
  bool memo = false;
  for (FieldDef& f : fields) {
    if (!valid_field_name(f.name)) bad_definition("nombre de campo \"" + f.name + "\"", name);
    for (char& c : f.name) c = ascii_upper(c);
    f.type = ascii_upper(f.type);
    if (const std::string err = check_field(f); !err.empty()) bad_definition(err, name);
    f.offset = static_cast<int>(record_len);
    record_len += static_cast<uint32_t>(f.width);
    memo = memo || f.type == 'M';
  }
  // The header holds the record length in 16 bits.
  if (record_len > 65535) bad_definition("registro de más de 65535 bytes"_cp, name);

  recover(dir);
  const fs::path p = dir / with_extension(name, "DBF");
  // A table of the same name in another letter case is replaced, unless it is in use.
  if (const fs::path old = find_case_insensitive(p.parent_path(), p.filename()); !old.empty()) {
    {
      // The probe's lock is released at the end of this block, before the file is removed. Its
      // header is never loaded, so closing it writes nothing.
      DbfFile probe;
      probe.open_fd(old, false);  // throws when locked
    }
    std::error_code ec;
    fs::remove(old, ec);
    const fs::path old_memo = memo_name(old);
    if (const fs::path m = find_case_insensitive(old_memo.parent_path(), old_memo.filename()); !m.empty())
      fs::remove(m, ec);
  }

  // One block for the table, one for each field and the end byte: three fields give 4 *
  // kDescriptorSize + 1. The buffer has one byte more for the file-end mark of an empty table, and
  // bytes not set below stay zero, the record count among them.
  const auto header_len = static_cast<uint32_t>(kDescriptorSize * (fields.size() + 1) + 1);
  std::string head(header_len + 1, '\0');
  head[0] = static_cast<char>(memo ? 0x83 : 0x03);
  today_ymd(&head[1]);
  put_u16(&head[8], header_len);
  put_u16(&head[10], record_len);
  head[29] = 0x02;  // language driver: code page 850
  for (size_t i = 0; i < fields.size(); ++i) {
    char* d = &head[kDescriptorSize * (i + 1)];
    std::memcpy(d, fields[i].name.data(), fields[i].name.size());
    d[11] = fields[i].type;
    d[16] = static_cast<char>(fields[i].width);
    d[17] = static_cast<char>(fields[i].decimals);
  }
  head[header_len - 1] = kHeaderEnd;
  head[header_len] = kFileEnd;

  std::unique_ptr<DbfFile> t(new DbfFile());
  t->open_fd(p, true);
  // Written before mapping, since touching mapped pages beyond the end of a file raises SIGBUS.
  io::write_at(t->fd_, head.data(), head.size(), 0, p);
  t->map(head.size());
  t->load_header(head.size());
  t->deleted_ = 0;
  t->changed_ = true;  // closing stores the count and the stamp
  t->tx_created_ = t->tx_unsynced_ = true;
  if (memo) t->memo_ = MemoFile::create(memo_name(p));
  return t;
}

// MAP_SHARED carries stores through data_ into the file. Needs read_only_ already settled by
// open_fd(): a writable shared mapping of a read-only descriptor is refused.
void DbfFile::map(size_t size) {
  const int prot = read_only_ ? PROT_READ : PROT_READ | PROT_WRITE;
  void* m = ::mmap(nullptr, size, prot, MAP_SHARED, fd_, 0);
  if (m == MAP_FAILED) os_fail(1001, "No se puede abrir la tabla (mmap)", path_, errno);
  data_ = static_cast<char*>(m);
  mapped_ = size;
}

void DbfFile::load_header(size_t size) {
  const char* d = data_;
  const auto version = static_cast<unsigned char>(d[0]);
  if (version != 0x03 && version != 0x83 && version != 0x8B && version != 0xF5) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", version);
    corrupt(std::string("cabecera dañada: no es una tabla dBASE III (byte de versión "_cp) + hex + ")", path_);
  }
  header_len_ = get_u16(d + 8);
  record_len_ = get_u16(d + 10);
  const uint32_t stored_count = get_u32(d + 4);
  if (header_len_ < 2 * kDescriptorSize + 1)
    corrupt("cabecera dañada: longitud de cabecera "_cp + std::to_string(header_len_), path_);
  // Keeps the reads of the field loop below inside the mapping.
  if (header_len_ > size) corrupt("cabecera dañada: el fichero es más corto que su cabecera"_cp, path_);

  fields_.clear();
  uint32_t offset = 1;
  uint32_t pos = kDescriptorSize;
  for (;; pos += kDescriptorSize) {
    if (pos >= header_len_) corrupt("cabecera dañada: la lista de campos no tiene final"_cp, path_);
    if (d[pos] == kHeaderEnd) break;
    if (pos + kDescriptorSize > header_len_) corrupt("cabecera dañada: la lista de campos no tiene final"_cp, path_);
    const char* fd = d + pos;
    FieldDef f;
    const char* nul = static_cast<const char*>(std::memchr(fd, '\0', 11));
    f.name.assign(fd, nul ? static_cast<size_t>(nul - fd) : 11);
    if (!valid_field_name(f.name.size() > 10 ? std::string_view(f.name).substr(0, 10) : f.name))
      corrupt("cabecera dañada: el campo "_cp + std::to_string(fields_.size() + 1) + " no tiene un nombre válido"_cp, path_);
    for (char& c : f.name) c = ascii_upper(c);
    f.type = ascii_upper(fd[11]);
    f.width = static_cast<unsigned char>(fd[16]);
    f.decimals = static_cast<unsigned char>(fd[17]);
    // Width byte 44 with decimals byte 1 gives 44 + 256 = 300.
    if (f.type == 'C' && f.decimals != 0) {  // long text fields keep the high byte here
      f.width += 256 * f.decimals;
      f.decimals = 0;
    }
    if (f.type == 'F') f.type = 'N';
    if (f.type == 'C' && f.width >= 1) {
      // any width up to 65535 is readable
    } else if (const std::string err = check_field(f); !err.empty()) {
      corrupt("cabecera dañada: campo "_cp + std::to_string(fields_.size() + 1) + ": " + err, path_);
    }
    f.offset = static_cast<int>(offset);
    offset += static_cast<uint32_t>(f.width);
    fields_.push_back(std::move(f));
  }
  if (fields_.empty()) corrupt("cabecera dañada: ningún campo"_cp, path_);
  // Fields may not spill into the next record. As offset is at least 1, this also keeps
  // record_len_ from being zero in the division below.
  if (offset > record_len_)
    corrupt("cabecera dañada: la longitud de registro "_cp + std::to_string(record_len_) +
                " es menor que la de sus campos ("_cp + std::to_string(offset) + ")", path_);
  if (offset < record_len_)
    warnings_.push_back("record length " + std::to_string(record_len_) + " longer than its fields (" +
                        std::to_string(offset) + ")");
  // With a header of 97 bytes, records of 16 and a file of 140, 43 / 16 gives 2 whole records and
  // 11 bytes of a cut one. If the header says 5, count_ becomes 2 and the table stays readable,
  // but check_writable() refuses changes.
  const size_t available = (size - header_len_) / record_len_;
  count_ = stored_count;
  if (stored_count > available) {
    count_ = static_cast<uint32_t>(available);
    warnings_.push_back("record count " + std::to_string(stored_count) + " in the header, " +
                        std::to_string(available) + " records in the file");
    const bool cut = (size - header_len_) % record_len_ != 0;
    damage_ = "la cabecera indica " + std::to_string(stored_count) + " registros y el fichero solo tiene " +
              std::to_string(available) + (cut ? " completos (el siguiente está cortado)"_cp : std::string());
    read_only_ = true;
  }
  // Header changes are made in head_ first; header_changed() then copies it to the file or marks
  // it in the overlay.
  std::memcpy(head_, d, sizeof head_);
  blank_.assign(record_len_, ' ');
  // The cache works in groups of whole records; a record larger than kCacheBlock gets a group to
  // itself.
  group_records_ = static_cast<uint32_t>(std::max<size_t>(1, kCacheBlock / record_len_));
  group_bytes_ = static_cast<size_t>(group_records_) * record_len_;
  // close() cuts or stamps only a loaded table, so a file whose header was rejected keeps its
  // bytes.
  loaded_ = true;
  update_read_mode();
}

}  // namespace table
