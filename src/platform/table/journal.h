#ifndef PLATFORM_TABLE_JOURNAL_H
#define PLATFORM_TABLE_JOURNAL_H

// The rollback journal of transactions (FORMAT.md, "Journal"): a file in the data directory
// holding, for every file a transaction changes, its name, length and modification time
// before the transaction, and the original bytes of every region the transaction overwrote
// inside that length, in sealed segments (a checksum and a mark after each).  A journal with
// at least one sealed segment is played back when the data directory is next used; one
// without is ignored (nothing had been written under it).
//
//   table::recover(dir)   at start-up, before any table of `dir` is opened (DbfFile::open,
//                         DbfFile::create and NtxFile::open call it too, so nothing opens a
//                         file of an interrupted transaction)

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace table {

// The journal's name in the data directory.
inline constexpr const char* kJournalName = "VELMORA.JNL";

struct Recovery {
  bool rolled_back = false;         // a journal was played back
  std::vector<std::string> files;   // the files it put back, as named in the journal
  bool redone = false;              // a redo log's committed records were replayed
  std::vector<std::string> redone_files;  // the files they wrote, as named in the log
};

// What an interrupted program left in `dir`, put right: first the rollback journal, played
// back when there is one that no live transaction holds (every file gets its original bytes,
// length and modification time again, is flushed, and the journal is removed; a journal
// without a sealed segment is removed); then the redo log (redo_log.h) that no live program
// holds, every committed record replayed in order and the log removed.  A failure to write is
// a base::WriteError (the journal or log stays, for the next try).
Recovery recover(const std::filesystem::path& dir);

namespace journal {

inline constexpr uint64_t kAbsent = UINT64_MAX;  // original length of a file that did not exist

struct FileEntry {
  uint32_t id = 0;
  std::string path;             // relative to the data directory
  uint64_t length = 0;          // kAbsent: created by the transaction
  int64_t mtime_sec = 0;
  uint32_t mtime_nsec = 0;
};
struct RegionEntry {
  uint32_t file = 0;
  uint64_t offset = 0;          // in the file
  uint32_t length = 0;
  uint64_t at = 0;              // where its bytes are in the journal
};
struct Contents {
  std::vector<FileEntry> files;
  std::vector<RegionEntry> regions;
  uint32_t segments = 0;        // sealed segments read
};

// Reads the journal through `read(offset, n, out)` (false when the bytes are not there) of a
// journal of `size` bytes.  Only sealed segments count; reading stops at the first segment that
// is not whole, not sealed, of another journal, or not valid (a name that leaves the data
// directory, a region outside its file's original length).  Never throws on bad input.
using ReadAt = std::function<bool(uint64_t offset, size_t n, char* out)>;
Contents read(uint64_t size, const ReadAt& read);
Contents read(std::string_view bytes);

// Whether `path` is a name the journal may hold: relative, inside the data directory.
bool valid_name(std::string_view path);

// Plays back the journal open at `jfd` (its name `path`) over the files of `dir`: the files it
// put back.  The journal is void afterwards (and removed with `remove_after`).
std::vector<std::string> play(const std::filesystem::path& dir, int jfd,
                              const std::filesystem::path& path, bool remove_after);

// Writing (used by transactions).
inline constexpr size_t kHeaderSize = 32;
inline constexpr size_t kSegmentHead = 32;
inline constexpr size_t kSegmentTail = 16;
std::string header(uint64_t nonce);
// Checksum of a segment: FNV-1a, 64 bits, over its head and body.
uint64_t checksum(uint64_t h, const char* p, size_t n);
inline constexpr uint64_t kChecksumStart = 0xcbf29ce484222325ULL;

}  // namespace journal
}  // namespace table

#endif
