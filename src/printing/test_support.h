#ifndef PRINTING_TEST_SUPPORT_H
#define PRINTING_TEST_SUPPORT_H

// For the printing tests: a delivered data directory of its own with a headless Session,
// printers put straight into the printer table, the settings file, and whole files read as
// bytes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "data/catalogue.h"
#include "data/open_tables.h"
#include "data/records.h"
#include "data/test_support.h"
#include "platform/base/cp850.h"
#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "printing/print_device.h"
#include "printing/printers.h"
#include "printing/report_engine.h"
#include "ui/session.h"
#include "ui/test_support.h"

namespace printing::testing {

inline std::string read_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void write_bytes(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// The golden files of this folder.
inline std::filesystem::path golden(std::string_view name) {
  return std::filesystem::path(VELMORA_SOURCE_DIR) / "src/printing/testdata" / std::string(name);
}

// The headless back end, keeping every screen shown at a key wait.
struct RecordingBackend : console::HeadlessBackend {
  RecordingBackend() { keep_shots(); }
};

struct Harness {
  data::testing::DataDir dir;
  RecordingBackend term;
  console::Console con{term};
  ui::Session s{con, dir.path()};
  Harness() { s.kit.wipe_pause = [](int) {}; }
};

class PrintTest : public ::testing::Test {
 protected:
  PrintTest() {
    s().g.S_FECHAHOY = base::make_date(1996, 3, 14);
    // No print command in the tests unless one asks for it.
    print_state(s()).default_lpt1 = {"/nonexistent/lp"};
  }
  ~PrintTest() override { ui::testing::expect_cp850_screens(h_.term); }
  ui::Session& s() { return h_.s; }
  RecordingBackend& term() { return h_.term; }
  // Some screen shown at a key wait held the text (UTF-8) on that row.
  bool ever_seen(int row, std::string_view utf8) const {
    return h_.term.ever_seen(row, utf8);
  }
  const std::filesystem::path& dir() const { return h_.dir.path(); }
  std::filesystem::path file(std::string_view name) const { return dir() / std::string(name); }
  std::string seen(int row, int col, int len) const {
    return base::cp850_glyphs_to_utf8(h_.term.presented().text_at(row, col, len));
  }
  std::string now(int row) const { return h_.term.row_text(row); }

  void add_printer(int numero, std::string_view nombre, int tipo, std::string_view conector,
                   int lineas = 60, int columnas = 80) {
    auto& ws = s().tables();
    int selected = ws.selected();
    data::ABR_IMPR(s());
    auto& a = ws.current();
    data::ImpresRecord r;
    r.NUMERO = numero;
    r.NOMBRE = nombre;
    r.TIPO = tipo;
    r.CONECTOR = conector;
    r.COLUMNAS = columnas;
    r.LINEAS = lineas;
    data::append(a, r);
    a.commit();
    ws.close(data::kAreaImpres);
    ws.select_number(selected);
  }

  void settings(std::string_view text) { write_bytes(file(kSettingsFile), text); }

  Harness h_;
};

// The listing of the golden file "listing.prn": six articles of a small fixture in three
// groups ("Grupo A" ... marked with group_title), with subtotals and totals, printed on the
// open job (60 lines a page gives one page, 12 lines three).
void print_fixture_listing(ui::Session& s);

// Appends a document format to FORMUL (opened in its area and closed again; the selected
// area is kept).  The format list is not reloaded.
inline void add_format(ui::Session& s, std::string_view nombre, std::string_view tipo,
                       int lineas, std::string_view text) {
  table::Workspace& ws = s.tables();
  const int selected = ws.selected();
  ws.select_number(data::kAreaFormul);
  data::ABR_FORM(s);
  data::check_layout<data::FormulRecord>(ws.current());
  data::FormulRecord r;
  r.NOMBRE = std::string(nombre);
  r.TIPO = std::string(tipo);
  r.LINEAS = lineas;
  r.FORMUL = std::string(text);
  data::append(ws.current(), r);
  ws.close(data::kAreaFormul);
  ws.select_number(selected);
}

// A dot-matrix printer (IBM/EPSON, 60 lines) on lpt1 whose jobs go to the file `file` of
// the data directory; the device list reloaded.  The selected area is kept.
inline void add_file_printer(ui::Session& s, std::string_view file) {
  std::ofstream(s.data_dir() / "impresoras.cfg") << "lpt1 = file " << file << "\n";
  table::Workspace& ws = s.tables();
  const int selected = ws.selected();
  data::ABR_IMPR(s);
  data::check_layout<data::ImpresRecord>(ws.current());
  data::ImpresRecord p;
  p.NUMERO = 1;
  p.NOMBRE = "MATRICIAL";
  p.TIPO = 1;
  p.CONECTOR = "1";
  p.LINEAS = 60;
  data::append(ws.current(), p);
  ws.close(data::kAreaImpres);
  ws.select_number(selected);
  CARGAIMPS(s);
}

}  // namespace printing::testing

#endif
