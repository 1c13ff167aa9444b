/*
 * Converts colour text to attribute bytes and back. A spec is cut at its commas; each part goes
 * through parse_color_pair, which takes out the marks and hands both sides to side_color, and the
 * resulting attribute lands in its slot. Unreadable input travels up as -1 and then nullopt, which
 * leaves the slot alone. Writing runs the other way through color_pair_text. The functions keep no
 * state between calls.
 */
#include "platform/console/color.h"

namespace console {
namespace {

// Indexed by the low three colour bits (blue 1, green 2, red 4), so index 6 is "GR".
constexpr std::string_view kLetters[8] = {"N", "B", "G", "BG", "R", "RB", "GR", "W"};

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// One side of a pair without its "+" / "*" marks: the colour number, or -1 when unreadable.
// `inverse` / `blank` report I and X, which decide the whole pair.
int side_color(std::string_view s, bool& inverse, bool& blank) {
  // A missing side is colour 0, which makes "W" read as W/N.
  if (s.empty()) return 0;
  if (s[0] >= '0' && s[0] <= '9') {
    int n = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return -1;
      n = n * 10 + (c - '0');
      // Checked after every digit, so a long number cannot overflow n.
      if (n > 15) return -1;
    }
    return n;
  }
  int bits = 0;
  for (char c : s) {
    switch (upper(c)) {
      case 'N': break;
      case 'B': bits |= 1; break;
      case 'G': bits |= 2; break;
      case 'R': bits |= 4; break;
      case 'W': bits |= 7; break;
      case 'U': bits |= 1; break;
      case 'I': inverse = true; break;
      case 'X': blank = true; break;
      default: return -1;
    }
  }
  return bits;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<Attr> parse_color_pair(std::string_view pair) {
  pair = trim(pair);
  if (pair.empty()) return std::nullopt;
  bool bright = false;
  bool blink = false;
  std::string fore;
  std::string back;
  bool slash = false;
  for (char c : pair) {
    if (c == '+') {
      bright = true;
    } else if (c == '*') {
      blink = true;
    } else if (c == '/') {
      if (slash) return std::nullopt;
      slash = true;
    } else if (c != ' ') {
      (slash ? back : fore).push_back(c);
    }
  }
  bool inverse = false;
  bool blank = false;
  int f = side_color(fore, inverse, blank);
  int b = side_color(back, inverse, blank);
  if (f < 0 || b < 0) return std::nullopt;
  if (blank) return make_attr(0, 0);
  if (inverse) {
    f = color::kBlack;
    b = color::kWhite;
  }
  if (bright) f |= color::kBright;
  if (blink) b |= color::kBright;
  return make_attr(f, b);
}

std::string color_pair_text(Attr attr) {
  int f = foreground_of(attr);
  int b = background_of(attr);
  std::string s(kLetters[f & 7]);
  if (f & color::kBright) s += '+';
  s += '/';
  s += kLetters[b & 7];
  if (b & color::kBright) s += '*';
  return s;
}

ColorSpec ColorSpec::defaults() { return ColorSpec{}; }

ColorSpec ColorSpec::parse(std::string_view text) { return parse(text, ColorSpec{}); }

ColorSpec ColorSpec::parse(std::string_view text, const ColorSpec& current) {
  // Tests the whole text: blank resets to the defaults and ignores current, while "," keeps every
  // slot.
  if (trim(text).empty()) return ColorSpec{};
  ColorSpec spec = current;
  std::size_t slot = 0;
  while (slot < spec.slots.size()) {
    std::size_t comma = text.find(',');
    std::string_view part = text.substr(0, comma);
    if (auto attr = parse_color_pair(part)) spec.slots[slot] = *attr;
    ++slot;
    // The loop must end here on npos: npos + 1 wraps to 0, and the same part would fill the
    // following slots too.
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return spec;
}

std::string ColorSpec::text() const {
  std::string s;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (i) s += ',';
    s += color_pair_text(slots[i]);
  }
  return s;
}

}  // namespace console
