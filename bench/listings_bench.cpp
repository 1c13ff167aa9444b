// The delivery-note listing by dates on a big company: 100,000 customer notes over ten years
// with their 1,000,000 lines and 200 customers.  The walk seeks the first date through the
// date order of ALBARAN and reads the notes of the range only, so a range of 1,000 notes costs
// the same wherever it lies in the table and about a hundredth of the whole table.
//
// Printed beside the listing: the same listing with no print job open (its own work: each
// note read as the screen reads it, its customer's name, the line built; the writes
// dropped), and the bare walk of the same index over the same records (seek, skip, the date
// read), which is what reading only the range costs.
//
//   bench_listings [notes] [directory]      (VELMORA_BENCH_RUNS: runs of each figure, 5;
//                                            VELMORA_BENCH_KEEP: the directory kept, to
//                                            list it from the program)
//
// Prints one line per figure, "name value unit".

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/delivered.h"
#include "data/open_tables.h"
#include "data/records.h"
#include "data/upgrade.h"
#include "platform/base/dates.h"
#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "platform/table/dbf.h"
#include "platform/table/workarea.h"
#include "printing/print_device.h"
#include "printing/printers.h"
#include "sales/document_listings.h"
#include "sales/document_work.h"
#include "ui/session.h"
#include "ui/text_utils.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCustomers = 200;
constexpr int kLinesPerNote = 10;
constexpr int kDefaultRuns = 5;
constexpr int kRangeNotes = 1000;

void figure(const std::string& name, double value, const char* unit) {
  std::printf("%s %.3f %s\n", name.c_str(), value, unit);
}

