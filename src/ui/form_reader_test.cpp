/*
 * Drives the form reader with scripted keys on a headless console and checks the bound values, the
 * text and colours shown, and the reader's results. A test binds values with GET, queues key codes
 * through Rig, then calls READ, which edits the values in place and leaves GETLIST empty. Two
 * screens are examined: seen() and seen_attr() look at what was presented at the last wait for a
 * key, while the session's screen also holds what was drawn after it. A script that runs dry makes
 * the reader throw ScriptExhausted, which some tests use on purpose to stop in the middle of an
 * edit. Scripts that should finish are also checked for leftover keys, so a form that ends too
 * early fails as surely as one that ends too late.
 */
#include "ui/form_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/cp850.h"
#include "platform/base/test_support.h"
#include "platform/base/dates.h"
#include "platform/base/errors.h"
#include "platform/base/numbers.h"
#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "ui/call_stack.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/session.h"

namespace {

namespace key = console::key;
using base::Value;
using base::make_date;
using namespace base::literals;

// One step of a key script: a key code or a text typed key by key.
struct K {
  // Both constructors are implicit so that a braced script can mix key codes and texts freely.
  K(int code) : codes{code} {}
  K(const char* text) {
    // Going through unsigned char keeps character codes above 127 positive, where a signed char
    // would turn them into negative key codes.
    for (unsigned char c : std::string_view(text)) codes.push_back(c);
  }
  std::vector<int> codes;
};

// Flattens the steps in order: {"ab", key::kEnter} becomes three codes, 'a', 'b' and Enter.
std::vector<int> script(std::initializer_list<K> steps) {
  std::vector<int> out;
  for (const K& k : steps) out.insert(out.end(), k.codes.begin(), k.codes.end());
  return out;
}

// A program on the headless console.
struct Rig {
  // Members are built in the order they are declared below, whatever the order here: con needs
  // term, and s needs both con and dir, so the declarations must not be reordered.
  Rig() : con(term), s(con, dir.path()) {}
  void keys(const std::vector<int>& codes) {
    for (int c : codes) term.key(c);
  }
  // The screen as the user saw it at the last wait for a key.
  std::string seen(int row, int col, int len) const {
    // len counts screen columns. The result is UTF-8, so an accented letter takes one column but
    // more than one byte in the returned string.
    return base::cp850_glyphs_to_utf8(term.presented().text_at(row, col, len));
  }
  console::Attr seen_attr(int row, int col) const { return term.presented().cell(row, col).attr; }
  base::testing::TempDir dir{"velmora_form"};
  console::HeadlessBackend term;
  console::Console con;
  ui::Session s;
};

// Dereferences the parse result unchecked, so the text must be a valid colour pair such as "W+/B".
console::Attr pair(std::string_view text) { return *console::parse_color_pair(text); }

// --- one field, every editing key ---------------------------------------------------------

struct EditCase {
  const char* what;
  // The type held here decides which kind of field is edited: text, number, date or logical.
  Value start;
  const char* picture;
  std::vector<int> keys;  // the whole script: the form must end exactly after it
  Value expected;
  bool updated;
};

// The field alone in a form; returns what READ returned.
bool run_alone(Rig& r, Value& v, std::string_view picture) {
  // The name and position are arbitrary. The form has a single field, so Enter or typing past its
  // last position ends the form, unless the value is refused.
  ui::GET(r.s, 5, 10, v, "XCAMPO", picture);
  return ui::READ(r.s);
}

// A script without a final Enter expects typing at the last position to leave the field: "1234" in
// "999.9" fills three digits and one decimal, giving 123.4. Numbers start right-aligned in the
// buffer, so 12.5 in "999.9" is " 12.5"; Right puts the cursor on the 1, and Del there leaves 2.5.
// In a date, inserting 2 before the 15 pushes the 5 out of the day and gives 21, not 215, because
// the separators stay put.
TEST(FormFieldTest, EditingKeysOnTextNumberAndDateFields) {
  const Value d150397 = make_date(1997, 3, 15);
  // Cases with the same start value and picture differ in their keys alone, so a new key can be
  // covered by adding a row. The updated column is false where the field was left untouched or
  // undone with Ctrl-U, even though keys were typed.
  const std::vector<EditCase> cases = {
      // Text fields.
      {"overwrite at the start", "UNO DOS TRES", "", script({"ab", key::kEnter}), "abO DOS TRES", true},
      {"@! upper-cases what is typed", "UNO DOS TRES", "@!", script({"ab", key::kEnter}), "ABO DOS TRES", true},
      {"Enter alone stores nothing", "UNO DOS TRES", "@!", script({key::kEnter}), "UNO DOS TRES", false},
      {"Ins inserts", "UNO DOS TRES", "", script({key::kIns, "ab", key::kEnter}), "abUNO DOS TR", true},
      {"Right and Left", "UNO DOS TRES", "", script({key::kRight, key::kRight, key::kLeft, "x", key::kEnter}), "UxO DOS TRES", true},
      {"Home", "UNO DOS TRES", "", script({key::kRight, key::kRight, key::kHome, "x", key::kEnter}), "xNO DOS TRES", true},
      {"End goes after the text", "UNO        ", "", script({key::kEnd, "x", key::kEnter}), "UNOx       ", true},
      {"End twice goes to the last position; typing there leaves", "UNO        ", "", script({key::kEnd, key::kEnd, "x"}), "UNO       x", true},
      {"Backspace", "UNO DOS TRES", "", script({key::kEnd, key::kBackspace, key::kEnter}), "UNO DOS TRS ", true},
      {"Backspace at the start does nothing", "UNO DOS TRES", "", script({key::kBackspace, key::kEnter}), "UNO DOS TRES", false},
      {"Del", "UNO DOS TRES", "", script({key::kDel, key::kEnter}), "NO DOS TRES ", true},
      {"Ctrl-T deletes the word and its blanks", "UNO DOS TRES", "", script({key::ctrl('T'), key::kEnter}), "DOS TRES    ", true},
      {"Ctrl-T in mid-text", "UNO DOS TRES", "", script({key::kRight, key::kRight, key::kRight, key::kRight, key::ctrl('T'), key::kEnter}), "UNO TRES    ", true},
      {"Ctrl-Y deletes to the end", "UNO DOS TRES", "", script({key::kRight, key::kRight, key::kRight, key::kRight, key::ctrl('Y'), key::kEnter}), "UNO         ", true},
      {"Ctrl-U undoes the field", "UNO DOS TRES", "", script({"xyz", key::ctrl('U'), key::kEnter}), "UNO DOS TRES", false},
      {"typing the full width leaves without Enter", "AB", "", script({"xy"}), "xy", true},
      {"\"!\" takes one upper-case character", "N", "!", script({"s"}), "S", true},
      {"\"99999\" on text takes digits only", "     ", "99999", script({"2a8b001"}), "28001", true},
      {"\"@K@!\" clears on the first key", "ABCDEF", "@K@!", script({"x", key::kEnter}), "X     ", true},
      {"\"@K@!\" keeps the text after a cursor key", "ABCDEF", "@K@!", script({key::kRight, "x", key::kEnter}), "AXCDEF", true},
      {"\"@K!\" on one character", "A", "@K!", script({"b"}), "B", true},
      {"\"@S5\" edits the whole value", "ABCDEFGHIJ", "@S5", script({key::kEnd, key::kEnd, "z"}), "ABCDEFGHIz", true},
      {"\"@!S15\" upper-cases", "abc   ", "@!S15", script({key::kEnd, "d", key::kEnter}), "ABCD  ", true},
      // Number fields.
      {"number: the first digit clears the field", 123.0, "99999", script({"45", key::kEnter}), 45.0, true},
      {"number: Enter keeps it", 123.0, "99999", script({key::kEnter}), 123.0, false},
      {"number: a cursor key does not stop the clearing", 123.0, "99999", script({key::kRight, "7", key::kEnter}), 7.0, true},
      {"number: \".\" jumps to the decimals", 12.5, "999.9", script({"7", ".", "5"}), 7.5, true},
      {"number: \",\" jumps too", 12.5, "999.9", script({",", "3", }), 0.3, true},
      {"number: full width leaves", 12.5, "999.9", script({"1234"}), 123.4, true},
      {"number: Del shifts the integer digits", 12.5, "999.9", script({key::kRight, key::kDel, key::kEnter}), 2.5, true},
      {"number: Backspace skips the point", 12.5, "999.9", script({key::kEnd, key::kBackspace, key::kEnter}), 1.5, true},
      {"number: Ctrl-Y", 12.5, "999.9", script({key::kRight, key::kRight, key::ctrl('Y'), key::kEnter}), 1.0, true},
      {"number: Ctrl-U", 12.5, "999.9", script({"99", key::ctrl('U'), key::kEnter}), 12.5, false},
      {"number: Ins after typing", 12.0, "9999", script({"12", key::kHome, key::kIns, "5", key::kEnter}), 512.0, true},
      {"number: percentage", 16.0, "999.99%", script({"7", ".", "25"}), 7.25, true},
      {"number: minus sign", 0.0, "9999", script({"-5", key::kEnter}), -5.0, true},
      {"number: letters refused", 3.0, "99", script({"a1b2"}), 12.0, true},
      {"number: \"@K 999999\"", 4711.0, "@K 999999", script({"12", key::kEnter}), 12.0, true},
      {"number: \"##\"", 5.0, "##", script({"10"}), 10.0, true},
      // Date fields.
      {"date: typing the whole date leaves", Value(base::Date{}), "", script({"311297"}), make_date(1997, 12, 31), true},
      {"date: Right skips the separator", d150397, "", script({key::kRight, key::kRight, "04", key::kEnter}), make_date(1997, 4, 15), true},
      {"date: End and Backspace", d150397, "", script({key::kEnd, key::kBackspace, "98"}), make_date(1998, 3, 15), true},
      {"date: Del inside the day", d150397, "", script({key::kDel, key::kIns, "2", key::kEnter}), make_date(1997, 3, 25), true},
      {"date: Ctrl-Y empties it", d150397, "", script({key::ctrl('Y'), key::kEnter}), Value(base::Date{}), true},
      {"date: Ctrl-U", d150397, "", script({"01", key::ctrl('U'), key::kEnter}), d150397, false},
      {"date: Home", d150397, "", script({key::kEnd, key::kHome, "2", key::kEnter}), make_date(1997, 3, 25), true},
      {"date: Ins within the day", d150397, "", script({key::kIns, "2", key::kEnter}), make_date(1997, 3, 21), true},
      {"date: impossible dates stay, with no message", d150397, "", script({"310296", "28", key::kEnter}), make_date(1996, 2, 28), true},
      {"date: a half date stays too", d150397, "", script({key::ctrl('Y'), "12", key::kEnter, key::ctrl('Y'), key::kEnter}), Value(base::Date{}), true},
      // Logical fields.
      {"logical: \"Y\" picture", false, "Y", script({"s", "y"}), true, true},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh Rig for each case matters because insert mode lives in the Session: a case that
    // presses Ins would otherwise leave the following ones inserting.
    Rig r;
    r.keys(c.keys);
    Value v = c.start;
    // Declared outside the assertion because the call is made inside the macro's own block.
    bool updated = false;
    // A form that still wants a key after its script throws ScriptExhausted, so this catches a
    // field that failed to leave.
    ASSERT_NO_THROW(updated = run_alone(r, v, c.picture));
    EXPECT_EQ(v, c.expected);
    EXPECT_EQ(updated, c.updated);
    // The opposite check: a key left over means the form stopped before consuming its script. With
    // the no-throw check above, this pins the end of the form to the last key exactly.
    EXPECT_EQ(r.term.keys_left(), 0u) << "the form ended before its script did";
    EXPECT_EQ(r.s.screen().cursor_row(), 23);
    EXPECT_EQ(r.s.screen().cursor_col(), 0);
  }
}

// A half-typed date can be abandoned with Esc only: it never reaches the variable.
TEST(FormFieldTest, HalfDateIsRefusedUntilEsc) {
  Rig r;
  Value v = make_date(1997, 3, 15);
  // Ctrl-Y empties the date and "12" fills the day alone. Enter, PgDn and Down must each leave the
  // cursor in the field, so that Esc is the key that finally ends the form.
  r.keys(script({key::ctrl('Y'), "12", key::kEnter, key::kPgDn, key::kDown, key::kEsc}));
  EXPECT_FALSE(run_alone(r, v, ""));
  EXPECT_EQ(v, Value(make_date(1997, 3, 15)));
  // Had PgDn ended the form on the half date, Down and Esc would still be queued here.
  EXPECT_EQ(r.term.keys_left(), 0u);
}

struct ShowCase {
  const char* what;
  Value value;
  const char* picture;
  // Its length also sets how many columns are compared on the screen, so the padding blanks count.
  const char* shown;
};

// Nothing is read here: GET alone draws the field. A number without picture takes ten columns, so
// 12 is preceded by eight blanks, and 1e20, with 21 digits, fills the ten with asterisks instead
// of showing a truncated number.
TEST(FormFieldTest, ShownFromTheValue) {
  const std::vector<ShowCase> cases = {
      {"text takes its width", "Juan  ", "", "Juan  "},
      {"@! shows upper case", "juan", "@!", "JUAN"},
      {"scrolling shows its columns", "ABCDEFGHIJ", "@S5", "ABCDE"},
      {"number right-aligned", 45.0, "99999", "   45"},
      {"fixed decimals", 7.5, "999.99", "  7.50"},
      {"percentage", 16.0, "999.99%", " 16.00%"},
      {"number without picture", 12.0, "", "        12"},
      {"whole number too big for ten digits", 1e20, "", "**********"},
      {"date", make_date(1997, 1, 31), "", "31-01-97"},
      {"empty date", Value(base::Date{}), "", "  -  -  "},
      {"logical", true, "", "T"},
  };
  for (const ShowCase& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    Value v = c.value;
    ui::GetField& f = ui::GET(r.s, 3, 4, v, "X", c.picture);
    EXPECT_EQ(f.display_text(), c.shown);
    // Uses the session's screen rather than seen(), because no wait for a key has presented
    // anything yet.
    EXPECT_EQ(r.s.screen().text_at(3, 4, static_cast<int>(std::string_view(c.shown).size())), c.shown);
  }
}

// A number is typed from the left and shown right-aligned once the field is left.
TEST(FormFieldTest, NumberTypedFromTheLeftShownRightAligned) {
  {
    Rig r;
    Value v = 123.0;
    // There is no Enter, so the reader is stopped while the field is still being edited. The throw
    // is the expected way out, and the presented screen keeps the unfinished buffer.
    r.keys(script({"45"}));
    ui::GET(r.s, 5, 10, v, "XN", "99999");
    EXPECT_THROW(ui::READ(r.s), console::ScriptExhausted);
    // The 4 cleared the old 123, and the digits then went in from the first column.
    EXPECT_EQ(r.seen(5, 10, 5), "45   ");
  }
  Rig r;
  Value v = 123.0;
  r.keys(script({"45", key::kEnter}));
  run_alone(r, v, "99999");
  // The right-aligned text is drawn when the field is left, after the last wait for a key, so it
  // is read from the session's screen.
  EXPECT_EQ(r.s.screen().text_at(5, 10, 5), "   45");
}

// While a scrolling field is edited its window follows the cursor.
TEST(FormFieldTest, ScrollingWindowFollowsTheCursor) {
  Rig r;
  Value v = "ABCDEFGHIJ";
  // After these keys the cursor is on the last of ten positions, index 9. Five columns are
  // visible, so the window starts at index 5 and shows F to J.
  r.keys(script({key::kEnd, key::kEnd}));
  ui::GET(r.s, 3, 4, v, "X", "@S5");
  EXPECT_THROW(ui::READ(r.s), console::ScriptExhausted);
  // Six columns are read although the window has five: the blank proves that nothing is drawn
  // beyond the window.
  EXPECT_EQ(r.seen(3, 4, 6), "FGHIJ ");
  // The field starts in column 4, and index 9 minus the window start 5 gives 4 columns more.
  EXPECT_EQ(r.term.presented().cursor_col(), 4 + 4);
}

// --- the form -------------------------------------------------------------------------------

class FormTest : public ::testing::Test {
 protected:
  // Fields A, B, C (three characters wide) on rows 5, 6, 7.
  void place(ui::Validation va = {}, ui::Validation vb = {}, ui::Validation vc = {}) {
    // The fields are bound to the fixture's own values, so results can be read from a, b and c
    // after the form. READ empties GETLIST, which lets a test call place() again for a second
    // form.
    ui::GET(r.s, 5, 10, a, "XA", "", std::move(va));
    ui::GET(r.s, 6, 10, b, "XB", "", std::move(vb));
    ui::GET(r.s, 7, 10, c, "XC", "", std::move(vc));
  }
  // Meant for forms that end by themselves; a script that runs dry throws out of READ before the
  // checks below. Tests that expect this call READ directly.
  bool run(std::initializer_list<K> steps) {
    r.keys(script(steps));
    bool result = ui::READ(r.s);
    EXPECT_EQ(r.term.keys_left(), 0u) << "the form ended before its script did";
    EXPECT_EQ(r.s.screen().cursor_row(), 23);
    EXPECT_EQ(r.s.screen().cursor_col(), 0);
    return result;
  }
  Rig r;
  Value a = "aaa", b = "bbb", c = "ccc";
};

TEST_F(FormTest, FullWidthMovesOnWithoutEnter) {
  place();
  // The third letter fills A and moves to B with no Enter, so "q" lands on B's first position. The
  // two Enters leave B and then C, the last field.
  EXPECT_TRUE(run({"xyz", "q", key::kEnter, key::kEnter}));
  EXPECT_EQ(a, Value("xyz"));
  EXPECT_EQ(b, Value("qbb"));
  EXPECT_EQ(c, Value("ccc"));
}

TEST_F(FormTest, EscKeepsStoredFieldsAndUndoesTheCurrentOne) {
  place();
  // The result is true because A was stored before Esc; the two letters typed into B are undone
  // and do not count.
  EXPECT_TRUE(run({"x", key::kEnter, "yy", key::kEsc}));
  EXPECT_EQ(a, Value("xaa"));
  EXPECT_EQ(b, Value("bbb"));
}

TEST_F(FormTest, EscBeforeAnythingStoredReturnsFalse) {
  place();
  EXPECT_FALSE(run({key::kEnter, "yy", key::kEsc}));
  EXPECT_EQ(a, Value("aaa"));
  EXPECT_EQ(b, Value("bbb"));
  // The key that ended the form can still be asked for afterwards, which lets a caller tell an
  // abandoned form from a completed one.
  EXPECT_EQ(r.s.keyboard().last_key(), key::kEsc);
}

TEST_F(FormTest, PgDnOnAFailingValidationDoesNotEndTheForm) {
  int calls = 0;
  // Refuses while the value still starts with 'a'. Two PgDn are refused, then "z" overwrites the
  // first position and the third PgDn passes with "zaa".
  place([&](const Value& v, bool) {
    ++calls;
    return v.text()[0] != 'a';
  });
  EXPECT_TRUE(run({key::kPgDn, key::kPgDn, "z", key::kPgDn}));
  // One call per attempt: neither a refusal nor the end of the form may run the validation again.
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(a, Value("zaa"));
}

TEST_F(FormTest, ValidationGetsTheStoredValueAndWhetherItChanged) {
  // Copies are kept because the fields go on changing the values after the validation returns.
  std::vector<std::pair<Value, bool>> seen;
  auto record = [&](const Value& v, bool changed) {
    seen.emplace_back(v, changed);
    return true;
  };
  place(record, record);
  // Esc is pressed in C, which has no validation, so exactly two calls are recorded.
  EXPECT_TRUE(run({key::kEnter, "B", key::kEnter, key::kEsc}));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(Value("aaa"), false));
  // The value passed is already the complete stored text, "Bbb", not just the letter typed.
  EXPECT_EQ(seen[1], std::make_pair(Value("Bbb"), true));
}

