// The demo company's master records: written into a delivered demo directory, they survive
// the start-up upgrade, open with sound indexes, and hold what the screens need.

#include "masters/demo_data.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "masters/customers.h"
#include "masters/test_support.h"

namespace masters {
namespace {

using C = data::ClientesRecord;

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
    const std::string code = data::get(c, &C::CUENTA);
    codes.insert(code);
    customers += code.starts_with("43");
    suppliers += code.starts_with("40");
    EXPECT_FALSE(base::alltrim(data::get(c, &C::NOMBRE)).empty()) << code;
  }
  EXPECT_GE(customers, 12);
  EXPECT_GE(suppliers, 3);
  EXPECT_EQ(codes.size(), c.record_count());
  EXPECT_EQ(base::rtrim(FENTIDAD(s_, "4300000")), "CLIENTES CONTADO");  // the cash customer

  std::set<std::string> references;
  for (a.go_top(); !a.eof(); a.skip(1)) {
    const data::ArticRecord r = data::read<data::ArticRecord>(a);
    const std::string& ref = r.REFEREN;
    references.insert(ref);
    EXPECT_GT(r.PRECIO1, r.PRECOM1) << ref;
    EXPECT_FALSE(base::alltrim(r.UNIDAD).empty()) << ref;
    EXPECT_FALSE(base::alltrim(r.UBICACION).empty()) << ref;
    const std::string supplier = r.PROVEE_1;
    EXPECT_TRUE(supplier.starts_with("40")) << ref;
    s_.tables().select(data::kAreaArtic);
    EXPECT_FALSE(base::alltrim(FENTIDAD(s_, supplier.substr(0, 7))).empty()) << ref;
  }
  EXPECT_EQ(a.record_count(), 50u);
  EXPECT_EQ(references.size(), 50u);
}

}  // namespace
}  // namespace masters
