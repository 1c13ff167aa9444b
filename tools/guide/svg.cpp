#include "svg.h"

#include <array>
#include <cstdio>

#include "platform/base/cp850.h"

namespace guide {
namespace {

// PC colour number (0-7) -> ANSI colour number (TERMINAL.md).
constexpr std::array<int, 8> kPcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// xterm's default colours for ANSI 0-15.
constexpr std::array<const char*, 16> kAnsiRgb = {
    "#000000", "#cd0000", "#00cd00", "#cdcd00", "#0000ee", "#cd00cd", "#00cdcd", "#e5e5e5",
    "#7f7f7f", "#ff0000", "#00ff00", "#ffff00", "#5c5cff", "#ff00ff", "#00ffff", "#ffffff"};

// A 4-bit PC colour (bit 3 = bright) as its RGB text.
std::string rgb(int pc) { return kAnsiRgb[static_cast<std::size_t>(kPcToAnsi[pc & 7] + (pc & 8))]; }

// DejaVu Sans Mono: ascent 1901 and descent 483 of 2048 units, so the glyph box is 1.1641 em
// high; at this size it is one cell high, with the baseline 15.95 pixels from the cell's top.
constexpr const char* kFontSize = "17.18";
constexpr double kBaseline = 15.95;
constexpr const char* kFontFamily =
    "'DejaVu Sans Mono', 'Liberation Mono', Menlo, Consolas, monospace";

bool blank_glyph(char32_t g) { return g == U' ' || g == 0 || g == 0xA0; }

void append_escaped(std::string& out, char32_t g) {
  switch (g) {
    case U'&':
      out += "&amp;";
      break;
    case U'<':
      out += "&lt;";
      break;
    case U'>':
      out += "&gt;";
      break;
    default:
      base::append_utf8(out, g);
  }
}

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace

std::string foreground_rgb(console::Attr attr) { return rgb(console::foreground_of(attr)); }
std::string background_rgb(console::Attr attr) { return rgb(console::background_of(attr)); }

std::string screen_svg(const console::Screen& screen) {
  const int width = console::kCols * kCellWidth;
  const int height = console::kRows * kCellHeight;
  std::string out;
  out.reserve(64 * 1024);
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
         "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
         " " + std::to_string(height) + "\">\n";
  out += "<rect width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
         "\" fill=\"" + rgb(0) + "\"/>\n";

  // Backgrounds: one rectangle per run of cells of one colour on a row (black is the canvas).
  out += "<g shape-rendering=\"crispEdges\">\n";
  for (int r = 0; r < console::kRows; ++r) {
    int c = 0;
    while (c < console::kCols) {
      const std::string bg = background_rgb(screen.cell(r, c).attr);
      int end = c + 1;
      while (end < console::kCols && background_rgb(screen.cell(r, end).attr) == bg) ++end;
      if (bg != rgb(0)) {
        out += "<rect x=\"" + std::to_string(c * kCellWidth) + "\" y=\"" +
               std::to_string(r * kCellHeight) + "\" width=\"" +
               std::to_string((end - c) * kCellWidth) + "\" height=\"" +
               std::to_string(kCellHeight) + "\" fill=\"" + bg + "\"/>\n";
      }
      c = end;
    }
  }
  out += "</g>\n";

  // Glyphs: one text element per run of visible glyphs of one colour, each glyph a span at
  // its own cell, so the font's own width never moves a column.
  out += "<g font-family=\"" + std::string(kFontFamily) + "\" font-size=\"" + kFontSize + "\">\n";
  for (int r = 0; r < console::kRows; ++r) {
    const std::string y = number(r * kCellHeight + kBaseline);
    int c = 0;
    while (c < console::kCols) {
      const console::Cell cell = screen.cell(r, c);
      if (blank_glyph(base::cp850_glyph(cell.ch))) {
        ++c;
        continue;
      }
      const std::string fg = foreground_rgb(cell.attr);
      out += "<text y=\"" + y + "\" fill=\"" + fg + "\">";
      int end = c;
      while (end < console::kCols) {
        const console::Cell e = screen.cell(r, end);
        const char32_t g = base::cp850_glyph(e.ch);
        if (blank_glyph(g) || foreground_rgb(e.attr) != fg) break;
        out += "<tspan x=\"" + std::to_string(end * kCellWidth) + "\">";
        append_escaped(out, g);
        out += "</tspan>";
        ++end;
      }
      out += "</text>\n";
      c = end;
    }
  }
  out += "</g>\n";

  if (screen.cursor_visible()) {
    const int r = screen.cursor_row();
    const int c = screen.cursor_col();
    out += "<rect x=\"" + std::to_string(c * kCellWidth) + "\" y=\"" +
           std::to_string(r * kCellHeight + kCellHeight - 3) + "\" width=\"" +
           std::to_string(kCellWidth) + "\" height=\"2\" fill=\"" +
           foreground_rgb(screen.cell(r, c).attr) + "\"/>\n";
  }
  out += "</svg>\n";
  return out;
}

}  // namespace guide