struct MoveCase {
  const char* what;
  std::vector<int> keys;
  const char* a;
  const char* b;
  const char* c;
};

// Field movement: each script types a mark where the cursor lands.
TEST(FormMoveTest, KeysThatLeaveAField) {
  const std::vector<MoveCase> cases = {
      {"Up goes back", script({key::kEnter, key::kUp, "1", key::kPgDn}), "1aa", "bbb", "ccc"},
      {"Up on the first field stays", script({key::kUp, "1", key::kPgDn}), "1aa", "bbb", "ccc"},
      {"Ctrl-Z goes back", script({key::kEnter, key::ctrl('Z'), "1", key::kPgDn}), "1aa", "bbb", "ccc"},
      {"Ctrl-Z on the first field stays", script({key::ctrl('Z'), "1", key::kPgDn}), "1aa", "bbb", "ccc"},
      {"Down goes on", script({key::kDown, "1", key::kPgDn}), "aaa", "1bb", "ccc"},
      {"Ctrl-B as Down", script({key::ctrl('B'), "1", key::kPgDn}), "aaa", "1bb", "ccc"},
      {"Down on the last field stays", script({key::kDown, key::kDown, key::kDown, "1", key::kPgDn}), "aaa", "bbb", "1cc"},
      {"Enter on the last field ends", script({key::kEnter, key::kEnter, "1", key::kEnter}), "aaa", "bbb", "1cc"},
      {"Ctrl-Home goes to the first", script({key::kDown, key::kDown, key::kCtrlHome, "1", key::kPgDn}), "1aa", "bbb", "ccc"},
      {"PgUp ends", script({"1", key::kPgUp}), "1aa", "bbb", "ccc"},
      {"Ctrl-W ends", script({key::kDown, "1", key::kCtrlW}), "aaa", "1bb", "ccc"},
      {"typing past the last field's end ends", script({key::kDown, key::kDown, "123"}), "aaa", "bbb", "123"},
  };
  for (const MoveCase& m : cases) {
    SCOPED_TRACE(m.what);
    Rig r;
    Value a = "aaa", b = "bbb", c = "ccc";
    ui::GET(r.s, 5, 10, a, "XA");
    ui::GET(r.s, 6, 10, b, "XB");
    ui::GET(r.s, 7, 10, c, "XC");
    r.keys(m.keys);
    // Guards the rows that must end by themselves; a movement key that wrongly ended the form
    // shows up as leftover keys below.
    ASSERT_NO_THROW(ui::READ(r.s));
    EXPECT_EQ(r.term.keys_left(), 0u);
    EXPECT_EQ(a, Value(m.a));
    EXPECT_EQ(b, Value(m.b));
    EXPECT_EQ(c, Value(m.c));
  }
}

