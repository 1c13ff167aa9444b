#ifndef UI_DIALOG_TEST_SUPPORT_H
#define UI_DIALOG_TEST_SUPPORT_H

// The fixture of the kit, widget and dialog tests: a Session on the headless console, a
// screen full of distinct cells to check exact restores, and readers of what the user saw
// at the last key wait.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/base/cp850.h"
#include "platform/base/test_support.h"
#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "ui/session.h"

namespace ui::testing {

class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() : con_(term_), s_(con_, dir_.path()) {}

  // Every cell a different (character, colour) pair, so that any cell a dialog fails to put
  // back shows.
  void scribble() {
    for (int r = 0; r < console::kRows; ++r)
      for (int c = 0; c < console::kCols; ++c)
        s_.screen().put(r, c, static_cast<unsigned char>('A' + (r * 7 + c) % 26),
                        static_cast<console::Attr>((r * 31 + c * 3) % 256));
  }

  static console::Attr pair(std::string_view text) { return *console::parse_color_pair(text); }

  // The screen now.
  std::string now(int row, int col, int len) const { return term_.text_at(row, col, len); }
  console::Attr now_attr(int row, int col) const { return term_.attr_at(row, col); }

  // The screen as it was shown at the last wait for a key.
  const console::Screen& seen() const { return term_.presented(); }
  std::string seen(int row, int col, int len) const {
    return base::cp850_glyphs_to_utf8(seen().text_at(row, col, len));
  }
  console::Attr seen_attr(int row, int col) const { return seen().cell(row, col).attr; }

  base::testing::TempDir dir_{"velmora_screen"};
  console::HeadlessBackend term_;
  console::Console con_;
  Session s_;
};

}  // namespace ui::testing

#endif
