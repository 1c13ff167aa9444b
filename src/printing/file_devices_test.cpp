// The PDF and spreadsheet devices: their place in the device list, the PDF read back with
// the poppler tools and compared with the screen job, the spreadsheet read with Python's csv
// module and compared with the printed listing, file names and failures.

#include "printing/file_devices.h"
#include "printing/pdf_writer.h"
#include "printing/printed_pages.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/console/keyboard.h"
#include "printing/print_device.h"
#include "printing/printers.h"
#include "printing/report_engine.h"
#include "printing/spreadsheet.h"
#include "printing/test_support.h"

namespace printing {
namespace {

namespace fs = std::filesystem;
using testing::PrintTest;
using testing::read_bytes;
using namespace base::literals;

// What a command writes on its standard output, and whether it ended well.
struct ToolResult {
  std::string out;
  bool ok = false;
};
ToolResult run_tool(const std::string& command) {
  ToolResult r;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  r.ok = ::pclose(p) == 0;
  return r;
}
std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

bool have_poppler() { return run_tool("command -v pdftotext pdffonts pdfinfo pdftohtml").ok; }

std::vector<std::string> split_lines(const std::string& text, std::string_view end = "\n") {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t e = text.find(end, start);
    if (e == std::string::npos) e = text.size();
    lines.push_back(text.substr(start, e - start));
    start = e + end.size();
  }
  return lines;
}

std::string rtrimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\f' || s.back() == '\r')) s.pop_back();
  return s;
}

// The lines of a page without trailing blanks, and without the blank lines at its end.
std::vector<std::string> page_lines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(rtrimmed(l));
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

int pdf_pages(const fs::path& pdf) {
  ToolResult r = run_tool("pdfinfo " + quoted(pdf));
  size_t at = r.out.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(r.out.substr(at + 6));
}

// The text of page `n` (from 1) as pdftotext reads it back, each word put on the line and
// in the column (of normal pitch) where it stands on a form of `page_length` lines.
std::vector<std::string> pdf_page_text(const fs::path& pdf, int n, int page_length = 66) {
  const PdfLayout layout = pdf_layout(kPaperWidth, page_length);
  const double column = kNormalAdvance * 72.0 / kUnitsPerInch * layout.scale;
  const double line = 12.0 * layout.scale;
  ToolResult r = run_tool("pdftotext -tsv -f " + std::to_string(n) + " -l " +
                          std::to_string(n) + " " + quoted(pdf) + " -");
  EXPECT_TRUE(r.ok) << r.out;
  std::vector<std::string> lines;
  for (const auto& row : split_lines(r.out)) {
    // level page paragraph block line word left top width height confidence text
    std::vector<std::string> f = split_lines(row, "\t");
    if (f.size() != 12 || f[0] != "5") continue;
    const double left = std::stod(f[6]), top = std::stod(f[7]), height = std::stod(f[9]);
    const auto at_line = static_cast<size_t>((top + height / 2 - layout.top) / line);
    const auto at_column = static_cast<size_t>(std::lround((left - layout.left) / column));
    if (lines.size() <= at_line) lines.resize(at_line + 1);
    std::string& l = lines[at_line];
    size_t columns = 0;  // characters, not bytes
    for (char c : l) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (columns < at_column) l.append(at_column - columns, ' ');
    if (columns > at_column) l += ' ';  // after a double-width word
    l += f[11];
  }
  return lines;
}

// The words of a line, one blank between each.
std::string words(const std::string& line) {
  std::string out;
  for (const auto& w : split_lines(line, " "))
    if (!w.empty()) out += (out.empty() ? "" : " ") + w;
  return out;
}