TEST_F(FormTest, UpLeavesWithoutValidationButStores) {
  int calls = 0;
  place({}, [&](const Value&, bool) {
    ++calls;
    return false;
  });
  // B refuses everything; Up still leaves it (storing), Ctrl-Z and Enter do not.
  EXPECT_TRUE(run({key::kEnter, "z", key::ctrl('Z'), key::kEnter, key::kUp, "q", key::kEsc}));
  // The two calls come from Ctrl-Z and Enter; a third would mean that Up had validated.
  EXPECT_EQ(calls, 2);
  // The "q" went into A, which shows that Up did move there, and Esc then undid it.
  EXPECT_EQ(a, Value("aaa"));
  // Ctrl-Z stored the buffer before B's validation refused it, and the refusal does not take the
  // stored value back.
  EXPECT_EQ(b, Value("zbb"));
}

TEST_F(FormTest, UpdatedFlagIsRestoredAfterEachValidation) {
  // A's validation runs a form of its own that stores a value, and marks the reader
  // updated; the outer form stored nothing and says so.
  Value inner = "i";
  place([&](const Value&, bool) {
    ui::GET(r.s, 10, 10, inner, "XI");
    // The inner field is one character wide, so this single stuffed key fills it and ends the
    // inner form without an Enter.
    r.s.keyboard().stuff('j');
    EXPECT_TRUE(ui::READ(r.s));
    // Set on top of what the inner form did, so that the outer form must restore its own flag
    // whatever the validation leaves in it.
    r.s.form.updated = true;
    return true;
  });
  // Enter leaves A through the validation and PgDn ends the form from B. Neither outer field was
  // edited, so the result must be false.
  EXPECT_FALSE(run({key::kEnter, key::kPgDn}));
  EXPECT_EQ(inner, Value("j"));
}

