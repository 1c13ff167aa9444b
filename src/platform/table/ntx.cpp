/*
 * Keeps a B-tree on disk that maps fixed-size keys to record numbers, in 1024-byte pages after a
 * one-page header. Entries sit in interior pages as well as in leaves, ordered by key bytes and
 * then by record number. Building sorts all keys and writes the levels bottom-up; later changes
 * edit decoded copies of pages, put them back into a write-back cache and flush it before
 * returning. The cursor is a stack of page and index pairs from the root down; a change marks it
 * invalid, so it must be positioned again. Pages read from the file are checked as they enter the
 * cache.
 */
#include "platform/table/ntx.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/base/errors.h"

namespace table {

namespace {

constexpr uint16_t kSignature = 6;
constexpr uint16_t kVersion = 1;
constexpr int kExprOffset = 22;
constexpr int kExprSize = 256;
// The unique flag is the byte right after the expression field, at 22 + 256 = 278.
constexpr int kUniqueOffset = kExprOffset + kExprSize;
// Bounds the walks down the tree, so that child pointers forming a ring in a damaged file end in
// an error and not in an endless loop.
constexpr int kMaxDepth = 32;
constexpr int kCorruptCode = 1012;
constexpr int kOpenCode = 1001;
constexpr int kWriteCode = 1011;

uint16_t get16(const char* p) {
  // Goes through uint8_t because plain char may be signed: 0x90 would widen to a negative int and
  // set all the higher bits of the result.
  return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | static_cast<uint8_t>(p[1]) << 8);
}
uint32_t get32(const char* p) {
  return static_cast<uint32_t>(static_cast<uint8_t>(p[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(p[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(p[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(p[3])) << 24;
}
void put16(char* p, uint32_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>(v >> 8 & 0xFF);
}
void put32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * i) & 0xFF);
}

// Page accessors: item count, the i-th item (through the offset table), its fields.
int count_of(const char* p) { return get16(p); }
const char* item_of(const char* p, int i) { return p + get16(p + 2 + 2 * i); }
uint32_t left_of(const char* item) { return get32(item); }
uint32_t recno_of(const char* item) { return get32(item + 4); }
// Holds for a page without items too: slot 0 then leads to the extra item, whose left is 0 in a
// leaf and the only child in an interior page.
bool is_leaf(const char* p) { return left_of(item_of(p, 0)) == 0; }
// i may equal the item count, which gives the extra item and so the rightmost child.
uint32_t child_of(const char* p, int i) { return left_of(item_of(p, i)); }

// Writes a page: `count` items in slot order, every slot offset in the table, the extra item
// (left = the rightmost child, record 0) after the last real one.
template <typename ItemAt>
void fill_page(char* p, int max, int item_size, int key_size, int count, uint32_t extra_left,
               ItemAt item_at) {
  std::memset(p, 0, NtxFile::kPageSize);
  put16(p, static_cast<uint32_t>(count));
  // With a 10-byte key max is 50 and an item takes 18 bytes: the table has 51 slots, items start
  // at 2 + 2 * 51 = 104, and the extra item of a full page ends at 104 + 51 * 18 = 1022.
  const int base = 2 + 2 * (max + 1);
  for (int i = 0; i <= max; ++i) put16(p + 2 + 2 * i, static_cast<uint32_t>(base + i * item_size));
  for (int i = 0; i < count; ++i) {
    char* it = p + base + i * item_size;
    uint32_t left = 0, recno = 0;
    const char* key = nullptr;
    item_at(i, left, recno, key);
    put32(it, left);
    put32(it + 4, recno);
    std::memcpy(it + 8, key, static_cast<size_t>(key_size));
  }
  // Only left is written here; the record number stays 0 from the memset.
  put32(p + base + count * item_size, extra_left);
}

std::string os_text(int err) { return std::strerror(err); }

}  // namespace

// Brings key expressions to a form that can be compared: blanks and tabs go and ASCII letters
// become capitals, except inside quotes, where a change would alter the key. For example,
// upper(name) + 'a b' becomes UPPER(NAME)+'a b'.
std::string normalize_key_expr(std::string_view expr) {
  std::string r;
  char quote = 0;
  for (char c : expr) {
    if (quote) {
      if (c == quote) quote = 0;
      r += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      r += c;
    } else if (c != ' ' && c != '\t') {
      r += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
  }
  return r;
}

// An item costs key_size + 8 bytes plus its 2-byte slot, and one place is kept for the extra item.
// A 10-byte key gives 1022 / 20 = 51, less 1 = 50.
int NtxFile::max_items(int key_size) { return (kPageSize - 2) / (key_size + 10) - 1; }

NtxFile::~NtxFile() {
  try {
    close();
  } catch (...) {
  }
}

void NtxFile::corrupt(const std::string& what) const {
  throw base::CorruptFileError("DBFNTX", kCorruptCode, "Corrupt index file (" + what + ")", "",
                               path_.string());
}

void NtxFile::open_fd(bool create) {
  const int flags = create ? (O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC) : (O_RDWR | O_CLOEXEC);
  fd_ = ::open(path_.c_str(), flags, 0644);
  if (fd_ < 0) {
    const int err = errno;
    throw base::OpenError("DBFNTX", kOpenCode, "Open error (" + os_text(err) + ")",
                          create ? "create" : "open", path_.string(), err);
  }
  // LOCK_NB makes a second opener fail at once where it would otherwise wait. The lock belongs to
  // this open descriptor and ends when it is closed.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    // Taken before ::close, which may overwrite errno.
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    throw base::OpenError("DBFNTX", kOpenCode, "Open error (file in use: " + os_text(err) + ")",
                          "open", path_.string(), err);
  }
}

// ---------------------------------------------------------------------------------------
// Building

std::unique_ptr<NtxFile> NtxFile::build(const std::filesystem::path& path,
                                        std::string_view key_expr, int key_size, int decimals,
                                        std::string_view keys, uint32_t record_count) {
  if (key_size < 1 || key_size > kMaxKeySize)
    throw base::RuntimeError("DBFNTX", 1020, "Key size " + std::to_string(key_size) +
                                                 " out of range for \"" + std::string(key_expr) + "\"");
  // Keys lie end to end without separators, the key of record r at (r - 1) * key_size, so the
  // length has to match exactly.
  if (keys.size() != static_cast<size_t>(key_size) * record_count)
    throw base::RuntimeError("DBFNTX", 1021, "Key buffer does not match the record count");
  // The strict limit leaves at least one zero byte after the expression in its field.
  if (key_expr.size() >= static_cast<size_t>(kExprSize))
    throw base::RuntimeError("DBFNTX", 1022, "Key expression too long");

  std::unique_ptr<NtxFile> f(new NtxFile());
  f->path_ = path;
  f->open_fd(true);

  const size_t ks = static_cast<size_t>(key_size);
  const int max = max_items(key_size);
  const int item_size = key_size + 8;

  // Sort (key, record) pairs; the first 16 key bytes ride along as two integers.
  struct Entry {
    uint64_t a, b;
    uint32_t recno;
  };
  std::vector<Entry> sorted(record_count);
  const char* kp = keys.data();
  for (uint32_t r = 0; r < record_count; ++r) {
    unsigned char head[16] = {};
    // Keys under 16 bytes are padded with zeros; since all keys have the same length, the padding
    // never decides a comparison.
    std::memcpy(head, kp + r * ks, std::min<size_t>(ks, 16));
    uint64_t a = 0, b = 0;
    // The first byte ends up highest, so comparing the integers gives the same order as memcmp on
    // the bytes.
    for (int i = 0; i < 8; ++i) a = a << 8 | head[i];
    for (int i = 8; i < 16; ++i) b = b << 8 | head[i];
    // Records count from 1; number 0 is left for the extra item of a page, and check_page refuses
    // it in a real one.
    sorted[r] = Entry{a, b, r + 1};
  }
  const bool long_keys = ks > 16;
  std::sort(sorted.begin(), sorted.end(), [&](const Entry& x, const Entry& y) {
    if (x.a != y.a) return x.a < y.a;
    if (x.b != y.b) return x.b < y.b;
    if (long_keys) {
      const int c = std::memcmp(kp + (x.recno - 1) * ks + 16, kp + (y.recno - 1) * ks + 16, ks - 16);
      if (c != 0) return c < 0;
    }
    // Equal keys go in record order, the same order compare defines. The binary search in find_in
    // depends on it.
    return x.recno < y.recno;
  });
  auto key_of = [&](uint32_t recno) { return kp + static_cast<size_t>(recno - 1) * ks; };

  // Pages are written in order from offset 1024 on, through one buffer.
  std::vector<char> out;
  out.reserve(256 * kPageSize);
  uint32_t next_page = kPageSize;
  uint64_t written = kPageSize;
  auto flush_out = [&] {
    if (out.empty()) return;
    if (::pwrite(f->fd_, out.data(), out.size(), static_cast<off_t>(written)) !=
        static_cast<ssize_t>(out.size())) {
      const int err = errno;
      throw base::OpenError("DBFNTX", kWriteCode, "Write error (" + os_text(err) + ")", "write",
                            path.string(), err);
    }
    written += out.size();
    out.clear();
  };
  auto new_page = [&]() -> char* {
    // Flushing at 256 pages keeps the buffer within its reserved size. The pointer returned is
    // good only until the next new_page, which may empty the buffer and reuse it.
    if (out.size() >= 256 * static_cast<size_t>(kPageSize)) flush_out();
    out.resize(out.size() + kPageSize);
    const uint32_t off = next_page;
    next_page += kPageSize;
    (void)off;
    return out.data() + out.size() - kPageSize;
  };

  // One level: `seps` are the entries of this level in order; a page holding seps [a, a+k)
  // has the children seps[a..a+k).left and the extra child (seps[a+k].left, or `last`).
  // The entry after each page but the last goes up, with the page as its left child.
  struct Sep {
    uint32_t left;
    uint32_t recno;
  };
  std::vector<Sep> level(record_count);
  // The first level is the leaves: left 0 means no child, and it is also what marks the page as a
  // leaf.
  for (uint32_t i = 0; i < record_count; ++i) level[i] = Sep{0, sorted[i].recno};
  // Releases the sort array before the pages are built; from here on a record number is enough, as
  // key_of finds its key in the caller's buffer.
  std::vector<Entry>().swap(sorted);
  // The rightmost child for the last page of a level: 0 while leaves are written, then the last
  // page of the level below.
  uint32_t last = 0;
  uint32_t root = 0;
  for (;;) {
    const size_t n = level.size();
    // Rounds (n + 1) / (max + 1) up, because each page but the last also uses up one entry that
    // goes to the level above. With max 50 and n 120 this gives 171 / 51 = 3 pages, and 120 - 2 =
    // 118 items stay on them.
    const size_t pages = (n + 1 + static_cast<size_t>(max)) / static_cast<size_t>(max + 1);
    const size_t items = n - (pages - 1);
    // Spreads the items evenly, 40, 39 and 39 in that example, so that a level of several pages
    // has no page under max / 2, the minimum fix_underflow keeps.
    const size_t base_items = items / pages, extra = items % pages;
    std::vector<Sep> up;
    up.reserve(pages);
    size_t at = 0;
    uint32_t page_off = 0;
    for (size_t pg = 0; pg < pages; ++pg) {
      const int k = static_cast<int>(base_items + (pg < extra ? 1 : 0));
      const uint32_t extra_left = at + static_cast<size_t>(k) < n ? level[at + static_cast<size_t>(k)].left : last;
      // Read before new_page, which moves next_page on.
      page_off = next_page;
      char* p = new_page();
      fill_page(p, max, item_size, key_size, k, extra_left,
                [&](int i, uint32_t& left, uint32_t& recno, const char*& key) {
                  const Sep& s = level[at + static_cast<size_t>(i)];
                  left = s.left;
                  recno = s.recno;
                  key = key_of(s.recno);
                });
      at += static_cast<size_t>(k);
      // The entry between two pages moves up and is skipped here. Its own left child has just
      // become the extra child of this page, so no subtree is lost.
      if (pg + 1 < pages) up.push_back(Sep{page_off, level[at++].recno});
    }
    // A level that fits on one page is the root. Without records that is a single empty leaf,
    // since the page count is then max + 1 over max + 1.
    if (pages == 1) {
      root = page_off;
      break;
    }
    last = page_off;
    level.swap(up);
  }
  flush_out();

  // The header is written after all the pages. Until then its place reads as zeros, and
  // read_header refuses the file for its signature.
  char h[kPageSize] = {};
  put16(h, kSignature);
  put16(h + 2, kVersion);
  put32(h + 4, root);
  put32(h + 8, 0);
  put16(h + 12, static_cast<uint32_t>(item_size));
  put16(h + 14, static_cast<uint32_t>(key_size));
  put16(h + 16, static_cast<uint32_t>(decimals));
  put16(h + 18, static_cast<uint32_t>(max));
  put16(h + 20, static_cast<uint32_t>(max / 2));
  std::memcpy(h + kExprOffset, key_expr.data(), key_expr.size());
  h[kUniqueOffset] = 0;
  if (::pwrite(f->fd_, h, kPageSize, 0) != kPageSize) {
    const int err = errno;
    throw base::OpenError("DBFNTX", kWriteCode, "Write error (" + os_text(err) + ")", "write",
                          path.string(), err);
  }
  // Closed first because the lock is exclusive: open takes a new descriptor, and its flock would
  // fail while this one is held.
  f->close();
  return open(path, key_expr, key_size);
}

// ---------------------------------------------------------------------------------------
// Opening

std::unique_ptr<NtxFile> NtxFile::open(const std::filesystem::path& path,
                                       std::string_view key_expr, int key_size) {
  std::unique_ptr<NtxFile> f(new NtxFile());
  f->path_ = path;
  f->open_fd(false);
  f->read_header(key_expr, key_size);
  f->slots_.reserve(kCachePages);
  f->where_.reserve(kCachePages * 2);
  return f;
}

void NtxFile::read_header(std::string_view key_expr, int key_size) {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    const int err = errno;
    throw base::OpenError("DBFNTX", kOpenCode, "Open error (" + os_text(err) + ")", "open",
                          path_.string(), err);
  }
  file_size_ = static_cast<uint64_t>(st.st_size);
  if (file_size_ < 2 * kPageSize) corrupt("shorter than a header and a page");
  if (file_size_ % kPageSize != 0) corrupt("length not a whole number of pages");
  // 0xFFFFFC00 is the last multiple of 1024 that fits in 32 bits, so each page offset below the
  // file size fits in a uint32_t.
  if (file_size_ > uint64_t{0xFFFFFC00}) corrupt("too long");
  char h[kPageSize];
  if (::pread(fd_, h, kPageSize, 0) != kPageSize) corrupt("header unreadable");
  const uint16_t sig = get16(h);
  if (sig != kSignature) corrupt("signature " + std::to_string(sig) + ", not an index of this layout");
  key_size_ = get16(h + 14);
  item_size_ = get16(h + 12);
  decimals_ = get16(h + 16);
  max_ = get16(h + 18);
  half_ = get16(h + 20);
  root_ = get32(h + 4);
  free_head_ = get32(h + 8);
  if (key_size_ < 1 || key_size_ > kMaxKeySize) corrupt("key size " + std::to_string(key_size_));
  if (item_size_ != key_size_ + 8) corrupt("item size does not match the key size");
  // fill_page and check_page work out where items lie from max_, so a header with other numbers
  // describes pages laid out differently.
  if (max_ != max_items(key_size_) || half_ != max_ / 2) corrupt("items per page do not match the key size");
  const char* e = h + kExprOffset;
  // Bounded by the field, as an expression of 256 bytes would have no zero after it.
  key_expr_.assign(e, strnlen(e, kExprSize));
  // Compared in normalized form, so spacing and letter case outside quotes do not matter. Another
  // expression means other keys, and searches would miss.
  if (normalize_key_expr(key_expr_) != normalize_key_expr(key_expr))
    corrupt("key expression \"" + key_expr_ + "\", expected \"" + std::string(key_expr) + "\"");
  if (key_size_ != key_size)
    corrupt("key size " + std::to_string(key_size_) + ", expected " + std::to_string(key_size));
  if (h[kUniqueOffset] != 0) corrupt("unique index");
  auto page_ok = [&](uint32_t off) { return off % kPageSize == 0 && off >= kPageSize && off < file_size_; };
  if (!page_ok(root_)) corrupt("root page out of range");
  if (free_head_ != 0 && !page_ok(free_head_)) corrupt("free page list out of range");
}

// Rewrites just the first 12 bytes: of the header fields, only the root and the head of the free
// list change after build.
void NtxFile::write_header() {
  char h[12];
  put16(h, kSignature);
  put16(h + 2, kVersion);
  put32(h + 4, root_);
  put32(h + 8, free_head_);
  if (::pwrite(fd_, h, sizeof h, 0) != static_cast<ssize_t>(sizeof h)) {
    const int err = errno;
    throw base::OpenError("DBFNTX", kWriteCode, "Write error (" + os_text(err) + ")", "write",
                          path_.string(), err);
  }
  header_dirty_ = false;
}

// Does nothing on a closed file, so it can be called again. The flush needs the descriptor and the
// cached pages, so it comes before both are given up.
void NtxFile::close() {
  if (fd_ < 0) return;
  flush();
  ::close(fd_);
  fd_ = -1;
  slots_.clear();
  where_.clear();
  stack_.clear();
  valid_ = false;
}

// ---------------------------------------------------------------------------------------
// Page cache

char* NtxFile::cache_slot(uint32_t offset, bool load) {
  if (fd_ < 0) throw base::RuntimeError("DBFNTX", 1030, "Index file closed", "", path_.string());
  if (auto it = where_.find(offset); it != where_.end()) {
    slots_[it->second].used = true;
    return slots_[it->second].data.get();
  }
  uint32_t victim;
  if (slots_.size() < cache_pages_) {  // the cache grows up to its size, then recycles
    victim = static_cast<uint32_t>(slots_.size());
    slots_.push_back(Slot{});
    // The bytes have their own allocation, so page pointers survive when slots_ grows.
    slots_.back().data = std::make_unique<char[]>(kPageSize);
  } else {
    // Clock: the first slot not used since the hand last passed it.
    for (;;) {
      // A used slot loses its flag as the hand passes, so the loop ends: with 4 slots all in use,
      // the fifth step takes the one it started from.
      Slot& s = slots_[hand_];
      victim = hand_;
      hand_ = (hand_ + 1) % static_cast<uint32_t>(slots_.size());
      if (!s.used) break;
      s.used = false;
    }
  }
  Slot& s = slots_[victim];
  char* data = s.data.get();
  // Offset 0 marks a slot that holds no page; it is the header's place and never a page's.
  if (s.offset != 0) {
    // Written back before where_ or the slot changes, so when the write fails the old page is
    // still cached and dirty.
    if (s.dirty && ::pwrite(fd_, data, kPageSize, s.offset) != kPageSize) {
      const int err = errno;
      throw base::OpenError("DBFNTX", kWriteCode, "Write error (" + os_text(err) + ")", "write",
                            path_.string(), err);
    }
    where_.erase(s.offset);
  }
  s.offset = offset;
  s.dirty = false;
  s.used = true;
  where_[offset] = victim;
  if (load) {
    if (::pread(fd_, data, kPageSize, offset) != kPageSize) {
      where_.erase(offset);
      s.offset = 0;
      s.used = false;
      corrupt("page " + std::to_string(offset) + " unreadable");
    }
  } else {
    std::memset(data, 0, kPageSize);
  }
  return data;
}

// Checks what the accessors rely on, so that they stay inside the page. With 10-byte keys, item
// offsets must lie from 104, just after the slot table, to 1024 - 18 = 1006.
void NtxFile::check_page(uint32_t offset, const char* p) const {
  const int n = count_of(p);
  if (n > max_) corrupt("page " + std::to_string(offset) + ": " + std::to_string(n) + " items");
  const int lo = 2 + 2 * (max_ + 1), hi = kPageSize - item_size_;
  auto slot_ok = [&](int i) {
    const int o = get16(p + 2 + 2 * i);
    return o >= lo && o <= hi;
  };
  // Slot 0 comes first because is_leaf reads through it.
  if (!slot_ok(0)) corrupt("page " + std::to_string(offset) + ": item outside the page");
  const bool leaf = is_leaf(p);
  // An interior page uses one item more than its count, the extra one with the rightmost child; a
  // leaf does not need it.
  const int last = leaf ? n - 1 : n;
  for (int i = 1; i <= last; ++i)
    if (!slot_ok(i)) corrupt("page " + std::to_string(offset) + ": item outside the page");
  for (int i = 0; i <= last; ++i) {
    const char* it = item_of(p, i);
    const uint32_t left = left_of(it);
    if (leaf ? left != 0 : (left % kPageSize != 0 || left < kPageSize || left >= file_size_))
      corrupt("page " + std::to_string(offset) + ": child page out of range");
    if (i < n && recno_of(it) == 0) corrupt("page " + std::to_string(offset) + ": record number 0");
  }
}

// The way to read a page of the tree. Contents are checked only on loading; a page found in the
// cache was checked then or was written by encode.
const char* NtxFile::page(uint32_t offset) {
  if (offset % kPageSize != 0 || offset < kPageSize || offset >= file_size_)
    corrupt("page offset " + std::to_string(offset) + " out of range");
  if (auto it = where_.find(offset); it != where_.end()) {
    slots_[it->second].used = true;
    return slots_[it->second].data.get();
  }
  const char* p = cache_slot(offset, true);
  try {
    check_page(offset, p);
  } catch (...) {
    // A damaged page must not stay in the cache as if it were sound.
    const uint32_t slot = where_[offset];
    where_.erase(offset);
    slots_[slot].offset = 0;
    slots_[slot].used = false;
    throw;
  }
  return p;
}

// The old contents are not loaded, so the caller must fill the whole page, as fill_page does.
char* NtxFile::page_for_write(uint32_t offset) {
  char* p = cache_slot(offset, false);
  slots_[where_[offset]].dirty = true;
  return p;
}

// Page pointers obtained earlier are invalid afterwards, while the cursor survives because it
// holds offsets. Dirty pages are written before the slots are dropped, and the size is at least 4
// pages.
void NtxFile::set_cache_pages(size_t pages) {
  flush();
  slots_.clear();
  where_.clear();
  hand_ = 0;
  cache_pages_ = std::max<size_t>(4, pages);
}

// Pages go before the header, so the header in the file does not name a new root before that page
// is written. A page whose write fails stays dirty for the next flush.
void NtxFile::flush() {
  for (Slot& s : slots_) {
    if (!s.dirty) continue;
    if (::pwrite(fd_, s.data.get(), kPageSize, s.offset) != kPageSize) {
      const int err = errno;
      throw base::OpenError("DBFNTX", kWriteCode, "Write error (" + os_text(err) + ")", "write",
                            path_.string(), err);
    }
    s.dirty = false;
  }
  if (header_dirty_) write_header();
}

// Copies a page out of the cache, so the node stays good while other pages are loaded. Keys lie
// end to end in one string, key i at i * key_size_.
NtxFile::Node NtxFile::decode(uint32_t offset) {
  const char* p = page(offset);
  Node n;
  n.offset = offset;
  const int c = count_of(p);
  n.items.resize(static_cast<size_t>(c));
  n.keys.resize(static_cast<size_t>(c) * static_cast<size_t>(key_size_));
  for (int i = 0; i < c; ++i) {
    const char* it = item_of(p, i);
    n.items[static_cast<size_t>(i)] = Item{left_of(it), recno_of(it)};
    std::memcpy(n.keys.data() + static_cast<size_t>(i) * static_cast<size_t>(key_size_), it + 8,
                static_cast<size_t>(key_size_));
  }
  n.extra_left = is_leaf(p) ? 0 : child_of(p, c);
  return n;
}

void NtxFile::encode(const Node& n) {
  // Insertion can leave a node one item over the limit in memory; it must be split before it gets
  // here.
  if (n.items.size() > static_cast<size_t>(max_)) corrupt("page overfull");
  char* p = page_for_write(n.offset);
  fill_page(p, max_, item_size_, key_size_, static_cast<int>(n.items.size()), n.extra_left,
            [&](int i, uint32_t& left, uint32_t& recno, const char*& key) {
              left = n.items[static_cast<size_t>(i)].left;
              recno = n.items[static_cast<size_t>(i)].recno;
              key = n.keys.data() + static_cast<size_t>(i) * static_cast<size_t>(key_size_);
            });
}

// Reuses the head of the free list, or else extends the file. In the second case only file_size_
// grows: the page reaches the file when its cached copy is written.
uint32_t NtxFile::alloc_page() {
  if (free_head_ != 0) {
    const uint32_t off = free_head_;
    char link[4];
    // Read from the file and not through page(), whose checks a free page does not pass; free_page
    // has written the link there directly.
    if (::pread(fd_, link, sizeof link, off + 2) != static_cast<ssize_t>(sizeof link))
      corrupt("free page " + std::to_string(off) + " unreadable");
    const uint32_t next = get32(link);
    if (next != 0 && (next % kPageSize != 0 || next < kPageSize || next >= file_size_))
      corrupt("free page list out of range");
    free_head_ = next;
    header_dirty_ = true;
    return off;
  }
  if (file_size_ + kPageSize > uint64_t{0xFFFFFC00}) corrupt("index file full");
  const uint32_t off = static_cast<uint32_t>(file_size_);
  file_size_ += kPageSize;
  return off;
}

// A free page goes straight to the file and out of the cache: read back through a damaged
// tree it fails the page checks (its slot offsets are not inside the page).
void NtxFile::free_page(uint32_t offset) {
  char p[kPageSize] = {};
  // The link covers the first slot. Being 0 or a multiple of 1024, it puts 0 or at least 1024 in
  // that slot, never an offset where an item fits.
  put32(p + 2, free_head_);
  if (::pwrite(fd_, p, kPageSize, offset) != kPageSize) {
    const int err = errno;
    throw base::OpenError("DBFNTX", kWriteCode, "Write error (" + os_text(err) + ")", "write",
                          path_.string(), err);
  }
  if (auto it = where_.find(offset); it != where_.end()) {
    slots_[it->second].offset = 0;
    // Cleared because flush writes each dirty slot at its offset, and with offset 0 the old page
    // would land on the header.
    slots_[it->second].dirty = false;
    slots_[it->second].used = false;
    where_.erase(it);
  }
  free_head_ = offset;
  header_dirty_ = true;
}

// ---------------------------------------------------------------------------------------
// Changes

int NtxFile::compare(const char* item, std::string_view key, uint32_t recno) const {
  const int c = std::memcmp(item + 8, key.data(), static_cast<size_t>(key_size_));
  if (c != 0) return c;
  const uint32_t r = recno_of(item);
  return r < recno ? -1 : (r > recno ? 1 : 0);
}

// Lower bound: returns how many entries of the page come before (key, recno). In an interior page
// that is also the index of the child to descend into.
int NtxFile::find_in(const char* p, std::string_view key, uint32_t recno, bool& equal) const {
  int lo = 0, hi = count_of(p);
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (compare(item_of(p, mid), key, recno) < 0) lo = mid + 1;
    else hi = mid;
  }
  equal = lo < count_of(p) && compare(item_of(p, lo), key, recno) == 0;
  return lo;
}

// Walks down to the entry, or to the leaf where it belongs. path receives the interior pages above
// the result, each with the child index taken, for splits and merges to climb back; a match in an
// interior page ends the walk there.
uint32_t NtxFile::locate(std::string_view key, uint32_t recno, const char* operation,
                         std::vector<Level>& path, int& at, bool& equal) {
  if (key.size() != static_cast<size_t>(key_size_))
    throw base::RuntimeError("DBFNTX", 1023, "Key of the wrong size", operation, path_.string());
  // Ends the cursor even if nothing changes afterwards, since its stack names pages that a change
  // may split, merge or free.
  valid_ = false;
  uint32_t off = root_;
  for (int depth = 0;; ++depth) {
    if (depth > kMaxDepth) corrupt("tree too deep");
    const char* p = page(off);
    at = find_in(p, key, recno, equal);
    if (equal || is_leaf(p)) return off;
    path.push_back(Level{off, at});
    off = child_of(p, at);
  }
}

void NtxFile::insert(std::string_view key, uint32_t recno) {
  insert_entry(key, recno);
  flush();
}

bool NtxFile::remove(std::string_view key, uint32_t recno) {
  const bool found = remove_entry(key, recno);
  flush();
  return found;
}

// Inserts the new entry even when the old one was not there. The single flush at the end writes a
// page touched by both steps once, unless the cache had to evict it in between.
void NtxFile::replace(std::string_view old_key, std::string_view new_key, uint32_t recno) {
  remove_entry(old_key, recno);
  insert_entry(new_key, recno);
  flush();
}

void NtxFile::insert_entry(std::string_view key, uint32_t recno) {
  std::vector<Level> path;
  int at = 0;
  bool equal = false;
  const uint32_t off = locate(key, recno, "insert", path, at, equal);
  // The same key and record is already present; a second copy would break the strict order
  // check_tree requires.
  if (equal) return;
  const size_t ks = static_cast<size_t>(key_size_);
  Node n = decode(off);
  n.items.insert(n.items.begin() + at, Item{0, recno});
  n.keys.insert(static_cast<size_t>(at) * ks, key);
  while (n.items.size() > static_cast<size_t>(max_)) {
    // With max_ 50 a page splits at 51 items: h is 25, entries 0 to 24 stay, entry 25 goes up and
    // 26 to 50 move right, leaving 25 on each side.
    const size_t h = n.items.size() / 2;
    Node r;
    r.offset = alloc_page();
    r.items.assign(n.items.begin() + static_cast<long>(h) + 1, n.items.end());
    r.keys = n.keys.substr((h + 1) * ks);
    r.extra_left = n.extra_left;
    const Item mid = n.items[h];
    const std::string mid_key = n.keys.substr(h * ks, ks);
    // The child left of the middle entry holds smaller keys than it, so it becomes the rightmost
    // child of the left half.
    n.extra_left = mid.left;
    n.items.resize(h);
    n.keys.resize(h * ks);
    encode(n);
    encode(r);
    const Item up{n.offset, mid.recno};
    // The root itself was split. A new root above both halves is the only way the tree gains
    // height, so all leaves stay at the same depth.
    if (path.empty()) {
      Node root;
      root.offset = alloc_page();
      root.items.push_back(up);
      root.keys = mid_key;
      root.extra_left = r.offset;
      root_ = root.offset;
      header_dirty_ = true;
      n = std::move(root);
      break;
    }
    const Level lv = path.back();
    path.pop_back();
    Node parent = decode(lv.page);
    const size_t c = static_cast<size_t>(lv.index);
    parent.items.insert(parent.items.begin() + static_cast<long>(c), up);
    parent.keys.insert(c * ks, mid_key);
    // The pointer after the new entry still names the page that was split, now the left half, and
    // has to name the right one. If that page was the rightmost child, the pointer is extra_left.
    if (c + 1 < parent.items.size()) parent.items[c + 1].left = r.offset;
    else parent.extra_left = r.offset;
    n = std::move(parent);
  }
  encode(n);
}

bool NtxFile::remove_entry(std::string_view key, uint32_t recno) {
  std::vector<Level> path;
  int at = 0;
  bool equal = false;
  const uint32_t off = locate(key, recno, "remove", path, at, equal);
  if (!equal) return false;
  const bool leaf = is_leaf(page(off));
  const size_t ks = static_cast<size_t>(key_size_);
  if (leaf) {
    Node n = decode(off);
    n.items.erase(n.items.begin() + at);
    n.keys.erase(static_cast<size_t>(at) * ks, ks);
    encode(n);
    fix_underflow(path, off);
  } else {
    // Replace the entry by its predecessor, the last entry of its left subtree's last leaf.
    path.push_back(Level{off, at});
    // Child number at is the subtree just before the entry. The entry's page joins path with that
    // index, so a later merge can climb through it.
    uint32_t c = child_of(page(off), at);
    for (int depth = static_cast<int>(path.size());; ++depth) {
      if (depth > kMaxDepth) corrupt("tree too deep");
      const char* q = page(c);
      if (is_leaf(q)) break;
      const int nq = count_of(q);
      path.push_back(Level{c, nq});
      c = child_of(q, nq);
    }
    Node lf = decode(c);
    if (lf.items.empty()) corrupt("empty page " + std::to_string(c));
    const uint32_t pred = lf.items.back().recno;
    const std::string pred_key = lf.keys.substr(lf.keys.size() - ks);
    lf.items.pop_back();
    lf.keys.resize(lf.keys.size() - ks);
    encode(lf);
    Node in = decode(off);
    // Only record and key are replaced; left stays, as the subtree below is still the same.
    in.items[static_cast<size_t>(at)].recno = pred;
    in.keys.replace(static_cast<size_t>(at) * ks, ks, pred_key);
    encode(in);
    // Starts at the leaf, since that is the page that lost an entry.
    fix_underflow(path, c);
  }
  return true;
}

// Restores the minimum of half_ entries per page after a removal, climbing along path as long as a
// merge takes an entry from the parent. The root is exempt from the minimum.
void NtxFile::fix_underflow(std::vector<Level>& path, uint32_t off) {
  const size_t ks = static_cast<size_t>(key_size_);
  for (;;) {
    const char* p = page(off);
    if (path.empty()) {  // the root: an interior root left without items gives way to its child
      if (count_of(p) == 0 && !is_leaf(p)) {
        // Read before the page is freed. This is the only place where the tree loses height.
        const uint32_t child = child_of(p, 0);
        free_page(off);
        root_ = child;
        header_dirty_ = true;
      }
      return;
    }
    if (count_of(p) >= half_) return;
    const Level lv = path.back();
    path.pop_back();
    Node parent = decode(lv.page);
    if (parent.items.empty()) return;
    auto child_at = [&](size_t k) {
      return k < parent.items.size() ? parent.items[k].left : parent.extra_left;
    };
    const bool use_left = lv.index > 0;
    // s is the parent entry between the two siblings, which are children s and s + 1. For child 3,
    // s is 2 and the left sibling helps; child 0 has none, so s is 0 and child 1 helps.
    const size_t s = static_cast<size_t>(use_left ? lv.index - 1 : lv.index);
    Node l = decode(child_at(s));
    Node r = decode(child_at(s + 1));
    const std::string sep_key = parent.keys.substr(s * ks, ks);
    const uint32_t sep_recno = parent.items[s].recno;
    // The parent's entry comes down as well, hence the + 1. With max_ 50, 24 + 25 + 1 = 50 merges;
    // 24 + 26 + 1 = 51 does not fit, and lending one entry leaves 25 on each side.
    if (l.items.size() + r.items.size() + 1 <= static_cast<size_t>(max_)) {
      l.items.push_back(Item{l.extra_left, sep_recno});
      l.keys += sep_key;
      l.items.insert(l.items.end(), r.items.begin(), r.items.end());
      l.keys += r.keys;
      l.extra_left = r.extra_left;
      parent.items.erase(parent.items.begin() + static_cast<long>(s));
      parent.keys.erase(s * ks, ks);
      // After the erase, the pointer now at s named the right page, whose entries have moved into
      // the left one.
      if (s < parent.items.size()) parent.items[s].left = l.offset;
      else parent.extra_left = l.offset;
      encode(l);
      free_page(r.offset);
      encode(parent);
      off = parent.offset;
      continue;
    }
    if (use_left) {  // the left sibling lends its last entry through the parent
      // The separator goes down and the sibling's last entry takes its place, which keeps the
      // order. The sibling's rightmost child lies between those two, so it moves along as the left
      // child of the separator.
      r.items.insert(r.items.begin(), Item{l.extra_left, sep_recno});
      r.keys.insert(0, sep_key);
      parent.items[s].recno = l.items.back().recno;
      parent.keys.replace(s * ks, ks, l.keys.substr(l.keys.size() - ks));
      l.extra_left = l.items.back().left;
      l.items.pop_back();
      l.keys.resize(l.keys.size() - ks);
    } else {  // the right sibling lends its first entry
      l.items.push_back(Item{l.extra_left, sep_recno});
      l.keys += sep_key;
      l.extra_left = r.items.front().left;
      parent.items[s].recno = r.items.front().recno;
      parent.keys.replace(s * ks, ks, r.keys.substr(0, ks));
      r.items.erase(r.items.begin());
      r.keys.erase(0, ks);
    }
    encode(l);
    encode(r);
    encode(parent);
    // The parent keeps its number of entries, so nothing above can have become too small.
    return;
  }
}

// ---------------------------------------------------------------------------------------
// Cursor

bool NtxFile::descend_first(uint32_t off) {
  for (int depth = static_cast<int>(stack_.size());; ++depth) {
    if (depth > kMaxDepth) corrupt("tree too deep");
    const char* p = page(off);
    stack_.push_back(Level{off, 0});
    if (is_leaf(p)) return count_of(p) > 0 ? true : climb_forward();
    off = child_of(p, 0);
  }
}

bool NtxFile::descend_last(uint32_t off) {
  for (int depth = static_cast<int>(stack_.size());; ++depth) {
    if (depth > kMaxDepth) corrupt("tree too deep");
    const char* p = page(off);
    const int n = count_of(p);
    if (is_leaf(p)) {
      // For an empty leaf this stacks index -1, which climb_backward pops at once.
      stack_.push_back(Level{off, n - 1});
      if (n > 0) return true;
      // an empty leaf: step back to the entry before it
      return climb_backward();
    }
    stack_.push_back(Level{off, n});
    off = child_of(p, n);
  }
}

// Leaves a finished page for the nearest ancestor that still has an entry after the child just
// visited. When none has, the stack ends up empty and the walk is over.
bool NtxFile::climb_forward() {
  for (;;) {
    stack_.pop_back();
    if (stack_.empty()) return false;
    const Level& t = stack_.back();
    if (t.index < count_of(page(t.page))) return true;
  }
}

bool NtxFile::first() {
  stack_.clear();
  valid_ = true;
  return descend_first(root_);
}

bool NtxFile::last() {
  stack_.clear();
  valid_ = true;
  return descend_last(root_);
}

bool NtxFile::next() {
  if (!positioned()) return false;
  Level& top = stack_.back();
  const char* p = page(top.page);
  if (!is_leaf(p)) {
    // The successor of an interior entry is the first entry of the child to its right.
    ++top.index;
    return descend_first(child_of(p, top.index));
  }
  if (++top.index < count_of(p)) return true;
  return climb_forward();
}

bool NtxFile::prev() {
  if (!positioned()) return false;
  Level& top = stack_.back();
  const char* p = page(top.page);
  // The predecessor of an interior entry is the last one in the child to its left, which has the
  // entry's own index, so the index stays.
  if (!is_leaf(p)) return descend_last(child_of(p, top.index));
  if (--top.index >= 0) return true;
  return climb_backward();
}

bool NtxFile::climb_backward() {
  for (;;) {
    stack_.pop_back();
    if (stack_.empty()) return false;
    Level& t = stack_.back();
    // The entry before child i is number i - 1; child 0 has none in this page, so the climb goes
    // on.
    if (t.index > 0) {
      --t.index;
      return true;
    }
  }
}

// Goes to the first entry whose leading bytes are not below key, which may be shorter than a full
// key: BE lands on BEA if nothing from BE up to it comes earlier. Returns false when all entries
// are smaller; found says whether the prefix matches.
bool NtxFile::seek(std::string_view key, bool& found) {
  found = false;
  stack_.clear();
  valid_ = true;
  key = key.substr(0, static_cast<size_t>(key_size_));
  uint32_t off = root_;
  for (int depth = 0;; ++depth) {
    if (depth > kMaxDepth) corrupt("tree too deep");
    const char* p = page(off);
    int lo = 0, hi = count_of(p);
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (std::memcmp(item_of(p, mid) + 8, key.data(), key.size()) < 0) lo = mid + 1;
      else hi = mid;
    }
    // The walk goes on down even when this entry matches, because the child on its left may hold
    // earlier entries with the same prefix.
    stack_.push_back(Level{off, lo});
    if (is_leaf(p)) {
      // Everything in this leaf is smaller, so the answer is the next entry up in an ancestor.
      if (lo >= count_of(p) && !climb_forward()) return false;
      found = std::memcmp(this->key().data(), key.data(), key.size()) == 0;
      return true;
    }
    off = child_of(p, lo);
  }
}

