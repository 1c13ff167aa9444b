// The movement journal and its listings on a lines table of 1,000,000 records with its four
// index files (5,000 articles, 200 accounts, ten years of dates).
//
// The journal: the work from a key to the next wait for a key (drawing and showing the
// screen included), when it opens, pages down and up, moves the bar, goes to either end, and
// searches in its four ways (the key that ends the search's form: the seek and the window
// drawn again).  The listings: a small range (one day, one article, one account) beside the
// whole table, printed into a file: the time and the movements read.
//
//   bench_movements [lines] [rounds] [directory]
//
// With a directory the data directory is made there and kept (a company to try the program
// on); without one it is made in the system's temporary directory and removed.
// Prints one line per figure, "name value unit".

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/delivered.h"
#include "data/open_tables.h"
#include "data/records.h"
#include "data/upgrade.h"
#include "platform/base/text.h"
#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "platform/table/workarea.h"
#include "printing/print_device.h"
#include "printing/printers.h"
#include "sales/document_work.h"
#include "stock/journal.h"
#include "stock/movement_listings.h"
#include "ui/session.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace key = console::key;

constexpr int kArticles = 5000;
constexpr int kAccounts = 200;
constexpr int kDays = 3650;

// Notes when the program starts waiting for a key and when it gets one.  A look at the
// keyboard that does not wait finds nothing (as when the user is not typing ahead), so each
// key of the script is read by the wait it was meant for.
class TimedBackend : public console::HeadlessBackend {
 public:
  int read_key(std::optional<std::chrono::milliseconds> timeout) override {
    if (timeout && timeout->count() == 0) return key::kNone;
    waits.push_back(Clock::now());
    const int k = HeadlessBackend::read_key(timeout);
    got.push_back(Clock::now());
    return k;
  }
  std::vector<Clock::time_point> waits, got;
};

std::string reference(int n) { return "R" + std::to_string(10000 + n); }
std::string account(int n) { return "43" + std::to_string(10000 + n); }
base::Date first_day() { return base::make_date(2016, 1, 1); }

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

struct Samples {
  std::vector<double> us;
  void add(Clock::duration d) { us.push_back(std::chrono::duration<double, std::micro>(d).count()); }
  void print(const char* name) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    const auto at = [&](double q) { return us[static_cast<size_t>(q * static_cast<double>(us.size() - 1))]; };
    std::printf("%s_median %.1f us\n", name, at(0.5));
    std::printf("%s_p99 %.1f us\n", name, at(0.99));
    std::printf("%s_max %.1f us\n", name, us.back());
  }
};

// The articles and the accounts, appended to the open tables.
void add_masters(ui::Session& s) {
  for (int i = 0; i < kArticles; ++i) {
    data::ArticRecord a;
    a.REFEREN = reference(i);
    a.DESCRIP = "ARTICULO " + std::to_string(i);
    data::append(sales::artic_area(s), a);
  }
  for (int i = 0; i < kAccounts; ++i) {
    data::ClientesRecord c;
    c.CUENTA = account(i);
    c.NOMBRE = "CLIENTE " + std::to_string(i);
    data::append(sales::clientes_area(s), c);
  }
  s.tables().commit_all();
}

