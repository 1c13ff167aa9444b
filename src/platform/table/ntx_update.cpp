/*
 * Adds and removes entries and keeps the B-tree balanced. locate walks from the root and records
 * the pages above the target in a path; insert_entry follows that path upwards while pages split,
 * and fix_underflow while they merge. Pages are edited as decoded Nodes, whose keys string holds
 * the keys end to end in the order of items, so both must change together, and whose extra_left is
 * the child after the last item. The public methods announce the change first, then edit, then
 * call changed().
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
// Changes

int NtxFile::compare(const char* item, std::string_view key, uint32_t recno) const {
  const int c = std::memcmp(item + 8, key.data(), static_cast<size_t>(key_size_));
  if (c != 0) return c;
  const uint32_t r = recno_of(item);
  return r < recno ? -1 : (r > recno ? 1 : 0);
}

// Returns the first item not below the pair, or the item count if there is none. In an interior
// page this is also the child to descend into.
int NtxFile::find_in(const char* p, std::string_view key, uint32_t recno, bool& equal) const {
  int lo = 0, hi = count_of(p);
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (compare(item_of(p, mid), key, recno) < 0) lo = mid + 1;
    else hi = mid;
  }
  equal = lo < count_of(p) && compare(item_of(p, lo), key, recno) == 0;
  return lo;
}

uint32_t NtxFile::locate(std::string_view key, uint32_t recno, const char* operation,
                         std::vector<Level>& path, int& at, bool& equal) {
  if (key.size() != static_cast<size_t>(key_size_))
    throw base::RuntimeError("INDICE", 1023, "Clave de longitud incorrecta", operation, path_.string());
  // The cursor's saved indexes may not survive the change that follows, so the position is given
  // up here.
  valid_ = false;
  uint32_t off = root_;
  for (int depth = 0;; ++depth) {
    if (depth > kMaxDepth) corrupt("árbol demasiado profundo"_cp);
    const char* p = page(off);
    at = find_in(p, key, recno, equal);
    if (equal || is_leaf(p)) return off;
    // Only pages above the returned one go on the path, each with the child index taken.
    path.push_back(Level{off, at});
    off = child_of(p, at);
  }
}

void NtxFile::insert(std::string_view key, uint32_t recno) {
  tx_change();
  if (!overlay()) tx_before_direct();
  insert_entry(key, recno);
  changed();
}

bool NtxFile::remove(std::string_view key, uint32_t recno) {
  tx_change();
  if (!overlay()) tx_before_direct();
  const bool found = remove_entry(key, recno);
  changed();
  return found;
}

void NtxFile::replace(std::string_view old_key, std::string_view new_key, uint32_t recno) {
  tx_change();
  if (!overlay()) tx_before_direct();
  // The result is not used: the new entry goes in even if the old one was missing.
  remove_entry(old_key, recno);
  insert_entry(new_key, recno);
  changed();
}

void NtxFile::insert_entry(std::string_view key, uint32_t recno) {
  std::vector<Level> path;
  int at = 0;
  bool equal = false;
  const uint32_t off = locate(key, recno, "insert", path, at, equal);
  if (equal) return;
  const size_t ks = static_cast<size_t>(key_size_);
  Node n = decode(off);
  n.items.insert(n.items.begin() + at, Item{0, recno});
  n.keys.insert(static_cast<size_t>(at) * ks, key);
  // One item too many splits the page. With a maximum of 55, 56 items give h = 28: items 0 to 27
  // stay, item 28 moves up and 29 to 55 go to the new right page.
  while (n.items.size() > static_cast<size_t>(max_)) {
    const size_t h = n.items.size() / 2;
    Node r;
    r.offset = alloc_page();
    r.items.assign(n.items.begin() + static_cast<long>(h) + 1, n.items.end());
    r.keys = n.keys.substr((h + 1) * ks);
    r.extra_left = n.extra_left;
    const Item mid = n.items[h];
    const std::string mid_key = n.keys.substr(h * ks, ks);
    // The child left of the middle item becomes the last child of the left half; the right half
    // has already taken the old last child.
    n.extra_left = mid.left;
    n.items.resize(h);
    n.keys.resize(h * ks);
    encode(n);
    encode(r);
    const Item up{n.offset, mid.recno};
    // The root itself was split, so a new root with one item and two children makes the tree one
    // level higher.
    if (path.empty()) {
      Node root;
      root.offset = alloc_page();
      root.items.push_back(up);
      root.keys = mid_key;
      root.extra_left = r.offset;
      root_ = root.offset;
      header_dirty_ = true;
      n = std::move(root);
      break;
    }
    const Level lv = path.back();
    path.pop_back();
    Node parent = decode(lv.page);
    const size_t c = static_cast<size_t>(lv.index);
    parent.items.insert(parent.items.begin() + static_cast<long>(c), up);
    parent.keys.insert(c * ks, mid_key);
    // The entry after the inserted one still points to the page that was split, which now holds
    // only the lower half, so it must point to the right half.
    if (c + 1 < parent.items.size()) parent.items[c + 1].left = r.offset;
    else parent.extra_left = r.offset;
    // The parent may now be too full as well; it is written only after the loop has checked it.
    n = std::move(parent);
  }
  encode(n);
}

bool NtxFile::remove_entry(std::string_view key, uint32_t recno) {
  std::vector<Level> path;
  int at = 0;
  bool equal = false;
  const uint32_t off = locate(key, recno, "remove", path, at, equal);
  if (!equal) return false;
  const bool leaf = is_leaf(page(off));
  const size_t ks = static_cast<size_t>(key_size_);
  if (leaf) {
    Node n = decode(off);
    n.items.erase(n.items.begin() + at);
    n.keys.erase(static_cast<size_t>(at) * ks, ks);
    encode(n);
    fix_underflow(path, off);
  } else {
    // Replace the entry by its predecessor, the last entry of its left subtree's last leaf.
    path.push_back(Level{off, at});
    uint32_t c = child_of(page(off), at);
    // The predecessor is reached by taking the last child at each level. This page and those below
    // it join the path, because the leaf that gives up its entry is where fix_underflow starts.
    for (int depth = static_cast<int>(path.size());; ++depth) {
      if (depth > kMaxDepth) corrupt("árbol demasiado profundo"_cp);
      const char* q = page(c);
      if (is_leaf(q)) break;
      const int nq = count_of(q);
      path.push_back(Level{c, nq});
      c = child_of(q, nq);
    }
    Node lf = decode(c);
    if (lf.items.empty()) corrupt("página vacía "_cp + std::to_string(c));
    const uint32_t pred = lf.items.back().recno;
    const std::string pred_key = lf.keys.substr(lf.keys.size() - ks);
    lf.items.pop_back();
    lf.keys.resize(lf.keys.size() - ks);
    encode(lf);
    Node in = decode(off);
    // Only the record number and key change; the item keeps its left child.
    in.items[static_cast<size_t>(at)].recno = pred;
    in.keys.replace(static_cast<size_t>(at) * ks, ks, pred_key);
    encode(in);
    fix_underflow(path, c);
  }
  return true;
}

// Repairs a page that fell below half_ items, by merging it with a sibling or borrowing one entry.
// A merge takes an item from the parent, so the loop goes on upwards; path must hold exactly the
// pages above off.
void NtxFile::fix_underflow(std::vector<Level>& path, uint32_t off) {
  const size_t ks = static_cast<size_t>(key_size_);
  for (;;) {
    const char* p = page(off);
    if (path.empty()) {  // the root: an interior root left without items gives way to its child
      if (count_of(p) == 0 && !is_leaf(p)) {
        const uint32_t child = child_of(p, 0);
        free_page(off);
        root_ = child;
        header_dirty_ = true;
      }
      return;
    }
    if (count_of(p) >= half_) return;
    const Level lv = path.back();
    path.pop_back();
    Node parent = decode(lv.page);
    if (parent.items.empty()) return;
    auto child_at = [&](size_t k) {
      return k < parent.items.size() ? parent.items[k].left : parent.extra_left;
    };
    const bool use_left = lv.index > 0;
    // s is the parent item between the two siblings: child 3 uses item 2 with children 2 and 3,
    // while child 0 uses item 0 with children 0 and 1.
    const size_t s = static_cast<size_t>(use_left ? lv.index - 1 : lv.index);
    Node l = decode(child_at(s));
    Node r = decode(child_at(s + 1));
    const std::string sep_key = parent.keys.substr(s * ks, ks);
    const uint32_t sep_recno = parent.items[s].recno;
    // A merge also brings the separator down. With a maximum of 55, 26 + 27 + 1 = 54 fits, while
    // 26 + 29 + 1 = 56 does not and one entry is borrowed.
    if (l.items.size() + r.items.size() + 1 <= static_cast<size_t>(max_)) {
      l.items.push_back(Item{l.extra_left, sep_recno});
      l.keys += sep_key;
      l.items.insert(l.items.end(), r.items.begin(), r.items.end());
      l.keys += r.keys;
      l.extra_left = r.extra_left;
      parent.items.erase(parent.items.begin() + static_cast<long>(s));
      parent.keys.erase(s * ks, ks);
      // After the erase, slot s is the one that pointed to the right page, which is about to be
      // freed, so it must point to the merged page.
      if (s < parent.items.size()) parent.items[s].left = l.offset;
      else parent.extra_left = l.offset;
      encode(l);
      free_page(r.offset);
      encode(parent);
      off = parent.offset;
      continue;
    }
    if (use_left) {  // the left sibling lends its last entry through the parent
      // The separator comes down with the left page's old last child as its left child, and the
      // lent entry takes its place in the parent. Moving the entry straight across would break the
      // key order.
      r.items.insert(r.items.begin(), Item{l.extra_left, sep_recno});
      r.keys.insert(0, sep_key);
      parent.items[s].recno = l.items.back().recno;
      parent.keys.replace(s * ks, ks, l.keys.substr(l.keys.size() - ks));
      l.extra_left = l.items.back().left;
      l.items.pop_back();
      l.keys.resize(l.keys.size() - ks);
    } else {  // the right sibling lends its first entry
      l.items.push_back(Item{l.extra_left, sep_recno});
      l.keys += sep_key;
      l.extra_left = r.items.front().left;
      parent.items[s].recno = r.items.front().recno;
      parent.keys.replace(s * ks, ks, r.keys.substr(0, ks));
      r.items.erase(r.items.begin());
      r.keys.erase(0, ks);
    }
    encode(l);
    encode(r);
    encode(parent);
    // Borrowing leaves the parent's item count as it was, so no page above needs repair.
    return;
  }
}

}  // namespace table
