#ifndef PLATFORM_TABLE_TX_H
#define PLATFORM_TABLE_TX_H

// How a transaction holds and writes its changes (FORMAT.md, "Transactions"); internal to
// platform/table.  Application code uses table::Transaction (transaction.h).
//
// A file taking part (a table, its memo file, an index) keeps its changes in memory while a
// transaction runs (records, header, index pages, memo blocks: the overlay) and its reads see
// them.  The TxState of a durable transaction commits them through the redo log of the data
// directory (redo_log.h: one record, one flush), then writes them into the files.  A durable
// transaction that must change files in place before its commit (its changes pass the memory
// limit, a zap, a pack, an index build, a file closed) checkpoints the redo log and goes on
// under the rollback journal instead (journal.h): the original bytes of every region first,
// the files flushed at the commit.  A local transaction makes one operation of a work area (an
// append with its index entries, a key change) all-or-nothing in this process, with no journal
// and no flush.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/table/redo_log.h"

namespace table {

class TxState;

// Runs the flushes at once, each in a thread of its own but the first (the device then serves
// them together instead of one after another); the first failure is thrown once all are done.
void flush_together(const std::vector<std::function<void()>>& flushes);

struct Range {
  uint64_t offset;
  uint64_t length;
};

// A file that can take part in a transaction.
class TxFile {
 public:
  virtual ~TxFile();
  TxState* tx() const { return tx_; }
  // Changes go to the overlay (true) or straight to the file.
  bool overlay() const { return tx_ != nullptr && !tx_direct_; }
  bool tx_joined() const { return tx_ != nullptr && tx_joined_; }

  virtual const std::filesystem::path& tx_path() const = 0;
  virtual int tx_fd() const = 0;
  // Whether the overlay holds changes, and how many bytes it holds.
  virtual bool tx_pending() const = 0;
  virtual size_t tx_memory() const = 0;
  // The byte ranges the pending changes will write (sorted, disjoint).
  virtual void tx_ranges(std::vector<Range>& out) const = 0;
  // The file's original content ends here: bytes past it are not worth keeping in the journal
  // (the slack of a table, where appended records go).
  virtual uint64_t tx_content_end() const = 0;
  // Space on the disk for the pending changes (the only step that can meet a full disk).
  virtual void tx_prepare() = 0;
  // The pending changes into the file; the overlay is empty afterwards.
  virtual void tx_write() = 0;
  // The pending changes are committed in the redo log: into the file now, or held in memory
  // (where reads find them) until tx_write_held; the overlay is empty afterwards.
  virtual void tx_committed() { tx_write(); }
  // What commits left held, into the file (never the changes of a transaction running now).
  virtual void tx_write_held() {}
  // The transaction committed: what the file holds now is its state.
  virtual void tx_keep() = 0;
  // Back to the state at the start of the transaction; `restored`: the file itself was put
  // back from the journal (its lengths and caches must be read again).
  virtual void tx_undo(bool restored) = 0;
  // Called when the file joins, before its first change: the state an undo goes back to.
  virtual void tx_begin() {}
  // The pending changes as the bytes they leave in the file: sorted by offset, disjoint, valid
  // until the next change (the redo log's record of a commit).
  virtual void tx_images(std::vector<Image>& out) = 0;
  // Whether a commit's time becomes the file's modification time (a table's stamp).
  virtual bool tx_sets_time() const { return false; }
  // Whether tx_prepare will make the file longer.
  virtual bool tx_grows() const { return false; }

