// What showing work in progress costs: a routine's counter written 10,000,000 times (as the
// statistics recomputation writes its record number for every line), on a console that
// shows nothing meanwhile and on one that sends the changed screen every 100 ms (after each
// change it looks at a coarse clock).  The best of five runs each, alternating; then the
// same on a terminal (a pseudo-terminal whose other side is read and thrown away), where the
// screens are really sent.  Prints "name value unit".

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/base/numbers.h"
#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "platform/console/terminal.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr long kWrites = 10'000'000;

void figure(const char* name, double value, const char* unit) {
  std::printf("%s %.3f %s\n", name, value, unit);
}

// The counter loop; seconds.
double count(console::Console& con) {
  console::Screen& screen = con.screen();
  char digits[8] = "      0";
  const auto t0 = Clock::now();
  for (long i = 0; i < kWrites; ++i) {
    // The last digits change on every write, as a record number does.
    long n = i;
    for (int d = 6; d >= 0 && (d == 6 || n > 0); --d, n /= 10) digits[d] = static_cast<char>('0' + n % 10);
    screen.write(0, 43, std::string_view(digits, 7));
  }
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void compare(console::Console& con, const char* prefix) {
  double quiet = 1e9, shown = 1e9;
  const std::uint64_t before = con.progress_shows();
  for (int i = 0; i < 10; ++i) {
    con.set_progress(i % 2 == 1);
    double& best = i % 2 == 1 ? shown : quiet;
    best = std::min(best, count(con));
  }
  const std::string p = prefix;
  figure((p + "_write_quiet").c_str(), quiet * 1e9 / kWrites, "ns");
  figure((p + "_write_shown").c_str(), shown * 1e9 / kWrites, "ns");
  figure((p + "_progress_cost_per_write").c_str(), (shown - quiet) * 1e9 / kWrites, "ns");
  std::printf("%s_progress_screens %llu screens\n", prefix,
              static_cast<unsigned long long>(con.progress_shows() - before));
}

}  // namespace

int main() {
  {
    console::HeadlessBackend term;
    console::Console con(term);
    compare(con, "headless");
  }
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
    std::fprintf(stderr, "bench_console: no pseudo-terminal\n");
    return 1;
  }
  std::atomic<bool> done{false};
  std::thread drain([&] {
    char buf[65536];
    while (!done) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 20) > 0 && read(master, buf, sizeof buf) <= 0) break;
    }
  });
  {
    console::TerminalBackend term(slave, slave);
    console::Console con(term);
    con.present();
    compare(con, "terminal");
    std::printf("terminal_bytes_sent %llu bytes\n", static_cast<unsigned long long>(term.bytes_written()));
  }
  done = true;
  drain.join();
  close(master);
  close(slave);
  return 0;
}
