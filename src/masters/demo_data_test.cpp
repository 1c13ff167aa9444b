// The demo company's master records: written into a delivered demo directory, they survive
// the start-up upgrade, open with sound indexes, and hold what the screens need.

#include "masters/demo_data.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "masters/customers.h"
#include "masters/masters_test_support.h"

namespace masters {
namespace {

class DemoDataTest : public testing::MastersTest {};

TEST_F(DemoDataTest, CustomersSuppliersAndArticlesOpenAndHangTogether) {
  s_.tables().close_all();
  write_demo_records(dir_);
  data::ACTUALIZA(s_);  // same layout: kept as written
  open_all();
  table::WorkArea& c = area(data::kAreaClientes);
  table::WorkArea& a = area(data::kAreaArtic);
  EXPECT_EQ(c.check_indexes(), "");
  EXPECT_EQ(a.check_indexes(), "");

  int customers = 0, suppliers = 0;
  std::set<std::string> codes;
  for (c.go_top(); !c.eof(); c.skip(1)) {
    const std::string code = c.get("CUENTA").text();
    codes.insert(code);
    customers += code.starts_with("43");
    suppliers += code.starts_with("40");
    EXPECT_FALSE(base::alltrim(c.get("NOMBRE").text()).empty()) << code;
  }
  EXPECT_GE(customers, 12);
  EXPECT_GE(suppliers, 3);
  EXPECT_EQ(codes.size(), c.record_count());
  EXPECT_EQ(base::rtrim(FENTIDAD(s_, "4300000")), "CLIENTES CONTADO");  // the cash customer

  std::set<std::string> references;
  for (a.go_top(); !a.eof(); a.skip(1)) {
    const std::string ref = a.get("REFEREN").text();
    references.insert(ref);
    EXPECT_GT(a.get("PRECIO1").number(), a.get("PRECOM1").number()) << ref;
    EXPECT_FALSE(base::alltrim(a.get("UNIDAD").text()).empty()) << ref;
    EXPECT_FALSE(base::alltrim(a.get("UBICACION").text()).empty()) << ref;
    const std::string supplier = a.get("PROVEE_1").text();
    EXPECT_TRUE(supplier.starts_with("40")) << ref;
    s_.tables().select(data::kAreaArtic);
    EXPECT_FALSE(base::alltrim(FENTIDAD(s_, supplier.substr(0, 7))).empty()) << ref;
  }
  EXPECT_EQ(a.record_count(), 50u);
  EXPECT_EQ(references.size(), 50u);
}

}  // namespace
}  // namespace masters
