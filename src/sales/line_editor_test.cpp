// The line editor: moving through more lines than the window holds.

#include "sales/line_editor.h"

#include <gtest/gtest.h>

#include "platform/console/color.h"
#include "sales/delivery_notes.h"
#include "sales/test_support.h"

namespace sales {
namespace {

using testing::kCustomerNote;
using testing::Line;

// The line editor run through the delivery-note screen with scripted keys.
class LineEditing : public testing::SalesTest {
 protected:
  // The screen at the last wait for a key that showed `marker` on the message line and not
  // `absent` anywhere.
  const console::Screen& shot_with(std::string_view marker, std::string_view absent) {
    const std::string want = base::utf8_to_cp850(marker);
    const std::string not_there = base::utf8_to_cp850(absent);
    for (auto it = term().shots().rbegin(); it != term().shots().rend(); ++it) {
      bool hidden = true;
      for (int r = 0; r < console::kRows; ++r)
        hidden = hidden && it->row_text(r).find(not_there) == std::string::npos;
      if (hidden && it->row_text(0).find(want) != std::string::npos) return *it;
    }
    ADD_FAILURE() << "never shown: " << marker;
    return term().shots().back();
  }
};

// Nine lines in a window of seven: Down past the last row scrolls, End shows the last line
// first, Home the first, PgDn a window further.  The line being read stands between the
// box's column lines wherever it is, also on a row the window scrolled onto (below or above,
// or a new empty line after the last).
TEST_F(LineEditing, MovingThroughMoreLinesThanTheWindowHolds) {
  std::vector<Line> lines;
  for (int k = 1; k <= 9; ++k) lines.push_back({"R1", 1, 100, 0, "S", "L" + std::to_string(k)});
  add_note_with_lines(kCustomerNote, "A", 1, date(1997, 3, 1), "4300001", lines);
  struct Case {
    std::vector<int> keys;
    const char* first_row;  // the description on the first window row
    int bar_row;            // where the line being read is
  };
  namespace key = console::key;
  const std::vector<Case> cases = {
      {{key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kDown},
       "L2", 17},
      {{key::kEnd}, "L9", 11},
      {{key::kEnd, key::kHome}, "L1", 11},
      {{key::kPgDn}, "L8", 11},
      {{key::kEnd, key::kUp}, "L8", 11},
      {{key::kPgDn, key::kPgUp}, "L1", 11},
      {std::vector<int>(9, key::kDown), "L4", 17},
  };
  const std::string bar = base::utf8_to_cp850("│");
  for (const Case& c : cases) {
    term().shots().clear();
    term().keys({key::kEnter, key::kF6});
    for (int k : c.keys) term().key(k);
    term().keys({key::kEsc, 'S', key::kF10});
    ASSERT_NO_THROW(delivery_note_screen(s(), kCustomerNote));
    // The last line read: its fields in the data colour, the other lines in the box's.
    const console::Screen& shot = shot_with("Elija una opción", "Cancelar");
    EXPECT_EQ(base::rtrim(shot.text_at(11, 18, 5)), c.first_row) << c.keys.size();
    EXPECT_EQ(shot.cell(c.bar_row, 18).attr, console::parse_color_pair("N/W").value_or(0))
        << c.keys.size();
    EXPECT_EQ(shot.cell(c.bar_row == 11 ? 12 : 11, 18).attr,
              console::parse_color_pair("W+/N").value_or(0))
        << c.keys.size();
    for (int col : {1, 17, 41, 43, 52, 63, 70, 78})
      EXPECT_EQ(shot.text_at(c.bar_row, col, 1), bar) << c.keys.size() << " column " << col;
  }
}

}  // namespace
}  // namespace sales
