/*
 * Checks colour parsing and writing against fixed attribute bytes: single pairs first, then whole
 * specs laid over a current one. The hex values read background nibble first, so 0x1F is bright
 * white on blue. Bad input shows up as nullopt or as a slot that keeps its colour, so no case
 * expects an exception.
 */
#include "platform/console/color.h"

#include <gtest/gtest.h>

namespace console {
namespace {

TEST(ColorPair, Table) {
  struct Case {
    const char* text;
    std::optional<Attr> attr;
  } cases[] = {
      {"W/N", 0x07},    {"N/W", 0x70},   {"W+/B", 0x1F},  {"w+/b", 0x1F},  {"+W/B", 0x1F},
      {"GR+/R", 0x4E},  {"RG+/R", 0x4E}, {"BG/B", 0x13},  {"GB/B", 0x13},  {"R/W", 0x74},
      {"RB/N", 0x05},   {"G/N", 0x02},   {"W/R*", 0xC7},  {"W*/R", 0xC7},  {"W", 0x07},
      {"/B", 0x10},     {"U/N", 0x01},   {"I", 0x70},     {"X", 0x00},     {"15/1", 0x1F},
      {" W / B ", 0x17}, {"N+/N", 0x08},
      {"", std::nullopt}, {"Q/B", std::nullopt}, {"W/B/R", std::nullopt}, {"99/1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_color_pair(c.text), c.attr) << c.text;
}

TEST(ColorPair, TextReadsBackToTheSameAttribute) {
  // Covers every byte value, so the bright and blink forms of all eight colours must survive the
  // round trip.
  for (int a = 0; a < 256; ++a) {
    Attr attr = static_cast<Attr>(a);
    EXPECT_EQ(parse_color_pair(color_pair_text(attr)), attr) << color_pair_text(attr);
  }
  EXPECT_EQ(color_pair_text(0x1F), "W+/B");
  EXPECT_EQ(color_pair_text(0xC7), "W/R*");
}

TEST(ColorSpec, EmptySpecIsTheDefault) {
  // Each slot here differs from its default, so a parse that kept any current colour would fail.
  ColorSpec set = ColorSpec::parse("W+/B,GR/R,R,R,G/N");
  for (const char* empty : {"", "   "}) {
    ColorSpec s = ColorSpec::parse(empty, set);
    EXPECT_EQ(s, ColorSpec::defaults()) << '"' << empty << '"';
    EXPECT_EQ(s.text(), "W/N,N/W,N/N,N/N,N/W");
  }
}

TEST(ColorSpec, GivenSlotsReplaceMissingOnesKeepTheCurrent) {
  ColorSpec s = ColorSpec::parse("W/B,W/R,,,R/W");
  EXPECT_EQ(s.standard(), 0x17);
  EXPECT_EQ(s.enhanced(), 0x47);
  EXPECT_EQ(s.border(), 0x00);
  EXPECT_EQ(s.background(), 0x00);
  EXPECT_EQ(s.unselected(), 0x74);

  ColorSpec t = ColorSpec::parse("G/N,N/G", s);
  EXPECT_EQ(t.standard(), 0x02);
  EXPECT_EQ(t.enhanced(), 0x20);
  EXPECT_EQ(t.unselected(), 0x74);  // kept from s

  // Layers a third spec: only standard is given, and enhanced keeps 0x20 from t.
  ColorSpec u = ColorSpec::parse("W+/N", t);
  EXPECT_EQ(u.standard(), 0x0F);
  EXPECT_EQ(u.enhanced(), 0x20);

  // Unreadable pairs and extra slots leave the colour spec as it was; nothing throws.
  EXPECT_EQ(ColorSpec::parse("zz,??", s), s);
  EXPECT_EQ(ColorSpec::parse("W/B,W/R,,,R/W,G/N,N/G", s), s);
  EXPECT_EQ(ColorSpec::parse(",,,,,,,", s), s);
}

TEST(ColorSpec, TextGivesTheSpecBack) {
  ColorSpec s = ColorSpec::parse("W+/B*,N/W,R/G,B/BG,GR+/RB");
  EXPECT_EQ(s.text(), "W+/B*,N/W,R/G,B/BG,GR+/RB");
  // The text names all five slots, so the G/N base must leave no trace.
  EXPECT_EQ(ColorSpec::parse(s.text(), ColorSpec::parse("G/N")), s);
}

}  // namespace
}  // namespace console
