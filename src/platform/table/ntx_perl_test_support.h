/*
 * Writes a small Perl script beside the index, runs it through the shell and parses its output,
 * one line of hex key, blank and record number per entry. Close the index before the call, so that
 * its pages have been flushed. A failure to run, or a nonzero exit such as a timeout, is recorded
 * as a test failure.
 */
#ifndef PLATFORM_TABLE_NTX_PERL_TEST_SUPPORT_H
#define PLATFORM_TABLE_NTX_PERL_TEST_SUPPORT_H

// Test helper: walks an index file with an independent reader (Perl XBase's NTX class) and
// returns its (key, record number) pairs in the order it found them.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace table::testing {

inline std::vector<std::pair<std::string, uint32_t>> perl_ntx_walk(const std::filesystem::path& file) {
  const std::filesystem::path script = file.parent_path() / "walk_ntx.pl";
  {
    std::ofstream out(script);
    out << "use strict; use XBase::Index;\n"
           "my $i = XBase::ntx->new($ARGV[0], type => 'C') or die XBase::Index->errstr;\n"
           "$i->prepare_select;\n"
           "while (my ($k, $v) = $i->fetch) { print unpack('H*', $k), ' ', $v, \"\\n\"; }\n";
  }
  const std::string cmd = "timeout 120 perl '" + script.string() + "' '" + file.string() + "'";
  std::vector<std::pair<std::string, uint32_t>> r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << cmd;
    return r;
  }
  char line[4096];
  while (std::fgets(line, sizeof line, p)) {
    std::string s(line);
    const size_t sp = s.find(' ');
    if (sp == std::string::npos) continue;
    std::string key;
    // Hex keeps blanks inside keys apart from the separator: "4131 7" has its blank at 4 and gives
    // "A1" with record 7.
    for (size_t i = 0; i + 1 < sp; i += 2) key += static_cast<char>(std::stoi(s.substr(i, 2), nullptr, 16));
    r.emplace_back(key, static_cast<uint32_t>(std::stoul(s.substr(sp + 1))));
  }
  const int status = ::pclose(p);
  EXPECT_EQ(status, 0) << "Perl XBase failed on " << file;
  return r;
}

}  // namespace table::testing

#endif