TEST_F(FormTest, HotKeyRunsAFormOfItsOwn) {
  Value inner = "i";
  ui::JSETKEY(r.s, key::kF5, [&](const console::HotKeyContext&) {
    ui::GET(r.s, 10, 10, inner, "XI");
    // Placing a field does not change the variable being read; only running the inner form does.
    // The check after the inner READ shows that the outer name comes back.
    EXPECT_EQ(ui::READVAR(r.s), "XB");
    EXPECT_TRUE(ui::READ(r.s));
    EXPECT_EQ(ui::READVAR(r.s), "XB");
  });
  place();
  // Enter, F5 (inner form: "j"), then on in B and C.
  EXPECT_TRUE(run({key::kEnter, key::kF5, "j", "x", key::kEnter, "y", key::kEnter}));
  // The "j" of the script was taken by the inner form, and the "x" after it by B again.
  EXPECT_EQ(inner, Value("j"));
  EXPECT_EQ(b, Value("xbb"));
  EXPECT_EQ(c, Value("ycc"));
}

TEST_F(FormTest, EmptyFormEndsAtOnce) {
  // No field is placed and no key is queued, so any wait for a key would throw. The cursor must
  // still be parked at row 23, column 0.
  EXPECT_FALSE(run({}));
}

TEST_F(FormTest, ColoursOfTheActiveAndTheOtherFields) {
  // The first pair is the standard colour and the second the enhanced one.
  r.s.screen().set_color("R/W,W+/B");
  place();
  // Changed after placing, to prove that a field keeps the colours it was placed with: a field
  // drawn in W/N would fail below.
  r.s.screen().set_color("W/N");
  EXPECT_EQ(r.s.screen().cell(5, 10).attr, pair("R/W"));
  r.keys(script({key::kDown}));
  // The keys run out while the reader waits in B, which leaves the presented screen showing an
  // active field.
  EXPECT_THROW(ui::READ(r.s), console::ScriptExhausted);
  // Waiting in B: B enhanced, A and C standard; the cursor at B's start.
  EXPECT_EQ(r.seen_attr(6, 10), pair("W+/B"));
  // B's last column: the enhanced colour covers the whole field, not just the cursor's cell.
  EXPECT_EQ(r.seen_attr(6, 12), pair("W+/B"));
  EXPECT_EQ(r.seen_attr(5, 10), pair("R/W"));
  EXPECT_EQ(r.seen_attr(7, 10), pair("R/W"));
  EXPECT_EQ(r.term.presented().cursor_row(), 6);
  EXPECT_EQ(r.term.presented().cursor_col(), 10);
}