// The lines, appended as records to the table opened without its indexes (which the open
// of the working tables then builds): documents of 10 lines, kinds 1, 2, 4 and (one in fifty)
// 7, in date order.
void fill_lines(ui::Session& s, uint32_t count) {
  table::WorkArea& t = s.tables().use(data::kAreaDesglose, "DESGLOSE.DBF");
  data::check_layout<data::DesgloseRecord>(t);
  std::mt19937 rng(2026);
  const uint32_t docs = std::max<uint32_t>(count / 10, 1);
  data::DesgloseRecord l;
  l.DESCRI = "LINEA DE PRUEBA";
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t doc = i / 10;
    const data::DocumentKind kind = doc % 50 == 0 ? data::DocumentKind::kInventory
                                    : doc % 4 == 0 ? data::DocumentKind::kSupplierNote
                                    : doc % 4 == 3 ? data::DocumentKind::kInvoice
                                                   : data::DocumentKind::kCustomerNote;
    l.TIPO = data::stored(kind);
    l.SERIE = std::string(1, static_cast<char>('A' + doc % 3));
    l.NUMALB = static_cast<double>(doc / 3 % 999999 + 1);
    l.FECHA = base::add_days(first_day(),
                             static_cast<long>(static_cast<uint64_t>(doc) * kDays / docs));
    l.ENTIDAD = kind == data::DocumentKind::kInventory
                    ? std::string()
                    : account(static_cast<int>(doc % kAccounts));
    l.RECIBIDO = rng() % 5 == 0 ? "N" : "S";
    l.NUMREF = reference(static_cast<int>(rng() % kArticles));
    l.CANTIDAD = static_cast<double>(rng() % 1000) / 10;
    l.PUNIT = static_cast<double>(rng() % 100000) / 100;
    data::append(t, l);
  }
  s.tables().close(data::kAreaDesglose);
}

// A date as typed: six digits.
std::string typed(base::Date d) {
  const std::string t = base::dtoc(d);
  return t.substr(0, 2) + t.substr(3, 2) + t.substr(6, 2);
}

// The journal, once per round: where each key's work goes.
struct JournalFigures {
  Samples open, page_down, page_up, line, ends, by_date, by_reference, by_account, by_document;
};

void journal_round(ui::Session& s, TimedBackend& term, std::mt19937& rng, JournalFigures& f) {
  struct Step {
    int key;
    Samples* into;  // null: not measured (a key inside a search form)
  };
  std::vector<Step> script;
  const auto keys = [&](std::initializer_list<int> ks, Samples* last) {
    for (int k : ks) script.push_back({k, nullptr});
    script.back().into = last;
  };
  const auto text = [&](const std::string& t, Samples* last) {
    for (char c : t) script.push_back({static_cast<unsigned char>(c), nullptr});
    script.back().into = last;
  };
  const base::Date day = base::add_days(first_day(), static_cast<long>(rng() % kDays));
  // By date; then the pages and the bar.
  keys({key::kF7, '3'}, nullptr);
  text(typed(day), &f.by_date);
  for (int i = 0; i < 3; ++i) script.push_back({key::kPgDn, &f.page_down});
  for (int i = 0; i < 3; ++i) script.push_back({key::kPgUp, &f.page_up});
  script.push_back({key::kDown, &f.line});
  script.push_back({key::kUp, &f.line});
  // By reference and date, by account and date, by document.
  keys({key::kF7, '2'}, nullptr);
  text(reference(static_cast<int>(rng() % kArticles)), nullptr);
  keys({key::kEnter}, nullptr);
  text(typed(day), &f.by_reference);
  keys({key::kF7, '4'}, nullptr);
  text(account(static_cast<int>(rng() % kAccounts)), nullptr);
  text(typed(day), &f.by_account);
  keys({key::kF7, '1'}, nullptr);
  text("B" + std::to_string(1 + rng() % 30000), nullptr);
  keys({key::kEnter}, nullptr);
  text("2", &f.by_document);
  script.push_back({key::kEnd, &f.ends});
  script.push_back({key::kHome, &f.ends});
  script.push_back({key::kF10, nullptr});
  for (const Step& st : script) term.key(st.key);

  term.waits.clear();
  term.got.clear();
  const Clock::time_point start = Clock::now();
  stock::ACT_MOVI(s);
  f.open.add(term.waits.at(0) - start);
  for (size_t i = 0; i + 1 < script.size(); ++i)
    if (script[i].into) script[i].into->add(term.waits.at(i + 1) - term.got.at(i));
}

