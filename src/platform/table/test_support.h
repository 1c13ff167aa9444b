#ifndef PLATFORM_TABLE_TEST_SUPPORT_H
#define PLATFORM_TABLE_TEST_SUPPORT_H

// Helpers shared by the table tests: a temporary directory per test and whole-file access.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/base/test_support.h"

namespace table::testing {

class TempDirTest : public ::testing::Test {
 protected:
  TempDirTest() : dir_(tmp_.path()) {}

  std::string slurp(const std::filesystem::path& p) const {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void spit(const std::filesystem::path& p, const std::string& bytes) const {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  base::testing::TempDir tmp_{"velmora_table"};
  std::filesystem::path dir_;
};

}  // namespace table::testing

#endif