// Positions on one exact key and record. It can stop at a match in an interior page, as an entry
// occurs only once; on a miss the cursor is left without a position.
bool NtxFile::seek_entry(std::string_view key, uint32_t recno) {
  stack_.clear();
  valid_ = true;
  if (key.size() != static_cast<size_t>(key_size_)) {
    valid_ = false;
    return false;
  }
  uint32_t off = root_;
  for (int depth = 0;; ++depth) {
    if (depth > kMaxDepth) corrupt("tree too deep");
    const char* p = page(off);
    bool equal = false;
    const int at = find_in(p, key, recno, equal);
    stack_.push_back(Level{off, at});
    if (equal) return true;
    if (is_leaf(p)) {
      stack_.clear();
      return false;
    }
    off = child_of(p, at);
  }
}

// Needs a positioned cursor. The view points into the page cache, so copy it before any call that
// may load another page. page() may change the cache, hence the const_cast.
std::string_view NtxFile::key() const {
  const Level& t = stack_.back();
  const char* p = const_cast<NtxFile*>(this)->page(t.page);
  return std::string_view(item_of(p, t.index) + 8, static_cast<size_t>(key_size_));
}

uint32_t NtxFile::recno() const {
  const Level& t = stack_.back();
  const char* p = const_cast<NtxFile*>(this)->page(t.page);
  return recno_of(item_of(p, t.index));
}

