/*
 * Holds the text screen in memory as a grid of characters with attributes, plus a cursor, and
 * keeps track of what changed. Drawing goes through set_cell(), which marks the row dirty and
 * raises the change count when a cell really differs. The public operations clip to the screen, do
 * their work with the helpers that stay quiet, and call changed() when the picture is complete. A
 * new drawing method should keep that order.
 */
#include "platform/console/screen.h"

#include <algorithm>

namespace console {
namespace {

bool on_screen(int row, int col) { return row >= 0 && row < kRows && col >= 0 && col < kCols; }

// Clips a region to the screen; false when nothing of it is left.
bool clip(int& top, int& left, int& bottom, int& right) {
  // The caller's own variables are narrowed: rows -2 to 30 become 0 to kRows - 1.
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, kRows - 1);
  right = std::min(right, kCols - 1);
  return top <= bottom && left <= right;
}

}  // namespace

Screen::Screen() { cells_.fill(Cell{}); }

std::string Screen::set_color(std::string_view spec) {
  // Taken before the new colours replace it, so the caller can put the old ones back with another
  // set_color().
  std::string previous = color_.text();
  color_ = ColorSpec::parse(spec, color_);
  return previous;
}

void Screen::touch_row(int row) {
  // One bit per row, so the row must already be known to be on the screen.
  dirty_rows_ |= (1u << row);
  ++changes_;
}

void Screen::set_cell(int row, int col, Cell c) {
  // Cells lie row after row. There is no range check here: each caller clips or tests the position
  // first.
  Cell& target = cells_[row * kCols + col];
  // Redrawing the same content leaves the row clean and the change count as it was.
  if (target == c) return;
  target = c;
  touch_row(row);
}

void Screen::write(int row, int col, std::string_view text, ColorUse use) {
  write(row, col, text, use == ColorUse::kStandard ? color_.standard() : color_.enhanced());
}

void Screen::set_change_hook(ChangeHook hook, void* context) {
  hook_.fn = hook;
  hook_.context = context;
  // Starts from the current count rather than zero, so earlier drawing is already accounted for.
  hook_.told = changes_;
}

void Screen::write(int row, int col, std::string_view text, Attr attr) {
  // A row off the screen leaves the cursor where it was, too.
  if (row < 0 || row >= kRows) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Text may begin left of the screen: at column -2, "abcd" shows "cd" in columns 0 and 1, and
    // the cursor ends at column 2.
    long c = static_cast<long>(col) + static_cast<long>(i);
    if (c >= kCols) break;
    if (c >= 0) set_cell(row, static_cast<int>(c), Cell{static_cast<unsigned char>(text[i]), attr});
  }
  long end = static_cast<long>(col) + static_cast<long>(text.size());
  // The cursor follows the full text length, held to the last column when the text runs past the
  // edge.
  move_cursor(row, static_cast<int>(std::clamp(end, 0L, static_cast<long>(kCols - 1))));
  changed();
}

void Screen::put_cell(int row, int col, unsigned char ch, Attr attr) {
  // Positions off the screen are dropped, which lets box() draw a frame that is partly outside.
  // The cursor does not move.
  if (on_screen(row, col)) set_cell(row, col, Cell{ch, attr});
}

void Screen::put(int row, int col, unsigned char ch, Attr attr) {
  put_cell(row, col, ch, attr);
  changed();
}

void Screen::fill_cells(int top, int left, int bottom, int right, unsigned char ch, Attr attr) {
  if (!clip(top, left, bottom, right)) return;
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) set_cell(r, c, Cell{ch, attr});
}

void Screen::fill(int top, int left, int bottom, int right, unsigned char ch, Attr attr) {
  fill_cells(top, left, bottom, right, ch, attr);
  changed();
}

// Changes the colours and keeps each cell's character.
void Screen::paint(int top, int left, int bottom, int right, Attr attr) {
  if (!clip(top, left, bottom, right)) return;
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) set_cell(r, c, Cell{cells_[r * kCols + c].ch, attr});
  changed();
}