TEST_F(FormTest, InsertModeIsProgramWideAndPersists) {
  // The trailing blank leaves room for one insertion: "x" before "ab " gives "xab", and just the
  // blank is pushed out.
  a = "ab ", b = "cd ", c = "ef ";
  ui::GET(r.s, 5, 10, a, "XA");
  EXPECT_TRUE(run({key::kIns, "x", key::kEnter}));
  EXPECT_EQ(a, Value("xab"));
  ui::GET(r.s, 5, 10, b, "XB");
  // No Ins here: "ycd" is possible only if the mode set in the previous form is still on.
  // Overwriting would give "yd ".
  EXPECT_TRUE(run({"y", key::kEnter}));
  EXPECT_EQ(b, Value("ycd"));
  EXPECT_TRUE(r.s.form.insert_mode);
  ui::GET(r.s, 5, 10, c, "XC");
  // This second Ins switches back to overwriting, so "z" replaces the "e".
  EXPECT_TRUE(run({key::kIns, "z", key::kEnter}));
  EXPECT_EQ(c, Value("zf "));
  EXPECT_FALSE(r.s.form.insert_mode);
}

// Pre-conditions: A, C and E are skipped; the script marks where the cursor lands.
TEST(FormPreConditionTest, SkipsForwardAndBackward) {
  Rig r;
  std::vector<Value> v = {"aaa", "bbb", "ccc", "ddd", "eee"};
  const char* names[] = {"XA", "XB", "XC", "XD", "XE"};
  for (int i = 0; i < 5; ++i) {
    ui::PreCondition when;
    // The even indexes are A, C and E. For B and D the function stays empty, which lets the field
    // be entered unconditionally.
    if (i % 2 == 0) when = [] { return false; };
    ui::GET(r.s, 5 + i, 10, v[static_cast<std::size_t>(i)], names[i], "", {}, when);
  }
  r.keys(script({"1",                        // starts on B (A skipped)
                 key::kUp, "2",              // before the first: back on B
                 key::kDown, "3",            // C skipped: D
                 key::kDown, "4",            // past the last: back on D
                 key::kUp, "5",              // C skipped: B
                 key::kCtrlHome, "6",        // A skipped: B
                 key::kEnter, key::kEnter}));  // D, then the end (E is skipped)
  EXPECT_TRUE(ui::READ(r.s));
  EXPECT_EQ(r.term.keys_left(), 0u);
  // Each entry starts at the field's first position, so later marks replace earlier ones: 1, 2, 5
  // and 6 all land on B and leave "6bb", while 3 and 4 land on D and leave "4dd". An untouched A,
  // C and E show that no mark fell on a skipped field.
  EXPECT_EQ(v, (std::vector<Value>{"aaa", "6bb", "ccc", "4dd", "eee"}));
}

