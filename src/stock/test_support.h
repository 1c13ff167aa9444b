#ifndef STOCK_TEST_SUPPORT_H
#define STOCK_TEST_SUPPORT_H

// The fixture of the journal, listing and inventory tests: the documents' fixture (a data
// directory of its own, accounts 4300001, 4300002 and 4000001, articles R1 to R3), movements
// put straight into DESGLOSE, and the listings printed into a file of the data directory and
// read back as lines.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "data/open_tables.h"
#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "printing/print_device.h"
#include "printing/printers.h"
#include "sales/test_support.h"
#include "stock/movement_listings.h"

namespace stock::testing {

using sales::testing::kCustomerNote;
using sales::testing::kInventory;
using sales::testing::kInvoice;
using sales::testing::kSupplierNote;
using sales::DocumentKind;

// A movement as the tests write it.
struct Movement {
  DocumentKind kind;
  std::string series;
  double number;
  base::Date date;
  std::string ref;
  double qty = 1;
  double price = 0;
  std::string received = "S";
  std::string account = "4300001";
  std::string desc = {};
  double discount = 0;
};

class StockTest : public sales::testing::SalesTest {
 protected:
  StockTest() {
    s().g.S_SINVE = "I";
    s().g.S_NOMEMP = "EMPRESA DE PRUEBA";
  }

  // Appends the movement to DESGLOSE as it is (no stock effect); returns its record.
  uint32_t add_movement(const Movement& m) {
    data::DesgloseRecord l;
    l.TIPO = sales::kind_text(m.kind);
    l.SERIE = m.series;
    l.NUMALB = m.number;
    l.FECHA = m.date;
    l.ENTIDAD = m.kind == kInventory ? "" : m.account;
    l.RECIBIDO = m.received;
    l.NUMREF = m.ref;
    l.DESCRI = m.desc.empty() ? "LINEA " + m.ref : m.desc;
    l.CANTIDAD = m.qty;
    l.PUNIT = m.price;
    l.DESCUEN = m.discount;
    return data::append(sales::desglose_area(s()), l);
  }

  // A printer writing `file` of the data directory: the second entry of the device list.
  void file_printer(std::string_view file) {
    std::ofstream(s().data_dir() / "impresoras.cfg") << "lpt1 = file " << file << "\n";
    table::Workspace& ws = s().tables();
    const int selected = ws.selected();
    data::ABR_IMPR(s());
    data::check_layout<data::ImpresRecord>(ws.current());
    data::append(ws.current(), data::ImpresRecord{1, "MATRICIAL", 1, "1", 80, 66, ""});
    ws.close(data::kAreaImpres);
    ws.select_number(selected);
    printing::CARGAIMPS(s());
  }
  // The bytes of `file` of the data directory.
  std::string file_bytes(std::string_view file) {
    std::ifstream in(s().data_dir() / std::string(file), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The listing `order` (1-4) with the conditions `c` (XFILTRO and the document range set as
  // the conditions screen sets them), printed on the screen's layout or a printer's into a
  // file; the lines of the file (a form feed starts a line of its own, "\f").
  std::vector<std::string> listing(ListingConditions c, bool screen, ListingRun* run = nullptr) {
    if (c.P_ORDEN == 3) {
      c.XFILTRO = c.XTIPO;
      c.P_ALB1 = base::padr(c.P_SER1, 1) + "/" + base::str(c.P_NUM1, 6);
      c.P_ALB2 = base::padr(c.P_SER2, 1) + "/" + base::str(c.P_NUM2, 6);
    } else {
      c.XFILTRO = base::rtrim(c.P_FILTROTI);
    }
    printing::BOR_PRINTE(s());
    s().g.I_DISPO = screen ? 1 : 2;
    printing::open_screen_file(s(), "listado.txt");
    ListingRun r;
    switch (c.P_ORDEN) {
      case 1: r = LIS_MOV1(s(), c); break;
      case 2: r = LIS_MOV2(s(), c); break;
      case 3: r = LIS_MOV3(s(), c); break;
      default: r = LIS_MOV4(s(), c); break;
    }
    printing::close_output(s());
    if (run) *run = r;
    return file_lines(s().data_dir() / "listado.txt");
  }

  // The lines of a printed file, as UTF-8; "\f" marks a new page.
  static std::vector<std::string> file_lines(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::vector<std::string> out;
    std::string line;
    for (char ch : bytes.str()) {
      if (ch == '\r') continue;
      if (ch == '\f') {
        out.push_back(base::cp850_glyphs_to_utf8(line));
        out.emplace_back("\f");
        line.clear();
      } else if (ch == '\n') {
        out.push_back(base::cp850_glyphs_to_utf8(line));
        line.clear();
      } else {
        line += ch;
      }
    }
    if (!line.empty()) out.push_back(base::cp850_glyphs_to_utf8(line));
    return out;
  }
  // The lines that hold `utf8`.
  static std::vector<std::string> holding(const std::vector<std::string>& lines,
                                          std::string_view utf8) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
      if (l.find(utf8) != std::string::npos) out.push_back(l);
    return out;
  }
  static int count(const std::vector<std::string>& lines, std::string_view utf8) {
    return static_cast<int>(holding(lines, utf8).size());
  }
};

}  // namespace stock::testing

#endif
