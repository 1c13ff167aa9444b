#include "ui/text_view.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/cp850.h"
#include "platform/base/text.h"
#include "platform/base/test_support.h"
#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "platform/os/os.h"
#include "ui/keys.h"
#include "ui/session.h"

namespace {

namespace fs = std::filesystem;
namespace key = console::key;
using namespace base::literals;

class TextViewTest : public ::testing::Test {
 protected:
  TextViewTest() : dir_(tmp_.path()), con_(term_), s_(con_, dir_) { s_.g.S_COLOR = true; }

  // UTF-8 text of the screen as it is now / as the back end last showed it.
  std::string at(int row, int col, int len) const { return term_.text_at(row, col, len); }
  std::string shown(int row, int col, int len) const {
    return base::cp850_glyphs_to_utf8(term_.presented().text_at(row, col, len));
  }
  // A row as shown, without its trailing blanks.
  std::string row(int r) const {
    std::string t = at(r, 0, 80);
    return t.substr(0, t.find_last_not_of(' ') + 1);
  }
  void script(std::initializer_list<int> keys) { term_.keys(keys); }
  // An executable shell script in the data directory.
  void program(const std::string& name, const std::string& body) {
    os::write_text_file(dir_ / name, "#!/bin/sh\n" + body);
    ::chmod((dir_ / name).c_str(), 0755);
  }
  // Edits `text` in the window (5, 5)-(7, 14) with the keys of the script.
  ui::TextViewResult edit(std::string_view text, ui::TextKeyRoutine routine = {}) {
    ui::TextViewOptions o;
    o.editable = true;
    o.key_routine = std::move(routine);
    return ui::edit_text(s_, text, 5, 5, 7, 14, o);
  }

