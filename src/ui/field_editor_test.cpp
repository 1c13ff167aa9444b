/*
 * Drives FieldEditor through key codes as a form would and checks the buffer, the value read back,
 * the cursor and the changed flag. Most key scripts are rows of one table; separate tests cover
 * the difference between start() and reload(), bad dates, the display of values not being edited,
 * and the parsing of pictures.
 */
#include "ui/field_editor.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/console/keyboard.h"

namespace ui {
namespace {

namespace key = console::key;
using base::Value;

// One step of a key script: a key code or a text typed key by key.
struct K {
  K(int code) : codes{code} {}
  K(const char* text) {
    // Going through unsigned char keeps bytes above 127 positive, as key codes need to be.
    for (unsigned char c : std::string_view(text)) codes.push_back(c);
  }
  std::vector<int> codes;
};

FieldEditor started(std::string_view picture, const Value& value) {
  FieldEditor ed(base::parse_picture(picture));
  ed.start(value);
  return ed;
}

// Drops the result of each key, so a script may hold refused characters; tests that care about the
// result call edit_key() themselves.
void type(FieldEditor& ed, std::initializer_list<K> steps, bool insert = false) {
  for (const K& k : steps)
    for (int c : k.codes) ed.edit_key(c, insert);
}

struct Case {
  const char* what;
  const char* picture;
  // Also passed to value() as the old value, which supplies the text past a narrow template.
  Value start;
  std::vector<K> keys;
  const char* text;  // the buffer afterwards
  Value value;       // what it reads back as
};

TEST(FieldEditorTest, TextAndValueAfterKeys) {
  // In the row where decimals stop at a blank, 8.5 shows as "  8.50". Three Rights reach the first
  // decimal, Ctrl-Y blanks both decimals, and the 5 lands on the second. The first decimal is
  // blank, so the value is 8. In the row where a cursor key keeps the clearing, the 7 goes to
  // position 0 although the cursor stood on the decimals.
  const std::vector<Case> cases = {
      {"a number is typed over the field from the left", "999999", 0.0, {"12"}, "12    ", 12.0},
      {"Del, then a digit: the digits after the blank are not read", "99999.99", 8.0,
       {key::kDel, "7"}, "7  8 .00", 7.0},
      {"a cursor key keeps the clearing", "999.99", 8.5, {key::kRight, key::kRight, key::kRight, "7"},
       "7  .  ", 7.0},
      {"the decimals as they stand", "999.99", 8.5, {key::kRight, key::kRight, key::kRight, key::kDel},
       "  8.0 ", 8.0},
      {"decimals stop at a blank", "999.99", 8.5,
       {key::kRight, key::kRight, key::kRight, key::kCtrlY, key::kRight, "5"}, "  8. 5", 8.0},
      {"\".\" right-aligns the integer part as it is read", "99999.9", 8.0,
       {key::kDel, "7", "."}, "    7.0", 7.0},
      {"\".\" keeps a sign", "9999.9", 0.0, {"-3", ".", "5"}, "  -3.5", -3.5},
      {"decimals alone", "999.9", 12.5, {",", "3"}, "   .3", 0.3},
      {"thousands separators are not part of the number", "99,999", 1234.0, {}, " 1,234",
       1234.0},
      {"a minus sign", "9999", -5.0, {}, "  -5", -5.0},
      {"\"#\" takes a blank", "##", 5.0, {"1", " "}, "1 ", 1.0},
      {"a number too big to show reads back as none", "99", 123.0, {}, "**", 0.0},
      {"text: the template's other characters are shown, not stored", "99-99", "1234", {},
       "12-34", "1234"},
      {"text: typing skips them", "99-99", "1234", {"567"}, "56-74", "5674"},
      {"text: \"@K\" clears on the first character", "@K@!", "ABCDEF", {"x"}, "X     ", "X     "},
      {"text: \"@K\" after a cursor key keeps the text", "@K@!", "ABCDEF", {key::kRight, "x"},
       "AXCDEF", "AXCDEF"},
      {"text: \"A\" takes letters only", "AAA", "   ", {"1b2c"}, "bc ", "bc "},
      {"text: a template narrower than the text keeps the rest", "XX", "abcd", {"z"}, "zb",
       "zbcd"},
      {"text: \"@S\" edits the whole text", "@S3", "abcdef", {key::kEnd, key::kEnd, "z"}, "abcdez",
       "abcdez"},
      {"date", "", Value(base::Date{}), {"311297"}, "31-12-97", base::make_date(1997, 12, 31)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row gets an editor of its own, so no cursor or pending clearing carries over to the
    // next.
    FieldEditor ed = started(c.picture, c.start);
    for (const K& k : c.keys)
      for (int code : k.codes) ed.edit_key(code, false);
    EXPECT_EQ(ed.text(), c.text);
    EXPECT_EQ(ed.value(c.start), c.value);
  }
}

// A field stored and shown again keeps what it held; digits typed over its start then leave
// the old ones behind a blank, and those are not read.
TEST(FieldEditorTest, OldDigitsBehindABlankAreNotRead) {
  FieldEditor ed = started("999999", Value(0.0));
  type(ed, {"5"});
  ed.reload(Value(0.0));  // stored and shown again: "     0", the clearing spent
  // Typing the 5 left the cursor on position 1 and reload() keeps it there, so Home is needed to
  // type over the start.
  type(ed, {key::kHome, "12"});
  EXPECT_EQ(ed.text(), "12   0");
  EXPECT_EQ(ed.value(Value(0.0)), Value(12.0));
  // Edited afresh instead, the first digit clears the field.
  ed.start(Value(0.0));
  type(ed, {"12"});
  EXPECT_EQ(ed.text(), "12    ");
  EXPECT_EQ(ed.value(Value(0.0)), Value(12.0));
}

TEST(FieldEditorTest, StartArmsTheClearingAndReloadKeepsTheCursor) {
  FieldEditor ed = started("@K 999999", Value(4711.0));
  EXPECT_FALSE(ed.changed());
  // The value shows as "  4711"; blanks are positions too, so two Rights lead to 2.
  type(ed, {key::kRight, key::kRight});
  EXPECT_EQ(ed.pos(), 2);
  ed.reload(Value(12.0));
  EXPECT_EQ(ed.text(), "    12");
  EXPECT_EQ(ed.pos(), 2);
  EXPECT_FALSE(ed.changed());
  // The 9 goes to position 0, not to the cursor's 2, because neither the cursor keys nor reload()
  // spent the clearing.
  EXPECT_EQ(ed.edit_key('9', false), FieldEditor::Typed::kTyped);  // still clears
  EXPECT_EQ(ed.text(), "9     ");
  EXPECT_TRUE(ed.changed());
  EXPECT_EQ(ed.edit_key(key::kF2, false), FieldEditor::Typed::kRefused);
  EXPECT_EQ(ed.edit_key('x', false), FieldEditor::Typed::kRefused);
  // The clearing is spent now, so the five digits follow the 9 in positions 1 to 5.
  type(ed, {"12345"});
  EXPECT_EQ(ed.text(), "912345");
}

TEST(FieldEditorTest, BadDates) {
  FieldEditor ed = started("", Value(base::make_date(1997, 3, 15)));
  EXPECT_FALSE(ed.bad_date());
  // Typing does not clear a date field here, so the old year stays and the buffer reads
  // "31-02-97", a day that February lacks.
  type(ed, {"3102"});
  EXPECT_TRUE(ed.bad_date());
  // Ctrl-Y blanks the digits and leaves the separators.
  type(ed, {key::kHome, key::kCtrlY});
  EXPECT_FALSE(ed.bad_date());  // no digits: the empty date
  EXPECT_EQ(ed.value(Value(base::Date{})), Value(base::Date{}));
}

// The field shows a value exactly as TRANSFORM does with the same picture.
TEST(FieldEditorTest, ShownAsTransformShowsIt) {
  const std::vector<std::pair<Value, const char*>> cases = {
      {Value(1234.5), "99999.99"}, {Value(16.0), "999.99%"}, {Value(-15.0), "999.9"},
      {Value(0.0), "@Z 999"},      {Value(7.0), "@K 999999"}, {Value("juan"), "@!"},
      {Value("abcdefghijklmnopqrst"), "@!S15"}, {Value("1234"), "99-99"},
      {Value("s"), "!"},           {Value(base::make_date(1997, 1, 31)), ""},
      {Value(true), "Y"},
  };
  for (const auto& [value, picture] : cases) {
    SCOPED_TRACE(picture);
    // No start() is needed: display_text() uses just the picture and the value it is given.
    FieldEditor ed(base::parse_picture(picture));
    EXPECT_EQ(ed.display_text(value), base::transform(value, picture));
  }
}

// Tests the parser by itself, since both the editor and the plain display depend on how it splits
// a picture.
TEST(PictureTest, OneParseForFunctionsTemplateAndWidth) {
  base::Picture p = base::parse_picture("@!S15");
  EXPECT_TRUE(p.upper());
  EXPECT_FALSE(p.clear_first());
  EXPECT_EQ(p.width_limit, 15);
  EXPECT_EQ(p.tmpl, "");
  p = base::parse_picture("@K 999999");
  EXPECT_TRUE(p.clear_first());
  EXPECT_EQ(p.tmpl, "999999");
  // -1 stands for no width limit, the value fill_from() sets to get the whole text.
  EXPECT_EQ(p.width_limit, -1);
  // The function letter is taken in lower case as well.
  p = base::parse_picture("@s300");
  EXPECT_EQ(p.width_limit, 300);  // the same limit for the display and for a scrolling field
  p = base::parse_picture("99.9");
  // Without a leading "@" the whole picture is the template.
  EXPECT_EQ(p.functions, "");
  EXPECT_EQ(p.tmpl, "99.9");
}

}  // namespace
}  // namespace ui
