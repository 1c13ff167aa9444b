#include "data/store.h"

#include <cerrno>

#include "platform/base/errors.h"

namespace data {
namespace {

// The reporter of a Store without screens: nothing shown, nothing repaired without asking.
class QuietReporter : public Reporter {
 public:
  void message(std::string_view) override {}
  void wait_on(const std::vector<std::string>&) override {}
  void wait_off() override {}
  [[noreturn]] void missing_file(std::string_view file) override {
    throw base::OpenError("TABLA", 1001, "No se puede abrir el fichero", "open", std::string(file),
                          ENOENT);
  }
  [[noreturn]] void fatal(const std::vector<std::string>& lines) override {
    std::string text;
    for (const std::string& l : lines) text += (text.empty() ? "" : " ") + l;
    throw base::RuntimeError("BASE", 1, text);
  }
  bool confirm(const std::vector<std::string>&) override { return false; }
};

QuietReporter& quiet() {
  static QuietReporter r;
  return r;
}

}  // namespace

Store::Store(std::filesystem::path data_dir)
    : data_dir_(std::move(data_dir)), tables_(data_dir_), reporter_(&quiet()) {}

void Store::missing_file(std::string_view file) const {
  reporter_->missing_file(file);
  std::abort();  // a reporter's missing-file screen never comes back
}

void Store::fatal(const std::vector<std::string>& lines) const {
  reporter_->fatal(lines);
  std::abort();  // nor does its fatal end
}

}  // namespace data