class FileDeviceTest : public PrintTest {
 protected:
  // Starts a job on the device at `position` of the list.
  void choose(int position, const JobStart& job = {}) {
    for (int i = 1; i < position; ++i) term().key(console::key::kDown);
    term().key(console::key::kEnter);
    ASSERT_TRUE(ACTIVAIMP(s(), job));
  }
  // Ends the job; the key closes the box that says where the file went.
  void finish() {
    term().key(console::key::kEnter);
    APAGAIMP(s());
  }
  fs::path pdf(std::string_view name) const { return dir() / "pdf" / std::string(name); }
  fs::path csv(std::string_view name) const { return dir() / "csv" / std::string(name); }
  std::vector<std::string> files_in(std::string_view folder) const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir() / std::string(folder), ec))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The fixture listing on the screen at 12 lines a page: the text of the viewer's file.
  std::string screen_listing() {
    choose(1);
    s().g.I_NLINEAS = 12;
    testing::print_fixture_listing(s());
    ZOLPRCONT(s(), 0, 0, s().g.I_FINAL);
    close_output(s());
    return base::cp850_to_utf8(read_bytes(file(s().g.S_MEMTMP)));
  }
  // The fixture listing at 12 lines a page on the device at `position`.
  void fixture_listing_on(int position) {
    choose(position);
    s().g.I_NLINEAS = 12;
    testing::print_fixture_listing(s());
    finish();
  }
  // A document of `pages` pages printed as a document format prints, each page `lines`
  // lines long (99: ended by a form feed), with a bold, a double-width and an underlined
  // word on each page.
  void print_document(int pages, int lines) {
    auto& g = s().g;
    for (int p = 1; p <= pages; ++p) {
      ZOLPRINT(s(), 0, 0, g.I_DOBLEAN + "FACTURA" + g.I_NODOBLE);
      ZOLPRINT(s(), 2, 0, "Cliente: " + g.I_NEGRA + "FERRETERIA DEMO" + g.I_NONEGRA);
      ZOLPRINT(s(), 4, 5, g.I_SUBRAY + "Total" + g.I_NOSUBRAY + " 1.234,50");
      ZOLPRINT(s(), 10, 0, "Pagina " + std::to_string(p));
      if (lines == 99) {
        ZOLPRCONT(s(), 0, 0, g.I_NOCOMPRI);
      } else {
        ZOLPRCONT(s(), lines, 0, g.I_NOCOMPRI);
      }
      set_position(s(), 0, 0);
    }
  }
};

TEST_F(FileDeviceTest, FileDevicesFollowThePrinters) {
  add_printer(1, "Matricial", 1, "1");
  add_printer(2, "Laser", 2, "2");
  CARGAIMPS(s());
  EXPECT_EQ(device_labels(s(), JobKind::kListing),
            (std::vector<std::string>{" 1. Pantalla", " 2. Matricial           ",
                                      " 3. Laser               ", " 4. PDF",
                                      " 5. Hoja de cálculo (CSV)"_cp}));
  // Documents are not offered the spreadsheet.
  EXPECT_EQ(device_labels(s(), JobKind::kDocument).back(), " 4. PDF");
  EXPECT_EQ(device_labels(s(), JobKind::kDocument).size(), 4u);
  const std::vector<FileDevice> expected = {FileDevice::kNone, FileDevice::kNone,
                                            FileDevice::kNone, FileDevice::kPdf,
                                            FileDevice::kSpreadsheet, FileDevice::kNone};
  for (int position = 1; position <= 6; ++position)
    EXPECT_EQ(file_device_at(s(), position), expected[static_cast<size_t>(position - 1)]);

  // The box shows the two entries after the printers, numbered as they are, their names in
  // the printers' column and inside the frame (columns 25 and 51).
  term().key(console::key::kEsc);
  EXPECT_FALSE(ACTIVAIMP(s()));
  const auto box_row = [&](int row) {
    return base::cp850_glyphs_to_utf8(term().shot(-1).text_at(row, 25, 27));
  };
  EXPECT_EQ(box_row(17), "║ 2. Matricial            ║");
  EXPECT_EQ(box_row(18), "║ 3. Laser                ║");
  EXPECT_EQ(box_row(19), "║ 4. PDF                  ║");
  EXPECT_EQ(box_row(20), "║ 5. Hoja de cálculo (CSV)║");

  // Choosing the PDF: the IBM/EPSON strings whatever printer is defined, I_DISPO its place.
  choose(4);
  EXPECT_EQ(s().g.I_DISPO, 4);
  EXPECT_EQ(s().g.I_NEGRA, "\x1b" "E");
  EXPECT_EQ(s().g.I_NLINEAS, 60);
  EXPECT_TRUE(fs::is_directory(dir() / "pdf"));
  finish();
  // A document job offers no fifth entry: Down from PDF stays on PDF.
  term().keys({console::key::kDown, console::key::kDown, console::key::kDown,
               console::key::kDown, console::key::kEnter});
  ASSERT_TRUE(ACTIVAIMP(s(), JobStart{JobKind::kDocument, 66, "FAC-A-000001"}));
  EXPECT_EQ(s().g.I_DISPO, 4);
  finish();
  // The spreadsheet: the neutral state.
  choose(5);
  EXPECT_EQ(s().g.I_NEGRA, "");
  EXPECT_NE(job_spreadsheet(s()), nullptr);
  finish();
  EXPECT_EQ(files_in("csv"), (std::vector<std::string>{"LISTADO-1996-03-14-1.csv"}));
  // Nothing was printed in the two PDF jobs: no file, and the box says so.
  EXPECT_TRUE(files_in("pdf").empty());
  EXPECT_TRUE(ever_seen(-1, "No había nada que imprimir"));

  // Past nine entries the numbers take their two columns, the names stay in their column.
  for (int n = 3; n <= 9; ++n) add_printer(n, "Impresora " + std::to_string(n), 1, "1");
  CARGAIMPS(s());
  const std::vector<std::string> many = device_labels(s(), JobKind::kListing);
  ASSERT_EQ(many.size(), 12u);
  EXPECT_EQ(many[9], "10. Impresora 9         ");
  EXPECT_EQ(many[10], "11. PDF");
  EXPECT_EQ(many[11], "12. Hoja de cálculo (CSV)"_cp);
}