TEST(FormPreConditionTest, EveryFieldSkippedEndsTheForm) {
  Rig r;
  Value a = "a", b = "b";
  int asked = 0;
  auto no = [&] {
    ++asked;
    return false;
  };
  ui::GET(r.s, 5, 10, a, "XA", "", {}, no);
  ui::GET(r.s, 6, 10, b, "XB", "", {}, no);
  // With no keys queued, returning at all proves that the reader neither waited in a skipped field
  // nor went on searching forever.
  EXPECT_FALSE(ui::READ(r.s));
  // Both fields must have been asked; the search may ask them more than once, so the exact count
  // is left open.
  EXPECT_GE(asked, 2);
  EXPECT_EQ(r.s.screen().cursor_row(), 23);
}

TEST(FormPreConditionTest, NamesTheFieldWhileAsking) {
  Rig r;
  Value a = "a";
  std::string name;
  ui::GET(r.s, 5, 10, a, "XA", "", {}, [&] {
    // Read from inside the pre-condition, before the field is entered: a condition shared by
    // several fields can tell which one is being asked about.
    name = ui::READVAR(r.s);
    return true;
  });
  r.keys({key::kEnter});
  ui::READ(r.s);
  EXPECT_EQ(name, "XA");
  EXPECT_EQ(ui::READVAR(r.s), "");
}

// --- hot keys and the function-key convention ---------------------------------------------

TEST_F(FormTest, HotKeyStoresCallsWithTheCallerAndRedisplays) {
  console::HotKeyContext got;
  Value seen_value;
  ui::JSETKEY(r.s, key::kF5, [&](const console::HotKeyContext& ctx) {
    got = ctx;
    // Taken before the handler changes b, so it shows what the reader had stored by the time the
    // handler ran.
    seen_value = b;
    // Written straight to the variable, behind the reader's back. The field must pick it up from
    // the value when the handler returns.
    b = Value("NEW");
  });
  // The two frames imitate a menu calling a screen routine. The form runs in GET_CLIE, so the
  // handler must be given CON_CLIE, one level further out.
  ui::RoutineFrame menu(r.s, "CON_CLIE");
  {
    ui::RoutineFrame screen(r.s, "GET_CLIE");
    place();
    r.keys(script({key::kEnter, "x", key::kF5}));
    // After F5 the reader waits in B again and finds no key; that wait presents the redisplayed
    // field.
    EXPECT_THROW(ui::READ(r.s), console::ScriptExhausted);
    EXPECT_EQ(r.seen(6, 10, 3), "NEW");
    EXPECT_EQ(got.procedure, "CON_CLIE");
    // Level 1 is the caller of the current routine, so this must be asked while the inner frame
    // still exists.
    EXPECT_EQ(got.line, ui::PROCLINE(r.s, 1));
    EXPECT_EQ(got.variable, "XB");
    EXPECT_EQ(got.key, key::kF5);
    EXPECT_EQ(seen_value, Value("xbb"));
  }
  // Leaving the block removed the GET_CLIE frame, so CON_CLIE is now level 0 and nothing lies
  // beyond it.
  EXPECT_EQ(ui::PROCNAME(r.s, 0), "CON_CLIE");
  EXPECT_EQ(ui::PROCNAME(r.s, 1), "");
}

TEST_F(FormTest, HotKeyCanEndTheForm) {
  int validations = 0;
  // Counts and accepts, so the count alone reveals whether a validation ran.
  auto count = [&](const Value&, bool) { return ++validations > 0; };
  ui::JSETKEY(r.s, key::kF5, [&](const console::HotKeyContext&) { ui::request_form_end(r.s); });
  place(count, count, count);
  // The result is true although the form was cut short: "q" was stored before the handler ran.
  EXPECT_TRUE(run({"q", key::kF5}));
  EXPECT_EQ(validations, 0);
  EXPECT_EQ(a, Value("qaa"));
  // The request ends that form only.
  place();
  // A request still pending would end this form before it took the PgDn, and run() would report
  // the leftover key.
  EXPECT_FALSE(run({key::kPgDn}));
}

TEST_F(FormTest, EscAfterAHotKeyStoreRestoresTheField) {
  // F5 is bound only so that pressing it makes the reader store the field in mid-edit.
  ui::JSETKEY(r.s, key::kF5, ui::NADA);
  place();
  // The store made by F5 does not move the undo point: Esc goes back to the value A had when it
  // took the focus.
  run({"zz", key::kF5, key::kEsc});
  EXPECT_EQ(a, Value("aaa"));
}