void Screen::clear(int top, int left, int bottom, int right) {
  fill(top, left, bottom, right, ' ', color_.standard());
}

void Screen::clear() {
  // The quiet fill is used so that changed() is called once, after the cursor is home as well.
  fill_cells(0, 0, kRows - 1, kCols - 1, ' ', color_.standard());
  move_cursor(0, 0);
  changed();
}

void Screen::scroll(int top, int left, int bottom, int right, int lines) {
  scroll_cells(top, left, bottom, right, lines);
  changed();
}

void Screen::scroll_cells(int top, int left, int bottom, int right, int lines) {
  if (!clip(top, left, bottom, right)) return;
  // Measured after clipping, so the shift is compared with the visible part of the region.
  int height = bottom - top + 1;
  // A shift of 0, or one as large as the region, leaves no old row to keep and blanks it all.
  if (lines == 0 || lines >= height || lines <= -height) {
    fill_cells(top, left, bottom, right, ' ', color_.standard());
    return;
  }
  const Cell blank{' ', color_.standard()};
  if (lines > 0) {
    // Each row copies from one further down, so going from the top reads it before it is
    // overwritten. For rows 0 to 4 and a shift of 2, rows 0 to 2 take 2 to 4, and 3 and 4 become
    // blank.
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c)
        set_cell(r, c, r + lines <= bottom ? cells_[(r + lines) * kCols + c] : blank);
  } else {
    // Here lines is negative and the source lies above, so the copy must run from the bottom up.
    for (int r = bottom; r >= top; --r)
      for (int c = left; c <= right; ++c)
        set_cell(r, c, r + lines >= top ? cells_[(r + lines) * kCols + c] : blank);
  }
}

SavedRegion Screen::save(int top, int left, int bottom, int right) const {
  SavedRegion region;
  // Nothing visible gives an empty region, which restore_at() ignores. Otherwise the clipped
  // bounds are stored, matching the cells kept.
  if (!clip(top, left, bottom, right)) return region;
  region.top_ = top;
  region.left_ = left;
  region.bottom_ = bottom;
  region.right_ = right;
  region.cells_.reserve(static_cast<std::size_t>((bottom - top + 1) * (right - left + 1)));
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) region.cells_.push_back(cells_[r * kCols + c]);
  return region;
}

void Screen::restore(const SavedRegion& region) { restore_at(region, region.top_, region.left_); }

void Screen::restore_at(const SavedRegion& region, int top, int left) {
  if (region.empty()) return;
  int width = region.right_ - region.left_ + 1;
  int height = region.bottom_ - region.top_ + 1;
  // Cells are looked up by their place in the saved region and tested at their new place, so a
  // part that falls off the screen is skipped without shifting the rest.
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c)
      if (on_screen(top + r, left + c))
        set_cell(top + r, left + c, region.cells_[static_cast<std::size_t>(r * width + c)]);
  changed();
}

void Screen::box(int top, int left, int bottom, int right, std::string_view frame,
                 std::optional<unsigned char> fill) {
  box(top, left, bottom, right, frame, fill, color_.standard());
}

void Screen::box(int top, int left, int bottom, int right, std::string_view frame,
                 std::optional<unsigned char> fill_char, Attr attr) {
  if (top > bottom || left > right) return;
  // The frame string runs clockwise from the top left corner: 0 corner, 1 top, 2 corner, 3 right,
  // 4 corner, 5 bottom, 6 corner, 7 left. Positions past its end are drawn as spaces.
  auto part = [&](std::size_t i) {
    return i < frame.size() ? static_cast<unsigned char>(frame[i]) : static_cast<unsigned char>(' ');
  };
  // A ninth character is the filling, unless the caller gave one. With neither, the inside keeps
  // what it shows.
  if (!fill_char && frame.size() > 8) fill_char = static_cast<unsigned char>(frame[8]);
  // In a box two rows high the inside has its top below its bottom, so clipping rejects it and
  // nothing is filled.
  if (fill_char) fill_cells(top + 1, left + 1, bottom - 1, right - 1, *fill_char, attr);
  for (int c = left + 1; c < right; ++c) {
    put_cell(top, c, part(1), attr);
    put_cell(bottom, c, part(5), attr);
  }
  for (int r = top + 1; r < bottom; ++r) {
    put_cell(r, right, part(3), attr);
    put_cell(r, left, part(7), attr);
  }
  // Corners come after the edges and the top left one last, so a box of a single cell shows frame
  // character 0.
  put_cell(bottom, right, part(4), attr);
  put_cell(bottom, left, part(6), attr);
  put_cell(top, right, part(2), attr);
  put_cell(top, left, part(0), attr);
  changed();
}