 protected:
  // Called before each change: joins the transaction at the first.
  void tx_change();
  // Called before every change that does not go through the redo log (outside a transaction,
  // a local change, a close, a file written anew): a log that holds records for the file is
  // checkpointed first, so that no replay can ever write older bytes over this change.
  void tx_before_direct() {
    if (tx_log_ != nullptr) tx_log_->checkpoint_for_direct_change();
    tx_unsynced_ = true;
  }
  // Closing: the log lets go of the file.
  void tx_close_log();
  friend class TxState;
  friend class RedoLog;
  TxState* tx_ = nullptr;
  bool tx_joined_ = false;
  bool tx_direct_ = false;
  RedoLog* tx_log_ = nullptr;  // holds records for this file since its last checkpoint
  bool tx_unsynced_ = false;   // changed outside the log since last flushed
  bool tx_created_ = false;    // created by this process: its name may not be on the disk yet
};

// The journal file of a data directory: created at a transaction's first segment, made void
// and removed when the transaction ends.  Locked (flock) while open, so that recovery never
// plays the journal of a live transaction.
class JournalFile {
 public:
  explicit JournalFile(std::filesystem::path dir);
  ~JournalFile();
  JournalFile(const JournalFile&) = delete;
  JournalFile& operator=(const JournalFile&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  const std::filesystem::path& path() const { return path_; }
  // A new transaction: segments from the start again (after playing back a journal whose
  // playback failed before).
  void begin();
  bool sealed() const { return seq_ > 0; }

  struct FileInfo {
    uint32_t id;
    std::string name;  // relative to the data directory
    uint64_t length;
    timespec mtime{};
  };
  struct Original {
    uint32_t file;
    int fd;  // where the original bytes are read from
    uint64_t offset;
    uint64_t length;
    const std::filesystem::path* path;
  };
  // Writes one sealed segment and flushes it (and the directory, the first time).
  void seal(const std::vector<FileInfo>& files, const std::vector<Original>& originals);
  // Puts back every file of the sealed segments (as recovery does); the journal is void and
  // removed after.
  void play_back();
  // The journal is void on the disk (after a commit), then removed.
  void void_it();

 private:
  void open();
  std::filesystem::path dir_, path_;
  int fd_ = -1;
  bool created_ = false;  // created and its directory not flushed yet
  uint64_t end_ = 0;
  uint32_t seq_ = 0;
  uint64_t nonce_ = 0;
};

class TxState {
 public:
  enum class Mode { kDurable, kLocal };
  // A durable transaction commits through `log` (and journals in `journal` when it must write
  // in place before its commit; always without a log); a local one has neither.
  TxState(Mode mode, JournalFile* journal, RedoLog* log = nullptr);
  ~TxState();
  TxState(const TxState&) = delete;
  TxState& operator=(const TxState&) = delete;

  Mode mode() const { return mode_; }
  // Files attached take part from their first change.  detach_all ends it for every file.
  void attach(TxFile& f);
  void detach_all();
  void join(TxFile& f);
  // A file closed or destroyed while the transaction runs: its changes are written now, under
  // the journal, and it takes no further part.
  void leave(TxFile& f);
  // The file is changed in place from now on (a zap, a pack, an index rebuild): its whole
  // content goes to the journal first.
  void make_direct(TxFile& f);
  // The file at `path` is about to be written anew (an index built, replacing any file of
  // that name): its whole content (or that it did not exist) goes to the journal first, and
  // the file that takes its place joins as changed in place.
  void protect_path(const std::filesystem::path& path);
  void join_direct(TxFile& f);
  // When the overlays hold more than the memory limit: journal, then write them (a spill).
  void check_memory();
  // From here on the transaction writes in place under the rollback journal (the redo log
  // checkpointed first).
  void go_in_place();
  bool in_place() const { return log_ == nullptr || in_place_; }
  // Durable: stamp(T) puts the new stamps into the overlays; the journal, the writes,
  // written(T) (file times), the flushes, the journal made void.  Local: the writes.
  // A write failure undoes everything and is thrown (base::WriteError).
  void commit(const std::function<void(const timespec&)>& stamp,
              const std::function<void(const timespec&)>& written);
  // Everything back as at the start (in memory, and on the disk when something was written).
  void undo();
  // An operation failed half-way: the transaction can only be undone.
  void doom() { doomed_ = true; }
  bool doomed() const { return doomed_; }
  const std::vector<TxFile*>& joined() const { return joined_; }

  static size_t memory_limit();
  static void set_memory_limit(size_t bytes);

 private:
  struct Known {
    uint32_t id;
    std::string name;
    uint64_t length;       // at the transaction's start
    uint64_t content_end;  // original content below this
    timespec mtime{};
    bool in_journal = false;
    std::map<uint64_t, uint64_t> journaled;  // start -> end of the ranges kept already
  };
  Known& known(TxFile& f);
  Known* known_path(const std::filesystem::path& path, int fd);
  // The journal's segment for the pending changes of `files` (and whole files when `whole`).
  void journal_for(const std::vector<TxFile*>& files, bool whole);
  void write_out(const std::vector<TxFile*>& files);
  std::vector<TxFile*> pending() const;
  void forget(TxFile& f);

  Mode mode_;
  JournalFile* journal_;
  RedoLog* log_;
  bool in_place_ = false;
  std::vector<TxFile*> attached_;
  std::vector<TxFile*> joined_;
  std::map<std::string, Known> known_;  // by path
  uint32_t next_id_ = 1;
  bool written_ = false;  // something was written in place: an undo plays the journal back
  bool doomed_ = false;
};

inline void TxFile::tx_change() {
  if (tx_ != nullptr && !tx_joined_) tx_->join(*this);
}

}  // namespace table

#endif