TEST_F(FormTest, F1TypesEnterAndCodeOneForTheValidation) {
  std::vector<int> look_ups;
  // The numbers pick the function keys, here F1 and F10. The call without a list further down
  // releases them again.
  ui::FUNCION(r.s, {1, 10});
  place([&](const Value&, bool) {
    console::Keyboard& kb = r.s.keyboard();
    // The request is recognised by both keys together: Enter has just been read and code 1 is
    // still waiting. next_key() only looks, so an ordinary Enter does not lose the key behind it.
    if (kb.last_key() == key::kEnter && kb.next_key() == 1) {
      // Left in the keyboard, the code would be read by the field as the next key typed.
      kb.inkey();  // takes the request
      look_ups.push_back(1);
      return false;  // the list was shown; stay in the field
    }
    return true;
  });
  // F1 gives one look-up and stays in A, Enter then passes the validation and goes to B, and F10
  // ends the form there. No value was edited, so the result is false.
  EXPECT_FALSE(run({key::kF1, key::kEnter, key::kF10}));
  ui::FUNCION(r.s);
  EXPECT_EQ(look_ups, std::vector<int>{1});
  EXPECT_EQ(ui::ULTIMATEC(r.s), 10);
  // The bindings belong to the keyboard and would outlive the form, so releasing them is checked
  // separately.
  EXPECT_FALSE(r.s.keyboard().is_bound(key::kF1));
  EXPECT_FALSE(r.s.keyboard().is_bound(key::kF10));
}

TEST_F(FormTest, F10EndsAfterValidationAndEscGives27) {
  ui::FUNCION(r.s, {1, 10});
  int calls = 0;
  place([&](const Value&, bool) { return ++calls > 0; });
  EXPECT_TRUE(run({"x", key::kF10}));
  // F10 goes through the validation once, unlike a hot key that calls request_form_end().
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(ui::ESTECESP(r.s));
  EXPECT_EQ(ui::ULTIMATEC(r.s), 10);
  place();
  // The function keys are still bound here, so the 27 below replaces the 10 left by the previous
  // form.
  EXPECT_FALSE(run({key::kEsc}));
  EXPECT_EQ(ui::ULTIMATEC(r.s), 27);
  ui::FUNCION(r.s);
}

// --- a refused value --------------------------------------------------------------------
//
// The fields of the screens with the same pictures and validations: after a refused value
// the field is edited afresh, and the number read is the one the field shows.

// The delivery-note number ("999999"): 0 is refused with the error box, then 12 is typed.
TEST(RefusedValueTest, NumberRefusedAsNullThenTypedAgain) {
  Rig r;
  // Must be on before the form runs, because the checks below look back at screens that have since
  // been overwritten.
  r.term.keep_shots();
  Value number = 0.0;
  ui::GET(r.s, 3, 13, number, "XNUMALB", "999999", [&](const Value& v, bool) {
    if (v.number() == 0) return ui::ZOLERRORB(r.s, "El número no puede ser nulo"_cp);
    return true;
  });
  r.keys(script({"0", key::kEnter, key::kEnter /* closes the box */, "12", key::kEnter}));
  EXPECT_TRUE(ui::READ(r.s));
  EXPECT_TRUE(r.term.ever_seen(-1, "El número no puede ser nulo"));
  // Before the last Enter the field held what was typed, from its first position.
  EXPECT_EQ(base::cp850_glyphs_to_utf8(r.term.shot(-1).text_at(3, 13, 6)), "12    ");
  EXPECT_EQ(number, Value(12.0));
  // Once left, the field shows the number from its value again, now right-aligned in six columns.
  EXPECT_EQ(r.s.screen().text_at(3, 13, 6), "    12");
}

// The printer number ("99"): 2 is refused as duplicated, then 7.
TEST(RefusedValueTest, NumberRefusedAsDuplicatedThenAnother) {
  Rig r;
  Value number = 0.0;
  std::vector<double> seen;
  ui::GET(r.s, 7, 18, number, "XNUMERO", "99", [&](const Value& v, bool) {
    seen.push_back(v.number());
    if (v.number() == 2) return ui::ZOLERRORB(r.s, "El código está duplicado."_cp);
    return true;
  });
  // The second Enter closes the error box and never reaches the field, which is why the validation
  // sees just 2 and 7.
  r.keys(script({"2", key::kEnter, key::kEnter, "7", key::kEnter}));
  EXPECT_TRUE(ui::READ(r.s));
  EXPECT_EQ(number, Value(7.0));
  EXPECT_EQ(seen, (std::vector<double>{2, 7}));
}

// The printer type ("99") with its F1 list: a refused 7, then the list's choice, which types
// " 4" into the field.
TEST(RefusedValueTest, ChoiceOfTheListAfterARefusedValue) {
  Rig r;
  Value type = 1.0;
  const std::vector<std::string> types = {"1. Uno", "2. Dos", "3. Tres", "4. Cuatro", "5. Cinco"};
  ui::FUNCION(r.s, {1, 10});
  ui::GET(r.s, 12, 37, type, "XTIPO", "99", [&](const Value& v, bool) {
    console::Keyboard& kb = r.s.keyboard();
    if (kb.last_key() == key::kEnter && kb.next_key() == ui::kLookupRequest) {
      // Removed before the list opens, since the list reads its keys from the same keyboard.
      kb.inkey();
      const int choice = ui::ZOLPICK(r.s, 10, 22, 20, 58, types, 1, "Elija un tipo:");
      // The choice is typed through the keyboard instead of assigned to the variable, so it passes
      // through the field's normal editing. A choice of 4 becomes " 4", two characters for the
      // two-digit picture.
      if (choice > 0) kb.stuff_text(base::str(choice, 2));
      // Refusing keeps the cursor in the field, which then receives the typed choice.
      return false;
    }
    if (v.number() >= 1 && v.number() <= 5) return true;
    return ui::ZOLERRORB(r.s, "El tipo de impresora no es válido."_cp);
  });
  r.keys(script({"7", key::kEnter}));
  r.term.timeout();  // the box comes up before the next key is typed
  // Enter closes the error box and F1 asks for the list, which starts on entry 1; three Downs
  // reach entry 4, and Enter takes it.
  r.keys(script({key::kEnter, key::kF1, key::kDown, key::kDown, key::kDown, key::kEnter}));
  r.term.timeout();
  r.keys(script({key::kEnter}));
  EXPECT_TRUE(ui::READ(r.s));
  ui::FUNCION(r.s);
  EXPECT_EQ(type, Value(4.0));
  EXPECT_EQ(r.term.keys_left(), 0u);
}

