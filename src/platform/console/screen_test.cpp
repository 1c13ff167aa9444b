/*
 * Checks Screen through its public interface: clipping, colours, saved regions, scrolling, boxes,
 * teletype output and change tracking. The tests that move or cover cells first fill the screen
 * with a pattern, keep a copy of the whole Screen and then compare cells against that copy. No
 * terminal is involved, since the results are read back with cell(), text_at() and row_text().
 * Each test builds its own Screen, so their order does not matter.
 */
#include "platform/console/screen.h"

#include <gtest/gtest.h>

#include "platform/base/cp850.h"

namespace console {
namespace {

using namespace base::literals;

// Fills every cell with a distinct character and attribute, so that any cell moved or
// lost shows.
void pattern(Screen& s) {
  // One row down shifts the letter by 7 and one column right by 1, so a block displaced by a
  // single row or column no longer matches the copy.
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c)
      s.put(r, c, static_cast<unsigned char>('A' + (r * 7 + c) % 26), static_cast<Attr>(r * 13 + c));
}

TEST(Screen, WriteClipsAtTheEdgesAndNeverWraps) {
  Screen s;
  s.set_color("W+/B,N/W");
  // Columns 75 to 79 take "abcde"; "fghij" is dropped instead of going on in row 4.
  s.write(3, 75, "abcdefghij");
  EXPECT_EQ(s.text_at(3, 75, 5), "abcde");
  EXPECT_EQ(s.cell(4, 0).ch, ' ');
  EXPECT_EQ(s.cell(3, 79).attr, 0x1F);
  // Columns -3 to -1 swallow "xyz", so 'A' lands in column 0 and column 3 keeps its blank.
  s.write(5, -3, "xyzABC");
  EXPECT_EQ(s.text_at(5, 0, 4), "ABC ");
  s.write(-1, 0, "never");
  s.write(25, 0, "never");
  EXPECT_EQ(s.row_text(24), std::string(80, ' '));
  s.write(7, 10, "sel", ColorUse::kEnhanced);
  EXPECT_EQ(s.cell(7, 10).attr, 0x70);
  // The _cp literal makes this three CP850 bytes, with ñ as the single byte 0xA4, so the cursor
  // ends at column 10 + 3 = 13. As UTF-8 it would be four.
  s.write(8, 10, "año"_cp, 0x4E);
  EXPECT_EQ(s.cell(8, 11).ch, 0xA4);
  EXPECT_EQ(s.cell(8, 11).attr, 0x4E);
  EXPECT_EQ(s.cursor_row(), 8);
  EXPECT_EQ(s.cursor_col(), 13);
  s.put(30, 90, 'x', 0x07);  // outside: ignored
  EXPECT_EQ(s.cell(30, 90), Cell{});
}

TEST(Screen, SetColorReturnsThePreviousSpecWhichPutsItBack) {
  Screen s;
  std::string old = s.set_color("W/B,W/R,,,R/W");
  EXPECT_EQ(old, "W/N,N/W,N/N,N/N,N/W");
  std::string mine = s.set_color("G/N,N/G");
  EXPECT_EQ(s.standard_attr(), 0x02);
  // The text returned by the previous call must rebuild all of the earlier spec, including the
  // pairs left blank when it was first set.
  s.set_color(mine);
  EXPECT_EQ(s.color(), ColorSpec::parse("W/B,W/R,,,R/W"));
  s.clear(0, 0, 0, 9);
  EXPECT_EQ(s.cell(0, 5).attr, 0x17);
}

TEST(Screen, SaveRestoreIsExact) {
  Screen s;
  pattern(s);
  Screen before = s;
  // The region is larger than the error text, because box() with a fill overwrites the interior as
  // well as the frame.
  SavedRegion region = s.save(4, 5, 21, 75);
  s.set_color("W/R");
  s.box(4, 5, 21, 75, kFrameSingle, ' ');
  s.write(10, 10, "Un error");
  s.restore(region);
  EXPECT_EQ(s.cells(), before.cells());

  // Restored elsewhere, clipped at the edge.
  SavedRegion corner = s.save(0, 0, 1, 1);
  // Only the first cell of the 2 x 2 region fits at (24, 79); the other three fall off the screen,
  // and the row above must stay as it was.
  s.restore_at(corner, 24, 79);
  EXPECT_EQ(s.cell(24, 79), before.cell(0, 0));
  EXPECT_EQ(s.cell(23, 79), before.cell(23, 79));

  // A region partly off the screen saves what is on it; an empty one restores nothing.
  SavedRegion off = s.save(23, 78, 30, 90);
  EXPECT_EQ(off.bottom(), 24);
  EXPECT_EQ(off.right(), 79);
  EXPECT_TRUE(s.save(5, 5, 4, 4).empty());
  s.restore(SavedRegion{});
}

TEST(Screen, ScrollMovesTheRegionOnly) {
  Screen s;
  pattern(s);
  Screen before = s;
  s.set_color("N/G");
  // The region is 13 rows high: row 8 moves to 6 and row 18 to 16, leaving rows 17 and 18 as
  // blanks in N/G, which is 0x20.
  s.scroll(6, 10, 18, 40, 2);
  EXPECT_EQ(s.cell(6, 10), before.cell(8, 10));
  EXPECT_EQ(s.cell(16, 40), before.cell(18, 40));
  EXPECT_EQ(s.cell(17, 20), (Cell{' ', 0x20}));
  EXPECT_EQ(s.cell(18, 40), (Cell{' ', 0x20}));
  EXPECT_EQ(s.cell(6, 9), before.cell(6, 9));
  EXPECT_EQ(s.cell(6, 41), before.cell(6, 41));
  EXPECT_EQ(s.cell(5, 10), before.cell(5, 10));

  // The copy was taken before set_color, so this puts back the default colour along with the
  // cells.
  s = before;
  // Downwards, row 6 moves to 9 and row 15 to 18, and rows 6 to 8 come in blank.
  s.scroll(6, 10, 18, 40, -3);
  EXPECT_EQ(s.cell(9, 10), before.cell(6, 10));
  EXPECT_EQ(s.cell(18, 40), before.cell(15, 40));
  EXPECT_EQ(s.cell(8, 25).ch, ' ');
  EXPECT_EQ(s.cell(19, 25), before.cell(19, 25));

  s = before;
  s.scroll(6, 10, 18, 40, 0);  // clears
  EXPECT_EQ(s.text_at(12, 10, 31), std::string(31, ' '));
  s = before;
  s.scroll(6, 10, 18, 40, 50);
  EXPECT_EQ(s.text_at(18, 10, 31), std::string(31, ' '));
}

TEST(Screen, BoxFrameOrderAndFill) {
  Screen s;
  pattern(s);
  Screen before = s;
  s.set_color("W/B");
  // Each digit is its own position in the frame string, so a wrong order shows as a wrong digit.
  s.box(1, 0, 22, 79, "12345678");
  EXPECT_EQ(s.cell(1, 0).ch, '1');
  EXPECT_EQ(s.cell(1, 40).ch, '2');
  EXPECT_EQ(s.cell(1, 79).ch, '3');
  EXPECT_EQ(s.cell(10, 79).ch, '4');
  EXPECT_EQ(s.cell(22, 79).ch, '5');
  EXPECT_EQ(s.cell(22, 40).ch, '6');
  EXPECT_EQ(s.cell(22, 0).ch, '7');
  EXPECT_EQ(s.cell(10, 0).ch, '8');
  EXPECT_EQ(s.cell(10, 0).attr, 0x17);
  EXPECT_EQ(s.cell(10, 40), before.cell(10, 40));  // no fill: interior untouched

  s.box(3, 3, 6, 8, kFrameDouble, '.');
  EXPECT_EQ(s.text_at(3, 3, 6), "╔════╗"_cp);
  EXPECT_EQ(s.text_at(4, 3, 6), "║....║"_cp);
  EXPECT_EQ(s.text_at(6, 3, 6), "╚════╝"_cp);
  s.box(8, 3, 10, 6, "abcdefgh*", std::nullopt, 0x4E);  // 9th character fills
  EXPECT_EQ(s.text_at(9, 3, 4), "h**d");
  EXPECT_EQ(s.cell(9, 4).attr, 0x4E);

  // Degenerate boxes stay inside their corners; boxes off the screen are clipped.
  s.box(12, 3, 12, 6, kFrameSingle);
  EXPECT_EQ(s.text_at(12, 3, 4), "┌──┐"_cp);
  // The bottom corners would be in row 30, so row 24 shows the left side: clipping cuts the box
  // and does not shrink it to the screen.
  s.box(20, 70, 30, 90, kFrameSingle, ' ');
  EXPECT_EQ(s.text_at(20, 70, 1), "┌"_cp);
  EXPECT_EQ(s.text_at(24, 70, 1), "│"_cp);
}

TEST(Screen, TeletypeOutputScrollsTheWholeScreenAtTheBottom) {
  Screen s;
  s.set_cursor(23, 0);
  s.tty_line("penultima");
  // The line feed after this text happens on row 24 and scrolls, which moves "penultima" from row
  // 23 to 22 and "ultima" from 24 to 23.
  s.tty_line("ultima");
  EXPECT_EQ(s.text_at(22, 0, 9), "penultima");
  EXPECT_EQ(s.text_at(23, 0, 6), "ultima");
  EXPECT_EQ(s.cursor_row(), 24);
  EXPECT_EQ(s.cursor_col(), 0);

  // 85 characters: the last five go on at column 0 of the next row, which scrolls.
  s.tty_write(std::string(80, 'x') + "12345");
  EXPECT_EQ(s.text_at(23, 0, 80), std::string(80, 'x'));
  EXPECT_EQ(s.text_at(24, 0, 5), "12345");
  EXPECT_EQ(s.text_at(21, 0, 9), "penultima");

  // Exactly 80 characters then a line feed: one new row, not two.
  s.clear();
  // Filling the last column must leave the wrap pending. If it moved to row 1 at once, the line
  // feed that follows would put 'z' in row 2.
  s.tty_write(std::string(80, 'y'));
  s.tty_write("\r\nz");
  EXPECT_EQ(s.text_at(1, 0, 1), "z");
  EXPECT_EQ(s.text_at(2, 0, 1), " ");
}

TEST(Screen, ChangeTrackingSeesEveryChangeAndOnlyChanges) {
  Screen s;
  s.mark_clean();
  std::uint64_t n = s.change_count();
  s.write(3, 0, " ");  // same as before: no change of cells, the cursor moves
  EXPECT_FALSE(s.row_dirty(3));
  s.write(3, 0, "x");
  EXPECT_TRUE(s.row_dirty(3));
  EXPECT_FALSE(s.row_dirty(4));
  EXPECT_GT(s.change_count(), n);
  n = s.change_count();
  // Visibility touches no cell, so only the counter can tell a back end about it.
  s.set_cursor_visible(false);
  EXPECT_GT(s.change_count(), n);
  s.mark_clean();
  EXPECT_FALSE(s.row_dirty(3));
}

}  // namespace
}  // namespace console
