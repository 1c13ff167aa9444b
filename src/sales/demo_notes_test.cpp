// The demo company's delivery notes: written through the save of the screen, some lines
// pending, and every article's figures equal to what its lines give.

#include "sales/demo_notes.h"

#include <gtest/gtest.h>

#include "data/catalogue.h"
#include "data/open_tables.h"
#include "data/test_support.h"
#include "masters/demo_data.h"
#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "platform/table/dbf.h"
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
  table::WorkArea& notes = *s.tables().area(data::kAreaAlbaran);
  int supplier = 0, customer = 0, pending = 0, months = 0, last_month = 0;
  notes.set_order(3);  // by kind and date
  for (notes.go_top(); !notes.eof(); notes.skip(1)) {
    (notes.get("TIPOALB").text() == "1" ? supplier : customer) += 1;
    pending += notes.get("RECIBIDO").text() == "N";
    const int month = base::month(notes.get("FECHA").date());
    if (month != last_month) ++months, last_month = month;
    EXPECT_GT(notes.get("BRUTO").number(), 0);
  }
  EXPECT_EQ(supplier, 6);
  EXPECT_EQ(customer, 11);
  EXPECT_GE(pending, 3);
  EXPECT_GE(months, 4);
  table::WorkArea& artic = *s.tables().area(data::kAreaArtic);
  std::vector<std::string> refs;
  for (artic.set_order(1), artic.go_top(); !artic.eof(); artic.skip(1))
    refs.push_back(artic.get("REFEREN").text());
  int moved = 0;
  for (const std::string& ref : refs) {
    const ArticleFigures stored = stored_article_figures(s, ref);
    EXPECT_EQ(stored, article_figures_from_lines(s, ref)) << ref;
    moved += stored.ENTRADAS != 0 || stored.SALIDAS != 0;
  }
  EXPECT_GT(moved, 10);
  for (int a : {data::kAreaAlbaran, data::kAreaDesglose, data::kAreaArtic})
    EXPECT_EQ(s.tables().area(a)->check_indexes(), "");
}

}  // namespace
}  // namespace sales
