#include "ui/browser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/cp850.h"
#include "platform/console/headless.h"
#include "ui/browser_test_support.h"
#include "ui/help_key.h"
#include "ui/keys.h"
#include "ui/seek.h"
#include "ui/text_view.h"

namespace ui {
namespace {

namespace key = console::key;
using namespace base::literals;
using Rows = std::vector<std::vector<std::string>>;
using testing::IndexSpec;

// The account table's layout (code and name) with its two orders.
const std::vector<table::FieldDef> kAccountFields = {{"CUENTA", 'C', 8, 0, 0},
                                                     {"NOMBRE", 'C', 35, 0, 0}};
const std::vector<IndexSpec> kAccountIndexes = {{"CLIENTES.NT1", "CUENTA"},
                                                {"CLIENTES.NT2", "NOMBRE"}};
// The control-code list's layout.
const std::vector<table::FieldDef> kCodeFields = {{"CODIGO", 'C', 12, 0, 0},
                                                  {"NOMBRE", 'C', 60, 0, 0}};

const char* const kCodeCol = "substr(cuenta,1,s_maxnivel)";
const char* const kTitle = "     CODIGO      NOMBRE DE LA ENTIDAD ";

// Rows "C01".."Cn" named "NOMBRE 01".."NOMBRE n".
Rows numbered(int n) {
  Rows rows;
  for (int i = 1; i <= n; ++i) {
    const std::string d = (i < 10 ? "0" : "") + std::to_string(i);
    rows.push_back({"C" + d, "NOMBRE " + d});
  }
  return rows;
}

std::string rep(const std::string& glyph, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += glyph;
  return s;
}

class BrowserTest : public testing::BrowseTest {
 protected:
  table::WorkArea& accounts(const Rows& rows) {
    return make_table(6, "CLIENTES.DBF", kAccountFields, rows, kAccountIndexes);
  }
  // The plain account browse with code and name, searched on orders 1 and 2.
  BrowseOutcome browse_accounts() {
    return ACT_BROW(s_, INDICE, kCodeCol, "nombre", kTitle, 1, 2);
  }
  // Data line `line` (1-10) of the account window at wait n: the code column.
  std::string code_line(int n, int line) { return seen(n, 4 + line, 17, 6); }

