// What an IBM/EPSON printer puts on paper for a byte stream: pitches, bold, underline,
// line and page ends, sequences cut between two writes.

#include "printing/printed_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace printing {
namespace {

using namespace std::string_literals;

// One stored character flattened with its page and line indexes, so that a whole print-out
// compares as a single list. The defaults let a case leave out bold and underline when both are
// off.
struct Placed {
  int page, line, x, advance;
  char32_t ch;
  bool bold = false;
  bool underline = false;
  friend bool operator==(const Placed&, const Placed&) = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show a Placed in a failure
// message; hex is set back to decimal so that later numbers in the stream print as usual.
void PrintTo(const Placed& p, std::ostream* os) {
  *os << "{p" << p.page << " l" << p.line << " x" << p.x << " w" << p.advance << " U+"
      << std::hex << static_cast<uint32_t>(p.ch) << std::dec << (p.bold ? " bold" : "")
      << (p.underline ? " underline" : "") << "}";
}

// Characters come out by page, line and then the order of printing, not sorted by x, so expected
// lists must follow the order of the bytes.
std::vector<Placed> placed(const std::vector<PrintedPage>& pages) {
  std::vector<Placed> out;
  for (size_t p = 0; p < pages.size(); ++p)
    for (size_t l = 0; l < pages[p].lines.size(); ++l)
      for (const auto& c : pages[p].lines[l])
        out.push_back({static_cast<int>(p), static_cast<int>(l), c.x, c.advance, c.ch, c.bold,
                       c.underline});
  return out;
}

// Each case feeds its strings to a fresh printer and compares the pages and characters that take
// returns.
TEST(PrintedPages, CodesOfTheIbmEpsonLanguage) {
  struct Case {
    const char* what;
    std::vector<std::string> feeds;
    std::vector<Placed> expected;
    // Counts blank pages between printed ones too, which the list of characters can't show.
    int pages = 1;
  };
  // Literals are split after some escapes, as in "\x1b" "Ea", because a hex escape takes in all
  // the hex digits that follow it. The case with a NUL byte needs the s suffix, or the string
  // would end at the NUL.
  const std::vector<Case> cases = {
      {"normal pitch", {"ab"}, {{0, 0, 0, 12, U'a'}, {0, 0, 12, 12, U'b'}}},
      {"condensed, then normal", {"\x0f" "ab\x12" "c"},
       {{0, 0, 0, 7, U'a'}, {0, 0, 7, 7, U'b'}, {0, 0, 14, 12, U'c'}}},
      {"double width, then normal", {"\x0e" "a b\x14" "c"},
       {{0, 0, 0, 24, U'a'}, {0, 0, 48, 24, U'b'}, {0, 0, 72, 12, U'c'}}},
      {"double width ends with the line", {"\x0e" "a\r\nb"},
       {{0, 0, 0, 24, U'a'}, {0, 1, 0, 12, U'b'}}},
      {"condensed double width", {"\x0f\x0e" "a\x14\x12"}, {{0, 0, 0, 14, U'a'}}},
      {"ESC W until changed", {"\x1bW1a\r\nb\x1bW0" "c"},
       {{0, 0, 0, 24, U'a'}, {0, 1, 0, 24, U'b'}, {0, 1, 24, 12, U'c'}}},
      {"bold", {"\x1b" "Ea\x1b" "Fb"}, {{0, 0, 0, 12, U'a', true}, {0, 0, 12, 12, U'b'}}},
      {"underline, blanks too", {"\x1b&dDa b\x1b&d@ c"},
       {{0, 0, 0, 12, U'a', false, true},
        {0, 0, 12, 12, U' ', false, true},
        {0, 0, 24, 12, U'b', false, true},
        {0, 0, 48, 12, U'c'}}},
      {"ESC - n underline", {"\x1b-\x01" "a\x1b-0b"},
       {{0, 0, 0, 12, U'a', false, true}, {0, 0, 12, 12, U'b'}}},
      {"struck twice is bold", {"ab\rab"}, {{0, 0, 0, 12, U'a', true}, {0, 0, 12, 12, U'b', true}}},
      {"another character over one", {"a\rb"}, {{0, 0, 0, 12, U'a'}, {0, 0, 0, 12, U'b'}}},
      {"blanks move, print nothing", {"  a\r   b"}, {{0, 0, 24, 12, U'a'}, {0, 0, 36, 12, U'b'}}},
      {"tab to the next 8 characters", {"a\tb"}, {{0, 0, 0, 12, U'a'}, {0, 0, 96, 12, U'b'}}},
      {"backspace", {"a\x08_"}, {{0, 0, 0, 12, U'a'}, {0, 0, 0, 12, U'_'}}},
      {"other sequences skipped with their parameters", {"\x1bx1\x1bqa\x1b" "C\x00\x0b" "b"s},
       {{0, 0, 0, 12, U'a'}, {0, 0, 12, 12, U'b'}}},
      {"other control bytes print nothing", {"\x07" "a\x7f\x01" "b"},
       {{0, 0, 0, 12, U'a'}, {0, 0, 12, 12, U'b'}}},
      {"ESC @ ends every mode", {"\x1b" "E\x0f\x1b&dD\x1b@a"}, {{0, 0, 0, 12, U'a'}}},
      {"master select", {"\x1b!\x88" "a"}, {{0, 0, 0, 12, U'a', true, true}}},
      {"a sequence cut between two writes", {"\x1b", "Ea\x1b&", "dDb"},
       {{0, 0, 0, 12, U'a', true}, {0, 0, 12, 12, U'b', true, true}}},
      {"CP850 letters and box lines", {"\xa4\xc4\xb3"},
       {{0, 0, 0, 12, U'ñ'}, {0, 0, 12, 12, U'─'}, {0, 0, 24, 12, U'│'}}},
      {"LF also goes to the left edge", {"ab\nc"}, {{0, 0, 0, 12, U'a'}, {0, 0, 12, 12, U'b'},
                                                    {0, 1, 0, 12, U'c'}}},
      {"a line past the page length goes on the next page", {"a\r\n\r\n\r\nb"},
       {{0, 0, 0, 12, U'a'}, {1, 0, 0, 12, U'b'}}, 2},
      {"form feeds: a blank page between, none at the end", {"a\f\fb\f"},
       {{0, 0, 0, 12, U'a'}, {2, 0, 0, 12, U'b'}}, 3},
      {"nothing printed, no page", {"\x12  \r\n\f"}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PrintedPages printer(3);
    for (const auto& f : c.feeds) printer.feed(f);
    // Checked before take, which empties the printer.
    EXPECT_EQ(printer.has_content(), c.pages > 0);
    std::vector<PrintedPage> pages = printer.take();
    EXPECT_EQ(static_cast<int>(pages.size()), c.pages);
    EXPECT_EQ(placed(pages), c.expected);
  }
}

TEST(PrintedPages, TakeStartsANewPageAndKeepsTheModes) {
  PrintedPages printer(66);
  printer.feed("\x1b" "E\x0fwide listing\r\n\r\nx");
  std::vector<PrintedPage> first = printer.take();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].lines.size(), 66u);
  // The blank counts in the width though it isn't stored: "wide listing" is 12 characters of 7
  // units, and the "x" two lines down is narrower.
  EXPECT_EQ(first[0].width(), 12 * 7);
  EXPECT_FALSE(printer.has_content());
  printer.feed("y");
  EXPECT_EQ(placed(printer.take()), (std::vector<Placed>{{0, 0, 0, 7, U'y', true}}));
}

}  // namespace
}  // namespace printing
