// The statistics recomputation of a range of articles (F9 of the article screen) over a
// large movement table: 5,000 articles and 1,000,000 lines by default, 200 lines an article
// appended in shuffled order (so the index order is far from the record order), of every
// kind.  It checks that the run reads every line exactly once through the index
// "numref+dtoi(fecha)" (the lines read equal the lines in the table) and prints the time, also
// beside two floors: the same index walked in key order over the same table in a few lines of
// plain C++, read-only (floor_index_order_walk: the recomputation's target is 1.5 times it),
// and one pass over the same lines in record order reading the same fields.
// Prints "name value unit".
//
//   bench_masters [articles] [lines per article]

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/records.h"
#include "floor_walk.h"
#include "masters/article_batches.h"
#include "platform/base/dates.h"
#include "platform/base/text.h"
#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "platform/expr/expr.h"
#include "platform/table/dbf.h"
#include "platform/table/workarea.h"
#include "ui/session.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void figure(const char* name, double value, const char* unit) {
  std::printf("%s %.3f %s\n", name, value, unit);
}

std::string reference(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "ART%05d", i);
  return buf;
}

void make_tables(const fs::path& dir, int articles, int per_article) {
  {
    auto t = table::DbfFile::create(dir, "artic.dbf", data::find_table("artic")->fields);
    const int f_ref = t->field_index("REFEREN");
    const int f_desc = t->field_index("DESCRIP");
    for (int i = 0; i < articles; ++i) {
      const uint32_t r = t->append_blank();
      t->put(r, f_ref, base::Value(reference(i)));
      t->put(r, f_desc, base::Value("ARTICULO " + reference(i)));
    }
    t->close();
  }
  std::vector<int> order(static_cast<size_t>(articles) * static_cast<size_t>(per_article));
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i % static_cast<size_t>(articles));
  std::mt19937 rng(42);
  std::shuffle(order.begin(), order.end(), rng);
  auto t = table::DbfFile::create(dir, "desglose.dbf", data::find_table("desglose")->fields);
  const int f_tipo = t->field_index("TIPO");
  const int f_rec = t->field_index("RECIBIDO");
  const int f_ref = t->field_index("NUMREF");
  const int f_can = t->field_index("CANTIDAD");
  const int f_pun = t->field_index("PUNIT");
  const int f_dto = t->field_index("DESCUEN");
  const int f_fec = t->field_index("FECHA");
  const char kinds[] = {'1', '1', '2', '2', '2', '4', '7'};
  const base::Date start = base::make_date(1996, 1, 1);
  for (int art : order) {
    const uint32_t r = t->append_blank();
    const char kind = kinds[rng() % sizeof kinds];
    t->put_raw(r, f_tipo, std::string(1, kind));
    t->put_raw(r, f_rec, rng() % 3 == 0 ? " " : "S");
    t->put(r, f_ref, base::Value(reference(art)));
    t->put(r, f_can, base::Value(static_cast<double>(1 + rng() % 50)));
    t->put(r, f_pun, base::Value(static_cast<double>(100 + rng() % 5000)));
    t->put(r, f_dto, base::Value(static_cast<double>(rng() % 4 * 5)));
    t->put(r, f_fec, base::Value(base::add_days(start, static_cast<long>(rng() % 1500))));
  }
  t->close();
}

// The floor: the index walked in key order over the table, the record's reference,
// quantity and price read for every entry.
double floor_index_order_walk(const fs::path& ntx, const fs::path& dbf, int f_ref, int f_can, int f_pun,
                              long& entries) {
  const bench::Mapped n(ntx), d(dbf);
  const auto t0 = Clock::now();
  double sum = 0;
  entries = 0;
  bench::walk_index(n, d, [&](const char* r) {
    sum += r[f_ref] + expr::parse_number(std::string_view(r + f_can, 8)) *
                          expr::parse_number(std::string_view(r + f_pun, 10));
    ++entries;
  });
  const double secs = seconds_since(t0);
  if (sum < 0) std::printf("%f\n", sum);
  return secs;
}

}  // namespace

