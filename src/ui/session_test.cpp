// The opaque state slots of the Session: one object per type, kept for the run.

#include "ui/session.h"

#include <gtest/gtest.h>

#include "platform/console/console.h"
#include "platform/console/headless.h"

namespace ui {
namespace {

struct Counter {
  int n = 0;
};
struct Other {
  std::string text = "x";
};

TEST(SessionState, OneObjectPerTypeMadeOnFirstUseAndKept) {
  console::HeadlessBackend term;
  console::Console con{term};
  Session s{con, "no-data-directory"};  // no table is opened
  s.state<Counter>().n = 3;
  EXPECT_EQ(s.state<Counter>().n, 3);
  EXPECT_EQ(s.state<Other>().text, "x");
  EXPECT_EQ(&s.state<Counter>(), &s.state<Counter>());
}

}  // namespace
}  // namespace ui
