#ifndef PLATFORM_TABLE_TEST_SUPPORT_H
#define PLATFORM_TABLE_TEST_SUPPORT_H

// Helpers shared by the table tests (and the crash tests of the saves above the engine): a
// temporary directory per test, whole-file access, copies of a data directory, and the wait
// for the locks a killed process leaves.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/base/errors.h"
#include "platform/base/test_support.h"
#include "platform/table/dbf.h"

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

// Copies the files of a data directory into `to` (emptied first), modification times kept: a
// copy that moves them makes the indexes stale, and the next open would rebuild them.
inline void copy_data_dir(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::remove_all(to);
  std::filesystem::create_directories(to);
  for (const auto& e : std::filesystem::directory_iterator(from)) {
    if (!e.is_regular_file()) continue;
    const std::filesystem::path dst = to / e.path().filename();
    std::filesystem::copy_file(e.path(), dst);
    struct stat st {};
    ::stat(e.path().c_str(), &st);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, dst.c_str(), times, 0);
  }
}

// A process killed while its flushes ran in threads lets go of its locks a moment after it is
// reaped: waits (2 s at most) until the table `table` of `dir` opens, as a program started
// again would.
inline void wait_for_locks(const std::filesystem::path& dir, std::string_view table) {
  for (int i = 0; i < 200; ++i) {
    try {
      DbfFile::open(dir, table);
      return;
    } catch (const base::OpenError& e) {
      if (e.os_code() != EWOULDBLOCK) return;
      ::usleep(10000);
    }
  }
}

}  // namespace table::testing

#endif
