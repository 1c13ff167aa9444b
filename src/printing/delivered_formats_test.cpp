// The delivered document formats: one per type, each within the limits of the format
// language, every placeholder one the F1 list of codes explains, written into a new data
// directory where the first start loads them.

#include "printing/delivered_formats.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "data/records.h"
#include "data/upgrade.h"
#include "platform/base/cp850.h"
#include "platform/base/text.h"
#include "platform/os/os.h"
#include "platform/table/dbf.h"
#include "printing/document_print.h"
#include "printing/formats.h"
#include "printing/test_support.h"
#include "ui/text_view.h"

namespace printing {
namespace {

using namespace base::literals;

// The codes of "codigos.ext" of a delivered directory.
std::set<std::string> listed_codes(const std::filesystem::path& dir) {
  auto t = table::DbfFile::open(dir, "codigos.ext");
  std::set<std::string> codes;
  for (uint32_t r = 1; r <= t->record_count(); ++r)
    codes.insert(base::rtrim(t->get(r, data::field_of(&data::CodigosRecord::CODIGO)).text()));
  return codes;
}

// The placeholder names of a line ("{ ºNET }" gives "NET"); the "$" codes.
void codes_of(std::string_view line, std::vector<std::string>& names,
              std::vector<std::string>& attributes) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '$' && i + 1 < line.size()) {
      attributes.push_back(std::string(line.substr(i, 2)));
      ++i;
    } else if (line[i] == '{') {
      const size_t close = line.find('}', i);
      std::string name = base::alltrim(line.substr(i + 1, close - i - 1));
      if (name.starts_with("º"_cp)) name.erase(0, 1);
      names.push_back(name);
      i = close;
    }
  }
}

TEST(DeliveredFormats, OnePerTypeWithinTheLanguageAndTheListOfCodes) {
  testing::Harness h;
  const std::set<std::string> listed = listed_codes(h.dir.path());
  std::set<std::string> types;
  for (const DeliveredFormat& f : delivered_formats()) {
    SCOPED_TRACE(f.file);
    EXPECT_LE(std::string(f.NOMBRE).size(), 20u);
    EXPECT_EQ(base::upper(f.NOMBRE), f.NOMBRE);  // the name field takes capitals
    EXPECT_TRUE(types.insert(stored(f.TIPO)).second);
    const std::string text = delivered_format_text(f);
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);  // lines ended by CR LF
    const std::vector<std::string> all = ui::split_lines(text);
    EXPECT_LE(all.size(), static_cast<size_t>(kFormatLines));
    PageBuffer p;
    Variables v;
    IMPFIJOS(p, format_lines(text), v);
    EXPECT_TRUE(p.has_zone());
    EXPECT_FALSE(p.FORDESG.empty());
    EXPECT_EQ(!p.FORALBA.empty(), f.TIPO == FormatType::kInvoiceOfNotes);
    int last_page_lines = 0;
    for (const std::string& line : all) {
      std::vector<std::string> names, attributes;
      codes_of(line, names, attributes);
      for (const std::string& n : names) EXPECT_EQ(listed.count(n), 1u) << n << " in " << line;
      for (const std::string& a : attributes) EXPECT_EQ(listed.count(a), 1u) << a;
      const bool last = line.starts_with("º"_cp);
      last_page_lines += last;
      // Printed (on the screen: no attribute strings) within the preview's 78 columns.
      const bool mark = last || line.starts_with("@") || line.starts_with("#");
      const std::string shown = TRADLINEA(h.s.g, std::string_view(line).substr(mark ? 1 : 0), Lookup{v});
      EXPECT_LE(shown.size(), 78u) << line;
    }
    EXPECT_GT(last_page_lines, 0);
    EXPECT_NE(text.find("{PAG}"), std::string::npos);
    if (f.TIPO != FormatType::kInventory) {
      EXPECT_NE(text.find("{TNET"), std::string::npos);  // the amount in words
    }
  }
  EXPECT_EQ(types, (std::set<std::string>{"1", "2", "3", "4", "7"}));
}

class DeliveredFormatsTest : public testing::PrintTest {};

TEST_F(DeliveredFormatsTest, WrittenIntoANewDirectoryAndLoadedAtTheFirstStart) {
  write_delivered_formats(dir());
  EXPECT_THROW(write_delivered_formats(dir()), std::runtime_error);
  data::ACTUALIZA(s());
  EXPECT_FALSE(os::find_file(dir(), "formul.old"));  // no upgrade: the template's layout
  EXPECT_FALSE(os::find_file(dir(), "FORMUL.NT1"));
  ASSERT_TRUE(CARGFORM(s()));
  EXPECT_TRUE(os::find_file(dir(), "FORMUL.NT1"));
  const std::vector<Format>& list = s().state<FormatList>().formats;
  ASSERT_EQ(list.size(), delivered_formats().size());
  EXPECT_EQ(list[1].TIPO, "2");
  EXPECT_EQ(base::rtrim(list[1].NOMBRE), "ALBARAN CLIENTE");
  EXPECT_EQ(list[1].LINEAS, 66);
  EXPECT_EQ(list[1].FORMUL, delivered_format_text(delivered_formats()[1]));
  EXPECT_EQ(SELFORMUL(s(), "7"), 1);
}

}  // namespace
}  // namespace printing