// The PDF of a listing has the text of the same listing on the screen, page by page.
TEST_F(FileDeviceTest, PdfPagesHoldTheScreenText) {
  if (!have_poppler()) GTEST_SKIP() << "poppler-utils not installed";
  const std::string screen = screen_listing();
  // On the screen each page starts with an empty line before the company name.
  std::vector<std::vector<std::string>> screen_pages;
  for (const auto& line : split_lines(screen, "\r\n")) {
    if (line == "FERRETERIA DEMO") screen_pages.emplace_back();
    if (!screen_pages.empty()) screen_pages.back().push_back(line);
  }
  ASSERT_EQ(screen_pages.size(), 3u);

  fixture_listing_on(2);
  const fs::path file = pdf("LISTADO-1996-03-14-1.pdf");
  ASSERT_TRUE(fs::exists(file));
  EXPECT_TRUE(ever_seen(-1, "pdf/LISTADO-1996-03-14-1.pdf"));
  ASSERT_EQ(pdf_pages(file), 3);
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    std::vector<std::string> expected = page_lines(screen_pages[static_cast<size_t>(page - 1)]);
    std::vector<std::string> got = pdf_page_text(file, page);
    ASSERT_EQ(got.size(), expected.size());
    // The company name is printed double width: its letters take two columns each.
    EXPECT_EQ(words(got[0]), expected[0]);
    for (size_t i = 1; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << i;
  }
}

TEST_F(FileDeviceTest, BoldRunsInTheBoldFace) {
  if (!have_poppler()) GTEST_SKIP() << "poppler-utils not installed";
  choose(2, JobStart{JobKind::kDocument, 66, "NEGRITA"});
  print_document(1, 66);
  finish();
  choose(2, JobStart{JobKind::kDocument, 66, "SIN-NEGRITA"});
  ZOLPRINT(s(), 0, 0, "Todo en letra normal");
  finish();
  ToolResult with = run_tool("pdffonts " + quoted(pdf("NEGRITA.pdf")));
  ToolResult without = run_tool("pdffonts " + quoted(pdf("SIN-NEGRITA.pdf")));
  EXPECT_NE(with.out.find("DejaVuSansMono-Bold"), std::string::npos) << with.out;
  EXPECT_NE(with.out.find("DejaVuSansMono "), std::string::npos) << with.out;
  EXPECT_EQ(without.out.find("Bold"), std::string::npos) << without.out;
  EXPECT_NE(without.out.find("DejaVuSansMono"), std::string::npos) << without.out;
  // Which text is in which face: pdftohtml marks the text of a bold face with <b>; only
  // the bold run is.
  ToolResult xml = run_tool("pdftohtml -xml -i -stdout " + quoted(pdf("NEGRITA.pdf")));
  std::vector<std::string> bold_texts;
  for (const auto& line : split_lines(xml.out)) {
    size_t start = line.find("<b>");
    if (start == std::string::npos) continue;
    start += 3;
    bold_texts.push_back(line.substr(start, line.find("</b>") - start));
  }
  EXPECT_EQ(bold_texts, (std::vector<std::string>{"FERRETERIA DEMO"})) << xml.out;
  EXPECT_NE(xml.out.find(">Cliente:</text>"), std::string::npos) << xml.out;
}