// ---------------------------------------------------------------------------------------
// Integrity

std::string NtxFile::check_tree(uint32_t off, int depth, int& leaf_depth, std::string& prev,
                                uint32_t& prev_recno, bool& have_prev, uint64_t& count,
                                std::vector<bool>& seen) {
  if (depth > kMaxDepth) return "tree too deep";
  const size_t idx = off / kPageSize;
  // Tested before seen is indexed. The seen test that follows catches pages shared by two parents
  // as well as rings.
  if (idx >= seen.size() || off % kPageSize != 0 || off < kPageSize) return "page offset out of range";
  if (seen[idx]) return "page " + std::to_string(off) + " reached twice";
  seen[idx] = true;
  std::array<char, kPageSize> local;
  // Copied because the recursion below loads more pages and may recycle this one's slot.
  std::memcpy(local.data(), page(off), kPageSize);
  const char* p = local.data();
  const int n = count_of(p);
  if (off != root_ && n == 0) return "empty page " + std::to_string(off);
  const bool leaf = is_leaf(p);
  auto visit = [&](int i) -> std::string {
    const char* it = item_of(p, i);
    const std::string_view k(it + 8, static_cast<size_t>(key_size_));
    // Entries must rise strictly by key and then record, so an exact duplicate is an error too.
    // string_view compares chars as unsigned bytes, the same order as memcmp.
    if (have_prev && (k < std::string_view(prev) || (k == prev && recno_of(it) <= prev_recno)))
      return "entries out of order at page " + std::to_string(off);
    prev.assign(k);
    prev_recno = recno_of(it);
    have_prev = true;
    ++count;
    return {};
  };
  if (leaf) {
    // The first leaf reached sets the depth that all the others must have.
    if (leaf_depth < 0) leaf_depth = depth;
    else if (leaf_depth != depth) return "leaves at different depths";
    for (int i = 0; i < n; ++i)
      if (std::string e = visit(i); !e.empty()) return e;
    return {};
  }
  for (int i = 0; i <= n; ++i) {
    std::string e = check_tree(child_of(p, i), depth + 1, leaf_depth, prev, prev_recno, have_prev,
                               count, seen);
    // Entry i is visited between children i and i + 1, which gives the full sorted order across
    // pages.
    if (e.empty() && i < n) e = visit(i);
    if (!e.empty()) return e;
  }
  return {};
}

