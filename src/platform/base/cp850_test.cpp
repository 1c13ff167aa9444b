#include "platform/base/cp850.h"

#include <gtest/gtest.h>

#include <set>

namespace base {
namespace {

using namespace base::literals;

TEST(Cp850Test, EveryByteRoundTripsThroughUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = cp850_to_utf8(all);
  EXPECT_EQ(utf8_to_cp850(utf8), all);
  // As screen glyphs too (control bytes shown as PC symbols), except the three bytes whose
  // PC glyph is a text character of its own: 0x00 (blank), 0x14 (¶ = 0xF4), 0x15 (§ = 0xF5).
  std::string expected = all;
  expected[0x00] = ' ';
  expected[0x14] = '\xF4';
  expected[0x15] = '\xF5';
  EXPECT_EQ(utf8_to_cp850(cp850_glyphs_to_utf8(all)), expected);
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    EXPECT_EQ(unicode_to_cp850(cp850_to_unicode(byte)), byte) << b;
    EXPECT_TRUE(seen.insert(cp850_to_unicode(byte)).second) << "two bytes for one character: " << b;
  }
}

TEST(Cp850Test, SpanishLettersAndBoxCharacters) {
  EXPECT_EQ(cp850_to_unicode(0xA4), U'ñ');
  EXPECT_EQ(cp850_to_unicode(0xA5), U'Ñ');
  EXPECT_EQ(cp850_to_unicode(0xA0), U'á');
  EXPECT_EQ(cp850_to_unicode(0x82), U'é');
  EXPECT_EQ(cp850_to_unicode(0xA7), U'º');
  EXPECT_EQ(cp850_to_unicode(0xC9), U'╔');
  EXPECT_EQ(cp850_to_unicode(0xCD), U'═');
  EXPECT_EQ(cp850_to_unicode(0xDB), U'█');
  EXPECT_EQ(cp850_glyph(0x7F), U'⌂');
  EXPECT_EQ(cp850_glyph(0x10), U'►');
}

TEST(Cp850Test, LiteralGivesCp850Bytes) {
  EXPECT_EQ("Año"_cp, std::string("A\xA4o"));
  EXPECT_EQ("Nº Albarán"_cp, std::string("N\xA7 Albar\xA0n"));
  EXPECT_EQ("plain"_cp, "plain");
  EXPECT_EQ(""_cp, "");
  EXPECT_EQ("€"_cp, "?");  // no such character in CP850
}

TEST(Cp850Test, MalformedUtf8BecomesTheFallback) {
  EXPECT_EQ(utf8_to_cp850("a\xFF" "b"), "a?b");
  EXPECT_EQ(utf8_to_cp850("a\xC3"), "a?");          // truncated at the end
  EXPECT_EQ(utf8_to_cp850("a\xC3" "b", '#'), "a#b");  // continuation byte missing
  char32_t cp = 0;
  EXPECT_EQ(decode_utf8("\xE2\x94", cp), 0u);  // incomplete: wait for more
  EXPECT_EQ(decode_utf8("\xE2\x94\x80", cp), 3u);
  EXPECT_EQ(cp, U'─');
  EXPECT_EQ(decode_utf8("", cp), 0u);
}

}  // namespace
}  // namespace base
