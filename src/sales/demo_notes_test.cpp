// The demo company's delivery notes: written through the save of the screen, some lines
// pending, every article's figures equal to what its lines give, and no article ever short
// of stock: what goes out came in before.

#include "sales/demo_notes.h"

#include <gtest/gtest.h>

#include <map>

#include "data/catalogue.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "data/open_tables.h"
#include "data/test_support.h"
#include "masters/demo_data.h"
#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "data/records.h"
#include "platform/table/dbf.h"
#include "sales/document_work.h"
#include "sales/stock_effect.h"
#include "ui/session.h"

namespace sales {
namespace {

// An empty company with the demo records and documents written on top, its tables open.
struct DemoCompany {
  DemoCompany() {
    masters::write_demo_records(dir.path());
    notes = write_demo_notes(dir.path());
    s.g.S_MAXNIVEL = 7;
    data::ABR_TODO(s);
  }
  data::testing::DataDir dir;
  int notes = 0;
  console::HeadlessBackend term;
  console::Console con{term};
  ui::Session s{con, dir.path()};
};

TEST(DemoNotes, NotesOverSeveralMonthsAgreeWithTheArticleFigures) {
  DemoCompany demo;
  EXPECT_EQ(demo.notes, 17);
  ui::Session& s = demo.s;
  table::WorkArea& notes = albaran_area(s);
  int supplier = 0, customer = 0, invoices = 0, pending = 0, months = 0, last_month = 0;
  notes.set_order(3);  // by kind and date
  for (notes.go_top(); !notes.eof(); notes.skip(1)) {
    const data::AlbaranRecord h = data::read<data::AlbaranRecord>(notes);
    if (h.TIPOALB == "4") {
      ++invoices;
      continue;
    }
    (h.TIPOALB == "1" ? supplier : customer) += 1;
    pending += h.RECIBIDO == "N";
    const int month = base::month(h.FECHA);
    if (month != last_month) ++months, last_month = month;
    EXPECT_GT(h.BRUTO, 0);
  }
  EXPECT_EQ(supplier, 6);
  EXPECT_EQ(customer, 11);
  EXPECT_EQ(invoices, 3);
  EXPECT_GE(pending, 3);
  EXPECT_GE(months, 4);
  table::WorkArea& artic = artic_area(s);
  std::vector<std::string> refs;
  for (artic.set_order(1), artic.go_top(); !artic.eof(); artic.skip(1))
    refs.push_back(data::get(artic, &data::ArticRecord::REFEREN));
  int moved = 0;
  for (const std::string& ref : refs) {
    const ArticleFigures stored = stored_article_figures(s, ref);
    EXPECT_EQ(stored, article_figures_from_lines(s, ref)) << ref;
    moved += stored.ENTRADAS != 0 || stored.SALIDAS != 0;
    EXPECT_GE(stored.STOCKREAL, 0) << ref;
  }
  // Line by line in date order (receipts of a day before its deliveries), no article's stock
  // is ever below zero.
  table::WorkArea& lines = desglose_area(s);
  lines.set_order(2);  // numref + date
  std::string ref;
  double on_hand = 0;
  for (lines.go_top(); !lines.eof(); lines.skip(1)) {
    const data::DesgloseRecord l = data::read<data::DesgloseRecord>(lines);
    if (l.NUMREF != ref) ref = l.NUMREF, on_hand = 0;
    if (l.RECIBIDO != "S") continue;
    on_hand += l.TIPO == "1" ? l.CANTIDAD : -l.CANTIDAD;  // notes and invoices send it out
    EXPECT_GE(on_hand, 0) << ref << " on " << base::dtoc(l.FECHA);
  }
  EXPECT_GT(moved, 10);
  for (int a : {data::kAreaAlbaran, data::kAreaDesglose, data::kAreaArtic})
    EXPECT_EQ(s.tables().area(a)->check_indexes(), "");
}

// Two invoices of the first delivered notes and a cash sale to a one-off buyer: each note
// linked names an invoice of notes of its own customer, whose gross is its notes' bases;
// the other delivered notes are still to invoice.
TEST(DemoNotes, TheDemoInvoicesGatherTheirNotesAndTheCashSaleHasItsLines) {
  DemoCompany demo;
  ui::Session& s = demo.s;
  table::WorkArea& a = albaran_area(s);
  std::map<std::string, data::AlbaranRecord> invoices;
  std::map<std::string, double> bases;
  int free_delivered = 0;
  a.set_order(1);
  for (a.go_top(); !a.eof(); a.skip(1)) {
    const data::AlbaranRecord h = data::read<data::AlbaranRecord>(a);
    if (h.TIPOALB == "4") invoices[h.SERIE + base::str(h.NUMALB, 6)] = h;
  }
  for (a.go_top(); !a.eof(); a.skip(1)) {
    const data::AlbaranRecord h = data::read<data::AlbaranRecord>(a);
    if (h.TIPOALB != "2") continue;
    const std::string f = base::rtrim(h.FACTURA);
    if (f.empty()) {
      free_delivered += h.RECIBIDO == "S";
      continue;
    }
    ASSERT_EQ(invoices.count(f), 1u) << f;
    EXPECT_EQ(invoices[f].ENTIDAD, h.ENTIDAD);
    EXPECT_EQ(invoices[f].TIPOFAC, "2");
    bases[f] += h.TOTAL;
  }
  ASSERT_EQ(invoices.size(), 3u);
  EXPECT_EQ(bases.size(), 2u);
  for (const auto& [f, sum] : bases) EXPECT_EQ(invoices[f].BRUTO, sum) << f;
  EXPECT_GE(free_delivered, 3);  // left for the generation run
  const data::AlbaranRecord cash = invoices["A     3"];
  EXPECT_EQ(cash.TIPOFAC, "1");
  EXPECT_EQ(cash.ENTIDAD, "4300000 ");
  EXPECT_EQ(base::rtrim(cash.VARIOS.substr(0, 30)), "ANTONIO L\xE0PEZ RUIZ");
  table::WorkArea& lines = desglose_area(s);
  lines.set_order(1);
  int cash_lines = 0;
  for (lines.seek("4A     3"); !lines.eof() && lines.key(1) == "4A     3"; lines.skip(1)) ++cash_lines;
  EXPECT_EQ(cash_lines, 2);
  EXPECT_GT(cash.BRUTO, 0);
}

}  // namespace
}  // namespace sales
