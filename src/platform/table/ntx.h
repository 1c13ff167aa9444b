#ifndef PLATFORM_TABLE_NTX_H
#define PLATFORM_TABLE_NTX_H

// One index file in the NTX layout (FORMAT.md, "Index files"): a B-tree of 1024-byte pages
// holding (key, record number) entries; single key, non-unique, ascending.  Keys are
// compared as bytes over their full width; equal keys are kept in record-number order, so
// a (key, record number) pair names one entry.
//
// Storage: the file is memory-mapped (MAP_SHARED: its pages are the system's file cache);
// pages are copied from the mapping into a small cache of its own (up to kCachePages pages,
// allocated as used, recycled by the clock rule), where each is checked once as it comes in,
// so that a damaged page is never followed.  A page a change has made dirty stays in the cache
// until it is written.  Outside a transaction every change (insert, remove) writes the pages
// it changed together (into the mapping, in runs; new pages before the pages that point to
// them) and the header when the root, the free-page list or the stamp moved, before it
// returns: the file is consistent after every completed change.  The file grows ahead: space
// is reserved on the disk (fallocate, keeping its length) before a commit, and its length
// follows the pages written.  Pages committed through the redo log are held in the cache (up to
// kMostHeld of them) and written at its next checkpoint.  Inside a transaction (tx.h) the dirty pages stay pinned in the cache, where
// every read finds them, until the transaction writes them.
//
// Every page offset and item offset read from the file is checked: a page out of range, an
// item count above the maximum, an item outside its page, a tree deeper than possible or a
// page reached twice is a base::CorruptFileError naming the file.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/table/stamp.h"
#include "platform/table/tx.h"

namespace table {

class NtxFile : public TxFile {
 public:
  static constexpr int kPageSize = 1024;
  static constexpr int kMaxKeySize = 250;
  static constexpr size_t kCachePages = 1024;
  // The most pages committed through the redo log held in the cache: past it they are written
  // (into the file, unflushed).  Held pages cannot be recycled and every cache miss walks past
  // them: at 4096 the walk took two thirds of a 50-line note's save.
  static constexpr size_t kMostHeld = 512;

  // The most items a page holds for a key of `key_size` bytes, and how many a bulk build puts
  // in each page (a quarter fewer, rounded down: room for the inserts that follow).
  static int max_items(int key_size);
  static int build_fill(int key_size) { return max_items(key_size) - max_items(key_size) / 4; }

  // Creates (or replaces) the index file and writes it from `keys`: record_count keys of
  // key_size bytes, the key of record n at (n - 1) * key_size.  The entries are sorted and
  // the pages written once, bottom up.  `stamp` goes into the header (FORMAT.md, "Stamps").
  // Throws base::WriteError when the file cannot be written, base::RuntimeError for a key
  // size out of range.
  static std::unique_ptr<NtxFile> build(const std::filesystem::path& path,
                                        std::string_view key_expr, int key_size, int decimals,
                                        std::string_view keys, uint32_t record_count,
                                        const TableStamp& stamp = {});

  // Opens an existing index file.  Its header must be one this engine writes, for the key
  // expression `key_expr` (compared without regard to letter case and blanks outside
  // quotes) with keys of `key_size` bytes; otherwise, or when the file is damaged, a
  // base::CorruptFileError says what is wrong (the caller rebuilds the file).  With `table`,
  // the index must also belong to the table's contents: its stamp equal to the table's current
  // one (with the same record count); an index of other contents is a base::CorruptFileError
  // too.  A missing or locked-out file is a base::OpenError.
  static std::unique_ptr<NtxFile> open(const std::filesystem::path& path,
                                       std::string_view key_expr, int key_size,
                                       const TableStamp* table = nullptr);

  NtxFile(const NtxFile&) = delete;
  NtxFile& operator=(const NtxFile&) = delete;
  ~NtxFile() override;

  const std::filesystem::path& path() const { return path_; }
  const std::string& key_expr() const { return key_expr_; }
  int key_size() const { return key_size_; }
  // The stamp in the header (valid false when there is none), and a new one: the table's
  // record count and stamp, written with the next change (or at once outside a transaction).
  TableStamp stamp() const;
  void set_stamp(const TableStamp& s);