// Returns an empty string when the index is sound, otherwise the first problem found; entries is
// set only on success. Damage thrown by page() also becomes text, while a failed write still
// throws.
std::string NtxFile::check(uint64_t* entries) {
  try {
    flush();
    std::vector<bool> seen(static_cast<size_t>(file_size_ / kPageSize), false);
    int leaf_depth = -1;
    std::string prev;
    uint32_t prev_recno = 0;
    bool have_prev = false;
    uint64_t count = 0;
    std::string e = check_tree(root_, 0, leaf_depth, prev, prev_recno, have_prev, count, seen);
    if (!e.empty()) return e;
    for (uint32_t f = free_head_; f != 0;) {
      if (f % kPageSize != 0 || f < kPageSize || f >= file_size_) return "free page out of range";
      // The flags set by the tree walk are shared, so this finds a free page the tree still uses
      // and also stops a free list that loops.
      if (seen[f / kPageSize]) return "free page " + std::to_string(f) + " in use or listed twice";
      seen[f / kPageSize] = true;
      char link[4];
      if (::pread(fd_, link, sizeof link, f + 2) != static_cast<ssize_t>(sizeof link))
        return "free page unreadable";
      f = get32(link);
    }
    if (entries) *entries = count;
    return {};
  } catch (const base::CorruptFileError& e) {
    return e.what();
  }
}

std::vector<std::pair<std::string, uint32_t>> NtxFile::entries() {
  std::vector<std::pair<std::string, uint32_t>> r;
  // The key is copied into a string at once, since its view would not outlast the page's stay in
  // the cache.
  for (bool ok = first(); ok; ok = next()) r.emplace_back(std::string(key()), recno());
  return r;
}

}  // namespace table
