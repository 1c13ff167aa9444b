/*
 * Paints the start-up banner and the small corner mark onto the session's screen. ZOL_LOGO first
 * picks four colour pairs from the session's colour flag and the marker files, then paints from
 * back to front, so later shapes overwrite cells of the field. No choice is kept between calls:
 * the flag and the files are looked at again each time.
 */
#include "shell/logo.h"

#include <array>
#include <filesystem>
#include <string_view>

#include "platform/console/color.h"
#include "ui/session.h"

namespace shell {

namespace {

constexpr unsigned char kBlock = 219;

// The three letters, 8 rows by 9 columns each, '#' a block.
constexpr std::array<std::string_view, 8> kLetterZ = {
    "#########", "      ## ", "     ##  ", "    ##   ",
    "   ##    ", "  ##     ", " ##      ", "#########"};
constexpr std::array<std::string_view, 8> kLetterO = {
    " ####### ", "##     ##", "##     ##", "##     ##",
    "##     ##", "##     ##", "##     ##", " ####### "};
constexpr std::array<std::string_view, 8> kLetterL = {
    "##       ", "##       ", "##       ", "##       ",
    "##       ", "##       ", "##       ", "#########"};

// With the error_code overload a failed lookup does not throw; it counts as the marker being
// absent.
bool marker(const ui::Session& s, const char* name) {
  std::error_code ec;
  return std::filesystem::exists(s.drive_root() / name, ec);
}

// A pair that does not parse falls back to the console's default attribute, so drawing goes on.
console::Attr attr(std::string_view pair) {
  return console::parse_color_pair(pair).value_or(console::kDefaultAttr);
}

void draw_letter(console::Screen& screen, const std::array<std::string_view, 8>& shape, int top,
                 int left, console::Attr a) {
  for (int r = 0; r < static_cast<int>(shape.size()); ++r) {
    const std::string_view line = shape[static_cast<std::size_t>(r)];
    for (int c = 0; c < static_cast<int>(line.size()); ++c) {
      if (line[static_cast<std::size_t>(c)] == '#') screen.put(top + r, left + c, kBlock, a);
    }
  }
}

}  // namespace

void ZOL_LOGO(ui::Session& s) {
  struct Colours {
    std::string_view blocks, first, second, title;
  };
  Colours c{"W+/W", "N/W", "N/W", "W+/N"};
  // Colour wins when S_COLOR is set and "BN" is absent, even if the dim marker exists.
  if (s.g.S_COLOR && !marker(s, "BN")) {
    c = {"W+/W", "R+/W", "B+/W", "W+/B"};
  } else if (marker(s, kDimMarker)) {
    c = {"W/W", "R/W", "B/W", "W/B"};
  }
  console::Screen& screen = s.screen();
  screen.fill(4, 17, 19, 63, kBlock, attr(c.blocks));
  draw_letter(screen, kLetterZ, 5, 28, attr(c.first));
  draw_letter(screen, kLetterO, 5, 38, attr(c.first));
  draw_letter(screen, kLetterL, 5, 48, attr(c.second));
  // The end column is inclusive: 28 to 51 makes 24 cells.
  screen.fill(14, 28, 14, 28 + 23, kBlock, attr(c.second));
  screen.write(18, 19, "VELMORA (VERSION MONOUSUARIO)", attr(c.title));
}

void LOGOZOL(ui::Session& s) {
  const bool colour = s.g.S_COLOR && !marker(s, "BN");
  console::Screen& screen = s.screen();
  screen.write(1, 75, "ZO", attr(colour ? "R/W" : "W+/N"));
  screen.write(1, 77, "L", attr(colour ? "B/W" : "W/N"));
}

}  // namespace shell
