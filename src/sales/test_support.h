#ifndef SALES_TEST_SUPPORT_H
#define SALES_TEST_SUPPORT_H

// The fixture of the document tests: a delivered data directory of its own with the working
// tables open on the headless console, a few accounts and articles, helpers that put lines
// into dtemp and save documents through the real routines, and the check that every
// article's figures are what its lines give.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "data/catalogue.h"
#include "data/open_tables.h"
#include "data/test_support.h"
#include "data/upgrade.h"
#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/text.h"
#include "platform/table/workarea.h"
#include "data/records.h"
#include "sales/document_lines.h"
#include "sales/document_work.h"
#include "sales/stock_effect.h"
#include "ui/browser_test_support.h"
#include "ui/session.h"

namespace sales::testing {

constexpr DocumentKind kSupplierNote = DocumentKind::kSupplierNote;
constexpr DocumentKind kCustomerNote = DocumentKind::kCustomerNote;
constexpr DocumentKind kInvoice = DocumentKind::kInvoice;
constexpr DocumentKind kInventory = DocumentKind::kInventory;

struct Line {
  std::string ref;
  double qty = 0;
  double price = 0;
  double disc = 0;
  std::string rec = "S";
  std::string desc = {};
};

using ui::testing::RecordingBackend;

class SalesTest : public ::testing::Test {
 protected:
  SalesTest() {
    s().kit.wipe_pause = [](int) {};
    data::ACTUALIZA(s());
    data::ABR_TODO(s());
    ui::Globals& g = s().g;
    g.S_MAXNIVEL = 7;
    g.S_GRPCLIE = "430";
    g.S_GRPPROV = "400";
    g.S_SPCLI = "A";
    g.S_SPPRO = "P";
    g.S_DEFIVA = 16;
    g.S_FECHAHOY = base::make_date(1997, 3, 15);
    add_account("4300001", "CLIENTE UNO", 5, 2);
    add_account("4300002", "CLIENTE DOS", 0, 0);
    add_account("4000001", "PROVEEDOR UNO", 3, 1);
    add_article("R1", "TORNILLO", {100, 90, 80}, {50, 45, 40});
    add_article("R2", "TUERCA", {20, 18, 16}, {10, 9, 8});
    add_article("R3", "ARANDELA", {5, 4, 3}, {2, 1, 1});
    s().tables().commit_all();
  }
  ~SalesTest() override { s().tables().close_all(); }

  ui::Session& s() { return s_; }
  RecordingBackend& term() { return term_; }
  // The text of (row, col, len) at any wait for a key so far: true when one showed `utf8`.
  bool ever_shown(int r, int c, std::string_view utf8) {
    const std::string want = base::utf8_to_cp850(utf8);
    for (const console::Screen& shot : term_.shots())
      if (shot.text_at(r, c, static_cast<int>(want.size())) == want) return true;
    return false;
  }
  // Some row of some wait for a key held `utf8`.
  bool ever_shown(std::string_view utf8) {
    const std::string want = base::utf8_to_cp850(utf8);
    for (const console::Screen& shot : term_.shots())
      for (int r = 0; r < console::kRows; ++r)
        if (shot.row_text(r).find(want) != std::string::npos) return true;
    return false;
  }
  table::WorkArea& area(int n) { return *s().tables().area(n); }
  std::string row(int r) { return base::cp850_glyphs_to_utf8(s().screen().row_text(r)); }
  std::string at(int r, int c, int len) {
    return base::cp850_glyphs_to_utf8(s().screen().text_at(r, c, len));
  }

  void add_account(std::string_view cuenta, std::string_view nombre, double dtolinea,
                   double dtopie) {
    data::ClientesRecord c;
    c.CUENTA = std::string(cuenta);
    c.NOMBRE = std::string(nombre);
    c.DTOLINEA = dtolinea;
    c.DTOPIE = dtopie;
    data::append(clientes_area(s()), c);
  }
  void add_article(std::string_view ref, std::string_view desc, std::vector<double> sale,
                   std::vector<double> purchase) {
    data::ArticRecord a;
    a.REFEREN = std::string(ref);
    a.DESCRIP = std::string(desc);
    a.PRECIO1 = sale[0], a.PRECIO2 = sale[1], a.PRECIO3 = sale[2];
    a.PRECOM1 = purchase[0], a.PRECOM2 = purchase[1], a.PRECOM3 = purchase[2];
    data::append(artic_area(s()), a);
  }
  // The article `ref`.
  data::ArticRecord article(std::string_view ref) {
    table::WorkArea& a = artic_area(s());
    a.set_order(1);
    EXPECT_TRUE(a.seek(base::padr(ref, 15))) << ref;
    return data::read<data::ArticRecord>(a);
  }
  double stock(std::string_view ref) { return article(ref).STOCKREAL; }

