// The delivered data directory: templates, the first-run mark, the control-code list, the
// demo company, and the refusal to write over a company's directory.

#include "data/delivered.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/records.h"
#include "data/test_support.h"
#include "platform/base/cp850.h"
#include "platform/base/text.h"
#include "platform/table/dbf.h"

namespace data {
namespace {

namespace fs = std::filesystem;
using namespace base::literals;

TEST(Delivered, EmptyDirectoryHoldsTemplatesAndTheFirstRunMark) {
  testing::DataDir dir;
  EXPECT_TRUE(dir.has("formul.nut"));
  // A table file opens with the memo file of its base name: the formats' template with its own.
  fs::copy_file(dir / "formul.nut", dir / "formul.dbt");
  for (const TableDef& t : upgradable_tables()) {
    auto tpl = table::DbfFile::open(dir.path(), std::string(t.base) + ".nue");
    ASSERT_EQ(tpl->fields().size(), t.fields.size()) << t.base;
    for (size_t i = 0; i < t.fields.size(); ++i) {
      EXPECT_EQ(tpl->fields()[i].name, t.fields[i].name);
      EXPECT_EQ(tpl->fields()[i].width, t.fields[i].width);
    }
  }
  EXPECT_FALSE(dir.has("clientes.dbf"));  // made from its template at the first start
  auto paramsa = table::DbfFile::open(dir.path(), "paramsa");
  ASSERT_EQ(paramsa->record_count(), 1u);
  EXPECT_TRUE(paramsa->deleted(1));
  EXPECT_EQ(paramsa->get(1, data::field_of(&ParamsaRecord::NOMEMP)).text(), std::string(40, ' '));
  EXPECT_EQ(table::DbfFile::open(dir.path(), "impres")->record_count(), 0u);
}

TEST(Delivered, ControlCodeListExplainsEveryCode) {
  testing::DataDir dir;
  auto t = table::DbfFile::open(dir.path(), "codigos.ext");
  std::set<std::string> codes;
  for (uint32_t r = 1; r <= t->record_count(); ++r) {
    const std::string code = base::trim(t->get(r, data::field_of(&CodigosRecord::CODIGO)).text());
    const std::string text = base::trim(t->get(r, data::field_of(&CodigosRecord::NOMBRE)).text());
    EXPECT_FALSE(code.empty()) << r;
    EXPECT_FALSE(text.empty()) << code;
    EXPECT_TRUE(codes.insert(code).second) << "twice: " << code;
  }
  // A few of each kind: company, document, line, delivered note, last page, attributes.
  for (const std::string& code : std::vector<std::string>{"ENOM", "NOM", "CYL", "TNET", "PAG", "REF", "PU2", "ALBF",
                                 "ºNET"_cp, "$N", "$n", "$C", "$c", "$D", "$d", "$S", "$s"}) {
    EXPECT_EQ(codes.count(code), 1u) << code;
  }
}

TEST(Delivered, DemoCompanyAndNoWritingOverTables) {
  testing::DataDir dir;
  EXPECT_THROW(write_data_directory(dir.path(), true), std::runtime_error);
  const fs::path demo = dir / "demo";
  write_data_directory(demo, true);
  auto paramsa = table::DbfFile::open(demo, "paramsa");
  EXPECT_EQ(base::trim(paramsa->get(1, data::field_of(&ParamsaRecord::NOMEMP)).text()),
            "SUMINISTROS VELMORA, S.L.");
  EXPECT_EQ(base::trim(paramsa->get(1, data::field_of(&ParamsaRecord::LOCEMP)).text()), "MADRID");
}

}  // namespace
}  // namespace data
