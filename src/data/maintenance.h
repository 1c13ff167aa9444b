#ifndef DATA_MAINTENANCE_H
#define DATA_MAINTENANCE_H

// The work on whole data files behind the "Utilidades" menu: deleting every index file (the
// open routines then build them again from their key expressions), and the purge of the
// documents dated before a limit date, which rewrites the two document tables (the headers
// ALBARAN and the lines DESGLOSE) with the records that remain.  The screens of both options
// are in shell/maintenance_screens.h; here is only the file work, which needs no screen.
//
// The purge never leaves a table half-written, and never one table purged and the other not:
//   1. the kept records of each table (dated on or after the limit, not marked deleted) are
//      copied into a scratch table of its own beside it, "purga_albaran.tmp" and
//      "purga_desglose.tmp" (with "purga_<table>.dbt" for a table with memo fields), and
//      flushed to the disk;
//   2. every index file of the data directory is deleted;
//   3. the list of the renames to make (a text line "scratch<TAB>table file" for each, then
//      a line "fin") is written to "purga_lista.new", flushed, and renamed to
//      "purga_lista.tmp": from that moment the purge is decided;
//   4. each scratch file is renamed over its table (one rename per file, memo first), the
//      directory is flushed and the list is removed.
// A failure before 3 removes the scratch files and leaves the tables as they were (their
// index files are rebuilt when the tables are opened again).  An interrupted purge is put
// right by finish_purge, which the start of the program runs before it touches any table:
// with the list there, the renames not yet made are made; without it, the scratch files are
// removed.  The scratch names end in ".tmp" (".dbt" for memos): nothing opens them as tables
// and the copies of the data directory leave them out.
//
// No transaction of the table engine is open while this runs: the files are replaced whole
// and no table of the directory is open.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/dates.h"

namespace data {

// The scratch files of the purge: the table "purga_" + base + ".tmp", its memo file
// "purga_" + base + ".dbt", and the list of renames.
inline constexpr std::string_view kPurgeScratchPrefix = "purga_";
inline constexpr std::string_view kPurgeList = "purga_lista.tmp";
inline constexpr std::string_view kPurgeListNew = "purga_lista.new";

// Deletes every index file of `dir` ("*.nt?": those of every table, the printer definitions
// and the document formats included).  Returns how many.  A file that cannot be deleted is a
// base::OpenError.
int delete_index_files(const std::filesystem::path& dir);

// What the purge tells while it works.  Every member may be empty.
struct PurgeEvents {
  // The rewrite of table `table` (0 the headers, 1 the lines) begins; it has `records`.
  std::function<void(int table, uint32_t records)> table_started;
  // `done` of its `records` looked at: every kProgressEvery and once at the end.
  std::function<void(int table, uint32_t done, uint32_t records)> progress;
  // Before each change of a file after the scratch tables are written (deleting the index
  // files, writing the list, each rename and flush), named: for the crash tests.
  std::function<void(std::string_view step)> before_step;
};
inline constexpr uint32_t kProgressEvery = 4096;

struct PurgedTable {
  std::string file;      // as found in the directory ("albaran.dbf")
  uint32_t records = 0;  // before, deleted ones included
  uint32_t kept = 0;
};

// Rewrites the headers and the lines of `dir` with the records dated on or after `limit`
// that are not marked deleted (an empty date is before every date, so 1-1-1980 removes only
// the records without a date; an empty limit keeps every record not deleted).  The tables
// must not be open.  A table that is missing, damaged or without its date field, a scratch
// file that cannot be written (a full disk) or a rename that fails is a base::Error
// (base::OpenError, base::WriteError, base::CorruptFileError); the tables are then as they
// were, or, when the failure came after the purge was decided, finish_purge completes it.
std::vector<PurgedTable> purge_documents(const std::filesystem::path& dir, base::Date limit,
                                         const PurgeEvents& events = {});

// Puts right what an interrupted purge left in `dir` (see above): true when it completed
// one.  The tables must not be open.  A rename that fails is a base::OpenError and leaves the
// list in place, so that the next try completes it.
bool finish_purge(const std::filesystem::path& dir,
                  const std::function<void(std::string_view step)>& before_step = {});

}  // namespace data

#endif
