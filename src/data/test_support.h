#ifndef DATA_TEST_SUPPORT_H
#define DATA_TEST_SUPPORT_H

// For the data layer's tests: a fresh delivered data directory of its own, a Store on it and
// a reporter that keeps what the layer reported (what the screen kit would have shown).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "data/delivered.h"
#include "data/store.h"
#include "platform/base/cp850.h"
#include "platform/base/test_support.h"
#include "platform/table/dbf.h"

namespace data::testing {

// A delivered data directory (write_data_directory) in a directory of its own.
class DataDir : public base::testing::TempDir {
 public:
  DataDir() : TempDir("velmora_data") { write_data_directory(path(), false); }
};

// The missing-file screen and the fatal end stop the program: thrown here to the test.
struct MissingFileEnd {
  std::string file;
};
struct FatalEnd {
  std::vector<std::string> lines;
};

class RecordingReporter : public Reporter {
 public:
  void message(std::string_view text) override { messages.push_back(base::cp850_to_utf8(text)); }
  void wait_on(const std::vector<std::string>& lines) override {
    ++waits_open;
    waits.push_back(utf8(lines));
  }
  void wait_off() override { --waits_open; }
  [[noreturn]] void missing_file(std::string_view file) override {
    throw MissingFileEnd{std::string(file)};
  }
  [[noreturn]] void fatal(const std::vector<std::string>& lines) override {
    throw FatalEnd{utf8(lines)};
  }
  bool confirm(const std::vector<std::string>& lines) override {
    questions.push_back(utf8(lines));
    return answer;
  }
  void routine_started(std::string_view name, std::source_location) override {
    routines.emplace_back(name);
  }
  void routine_ended() override { routines.pop_back(); }

  std::string last_message() const { return messages.empty() ? std::string() : messages.back(); }

  std::vector<std::string> messages;             // UTF-8, in order
  std::vector<std::vector<std::string>> waits;   // the lines of every wait box shown
  int waits_open = 0;                            // shown and not yet removed
  std::vector<std::vector<std::string>> questions;
  bool answer = false;                           // what confirm() answers
  std::vector<std::string> routines;             // running now, innermost last

 private:
  static std::vector<std::string> utf8(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines) out.push_back(base::cp850_to_utf8(l));
    return out;
  }
};

// Delivers the template `base` + ".nue" with `fields` into `dir` (made aside: a table made
// in place would take the memo file of the same base name with it).
inline void deliver_template(const std::filesystem::path& dir, const std::string& base,
                             const std::vector<table::FieldDef>& fields) {
  const std::filesystem::path aside = dir / "aside";
  std::filesystem::create_directory(aside);
  table::DbfFile::create(aside, base + ".dbf", fields)->close();
  std::filesystem::copy_file(aside / (base + ".dbf"), dir / (base + ".nue"),
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove_all(aside);
}

struct Harness {
  DataDir dir;
  RecordingReporter report;
  Store s{dir.path()};
  Harness() { s.set_reporter(report); }
};

}  // namespace data::testing

#endif
