/*
 * Converts between CP850 bytes and UTF-8 by way of Unicode code points. Byte to code point is a
 * lookup in the included text and glyph tables; the way back uses an array inverted from them at
 * compile time. The string functions walk their input and rely on append_utf8 or decode_utf8 for
 * single characters.
 */
#include "platform/base/cp850.h"

#include <array>

namespace base {
namespace {

#include "platform/base/cp850_tables.inc"

struct ReverseTable {
  // Code points up to U+267F cover CP850 and the PC glyphs; anything above has no byte.
  std::array<int16_t, 0x2680> byte_of{};
  constexpr ReverseTable() {
    // -1 marks a code point without a byte, since 0 is itself a valid byte.
    for (auto& b : byte_of) b = -1;
    for (int i = 0; i < 256; ++i) {
      byte_of[kCp850Text[i]] = static_cast<int16_t>(i);
    }
    // The screen glyphs of the control bytes map back too, where they are not text already.
    for (int i = 1; i < 32; ++i) {
      // Text entries were filled first and win: byte 0x14 is shown as ¶, but ¶ is already text
      // byte 0xF4 and keeps it.
      if (byte_of[kCp850Glyph[i]] < 0) byte_of[kCp850Glyph[i]] = static_cast<int16_t>(i);
    }
    if (byte_of[0x2302] < 0) byte_of[0x2302] = 0x7F;
  }
};
constexpr ReverseTable kReverse;

}  // namespace

char32_t cp850_to_unicode(unsigned char byte) { return kCp850Text[byte]; }
char32_t cp850_glyph(unsigned char byte) { return kCp850Glyph[byte]; }

unsigned char unicode_to_cp850(char32_t cp, unsigned char fallback) {
  if (cp < kReverse.byte_of.size() && kReverse.byte_of[cp] >= 0) {
    return static_cast<unsigned char>(kReverse.byte_of[cp]);
  }
  return fallback;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // ñ, U+00F1, becomes 0xC3 0xB1: the top bits go in the lead byte, the low six in the
    // continuation.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string cp850_to_utf8(std::string_view cp850) {
  std::string out;
  out.reserve(cp850.size() * 2);
  for (unsigned char c : cp850) append_utf8(out, kCp850Text[c]);
  return out;
}

std::string cp850_glyphs_to_utf8(std::string_view cp850) {
  std::string out;
  out.reserve(cp850.size() * 3);
  for (unsigned char c : cp850) append_utf8(out, kCp850Glyph[c]);
  return out;
}

std::size_t decode_utf8(std::string_view in, char32_t& cp) {
  if (in.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(in[0]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t len;
  char32_t value;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    value = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    value = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    value = b0 & 0x07;
  } else {
    cp = 0xFFFD;
    return 1;
  }
  for (std::size_t i = 1; i < len; ++i) {
    // cp is left unset here, so callers must test for 0 before using it.
    if (i >= in.size()) return 0;  // incomplete: wait for more
    const auto b = static_cast<unsigned char>(in[i]);
    // Only the lead byte is used up, so the byte that broke the sequence is decoded afresh: 0xC3
    // 'b' gives U+FFFD, then 'b'.
    if ((b & 0xC0) != 0x80) {
      cp = 0xFFFD;
      return 1;
    }
    value = (value << 6) | (b & 0x3F);
  }
  cp = value;
  return len;
}

std::string utf8_to_cp850(std::string_view utf8, unsigned char fallback) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    char32_t cp;
    std::size_t n = decode_utf8(utf8, cp);
    // No more input can arrive here, so the unfinished tail becomes a single fallback; without the
    // break the loop would never advance.
    if (n == 0) {  // truncated sequence at the end
      out += static_cast<char>(fallback);
      break;
    }
    // U+FFFD from a malformed byte lies beyond the reverse table, so it also ends as the fallback.
    out += static_cast<char>(cp < 0x80 ? static_cast<unsigned char>(cp)
                                       : unicode_to_cp850(cp, fallback));
    utf8.remove_prefix(n);
  }
  return out;
}

}  // namespace base
