// Saving delivery notes on a big lines table: a new 50-line customer note (header appended,
// 50 lines appended, the stock of 50 articles applied) and the edit of such a note (its 50
// line records reused with new articles and quantities: the old stock undone, the new one
// applied), through the screen's save routine, on a lines table of 1,000,000 records with its
// four index files and an article file of 5,000 articles.  Every change keeps every index.
//
//   bench_delivery_notes [lines] [directory]
//
// Prints one line per figure, "name value unit".

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/delivered.h"
#include "data/open_tables.h"
#include "data/upgrade.h"
#include "platform/base/text.h"
#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "platform/table/dbf.h"
#include "platform/table/workarea.h"
#include "sales/delivery_notes.h"
#include "sales/document_lines.h"
#include "sales/stock_effect.h"
#include "ui/session.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kArticles = 5000;
constexpr int kNoteLines = 50;
constexpr int kRuns = 20;

void figure(const std::string& name, double value, const char* unit) {
  std::printf("%s %.3f %s\n", name.c_str(), value, unit);
}

std::string reference(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "R%05d", 10000 + n);
  return text;
}

// The tables of the data directory, written directly: 5,000 articles, one customer, and
// `count` lines of documents of ten lines over ten years.
void fill_tables(const std::filesystem::path& dir, uint32_t count) {
  {
    auto artic = table::DbfFile::open(dir, "ARTIC.DBF");
    const int referen = artic->field_index("REFEREN");
    const int descrip = artic->field_index("DESCRIP");
    const int precio1 = artic->field_index("PRECIO1");
    for (int i = 0; i < kArticles; ++i) {
      const uint32_t r = artic->append_blank();
      artic->put(r, referen, base::Value(reference(i)));
      artic->put(r, descrip, base::Value("ARTICULO " + std::to_string(i)));
      artic->put(r, precio1, base::Value(100.0 + i % 50));
    }
    artic->close();
  }
  {
    auto clientes = table::DbfFile::open(dir, "CLIENTES.DBF");
    const uint32_t r = clientes->append_blank();
    clientes->put(r, clientes->field_index("CUENTA"), base::Value("4300001"));
    clientes->put(r, clientes->field_index("NOMBRE"), base::Value("CLIENTE DE PRUEBA"));
    clientes->close();
  }
  auto lines = table::DbfFile::open(dir, "DESGLOSE.DBF");
  std::mt19937 rng(4711);
  const int tipo = lines->field_index("TIPO"), serie = lines->field_index("SERIE"),
            numalb = lines->field_index("NUMALB"), fecha = lines->field_index("FECHA"),
            entidad = lines->field_index("ENTIDAD"), recibido = lines->field_index("RECIBIDO"),
            numref = lines->field_index("NUMREF"), descri = lines->field_index("DESCRI"),
            cantidad = lines->field_index("CANTIDAD"), punit = lines->field_index("PUNIT");
  const int32_t start = base::make_date(2016, 1, 1).jd;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t doc = i / 10;
    const uint32_t r = lines->append_blank();
    lines->put(r, tipo, base::Value(std::string(1, "12"[doc % 2])));
    lines->put(r, serie, base::Value(std::string(1, static_cast<char>('A' + doc % 3))));
    lines->put(r, numalb, base::Value(static_cast<double>(doc / 6 + 1)));
    lines->put(r, fecha, base::Value(base::Date{start + static_cast<int32_t>(doc % 3650)}));
    lines->put(r, entidad, base::Value("4300001"));
    lines->put(r, recibido, base::Value(rng() % 4 ? "S" : "N"));
    lines->put(r, numref, base::Value(reference(static_cast<int>(rng() % kArticles))));
    lines->put(r, descri, base::Value("LINEA DE PRUEBA"));
    lines->put(r, cantidad, base::Value(static_cast<double>(rng() % 1000) / 10));
    lines->put(r, punit, base::Value(static_cast<double>(rng() % 100000) / 100));
  }
  lines->close();
}

// dtemp holds 50 lines of articles from `first`, quantities from `quantity`.
void fill_dtemp(ui::Session& s, int first, double quantity) {
  table::WorkArea& t = *s.tables().area(data::kAreaDtemp);
  t.zap();
  for (int i = 0; i < kNoteLines; ++i) {
    t.append_blank();
    t.put("NUMREF", base::Value(reference((first + i * 37) % kArticles)));
    t.put("DESCRI", base::Value("ARTICULO"));
    t.put("CANTIDAD", base::Value(quantity + i));
    t.put("PUNIT", base::Value(100.0 + i));
    t.put("DESCUEN", base::Value(5.0));
    t.put("RECIBIDO", base::Value(i % 5 ? "S" : "N"));
  }
}