  // Changes.  insert of an entry already there and remove of one that is not change
  // nothing; remove returns whether it found the entry.
  void insert(std::string_view key, uint32_t recno);
  bool remove(std::string_view key, uint32_t recno);
  // A key change of record `recno`: remove + insert, the changed pages written once.
  void replace(std::string_view old_key, std::string_view new_key, uint32_t recno);

  // The cursor.  Each call returns true when it stands on an entry, false at the end (after
  // the last, or before the first for prev).  Any change invalidates the cursor
  // (positioned() is false until the next positioning call).
  bool first();
  bool last();
  bool next();
  bool prev();
  // The first entry whose key begins with `key` or, when none does, the first greater one;
  // `found` tells which.  A `key` longer than the key size is cut to it.
  bool seek(std::string_view key, bool& found);
  // Stands on the entry (key, recno); false when it is not in the index.
  bool seek_entry(std::string_view key, uint32_t recno);
  bool positioned() const { return valid_ && !stack_.empty(); }
  std::string_view key() const;  // of the entry the cursor stands on
  uint32_t recno() const;

  // Walks the whole tree: page layout, key order, equal depth of every leaf, no page
  // reached twice, free list.  Returns "" when sound, else what is wrong.
  std::string check(uint64_t* entries = nullptr);
  // All entries in key order (tests).
  std::vector<std::pair<std::string, uint32_t>> entries();

  void close();
  // The most pages the cache holds (kCachePages unless changed; at least 4).
  void set_cache_pages(size_t pages);

  // Taking part in transactions (tx.h).
  const std::filesystem::path& tx_path() const override { return path_; }
  int tx_fd() const override { return fd_; }
  bool tx_pending() const override { return dirty_ > 0 || header_dirty_; }
  size_t tx_memory() const override { return dirty_ * static_cast<size_t>(kPageSize); }
  void tx_ranges(std::vector<Range>& out) const override;
  uint64_t tx_content_end() const override { return disk_size_; }
  void tx_prepare() override;
  void tx_write() override { flush(); }
  void tx_committed() override;
  void tx_write_held() override;
  void tx_keep() override {}
  void tx_undo(bool restored) override;
  void tx_begin() override;
  void tx_images(std::vector<Image>& out) override;

 private:
  struct Item {
    uint32_t left;
    uint32_t recno;
  };
  struct Node {  // a page decoded for a change
    uint32_t offset = 0;
    std::vector<Item> items;
    std::string keys;  // items.size() * key_size_ bytes
    uint32_t extra_left = 0;
    bool leaf() const { return extra_left == 0; }
  };
  struct Slot {
    uint32_t offset = 0;  // 0: empty
    bool dirty = false;
    bool used = false;
    bool fresh = false;   // allocated since the last write: written before the others
    bool free = false;    // a page of the free list: never part of the tree
    bool held = false;    // committed through the redo log, not in the file yet
    std::unique_ptr<char[]> data;  // kPageSize bytes
    std::unique_ptr<char[]> shadow;  // of a held page changed again: its committed bytes
  };
  struct Saved {
    uint32_t root = 0, free_head = 0;
    uint64_t file_size = 0;
    char stamp[16] = {};
  };
  struct Level {
    uint32_t page;
    int index;  // the current item (top) or the child followed (below it)
  };

  friend class NtxBuilder;
  NtxFile() = default;
  void open_fd(bool create);
  void read_header(std::string_view key_expr, int key_size);
  void header_fields();  // root and free list into head_
  void changed();        // after a change: written at once outside a transaction
  [[noreturn]] void corrupt(const std::string& what) const;

  const char* page(uint32_t offset);  // cached, checked; valid until the next page() call
  void map_to(uint64_t size);          // the mapping to `size` bytes (the file's length)
  void extend();                       // the file's length to file_size_ (space reserved)
  char* page_for_write(uint32_t offset);
  char* cache_slot(uint32_t offset, bool load);
  void drop_slot(uint32_t slot);
  void check_page(uint32_t offset, const char* p) const;
  void flush();

  Node decode(uint32_t offset);
  void encode(const Node& n);
  uint32_t alloc_page();
  void free_page(uint32_t offset);