// A listing printed into a file: its time and the movements it read.
void listing(ui::Session& s, const char* name, stock::ListingConditions c) {
  c.XFILTRO = base::rtrim(c.P_FILTROTI);
  printing::BOR_PRINTE(s);
  s.g.I_DISPO = 2;
  printing::open_screen_file(s, "listado.prn");
  const Clock::time_point t = Clock::now();
  stock::ListingRun run;
  switch (c.P_ORDEN) {
    case 1: run = stock::LIS_MOV1(s, c); break;
    case 2: run = stock::LIS_MOV2(s, c); break;
    default: run = stock::LIS_MOV4(s, c); break;
  }
  printing::close_output(s);
  const double ms = ms_since(t);
  std::printf("%s_ms %.3f ms\n", name, ms);
  std::printf("%s_read %llu lines\n", name, static_cast<unsigned long long>(run.read));
  std::printf("%s_printed %llu lines\n", name, static_cast<unsigned long long>(run.printed));
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t count = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10))
                                  : 1000000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 200;
  const bool keep = argc > 3;
  const std::filesystem::path dir =
      keep ? std::filesystem::path(argv[3])
           : std::filesystem::temp_directory_path() / "velmora_bench_movements";
  std::filesystem::remove_all(dir);
  data::write_data_directory(dir, false);

  TimedBackend term;
  console::Console con(term);
  ui::Session s(con, dir);
  s.g.S_MAXNIVEL = 7;
  s.g.S_FECHAHOY = base::make_date(2026, 6, 1);
  data::ACTUALIZA(s);
  auto t = Clock::now();
  fill_lines(s, count);
  std::printf("fill_lines_s %.3f s\n", ms_since(t) / 1e3);
  t = Clock::now();
  data::ABR_TODO(s);
  std::printf("open_and_index_s %.3f s\n", ms_since(t) / 1e3);
  add_masters(s);
  std::printf("lines_records %u records\n", sales::desglose_area(s).record_count());

  JournalFigures f;
  std::mt19937 rng(11);
  for (int round = 0; round < rounds; ++round) {
    sales::desglose_area(s).set_order(1 + round % 4);
    journal_round(s, term, rng, f);
  }
  f.open.print("journal_open");
  f.page_down.print("journal_page_down");
  f.page_up.print("journal_page_up");
  f.line.print("journal_line_move");
  f.ends.print("journal_home_end");
  f.by_date.print("journal_search_date");
  f.by_reference.print("journal_search_reference");
  f.by_account.print("journal_search_account");
  f.by_document.print("journal_search_document");

  // Listings: a small range beside the whole table.
  const base::Date day = base::add_days(first_day(), kDays / 2);
  stock::ListingConditions all = stock::default_conditions(s);
  stock::ListingConditions c = all;
  c.P_ORDEN = 2;
  c.P_FEC1 = c.P_FEC2 = day;
  listing(s, "listing_by_date_one_day", c);
  c = all;
  c.P_ORDEN = 1;
  c.P_REF1 = c.P_REF2 = base::padr(reference(kArticles / 2), 15);
  listing(s, "listing_by_reference_one_article", c);
  c.P_FEC1 = base::add_days(day, -30);
  c.P_FEC2 = day;
  listing(s, "listing_by_reference_one_article_one_month", c);
  c = all;
  c.P_ORDEN = 4;
  // (The documents of account 100 are all counts, which carry no account.)
  c.P_CLI1 = c.P_CLI2 = account(kAccounts / 2 + 1);
  c.P_FEC1 = base::add_days(day, -30);
  c.P_FEC2 = day;
  listing(s, "listing_by_account_one_month", c);
  c = all;
  c.P_ORDEN = 2;
  listing(s, "listing_by_date_whole_table", c);
  c.P_ORDEN = 1;
  listing(s, "listing_by_reference_whole_table", c);

  s.tables().close_all();
  std::filesystem::remove(dir / "listado.prn");
  if (!keep) std::filesystem::remove_all(dir);
  return 0;
}
