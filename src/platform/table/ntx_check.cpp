/*
 * Verifies a whole index and returns the first fault found as text, or an empty string when there
 * is none. The tree is walked from the root in key order, then the free list is followed; both
 * mark the same page bitmap, so a page shared by the two, or met twice in either, is caught. The
 * previous entry and the leaf depth pass by reference through the recursion, which lets neighbours
 * in different pages be compared. The plain listing at the end uses the index's own cursor and so
 * moves it.
 */
#include "platform/table/ntx.h"

#include <unistd.h>

#include <array>
#include <cstring>

#include "platform/base/errors.h"
#include "platform/table/ntx_codec.h"

namespace table {

using namespace ntx_codec;

// ---------------------------------------------------------------------------------------
// Integrity

std::string NtxFile::check_tree(uint32_t off, int depth, int& leaf_depth, std::string& prev,
                                uint32_t& prev_recno, bool& have_prev, uint64_t& count,
                                std::vector<bool>& seen) {
  if (depth > kMaxDepth) return "tree too deep";
  const size_t idx = off / kPageSize;
  if (idx >= seen.size() || off % kPageSize != 0 || off < kPageSize) return "page offset out of range";
  if (seen[idx]) return "page " + std::to_string(off) + " reached twice";
  seen[idx] = true;
  // A copy, because the recursion below loads other pages and the cache may recycle this one's
  // slot.
  std::array<char, kPageSize> local;
  std::memcpy(local.data(), page(off), kPageSize);
  const char* p = local.data();
  const int n = count_of(p);
  if (off != root_ && n == 0) return "empty page " + std::to_string(off);
  const bool leaf = is_leaf(p);
  auto visit = [&](int i) -> std::string {
    const char* it = item_of(p, i);
    const std::string_view k(it + 8, static_cast<size_t>(key_size_));
    // Equal keys must rise strictly by record number: after ("A", 5), ("A", 7) passes but ("A", 5)
    // and ("A", 3) fail.
    if (have_prev && (k < std::string_view(prev) || (k == prev && recno_of(it) <= prev_recno)))
      return "entries out of order at page " + std::to_string(off);
    prev.assign(k);
    prev_recno = recno_of(it);
    have_prev = true;
    ++count;
    return {};
  };
  if (leaf) {
    if (leaf_depth < 0) leaf_depth = depth;
    else if (leaf_depth != depth) return "leaves at different depths";
    for (int i = 0; i < n; ++i)
      if (std::string e = visit(i); !e.empty()) return e;
    return {};
  }
  // n items have n + 1 children: with n = 2 the order is child 0, item 0, child 1, item 1, child
  // 2.
  for (int i = 0; i <= n; ++i) {
    std::string e = check_tree(child_of(p, i), depth + 1, leaf_depth, prev, prev_recno, have_prev,
                               count, seen);
    if (e.empty() && i < n) e = visit(i);
    if (!e.empty()) return e;
  }
  return {};
}

std::string NtxFile::check(uint64_t* entries) {
  try {
    if (!overlay()) flush();
    std::vector<bool> seen(static_cast<size_t>(file_size_ / kPageSize), false);
    int leaf_depth = -1;
    std::string prev;
    uint32_t prev_recno = 0;
    bool have_prev = false;
    uint64_t count = 0;
    std::string e = check_tree(root_, 0, leaf_depth, prev, prev_recno, have_prev, count, seen);
    if (!e.empty()) return e;
    for (uint32_t f = free_head_; f != 0;) {
      if (f % kPageSize != 0 || f < kPageSize || f >= file_size_) return "free page out of range";
      if (seen[f / kPageSize]) return "free page " + std::to_string(f) + " in use or listed twice";
      seen[f / kPageSize] = true;
      char link[4];
      // The cached copy comes first: inside a transaction nothing was flushed, so the file may
      // hold an older link.
      if (auto it = where_.find(f); it != where_.end())
        std::memcpy(link, slots_[it->second].data.get() + 2, sizeof link);
      else if (::pread(fd_, link, sizeof link, f + 2) != static_cast<ssize_t>(sizeof link))
        return "free page unreadable";
      f = get32(link);
    }
    if (entries) *entries = count;
    return {};
  } catch (const base::CorruptFileError& e) {
    return e.what();
  }
}

std::vector<std::pair<std::string, uint32_t>> NtxFile::entries() {
  std::vector<std::pair<std::string, uint32_t>> r;
  for (bool ok = first(); ok; ok = next()) r.emplace_back(std::string(key()), recno());
  return r;
}

}  // namespace table
