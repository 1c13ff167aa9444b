// The record browser over 100,000 accounts: the work from a key to the next wait for a key
// (drawing and showing the screen included) when the browser opens, pages down and up, and
// positions by type-ahead (a soft seek per typed character).  Prints "name value unit".
//
//   bench_browser [records] [rounds]

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "platform/table/dbf.h"
#include "platform/table/workarea.h"
#include "ui/browser.h"
#include "ui/session.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace key = console::key;

// Notes when the program starts waiting for a key and when it gets one.
class TimedBackend : public console::HeadlessBackend {
 public:
  int read_key(std::optional<std::chrono::milliseconds> timeout) override {
    waits.push_back(Clock::now());
    const int k = HeadlessBackend::read_key(timeout);
    got.push_back(Clock::now());
    return k;
  }
  std::vector<Clock::time_point> waits, got;
};

std::string code_of(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "43%06d", i);
  return buf;
}

struct Samples {
  std::vector<double> us;
  void add(Clock::duration d) { us.push_back(std::chrono::duration<double, std::micro>(d).count()); }
  void print(const char* name) {
    std::sort(us.begin(), us.end());
    const auto at = [&](double q) { return us[static_cast<size_t>(q * static_cast<double>(us.size() - 1))]; };
    std::printf("%s_median %.1f us\n", name, at(0.5));
    std::printf("%s_p99 %.1f us\n", name, at(0.99));
    std::printf("%s_max %.1f us\n", name, us.back());
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 300;
  std::string tmpl = (std::filesystem::temp_directory_path() / "velmora_bench_browser_XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  const std::filesystem::path dir = tmpl;

  {
    // Codes in order, names shuffled so that the name order differs from record order.
    auto dbf = table::DbfFile::create(dir, "CLIENTES.DBF",
                                      {{"CUENTA", 'C', 8, 0, 0}, {"NOMBRE", 'C', 35, 0, 0}});
    std::mt19937 rng(7);
    for (int i = 1; i <= records; ++i) {
      const uint32_t r = dbf->append_blank();
      dbf->put_raw(r, 0, code_of(i));
      dbf->put_raw(r, 1, "CLIENTE " + std::to_string(rng() % 1000000));
    }
    dbf->close();
  }

  TimedBackend term;
  console::Console con(term);
  ui::Session s(con, dir);
  s.g.S_MAXNIVEL = 6;
  s.g.S_COLOR = true;
  table::WorkArea& a = s.tables().use(6, "CLIENTES.DBF");
  a.create_index("CLIENTES.NT1", "CUENTA");
  a.create_index("CLIENTES.NT2", "NOMBRE");
  a.set_order(1);

  Samples open, page_down, page_up, type_ahead, line_move;
  std::mt19937 rng(11);
  int INDICE = 1;
  for (int round = 0; round < rounds; ++round) {
    // A random starting record, then 5 PgDn, 5 PgUp, a Down, 6 typed digits of a random code.
    a.go_to(1 + static_cast<uint32_t>(rng() % static_cast<unsigned>(records)));
    std::vector<int> script(5, key::kPgDn);
    script.insert(script.end(), 5, key::kPgUp);
    script.push_back(key::kDown);
    const std::string target = code_of(1 + static_cast<int>(rng() % static_cast<unsigned>(records)));
    for (char c : target.substr(0, 6)) script.push_back(c);
    script.push_back(key::kEsc);
    for (int k : script) term.key(k);

    // The work of a key runs from its arrival to the next wait (the screen shown included).
    term.waits.clear();
    term.got.clear();
    const Clock::time_point start = Clock::now();
    ui::ACT_BROW(s, INDICE, "substr(cuenta,1,s_maxnivel)", "nombre",
                 "     CODIGO      NOMBRE DE LA ENTIDAD ", 1, 2);
    // The typed code positioned the browse: the bar is on a record of that code.
    if (a.get(0).text().compare(0, 6, target, 0, 6) != 0) {
      std::fprintf(stderr, "type-ahead missed %s\n", target.c_str());
      return 1;
    }
    open.add(term.waits.at(0) - start);
    for (size_t i = 0; i + 1 < script.size(); ++i) {
      const Clock::duration d = term.waits.at(i + 1) - term.got.at(i);
      const int k = script[i];
      if (k == key::kPgDn) page_down.add(d);
      else if (k == key::kPgUp) page_up.add(d);
      else if (k == key::kDown) line_move.add(d);
      else type_ahead.add(d);
    }
  }
  std::printf("records %u\n", a.record_count());
  open.print("open");
  page_down.print("page_down");
  page_up.print("page_up");
  line_move.print("down");
  type_ahead.print("type_ahead_seek");
  std::filesystem::remove_all(dir);
  return 0;
}
