// Document formats: the translation of a line (fields, alignment, last-page fields, attribute
// codes, values printed as typed), and whole documents printed on a printer file against
// golden bytes: pages that overflow, the 66-line form and the form feed of 99, fixed lines
// inside the detail zone, a format without markers, invoices of delivery notes.

#include "printing/document_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/open_tables.h"
#include "data/records.h"
#include "data/upgrade.h"
#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "platform/os/os.h"
#include "printing/formats.h"
#include "printing/print_device.h"
#include "printing/print_numbers.h"
#include "printing/printers.h"
#include "printing/test_support.h"

namespace printing {
namespace {

using namespace base::literals;
using testing::PrintTest;
using testing::read_bytes;

constexpr char kEsc = '\x1b';

// --- one line ---------------------------------------------------------------------------------

TEST(TranslateLine, FieldsCodesAndValues) {
  testing::Harness h;
  ui::Globals& g = h.s.g;
  const ControlStrings ibm = control_strings(1);
  g.I_NEGRA = ibm.NEGRA;
  g.I_NONEGRA = ibm.NONEGRA;
  g.I_COMPRI = ibm.COMPRI;
  g.I_NOCOMPRI = ibm.NOCOMPRI;
  const Variables doc = {{"XNOM", std::string("FERRETERÍA $NACHO"_cp)},
                         {"XREF", std::string("ABC")},
                         {"XCIF", std::string("B-12 {NOM}")},
                         {"XNET", 1234567.0},
                         {"XFEC", base::Value(base::make_date(1997, 3, 1))},
                         {"XPAD", std::string("PADDED     ")}};
  const Variables line = {{"XREF", std::string("ABCDEFGH")}, {"XDES", std::string("Broca $C 8")}};
  struct Case {
    const char* what;
    std::string format;
    bool with_line, last;
    std::string printed;
  };
  const std::vector<Case> cases = {
      {"{REF} five wide, a longer value cut", "[{REF}]", true, false, "[ABCDE]"},
      {"{REF} five wide, a shorter value padded", "[{REF}]", false, false, "[ABC  ]"},
      {"{ REF} six wide, right-aligned", "[{ REF}]", false, false, "[   ABC]"},
      {"right-aligned without the value's own blanks", "[{ PAD        }]", false, false,
       "[        PADDED]"},
      {"line variables first, then the document's", "{REF} {NOM  }", true, false,
       "ABCDE FERRETE"},
      {"a number through NUMC", "{ NET     }", false, false, "  1.234.567"},
      {"a date is no text or number: blank", "[{FEC}]", false, false, "[     ]"},
      {"a name that is no variable: blank", "[{NADA}]", false, false, "[      ]"},
      {"any letter case, blanks around the name", "[{ nom  }]", false, false, "[FERRETER]"},
      {"a last-page field off the last page", "[{ºNET}]"_cp, false, false, "[      ]"},
      {"a last-page field on the last page", "[{ ºNET    }]"_cp, false, true, "[  1.234.567]"},
      {"an unclosed placeholder takes the rest, one wider", "Nombre: {NOM", false, false,
       "Nombre: FERRE"},
      {"$N and $n: the printer's bold", "$NTOTAL$n", false, false,
       std::string(1, kEsc) + "ETOTAL" + std::string(1, kEsc) + "F"},
      {"$C condensed, $c normal", "$Cx$c", false, false, "\x0fx\x12"},
      {"$ with another character gives it; a last $ nothing", "10$$ $x$", false, false,
       "10$ x"},
      {"${ is a brace, not a placeholder", "${NOM}", false, false, "{NOM}"},
      {"a $ inside a value prints as typed", "{NOM             }|{DES      }", true, false,
       "FERRETERÍA $NACHO |Broca $C 8 "_cp},
      {"a brace inside a value prints as typed", "{CIF      }", false, false, "B-12 {NOM} "},
      {"a code next to a field", "$N{REF}$n", false, false,
       std::string(1, kEsc) + "EABC  " + std::string(1, kEsc) + "F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Lookup lookup{doc, c.with_line ? &line : nullptr, c.last};
    EXPECT_EQ(TRADLINEA(g, c.format, lookup), c.printed);
  }
  // On the screen the attribute strings are empty: the codes give nothing.
  BOR_PRINTE(h.s);
  EXPECT_EQ(TRADLINEA(g, "$N{REF}$n", Lookup{doc}), "ABC  ");
}

// --- whole documents --------------------------------------------------------------------------

// A line of a document in DESGLOSE.
struct Line {
  const char* ref;
  const char* descri;
  double cantidad;
  double punit;
};

class DocumentPrintTest : public PrintTest {
 protected:
  DocumentPrintTest() {
    s().g.S_MAXNIVEL = 7;
    data::ACTUALIZA(s());
    data::ABR_TODO(s());
    s().g.XENOM = base::padr("SUMINISTROS DEMO", 40);
  }

  void add_lines(std::string_view kind, std::string_view serie, double numalb,
                 const std::vector<Line>& lines) {
    table::WorkArea& d = *s().tables().area(data::kAreaDesglose);
    data::check_layout<data::DesgloseRecord>(d);
    for (const Line& l : lines) {
      data::DesgloseRecord r;
      r.TIPO = std::string(kind);
      r.SERIE = std::string(serie);
      r.NUMALB = numalb;
      r.NUMREF = l.ref;
      r.DESCRI = l.descri;
      r.CANTIDAD = l.cantidad;
      r.PUNIT = l.punit;
      r.RECIBIDO = "S";
      data::append(d, r);
    }
  }

  void add_note(std::string_view serie, double numalb, std::string_view cuenta,
                std::string_view factura, double bruto, double total) {
    table::WorkArea& a = *s().tables().area(data::kAreaAlbaran);
    data::check_layout<data::AlbaranRecord>(a);
    data::AlbaranRecord r;
    r.TIPOALB = "2";
    r.SERIE = std::string(serie);
    r.NUMALB = numalb;
    r.FECHA = base::make_date(1997, 3, static_cast<int>(numalb));
    r.ENTIDAD = std::string(cuenta);
    r.FACTURA = std::string(factura);
    r.BRUTO = bruto;
    r.TOTAL = total;
    r.DTO = 2;
    data::append(a, r);
  }

  // The lines as a simple reader fills them: reference and description trimmed, quantity,
  // price and amount (none for a quantity of 0); XTIM carried on.
  static void read_line(ui::Session& s, Variables& line, Variables& doc) {
    const data::DesgloseRecord r =
        data::read<data::DesgloseRecord>(*s.tables().area(data::kAreaDesglose));
    const double amount = base::round(r.CANTIDAD * r.PUNIT, 0);
    line["XREF"] = base::rtrim(r.NUMREF);
    line["XDES"] = base::rtrim(r.DESCRI);
    line["XCAN"] = NUMC(r.CANTIDAD);
    line["XPUN"] = r.CANTIDAD == 0 ? std::string() : NUMC(r.PUNIT);
    line["XPRE"] = NUMC(amount);
    doc["XTIM"] = doc["XTIM"].number_or_zero() + amount;
  }

  // Starts a job on the printer file "out.prn" in printer language `tipo` (0: the screen's
  // file, no control strings).
  void start_job(int tipo) {
    if (tipo == 0) {
      BOR_PRINTE(s());
      open_screen_file(s(), "out.prn");
    } else {
      if (print_state(s()).devices.size() == 1) {
        settings("lpt1 = file out.prn\n");
        for (int t = 1; t <= 5; ++t) add_printer(t, "Impresora", t, "1");
        CARGAIMPS(s());
      }
      SET_PRINTE(s(), tipo + 1);
    }
    ZOLPRCONT(s(), 0, 0, s().g.I_INICIAL);
  }
  std::string end_job() {
    ZOLPRCONT(s(), 0, 0, s().g.I_FINAL);
    close_output(s());
    return read_bytes(file("out.prn"));
  }

  // Prints note A/`number` (kind "2") through `format` with LINEASFORM `lines`.
  std::string print_note(std::string_view format, int lines, int tipo = 1, double number = 1) {
    s().g.LINEASFORM = lines;
    start_job(tipo);
    Variables v = {{"XALB", std::string("A/1")}, {"XNOM", std::string("FERRETERÍA $NACHO"_cp)},
                   {"XNET", 20100.0}, {"XTIM", 0.0}, {"XDCO", 0.0}};
    IMPRIMEALB(s(), format, {"2", "A", number}, v, read_line);
    return end_job();
  }

  static void expect_golden(std::string_view name, const std::string& bytes) {
    if (std::getenv("VELMORA_UPDATE_GOLDEN")) testing::write_bytes(testing::golden(name), bytes);
    EXPECT_EQ(bytes, read_bytes(testing::golden(name))) << name;
  }
};

// The rows of a page: line ends counted from the start of the job.
int line_ends(std::string_view bytes) {
  int n = 0;
  for (size_t i = 0; i + 1 < bytes.size(); ++i) n += bytes[i] == '\r' && bytes[i + 1] == '\n';
  return n;
}

// A zone of four lines (3 to 6) with a fixed line at its third row, the page number in the
// heading, a last-page total line and a last-page field on a line of every page.
const std::string kSmallFormat =
    "$N{ENOM          }$n Pag.{ PAG}\r\n"
    "Albaran {ALB  } {NOM        }\r\n"
    "@INI_DESG\r\n"
    "@{REF} {DES      } { CAN}{ PUN}{  PRE}\r\n"
    "-- fija --\r\n"
    "@FIN_DESG\r\n"
    "ºSuma {  ºTIM} Total {   NET}\r\n"
    "Neto:{ ºNET  }\r\n"
    "pie $$ {PAG}"_cp;

const std::vector<Line> kSixLines = {
    {"ABCDEFGH", "Tornillo $C hexagonal", 10, 150},  // a "$" in the description
    {"*", "Texto sin cantidad", 0, 99},
    {"ABC", "Tuerca", 100, 12},  // under the fixed line of the zone
    {"R-4", "Arandela", 50, 3},
    {"R-5", "Broca", 2, 400},
    {"R-6", "Llave", 1, 2500},
};

// A document longer than the zone goes on to a second page with the fixed lines again: the
// page number 1, 2; the "º" line and the {º...} field on the last page only; the fixed line
// inside the zone printed in place of the document line of its row; a text line (quantity 0)
// with its reference and description only; $N the IBM/EPSON bold; "$" and "{" in values as
// typed.
TEST_F(DocumentPrintTest, LongerThanTheZoneGoesOnOverPages) {
  add_lines("2", "A", 1, kSixLines);
  add_lines("2", "A", 2, {{"OTRO", "De otro albaran", 1, 1}});
  const std::string out = print_note(kSmallFormat, 12);
  expect_golden("note_two_pages.prn", out);
  EXPECT_EQ(line_ends(out), 24);
  EXPECT_NE(out.find("Pag.     1"), std::string::npos);
  EXPECT_NE(out.find("Pag.     2"), std::string::npos);
  EXPECT_EQ(out.find("Suma"), out.rfind("Suma"));  // once, on page 2
  EXPECT_GT(out.find("Suma"), out.find("Pag.     2"));
  EXPECT_EQ(out.find("Tuerca"), std::string::npos);  // under the fixed line
  EXPECT_EQ(out.find("OTRO"), std::string::npos);
  EXPECT_NE(out.find("Tornillo $C"), std::string::npos);
  EXPECT_NE(out.find("FERRETERÍA $N"_cp), std::string::npos);
}

// With 66 lines a page each page, the last included, takes exactly 66 line ends; with 99
// each page is 72 rows ended by a form feed.
TEST_F(DocumentPrintTest, PageLengthSixtySixAndFormFeed) {
  add_lines("2", "A", 1, kSixLines);
  const std::string sixty_six = print_note(kSmallFormat, 66);
  expect_golden("note_66_lines.prn", sixty_six);
  EXPECT_EQ(line_ends(sixty_six), 2 * 66);
  EXPECT_EQ(sixty_six.find('\f'), std::string::npos);
  // The second page begins right after the 66th line end of the first.
  size_t at = 0;
  for (int i = 0; i < 66; ++i) at = sixty_six.find("\r\n", at) + 2;
  EXPECT_EQ(sixty_six.substr(at, 3), "\x12\x1b" "E");  // the normal pitch, then page 2

  const std::string form_feed = print_note(kSmallFormat, 99);
  expect_golden("note_form_feed.prn", form_feed);
  EXPECT_EQ(std::count(form_feed.begin(), form_feed.end(), '\f'), 2);
  EXPECT_EQ(line_ends(form_feed), 2 * 71);  // rows 0 to 71 of each page
  EXPECT_EQ(form_feed.substr(form_feed.size() - 4), "\f\r\x12\x12");
}

// "$N" is the bold code of the chosen printer and nothing on the screen.
TEST_F(DocumentPrintTest, BoldOfEachPrinterAndNothingOnTheScreen) {
  add_lines("2", "A", 1, {{"R-1", "Una", 1, 1}});
  const std::string format = "$NNEGRITA$n";
  const std::string screen = print_note(format, 2, 0);
  EXPECT_EQ(screen, "NEGRITA\r\n\r\n");
  for (int tipo = 1; tipo <= 5; ++tipo) {
    SCOPED_TRACE(tipo);
    const ControlStrings c = control_strings(tipo);
    const std::string out = print_note(format, 2, tipo);
    EXPECT_EQ(out, c.INICIAL + c.NEGRA + "NEGRITA" + c.NONEGRA + "\r\n\r\n" + c.NOCOMPRI +
                       c.FINAL);
  }
}

// A format without the two markers prints its fixed lines once, whatever the lines.
TEST_F(DocumentPrintTest, WithoutMarkersTheFixedLinesOnce) {
  add_lines("2", "A", 1, kSixLines);
  const std::string format = "Cabecera {ALB}\r\n@{REF} {DES}\r\n\r\nºPie {PAG}"_cp;
  EXPECT_EQ(print_note(format, 5), "\x12" "Cabecera A/1  \r\n\r\n\r\nPie 1    \r\n\r\n\x12\x12");
  // Only one marker: the same.
  EXPECT_EQ(print_note("@INI_DESG\r\n@{REF}\r\nFijo", 3), "\x12\r\n\r\nFijo\r\n\x12\x12");
}

// The first line's values for the fixed lines; a document without lines prints its page.
TEST_F(DocumentPrintTest, FirstLineInTheFixedLinesAndNoLines) {
  add_lines("2", "A", 1, {{"R-1", "Primera", 3, 2.5}, {"R-2", "Segunda", 1, 1}});
  const std::string format = "{REF} {DES    } { CAN}{ PUN}\r\n@INI_DESG\r\n@{REF}\r\n@FIN_DESG";
  // XPUN of the fixed lines has no decimals.
  EXPECT_EQ(print_note(format, 4),
            "\x12" "R-1   Primera        3     3\r\nR-1  \r\nR-2  \r\n\r\n\x12\x12");
  EXPECT_EQ(print_note("Sin lineas {ALB}\r\n@INI_DESG\r\n@{REF}\r\n@FIN_DESG", 3, 0, 9),
            "Sin lineas A/1  \r\n\r\n\r\n");
}

// An invoice of delivery notes: each note's heading, its lines and an empty line, over two
// pages; the last page (with the totals) is printed even when the notes filled pages before
// it.
TEST_F(DocumentPrintTest, InvoiceOfDeliveryNotesOverTwoPages) {
  add_note("A", 3, "4300001", "F     7", 1000, 980);
  add_note("A", 4, "4300001", "F     7", 500, 490);
  add_note("A", 5, "4300001", "F     8", 1, 1);  // another invoice
  add_note("A", 6, "4300002", "F     7", 1, 1);  // another customer
  add_lines("2", "A", 3, {{"R-1", "Uno", 1, 1000}});
  add_lines("2", "A", 4, {{"R-2", "Dos", 2, 250}, {"R-3", "Tres", 0, 0}});
  const std::string format =
      "Factura {FAC   } Pag.{PAG} Primer albaran {ALB1 }\r\n"
      "@INI_DESG\r\n"
      "#Albaran {ALBF} {FECF    } {  TOTF}{ XX}{ PDAF}\r\n"
      "@  {REF} {DES} { PRE}\r\n"
      "@FIN_DESG\r\n"
      "ºSuma bruto {  TOTB} dto {  TOTD} {  PDA} total {   TIM}"_cp;
  s().g.LINEASFORM = 6;
  start_job(1);
  Variables v = {{"XFAC", std::string("F/7")}, {"XTIM", 0.0}, {"XDCO", 0.0}};
  table::WorkArea& albaran = *s().tables().area(data::kAreaAlbaran);
  albaran.go_to(4);
  IMPRIMEFAC(s(), format, {"4300001", "F", 7}, v, read_line);
  EXPECT_EQ(s().tables().selected(), data::kAreaAlbaran);
  EXPECT_EQ(albaran.recno(), 4u);
  EXPECT_EQ(albaran.order(), 1);
  const std::string out = end_job();
  expect_golden("invoice_of_notes.prn", out);
  EXPECT_EQ(line_ends(out), 2 * 6);
  EXPECT_NE(out.find("Suma bruto    1.500 dto      -30      -2 total    1.500"), std::string::npos);
  EXPECT_EQ(out.find("Suma"), out.rfind("Suma"));
  EXPECT_EQ(out.find("A/5"), std::string::npos);
  EXPECT_EQ(out.find("A/6"), std::string::npos);
}

// Lines 73 on are not read; a document line that begins with "º" is printed on every page
// like any other (only the format's own "º" lines are for the last page).
TEST_F(DocumentPrintTest, LinesPastSeventyTwoAndAMarkInTheData) {
  static const std::string marked = "º-1"_cp;
  add_lines("2", "A", 1, {{marked.c_str(), "Primera", 1, 1}, {"R-2", "Segunda", 1, 1},
                          {"R-3", "Tercera", 1, 1}});
  std::string format = "@INI_DESG\r\n@FIN_DESG\r\n@{REF}";
  for (int k = 4; k <= 72; ++k) format += "\r\n";
  format += "\r\nIGNORADA";
  const std::string out = print_note(format, 80);
  EXPECT_EQ(out.find("IGNORADA"), std::string::npos);
  EXPECT_EQ(line_ends(out), 2 * 80);
  EXPECT_EQ(out.substr(0, 6), "\x12" "º-1  "_cp);  // row 0 of page 1 of 2
}

// A format with the markers in the wrong order has no zone: the fixed lines once.
TEST_F(DocumentPrintTest, MarkersInTheWrongOrderMakeNoZone) {
  add_lines("2", "A", 1, kSixLines);
  EXPECT_EQ(print_note("@FIN_DESG\r\nFijo\r\n@INI_DESG\r\n@{REF}", 4),
            "\x12\r\nFijo\r\n\r\n\r\n\x12\x12");
}

// --- the format list --------------------------------------------------------------------------

class FormatListTest : public PrintTest {
 protected:
  void add_format(std::string_view nombre, std::string_view tipo, int lineas,
                  std::string_view text) {
    testing::add_format(s(), nombre, tipo, lineas, text);
  }
  FormatListTest() { data::ACTUALIZA(s()); }
};

TEST_F(FormatListTest, ChoiceByTypeAndTheText) {
  EXPECT_TRUE(CARGFORM(s()));
  EXPECT_EQ(SELFORMUL(s(), "2"), 0);  // no formats at all
  add_format("UNO", "2", 66, "texto uno");
  add_format("OTRO", "1", 99, "texto otro");
  add_format("DOS", "2", 40, "texto dos");
  s().tables().select_number(6);
  EXPECT_TRUE(CARGFORM(s()));
  EXPECT_EQ(s().tables().selected(), 6);
  EXPECT_EQ(s().tables().area(data::kAreaFormul), nullptr);
  EXPECT_TRUE(os::find_file(dir(), "FORMUL.NT1"));  // made by the first load
  EXPECT_EQ(SELFORMUL(s(), "4"), 0);  // none of the type
  EXPECT_EQ(SELFORMUL(s(), "1"), 1);  // one: no question
  EXPECT_EQ(CARGAFORMU(s(), 1, "1"), "texto otro");
  EXPECT_EQ(s().g.LINEASFORM, 99);
  // Two: the list of their names, in name order (the index is type + name).
  term().keys({console::key::kDown, console::key::kEnter});
  EXPECT_EQ(SELFORMUL(s(), "2"), 2);
  EXPECT_TRUE(ever_seen(10, "Elija un tipo de formulario:"));
  EXPECT_EQ(CARGAFORMU(s(), 2, "2"), "texto uno");
  EXPECT_EQ(s().g.LINEASFORM, 66);
  term().keys({console::key::kEsc});
  EXPECT_EQ(SELFORMUL(s(), "2"), 0);
  EXPECT_EQ(CARGAFORMU(s(), 3, "2"), "");
}

}  // namespace
}  // namespace printing
