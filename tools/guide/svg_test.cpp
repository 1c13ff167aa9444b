/*
 * Checks how a console screen is rendered as SVG and how its colour attributes become RGB strings.
 * Most tests write cells to a Screen, render it with screen_svg and read the text back through
 * runs(), which turns the markup into one TextRun per text element. Rectangles, for backgrounds
 * and the cursor, are instead searched for as exact substrings, so attribute order and spacing
 * matter there. The expected coordinates follow from cells 10 wide and 20 high.
 */
#include "svg.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "platform/base/cp850.h"

namespace guide {
namespace {

using base::literals::operator""_cp;

// The text elements of an SVG as (the x of each glyph, fill, text).
struct TextRun {
  std::string xs, fill, text;
};

std::vector<TextRun> runs(const std::string& svg) {
  std::vector<TextRun> out;
  const std::regex text(R"re(<text y="[^"]*" fill="([^"]*)">(.*?)</text>)re");
  // A raw "<" inside a tspan would stop this match and drop the glyph from both xs and text, so
  // unescaped output shows up as missing text.
  const std::regex span(R"re(<tspan x="([0-9]+)">([^<]*)</tspan>)re");
  for (std::sregex_iterator it(svg.begin(), svg.end(), text), end; it != end; ++it) {
    TextRun run{"", (*it)[1], ""};
    // The iterators below point into this string, so it needs a name that outlives the loop.
    const std::string spans = (*it)[2];
    for (std::sregex_iterator s(spans.begin(), spans.end(), span), none; s != none; ++s) {
      run.xs += (run.xs.empty() ? "" : " ") + (*s)[1].str();
      run.text += (*s)[2].str();
    }
    out.push_back(run);
  }
  return out;
}

TEST(GuideSvg, TerminalColoursOfPcColours) {
  // PC colour order is not ANSI order: blue and red, cyan and brown change places.
  struct Case {
    const char* pair;
    const char* fg;
    const char* bg;
  };
  // "+" brightens the foreground (B+ gives #5c5cff) and "*" the background (W* gives #ffffff,
  // plain W #e5e5e5).
  for (const Case& c : {Case{"W/B", "#e5e5e5", "#0000ee"}, Case{"R/W", "#cd0000", "#e5e5e5"},
                        Case{"BG/B", "#00cdcd", "#0000ee"}, Case{"GR/N", "#cdcd00", "#000000"},
                        Case{"W+/B", "#ffffff", "#0000ee"}, Case{"B+/W", "#5c5cff", "#e5e5e5"},
                        Case{"N/W*", "#000000", "#ffffff"}, Case{"RB/G", "#cd00cd", "#00cd00"}}) {
    const auto attr = console::parse_color_pair(c.pair);
    ASSERT_TRUE(attr.has_value()) << c.pair;
    EXPECT_EQ(foreground_rgb(*attr), c.fg) << c.pair;
    EXPECT_EQ(background_rgb(*attr), c.bg) << c.pair;
  }
}

TEST(GuideSvg, GlyphsAtTheirCellsEscapedAndSplitAtBlanks) {
  console::Screen screen;
  const console::Attr white_on_blue = *console::parse_color_pair("W/B");
  screen.write(0, 0, "<F10> Fin & más"_cp, white_on_blue);
  screen.write(2, 5, "╔═╗"_cp, white_on_blue);
  // CP850 bytes below 32 must come out as their arrow glyphs, not as control characters.
  screen.write(3, 1, std::string("\x18\x19\x11\xDB", 4), white_on_blue);
  const std::string svg = screen_svg(screen);
  const std::vector<TextRun> r = runs(svg);
  // Four words on row 0 and one run each on rows 2 and 3; blanks end a run.
  ASSERT_EQ(r.size(), 6u) << svg;
  EXPECT_EQ(r[0].text, "&lt;F10&gt;");
  // One x per cell, not per character of markup: "&lt;" takes a single position.
  EXPECT_EQ(r[0].xs, "0 10 20 30 40");
  EXPECT_EQ(r[1].text, "Fin");
  EXPECT_EQ(r[1].xs, "60 70 80");
  EXPECT_EQ(r[2].text, "&amp;");
  EXPECT_EQ(r[3].text, "más");
  EXPECT_EQ(r[4].text, "╔═╗");
  EXPECT_EQ(r[4].xs, "50 60 70");
  EXPECT_EQ(r[5].text, "↑↓◄█");
  EXPECT_EQ(r[5].fill, "#e5e5e5");
  // The blue background of the written cells, one rectangle per run of a row.
  EXPECT_NE(svg.find(R"(<rect x="0" y="0" width="150" height="20" fill="#0000ee"/>)"),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find(R"(<rect x="50" y="40" width="30" height="20" fill="#0000ee"/>)"),
            std::string::npos)
      << svg;
}

TEST(GuideSvg, ColourChangeStartsANewRun) {
  console::Screen screen;
  screen.write(1, 0, "AB", *console::parse_color_pair("W+/B"));
  // Column 2 directly follows "AB", so only the colour can split the runs.
  screen.write(1, 2, "CD", *console::parse_color_pair("R/W"));
  const std::vector<TextRun> r = runs(screen_svg(screen));
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].fill, "#ffffff");
  EXPECT_EQ(r[1].fill, "#cd0000");
  EXPECT_EQ(r[1].xs, "20 30");
}

TEST(GuideSvg, VisibleCursorIsAnUnderlineInItsCell) {
  console::Screen screen;
  screen.write(4, 10, "X", *console::parse_color_pair("N/W"));
  screen.set_cursor(4, 10);
  // Column 10 gives x 100; row 4 spans y 80 to 100, so the bar lies near its bottom.
  const std::string underline = R"(<rect x="100" y="97" width="10" height="2" fill="#000000"/>)";
  EXPECT_NE(screen_svg(screen).find(underline), std::string::npos);
  screen.set_cursor_visible(false);
  EXPECT_EQ(screen_svg(screen).find(underline), std::string::npos);
}

}  // namespace
}  // namespace guide
