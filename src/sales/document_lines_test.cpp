// The lines of a document in dtemp and DESGLOSE: loading, saving with reuse of the old
// records, deleting, and the figures of the articles after every change.

#include "sales/document_lines.h"

#include <gtest/gtest.h>

#include "native/record_lists.h"
#include "platform/console/color.h"
#include "sales/delivery_notes.h"
#include "sales/document_totals_row.h"
#include "sales/test_support.h"

namespace sales {
namespace {

using testing::Line;

class DocumentLines : public testing::SalesTest {};

TEST_F(DocumentLines, SaveWritesTheLinesWithTheHeaderDataAndDropsEmptyOnes) {
  DocumentWork d = doc("2", "A", 3, date(1997, 3, 1), "4300001");
  save_lines(d, {{"R1", 2, 100}, {"", 0, 0}, {"R2", 5, 20, 10}, {"", 0, 0}});
  const std::vector<uint32_t> recs = line_records("2", "A", 3);
  ASSERT_EQ(recs.size(), 2u);
  table::WorkArea& lines = area(data::kAreaDesglose);
  lines.go_to(recs[1]);
  EXPECT_EQ(lines.get("NUMREF").text(), base::padr("R2", 15));
  EXPECT_EQ(lines.get("FECHA").date(), date(1997, 3, 1));
  EXPECT_EQ(lines.get("ENTIDAD").text(), "4300001 ");
  EXPECT_EQ(lines.get("DESCUEN").number(), 10);
  EXPECT_EQ(d.XRECIBIDO, "S");
  EXPECT_EQ(stock("R1"), -2);
  EXPECT_EQ(stock("R2"), -5);
  expect_figures_agree();
}

TEST_F(DocumentLines, DeliveredFlagFollowsTheLines) {
  DocumentWork d = doc("2", "A", 1, date(1997, 3, 1), "4300001");
  save_lines(d, {{"R1", 1, 100}, {"R2", 1, 20}});
  EXPECT_EQ(d.XRECIBIDO, "S");
  edit_lines(d, {{"R1", 1, 100}, {"R2", 1, 20, 0, "N"}});
  EXPECT_EQ(d.XRECIBIDO, "N");
  EXPECT_EQ(article("R2", "PENDSAL").number(), 1);
  EXPECT_EQ(article("R2", "SALIDAS").number(), 0);
  expect_figures_agree();
}

TEST_F(DocumentLines, LoadCopiesTheLinesInOrderWithTheirRecordsAndGross) {
  DocumentWork other = doc("2", "A", 2, date(1997, 3, 1), "4300002");
  save_lines(other, {{"R3", 1, 5}});
  DocumentWork d = doc("2", "A", 1, date(1997, 3, 1), "4300001");
  save_lines(d, {{"R1", 3, 1000, 10}, {"R2", 3, 333.33}});
  DocumentWork loaded = doc("2", "A", 1, date(1997, 3, 1), "4300001");
  loaded.totals.XTOTAL = 99;
  CARGADTEMP(s(), loaded, "2", "A", 1);
  table::WorkArea& t = area(data::kAreaDtemp);
  ASSERT_EQ(t.record_count(), 2u);
  t.go_to(2);
  EXPECT_EQ(t.get("NUMREF").text(), base::padr("R2", 15));
  EXPECT_EQ(loaded.totals.XBRUTO, 2700 + 1000);
  EXPECT_EQ(loaded.totals.XTOTAL, 0);
  const std::vector<uint32_t> recs = line_records("2", "A", 1);
  ASSERT_EQ(native::record_count(loaded.D_RECORDS), 2u);
  EXPECT_EQ(native::VM(loaded.D_RECORDS, 1), static_cast<int32_t>(recs[0]));
  EXPECT_EQ(native::VM(loaded.D_RECORDS, 2), static_cast<int32_t>(recs[1]));
  // A document with no lines loads none and leaves dtemp empty.
  CARGADTEMP(s(), loaded, "2", "A", 9);
  EXPECT_EQ(t.record_count(), 0u);
  EXPECT_EQ(loaded.D_RECORDS, "");
}

// Five lines cut to three: the first three old records are rewritten in order, the other two
// deleted; the stock of all five is undone and that of the three new ones applied.
TEST_F(DocumentLines, FiveLinesReducedToThreeReuseThreeRecordsAndDeleteTwo) {
  DocumentWork d = doc("1", "P", 4, date(1997, 3, 1), "4000001");
  save_lines(d, {{"R1", 1, 50}, {"R2", 2, 10}, {"R3", 3, 2}, {"R1", 4, 50}, {"R2", 5, 10}});
  const std::vector<uint32_t> before = line_records("1", "P", 4);
  ASSERT_EQ(before.size(), 5u);
  EXPECT_EQ(stock("R1"), 5);
  EXPECT_EQ(stock("R2"), 7);
  const uint32_t count = area(data::kAreaDesglose).record_count();

  edit_lines(d, {{"R3", 10, 2}, {"R3", 20, 2}, {"R2", 1, 10}});
  const std::vector<uint32_t> after = line_records("1", "P", 4);
  EXPECT_EQ(after, std::vector<uint32_t>(before.begin(), before.begin() + 3));
  EXPECT_EQ(area(data::kAreaDesglose).record_count(), count);  // nothing appended
  table::WorkArea& lines = area(data::kAreaDesglose);
  for (size_t k = 3; k < 5; ++k) {
    lines.go_to(before[k]);
    EXPECT_TRUE(lines.deleted());
  }
  lines.go_to(before[1]);
  EXPECT_EQ(lines.get("CANTIDAD").number(), 20);
  EXPECT_EQ(stock("R1"), 0);
  EXPECT_EQ(stock("R2"), 1);
  EXPECT_EQ(stock("R3"), 30);
  expect_figures_agree();

  // Grown again to four: three reused, one appended.
  edit_lines(d, {{"R1", 1, 50}, {"R1", 1, 50}, {"R1", 1, 50}, {"R1", 1, 50}});
  EXPECT_EQ(line_records("1", "P", 4).size(), 4u);
  EXPECT_EQ(stock("R1"), 4);
  EXPECT_EQ(stock("R3"), 0);
  expect_figures_agree();
}

TEST_F(DocumentLines, DeletingADocumentUndoesItsStockAndKeepsTheOthers) {
  DocumentWork a = doc("1", "P", 1, date(1997, 3, 1), "4000001");
  save_lines(a, {{"R1", 10, 50}});
  DocumentWork b = doc("2", "A", 1, date(1997, 3, 2), "4300001");
  save_lines(b, {{"R1", 4, 100}, {"R1", 1, 100}});
  EXPECT_EQ(stock("R1"), 5);
  BORRADESG(s(), "2", "A", 1);
  EXPECT_TRUE(line_records("2", "A", 1).empty());
  EXPECT_EQ(line_records("1", "P", 1).size(), 1u);
  EXPECT_EQ(stock("R1"), 10);
  EXPECT_EQ(article("R1", "SALIDAS").number(), 0);
  expect_figures_agree();
}

TEST_F(DocumentLines, InvoiceLinesAreStoredDelivered) {
  DocumentWork d = doc("4", "F", 1, date(1997, 3, 1), "4300001");
  save_lines(d, {{"R1", 2, 100, 0, "N"}});
  table::WorkArea& lines = area(data::kAreaDesglose);
  lines.go_to(line_records("4", "F", 1)[0]);
  EXPECT_EQ(lines.get("RECIBIDO").text(), "S");
  EXPECT_EQ(stock("R1"), -2);
  expect_figures_agree();
}

TEST_F(DocumentLines, ChangingTheDateAndNumberOfASavedNoteMovesItsLines) {
  DocumentWork inv = doc("7", "I", 1, date(1997, 2, 1), "");
  save_lines(inv, {{"R1", 20}});
  DocumentWork d = doc("2", "A", 1, date(1997, 1, 10), "4300001");
  save_lines(d, {{"R1", 3, 100}});
  EXPECT_EQ(stock("R1"), 20);  // before the count
  CARGADTEMP(s(), d, "2", "A", 1);
  d.XFECHA = base::Value(date(1997, 2, 10));
  d.XNUMALB = base::Value(5.0);
  GRABADTEMP(s(), d, "2", "A", 5);
  EXPECT_TRUE(line_records("2", "A", 1).empty());
  EXPECT_EQ(line_records("2", "A", 5).size(), 1u);
  EXPECT_EQ(stock("R1"), 17);
  expect_figures_agree();
}

TEST_F(DocumentLines, PrintedLineOfATextLineHasOnlyReferenceAndDescription) {
  DocumentWork d = doc("2", "A", 1, date(1997, 3, 1), "4300001");
  save_lines(d, {{"*", 0, 0, 0, "S", "PORTES PAGADOS"}, {"R1", 3, 1000, 10}});
  const std::vector<uint32_t> recs = line_records("2", "A", 1);
  table::WorkArea& lines = area(data::kAreaDesglose);
  PrintedTotals totals;
  lines.go_to(recs[0]);
  PrintedLine text = LEEDESG(s(), totals);
  EXPECT_EQ(base::rtrim(text.XREF), "*");
  EXPECT_EQ(base::rtrim(text.XDES), "PORTES PAGADOS");
  EXPECT_EQ(text.XCAN + text.XPUN + text.XPRE + text.XPRB + text.XDTO + text.XPD, "");
  lines.go_to(recs[1]);
  PrintedLine item = LEEDESG(s(), totals);
  EXPECT_EQ(item.XCAN, "3");
  EXPECT_EQ(item.XCAN2, "3,00");
  EXPECT_EQ(item.XPUN, "1.000");
  EXPECT_EQ(item.XPRB, "3.000");
  EXPECT_EQ(item.XPRE, "2.700");
  EXPECT_EQ(item.XDTO, "300");
  EXPECT_EQ(item.XPU2, "900");
  EXPECT_EQ(totals.XTIM, 3000);
  EXPECT_EQ(totals.XDCO, 300);
}

}  // namespace
}  // namespace sales