void Screen::set_cursor(int row, int col) {
  move_cursor(row, col);
  changed();
}

void Screen::move_cursor(int row, int col) {
  // Dropped even when the position turns out unchanged, so placing the cursor explicitly cancels a
  // waiting wrap.
  pending_wrap_ = false;
  row = std::clamp(row, 0, kRows - 1);
  col = std::clamp(col, 0, kCols - 1);
  if (row == cursor_row_ && col == cursor_col_) return;
  cursor_row_ = row;
  cursor_col_ = col;
  ++changes_;
}

void Screen::set_cursor_visible(bool visible) {
  if (visible == cursor_visible_) return;
  cursor_visible_ = visible;
  ++changes_;
  changed();
}

void Screen::tty_write(std::string_view text) {
  int row = cursor_row_;
  // After a full line the cursor shows in the last column while the output is really one past it.
  // Starting from kCols makes the next printable character wrap, and lets '\r' return to the start
  // of the same row.
  int col = pending_wrap_ ? kCols : cursor_col_;
  auto new_line = [&] {
    col = 0;
    // On the last row the screen scrolls up and the row number stays. The column is reset as well,
    // so '\n' alone also returns to the left edge.
    if (row == kRows - 1) {
      scroll_cells(0, 0, kRows - 1, kCols - 1, 1);
    } else {
      ++row;
    }
  };
  for (char ch : text) {
    switch (ch) {
      case '\r': col = 0; break;
      case '\n': new_line(); break;
      case '\b': col = std::max(col - 1, 0); break;
      case '\a': break;
      default:
        // The wrap happens just before a character needs the cell, so a line that exactly fills
        // the last row does not scroll by itself.
        if (col >= kCols) new_line();
        set_cell(row, col, Cell{static_cast<unsigned char>(ch), color_.standard()});
        ++col;
    }
  }
  // A line that ends exactly at the right edge leaves the cursor there; the next character
  // goes to the next row.
  if (col >= kCols) {
    move_cursor(row, kCols - 1);
    // Must follow move_cursor(), which clears the flag.
    pending_wrap_ = true;
  } else {
    move_cursor(row, col);
    pending_wrap_ = false;
  }
  changed();
}

void Screen::tty_line(std::string_view text) {
  tty_write(text);
  // After text that exactly fills a row, '\r' goes back to its start and '\n' moves down once, so
  // no blank row appears.
  tty_write("\r\n");
}

Cell Screen::cell(int row, int col) const {
  return on_screen(row, col) ? cells_[row * kCols + col] : Cell{};
}

std::string Screen::row_text(int row) const { return text_at(row, 0, kCols); }

std::string Screen::text_at(int row, int col, int len) const {
  std::string s;
  if (row < 0 || row >= kRows) return s;
  // Clipping shortens the result: column -2 with length 5 gives the 3 characters of columns 0 to
  // 2.
  for (int c = std::max(col, 0); c < kCols && c < col + len; ++c)
    s.push_back(static_cast<char>(cells_[row * kCols + c].ch));
  return s;
}

bool Screen::row_dirty(int row) const {
  // The range test comes first, because shifting by a negative or too large row is undefined.
  return row >= 0 && row < kRows && (dirty_rows_ & (1u << row)) != 0;
}

// Clears the row marks alone; the change count runs on.
void Screen::mark_clean() { dirty_rows_ = 0; }

}  // namespace console
