#ifndef DATA_TEST_SUPPORT_H
#define DATA_TEST_SUPPORT_H

// For the data layer's tests: a fresh delivered data directory of its own, a headless
// console and a Session on both.

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/delivered.h"
#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "platform/table/dbf.h"
#include "ui/session.h"

namespace data::testing {

class DataDir {
 public:
  DataDir() {
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() /
           ("velmora_data_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
    write_data_directory(dir_, false);
  }
  ~DataDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  DataDir(const DataDir&) = delete;
  DataDir& operator=(const DataDir&) = delete;
  const std::filesystem::path& path() const { return dir_; }
  std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }
  bool has(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

 private:
  std::filesystem::path dir_;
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
  console::HeadlessBackend term;
  console::Console con{term};
  ui::Session s{con, dir.path()};
  Harness() { s.kit.wipe_pause = [](int) {}; }
  std::string row(int r) const { return term.row_text(r); }
};

}  // namespace data::testing

#endif