namespace sales {
namespace {

using testing::Line;

// The lines box, a line and the totals row as each kind of document draws them.
class LinesOnScreen : public testing::SalesTest {
 protected:
  LineEditor window(int first, int last) {
    LineEditor ed;
    ed.P_LIN1 = first;
    ed.P_LIN2 = last;
    ed.X_NLINS = last - first + 1;
    return ed;
  }
  // The screen at the last wait for a key that showed `marker` on the message line and not
  // `absent` anywhere.
  const console::Screen& shot_with(std::string_view marker, std::string_view absent) {
    const std::string want = base::utf8_to_cp850(marker);
    const std::string not_there = base::utf8_to_cp850(absent);
    for (auto it = term().shots().rbegin(); it != term().shots().rend(); ++it) {
      bool hidden = true;
      for (int r = 0; r < console::kRows; ++r)
        hidden = hidden && it->row_text(r).find(not_there) == std::string::npos;
      if (hidden && it->row_text(0).find(want) != std::string::npos) return *it;
    }
    ADD_FAILURE() << "never shown: " << marker;
    return term().shots().back();
  }
};

TEST_F(LinesOnScreen, EachKindHasItsBoxAndColumns) {
  struct Case {
    const char* kind;
    const char* heading;
    const char* empty;
    std::vector<std::pair<int, const char*>> line;  // (column, text) of a drawn line
  };
  const std::vector<Case> cases = {
      {"1", "│   Nº Ref.     │  Descripción          │R│  Cant. │  P.Unit. │% Dto │ Total │",
       "│               │                       │ │        │          │      │       │",
       {{2, "R1"}, {18, "TORNILLOS DE ACERO INOX│"}, {42, "N"}, {44, "    3.00"},
        {53, "   1000.00"}, {64, " 10.00"}, {71, "   2700"}}},
      {"4", "│   Nº Ref.     │  Descripción            │  Cant. │  P.Unit. │% Dto │ Total │",
       "│               │                         │        │          │      │       │",
       {{18, "TORNILLOS DE ACERO INOXID│"}, {44, "    3.00"}, {71, "   2700"}}},
      {"7", "│   Nº Ref.     │                Descripción                       │ Cant.  │",
       "│               │                                                  │        │",
       {{18, "TORNILLOS DE ACERO INOXIDABLE M6"}, {69, "    3.00"}}},
  };
  for (const Case& c : cases) {
    DocumentWork d = doc(c.kind, "A", 1, date(1997, 3, 1), "4300001");
    PAN_DESG(s(), d, 8, 18);
    EXPECT_EQ(row(9).find(c.heading), 1u) << c.kind << row(9);
    for (int r = 11; r <= 17; ++r) EXPECT_EQ(row(r).find(c.empty), 1u) << c.kind << " row " << r;
    EXPECT_EQ(at(18, 1, 1), "└") << c.kind;
    fill_dtemp({{"R1", 3, 1000, 10, "N", "TORNILLOS DE ACERO INOXIDABLE M6"}});
    table::WorkArea& t = area(data::kAreaDtemp);
    t.go_to(1);
    LineEditor ed = window(11, 17);
    LIN_DESG(s(), d, ed, t, 2);
    for (const auto& [col, text] : c.line)
      EXPECT_EQ(at(12, col, static_cast<int>(base::utf8_to_cp850(text).size())), text)
          << c.kind << " column " << col;
    if (std::string_view(c.kind) == "4") {
      EXPECT_EQ(at(12, 43, 1), "│");
    }
  }
}

TEST_F(LinesOnScreen, TheTotalsRowOfEachKind) {
  struct Case {
    const char* kind;
    double prec;
    std::vector<std::pair<int, const char*>> shown;  // blank text: nothing there
  };
  const std::vector<Case> cases = {
      {"1", 4, {{2, "     10,000"}, {14, "        500"}, {28, "      9,500"}, {40, "16"},
                {43, "      1,520"}, {55, " 4"}, {58, "      380"}, {68, "     11,400"}}},
      {"1", -15, {{55, "15"}, {58, "   -1,425"}, {68, "      9,595"}}},
      {"4", 4, {{68, "     11,400"}}},
      {"2", 4, {{2, "     10,000"}, {28, "      9,500"}, {40, "  "}, {68, "           "}}},
      {"7", 4, {{2, "           "}, {28, "           "}}},
  };
  for (const Case& c : cases) {
    s().screen().clear();
    DocumentWork d = doc(c.kind, "A", 1, date(1997, 3, 1), "4300001");
    d.totals.XBRUTO = 10000;
    d.totals.XDTO = 5;
    d.totals.XPIVA = 16;
    d.totals.XPREC = c.prec;
    EXPECT_TRUE(FSALDOS(s(), d));
    for (const auto& [col, text] : c.shown)
      EXPECT_EQ(at(21, col, static_cast<int>(std::string_view(text).size())), text)
          << c.kind << " " << c.prec << " column " << col;
    if (std::string_view(c.kind) != "7") {
      EXPECT_EQ(d.totals.XTOTAL, 9500) << c.kind;
    }
  }
}

TEST_F(LinesOnScreen, StoredLinesAreShownForViewingUpToTheWindow) {
  std::vector<Line> lines;
  for (int k = 1; k <= 9; ++k) lines.push_back({"R1", 1, 100, 0, "S", "L" + std::to_string(k)});
  add_note_with_lines("2", "A", 1, date(1997, 3, 1), "4300001", lines);
  add_note_with_lines("2", "A", 2, date(1997, 3, 1), "4300001", {{"R2", 1, 20}});
  DocumentWork d = doc("2", "A", 2, date(1997, 3, 1), "4300001");
  VERPANDESG(s(), d, 11, 17);
  EXPECT_EQ(at(11, 18, 9), "LINEA R2 ");
  EXPECT_EQ(at(12, 2, 15), std::string(15, ' '));
  d = doc("2", "A", 1, date(1997, 3, 1), "4300001");
  VERPANDESG(s(), d, 11, 17);
  EXPECT_EQ(at(11, 18, 2), "L1");
  EXPECT_EQ(at(17, 18, 2), "L7");
}

// Nine lines in a window of seven: Down past the last row scrolls, End shows the last line
// first, Home the first, PgDn a window further.
TEST_F(LinesOnScreen, MovingThroughMoreLinesThanTheWindowHolds) {
  std::vector<Line> lines;
  for (int k = 1; k <= 9; ++k) lines.push_back({"R1", 1, 100, 0, "S", "L" + std::to_string(k)});
  add_note_with_lines("2", "A", 1, date(1997, 3, 1), "4300001", lines);
  struct Case {
    std::vector<int> keys;
    const char* first_row;  // the description on the first window row
    int bar_row;            // where the line being read is
  };
  namespace key = console::key;
  const std::vector<Case> cases = {
      {{key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kDown},
       "L2", 17},
      {{key::kEnd}, "L9", 11},
      {{key::kEnd, key::kHome}, "L1", 11},
      {{key::kPgDn}, "L8", 11},
      {{key::kEnd, key::kUp}, "L8", 11},
      {{key::kPgDn, key::kPgUp}, "L1", 11},
  };
  for (const Case& c : cases) {
    term().shots().clear();
    term().keys({key::kEnter, key::kF6});
    for (int k : c.keys) term().key(k);
    term().keys({key::kEsc, 'S', key::kF10});
    ASSERT_NO_THROW(delivery_note_screen(s(), "2"));
    // The last line read: its fields in the data colour, the other lines in the box's.
    const console::Screen& shot = shot_with("Elija una opción", "Cancelar");
    EXPECT_EQ(base::rtrim(shot.text_at(11, 18, 5)), c.first_row) << c.keys.size();
    EXPECT_EQ(shot.cell(c.bar_row, 18).attr, console::parse_color_pair("N/W").value_or(0))
        << c.keys.size();
    EXPECT_EQ(shot.cell(c.bar_row == 11 ? 12 : 11, 18).attr,
              console::parse_color_pair("W+/N").value_or(0))
        << c.keys.size();
  }
}

}  // namespace
}  // namespace sales
