#ifndef BACKUP_ARCHIVE_H
#define BACKUP_ARCHIVE_H

// The zip files of the copies: writing one from files of a folder, reading one back entry by
// entry with every entry's CRC and size checked, and taking an entry out into a file.  One
// place knows the zip library; everything above it speaks of members and entries.
//
// Failures throw backup::CopyError with the Spanish text of what went wrong (CP850) and,
// where the system gave one, its error code (ENOSPC for a full disk).

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/errors.h"

namespace backup {

// A copy or a restore could not be done.  description() is the whole Spanish message, CP850;
// os_code() the system's error code when there was one.
class CopyError : public base::Error {
 public:
  explicit CopyError(std::string message, std::string file = {}, int os_code = 0)
      : base::Error("COPIAS", 1, std::move(message), {}, std::move(file), os_code) {}
};

// How far a long piece of work has gone, 0 to 1.
using Progress = std::function<void(double done)>;

// One file to put in a zip: its name inside the zip and where it is read from.
struct Member {
  std::string name;
  std::filesystem::path source;
};

// Writes the zip `zip` holding `members` (deflated, each with its file's modification time),
// replacing the file `zip` only once it is complete (the library writes a scratch file beside
// it and renames it).  A failure removes what was written and throws CopyError, whose file
// is `zip` when writing failed (a full disk) and empty when a member could not be read.
// `comment` (plain ASCII or UTF-8) goes into the zip's archive comment.
void write_zip(const std::filesystem::path& zip, const std::vector<Member>& members,
               const Progress& progress = {}, const std::string& comment = {});

// One entry of a zip as stored: its name as bytes, its size, its CRC-32 and its time.
struct Entry {
  std::string name;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  std::time_t mtime = 0;
};

// A zip opened for reading (its central directory checked for consistency on open).
class ZipReader {
 public:
  // Opens `zip`; a file that is missing, unreadable or no consistent zip throws CopyError.
  explicit ZipReader(const std::filesystem::path& zip);
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  const std::vector<Entry>& entries() const { return entries_; }
  // The zip's archive comment ("" when it has none).
  const std::string& comment() const { return comment_; }

  // Reads entry `index` whole, handing its bytes to `sink` piece by piece, and checks that
  // what was read has the stored size and CRC (a mismatch throws CopyError).  Returns the
  // CRC-32 of what was read.  `progress` gets the bytes read so far.
  std::uint32_t read(std::size_t index, const std::function<void(const char*, std::size_t)>& sink,
                     const std::function<void(std::uint64_t)>& progress = {});

 private:
  struct Impl;
  std::filesystem::path path_;
  std::unique_ptr<Impl> impl_;
  std::vector<Entry> entries_;
  std::string comment_;
};

// The CRC-32 (as zip files store it) of a file's bytes, and its size; a file that cannot be
// read throws CopyError.
struct Checksum {
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
};
Checksum file_checksum(const std::filesystem::path& file);

}  // namespace backup

#endif
