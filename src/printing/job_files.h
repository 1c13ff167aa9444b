#ifndef PRINTING_JOB_FILES_H
#define PRINTING_JOB_FILES_H

// The files that print jobs leave in the data directory (the PDF documents, the spreadsheets
// of the listings): a name that says what the file holds, never an earlier file overwritten,
// and a file that appears whole under its name or not at all.

#include <filesystem>
#include <string>
#include <string_view>

namespace printing {

// A file name made of `name` (CP850): ASCII letters, digits, "-", "_" and "." are kept, the
// Spanish letters lose their accents ("Ñ" -> "N"), every other character becomes "_"; a
// leading "." becomes "_" and the name is cut to 60 characters.  Nothing in it can lead out
// of the folder it is written to.
std::string file_name_part(std::string_view name);

// Creates `folder` (and the folders above it) when missing; base::PrinterError when it
// cannot.
void make_folder(const std::filesystem::path& folder);

// A new file of a folder, written under a scratch name of the same folder and put under its
// final name only by commit(): NAME.EXT when that is free, else NAME-2.EXT, NAME-3.EXT ...
// (`numbered`: NAME-1.EXT, NAME-2.EXT ...), never replacing a file already there, also one
// that appears meanwhile.  A NewFile not committed removes its scratch file.  Failures throw
// base::PrinterError with the file's path and the system error code.
class NewFile {
 public:
  // Creates the folder when missing and the scratch file.
  NewFile(std::filesystem::path folder, std::string name, std::string extension,
          bool numbered = false);
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  void write(std::string_view bytes);
  // Writes what is pending to the disk, gives the file its name and returns its path.
  std::filesystem::path commit();

  // The path of the scratch file (for tests: it goes when the NewFile does).
  const std::filesystem::path& scratch() const { return scratch_; }

 private:
  std::filesystem::path candidate(int n) const;
  void remove_scratch();

  std::filesystem::path folder_;
  std::string name_;
  std::string extension_;
  bool numbered_;
  std::filesystem::path scratch_;
  int fd_ = -1;
};

}  // namespace printing

#endif
