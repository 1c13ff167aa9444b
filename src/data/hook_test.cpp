// Hooks: a routine set by a layer above, or the run-time error "Rutina no definida".

#include "data/hook.h"

#include <gtest/gtest.h>

#include <string>

namespace data {
namespace {

TEST(Hook, RunsItsRoutineOrSaysItIsNotDefined) {
  Hook<int(int)> twice{"DOBLE"};
  EXPECT_FALSE(twice.defined());
  try {
    twice(2);
    FAIL() << "ran without a routine";
  } catch (const base::RuntimeError& e) {
    EXPECT_EQ(e.description(), "Rutina no definida");
    EXPECT_EQ(e.operation(), "DOBLE");
    EXPECT_EQ(std::string(e.what()), "BASE/1 Rutina no definida: DOBLE");
  }
  twice.set([](int n) { return 2 * n; });
  EXPECT_TRUE(twice.defined());
  EXPECT_EQ(twice(21), 42);
  twice.clear();
  EXPECT_THROW(twice(1), base::RuntimeError);
}

}  // namespace
}  // namespace data
