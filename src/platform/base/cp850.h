#ifndef PLATFORM_BASE_CP850_H
#define PLATFORM_BASE_CP850_H

// Code page 850 <-> UTF-8.  Inside the program every text is CP850 bytes, exactly as in the
// data files; conversion happens only at the terminal and where a file for today's tools
// is written.  Spanish literals in the (UTF-8) sources go through the _cp literal:
//   using namespace base::literals;  std::string s = "Año"_cp;   // 3 bytes: 'A' 0xA4 'o'

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

// The Unicode code point a CP850 byte stands for as text (controls stay controls).
char32_t cp850_to_unicode(unsigned char byte);
// What the PC screen shows for the byte: PC glyphs for 0x01..0x1F, "⌂" for 0x7F.
char32_t cp850_glyph(unsigned char byte);
// The CP850 byte of a code point; `fallback` where CP850 has none.
unsigned char unicode_to_cp850(char32_t cp, unsigned char fallback = '?');

// Appends the UTF-8 form of one code point.
void append_utf8(std::string& out, char32_t cp);

// CP850 text -> UTF-8 (as text: control bytes pass through).
std::string cp850_to_utf8(std::string_view cp850);
// CP850 text -> UTF-8 of the screen glyphs (every byte visible).
std::string cp850_glyphs_to_utf8(std::string_view cp850);
// UTF-8 -> CP850; malformed sequences and characters outside CP850 become `fallback`.
std::string utf8_to_cp850(std::string_view utf8, unsigned char fallback = '?');

// Decodes one UTF-8 sequence at the start of `in`.  Returns the number of bytes used (0 when
// `in` holds only the beginning of a sequence, so the caller should wait for more); a
// malformed byte is taken alone and gives U+FFFD.
std::size_t decode_utf8(std::string_view in, char32_t& cp);

namespace literals {
inline std::string operator""_cp(const char* s, std::size_t n) {
  return utf8_to_cp850(std::string_view(s, n));
}
}  // namespace literals

}  // namespace base

#endif