TEST_F(FileDeviceTest, DocumentPagesAndOneFilePerDocument) {
  if (!have_poppler()) GTEST_SKIP() << "poppler-utils not installed";
  for (int lines : {66, 99, 40}) {
    SCOPED_TRACE(lines);
    const std::string name = "FAC-A-0000" + std::to_string(lines);
    choose(2, JobStart{JobKind::kDocument, lines, name});
    print_document(3, lines);
    finish();
    const fs::path file = pdf(name + ".pdf");
    ASSERT_EQ(pdf_pages(file), 3);
    EXPECT_TRUE(ever_seen(0, "Grabando el documento PDF ... página 3 de 3"));
    std::vector<std::string> page = pdf_page_text(file, 3, pdf_page_length(lines));
    ASSERT_EQ(page.size(), 11u);
    EXPECT_EQ(page[0], "FACTURA");
    EXPECT_EQ(page[2], "Cliente: FERRETERIA DEMO");
    EXPECT_EQ(page[4], "     Total 1.234,50");
    EXPECT_EQ(page[10], "Pagina 3");
  }

  // A batch: one job, one file per invoice, each of its own pages.
  choose(2, JobStart{JobKind::kDocument, 66, {}});
  for (int n : {45, 46, 47}) {
    start_document(s(), "FAC-B-0000" + std::to_string(n));
    print_document(n == 46 ? 2 : 1, 66);
  }
  finish();
  EXPECT_TRUE(ever_seen(-1, "Se han grabado 3 ficheros en la carpeta pdf:"));
  EXPECT_EQ(pdf_pages(pdf("FAC-B-000045.pdf")), 1);
  EXPECT_EQ(pdf_pages(pdf("FAC-B-000046.pdf")), 2);
  EXPECT_EQ(pdf_pages(pdf("FAC-B-000047.pdf")), 1);
  EXPECT_FALSE(fs::exists(pdf("LISTADO-1996-03-14-1.pdf")));  // the empty start gave none
}

TEST_F(FileDeviceTest, ANameClashGivesANewName) {
  for (int i = 0; i < 3; ++i) {
    choose(2, JobStart{JobKind::kDocument, 66, "ALB-2-A-000123"});
    print_document(1, 66);
    finish();
  }
  for (int i = 0; i < 2; ++i) fixture_listing_on(2);
  fixture_listing_on(3);
  fixture_listing_on(3);
  EXPECT_EQ(files_in("pdf"),
            (std::vector<std::string>{"ALB-2-A-000123-2.pdf", "ALB-2-A-000123-3.pdf",
                                      "ALB-2-A-000123.pdf", "LISTADO-1996-03-14-1.pdf",
                                      "LISTADO-1996-03-14-2.pdf"}));
  EXPECT_EQ(files_in("csv"), (std::vector<std::string>{"LISTADO-1996-03-14-1.csv",
                                                      "LISTADO-1996-03-14-2.csv"}));
  EXPECT_TRUE(ever_seen(-1, "pdf/ALB-2-A-000123-3.pdf"));
  // A name that would leave the folder stays in it.
  choose(2, JobStart{JobKind::kDocument, 66, "../../FAC/Ñ 1"_cp});
  print_document(1, 66);
  finish();
  EXPECT_TRUE(fs::exists(pdf("_._.._FAC_N_1.pdf"))) << ::testing::PrintToString(files_in("pdf"));
}

// A failure while the file is written leaves nothing under its name (nor a scratch file);
// earlier documents of the batch stay whole.
TEST_F(FileDeviceTest, AFailureMidwayLeavesNoFile) {
  struct Abandoned {};
  s().hooks.printer_retry.set([](const std::function<void()>& op) {
    try {
      op();
    } catch (const base::PrinterError&) {
      throw Abandoned{};  // "No" to the retry question
    }
  });
  choose(2, JobStart{JobKind::kDocument, 66, "FAC-C-000001"});
  print_document(1, 66);
  start_document(s(), "FAC-C-000002");
  print_document(2, 66);
  {
    // The disk takes no more than 2000 bytes per file.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 2000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_THROW(APAGAIMP(s()), Abandoned);
    ::setrlimit(RLIMIT_FSIZE, &old);
  }
  EXPECT_FALSE(job_open(s()));
  EXPECT_EQ(files_in("pdf"), (std::vector<std::string>{"FAC-C-000001.pdf"}));
  EXPECT_EQ(now(0).substr(0, 64),
            "No se ha podido grabar el fichero pdf/FAC-C-000002.pdf: El fiche");

  // A job given up before its end (an error in the listing) leaves no file either.
  choose(2, JobStart{JobKind::kDocument, 66, "FAC-C-000003"});
  print_document(1, 66);
  drop_output(s());
  choose(3);
  testing::print_fixture_listing(s());
  drop_output(s());
  EXPECT_EQ(files_in("pdf"), (std::vector<std::string>{"FAC-C-000001.pdf"}));
  EXPECT_TRUE(files_in("csv").empty());
}