struct Stats {
  std::vector<double> ms;
  void report(const std::string& name) {
    std::sort(ms.begin(), ms.end());
    figure(name + "_median_ms", ms[ms.size() / 2], "ms");
    figure(name + "_max_ms", ms.back(), "ms");
  }
};

double since_ms(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t count = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10))
                                  : 1000000;
  const std::filesystem::path dir =
      argc > 2 ? std::filesystem::path(argv[2])
               : std::filesystem::temp_directory_path() / "velmora_bench_delivery_notes";
  std::filesystem::remove_all(dir);
  data::write_data_directory(dir, false);

  console::HeadlessBackend term;
  console::Console con(term);
  ui::Session s(con, dir);
  s.g.S_MAXNIVEL = 7;
  s.g.S_GRPCLIE = "430";
  s.g.S_SPCLI = "A";
  s.g.S_DEFIVA = 16;
  s.g.S_FECHAHOY = base::make_date(2026, 6, 1);
  data::ACTUALIZA(s);
  auto t = Clock::now();
  fill_tables(dir, count);
  figure("fill_lines_s", since_ms(t) / 1e3, "s");
  t = Clock::now();
  data::ABR_TODO(s);  // builds the index files of the new tables
  figure("open_and_index_s", since_ms(t) / 1e3, "s");
  figure("lines_records", s.tables().area(data::kAreaDesglose)->record_count(), "records");

  // The article figures from the lines, as the article screen's recomputation leaves them.
  t = Clock::now();
  for (int i = 0; i < kArticles; ++i) sales::AJUARTREAL(s, reference(i));
  figure("rebuild_all_articles_s", since_ms(t) / 1e3, "s");

  Stats fresh, edit, load, lines_only, commit_only;
  for (int run = 0; run < kRuns; ++run) {
    sales::DocumentWork doc;
    doc.XTIPOALB = data::DocumentKind::kCustomerNote;
    sales::BOR_PCLI(s, doc);
    doc.XSERIE = "Z";
    doc.XNUMALB = run + 1;
    doc.XCUENTA = "4300001";
    doc.NUEVO = true;
    fill_dtemp(s, run * 11, 1);
    t = Clock::now();
    sales::GRB_PCLI(s, doc);
    fresh.ms.push_back(since_ms(t));

    // The pieces of a new note's save: its lines alone, and the commit of every table.
    sales::DocumentWork other = doc;
    other.XNUMALB = 1000 + run;
    other.D_RECORDS.clear();
    fill_dtemp(s, run * 11, 1);
    t = Clock::now();
    sales::GRABADTEMP(s, other, other.XTIPOALB, other.XSERIE, other.XNUMALB);
    lines_only.ms.push_back(since_ms(t));
    t = Clock::now();
    s.tables().commit_all();
    commit_only.ms.push_back(since_ms(t));

    doc.NUEVO = false;
    t = Clock::now();
    sales::CARGADTEMP(s, doc, doc.XTIPOALB, doc.XSERIE, doc.XNUMALB);
    load.ms.push_back(since_ms(t));
    fill_dtemp(s, run * 11 + 5, 3);
    t = Clock::now();
    sales::GRB_PCLI(s, doc);
    edit.ms.push_back(since_ms(t));
  }
  fresh.report("save_new_note_50_lines");
  edit.report("save_edited_note_50_lines");
  load.report("load_note_50_lines");
  lines_only.report("new_lines_only_50");
  commit_only.report("commit_all");

  // The figures agree with the lines for the articles the last note touched.
  int wrong = 0;
  for (int i = 0; i < kNoteLines; ++i) {
    const std::string ref = reference(((kRuns - 1) * 11 + 5 + i * 37) % kArticles);
    if (!(sales::stored_article_figures(s, ref) == sales::article_figures_from_lines(s, ref)))
      ++wrong;
  }
  figure("articles_disagreeing", wrong, "articles");
  const std::string problem = s.tables().area(data::kAreaDesglose)->check_indexes();
  if (!problem.empty()) std::fprintf(stderr, "lines: %s\n", problem.c_str());
  s.tables().close_all();
  std::filesystem::remove_all(dir);
  return wrong == 0 && problem.empty() ? 0 : 1;
}
