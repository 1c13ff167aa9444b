#ifndef TOOLS_GUIDE_SVG_H
#define TOOLS_GUIDE_SVG_H

// A picture of the 25x80 screen as SVG: each cell's glyph on its background, in the colours
// the terminal shows.  A PC colour goes to the terminal as the ANSI colour TERMINAL.md maps it
// to (N B G BG R RB GR W = 0 4 2 6 1 5 3 7, "+" or a blinking background adds 8) and is drawn
// in the xterm default palette of those sixteen colours.  Glyphs are the screen's CP850
// glyphs (box drawing, blocks, the PC symbols of 0x01-0x1F) as UTF-8 text in a monospaced
// font, each glyph a span placed at its cell; a visible cursor is drawn as an underline in its
// cell's colour.
//
// Cells are 10 x 20 pixels (800 x 500 in all) and the font size is the one at which DejaVu
// Sans Mono's box-drawing and block glyphs fill a cell's height, so lines and blocks join.
// The output depends on the cells alone: the same screen always gives the same bytes.

#include <string>

#include "platform/console/screen.h"

namespace guide {

inline constexpr int kCellWidth = 10;
inline constexpr int kCellHeight = 20;

// "#rrggbb" of an attribute's foreground / background.
std::string foreground_rgb(console::Attr attr);
std::string background_rgb(console::Attr attr);

std::string screen_svg(const console::Screen& screen);

}  // namespace guide

#endif
