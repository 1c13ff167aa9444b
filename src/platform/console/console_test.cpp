#include "platform/console/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/headless.h"

namespace console {
namespace {

using namespace std::chrono_literals;

// A console on the headless back end with a clock the test moves, showing progress.
struct Watched {
  Watched() : con(term) {
    term.keep_shots();
    con.set_clock([this] { return Console::TimePoint(now); });
    con.set_progress(true);
  }
  // The counters the screens showed, in order.
  std::vector<std::string> counters() const {
    std::vector<std::string> seen;
    for (const Screen& sc : term.shots()) seen.push_back(sc.text_at(0, 0, 4));
    return seen;
  }
  std::chrono::steady_clock::duration now{};
  HeadlessBackend term;
  Console con;
};

// A routine writes its counter every 30 ms of work: the screen is sent at most every 100 ms,
// each time with the counter as it stands.
TEST(ProgressTest, WorkIsShownAtMostEveryTenthOfASecond) {
  Watched w;
  for (int i = 1; i <= 12; ++i) {
    w.now += 30ms;
    w.con.screen().write(0, 0, std::to_string(1000 + i));
  }
  // At 120, 240 and 360 ms: counters 4, 8 and 12.
  EXPECT_EQ(w.counters(), (std::vector<std::string>{"1004", "1008", "1012"}));
  EXPECT_EQ(w.con.progress_shows(), 3u);
}

// The work a key starts is timed from the key: a screen drawn in the 100 ms after it is
// shown whole at the next wait, not half drawn; time with no change sends nothing.
TEST(ProgressTest, TimedFromTheKeyAndOnlyWhenSomethingChanged) {
  Watched w;
  w.term.key('x');
  w.now += 10s;  // the user took a while to type
  w.con.keyboard().inkey(Wait::forever());
  const std::size_t at_wait = w.term.shots().size();
  w.now += 50ms;
  w.con.screen().write(1, 0, "done");
  w.now += 40ms;
  w.con.screen().write(0, 0, "half");
  EXPECT_EQ(w.term.shots().size(), at_wait);
  w.now += 1s;  // work that writes nothing
  EXPECT_EQ(w.term.shots().size(), at_wait);
  w.con.screen().write(0, 0, "half");  // the same text, the cursor where it was: no change
  EXPECT_EQ(w.term.shots().size(), at_wait);
  w.con.screen().write(0, 0, "more");
  ASSERT_EQ(w.term.shots().size(), at_wait + 1);
  EXPECT_EQ(w.term.shots().back().text_at(1, 0, 4), "done");
}

// A routine about to work without writing shows its message at once.
TEST(ProgressTest, ShowProgressSendsTheScreenAtOnce) {
  Watched w;
  w.now += 500ms;
  w.con.screen().write(0, 0, "uno ");  // shown: half a second since the start
  w.now += 10ms;
  w.con.screen().write(0, 0, "dos ");
  w.con.show_progress();
  EXPECT_EQ(w.counters(), (std::vector<std::string>{"uno ", "dos "}));
}

// Unwatched (the tests' default), the screen is sent only at the waits.
TEST(ProgressTest, UnwatchedConsoleSendsOnlyAtWaits) {
  HeadlessBackend term;
  Console con(term);
  EXPECT_FALSE(con.progress());
  term.keep_shots();
  for (int i = 0; i < 1000; ++i) con.screen().write(0, 0, std::to_string(i));
  con.show_progress();
  EXPECT_TRUE(term.shots().empty());
  // A copy of the screen changes nothing on the terminal.
  Screen copy = con.screen();
  con.set_progress(true);
  copy.write(5, 5, "copia");
  EXPECT_TRUE(term.shots().empty());
}

}  // namespace
}  // namespace console