double since_ms(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string account(int n) { return "43" + std::to_string(10000 + n % kCustomers); }

// The date of note n: the notes spread evenly over ten years from 2016, in number order.
base::Date date_of(uint32_t n, uint32_t notes) {
  const int32_t start = base::make_date(2016, 1, 1).jd;
  return base::Date{start + static_cast<int32_t>(static_cast<double>(n) * 3650 / notes)};
}

// The tables, written directly.
void fill_tables(const std::filesystem::path& dir, uint32_t notes) {
  {
    auto c = table::DbfFile::open(dir, "CLIENTES.DBF");
    for (int i = 0; i < kCustomers; ++i) {
      const uint32_t r = c->append_blank();
      c->put(r, data::field_of(&data::ClientesRecord::CUENTA), base::Value(account(i)));
      c->put(r, data::field_of(&data::ClientesRecord::NOMBRE),
             base::Value("CLIENTE NUMERO " + std::to_string(i)));
    }
    c->close();
  }
  {
    using H = data::AlbaranRecord;
    auto h = table::DbfFile::open(dir, "ALBARAN.DBF");
    const int tipo = data::field_of(&H::TIPOALB), serie = data::field_of(&H::SERIE),
              numalb = data::field_of(&H::NUMALB), fecha = data::field_of(&H::FECHA),
              entidad = data::field_of(&H::ENTIDAD), recibido = data::field_of(&H::RECIBIDO),
              bruto = data::field_of(&H::BRUTO), total = data::field_of(&H::TOTAL),
              piva = data::field_of(&H::PIVA);
    for (uint32_t n = 0; n < notes; ++n) {
      const uint32_t r = h->append_blank();
      h->put(r, tipo, base::Value("2"));
      h->put(r, serie, base::Value("A"));
      h->put(r, numalb, base::Value(static_cast<double>(n + 1)));
      h->put(r, fecha, base::Value(date_of(n, notes)));
      h->put(r, entidad, base::Value(account(static_cast<int>(n))));
      h->put(r, recibido, base::Value(n % 7 == 0 ? "N" : "S"));
      h->put(r, bruto, base::Value(1000.0 + n % 5000));
      h->put(r, total, base::Value(1000.0 + n % 5000));
      h->put(r, piva, base::Value(16.0));
    }
    h->close();
  }
  using L = data::DesgloseRecord;
  auto t = table::DbfFile::open(dir, "DESGLOSE.DBF");
  const int tipo = data::field_of(&L::TIPO), serie = data::field_of(&L::SERIE),
            numalb = data::field_of(&L::NUMALB), fecha = data::field_of(&L::FECHA),
            entidad = data::field_of(&L::ENTIDAD), numref = data::field_of(&L::NUMREF),
            cantidad = data::field_of(&L::CANTIDAD), punit = data::field_of(&L::PUNIT);
  for (uint32_t n = 0; n < notes; ++n) {
    for (int k = 0; k < kLinesPerNote; ++k) {
      const uint32_t r = t->append_blank();
      t->put(r, tipo, base::Value("2"));
      t->put(r, serie, base::Value("A"));
      t->put(r, numalb, base::Value(static_cast<double>(n + 1)));
      t->put(r, fecha, base::Value(date_of(n, notes)));
      t->put(r, entidad, base::Value(account(static_cast<int>(n))));
      t->put(r, numref, base::Value("R" + std::to_string(10000 + (n * 7 + k) % 5000)));
      t->put(r, cantidad, base::Value(1.0 + k));
      t->put(r, punit, base::Value(100.0));
    }
  }
  t->close();
}

struct Run {
  double ms = 0;
  long listed = 0;
};

// The listing by dates from `from` to `to`, on the screen's print file (or with no print job
// open: every write dropped, the listing's own work alone).
Run listing(ui::Session& s, base::Date from, base::Date to, bool output = true) {
  sales::DocumentListing p;
  p.P_TIPO = data::DocumentKind::kCustomerNote;
  p.P_OP = 2;
  p.P_SERIES = "*";
  p.P_FEC1 = base::Value(from);
  p.P_FEC2 = base::Value(to);
  sales::DocumentWork doc;
  doc.XTIPOALB = data::DocumentKind::kCustomerNote;
  s.g.I_DISPO = 1;
  printing::BOR_PRINTE(s);
  if (output) printing::open_screen_file(s, "TMP.0");
  const auto t = Clock::now();
  sales::SELLCLI(s, p);
  Run r;
  r.listed = sales::CONTROLFEC(s, p, doc, {}, from, to);
  r.ms = since_ms(t);
  printing::close_output(s);
  return r;
}

// The bare walk of the same records: seek the first date, skip while in range.
Run walk(ui::Session& s, base::Date from, base::Date to) {
  table::WorkArea& a = sales::albaran_area(s);
  const auto t = Clock::now();
  a.set_order(3);
  a.seek("2" + ui::DTOI(from), true);
  Run r;
  for (; !a.eof() && data::get(a, &data::AlbaranRecord::FECHA) <= to; a.skip(1)) ++r.listed;
  r.ms = since_ms(t);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t notes = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10))
                                  : 100000;
  const std::filesystem::path dir =
      argc > 2 ? std::filesystem::path(argv[2])
               : std::filesystem::temp_directory_path() / "velmora_bench_listings";
  const char* runs_env = std::getenv("VELMORA_BENCH_RUNS");
  const int runs = runs_env ? std::max(1, std::atoi(runs_env)) : kDefaultRuns;
  std::filesystem::remove_all(dir);
  data::write_data_directory(dir, false);

  console::HeadlessBackend term;
  console::Console con(term);
  ui::Session s(con, dir);
  s.g.S_MAXNIVEL = 7;
  s.g.S_GRPCLIE = "43";
  s.g.S_FECHAHOY = base::make_date(2026, 6, 1);
  data::ACTUALIZA(s);
  auto t = Clock::now();
  fill_tables(dir, notes);
  figure("fill_tables_s", since_ms(t) / 1e3, "s");
  t = Clock::now();
  data::ABR_TODO(s);
  figure("open_and_index_s", since_ms(t) / 1e3, "s");
  figure("notes", sales::albaran_area(s).record_count(), "records");
  figure("lines", sales::desglose_area(s).record_count(), "records");

  // Ranges of 1,000 notes at the start, the middle and the end of the table, and the whole.
  const uint32_t range = std::min<uint32_t>(kRangeNotes, notes);
  struct Range {
    const char* name;
    uint32_t first, last;
  };
  const std::vector<Range> ranges = {
      {"range_1000_start", 0, range - 1},
      {"range_1000_middle", notes / 2, notes / 2 + range - 1},
      {"range_1000_end", notes - range, notes - 1},
      {"whole_table", 0, notes - 1},
  };
  for (const Range& r : ranges) {
    // The dates of the first and last note of the range.
    const base::Date from = date_of(r.first, notes), to = date_of(r.last, notes);
    std::vector<double> listed_ms, unprinted_ms, walked_ms;
    long listed = 0, walked = 0;
    for (int i = 0; i < runs; ++i) {
      const Run l = listing(s, from, to);
      listed_ms.push_back(l.ms);
      listed = l.listed;
      unprinted_ms.push_back(listing(s, from, to, false).ms);
      const Run w = walk(s, from, to);
      walked_ms.push_back(w.ms);
      walked = w.listed;
    }
    figure(std::string("list_by_dates_") + r.name + "_notes", static_cast<double>(listed),
           "notes");
    figure(std::string("list_by_dates_") + r.name + "_ms", median(listed_ms), "ms");
    figure(std::string("list_by_dates_") + r.name + "_us_per_note",
           median(listed_ms) * 1e3 / std::max(listed, 1L), "us");
    figure(std::string("list_by_dates_") + r.name + "_without_output_ms", median(unprinted_ms),
           "ms");
    figure(std::string("floor_index_walk_") + r.name + "_ms", median(walked_ms), "ms");
    if (walked != listed) std::fprintf(stderr, "%s: walked %ld, listed %ld\n", r.name, walked, listed);
  }
  s.tables().close_all();
  if (!std::getenv("VELMORA_BENCH_KEEP")) std::filesystem::remove_all(dir);
  return 0;
}
