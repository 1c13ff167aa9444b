/*
 * Moves a cursor through the B-tree in entry order and finds entries by key. The position is
 * stack_, one Level per page from the root down to the page of the current entry. In the pages
 * above that one, index is the child taken, which is also the number of the entry that follows
 * this child's subtree, so the climbs find a neighbour without a new search. first, last, seek and
 * seek_entry rebuild the stack, next and prev move it, and key and recno read its top.
 */
#include "platform/table/ntx.h"

#include <cstring>

#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/table/ntx_codec.h"

namespace table {

using namespace ntx_codec;
using namespace base::literals;

// ---------------------------------------------------------------------------------------
// Cursor

bool NtxFile::descend_first(uint32_t off) {
  // Counting starts from the pages already on the stack, so the limit covers the whole path from
  // the root and ends a descent whose damaged child offsets form a loop.
  for (int depth = static_cast<int>(stack_.size());; ++depth) {
    if (depth > kMaxDepth) corrupt("árbol demasiado profundo"_cp);
    const char* p = page(off);
    stack_.push_back(Level{off, 0});
    if (is_leaf(p)) return count_of(p) > 0 ? true : climb_forward();
    off = child_of(p, 0);
  }
}

bool NtxFile::descend_last(uint32_t off) {
  for (int depth = static_cast<int>(stack_.size());; ++depth) {
    if (depth > kMaxDepth) corrupt("árbol demasiado profundo"_cp);
    const char* p = page(off);
    const int n = count_of(p);
    if (is_leaf(p)) {
      stack_.push_back(Level{off, n - 1});
      if (n > 0) return true;
      // an empty leaf: step back to the entry before it
      return climb_backward();
    }
    // Child n, one past the last item, holds the entries after all n items.
    stack_.push_back(Level{off, n});
    off = child_of(p, n);
  }
}

bool NtxFile::climb_forward() {
  for (;;) {
    stack_.pop_back();
    if (stack_.empty()) return false;
    const Level& t = stack_.back();
    if (t.index < count_of(page(t.page))) return true;
  }
}

bool NtxFile::first() {
  stack_.clear();
  valid_ = true;
  return descend_first(root_);
}

bool NtxFile::last() {
  stack_.clear();
  valid_ = true;
  return descend_last(root_);
}

bool NtxFile::next() {
  if (!positioned()) return false;
  Level& top = stack_.back();
  const char* p = page(top.page);
  if (!is_leaf(p)) {
    // After entry i of an interior page comes the first entry under child i + 1.
    ++top.index;
    return descend_first(child_of(p, top.index));
  }
  if (++top.index < count_of(p)) return true;
  return climb_forward();
}

bool NtxFile::prev() {
  if (!positioned()) return false;
  Level& top = stack_.back();
  const char* p = page(top.page);
  if (!is_leaf(p)) return descend_last(child_of(p, top.index));
  if (--top.index >= 0) return true;
  return climb_backward();
}

bool NtxFile::climb_backward() {
  for (;;) {
    stack_.pop_back();
    if (stack_.empty()) return false;
    Level& t = stack_.back();
    if (t.index > 0) {
      --t.index;
      return true;
    }
  }
}

// Finds the first entry whose leading key.size() bytes are not below key, so "A" stops at "A1". An
// equal item in an interior page does not end the descent, as an earlier equal entry may lie in
// the child to its left; if the leaf has none, climb_forward comes back to that item.
bool NtxFile::seek(std::string_view key, bool& found) {
  found = false;
  stack_.clear();
  valid_ = true;
  key = key.substr(0, static_cast<size_t>(key_size_));
  uint32_t off = root_;
  for (int depth = 0;; ++depth) {
    if (depth > kMaxDepth) corrupt("árbol demasiado profundo"_cp);
    const char* p = page(off);
    int lo = 0, hi = count_of(p);
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (std::memcmp(item_of(p, mid) + 8, key.data(), key.size()) < 0) lo = mid + 1;
      else hi = mid;
    }
    stack_.push_back(Level{off, lo});
    if (is_leaf(p)) {
      if (lo >= count_of(p) && !climb_forward()) return false;
      found = std::memcmp(this->key().data(), key.data(), key.size()) == 0;
      return true;
    }
    off = child_of(p, lo);
  }
}

bool NtxFile::seek_entry(std::string_view key, uint32_t recno) {
  stack_.clear();
  valid_ = true;
  if (key.size() != static_cast<size_t>(key_size_)) {
    valid_ = false;
    return false;
  }
  uint32_t off = root_;
  for (int depth = 0;; ++depth) {
    if (depth > kMaxDepth) corrupt("árbol demasiado profundo"_cp);
    const char* p = page(off);
    bool equal = false;
    const int at = find_in(p, key, recno, equal);
    stack_.push_back(Level{off, at});
    // The exact pair is wanted, so an interior page can end the search, unlike in seek.
    if (equal) return true;
    if (is_leaf(p)) {
      stack_.clear();
      return false;
    }
    off = child_of(p, at);
  }
}

std::string_view NtxFile::key() const {
  // Needs a current entry: back() on an empty stack is undefined.
  const Level& t = stack_.back();
  const char* p = const_cast<NtxFile*>(this)->page(t.page);
  return std::string_view(item_of(p, t.index) + 8, static_cast<size_t>(key_size_));
}

uint32_t NtxFile::recno() const {
  const Level& t = stack_.back();
  const char* p = const_cast<NtxFile*>(this)->page(t.page);
  return recno_of(item_of(p, t.index));
}

}  // namespace table
