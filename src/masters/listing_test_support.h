#ifndef MASTERS_LISTING_TEST_SUPPORT_H
#define MASTERS_LISTING_TEST_SUPPORT_H

// For the tests of the listings and the labels: a listing run on a screen job or on a
// printer job and the bytes it produced, and the golden files they are compared with
// (VELMORA_UPDATE_GOLDEN=1 writes them anew).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>

#include "data/catalogue.h"
#include "data/open_tables.h"
#include "data/records.h"
#include "masters/listing_support.h"
#include "masters/test_support.h"
#include "platform/base/cp850.h"
#include "platform/console/keyboard.h"
#include "printing/print_device.h"
#include "printing/printers.h"
#include "ui/session.h"

namespace masters::testing {

inline std::string file_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The listing as the screen job gives it to the viewer: the bytes of the screen's file (the
// viewer is not shown).
inline std::string screen_job(ui::Session& s, const std::function<void()>& listing) {
  s.g.I_DISPO = 1;
  s.g.I_SALIDA = s.g.S_MEMTMP;
  printing::BOR_PRINTE(s);
  printing::open_screen_file(s, s.g.I_SALIDA);
  printing::ZOLPRCONT(s, 0, 0, s.g.I_INICIAL);
  listing();
  printing::ZOLPRCONT(s, 0, 0, s.g.I_FINAL);
  printing::close_output(s);
  const std::filesystem::path file = s.data_dir() / s.g.I_SALIDA;
  std::string out = file_bytes(file);
  std::filesystem::remove(file);
  return out;
}

// An IBM/EPSON printer of `lines` lines a page writing the file "lpt1.prn": device 2.
inline void define_printer(ui::Session& s, int lines) {
  printing::print_state(s).default_lpt1 = {"/nonexistent/lp"};
  auto& ws = s.tables();
  const int selected = ws.selected();
  data::ABR_IMPR(s);
  table::WorkArea& a = ws.current();
  a.zap();
  data::ImpresRecord p;
  p.NUMERO = 1;
  p.NOMBRE = "MATRICIAL";
  p.TIPO = 1;
  p.CONECTOR = "1";
  p.COLUMNAS = 136;
  p.LINEAS = lines;
  data::check_layout<data::ImpresRecord>(a);
  data::append(a, p);
  a.commit();
  ws.close(data::kAreaImpres);
  ws.select_number(selected);
  printing::CARGAIMPS(s);
}

// The listing on that printer: the bytes of the file it wrote, control strings included.
inline std::string printer_job(ui::Session& s, const std::function<void()>& listing,
                               int lines = 60) {
  define_printer(s, lines);
  s.g.I_DISPO = 2;
  printing::SET_PRINTE(s, 2);
  printing::ZOLPRCONT(s, 0, 0, s.g.I_INICIAL);
  listing();
  s.keyboard().stuff(console::key::kEnter);  // closes the box that names the printer's file
  printing::APAGAIMP(s);
  const std::filesystem::path file = s.data_dir() / "lpt1.prn";
  std::string out = file_bytes(file);
  std::filesystem::remove(file);
  return out;
}

// The golden file `name` of the folder `folder` (src/sales, src/masters).
inline std::filesystem::path golden(std::string_view folder, std::string_view name) {
  return std::filesystem::path(VELMORA_SOURCE_DIR) / std::string(folder) / "testdata" /
         std::string(name);
}

inline void expect_golden(std::string_view folder, std::string_view name, const std::string& out) {
  const std::filesystem::path file = golden(folder, name);
  if (std::getenv("VELMORA_UPDATE_GOLDEN")) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << out;
  }
  EXPECT_EQ(base::cp850_to_utf8(out), base::cp850_to_utf8(file_bytes(file))) << name;
}

// The bytes as UTF-8 rows without their line ends and control strings, for reading.
inline std::vector<std::string> rows_of(const std::string& out) {
  std::vector<std::string> rows;
  std::string row;
  bool escape = false;
  for (char c : out) {
    if (escape) {  // the letter of an ESC control string
      escape = false;
      continue;
    }
    if (c == '\x1b') {
      escape = true;
    } else if (c == '\n') {
      rows.push_back(base::cp850_to_utf8(row));
      row.clear();
    } else if (c == '\r' || c == '\f') {
      continue;
    } else if (static_cast<unsigned char>(c) >= 32) {
      row += c;
    }
  }
  rows.push_back(base::cp850_to_utf8(row));
  return rows;
}

inline bool has_row(const std::vector<std::string>& rows, std::string_view text) {
  for (const std::string& r : rows)
    if (r.find(text) != std::string::npos) return true;
  return false;
}

// The masters' fixture with its tables open, records put in as typed records.
class ListingsTest : public MastersTest {
 protected:
  ListingsTest() {
    s_.g.S_FECHAHOY = base::make_date(1997, 3, 15);
    s_.g.S_GRPCLIE = "430";
    s_.g.S_GRPPROV = "400";
    data::ABR_TODO(s_);
  }
  template <class R>
  uint32_t add(int area, const R& record) {
    const uint32_t r = data::append(listed_area<R>(s_.tables(), area), record);
    s_.tables().commit_all();
    return r;
  }
  uint32_t add(const data::ArticRecord& r) { return add(data::kAreaArtic, r); }
  uint32_t add(const data::ClientesRecord& r) { return add(data::kAreaClientes, r); }
  uint32_t add(const data::AlbaranRecord& r) { return add(data::kAreaAlbaran, r); }
  uint32_t add(const data::DesgloseRecord& r) { return add(data::kAreaDesglose, r); }
  ui::Session& s() { return s_; }
  static base::Date date(int y, int m, int d) { return base::make_date(y, m, d); }
};

}  // namespace masters::testing

#endif