// A quantity ("99999.99") edited with Del and then 7 is 7, the number the field shows
// before the blank, not 78.
TEST(RefusedValueTest, QuantityEditedWithDelReadsAsShown) {
  Rig r;
  r.term.keep_shots();
  Value quantity = 8.0;
  ui::GET(r.s, 11, 44, quantity, "XCANTIDAD", "99999.99");
  // The buffer starts as "    8.00". Del at the first position shifts the integer digits left,
  // giving "   8 .00", and "7" then overwrites the first blank.
  r.keys(script({key::kDel, "7", key::kEnter}));
  EXPECT_TRUE(ui::READ(r.s));
  EXPECT_EQ(base::cp850_glyphs_to_utf8(r.term.shot(-1).text_at(11, 44, 8)), "7  8 .00");
  // Reading stops at the blank after the 7, so the 8 that is still visible behind it does not join
  // the number.
  EXPECT_EQ(quantity, Value(7.0));
  EXPECT_EQ(r.s.screen().text_at(11, 44, 8), "    7.00");
}

// After a refused value, Esc still puts back the value the field had on entry, and the
// validation hears that the field was changed even when the user only presses Enter again.
TEST(RefusedValueTest, UndoGoesBackToTheValueOnEntry) {
  Rig r;
  Value n = 5.0;
  std::vector<bool> changed;
  ui::GET(r.s, 3, 3, n, "XN", "99", [&](const Value& v, bool ch) {
    changed.push_back(ch);
    return v.number() != 9;
  });
  // The 9 is refused twice, the second time without any typing in between, and then Esc leaves.
  r.keys(script({"9", key::kEnter, key::kEnter, key::kEsc}));
  ui::READ(r.s);
  EXPECT_EQ(n, Value(5.0));
  // The second true comes from the earlier store, not from the buffer: editing afresh resets the
  // buffer but does not forget that the field was changed since it took the focus.
  EXPECT_EQ(changed, (std::vector<bool>{true, true}));
}

// --- placing fields ---------------------------------------------------------------------

TEST(FormPlaceTest, SayGetPlacesTheFieldAfterItsLabel) {
  Rig r;
  Value cuenta("4300001");
  Value nombre("JUAN");
  ui::GetField& f = ui::SAY_GET(r.s, 4, 2, "Código:"_cp, cuenta, "XCUENTA", "@!");
  // The label starts in column 2 and takes 7 columns, "ó" counting as one, and one blank column
  // separates it from the field: column 10.
  EXPECT_EQ(f.col(), 2 + 7 + 1);
  // Seven columns of label, one blank and seven of value make the 15 that are read.
  EXPECT_EQ(r.s.screen().text_at(4, 2, 15), "Código: 4300001"_cp);
  ui::GET(r.s, 5, 2, nombre, "XNOMBRE", "@!");
  // Both texts are overwritten in their first position only, so "4300001" becomes "9300001" and
  // "JUAN" becomes "PUAN".
  r.keys(script({"9", key::kEnter, "P", key::kEnter}));
  EXPECT_TRUE(ui::READ(r.s));
  EXPECT_EQ(cuenta, Value("9300001"));
  EXPECT_EQ(nombre, Value("PUAN"));
  EXPECT_TRUE(r.s.form.GETLIST.empty());
}

TEST(FormPlaceTest, NilValueIsRefused) {
  Rig r;
  // A default-constructed Value is nil and gives the field no type to edit, so it is refused on
  // placing, before any form runs.
  Value nil;
  EXPECT_THROW(ui::GET(r.s, 1, 1, nil, "X"), base::RuntimeError);
}

// --- RANGECHECK ---------------------------------------------------------------------------

TEST(RangeCheckTest, BoundsIncluded) {
  struct Case {
    Value v, low, high;
    bool ok;
  };
  // Both bounds are tried as values, and one step outside each: with 5 to 8, the values 5 and 8
  // pass while 4 and 9 fail. Texts and dates go through the same comparison.
  const std::vector<Case> cases = {
      {5.0, 5.0, 8.0, true},   {8.0, 5.0, 8.0, true},  {4.0, 5.0, 8.0, false},
      {9.0, 5.0, 8.0, false},  {0.0, 0.0, 2.0, true},  {"M", "A", "Z", true},
      {make_date(1997, 1, 1), make_date(1996, 1, 1), make_date(1997, 1, 1), true},
      {"5", 5.0, 8.0, false},  // another type is refused, not an error
  };
  for (const Case& c : cases) EXPECT_EQ(ui::RANGECHECK(c.v, true, c.low, c.high), c.ok);
  // As a field's validation: refused silently, the cursor stays.
  Rig r;
  Value n = 7.0;
  ui::GET(r.s, 3, 40, n, "XMAXNIVEL", "9", ui::range_check(5.0, 8.0));
  // The field has one position, so each digit leaves it at once and is validated: 3 is too low, 9
  // too high, and 6 is accepted and ends the form. No Enter or other key is needed in between,
  // because a refusal shows no box and the next digit replaces the refused one.
  r.keys(script({"3", "9", "6"}));
  EXPECT_TRUE(ui::READ(r.s));
  EXPECT_EQ(n, Value(6.0));
  EXPECT_EQ(r.term.keys_left(), 0u);
}

}  // namespace