  int INDICE = 0;
};

TEST_F(BrowserTest, WindowLayoutAndColours) {
  struct Case {
    bool colour;
    const char* normal;
    const char* reverse;
  };
  for (const Case c : {Case{true, "G/N", "N/G"}, Case{false, "W/N", "N/W"}}) {
    SCOPED_TRACE(c.colour);
    term_.shots().clear();
    s_.g.S_COLOR = c.colour;
    accounts(numbered(3));
    term_.keys({key::kEsc});
    ASSERT_TRUE(browse_accounts().shown);
    // Widths 6 + 35: the window is 2 + 6 + 1 + 35 + 2 = 46, widened to 50, columns 15-64.
    EXPECT_EQ(seen(0, 1, 15, 50), "╔" + rep("═", 48) + "╗");
    EXPECT_EQ(seen(0, 2, 15, 50), "║ " + std::string(kTitle) + std::string(9, ' ') + "║");
    EXPECT_EQ(seen(0, 4, 15, 50), "╠" + rep("═", 48) + "╣");
    EXPECT_EQ(seen(0, 15, 15, 50), "╠" + rep("═", 48) + "╣");
    EXPECT_EQ(seen(0, 5, 15, 50), "║ C01    NOMBRE 01" + std::string(31, ' ') + "║");
    EXPECT_EQ(seen(0, 8, 16, 48), std::string(48, ' '));
    // The legend, with the bytes of the up and down arrows and of the Enter triangle.
    EXPECT_EQ(shot(0).text_at(16, 15, 40),
              "║<AVPAG>  <REPAG>  <F7> \x18 \x19  \x11"_cp + "─┘  <ESC> "_cp);
    EXPECT_EQ(seen(0, 17, 15, 1), "╚");
    // Normal colour for the frame and the lines, reverse for the search line and the bar.
    EXPECT_EQ(seen_attr(0, 1, 15), pair(c.normal));
    EXPECT_EQ(seen_attr(0, 6, 17), pair(c.normal));
    EXPECT_EQ(seen_attr(0, 5, 17), pair(c.reverse));
    EXPECT_EQ(seen_attr(0, 5, 24), pair(c.reverse));
    EXPECT_EQ(seen_attr(0, 5, 23), pair(c.normal));  // the gap between the columns
    EXPECT_EQ(seen_attr(0, 3, 17), pair(c.reverse));
    EXPECT_EQ(seen_attr(0, 3, 58), pair(c.reverse));
    EXPECT_EQ(seen_attr(0, 3, 59), pair(c.normal));
    s_.tables().close(6);
  }
}


TEST_F(BrowserTest, EmptySecondColumnGivesWidth50AndNoSecondSearchText) {
  // One column of 8: the window is 50 wide (columns 15-64); F7 with an empty text does not
  // ask for a second one when column 2 has no order, and seeks the empty text (the first
  // record of the order comes to line 1).
  table::WorkArea& a = accounts(numbered(12));
  a.go_to(5);
  term_.keys({key::kF7, key::kEnter, key::kEsc});
  ASSERT_TRUE(ACT_BROW(s_, INDICE, "cuenta", "''", " CUENTAS ", 1, 0).shown);
  ASSERT_EQ(term_.shots().size(), 3u);  // the browse, the search text, the browse again
  EXPECT_EQ(seen(0, 1, 15, 1), "╔");
  EXPECT_EQ(seen(0, 1, 64, 1), "╗");
  EXPECT_EQ(seen(0, 5, 15, 50), "║ C05     " + std::string(39, ' ') + "║");
  EXPECT_EQ(seen(0, 3, 17, 9), "         ");
  EXPECT_EQ(seen_attr(0, 3, 24), pair("N/W"));  // the search line: column 1 only
  EXPECT_EQ(seen_attr(0, 3, 25), pair("W/N"));
  EXPECT_EQ(seen(2, 5, 17, 3), "C01");
  EXPECT_EQ(a.recno(), 1u);
}

TEST_F(BrowserTest, EmptyTableReturnsBlankCodeWithoutDrawing) {
  accounts({});
  s_.screen().write(5, 20, "DEBAJO");
  const BrowseOutcome r = browse_accounts();  // no keys: a wait would throw
  EXPECT_FALSE(r.shown);
  EXPECT_FALSE(r.chosen());
  EXPECT_EQ(r.empty_value, "      ");
  EXPECT_EQ(term_.presents(), 0);
  EXPECT_EQ(term_.text_at(5, 20, 6), "DEBAJO");
  EXPECT_EQ(term_.text_at(1, 15, 1), " ");
}

TEST_F(BrowserTest, FewerThanTenRecords) {
  // The lines below the last record are blank, the bar moves onto them, Enter there does
  // nothing, and Esc there leaves the table at end of file.
  table::WorkArea& a = accounts(numbered(3));
  term_.keys({key::kDown, key::kDown, key::kDown, key::kEnter, key::kDown, key::kEsc});
  const BrowseOutcome r = browse_accounts();
  EXPECT_TRUE(r.shown);
  EXPECT_FALSE(r.chosen());
  EXPECT_EQ(r.last_key, key::kEsc);
  EXPECT_TRUE(a.eof());
  for (int line = 4; line <= 10; ++line) EXPECT_EQ(code_line(0, line), "      ") << line;
  EXPECT_EQ(seen_attr(3, 8, 17), pair("N/W"));  // the bar on line 4, blank
  EXPECT_EQ(seen(4, 8, 17, 6), "      ");       // Enter there: still browsing
  EXPECT_EQ(seen_attr(4, 8, 17), pair("N/W"));
  EXPECT_EQ(seen_attr(5, 9, 17), pair("N/W"));
  EXPECT_EQ(s_.keyboard().last_key(), key::kEsc);
}

// Key scripts over 25 records (C01..C25), each ended by Enter: the record chosen and the
// code shown on line 1 at the last wait.
TEST_F(BrowserTest, NavigationKeys) {
  struct Case {
    const char* name;
    uint32_t start;  // record current on entry (0: end of file)
    std::vector<int> keys;
    std::string chosen;
    std::string top;
  };
  const std::vector<Case> cases = {
      {"starts on the current record", 7, {}, "C07", "C07"},
      {"end of file starts at the top", 0, {}, "C01", "C01"},
      {"down", 1, {key::kDown}, "C02", "C01"},
      {"up at the top stays", 1, {key::kUp}, "C01", "C01"},
      {"down past line 10 scrolls", 1, std::vector<int>(10, key::kDown), "C11", "C02"},
      {"up on line 1 scrolls", 11, {key::kUp}, "C10", "C10"},
      {"page down", 1, {key::kPgDn}, "C11", "C11"},
      {"page down keeps the bar line", 1, {key::kDown, key::kDown, key::kPgDn}, "C13", "C11"},
      {"page down past the end", 1, {key::kPgDn, key::kPgDn, key::kPgDn}, "C25", "C25"},
      {"page up", 21, {key::kPgUp}, "C11", "C11"},
      {"page up past the top", 5, {key::kPgUp}, "C01", "C01"},
      {"end shows the last six", 1, {key::kEnd}, "C20", "C20"},
      {"home", 15, {key::kEnd, key::kHome}, "C01", "C01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    term_.shots().clear();
    table::WorkArea& a = accounts(numbered(25));
    if (c.start == 0) a.go_to(26);
    else a.go_to(c.start);
    for (int k : c.keys) term_.key(k);
    term_.key(key::kEnter);
    const BrowseOutcome r = browse_accounts();
    EXPECT_TRUE(r.chosen());
    EXPECT_EQ(field("CUENTA"), c.chosen);
    EXPECT_EQ(code_line(-1, 1).substr(0, 3), c.top);
    s_.tables().close(6);
  }
}

TEST_F(BrowserTest, ScrollingDrawsTheNewLines) {
  accounts(numbered(12));
  for (int i = 0; i < 11; ++i) term_.key(key::kDown);
  term_.key(key::kEsc);
  browse_accounts();
  // After the 11th Down: C03..C12 with the bar on line 10.
  for (int line = 1; line <= 10; ++line)
    EXPECT_EQ(code_line(-1, line).substr(0, 3), numbered(12)[line + 1][0]) << line;
  EXPECT_EQ(seen_attr(-1, 14, 17), pair("N/W"));
  EXPECT_EQ(seen_attr(-1, 13, 17), pair("W/N"));
}

TEST_F(BrowserTest, EndWithFewerThanSixRecordsShowsTheFirstPage) {
  for (int n : {1, 5, 6}) {
    SCOPED_TRACE(n);
    term_.shots().clear();
    accounts(numbered(n));
    term_.keys({key::kEnd, key::kEnter});
    browse_accounts();
    EXPECT_EQ(field("CUENTA"), "C01");
    EXPECT_EQ(code_line(-1, 1).substr(0, 3), "C01");
    s_.tables().close(6);
  }
}

TEST_F(BrowserTest, TypeAheadStartsAgainAfterAMove) {
  // "ab" positions on the first key >= "AB"; Down and then "c" seeks "C", not "ABC".
  accounts({{"AA", "1"}, {"ABA", "2"}, {"ABD", "3"}, {"AC", "4"}, {"BA", "5"}, {"CA", "6"},
            {"CB", "7"}});
  term_.keys({'a', 'b', key::kDown, 'c', key::kEnter});
  browse_accounts();
  EXPECT_EQ(code_line(2, 1).substr(0, 3), "ABA");
  EXPECT_EQ(field("CUENTA"), "CA");
}

TEST_F(BrowserTest, TypeAheadPastTheLastKeyGoesToTheLastRecord) {
  accounts(numbered(12));
  term_.keys({'z', key::kEnter});
  browse_accounts();
  EXPECT_EQ(field("CUENTA"), "C12");
}

TEST_F(BrowserTest, TypeAheadTurnsEnyeIntoCapital) {
  // CP850 sorts "Ñ" (0xA5) after "O" and just after "ñ" (0xA4): "ño" typed as it is would
  // land on "ÑA"; as "ÑO" it lands on "ÑO".
  accounts({{"NA", "1"}, {"OA", "2"}, {"ÑA", "3"}, {"ÑO", "4"}, {"PA", "5"}});
  term_.text("ño");
  term_.key(key::kEnter);
  browse_accounts();
  EXPECT_EQ(field("CUENTA"), "ÑO");
}

class SubstringSearchTest : public BrowserTest {
 protected:
  void SetUp() override {
    accounts({{"A1", "ALMACENES MADRID"},
              {"A2", "BAR SOL"},
              {"A3", "CASA MADRID NORTE"},
              {"A4", "DULCES"},
              {"A5", "EL MADRILEÑO"},
              {"A6", "MADRID SUR"},
              {"A7", "PEDIDOS A+B"}});
  }
  // Names on column 1 (order 2), codes on column 2 (order 1).
  BrowseOutcome by_name() { return ACT_BROW(s_, INDICE, "nombre", "cuenta", "NOMBRE", 2, 1); }
};

TEST_F(SubstringSearchTest, FindsTheNextAndThenTheFollowingMatch) {
  // From the highlighted record on: "CASA MADRID NORTE", then "MADRID SUR" ("MADRILEÑO" does
  // not contain the text).
  term_.key(key::kF7);
  term_.text("&madrid");
  term_.keys({key::kEnter, key::kF7});
  term_.text("&madrid");
  term_.keys({key::kEnter, key::kEnter});
  EXPECT_TRUE(by_name().chosen());
  // Waits: the browse, the seven characters and Enter of the search text, the browse.
  EXPECT_EQ(seen(8, 3, 17, 10), "&MADRID   ");  // typed in capitals on the search line
  EXPECT_EQ(seen(9, 5, 17, 17), "CASA MADRID NORTE");
  EXPECT_EQ(field("NOMBRE"), "MADRID SUR");
  EXPECT_EQ(INDICE, 2);
}

TEST_F(SubstringSearchTest, TextIsMatchedNotEvaluated) {
  term_.key(key::kF7);
  term_.text("&A+B");
  term_.keys({key::kEnter, key::kEnter});
  by_name();
  EXPECT_EQ(field("NOMBRE"), "PEDIDOS A+B");
}

TEST_F(SubstringSearchTest, NoMatchKeepsThePage) {
  term_.keys({key::kDown, key::kF7});
  term_.text("&ZZZ");
  term_.keys({key::kEnter, key::kEnter});
  by_name();
  EXPECT_EQ(seen(-1, 5, 17, 16), "ALMACENES MADRID");
  EXPECT_EQ(field("NOMBRE"), "ALMACENES MADRID");  // the bar back on line 1
}

TEST_F(SubstringSearchTest, PlainTextSeeksAndTheColumn2SearchSwitchesTheOrder) {
  // F7 with column 1 left empty asks for a column-2 text and searches it on order 1; the
  // table stays in that order and INDICE tells the caller.
  term_.keys({key::kF7, key::kEnter});
  term_.text("a5");
  term_.keys({key::kEnter, key::kEsc});
  by_name();
  EXPECT_EQ(INDICE, 1);
  EXPECT_EQ(s_.tables().current().order(), 1);
  EXPECT_EQ(field("CUENTA"), "A5");
  EXPECT_EQ(seen(4, 3, 53, 8), "A5      ");  // the second text read at column 2
}

TEST_F(SubstringSearchTest, PlainTextOnColumn1SeeksTheName) {
  term_.key(key::kF7);
  term_.text("d");
  term_.keys({key::kEnter, key::kEnter});
  by_name();
  EXPECT_EQ(field("NOMBRE"), "DULCES");
  EXPECT_EQ(INDICE, 2);
}

TEST_F(BrowserTest, AccountSearchOnColumn2LeavesTheNameOrder) {
  accounts({{"430001", "ZAPATOS"}, {"430002", "CASA"}, {"430003", "MESAS"}});
  term_.keys({key::kF7, key::kEnter});
  term_.text("me");
  term_.keys({key::kEnter, key::kEsc});
  browse_accounts();
  EXPECT_EQ(INDICE, 2);
  EXPECT_EQ(s_.tables().current().order(), 2);
  EXPECT_EQ(field("NOMBRE"), "MESAS");
}

TEST_F(BrowserTest, ScreenAndColourComeBackAlsoWhenTheRunStops) {
  accounts(numbered(4));
  s_.screen().set_color("GR/B");
  s_.screen().write(3, 10, "RECUADRO QUE QUEDA DEBAJO DE LA VENTANA DEL CURSOR");
  const std::string before = term_.text_at(3, 0, 80);
  term_.key(key::kDown);  // then the script runs out while the browser waits
  EXPECT_THROW(browse_accounts(), console::ScriptExhausted);
  EXPECT_EQ(term_.text_at(3, 0, 80), before);
  EXPECT_EQ(s_.screen().color_text().substr(0, 4), "GR/B");
}

// The range form through ZOLBROW: the block of keys beginning with "B".
class RangeTest : public BrowserTest {
 protected:
  void SetUp() override {
    accounts({{"A1", "UNO"}, {"B1", "DOS"}, {"B2", "TRES"}, {"B3", "CUATRO"}, {"C1", "CINCO"},
              {"C2", "SEIS"}});
    s_.tables().select_number(1);
  }
  bool zolbrow(std::string_view scope) {
    return ZOLBROW(s_, INDICE, false, 6, "cuenta", "nombre", "CUENTAS", 1, 2, scope);
  }
};

TEST_F(RangeTest, TopAndBottomOfABlockOfKeys) {
  s_.tables().select_number(6);
  uint32_t first = 9, last = 9;
  EXPECT_TRUE(TOPYBOT(s_, "B", first, last));
  EXPECT_EQ(first, 2u);
  EXPECT_EQ(last, 4u);
  EXPECT_TRUE(TOPYBOT(s_, "C", first, last));
  EXPECT_EQ(last, 6u);  // the block at the end of the file
  EXPECT_FALSE(TOPYBOT(s_, "X", first, last));
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(last, 0u);
}

TEST_F(RangeTest, RecordsOutsideTheBlockShowBlankAndCannotBeChosen) {
  press_f1_in_field();
  term_.keys({key::kEnd, key::kDown, key::kDown, key::kDown, key::kEnter, key::kUp,
              key::kEnter});
  EXPECT_FALSE(zolbrow("B"));
  EXPECT_EQ(seen(0, 5, 17, 2), "B1");
  EXPECT_EQ(seen(0, 7, 17, 2), "B3");
  EXPECT_EQ(seen(0, 8, 17, 12), std::string(12, ' '));  // C1 fails the condition
  EXPECT_EQ(seen(1, 5, 17, 2), "B1");                   // End: from the first of the block
  EXPECT_EQ(seen(5, 8, 17, 2), "  ");                   // Enter on it did nothing
  EXPECT_EQ(typed_ahead(), "B3      ");
  EXPECT_EQ(s_.tables().selected(), 1);
}

TEST_F(RangeTest, ZolbrowAsAFieldValidation) {
  // Not asked for the list: accepted, nothing shown.
  s_.keyboard().set_last_key(key::kEnter);
  EXPECT_TRUE(zolbrow(""));
  EXPECT_EQ(term_.presents(), 0);
  // F1 then Esc: nothing typed.
  press_f1_in_field();
  term_.key(key::kEsc);
  EXPECT_FALSE(zolbrow(""));
  EXPECT_EQ(typed_ahead(), "");
  // No key with the prefix: no window, nothing typed.
  press_f1_in_field();
  const int shown = term_.presents();
  EXPECT_FALSE(zolbrow("X"));
  EXPECT_EQ(term_.presents(), shown);
  EXPECT_EQ(typed_ahead(), "");
  // The whole table: the chosen code is typed.
  press_f1_in_field();
  term_.keys({key::kPgDn, key::kEnter});
  EXPECT_FALSE(zolbrow(""));
  EXPECT_EQ(typed_ahead(), "C2      ");
  EXPECT_EQ(s_.tables().selected(), 1);
}

TEST_F(BrowserTest, SeeksoftStandsOnTheNextKey) {
  table::WorkArea& a = accounts({{"B1", ""}, {"B3", ""}, {"D1", ""}});
  struct Case {
    const char* key;
    uint32_t recno;  // 4: end of file
  };
  for (const Case c : {Case{"B1", 1}, Case{"B2", 2}, Case{"C", 3}, Case{"", 1}, Case{"E", 4}}) {
    EXPECT_TRUE(SEEKSOFT(s_, c.key));
    EXPECT_EQ(a.recno(), c.recno) << c.key;
  }
}

// The control-code list of the format editor.
class HelpKeyTest : public testing::BrowseTest {
 protected:
  void SetUp() override {
    make_table(kAreaHelpCodes, "codigos.ext", kCodeFields,
               {{"NEGRITA", "Letra negrita"},
                {"SUBRAYADO", "Subrayado"},
                {"CONDENSADO", "Letra condensada"},
                {"$N", "Impresora: negrita"}});
    s_.tables().close(kAreaHelpCodes);
    s_.tables().select_number(3);
    s_.g.S_COLOR = true;
    s_.screen().set_color("W/B");
  }
};

TEST_F(HelpKeyTest, TypesTheChosenCodeAndOpensOnItNextTime) {
  // No order: typing scans the list in record order for the first code not below the text
  // ("s": SUBRAYADO, the second record).
  term_.keys({'s', key::kEnter});
  EXPECT_TRUE(HELPKEY(s_));
  EXPECT_EQ(typed_ahead(), "{SUBRAYADO}");
  // Widths 12 + 60: the window is 77 wide, from column 2.
  EXPECT_EQ(seen(0, 2, 4, 26), "CODIGO         EXPLICACION");
  EXPECT_EQ(seen(1, 5, 4, 9), "SUBRAYADO");
  EXPECT_EQ(s_.tables().selected(), 3);
  EXPECT_EQ(s_.tables().area(kAreaHelpCodes), nullptr);
  EXPECT_EQ(s_.screen().color_text().substr(0, 3), "W/B");
  s_.keyboard().clear();

  // Next time on the same record; Esc types nothing.
  term_.keys({key::kEsc});
  EXPECT_TRUE(HELPKEY(s_));
  EXPECT_EQ(seen(-1, 5, 4, 9), "SUBRAYADO");
  EXPECT_EQ(typed_ahead(), "");
}

TEST_F(HelpKeyTest, AttributeCodesAreTypedWithoutBraces) {
  term_.keys({key::kDown, key::kDown, key::kDown, key::kEnter});
  HELPKEY(s_);
  EXPECT_EQ(typed_ahead(), "$N");
}

TEST_F(HelpKeyTest, TypeAheadScansInRecordOrder) {
  // "c" is not above "NEGRITA", the first record: the scan stops there, not on CONDENSADO.
  term_.keys({'c', key::kEnter});
  HELPKEY(s_);
  EXPECT_EQ(typed_ahead(), "{NEGRITA}");
}

TEST_F(HelpKeyTest, F1InTheFormatEditorTypesTheCodeInBraces) {
  install_help_key(s_);
  s_.text_view.insert_mode = true;
  term_.keys({key::kF1, key::kDown, key::kDown, key::kEnter, key::kCtrlW});
  EXPECT_EQ(ZOLEDIT(s_, "AB", 7, 1, 21, 78), "{CONDENSADO}AB");
}

TEST_F(HelpKeyTest, AMissingListIsReported) {
  std::filesystem::remove(dir_ / "codigos.ext");
  term_.key(key::kEsc);  // closes the error box
  EXPECT_TRUE(HELPKEY(s_));
  EXPECT_EQ(seen(0, 5, 10, 43), "No se puede abrir el fichero de codigos.ext");
  EXPECT_EQ(typed_ahead(), "");
  EXPECT_EQ(s_.tables().selected(), 3);
}

}  // namespace
}  // namespace ui
