#ifndef PLATFORM_TABLE_REDO_LOG_H
#define PLATFORM_TABLE_REDO_LOG_H

// The redo log of a data directory (FORMAT.md, "Redo log"): how a transaction's commit
// becomes durable with one flush.  Internal to platform/table; application code uses
// table::Transaction (transaction.h) and table::recover (journal.h).
//
// At a commit the new bytes of every region the transaction changed, in every file, go to the
// log as one record with a checksum and a commit mark, and the log is flushed once
// (fdatasync): the save is durable then.  The regions are then written into the files,
// which are not flushed.  A checkpoint flushes every file the log holds records for and
// empties the log (a new salt in its header); it runs when the log is full, before any
// change to such a file that does not go through the log (a write outside a transaction, a
// local change of a work area, a file closed, a file replaced), and when the last workspace
// of the directory lets it go (the log file is then removed).  recover() replays every
// committed record of a log left behind, in order, before anything opens a file of the
// directory; a record cut short is the end of the log.
//
// One log per data directory and process: every workspace of the directory shares it
// (RedoLog::of).  The log file is locked (flock) for as long as the log holds it open, so
// that recovery never replays the log of a live program.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace table {

class TxFile;

// The log's name in the data directory.
inline constexpr const char* kRedoLogName = "VELMORA.WAL";

// Bytes of a file after a commit: `length` bytes at `offset`.
struct Image {
  uint64_t offset;
  const char* data;
  size_t length;
};

// The parts of `now` (n bytes, going to `offset` in a file) that differ from `was` (the bytes
// there now), as images: runs of differences, two runs closer than a region entry costs
// taken as one.
void changed_images(const char* now, const char* was, size_t n, uint64_t offset, std::vector<Image>& out);

class RedoLog {
 public:
  // The log of `dir` for this process (made on first use, shared while anything holds it).
  static std::shared_ptr<RedoLog> of(const std::filesystem::path& dir);
  // The last holder gone: close().
  ~RedoLog();
  RedoLog(const RedoLog&) = delete;
  RedoLog& operator=(const RedoLog&) = delete;

  const std::filesystem::path& dir() const { return dir_; }

  // One committed record for the pending changes of `files` (their tx_images), with the time
  // `t` that the files whose tx_sets_time() is true take as their modification time.  Durable
  // when it returns.  A file changed outside the log since it was last flushed is flushed
  // first.  `prepare` makes room in the files before the record is written (after a prepare
  // record that keeps the times of the tables that grow).  A failure (a full disk) is a
  // base::WriteError: nothing of the record counts.
  void commit(const std::vector<TxFile*>& files, const timespec& t,
              const std::function<void()>& prepare);
  // The files of the records written: what they hold is now on the disk, and the log is empty.
  // A failure is a base::WriteError; the log then keeps its records.
  void checkpoint();
  // The log's records could not all be written into their files: it keeps them until the next
  // start (no checkpoint empties it, close() leaves the file, and a commit is refused with a
  // base::WriteError before it writes anything).
  void set_stuck() { stuck_ = true; }
  bool stuck() const { return stuck_; }
  // A checkpoint, then the log file removed (it stays when the checkpoint fails, for the
  // recovery at the next start).
  void close();
  // A file with records here that is closing or going away (after its checkpoint).
  void forget(TxFile& f);
  // `from` moved into `to`.
  void moved(TxFile& from, TxFile& to);

  // Whether the log holds committed records not yet checkpointed.
  bool empty() const { return seq_ == 0; }

  // What it did in this process (all logs), for benchmarks and tests.
  struct Counts {
    uint64_t records = 0;
    uint64_t bytes = 0;          // of the records, padding included
    uint64_t checkpoints = 0;    // of every cause
    uint64_t direct_checkpoints = 0;  // before a change outside the log
    uint64_t base_flushes = 0;   // files flushed before their first record
    uint64_t flush_ns = 0;       // spent in the flushes of the commit records
  };
  static Counts counts();
  // The log's preallocated size and the size at which it starts again (tests: small sizes).
  static void set_sizes(uint64_t initial, uint64_t most);

  // A checkpoint before a change outside the log to a file it holds records for (counted as
  // such).
  void checkpoint_for_direct_change();

 private:
  explicit RedoLog(std::filesystem::path dir);
  void open();
  void write_header();
  void grow(uint64_t size);
  void flush_files();

  std::filesystem::path dir_, path_;
  std::string key_;
  int fd_ = -1;
  uint64_t size_ = 0;       // of the file, every byte written (zeros past the records)
  uint64_t end_ = 0;        // where the next record goes
  uint64_t seq_ = 0;        // records since the last checkpoint
  uint64_t salt_ = 0;
  bool stuck_ = false;
  std::vector<TxFile*> files_;  // open files with records since the last checkpoint
  std::string buf_;             // the record being written
};

namespace redo {

// The layout (FORMAT.md, "Redo log").
inline constexpr size_t kHeaderSize = 4096;   // records start here
inline constexpr size_t kAlign = 4096;        // every record starts at a multiple of it
inline constexpr size_t kRecordHead = 48;
inline constexpr size_t kRecordTail = 16;

// A record as read.
struct FileRef {
  uint32_t id = 0;
  std::string path;         // relative to the data directory
  bool sets_time = false;   // takes the record's time as its modification time
};
struct Region {
  uint32_t file = 0;
  uint64_t offset = 0;      // in the file
  uint32_t length = 0;
  uint64_t at = 0;          // where its bytes are in the log
};
struct Time {
  uint32_t file = 0;
  int64_t sec = 0;
  uint32_t nsec = 0;
};
struct Record {
  bool prepare = false;     // a prepare record: the times of tables about to grow
  uint64_t sequence = 0;
  int64_t sec = 0;
  uint32_t nsec = 0;
  std::vector<FileRef> files;
  std::vector<Region> regions;
  std::vector<Time> times;  // of a prepare record
};
struct Contents {
  bool header_valid = false;
  std::vector<Record> records;  // the committed records, in order
};

// The highest offset a region may reach in a file (a larger one makes its record invalid).
inline constexpr uint64_t kMaxFileEnd = uint64_t{1} << 40;

// Reads a log of `size` bytes through `read(offset, n, out)` (false when the bytes are not
// there): the header, then the committed records up to the first that is not whole, not
// committed, of another salt, out of sequence or not valid (a name that leaves the data
// directory, a region of an undeclared file or past kMaxFileEnd).  Never throws on bad input.
using ReadAt = std::function<bool(uint64_t offset, size_t n, char* out)>;
Contents read(uint64_t size, const ReadAt& read);
Contents read(std::string_view bytes);

// Replays the log open at `fd` (named `path`) over the files of `dir`: every committed record
// in order, each file's modification time, the files flushed; then the log is made void and
// removed.  The files written, as named in the log.  A failure to write is a base::WriteError
// (the log stays, for the next try).
std::vector<std::string> replay(const std::filesystem::path& dir, int fd,
                                const std::filesystem::path& path);

// Writing.
std::string header(uint64_t salt);
// The record checksum: 64 bits over `n` bytes.
uint64_t checksum(const char* p, size_t n);

}  // namespace redo
}  // namespace table

#endif