// The spreadsheet of the fixture listing, read by Python's csv module, against the same
// listing printed to a file.
TEST_F(FileDeviceTest, SpreadsheetHoldsTheListingsValues) {
  settings("lpt1 = file out.prn\n");
  add_printer(1, "Matricial", 1, "1");
  CARGAIMPS(s());
  choose(2);
  s().g.I_NLINEAS = 12;
  testing::print_fixture_listing(s());
  finish();
  fixture_listing_on(4);
  const fs::path sheet = csv("LISTADO-1996-03-14-1.csv");
  ASSERT_TRUE(fs::exists(sheet));
  EXPECT_EQ(read_bytes(sheet).substr(0, 3), "\xEF\xBB\xBF");
  ToolResult r = run_tool("/usr/bin/python3 " + quoted(testing::golden("check_csv.py")) + " " +
                          quoted(sheet) + " " + quoted(file("out.prn")));
  EXPECT_TRUE(r.ok) << r.out;
  EXPECT_EQ(r.out, "6 lines, 3 subtotals, 1 total, 3 groups\n");
}

// Every kind of column of a mask as a cell, both legend lines in the header, and no total
// rows for a listing without "#" columns.
TEST_F(FileDeviceTest, SpreadsheetCellsOfEachKindOfColumn) {
  choose(3);
  auto& g = s().g;
  g.NOPAG = 1;
  g.NOLIN = 0;
  g.TITULO = {"PRUEBA", "", "", ""};
  g.LEYENDA = {"|NOMBRE    |CANT|FECHA   |OTRO  |  N|", "|          |ped.|        |      |   |"};
  RELLENACOL(s(), "|XXXXXXXXXX|9999|X       |XXXXXX|999|");
  CABECERA(s());
  g.INFO[1] = "  Tornillos de acero  ";
  g.INFO[3] = 12;
  g.INFO[5] = base::make_date(1996, 3, 1);
  g.INFO[7] = 1.5;  // a number in a column without picture
  g.INFO[9] = "7";  // a text in a numeric column
  LIN_GENE(s());
  SUM_GENE(s());
  g.INFO[1] = "";
  g.INFO[3] = 0;
  g.INFO[5] = base::Date{};
  g.INFO[7] = 0;
  g.INFO[9] = 0;
  LIN_GENE(s());
  STO_GENE(s());
  TOT_GENE(s());
  finish();
  EXPECT_EQ(read_bytes(csv("LISTADO-1996-03-14-1.csv")),
            "\xEF\xBB\xBF;NOMBRE;CANT ped.;FECHA;OTRO;N\r\n"
            ";Tornillos de acero;12;01-03-96;1,50;7\r\n"
            ";;0;;;0\r\n");
}

TEST(Spreadsheet, CellsAndRows) {
  Spreadsheet sheet;
  sheet.set_header({"REF", "Descripción"_cp, "IMPORTE"});
  sheet.add_row(Spreadsheet::Mark::kGroup, {{"Grupo; A", false}});
  sheet.add_row(Spreadsheet::Mark::kDetail,
                {{"=HYPERLINK(\"x\")", false}, {"Tuerca \"8\"", false}, {"-1440,50", true}});
  sheet.add_row(Spreadsheet::Mark::kDetail, {{"-5", false}, {"@x", false}, {"", true}});
  sheet.add_row(Spreadsheet::Mark::kSubtotal, {{}, {}, {"0", true}});
  sheet.add_row(Spreadsheet::Mark::kTotal, {{}, {}, {spreadsheet_number(1234567.125, 2), true}});
  EXPECT_EQ(sheet.csv(),
            "\xEF\xBB\xBF;REF;Descripción;IMPORTE\r\n"
            "GRUPO;\"Grupo; A\"\r\n"
            ";\"'=HYPERLINK(\"\"x\"\")\";\"Tuerca \"\"8\"\"\";-1440,50\r\n"
            ";-5;'@x;\r\n"
            "SUBTOTAL;;;0\r\n"
            "TOTAL;;;1234567,13\r\n");
  EXPECT_EQ(spreadsheet_number(-0.004, 2), "0,00");
  EXPECT_EQ(spreadsheet_number(12, 0), "12");
}

}  // namespace
}  // namespace printing
