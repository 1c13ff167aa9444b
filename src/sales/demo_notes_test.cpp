// The demo company's delivery notes: written through the save of the screen, some lines
// pending, every article's figures equal to what its lines give, and no article ever short
// of stock: what goes out came in before.

#include "sales/demo_notes.h"

#include <gtest/gtest.h>

#include "data/catalogue.h"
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

TEST(DemoNotes, NotesOverSeveralMonthsAgreeWithTheArticleFigures) {
  data::testing::DataDir dir;  // empty company; the demo records go on top
  masters::write_demo_records(dir.path());
  EXPECT_EQ(write_demo_notes(dir.path()), 17);

  console::HeadlessBackend term;
  console::Console con(term);
  ui::Session s(con, dir.path());
  s.g.S_MAXNIVEL = 7;
  data::ABR_TODO(s);
  table::WorkArea& notes = albaran_area(s);
  int supplier = 0, customer = 0, pending = 0, months = 0, last_month = 0;
  notes.set_order(3);  // by kind and date
  for (notes.go_top(); !notes.eof(); notes.skip(1)) {
    const data::AlbaranRecord h = data::read<data::AlbaranRecord>(notes);
    (h.TIPOALB == "1" ? supplier : customer) += 1;
    pending += h.RECIBIDO == "N";
    const int month = base::month(h.FECHA);
    if (month != last_month) ++months, last_month = month;
    EXPECT_GT(h.BRUTO, 0);
  }
  EXPECT_EQ(supplier, 6);
  EXPECT_EQ(customer, 11);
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
    on_hand += l.TIPO == "1" ? l.CANTIDAD : -l.CANTIDAD;
    EXPECT_GE(on_hand, 0) << ref << " on " << base::dtoc(l.FECHA);
  }
  EXPECT_GT(moved, 10);
  for (int a : {data::kAreaAlbaran, data::kAreaDesglose, data::kAreaArtic})
    EXPECT_EQ(s.tables().area(a)->check_indexes(), "");
}

}  // namespace
}  // namespace sales
