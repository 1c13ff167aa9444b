#ifndef PLATFORM_CONSOLE_SCREEN_H
#define PLATFORM_CONSOLE_SCREEN_H

// The text screen: 25 rows (0-24) x 80 columns (0-79) of cells, each a CP850 byte and a
// colour attribute.  Programs draw only here; a back end shows it (backend.h).
//
// Coordinates are (row, column); regions are given by their corners (top, left, bottom,
// right), all inclusive.  Every operation clips to the screen: parts outside it are
// ignored, text never wraps to the next row and nothing is ever written outside the cells.
// A region whose corners are crossed (bottom < top or right < left) is empty.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/cp850.h"
#include "platform/console/color.h"

namespace console {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

struct Cell {
  unsigned char ch = ' ';
  Attr attr = kDefaultAttr;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Which colour of the current spec a write uses.
enum class ColorUse { kStandard, kEnhanced };

// Frames for box(): eight CP850 characters in the order top-left, top, top-right, right,
// bottom-right, bottom, bottom-left, left (a 9th, when present, fills the interior).
inline const std::string kFrameDouble = base::utf8_to_cp850("╔═╗║╝═╚║");
inline const std::string kFrameSingle = base::utf8_to_cp850("┌─┐│┘─└│");

// A saved screen region: the exact bytes and colours of its cells.  Opaque; give it back to
// Screen::restore.  A default-constructed one is empty and restores nothing.
class SavedRegion {
 public:
  SavedRegion() = default;
  int top() const { return top_; }
  int left() const { return left_; }
  int bottom() const { return bottom_; }
  int right() const { return right_; }
  bool empty() const { return cells_.empty(); }

 private:
  friend class Screen;
  int top_ = 0, left_ = 0, bottom_ = -1, right_ = -1;
  std::vector<Cell> cells_;  // row by row, clipped to the screen
};

class Screen {
 public:
  Screen();

  // --- colour ---------------------------------------------------------------------------
  const ColorSpec& color() const { return color_; }
  std::string color_text() const { return color_.text(); }
  // Applies a colour spec over the current one (color.h) and returns the previous spec as
  // text, so that set_color(old) puts it back exactly.
  std::string set_color(std::string_view spec);
  void set_color(const ColorSpec& spec) { color_ = spec; }
  Attr standard_attr() const { return color_.standard(); }
  Attr enhanced_attr() const { return color_.enhanced(); }

  // --- writing --------------------------------------------------------------------------
  // Writes CP850 text from (row, col) in the standard / enhanced colour or a given attribute.
  // Clipped at the right edge; a row outside 0-24 writes nothing; a negative column drops
  // the characters that fall left of column 0.  Leaves the cursor just after the text, at
  // (row, col + length), clamped to the screen, as every positioned output of the program.
  void write(int row, int col, std::string_view text, ColorUse use = ColorUse::kStandard);
  void write(int row, int col, std::string_view text, Attr attr);
  // One cell, without moving the cursor.
  void put(int row, int col, unsigned char ch, Attr attr);
  // Fills a region with one character and attribute.
  void fill(int top, int left, int bottom, int right, unsigned char ch, Attr attr);
  // Changes only the attributes of a region (the characters stay).
  void paint(int top, int left, int bottom, int right, Attr attr);
  // Clears a region (or the whole screen) to blanks in the current standard colour.  The
  // whole-screen form also puts the cursor at (0, 0).
  void clear(int top, int left, int bottom, int right);
  void clear();

  // Scrolls a region: lines > 0 moves its contents up, lines < 0 down; the rows that come
  // in are blanks in the current standard colour.  lines == 0, or |lines| at least the
  // height of the region, clears it.
  void scroll(int top, int left, int bottom, int right, int lines);

  // Saves / restores a region exactly.  restore() puts the cells back where they were;
  // restore_at() puts them with their top-left corner at (top, left), clipped.
  SavedRegion save(int top, int left, int bottom, int right) const;
  SavedRegion save() const { return save(0, 0, kRows - 1, kCols - 1); }
  void restore(const SavedRegion& region);
  void restore_at(const SavedRegion& region, int top, int left);

  // Draws a box with an 8-character CP850 frame (order above) in the current standard
  // colour or in `attr`.  A 9th character of the frame, or `fill`, fills the interior;
  // otherwise the interior is left untouched.  A frame shorter than 8 characters is padded
  // with blanks.  A box one row high or one column wide draws what fits (corners win).
  void box(int top, int left, int bottom, int right, std::string_view frame,
           std::optional<unsigned char> fill = std::nullopt);
  void box(int top, int left, int bottom, int right, std::string_view frame,
           std::optional<unsigned char> fill, Attr attr);

  // --- cursor ---------------------------------------------------------------------------
  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  // Clamped to the screen (row 0-24, column 0-79).
  void set_cursor(int row, int col);
  bool cursor_visible() const { return cursor_visible_; }
  void set_cursor_visible(bool visible);

  // --- teletype output ------------------------------------------------------------------
  // Console output at the cursor in the standard colour: CR goes to column 0, LF to the next
  // row (the whole screen scrolls up one line at the bottom), BS moves one column left, BEL
  // is ignored; text reaching column 80 goes on at column 0 of the next row.
  void tty_write(std::string_view text);
  // tty_write(text) followed by CR LF.
  void tty_line(std::string_view text);

  // --- reading back ---------------------------------------------------------------------
  // A cell outside the screen reads as a blank in the default colour.
  Cell cell(int row, int col) const;
  // Row as CP850 text (80 bytes); empty for a row outside the screen.
  std::string row_text(int row) const;
  // CP850 text of `len` cells from (row, col), clipped.
  std::string text_at(int row, int col, int len) const;
  const std::array<Cell, kRows * kCols>& cells() const { return cells_; }

  // --- change tracking ------------------------------------------------------------------
  // Grows with every change of a cell, of the cursor or of its visibility; a back end that
  // saw the same number has nothing to show.
  std::uint64_t change_count() const { return changes_; }
  // True for rows changed since the last mark_clean().
  bool row_dirty(int row) const;
  void mark_clean();
  // Called after each operation that changed the screen, once the operation is complete
  // (the console uses it to show work in progress).  A copy of the screen has no hook.
  using ChangeHook = void (*)(void* context);
  void set_change_hook(ChangeHook hook, void* context);

 private:
  void set_cell(int row, int col, Cell c);
  void touch_row(int row);
  // The operations without telling the hook (the public ones tell it once, at their end).
  void fill_cells(int top, int left, int bottom, int right, unsigned char ch, Attr attr);
  void scroll_cells(int top, int left, int bottom, int right, int lines);
  void move_cursor(int row, int col);
  void put_cell(int row, int col, unsigned char ch, Attr attr);
  void changed() {
    if (hook_.fn != nullptr && changes_ != hook_.told) {
      hook_.told = changes_;
      hook_.fn(hook_.context);
    }
  }

  // Not copied with the screen: a copy belongs to nobody.
  struct Hook {
    Hook() = default;
    Hook(const Hook&) {}
    Hook& operator=(const Hook&) { return *this; }
    ChangeHook fn = nullptr;
    void* context = nullptr;
    std::uint64_t told = 0;
  };

  std::array<Cell, kRows * kCols> cells_;
  ColorSpec color_;
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  bool cursor_visible_ = true;
  bool pending_wrap_ = false;  // teletype output filled the row up to the right edge
  std::uint64_t changes_ = 0;
  std::uint32_t dirty_rows_ = 0;
  Hook hook_;
};

}  // namespace console

#endif
