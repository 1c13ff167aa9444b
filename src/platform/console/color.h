#ifndef PLATFORM_CONSOLE_COLOR_H
#define PLATFORM_CONSOLE_COLOR_H

// Screen colours.  A cell's colour is a PC attribute byte: the low nibble is the foreground
// (0-15, bit 3 = bright), the high nibble the background (0-7, bit 7 = blink, shown as a
// bright background).  Colour numbers are the PC's: N 0, B 1, G 2, BG 3, R 4, RB 5, GR 6, W 7.
//
// A colour spec is the text the programs write: up to five comma-separated colour pairs,
//   "W/B,W/R,,,R/W" = standard, enhanced, border, background, unselected.
// A pair is "fore/back"; a colour is one of N B G BG R RB GR W (any case, letters in any
// order: "GR" = "RG"), or U (underline: blue on colour displays), I (inverse, N/W), X (blank,
// N/N), or a number 0-15.  "+" anywhere in a pair makes the foreground bright, "*" makes the
// background blink (bright).  "W" alone is "W/N"; "/B" is "N/B".
//
// How a spec applies: the empty spec (or only blanks) selects the
// default colours "W/N,N/W,N/N,N/N,N/W"; otherwise every pair the colour spec gives replaces that
// slot and every slot it leaves empty ("W/B,,,,R/W") or omits keeps its current colour.  So
// "G/N,N/G" applied over the default gives standard G/N, enhanced N/G, border N/N,
// background N/N and unselected N/W.  A pair that cannot be read (unknown letters) also
// keeps the slot's colour; parsing never throws.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace console {

using Attr = std::uint8_t;

inline constexpr Attr kDefaultAttr = 0x07;  // W/N
inline constexpr Attr kInverseAttr = 0x70;  // N/W

// PC colour numbers (low three bits); add kBright for the "+" form.
namespace color {
inline constexpr int kBlack = 0;    // N
inline constexpr int kBlue = 1;     // B
inline constexpr int kGreen = 2;    // G
inline constexpr int kCyan = 3;     // BG
inline constexpr int kRed = 4;      // R
inline constexpr int kMagenta = 5;  // RB
inline constexpr int kBrown = 6;    // GR
inline constexpr int kWhite = 7;    // W
inline constexpr int kBright = 8;   // "+" on a foreground, "*" on a background
}  // namespace color

constexpr Attr make_attr(int foreground, int background) {
  return static_cast<Attr>((foreground & 0x0F) | ((background & 0x0F) << 4));
}
constexpr int foreground_of(Attr a) { return a & 0x0F; }
constexpr int background_of(Attr a) { return (a >> 4) & 0x0F; }

// The five slots of a colour spec.
enum class ColorSlot : int { kStandard = 0, kEnhanced = 1, kBorder = 2, kBackground = 3, kUnselected = 4 };

// One colour pair ("W+/B", "n/w", "GR*/B") as an attribute; nullopt when it is not a colour
// pair (empty, unknown letters).
std::optional<Attr> parse_color_pair(std::string_view pair);
// The attribute written as a pair: "W+/B", "N/W", "GR/B*" (blink mark after the background).
std::string color_pair_text(Attr attr);

// A parsed colour spec: the attributes of the five slots.
struct ColorSpec {
  std::array<Attr, 5> slots{kDefaultAttr, kInverseAttr, 0x00, 0x00, kInverseAttr};

  Attr standard() const { return slots[0]; }
  Attr enhanced() const { return slots[1]; }
  Attr border() const { return slots[2]; }
  Attr background() const { return slots[3]; }
  Attr unselected() const { return slots[4]; }
  Attr operator[](ColorSlot s) const { return slots[static_cast<int>(s)]; }

  // The default colours (the empty spec).
  static ColorSpec defaults();
  // Applies `text` over `current` by the rules above.  Never throws.
  static ColorSpec parse(std::string_view text, const ColorSpec& current);
  // Applies `text` over the default colours.
  static ColorSpec parse(std::string_view text);
  // All five slots as a spec text ("W/N,N/W,N/N,N/N,N/W"); parsing it gives this spec back.
  std::string text() const;

  friend bool operator==(const ColorSpec&, const ColorSpec&) = default;
};

}  // namespace console

#endif