  int compare(const char* item, std::string_view key, uint32_t recno) const;
  int find_in(const char* p, std::string_view key, uint32_t recno, bool& equal) const;
  // Descends towards (key, recno), filling `path` with the pages above: the page that holds
  // the entry (`equal`) or the leaf where it belongs, and its position there in `at`.
  uint32_t locate(std::string_view key, uint32_t recno, const char* operation,
                  std::vector<Level>& path, int& at, bool& equal);
  void insert_entry(std::string_view key, uint32_t recno);  // without writing the pages
  bool remove_entry(std::string_view key, uint32_t recno);
  void fix_underflow(std::vector<Level>& path, uint32_t offset);
  bool descend_first(uint32_t offset);
  bool descend_last(uint32_t offset);
  bool climb_forward();   // from past the end of a page to the next entry above
  bool climb_backward();  // from before the start of a page to the entry before it
  std::string check_tree(uint32_t offset, int depth, int& leaf_depth, std::string& prev,
                         uint32_t& prev_recno, bool& have_prev, uint64_t& count,
                         std::vector<bool>& seen);

  int fd_ = -1;
  std::filesystem::path path_;
  std::string key_expr_;
  int key_size_ = 0;
  int item_size_ = 0;
  int decimals_ = 0;
  int max_ = 0;
  int half_ = 0;
  uint32_t root_ = 0;
  uint32_t free_head_ = 0;
  uint64_t file_size_ = 0;  // with the pages allocated and not written yet
  uint64_t disk_size_ = 0;  // the file's length
  uint64_t reserved_ = 0;   // space reserved on the disk up to here
  char* map_ = nullptr;     // the file, mapped
  size_t mapped_ = 0;
  bool header_dirty_ = false;
  char head_[kPageSize] = {};  // the header page as it is
  size_t dirty_ = 0;           // dirty pages in the cache
  size_t held_ = 0;            // held pages in the cache
  bool header_held_ = false;   // the header committed, not in the file yet ...
  char head_held_[kPageSize] = {};  // ... as committed
  uint32_t last_offset_ = 0;   // the page page() gave last (0: none), and where it is
  const char* last_page_ = nullptr;
  Saved saved_;

  std::vector<Slot> slots_;  // grows up to cache_pages_
  size_t cache_pages_ = kCachePages;
  std::unordered_map<uint32_t, uint32_t> where_;  // page offset -> slot
  uint32_t hand_ = 0;

  std::vector<Level> stack_;
  bool valid_ = false;
};

// Builds an index file from (key, record number) entries given in any order, in bounded
// memory: the entries are sorted in chunks of at most `memory` bytes; when they do not fit in
// one, each sorted chunk goes to a run file in `scratch_dir` (the data directory; the file is
// removed at once and lives only while it is open) and the runs are merged.  The pages are
// written once, each after its children, as the sorted entries stream by.  `count` entries
// must be added.
class NtxBuilder {
 public:
  static constexpr size_t kMemory = size_t{24} << 20;
  NtxBuilder(std::filesystem::path path, std::string key_expr, int key_size, int decimals,
             uint32_t count, std::filesystem::path scratch_dir, size_t memory = kMemory);
  ~NtxBuilder();
  NtxBuilder(const NtxBuilder&) = delete;
  NtxBuilder& operator=(const NtxBuilder&) = delete;

  void add(std::string_view key, uint32_t recno);
  // Writes the file (with `stamp` in its header) and opens it.
  std::unique_ptr<NtxFile> finish(const TableStamp& stamp = {});

 private:
  struct Run {
    int fd = -1;
    uint64_t size = 0;
  };
  void sort_chunk();
  void spill_chunk();
  template <typename Sink>
  void emit_sorted(Sink&& sink);

  std::filesystem::path path_, scratch_;
  std::string key_expr_;
  int key_size_, decimals_;
  uint32_t count_;
  uint32_t added_ = 0;
  size_t width_;           // key + 4 bytes of the record number (big-endian)
  size_t chunk_entries_;   // entries held at most
  std::vector<char> chunk_;
  std::vector<uint32_t> order_;
  std::vector<Run> runs_;
};

// The key expression as compared between a file and its caller: upper case, blanks
// outside quotes removed.
std::string normalize_key_expr(std::string_view expr);

}  // namespace table

#endif
