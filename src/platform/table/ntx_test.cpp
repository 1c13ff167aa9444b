/*
 * Tests the index by comparing it with simpler models: a sorted vector for bulk builds, a std::set
 * for single changes, and an independent Perl reader for the file on disk. Further tests cover
 * seeking and stepping, header checks, builds sorted in runs, and pages with random damage. The
 * random generators have fixed seeds, so each run sees the same data. Tests close an index before
 * its file is read or opened again, because close writes it out and gives up the lock.
 */
#include "platform/table/ntx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "platform/base/errors.h"
#include "platform/table/test_support.h"
#include "platform/table/ntx_perl_test_support.h"

namespace table {
namespace {

using testing::TempDirTest;
using Entries = std::vector<std::pair<std::string, uint32_t>>;

class NtxTest : public TempDirTest {
 protected:
  // `count` keys of `width` bytes drawn from `distinct` values (so many keys repeat).
  static std::string random_keys(uint32_t count, int width, int distinct, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string keys;
    for (uint32_t i = 0; i < count; ++i) {
      std::string k = std::to_string(rng() % static_cast<uint32_t>(distinct));
      // Pads with blanks to the full width, so 37 at width 8 becomes "37" and six blanks; a longer
      // number would be cut.
      k.resize(static_cast<size_t>(width), ' ');
      keys += k;
    }
    return keys;
  }
  // The order the index must give: by key bytes, then by record number, which is the key's place
  // in the input counted from 1. At width 2, "bbaabb" gives ("aa",2), ("bb",1), ("bb",3).
  static Entries sorted_entries(const std::string& keys, int width) {
    Entries e;
    for (size_t i = 0; i * static_cast<size_t>(width) < keys.size(); ++i)
      e.emplace_back(keys.substr(i * static_cast<size_t>(width), static_cast<size_t>(width)),
                     static_cast<uint32_t>(i + 1));
    std::sort(e.begin(), e.end());
    return e;
  }
  std::filesystem::path file(const char* name = "TEST.NTX") const { return dir_ / name; }
};

TEST_F(NtxTest, BulkBuildWalksInOrderHereAndInPerl) {
  // With 1024-byte pages and 8-byte keys a page holds at most 55 items, so 55, 56 and 57 lie at
  // and just past one full page; the large counts need several levels.
  for (uint32_t count : {0u, 1u, 55u, 56u, 57u, 3000u, 20000u}) {
    SCOPED_TRACE(count);
    const std::string keys = random_keys(count, 8, 500, count);
    auto ntx = NtxFile::build(file(), "codigo", 8, 0, keys, count);
    uint64_t n = 0;
    EXPECT_EQ(ntx->check(&n), "");
    EXPECT_EQ(n, count);
    const Entries expected = sorted_entries(keys, 8);
    EXPECT_EQ(ntx->entries(), expected);
    ntx->close();
    EXPECT_EQ(testing::perl_ntx_walk(file()), expected);
  }
}

// With the full cache, and with the smallest one, so that pages changed in the middle of a
// change are written out and read back.
class NtxChangeTest : public NtxTest, public ::testing::WithParamInterface<size_t> {};
INSTANTIATE_TEST_SUITE_P(CacheSizes, NtxChangeTest, ::testing::Values(NtxFile::kCachePages, 4));

TEST_P(NtxChangeTest, IncrementalChangesMatchAModel) {
  const int width = 23;  // as "numref+dtoi(fecha)"
  auto ntx = NtxFile::build(file(), "numref+dtoi(fecha)", width, 0, "", 0);
  ntx->set_cache_pages(GetParam());
  // A set of pairs sorts as the index does and ignores a pair it already has, just as insert does.
  std::set<std::pair<std::string, uint32_t>> model;
  std::mt19937 rng(7);
  // Only 97 different keys meet 3000 record numbers, so long runs of equal keys are ordered by
  // record number alone and cross page borders.
  auto key_for = [&](uint32_t v) {
    std::string k = "REF" + std::to_string(v % 97);
    k.resize(static_cast<size_t>(width), ' ');
    return k;
  };
  for (int step = 0; step < 6000; ++step) {
    const uint32_t recno = rng() % 3000 + 1;
    const std::string k = key_for(rng());
    // Mostly inserts first, then mostly removals, so that pages split and merge.
    const bool add = step < 3000 ? (rng() % 4 != 0) : (rng() % 4 == 0);
    if (add) {
      ntx->insert(k, recno);
      model.emplace(k, recno);
    } else if (!model.empty()) {
      // Takes the first pair at or after the random one, wrapping to the start, so the removal
      // names an entry that exists and must return true.
      auto it = model.lower_bound({k, recno});
      if (it == model.end()) it = model.begin();
      EXPECT_TRUE(ntx->remove(it->first, it->second));
      model.erase(it);
    }
    // The check walks the whole tree, so it runs on every 97th step, and on each step near the
    // end, when removals have made the tree small.
    if (step % 97 == 0 || step > 5900) {
      ASSERT_EQ(ntx->check(), "") << "step " << step;
    }
  }
  // Record numbers stop at 3000, so this pair was not inserted.
  EXPECT_FALSE(ntx->remove(key_for(1), 999999));
  const Entries expected(model.begin(), model.end());
  EXPECT_EQ(ntx->entries(), expected);
  ntx->close();
  EXPECT_EQ(testing::perl_ntx_walk(file()), expected);

  // Everything removed: an empty, sound index.
  ntx = NtxFile::open(file(), "NUMREF + DTOI(FECHA)", width);
  for (const auto& [k, r] : expected) ASSERT_TRUE(ntx->remove(k, r));
  // Starts at a nonzero value, so the test fails unless check writes the count.
  uint64_t n = 7;
  EXPECT_EQ(ntx->check(&n), "");
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(ntx->first());
}

TEST_F(NtxTest, SeekAndNavigation) {
  // Keys "A1", "A2", "AB" x3 (records 3, 4, 5), "B", with many fillers to get several levels.
  std::vector<std::string> k;
  for (int i = 0; i < 2000; ++i) k.push_back("C" + std::to_string(1000 + i));
  // The fillers are records 1 to 2000, so these six become 2001 to 2006 in the order they are
  // pushed; the three "AB" are 2001, 2003 and 2005.
  k.push_back("AB");
  k.push_back("A1");
  k.push_back("AB");
  k.push_back("B");
  k.push_back("AB");
  k.push_back("A2");
  std::string keys;
  for (auto s : k) {
    s.resize(6, ' ');
    keys += s;
  }
  auto ntx = NtxFile::build(file(), "x", 6, 0, keys, static_cast<uint32_t>(k.size()));
  bool found = false;
  ASSERT_TRUE(ntx->seek("AB", found));
  EXPECT_TRUE(found);
  EXPECT_EQ(ntx->recno(), 2001u);  // the first "AB" in record order
  ASSERT_TRUE(ntx->next());
  EXPECT_EQ(ntx->recno(), 2003u);
  ASSERT_TRUE(ntx->next());
  EXPECT_EQ(ntx->recno(), 2005u);
  ASSERT_TRUE(ntx->next());
  EXPECT_EQ(ntx->key(), "B     ");
  ASSERT_TRUE(ntx->prev());
  EXPECT_EQ(ntx->recno(), 2005u);

  ASSERT_TRUE(ntx->seek("A", found));  // a shorter key matches as a prefix
  EXPECT_TRUE(found);
  EXPECT_EQ(ntx->key(), "A1    ");
  ASSERT_TRUE(ntx->seek("AC", found));  // soft: the next greater key
  EXPECT_FALSE(found);
  EXPECT_EQ(ntx->key(), "B     ");
  EXPECT_FALSE(ntx->seek("D", found));  // past the last key
  EXPECT_FALSE(found);
  ASSERT_TRUE(ntx->seek("C1500", found));
  // "C1500" is the filler with i = 500, and records count from 1.
  EXPECT_EQ(ntx->recno(), 501u);

  ASSERT_TRUE(ntx->first());
  EXPECT_EQ(ntx->key(), "A1    ");
  // Stepping off either end returns false; last() then builds a new position from the root.
  EXPECT_FALSE(ntx->prev());
  ASSERT_TRUE(ntx->last());
  EXPECT_EQ(ntx->key(), "C2999 ");
  EXPECT_FALSE(ntx->next());

  // Walking backwards from the end gives the reverse of the forward walk.
  Entries back;
  for (bool ok = ntx->last(); ok; ok = ntx->prev()) back.emplace_back(ntx->key(), ntx->recno());
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(back, ntx->entries());

  EXPECT_TRUE(ntx->seek_entry("AB    ", 2003));
  EXPECT_EQ(ntx->recno(), 2003u);
  // Record 2002 holds "A1", so "AB" with 2002 is no entry although key and record number both
  // occur.
  EXPECT_FALSE(ntx->seek_entry("AB    ", 2002));
  ntx->insert("AB    ", 2002);
  // A change drops the position, since the saved page indexes may no longer fit the tree.
  EXPECT_FALSE(ntx->positioned());
}

TEST_F(NtxTest, HeaderOfAnotherIndexIsRejected) {
  const std::string keys = random_keys(500, 8, 50, 1);
  NtxFile::build(file(), "tipo+serie+str(numalb,6)", 8, 0, keys, 500)->close();
  // The returned object is destroyed at once and frees the lock for the next open. The expression
  // differs only in blanks and capitals, which the comparison ignores.
  EXPECT_NO_THROW(NtxFile::open(file(), "TIPO + SERIE + STR(NUMALB,6)", 8));
  EXPECT_THROW(NtxFile::open(file(), "fecha", 8), base::CorruptFileError);
  EXPECT_THROW(NtxFile::open(file(), "tipo+serie+str(numalb,6)", 9), base::CorruptFileError);
  EXPECT_THROW(NtxFile::open(dir_ / "NONE.NTX", "x", 8), base::OpenError);
  {
    auto held = NtxFile::open(file(), "tipo+serie+str(numalb,6)", 8);
    EXPECT_THROW(NtxFile::open(file(), "tipo+serie+str(numalb,6)", 8), base::OpenError);
  }
  const std::string good = slurp(file());
  struct Case {
    const char* what;
    size_t at;
    char byte;
  };
  // Each case alters one byte of a sound header. A key size of 9, for instance, would need items
  // of 17 bytes, while the header still says 16.
  const Case cases[] = {
      {"signature", 0, 3},        {"root offset", 5, 0x7F},  {"item size", 12, 3},
      {"key size", 14, 9},        {"max items", 18, 7},      {"half", 20, 1},
      {"unique", 278, 1},         {"root not on a page", 4, 0x11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = good;
    bad[c.at] = c.byte;
    spit(file(), bad);
    EXPECT_THROW(NtxFile::open(file(), "tipo+serie+str(numalb,6)", 8), base::CorruptFileError);
  }
  // The first three lengths are too short for a header and one page; the last is not a whole
  // number of pages.
  for (size_t len : {size_t{0}, size_t{100}, size_t{1024}, good.size() - 1}) {
    spit(file(), good.substr(0, len));
    EXPECT_THROW(NtxFile::open(file(), "tipo+serie+str(numalb,6)", 8), base::CorruptFileError) << len;
  }
}

// Builds in bounded memory: sorted in many runs (files in the scratch directory, gone when
// done) the file is byte for byte the one sorted in memory, and walks in order.
TEST_F(NtxTest, BuildsSortedInRunsEqualBuildsSortedInMemory) {
  const uint32_t n = 20000;
  const std::string keys = random_keys(n, 12, 700, 5);
  NtxFile::build(file("MEM.NTX"), "x", 12, 0, keys, n)->close();
  // 20000 entries at 1024 a run make 20 runs to merge. With 700 distinct keys, equal ones meet
  // across runs and must still come out by record number for the files to match.
  NtxBuilder b(file("RUNS.NTX"), "x", 12, 0, n, dir_, 1);  // the least memory: 1024 entries a run
  for (uint32_t r = 1; r <= n; ++r) b.add(std::string_view(keys).substr((r - 1) * 12, 12), r);
  auto f = b.finish();
  EXPECT_EQ(f->check(), "");
  f->close();
  EXPECT_EQ(slurp(file("RUNS.NTX")), slurp(file("MEM.NTX")));
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) files += e.path().extension() == ".tmp";
  EXPECT_EQ(files, 0u);
  // Three entries were announced and none added, so finish must refuse.
  EXPECT_THROW(NtxBuilder(file("X.NTX"), "x", 12, 0, 3, dir_).finish(), base::RuntimeError);
}

// Damaged pages: every use either works or reports a CorruptFileError; never a crash or hang.
TEST_F(NtxTest, DamagedPagesGiveClearErrors) {
  const std::string keys = random_keys(3000, 8, 300, 3);
  NtxFile::build(file(), "x", 8, 0, keys, 3000)->close();
  const std::string good = slurp(file());
  std::mt19937 rng(11);
  int reported = 0;
  for (int round = 0; round < 300; ++round) {
    std::string bad = good;
    for (int flips = 0; flips < 1 + round % 4; ++flips) {
      // Damage starts after the header page, so open still succeeds and the tree code itself meets
      // the bad bytes. The new byte may equal the old one, so a round can leave the file sound.
      const size_t at = NtxFile::kPageSize + rng() % (bad.size() - NtxFile::kPageSize);
      bad[at] = static_cast<char>(rng());
    }
    spit(file(), bad);
    try {
      auto ntx = NtxFile::open(file(), "x", 8);
      const std::string problem = ntx->check();
      if (!problem.empty()) ++reported;
      bool found;
      // The walks have no step limit, so one that did not end would hang the test.
      for (bool ok = ntx->first(); ok; ok = ntx->next()) (void)ntx->recno();
      for (bool ok = ntx->last(); ok; ok = ntx->prev()) (void)ntx->recno();
      ntx->seek("1", found);
      ntx->insert("77      ", 4000);
      ntx->remove(keys.substr(0, 8), 1);
    } catch (const base::CorruptFileError& e) {
      EXPECT_NE(std::string(e.what()).find("TEST.NTX"), std::string::npos);
      ++reported;
    }
  }
  // Makes sure damage was really met; a round can count twice, once through check and once through
  // an exception.
  EXPECT_GT(reported, 100);
}

}  // namespace
}  // namespace table
