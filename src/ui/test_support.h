#ifndef UI_TEST_SUPPORT_H
#define UI_TEST_SUPPORT_H

// For the tests of every screen: a check that what the screens wrote is CP850 text.  A
// literal written without its conversion puts the UTF-8 bytes of its accented letters and
// signs on the screen, which show as two wrong characters each ("par├ímetros" for
// "parámetros"): a byte 0xC2 or 0xC3 followed by one of 0x80-0xBF.  No text of this program
// writes those pairs (they would be a box corner followed by a letter).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/cp850.h"
#include "platform/console/headless.h"
#include "platform/console/screen.h"

namespace ui::testing {

// The rows of `screen` holding such pairs, as they show.
inline std::vector<std::string> unconverted_rows(const console::Screen& screen) {
  std::vector<std::string> rows;
  for (int r = 0; r < console::kRows; ++r) {
    const std::string text = screen.row_text(r);
    for (size_t i = 0; i + 1 < text.size(); ++i) {
      const auto lead = static_cast<unsigned char>(text[i]);
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if ((lead == 0xC2 || lead == 0xC3) && next >= 0x80 && next <= 0xBF) {
        rows.push_back(std::to_string(r) + ": " + base::cp850_glyphs_to_utf8(text));
        break;
      }
    }
  }
  return rows;
}

// A test failure for every screen the user saw (the back end's shots) that holds such text.
inline void expect_cp850_screens(const console::HeadlessBackend& term) {
  for (size_t n = 0; n < term.shots().size(); ++n) {
    for (const std::string& row : unconverted_rows(term.shots()[n])) {
      ADD_FAILURE() << "text written without its CP850 conversion, screen " << n << ", row "
                    << row;
    }
  }
}

}  // namespace ui::testing

#endif
