// Typed records: every record type fits the table its template delivers, reads back what it
// writes, and a table whose fields differ from the record is refused with the table and field
// named.

#include "data/records.h"

#include <gtest/gtest.h>

#include "data/catalogue.h"
#include "data/test_support.h"
#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/table/workarea.h"

namespace data {
namespace {

TEST(Records, EveryDeliveredTemplateFitsItsRecord) {
  testing::DataDir dir;
  table::Workspace ws(dir.path());
  // The record argument is passed only for its type: decltype picks the R whose layout is
  // compared. Area 1 is closed after each template, so the next call can use it again.
  auto check = [&](std::string_view base, auto record) {
    using R = decltype(record);
    table::WorkArea& a = ws.use(1, std::string(base) + ".nue");
    // Streaming the base name makes a failure say which template is wrong, and the checks after it
    // still run.
    EXPECT_NO_THROW(check_layout<R>(a)) << base;
    ws.close(1);
  };
  check("artic", ArticRecord{});
  check("albaran", AlbaranRecord{});
  check("desglose", DesgloseRecord{});
  check("clientes", ClientesRecord{});
  check("dtemp", DtempRecord{});
  check("paramsa", ParamsaRecord{});
  // The format template keeps its memo template beside it as formul.nut.
  std::filesystem::copy_file(dir / "formul.nue", dir / "formcopy.dbf");
  // The memo file must share the table's base name, so both copies are called formcopy; the formul
  // files stay untouched.
  std::filesystem::copy_file(dir / "formul.nut", dir / "formcopy.dbt");
  table::WorkArea& f = ws.use(1, "formcopy.dbf");
  EXPECT_NO_THROW(check_layout<FormulRecord>(f));
  ws.close(1);
  check("impres", ImpresRecord{});
}

TEST(Records, WriteThenReadGivesTheRecordBack) {
  testing::DataDir dir;
  table::Workspace ws(dir.path());
  table::WorkArea& a = ws.use(1, "artic.nue");
  // Typed access needs this check first: read() on an area that has not passed it throws, as the
  // last test shows.
  check_layout<ArticRecord>(a);
  // The index exists before the append, so both the new record and the later key change have to
  // pass through it.
  a.create_index("ARTIC.NT1", std::string(find_index("ARTIC.NT1")->key));
  ArticRecord r;
  r.REFEREN = "TORN-10";
  r.DESCRIP = "Tornillo de 10 mm";
  r.PRECIO1 = 12.5;
  // 12.5 and -3.25 are exact in binary, so the comparisons below need no tolerance.
  r.STOCKREAL = -3.25;
  r.FECHA = base::make_date(2026, 12, 24);
  const uint32_t n = append(a, r);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(a.check_indexes(), "");
  ArticRecord back = read<ArticRecord>(a);
  EXPECT_EQ(back.REFEREN, "TORN-10        ");  // as stored: blank padded
  EXPECT_EQ(back.PRECIO1, 12.5);
  EXPECT_EQ(back.STOCKREAL, -3.25);
  EXPECT_EQ(back.FECHA, r.FECHA);
  put(a, &ArticRecord::REFEREN, std::string("AAA"));
  EXPECT_EQ(get(a, &ArticRecord::REFEREN), "AAA            ");
  EXPECT_EQ(a.check_indexes(), "");  // the key change moved the index entry
}

TEST(Records, ATableThatDiffersFromItsRecordIsRefusedNamingTableAndField) {
  testing::DataDir dir;
  struct Case {
    std::vector<table::FieldDef> fields;
    std::string says;
  };
  std::vector<table::FieldDef> missing = field_defs<ClientesRecord>();
  // Each case breaks the layout in one way; here the second field goes.
  missing.erase(missing.begin() + 1);  // no NOMBRE
  std::vector<table::FieldDef> narrow = field_defs<ClientesRecord>();
  narrow[0].width = 6;
  std::vector<table::FieldDef> swapped = field_defs<ClientesRecord>();
  // Same fields with the same widths, only the order differs: position counts too, and the message
  // numbers it from 1.
  std::swap(swapped[0], swapped[1]);
  const Case cases[] = {
      {missing, "falta el campo NOMBRE"},
      {narrow, "el campo CUENTA es C 6,0 y debe ser C 8,0"},
      {swapped, "el campo CUENTA no está en la posición 1"},
  };
  for (const Case& c : cases) {
    table::Workspace ws(dir.path());
    table::DbfFile::create(dir.path(), "raro.dbf", c.fields)->close();
    table::WorkArea& a = ws.use(1, "raro.dbf");
    try {
      check_layout<ClientesRecord>(a);
      ADD_FAILURE() << "accepted: " << c.says;
    } catch (const base::CorruptFileError& e) {
      EXPECT_NE(e.description().find("raro.dbf"), std::string::npos) << e.description();
      // The error text is in CP850, so the UTF-8 expectation is converted first; otherwise the
      // accented letters of the position message would never match.
      EXPECT_NE(e.description().find(base::utf8_to_cp850(c.says)), std::string::npos)
          << e.description();
    }
    EXPECT_THROW(read<ClientesRecord>(a), base::RuntimeError);  // never checked: refused
  }
}

}  // namespace
}  // namespace data
