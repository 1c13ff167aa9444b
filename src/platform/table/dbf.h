#ifndef PLATFORM_TABLE_DBF_H
#define PLATFORM_TABLE_DBF_H

// One table file (.DBF, dBASE III layout) and its memo file (.DBT), opened exclusively.
//
// Storage: the whole file is memory-mapped (MAP_SHARED) and read through the mapping (its
// pages are the system's file cache, not this program's memory).  Outside a transaction a
// write stores straight into the mapping: every completed change is in the file at once, with
// no system call per field.  Inside a transaction (tx.h) changes stay in memory, in an overlay
// of the records, the header and the records appended, that every read sees, until the
// transaction writes them (FORMAT.md, "Transactions").  The file grows in chunks
// (posix_fallocate, so that a full disk is an error and not a fault) and keeps that slack until
// close(), which cuts it to its exact length; a file left longer by a crash opens normally (the
// header record count rules).  With set_resident_limit a table larger than the limit is read
// with pread into a record cache of its own instead (kCacheSlots blocks of kCacheBlock bytes).
//
// Damage: a table whose header promises more records than the file holds (a file cut short,
// the last record cut in the middle) opens for reading only, with damage() saying in Spanish
// what is wrong; every write to it is refused with a base::DamagedFileError.  Nothing ever
// shortens or overwrites it.  A header that cannot be read at all is a base::CorruptFileError.
//
// Stamps (stamp.h): closing (or committing) a changed table writes the deleted-record count and
// a stamp in its header's reserved bytes and sets the file's modification time to the stamp;
// the first change after an open clears them in the file.
//
// Deleted records: while deleted_count() is 0 no deletion flag is read (a seek or a skip with
// deleted records hidden then reads no record at all).

// Record numbers are 1-based.  Record 0 and record_count() + 1 and beyond are the phantom
// record: every field blank, not deleted; writes to it are ignored.
//
// A view returned by raw_record/raw_field stays valid until the next read of another record of
// this table (get, deleted, raw_record, raw_field) or the next call that changes the size of
// the file (append_blank, zap, pack, commit, close, set_resident_limit); writes to the record
// show in it.  Copy what must outlive that.

#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/value.h"
#include "platform/table/memo.h"
#include "platform/table/stamp.h"
#include "platform/table/tx.h"

namespace table {

struct FieldDef {
  std::string name;  // upper case, at most 10 characters
  char type = 'C';   // C N D L M (F is read as N)
  int width = 0;
  int decimals = 0;
  int offset = 0;    // byte offset inside the record (the deletion flag is byte 0); set by the table
};

class DbfFile : public TxFile {
 public:
  // Opens `name` in `dir`, looking the name up without regard to letter case (".DBF" is added
  // when the name has no extension; "codigos.ext" keeps its own).  A table with memo fields
  // opens its memo file (same base name, extension ".DBT" in any case) too.  The file is
  // locked with flock(LOCK_EX|LOCK_NB): a second open, by this or another process, fails.
  // Throws base::OpenError (with errno) when missing, not accessible or locked;
  // base::CorruptFileError (with the file name) for a damaged header or field list.
  // A record count larger than the file holds opens the records that are there, for reading
  // only (damage() and warnings() say so).  A file that cannot be written opens read-only
  // (writes throw base::WriteError).  A journal or redo log left in `dir` by an interrupted
  // program is played first (recover()).
  static std::unique_ptr<DbfFile> open(const std::filesystem::path& dir, std::string_view name);
  // Creates a new empty table (replacing a file of the same name in any letter case, unless
  // that one is open) with the name in the case given; with a memo field also the memo file.
  // Throws base::OpenError when it cannot create, base::RuntimeError for an invalid field
  // list (empty, a bad name, type, width or decimals).
  static std::unique_ptr<DbfFile> create(const std::filesystem::path& dir, std::string_view name,
                                         const std::vector<FieldDef>& fields);
  // Where `name` would be found in `dir` (case-insensitive; ".DBF" added as for open), or an
  // empty path when there is no such file.
  static std::filesystem::path find(const std::filesystem::path& dir, std::string_view name);

  DbfFile(const DbfFile&) = delete;
  DbfFile& operator=(const DbfFile&) = delete;
  ~DbfFile() override;