  base::testing::TempDir tmp_{"velmora_text_view"};
  fs::path dir_;
  console::HeadlessBackend term_;
  console::Console con_;
  ui::Session s_;
};

TEST(TextLinesTest, SplitJoinAndTabs) {
  using V = std::vector<std::string>;
  EXPECT_EQ(ui::split_lines(""), V{""});
  EXPECT_EQ(ui::split_lines("a\r\nb\nc\rd\r\n"), (V{"a", "b", "c\rd", ""}));
  EXPECT_EQ(ui::join_lines({"a", "b", ""}), "a\r\nb\r\n");
  EXPECT_EQ(ui::join_lines(ui::split_lines("x\r\n\r\ny")), "x\r\n\r\ny");
  EXPECT_EQ(ui::expand_tabs("\tA", 8), "        A");
  EXPECT_EQ(ui::expand_tabs("1234567\tB\tC", 8), "1234567 B       C");
  EXPECT_EQ(ui::expand_tabs("12345678\t", 8), "12345678        ");
}

// Each case: the text, the keys before Ctrl-W, whether insert mode is on, the text that
// comes back.
struct EditCase {
  const char* name;
  const char* text;
  std::vector<int> keys;
  bool insert;
  std::string expected;
};

TEST_F(TextViewTest, EditingKeys) {
  const std::string long_line(160, 'a');
  const int y = key::ctrl('Y');
  std::vector<int> far_right(200, key::kRight);
  far_right.push_back('x');
  const std::vector<EditCase> cases = {
      {"overwrite", "xyz", {'a', 'b'}, false, "abz"},
      {"insert", "xyz", {'a', 'b'}, true, "abxyz"},
      {"Ins toggles", "xyz", {key::kIns, 'a'}, false, "axyz"},
      {"typing past the end pads", "ab", {key::kEnd, key::kRight, key::kRight, 'x'}, false,
       "ab  x"},
      {"Enter splits", "abcd", {key::kRight, key::kRight, key::kEnter, 'X'}, true,
       "ab\r\nXcd"},
      {"Enter at the end adds a line", "ab", {key::kEnd, key::kEnter, 'c'}, false, "ab\r\nc"},
      {"Backspace deletes", "abcd", {key::kEnd, key::kBackspace, key::kBackspace}, false, "ab"},
      {"Backspace joins", "ab\r\ncd", {key::kDown, key::kBackspace, 'X'}, false, "abXd"},
      {"Del deletes", "abcd", {key::kRight, key::kDel}, false, "acd"},
      {"Del joins", "ab\r\ncd", {key::kEnd, key::kDel}, false, "abcd"},
      {"Del past the end joins padded", "ab\r\ncd", {key::kEnd, key::kRight, key::kDel}, false,
       "ab cd"},
      {"Tab inserts to the stop", "abc", {key::kRight, key::kTab}, true, "a       bc"},
      {"Tab moves in overwrite", "abc", {key::kTab, 'x'}, false, "abc     x"},
      {"Ctrl-Y deletes the line", "a\r\nb\r\nc", {key::kDown, y}, false, "a\r\nc"},
      {"Ctrl-Y on the only line", "abc", {y, 'z'}, false, "z"},
      {"Ctrl-Right word", "uno dos tres", {key::kCtrlRight, 'X'}, false, "uno Xos tres"},
      {"Ctrl-Left word", "uno dos tres", {key::kEnd, key::kCtrlLeft, key::kCtrlLeft, 'X'},
       false, "uno Xos tres"},
      {"words across lines", "uno\r\n  dos", {key::kCtrlRight, 'X'}, false, "uno\r\n  Xos"},
      {"Ctrl-PgDn / Ctrl-PgUp", "a\r\nb\r\nc",
       {key::kCtrlPgDn, 'X', key::kCtrlPgUp, 'Y'}, false, "Y\r\nb\r\ncX"},
      {"line length is a limit", long_line.c_str(), {key::kHome, 'b'}, true, long_line},
      {"cursor stops at the last column", "", far_right, false, std::string(159, ' ') + "x"},
      {"tabs in the text become blanks", "\tz", {key::kEnd, '!'}, false, "        z!"},
      {"CP850 letters", "", {0xA4, 0x82}, false, "\xA4\x82"},
  };
  for (const auto& c : cases) {
    s_.text_view.insert_mode = c.insert;
    for (int k : c.keys) term_.key(k);
    term_.key(key::kCtrlW);
    auto r = edit(c.text);
    EXPECT_TRUE(r.saved) << c.name;
    EXPECT_EQ(r.text, c.expected) << c.name;
    EXPECT_EQ(term_.keys_left(), 0u) << c.name;
  }
  EXPECT_FALSE(s_.text_view.insert_mode);  // the last case left it off
}

// A tab width below 1 counts as 1, for the Tab key as for the tabs of the text.
TEST_F(TextViewTest, TabWidthBelowOneIsOne) {
  ui::TextViewOptions o;
  o.editable = true;
  o.tab_width = 0;
  script({key::kTab, 'x', key::kCtrlW});
  EXPECT_EQ(ui::edit_text(s_, "a\tb", 5, 5, 7, 14, o).text, "axb");
}

TEST_F(TextViewTest, EscGivesBackTheOriginalAndAnUnchangedTextStaysByteForByte) {
  script({'x', key::kEnter, key::kEsc});
  auto r = edit("abc\r\n");
  EXPECT_FALSE(r.saved);
  EXPECT_EQ(r.text, "abc\r\n");

  script({key::kDown, key::kRight, key::kCtrlW});
  r = edit("a\tb\nc");
  EXPECT_TRUE(r.saved);
  EXPECT_EQ(r.text, "a\tb\nc");
}

TEST_F(TextViewTest, WindowFollowsTheCursorBothWays) {
  std::string text;
  for (int i = 0; i < 6; ++i) text += "line" + std::to_string(i) + "-" + std::string(20, 'a' + i) + "\r\n";
  s_.screen().fill(0, 0, 24, 79, '.', 0x07);
  script({key::kDown, key::kDown, key::kDown, key::kDown, key::kEnd});
  EXPECT_THROW(edit(text), console::ScriptExhausted);
  // Three rows of ten columns: lines 2-4 shown, scrolled so that column 26 (after the end of
  // line 4) is the last one.
  EXPECT_EQ(shown(5, 5, 10), "ccccccccc ");
  EXPECT_EQ(shown(7, 5, 10), "eeeeeeeee ");
  EXPECT_EQ(shown(4, 5, 10), "..........");
  EXPECT_EQ(shown(8, 5, 10), "..........");
  EXPECT_EQ(shown(6, 4, 1), ".");
  EXPECT_EQ(shown(6, 15, 1), ".");
  EXPECT_EQ(term_.presented().cursor_row(), 7);
  EXPECT_EQ(term_.presented().cursor_col(), 14);
  EXPECT_TRUE(term_.presented().cursor_visible());
}

TEST_F(TextViewTest, KeyRoutineProtocol) {
  struct Call {
    int mode, line, column, key;
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls;
  std::vector<int> replies;
  auto routine = [&](int mode, int line, int column) {
    calls.push_back({mode, line, column, s_.keyboard().last_key()});
    if (mode == ui::kModeStart || mode == ui::kModeIdle || replies.empty()) return 0;
    int r = replies.front();
    replies.erase(replies.begin());
    return r;
  };
  // F5 unknown (default), then after typing F6 (ignored), F7 taken as Esc.
  replies = {ui::kReplyDefault, ui::kReplyIgnore, 27};
  term_.keys({key::kDown, key::kF5});
  term_.timeout();  // nothing waiting here: an idle call
  term_.keys({'x', key::kF6, key::kF7});
  auto r = edit("a\r\nb", routine);
  EXPECT_FALSE(r.saved);
  EXPECT_EQ(r.text, "a\r\nb");
  const std::vector<Call> expected = {
      {ui::kModeStart, 1, 0, 0},
      {ui::kModeKey, 2, 0, key::kF5},
      {ui::kModeIdle, 2, 0, key::kF5},
      {ui::kModeKeyChanged, 2, 1, key::kF6},
      {ui::kModeKeyChanged, 2, 1, key::kF7},
  };
  EXPECT_EQ(calls, expected);

  // A reply of 23 ends saving; 33 takes the key as a character.
  calls.clear();
  replies = {ui::kReplyData, 23};
  term_.keys({key::kF5, 0xB0, key::kF2});  // F5 is not a character: nothing typed
  r = edit("", routine);
  EXPECT_TRUE(r.saved);
  EXPECT_EQ(r.text, "\xB0");
}

TEST_F(TextViewTest, FunctionKeyOfAFormEndsTheEditAndTellsWhichKey) {
  ui::FUNCION(s_, {5, 6, 10});
  script({'h', key::kF10});
  auto r = edit("");
  EXPECT_TRUE(r.saved);
  EXPECT_EQ(r.text, "h");
  EXPECT_EQ(ui::ULTIMATEC(s_), 10);
  ui::FUNCION(s_);
}

// --- the listing viewer -------------------------------------------------------------------

class ShowTest : public TextViewTest {
 protected:
  void SetUp() override {
    std::string text;
    for (int i = 1; i <= 30; ++i) {
      std::string line = "L" + std::to_string(i) + "\t|";
      line += std::string(70, '-') + "[80]" + std::string(20, '=') + "END" + std::to_string(i);
      text += line + "\r\n";
    }
    os::write_text_file(dir_ / "TMP.0", text);
  }
};

TEST_F(ShowTest, ScreenTextsAndTheFileInItsWindow) {
  script({key::kEsc});
  EXPECT_TRUE(ui::ZOLSHOW(s_, "TMP.0"));
  EXPECT_EQ(at(0, 0, 80),
            "Consulte listado con teclas de edición. Pulse <ESC> para salir.                 ");
  EXPECT_EQ(row(23),
            "<Flechas> Desplaza texto  <Inicio>/<Fin> Inicio o Fin de línea   <ESC> Termina");
  EXPECT_EQ(row(24), " <RePág>/<AvPág> Página Ant/Sig   <F1> Ayuda");
  EXPECT_EQ(at(1, 0, 2), "╔═");
  EXPECT_EQ(at(2, 0, 12), "║L1      |--");
  EXPECT_EQ(at(2, 79, 1), "║");
  EXPECT_EQ(at(21, 1, 4), "L20 ");
  EXPECT_EQ(at(22, 1, 2), "══");
  const auto entry1 = *console::parse_color_pair("W/B");
  const auto entry6 = *console::parse_color_pair("G/N");
  EXPECT_EQ(term_.attr_at(2, 1), entry1);
  EXPECT_EQ(term_.attr_at(21, 78), entry1);
  EXPECT_EQ(term_.attr_at(0, 0), entry6);
  EXPECT_EQ(term_.attr_at(23, 0), entry6);
  EXPECT_TRUE(s_.screen().cursor_visible());  // hidden while viewing, shown again
}

TEST_F(ShowTest, ScrollsRightPastColumn78AndDownPastRow21) {
  script({key::kDown, key::kDown, key::kEsc});
  ui::ZOLSHOW(s_, "TMP.0");
  EXPECT_EQ(at(2, 1, 3), "L3 ");
  EXPECT_EQ(at(21, 1, 4), "L22 ");
  // Three columns right: the tab still ends at column 8 of the text.
  script({key::kRight, key::kRight, key::kRight, key::kEsc});
  ui::ZOLSHOW(s_, "TMP.0");
  EXPECT_EQ(at(2, 1, 8), "     |--");
  EXPECT_EQ(at(2, 76, 3), "-[8");
  // End brings the end of the longest line in the window to its right edge; PgDn shows the
  // next window, which ends with the empty line after the last CR LF.
  script({key::kEnd, key::kPgDn, key::kEsc});
  ui::ZOLSHOW(s_, "TMP.0");
  EXPECT_EQ(at(2, 74, 5), "END12");
  EXPECT_EQ(at(20, 74, 5), "END30");
  EXPECT_EQ(at(21, 1, 78), std::string(78, ' '));
  EXPECT_EQ(at(2, 46, 10), "----[80]==");
  // Ctrl-PgDn: the last window; Up: one line back; Home: the left edge.
  script({key::kEnd, key::kCtrlPgDn, key::kUp, key::kHome, key::kEsc});
  ui::ZOLSHOW(s_, "TMP.0");
  EXPECT_EQ(at(2, 1, 4), "L11 ");
  EXPECT_EQ(at(21, 1, 4), "L30 ");
}

// A listing of two pages as the printing writes it: the page ends with a form feed and a
// carriage return, the next page's first row follows.  The viewer starts the new page on a
// new line; no control character shows as a glyph.
TEST_F(ShowTest, APageBreakStartsANewLineAndShowsNoGlyph) {
  os::write_text_file(dir_ / "TMP.0", "PAGINA 1\r\nFIN 1\f\rPAGINA 2\r\n\r\nFIN 2\f\r\nFINAL\f\r");
  script({key::kEsc});
  ui::ZOLSHOW(s_, "TMP.0");
  const char* const rows[] = {"PAGINA 1", "FIN 1", "PAGINA 2", "", "FIN 2", "", "FINAL", ""};
  for (int r = 0; r < 8; ++r) EXPECT_EQ(base::rtrim(at(2 + r, 1, 78)), rows[r]) << "row " << 2 + r;
  for (int r = 2; r <= 21; ++r)
    for (int c = 1; c <= 78; ++c) {
      const unsigned char ch = s_.screen().cell(r, c).ch;
      EXPECT_TRUE(ch >= 32) << "control glyph " << int(ch) << " at " << r << "," << c;
    }
}

TEST_F(ShowTest, F1ShowsTheKeyHelpAndTheKeyIsIgnored) {
  script({key::kF1});
  EXPECT_THROW(ui::ZOLSHOW(s_, "TMP.0"), console::ScriptExhausted);
  std::string all;
  for (int r = 0; r < console::kRows; ++r) all += shown(r, 0, 80) + "\n";
  for (const char* line :
       {"Utilice las siguientes teclas para moverse por el texto:",
        "<Flechas> Desplazan el texto en el sentido indicado por éstas.",
        "<RePág>/<AvPág> Avanza o retrocede páginas del texto.",
        "<Ctrl><RePág>/<Ctrl><AvPág> Inicio o Fin de texto.",
        "<Inicio>/<Fin> Inicio o Final de línea",
        "<Ctrl><Inicio>/<Ctrl><Fin> Inicio o Fin de pantalla", "<ESC> Termina visualización."})
    EXPECT_NE(all.find(line), std::string::npos) << line;

  // Any key closes the box (and is not taken by the viewer); the screen comes back.
  script({key::kEsc});
  ui::ZOLSHOW(s_, "TMP.0");
  const auto before = term_.screen_text();
  script({key::kF1, key::kDown, key::kEsc});
  EXPECT_TRUE(ui::ZOLSHOW(s_, "TMP.0"));
  EXPECT_EQ(term_.screen_text(), before);
  EXPECT_TRUE(s_.kit.waits.empty());
}

TEST_F(ShowTest, MissingFileShowsEmpty) {
  script({key::kEsc});
  EXPECT_TRUE(ui::ZOLSHOW(s_, "NOHAY.TXT"));
  EXPECT_EQ(at(2, 1, 78), std::string(78, ' '));
}

TEST_F(ShowTest, OutsideViewerRunsInsteadAndNothingIsDrawn) {
  program("verf", "printf '%s|%s|' \"$#\" \"$1\" > args.txt; pwd >> args.txt\n");
  const auto before = term_.screen_text();
  EXPECT_TRUE(ui::ZOLSHOW(s_, "TMP.0"));  // no keys: it reads none
  EXPECT_EQ(os::read_text_file(dir_ / "args.txt"), "1|TMP.0|" + dir_.string() + "\n");
  EXPECT_EQ(term_.screen_text(), before);
  EXPECT_EQ(term_.suspends(), 1);
}

// --- the template editor ------------------------------------------------------------------

class EditTest : public TextViewTest {
 protected:
  void SetUp() override {
    s_.screen().fill(22, 0, 24, 79, '#', 0x1E);
    rows_before_ = {at(22, 0, 80), at(23, 0, 80), at(24, 0, 80)};
  }
  void expect_rows_restored() {
    EXPECT_EQ(at(22, 0, 80), rows_before_[0]);
    EXPECT_EQ(at(23, 0, 80), rows_before_[1]);
    EXPECT_EQ(at(24, 0, 80), rows_before_[2]);
    EXPECT_EQ(term_.attr_at(23, 5), 0x1E);
  }
  std::vector<std::string> rows_before_;
};

TEST_F(EditTest, TextsAndCounters) {
  script({key::kDown, key::kDown, key::kEnd, key::kLeft});
  EXPECT_THROW(ui::ZOLEDIT(s_, "uno\r\ndos\r\ntres largo", 7, 1, 21, 78),
               console::ScriptExhausted);
  EXPECT_EQ(shown(0, 0, 80),
            "Edite el texto con teclas de edición. Pulse <ESC> para salir.                   ");
  EXPECT_EQ(shown(23, 0, 80),
            " <Flechas> Desplaza texto  <Ctrl-Izda>/<Ctrl-Dcha> Desplaza rápido              ");
  EXPECT_EQ(shown(24, 0, 80),
            " <RePág>/<AvPág> Página Ant/Sig       <ESC> Termina                             ");
  // The counters go on the frame row, leaving the rest of it as it was.
  EXPECT_EQ(shown(22, 10, 11), "Línea:    3");
  EXPECT_EQ(shown(22, 25, 8), "Columna:");
  EXPECT_EQ(shown(22, 34, 4), "   9");
  EXPECT_EQ(shown(22, 21, 4), "####");
  EXPECT_EQ(shown(7, 1, 12), "uno         ");
  EXPECT_EQ(shown(9, 1, 12), "tres largo  ");
  const auto& p = term_.presented();
  EXPECT_EQ(p.cell(22, 17).attr, *console::parse_color_pair("G/N"));
  EXPECT_EQ(p.cell(7, 1).attr, *console::parse_color_pair("R/W"));
  EXPECT_EQ(p.cursor_row(), 9);
  EXPECT_EQ(p.cursor_col(), 10);
}

TEST_F(EditTest, MonochromeEditorWindow) {
  s_.g.S_COLOR = false;
  script({key::kEsc});
  ui::ZOLEDIT(s_, "abc", 7, 1, 21, 78);
  EXPECT_EQ(term_.attr_at(7, 1), console::kInverseAttr);
  EXPECT_EQ(at(7, 1, 3), "abc");
}

TEST_F(EditTest, EndsRestoringTheKeyRows) {
  script({'X', key::kEsc});
  EXPECT_EQ(ui::ZOLEDIT(s_, "abc", 7, 1, 21, 78), "abc");
  expect_rows_restored();
  EXPECT_EQ(ui::ULTIMATEC(s_), key::kEsc);
  script({'X', key::kCtrlW});
  EXPECT_EQ(ui::ZOLEDIT(s_, "abc", 7, 1, 21, 78), "Xbc");
  expect_rows_restored();
}

TEST_F(EditTest, F1RunsTheHelpListWhenThereIsOne) {
  script({key::kF1, key::kCtrlW});
  EXPECT_EQ(ui::ZOLEDIT(s_, "", 7, 1, 21, 78), "");  // no list yet: nothing
  s_.text_view.editor_help = [](ui::Session& s) { s.keyboard().stuff_text("{NOM}"); };
  s_.text_view.insert_mode = true;
  script({key::kRight, key::kF1, key::kCtrlW});
  EXPECT_EQ(ui::ZOLEDIT(s_, "ab", 7, 1, 21, 78), "a{NOM}b");
}

TEST_F(EditTest, OutsideEditorRoundTripsThroughNada) {
  program("ed", "[ \"$1\" = nada ] || exit 1\nprintf ' editado\\r\\n' >> \"$1\"\n");
  s_.screen().write(10, 10, "pantalla");
  std::vector<std::string> before = term_.screen_text();
  const std::string text = "Linea {NOM}\r\nDos \xA4";
  EXPECT_EQ(ui::ZOLEDIT(s_, text, 7, 1, 21, 78), text + " editado\r\n");
  EXPECT_EQ(term_.suspends(), 1);
  std::vector<std::string> after = term_.screen_text();
  before[0] = after[0];  // the message line stays
  EXPECT_EQ(after, before);
}

}  // namespace