  // dtemp holds exactly `lines`.
  void fill_dtemp(const std::vector<Line>& lines) {
    table::WorkArea& t = dtemp_area(s());
    t.zap();
    for (const Line& l : lines) {
      data::append(t, data::DtempRecord{l.ref, l.desc.empty() ? "LINEA " + l.ref : l.desc,
                                        l.qty, l.price, l.disc, l.rec});
    }
  }
  // The line `recno` of dtemp.
  data::DtempRecord dtemp_line(uint32_t recno) {
    table::WorkArea& t = dtemp_area(s());
    t.go_to(recno);
    return data::read<data::DtempRecord>(t);
  }
  // The DESGLOSE record `recno`.
  data::DesgloseRecord stored_line(uint32_t recno) {
    table::WorkArea& d = desglose_area(s());
    d.go_to(recno);
    return data::read<data::DesgloseRecord>(d);
  }
  // The ALBARAN record `recno`.
  data::AlbaranRecord stored_header(uint32_t recno) {
    table::WorkArea& a = albaran_area(s());
    a.go_to(recno);
    return data::read<data::AlbaranRecord>(a);
  }
  // A working set of kind `kind` for document `series`/`number`.
  DocumentWork doc(DocumentKind kind, std::string_view series, double number,
                   base::Date date, std::string_view account) {
    DocumentWork d;
    d.XTIPOALB = kind;
    d.XSERIE = std::string(series);
    d.XNUMALB = number;
    d.XFECHA = date;
    d.XCUENTA = std::string(account);
    return d;
  }
  // Saves the lines of document `d` (new: nothing loaded) through GRABADTEMP.
  void save_lines(DocumentWork& d, const std::vector<Line>& lines) {
    fill_dtemp(lines);
    GRABADTEMP(s(), d, d.XTIPOALB, d.XSERIE, d.XNUMALB);
  }
  // Loads the stored lines of `d`, replaces them by `lines` and saves.
  void edit_lines(DocumentWork& d, const std::vector<Line>& lines) {
    CARGADTEMP(s(), d, d.XTIPOALB, d.XSERIE, d.XNUMALB);
    save_lines(d, lines);
  }
  // The live DESGLOSE records of a document, in index order.
  std::vector<uint32_t> line_records(DocumentKind kind, std::string_view series,
                                     double number) {
    table::WorkArea& d = desglose_area(s());
    d.set_order(1);
    const std::string key = document_key(kind, series, number);
    std::vector<uint32_t> out;
    for (d.seek(key); !d.eof() && d.key(1) == key; d.skip(1)) out.push_back(d.recno());
    return out;
  }

  // Every article's figures equal those its lines give, and the indexes are sound.
  void expect_figures_agree() {
    table::WorkArea& a = artic_area(s());
    std::vector<std::string> refs;
    for (a.set_order(1), a.go_top(); !a.eof(); a.skip(1))
      refs.push_back(data::get(a, &data::ArticRecord::REFEREN));
    for (const std::string& ref : refs) {
      const ArticleFigures stored = stored_article_figures(s(), ref);
      const ArticleFigures computed = article_figures_from_lines(s(), ref);
      EXPECT_EQ(stored, computed) << "article " << ref << ": STOCKREAL " << stored.STOCKREAL
                                  << " vs " << computed.STOCKREAL << ", ENTRADAS "
                                  << stored.ENTRADAS << " vs " << computed.ENTRADAS
                                  << ", SALIDAS " << stored.SALIDAS << " vs "
                                  << computed.SALIDAS;
    }
    for (int n : {data::kAreaArtic, data::kAreaDesglose, data::kAreaAlbaran})
      EXPECT_EQ(area(n).check_indexes(), "") << "area " << n;
  }

  // A header record in ALBARAN; returns its record number.
  uint32_t add_note(DocumentKind kind, std::string_view series, double number,
                    base::Date when, std::string_view account, std::string_view factura = "") {
    data::AlbaranRecord h;
    h.TIPOALB = kind_text(kind);
    h.SERIE = std::string(series);
    h.NUMALB = number;
    h.FECHA = when;
    h.ENTIDAD = std::string(account);
    h.FACTURA = std::string(factura);
    h.RECIBIDO = "S";
    return data::append(albaran_area(s()), h);
  }
  // A saved note with its lines (header and lines written as the save writes them).
  uint32_t add_note_with_lines(DocumentKind kind, std::string_view series, double number,
                               base::Date when, std::string_view account,
                               const std::vector<Line>& lines) {
    const uint32_t r = add_note(kind, series, number, when, account);
    DocumentWork d = doc(kind, series, number, when, account);
    save_lines(d, lines);
    return r;
  }

  static base::Date date(int y, int m, int d) { return base::make_date(y, m, d); }

 private:
  data::testing::DataDir dir_;
  RecordingBackend term_;
  console::Console con_{term_};
  ui::Session s_{con_, dir_.path()};
};

}  // namespace sales::testing

#endif