  const std::vector<FieldDef>& fields() const { return fields_; }
  int field_count() const { return static_cast<int>(fields_.size()); }
  int field_index(std::string_view name) const;  // case-insensitive; -1 when absent
  uint32_t record_count() const { return count_; }
  uint32_t record_length() const { return record_len_; }
  const std::filesystem::path& path() const { return path_; }
  bool has_memo() const { return memo_.is_open(); }
  bool read_only() const { return read_only_; }
  // What was found wrong but could be worked around when the file was opened (for instance
  // "record count 120 in the header, 98 records in the file").  Empty for a sound file.
  const std::vector<std::string>& warnings() const { return warnings_; }
  // What is wrong with a damaged table, in Spanish (CP850), for the user: "la cabecera indica
  // 120 registros y el fichero solo tiene 98".  Empty for a sound table.  A damaged table is
  // open for reading only.
  const std::string& damage() const { return damage_; }

  // The stamp of the table's contents as they are (valid only while nothing changed since it
  // was made or read from the header), and one made for them when there is none (for the
  // index files built or closed with them; the table writes it at close).
  TableStamp current_stamp() const;
  TableStamp make_stamp();
  MemoFile* memo_file() { return memo_.is_open() ? &memo_ : nullptr; }

  // The record's bytes: deletion flag (' ' or '*') and the fields, record_length() bytes.
  std::string_view raw_record(uint32_t recno) {
    if (recno == 0 || recno > count_) return blank_;
    if (ov_active_) [[unlikely]] {
      if (const char* p = overlay_record(recno)) return std::string_view(p, record_len_);
    }
    if (map_reads_)
      return std::string_view(data_ + header_len_ + static_cast<size_t>(recno - 1) * record_len_,
                              record_len_);
    const uint32_t group = (recno - 1) / group_records_;
    const uint32_t at = recno - 1 - group * group_records_;
    const uint32_t slot = group & (kCacheSlots - 1);
    const Slot& s = slots_[slot];
    if (s.group != group || at < s.lo || at >= s.hi) load(recno);
    return std::string_view(cache_.get() + static_cast<size_t>(slot) * group_bytes_ +
                                static_cast<size_t>(at) * record_len_,
                            record_len_);
  }
  // The field's stored bytes (width bytes): the fast path for extracting keys.
  std::string_view raw_field(uint32_t recno, int field) {
    const FieldDef& f = fields_[static_cast<size_t>(field)];
    return raw_record(recno).substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width));
  }
  // C -> text (full width, blank padded), N -> number (blank = 0), D -> date, L -> logical
  // (T t Y y true), M -> the memo text ("" without a memo).  A field index out of range is a
  // base::RuntimeError; a memo pointer past the memo file a base::CorruptFileError.
  base::Value get(uint32_t recno, int field);
  // A numeric field's number as get() reads it, without making a Value (the fast path of a
  // scan that sums fields); a field of another type reads as 0.
  double number(uint32_t recno, int field);
  // Stores `v` in the field's format: text truncated or blank padded; numbers right-aligned
  // with the field's decimals (rounded half away from zero), asterisks when they do not fit;
  // dates YYYYMMDD; logicals T/F; memo text into new memo blocks.  Nil blanks the field.
  // A value of the wrong type is a base::RuntimeError.
  void put(uint32_t recno, int field, const base::Value& v);
  // Stores `bytes` as the field's bytes (truncated or blank padded), unchecked.
  void put_raw(uint32_t recno, int field, std::string_view bytes);
  // Stores a whole record's bytes (deletion flag and fields, truncated or blank padded to
  // record_length()), unchecked: for copies between tables of the same layout.
  void put_raw_record(uint32_t recno, std::string_view bytes);

  // Without a deleted record in the table (deleted_count() 0) no flag needs reading.
  bool deleted(uint32_t recno) { return deleted_ != 0 && raw_record(recno)[0] == '*'; }
  // How many records are deleted, when that is known exactly; -1 when it is not.  It is known
  // for a table created, packed or zapped here and kept through every change while it is
  // open; closing a changed table stores it in the header with the file's modification time,
  // and an open that finds both unchanged knows it again (FORMAT.md, "Deleted-record count").
  // A file changed elsewhere, or cut short by a crash, opens with -1.
  int64_t deleted_count() const { return deleted_; }
  void set_deleted(uint32_t recno, bool deleted);

  uint32_t append_blank();  // a blank record at the end; returns its record number
  void zap();               // no records left; the memo file emptied (the file keeps its length)
  // Removes the deleted records, moving the others down in their order; memos are kept.
  // `moved(old_recno, new_recno)` is called for every record kept, in order.
  void pack(const std::function<void(uint32_t old_recno, uint32_t new_recno)>& moved = {});
  // Outside a transaction every change is in the file already: nothing to do (the file keeps
  // its slack until close; transactions flush, see transaction.h).
  void commit();
  // Cuts the file to its exact length (header, records, end-of-file mark), writes the stamp
  // when the table was changed (or a stamp was made for it), unlocks and closes; then it reads
  // as an empty table, writes throw.
  void close();
  bool is_open() const { return fd_ >= 0; }
  // The largest table file read through its mapping (any, unless changed), and how many bytes
  // writes may leave resident in the mapping of a larger one (see Storage above).  0: every
  // read goes through the record cache.
  static constexpr size_t kDefaultResidentLimit = SIZE_MAX;
  void set_resident_limit(size_t bytes);
  size_t resident_limit() const { return resident_limit_; }

 private:
  // The unit in which written regions are counted: the kernel maps up to 64 KiB around a fault.
  static constexpr unsigned kPageShift = 16;
 public:
  // The record cache of a table read with pread: kCacheSlots blocks (a power of two), each of
  // the whole records that fit in kCacheBlock bytes (at least one), block n in slot n mod
  // kCacheSlots; a slot holds a run of its block's records.  A read that does not continue
  // the last one reads kRunBytes of records from the one asked for (towards the start when it
  // goes backwards); one that continues it reads ahead, up to kReadAhead blocks, doubling.
  static constexpr uint32_t kCacheSlots = 256;
  static constexpr size_t kCacheBlock = 4096;
  static constexpr size_t kRunBytes = 2048;
  static constexpr uint32_t kReadAhead = 16;

 public:
  // Taking part in transactions (tx.h); for the transaction and the work areas.
  const std::filesystem::path& tx_path() const override { return path_; }
  int tx_fd() const override { return fd_; }
  bool tx_pending() const override;
  size_t tx_memory() const override { return ov_.bytes; }
  void tx_ranges(std::vector<Range>& out) const override;
  uint64_t tx_content_end() const override;
  void tx_prepare() override;
  void tx_write() override;
  void tx_keep() override;
  void tx_undo(bool restored) override;
  void tx_begin() override;
  void tx_images(std::vector<Image>& out) override;
  bool tx_sets_time() const override { return true; }
  bool tx_grows() const override {
    return header_len_ + static_cast<size_t>(count_) * record_len_ + 1 > mapped_;
  }
  // A commit's stamp: into the header (overlay) before the writes, the file's time after.
  void tx_set_stamp(const timespec& t);
  void tx_stamped(const timespec& t);

 private:
  friend class WorkArea;
  struct Overlay {
    uint32_t base_count = 0;                      // records in the file
    std::unordered_map<uint32_t, char*> dirty;    // changed records of the file
    std::vector<char*> added;                     // records base_count + 1, ...
    std::vector<std::unique_ptr<char[]>> chunks;  // where the records above live
    std::vector<size_t> sizes;                    // of each chunk
    size_t used = 0;                              // bytes used of the last chunk
    size_t bytes = 0;                             // all records held
    bool head = false;                            // the header changed
    char* alloc(size_t n);
    void clear();
  };
  struct Saved {  // the state at the start of a transaction
    uint32_t count = 0;
    int64_t deleted = -1;
    char head[32] = {};
    bool changed = false;
    TableStamp stamp;
    bool stamp_on_disk = false;
  };
  const char* overlay_record(uint32_t recno) const {
    if (recno > ov_.base_count) return ov_.added[recno - ov_.base_count - 1];
    const auto it = ov_.dirty.find(recno);
    return it == ov_.dirty.end() ? nullptr : it->second;
  }
  char* writable_record(uint32_t recno);  // after mark_changed(); then done_record(recno)
  void done_record(uint32_t recno);
  void header_changed();
  void write_stamp(const TableStamp& s);  // into the header: deleted count and stamp

  DbfFile() = default;
  void open_fd(const std::filesystem::path& p, bool create);
  void load_header(size_t file_size);
  void map(size_t size);
  void reserve(size_t bytes);  // make the file and mapping hold at least `bytes`
  void set_length(size_t bytes);
  void remap(size_t bytes);  // the mapping to the file's length
  void written(size_t off);          // a write into the mapping at `off` (release accounting)
  void written_record(uint32_t recno);  // a write to that record: accounting and follow()
  void follow(uint32_t recno);          // the cached copy of the record (if any) follows the file
  void load(uint32_t recno);         // reads the records around recno into the cache
  void update_read_mode();           // after the mapping's size or the limit changed
  void drop_cache();
  void mark_changed();
  void check_writable() const;
  void write_count();
  void store_stamp();  // at close: the count and the stamp in the header, the file's time
  void note_flag(char before, char after) {
    if (deleted_ >= 0 && before != after) deleted_ += after == '*' ? 1 : before == '*' ? -1 : 0;
  }
  char* record_ptr(uint32_t recno) const {
    return data_ + header_len_ + static_cast<size_t>(recno - 1) * record_len_;
  }
  const FieldDef& field_at(int field) const;

  int fd_ = -1;
  bool read_only_ = false;
  bool changed_ = false;    // changed since the stamp on the disk was cleared
  char head_[32] = {};      // the header as it is (the file's, or the overlay's in a transaction)
  TableStamp stamp_;        // of the contents as they are (valid: nothing changed since)
  bool stamp_on_disk_ = false;  // the header and the file's time hold stamp_
  bool ov_active_ = false;  // the overlay is in use (a transaction joined)
  bool grown_ = false;      // the file grew ahead in this session (close cuts it)
  Overlay ov_;
  Saved saved_;
  std::string damage_;
  bool loaded_ = false;     // header read and checked: close() may cut the file back
  char* data_ = nullptr;
  size_t mapped_ = 0;       // bytes mapped (= file size)
  uint32_t header_len_ = 0;
  uint32_t record_len_ = 0;
  uint32_t count_ = 0;
  int64_t deleted_ = -1;    // deleted records; -1: not known
  size_t last_page_ = ~size_t{0};
  uint32_t touched_ = 0;
  size_t resident_limit_ = kDefaultResidentLimit;
  bool map_reads_ = true;
  uint32_t group_records_ = 1;            // records in a cache block
  size_t group_bytes_ = 0;                // group_records_ * record_len_
  std::unique_ptr<char[]> cache_;         // kCacheSlots blocks, allocated on first use
  static constexpr uint32_t kNoGroup = UINT32_MAX;
  struct Slot {
    uint32_t group = kNoGroup;  // the block held; kNoGroup when none
    uint32_t lo = 0, hi = 0;    // its records held: [lo, hi), counted from the block's first
  };
  std::vector<Slot> slots_;               // kCacheSlots while reads use the cache
  uint32_t first_read_ = 0;               // the first record of the last read (1-based)
  uint32_t next_read_ = 0;                // the record after its last
  uint32_t ahead_ = 0;                    // blocks read ahead by the last read in a pass
  std::string blank_;       // the phantom record
  std::vector<FieldDef> fields_;
  std::vector<std::string> warnings_;
  std::filesystem::path path_;
  MemoFile memo_;
};

// Creates the table `name` in `dir` with the fields of `src` and copies into it, in record
// order, every record for which `condition(recno)` is true (with its deletion flag and its
// memos).  The new table is closed again; returns the number of records copied.
uint32_t copy_where(DbfFile& src, const std::filesystem::path& dir, std::string_view name,
                    const std::function<bool(uint32_t recno)>& condition);

// Appends to `dst` every record of `src` that is not deleted, field by field name: fields
// that `dst` lacks are dropped, fields that `src` lacks stay blank; text, numbers, dates and
// logicals are converted to the width and decimals of `dst`, a field of another type is left
// blank.  `appended(new_recno)` is called after each record is complete (for index
// maintenance).  Returns the number of records appended.
uint32_t append_from(DbfFile& dst, DbfFile& src,
                     const std::function<void(uint32_t new_recno)>& appended = {});

}  // namespace table

#endif
