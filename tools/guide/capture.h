#ifndef TOOLS_GUIDE_CAPTURE_H
#define TOOLS_GUIDE_CAPTURE_H

// Taking one picture: the real program (shell::MAIN with the parts the program's entry
// installs) runs on a data directory with a back end that types the picture's keys and, at
// the first wait for a key after the last one, keeps the screen the user sees there and
// stops the program.  A program that ends after the last key (Salir) gives its last screen.
//
// The working date is fixed (the demo company's last day of work), so that the pictures
// do not change from one day to the next.

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/base/dates.h"
#include "platform/console/backend.h"
#include "platform/console/screen.h"
#include "script.h"

namespace guide {

// Keys from a list; the screen of the wait that finds the list empty is the picture.
class PictureBackend : public console::Backend {
 public:
  explicit PictureBackend(std::vector<int> keys) : keys_(keys.begin(), keys.end()) {}

  // Runs before every read (the capture sets the working date there).
  void on_read(std::function<void()> hook) { on_read_ = std::move(hook); }

  int read_key(std::optional<std::chrono::milliseconds> timeout) override;
  void present(const console::Screen& screen) override { presented_ = screen; }
  console::TermSize size() const override { return {}; }

  // The picture, once taken.
  const std::optional<console::Screen>& picture() const { return picture_; }
  const console::Screen& presented() const { return presented_; }
  std::size_t keys_left() const { return keys_.size(); }

 private:
  std::deque<int> keys_;
  std::function<void()> on_read_;
  console::Screen presented_;
  std::optional<console::Screen> picture_;
  long idle_polls_ = 0;
};

class CaptureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The date the pictures are taken on.
base::Date picture_date();

// Runs the program in `data_dir` with the keys of `picture` and returns the picture.
// Throws CaptureError when the program ends with keys left, or never waits again.
console::Screen capture(const Picture& picture, const std::filesystem::path& data_dir);

}  // namespace guide

#endif
