#ifndef PLATFORM_BASE_TEXT_H
#define PLATFORM_BASE_TEXT_H

// The program's text routines.  Texts are CP850 bytes; positions and lengths count bytes and
// positions start at 1.  Results are never longer than kMaxTextLength (the longest text the
// program makes), so a width taken from a damaged file cannot exhaust memory.

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

inline constexpr std::size_t kMaxTextLength = 65535;

// PADR/PADL/PADC: the text cut or filled with `fill` to `width` (PADL fills on the left and
// cuts on the right; PADC centres, the odd fill byte goes right).
// A width of 0 or less gives "".
std::string padr(std::string_view s, int width, char fill = ' ');
std::string padl(std::string_view s, int width, char fill = ' ');
std::string padc(std::string_view s, int width, char fill = ' ');

// TRIM/RTRIM, LTRIM, ALLTRIM: trailing, leading or both blanks (byte 32) removed.
std::string rtrim(std::string_view s);
inline std::string trim(std::string_view s) { return rtrim(s); }
std::string ltrim(std::string_view s);
std::string alltrim(std::string_view s);

// SUBSTR(s, start[, length]): start 1 is the first byte; 0 is taken as 1; a negative start
// counts from the end (-1 is the last byte, starts before the beginning are taken as 1); a
// start past the end, or a length of 0 or less, gives "".  Without length: to the end.
std::string substr(std::string_view s, long start);
std::string substr(std::string_view s, long start, long length);

// LEFT/RIGHT: the first/last n bytes ("" for n <= 0, the whole text when n is longer).
std::string left(std::string_view s, long n);
std::string right(std::string_view s, long n);

// AT(needle, haystack): 1-based position of the first occurrence, 0 when absent or when
// the needle is empty.
std::size_t at(std::string_view needle, std::string_view haystack);

// REPLICATE/SPACE: n copies ("" for n <= 0), at most kMaxTextLength bytes.
std::string replicate(std::string_view s, long n);
std::string space(long n);

// UPPER/LOWER: only the letters a-z / A-Z change.  The Spanish
// letters of CP850 ("ñ", accented vowels) are left as they are; the record browser's
// type-ahead turns "ñ" into "Ñ" itself.
char upper_char(char c);
char lower_char(char c);
std::string upper(std::string_view s);
std::string lower(std::string_view s);

// Upper case for every CP850 letter that has a capital in CP850 as well ("ñ" -> "Ñ",
// "á" -> "Á", "ü" -> "Ü", "ç" -> "Ç" ...), for places that want real Spanish capitals.
char upper_char_cp850(char c);
std::string upper_cp850(std::string_view s);

// The text comparison of the system (ranges, seeks, "="): when the right-hand text is
// shorter than the left-hand one only the first LEN(right) bytes of the left-hand text take
// part, so compare_text("ABC", "AB") == 0 and any text equals "".  Otherwise bytes compare
// as unsigned values and a shorter left-hand text that is a prefix of the right-hand one is
// smaller.  Returns <0, 0 or >0.
int compare_text(std::string_view left, std::string_view right);
// Full comparison (exact equality): both texts in full, byte by byte,
// a proper prefix before the longer text.
int compare_text_exact(std::string_view left, std::string_view right);

}  // namespace base

#endif
