/*
 * SetUp has mkdtemp create a uniquely named directory and keeps its path in dir_, TearDown deletes
 * that tree, and slurp and spit work in binary so bytes pass unaltered.
 */
#ifndef PLATFORM_TABLE_DBF_TEST_UTIL_H
#define PLATFORM_TABLE_DBF_TEST_UTIL_H

// Helpers shared by the table tests: a temporary directory per test and whole-file access.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace table::testing {

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "dbf_test_XXXXXX").string();
    // mkdtemp writes the final name over the X's in tmpl, so dir_ is taken from it afterwards.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string slurp(const std::filesystem::path& p) const {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void spit(const std::filesystem::path& p, const std::string& bytes) const {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  std::filesystem::path dir_;
};

}  // namespace table::testing

#endif
