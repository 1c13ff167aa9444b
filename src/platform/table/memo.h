#ifndef PLATFORM_TABLE_MEMO_H
#define PLATFORM_TABLE_MEMO_H

// The memo file (.DBT) of a table, in the dBASE III layout: 512-byte blocks, block 0 is the
// header (next free block number in its first 4 bytes, little-endian), each memo starts at a
// block boundary and its text ends with 0x1A 0x1A.  A rewritten memo always goes to new
// blocks at the end of the file (the header's next free block is written, but on open the end
// of the file rules); the old blocks stay as they are (a pack of the table keeps them).
// Every read is checked against the file size: a block number past the end of the file is a
// CorruptFileError naming the file.  Reads and writes use pread/pwrite: memos are few and
// small, and a table keeps its memo file open for as long as the table is open.  Inside a
// transaction (tx.h) new memos stay in memory, where reads find them, until it writes them.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/table/tx.h"

namespace table {

class MemoFile : public TxFile {
 public:
  static constexpr uint32_t kBlockSize = 512;

  // Opens an existing memo file (read-write, or read-only when `read_only`).  Throws
  // base::OpenError (with errno) when it cannot be opened, base::CorruptFileError when it is
  // shorter than its header.
  static MemoFile open(const std::filesystem::path& path, bool read_only = false);
  // Creates (or empties) a memo file: a header block and nothing else.
  static MemoFile create(const std::filesystem::path& path);

  MemoFile() = default;
  MemoFile(MemoFile&& other) noexcept;
  MemoFile& operator=(MemoFile&& other) noexcept;
  MemoFile(const MemoFile&) = delete;
  MemoFile& operator=(const MemoFile&) = delete;
  ~MemoFile() override;

  bool is_open() const { return fd_ >= 0; }
  const std::filesystem::path& path() const { return path_; }

  // The memo text that starts at `block` (up to the first 0x1A, or the end of the file).
  // Block 0 (the header) or a block past the end of the file is a CorruptFileError.
  std::string read(uint32_t block) const;
  // Writes `text` at the next free block, then advances the next free block in the header.
  // Returns the block number where the text starts.
  uint32_t write(std::string_view text);
  // Leaves only the header (next free block 1).
  void zap();
  uint32_t next_free_block() const { return next_free_; }
  void close();

  // Taking part in transactions (tx.h).
  const std::filesystem::path& tx_path() const override { return path_; }
  int tx_fd() const override { return fd_; }
  bool tx_pending() const override { return head_dirty_ || !pending_.empty(); }
  size_t tx_memory() const override { return pending_bytes_; }
  void tx_ranges(std::vector<Range>& out) const override;
  uint64_t tx_content_end() const override { return size_; }
  void tx_prepare() override;
  void tx_write() override;
  void tx_keep() override;
  void tx_undo(bool restored) override;
  void tx_begin() override;
  void tx_images(std::vector<Image>& out) override;

 private:
  struct Saved {
    uint32_t next_free = 1;
    uint64_t size = 0;
  };
  void write_header_now();
  int fd_ = -1;
  bool read_only_ = false;
  uint32_t next_free_ = 1;
  uint64_t size_ = 0;  // the file's length (with the memos held in a transaction)
  std::filesystem::path path_;
  bool ov_active_ = false;
  bool head_dirty_ = false;
  std::vector<std::pair<uint32_t, std::string>> pending_;  // block, bytes: memos not written yet
  size_t pending_bytes_ = 0;
  char head_image_[4] = {};  // the header's next free block, as a commit writes it
  Saved saved_;
};

}  // namespace table

#endif