int main(int argc, char** argv) {
  const int articles = argc > 1 ? std::atoi(argv[1]) : 5000;
  const int per_article = argc > 2 ? std::atoi(argv[2]) : 200;
  if (articles <= 0 || articles > 99999 || per_article <= 0) {
    std::fprintf(stderr, "usage: bench_masters [articles (1-99999)] [lines per article]\n");
    return 2;
  }
  const fs::path dir = fs::temp_directory_path() / ("velmora_masters_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  int status = 0;
  try {
    auto t0 = Clock::now();
    make_tables(dir, articles, per_article);
    figure("fixture_write", seconds_since(t0), "s");

    console::HeadlessBackend term;
    console::Console con(term);
    ui::Session s(con, dir);
    s.g.S_MAXNIVEL = 7;
    table::WorkArea& lines = s.tables().use(data::kAreaDesglose, "desglose.dbf");
    data::check_layout<data::DesgloseRecord>(lines);
    t0 = Clock::now();
    lines.create_index("DESGLOSE.NT1", "tipo+serie+str(numalb,6)");
    lines.create_index("DESGLOSE.NT2", "numref+dtoi(fecha)");
    figure("line_indexes_build", seconds_since(t0), "s");
    table::WorkArea& artic = s.tables().use(data::kAreaArtic, "artic.dbf");
    data::check_layout<data::ArticRecord>(artic);
    artic.create_index("ARTIC.NT1", "REFEREN");
    artic.create_index("ARTIC.NT2", "UPPER(DESCRIP)");
    artic.set_order(1);

    const long total = static_cast<long>(articles) * per_article;
    masters::ArticleRange range;
    range.P_ORDEN = 1;
    range.P_VAL1 = base::space(15);
    range.P_VAL2 = base::padr("ZZZ", 15);
    double run1_secs = 0;
    for (int run = 1; run <= 2; ++run) {
      t0 = Clock::now();
      const long read = masters::EJEAJU2(s, range);
      const double secs = seconds_since(t0);
      if (run == 1) run1_secs = secs;
      if (read != total) {
        std::fprintf(stderr, "bench_masters: %ld lines read, %ld in the table\n", read, total);
        status = 1;
      }
      std::printf("recompute_run%d_lines_read %ld lines\n", run, read);
      figure(run == 1 ? "recompute_run1" : "recompute_run2", secs, "s");
      figure(run == 1 ? "recompute_run1_per_line" : "recompute_run2_per_line", secs * 1e9 / static_cast<double>(read), "ns");
      figure(run == 1 ? "recompute_run1_per_article" : "recompute_run2_per_article", secs * 1e6 / articles, "us");
    }

    // The floor of the recomputation: the same index walked over the same table, plain C++.
    {
      table::DbfFile& t = lines.table();
      const auto off = [&](const char* name) { return t.fields()[static_cast<size_t>(t.field_index(name))].offset; };
      long walked = 0;
      const double walk = floor_index_order_walk(lines.index(2).path(), t.path(), off("NUMREF") + 3, off("CANTIDAD"),
                                                 off("PUNIT"), walked);
      figure("floor_index_order_walk", walk, "s");
      if (walked != total) std::fprintf(stderr, "bench_masters: the floor walked %ld entries\n", walked);
      figure("recompute_run1_vs_floor_index_order_walk", run1_secs / walk, "x");
      std::printf("%s recompute_run1_vs_floor_index_order_walk: %.3g against a target of 1.5\n",
                  run1_secs / walk <= 1.5 ? "holds" : "misses", run1_secs / walk);
    }

    // The floor: the same fields of every line read once in record order, no index, no screen.
    lines.set_order(0);
    table::DbfFile& d = lines.table();
    const int f_ref = d.field_index("NUMREF");
    const int f_can = d.field_index("CANTIDAD");
    const int f_pun = d.field_index("PUNIT");
    t0 = Clock::now();
    double sum = 0;
    long n = 0;
    for (lines.go_top(); !lines.eof(); lines.skip(1), ++n) {
      sum += d.raw_field(lines.recno(), f_ref)[3] + lines.get(f_can).number() * lines.get(f_pun).number();
    }
    const double floor_secs = seconds_since(t0);
    figure("floor_record_order_scan", floor_secs, "s");
    figure("floor_per_line", floor_secs * 1e9 / static_cast<double>(n), "ns");
    if (sum < 0) std::printf("%f\n", sum);  // keeps the loop

    // The same run with the work shown as it goes (the console sends the changed screen at
    // most every 100 ms, looking at a coarse clock after each change), beside runs without:
    // warm, alternating, the best of five each (the machine may be busy with other work).
    lines.set_order(2);
    double quiet = 1e9, shown = 1e9;
    for (int i = 0; i < 10; ++i) {
      con.set_progress(i % 2 == 1);
      t0 = Clock::now();
      masters::EJEAJU2(s, range);
      double& best = i % 2 == 1 ? shown : quiet;
      best = std::min(best, seconds_since(t0));
    }
    figure("recompute_progress_off", quiet, "s");
    figure("recompute_progress_on", shown, "s");
    figure("recompute_progress_cost", (shown - quiet) / quiet * 100, "%");
    std::printf("recompute_progress_screens %llu screens\n",
                static_cast<unsigned long long>(con.progress_shows()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_masters: %s\n", e.what());
    status = 1;
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return status;
}
