#include "platform/table/ntx.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/base/errors.h"
#include "platform/table/ntx_codec.h"

namespace table {

using namespace ntx_codec;

// ---------------------------------------------------------------------------------------
// Page cache

char* NtxFile::cache_slot(uint32_t offset, bool load) {
  if (fd_ < 0) throw base::RuntimeError("INDICE", 1030, "Index file closed", "", path_.string());
  if (auto it = where_.find(offset); it != where_.end()) {
    slots_[it->second].used = true;
    return slots_[it->second].data.get();
  }
  uint32_t victim;
  if (slots_.size() < cache_pages_) {  // the cache grows up to its size, then recycles
    victim = static_cast<uint32_t>(slots_.size());
    slots_.push_back(Slot{});
    slots_.back().data = std::make_unique<char[]>(kPageSize);
  } else {
    // Clock: the first slot not used since the hand last passed it.
    for (;;) {
      Slot& s = slots_[hand_];
      victim = hand_;
      hand_ = (hand_ + 1) % static_cast<uint32_t>(slots_.size());
      if (!s.used) break;
      s.used = false;
    }
  }
  Slot& s = slots_[victim];
  char* data = s.data.get();
  if (s.offset != 0) {
    if (s.dirty && ::pwrite(fd_, data, kPageSize, s.offset) != kPageSize) {
      const int err = errno;
      throw base::OpenError("INDICE", kWriteCode, "Write error (" + os_text(err) + ")", "write",
                            path_.string(), err);
    }
    where_.erase(s.offset);
  }
  s.offset = offset;
  s.dirty = false;
  s.used = true;
  where_[offset] = victim;
  if (load) {
    if (::pread(fd_, data, kPageSize, offset) != kPageSize) {
      where_.erase(offset);
      s.offset = 0;
      s.used = false;
      corrupt("page " + std::to_string(offset) + " unreadable");
    }
  } else {
    std::memset(data, 0, kPageSize);
  }
  return data;
}

void NtxFile::check_page(uint32_t offset, const char* p) const {
  const int n = count_of(p);
  if (n > max_) corrupt("page " + std::to_string(offset) + ": " + std::to_string(n) + " items");
  const int lo = 2 + 2 * (max_ + 1), hi = kPageSize - item_size_;
  auto slot_ok = [&](int i) {
    const int o = get16(p + 2 + 2 * i);
    return o >= lo && o <= hi;
  };
  if (!slot_ok(0)) corrupt("page " + std::to_string(offset) + ": item outside the page");
  const bool leaf = is_leaf(p);
  const int last = leaf ? n - 1 : n;
  for (int i = 1; i <= last; ++i)
    if (!slot_ok(i)) corrupt("page " + std::to_string(offset) + ": item outside the page");
  for (int i = 0; i <= last; ++i) {
    const char* it = item_of(p, i);
    const uint32_t left = left_of(it);
    if (leaf ? left != 0 : (left % kPageSize != 0 || left < kPageSize || left >= file_size_))
      corrupt("page " + std::to_string(offset) + ": child page out of range");
    if (i < n && recno_of(it) == 0) corrupt("page " + std::to_string(offset) + ": record number 0");
  }
}

const char* NtxFile::page(uint32_t offset) {
  if (offset % kPageSize != 0 || offset < kPageSize || offset >= file_size_)
    corrupt("page offset " + std::to_string(offset) + " out of range");
  if (auto it = where_.find(offset); it != where_.end()) {
    slots_[it->second].used = true;
    return slots_[it->second].data.get();
  }
  const char* p = cache_slot(offset, true);
  try {
    check_page(offset, p);
  } catch (...) {
    // A damaged page must not stay in the cache as if it were sound.
    const uint32_t slot = where_[offset];
    where_.erase(offset);
    slots_[slot].offset = 0;
    slots_[slot].used = false;
    throw;
  }
  return p;
}

char* NtxFile::page_for_write(uint32_t offset) {
  char* p = cache_slot(offset, false);
  slots_[where_[offset]].dirty = true;
  return p;
}

void NtxFile::set_cache_pages(size_t pages) {
  flush();
  slots_.clear();
  where_.clear();
  hand_ = 0;
  cache_pages_ = std::max<size_t>(4, pages);
}

void NtxFile::flush() {
  for (Slot& s : slots_) {
    if (!s.dirty) continue;
    if (::pwrite(fd_, s.data.get(), kPageSize, s.offset) != kPageSize) {
      const int err = errno;
      throw base::OpenError("INDICE", kWriteCode, "Write error (" + os_text(err) + ")", "write",
                            path_.string(), err);
    }
    s.dirty = false;
  }
  if (header_dirty_) write_header();
}

NtxFile::Node NtxFile::decode(uint32_t offset) {
  const char* p = page(offset);
  Node n;
  n.offset = offset;
  const int c = count_of(p);
  n.items.resize(static_cast<size_t>(c));
  n.keys.resize(static_cast<size_t>(c) * static_cast<size_t>(key_size_));
  for (int i = 0; i < c; ++i) {
    const char* it = item_of(p, i);
    n.items[static_cast<size_t>(i)] = Item{left_of(it), recno_of(it)};
    std::memcpy(n.keys.data() + static_cast<size_t>(i) * static_cast<size_t>(key_size_), it + 8,
                static_cast<size_t>(key_size_));
  }
  n.extra_left = is_leaf(p) ? 0 : child_of(p, c);
  return n;
}

void NtxFile::encode(const Node& n) {
  if (n.items.size() > static_cast<size_t>(max_)) corrupt("page overfull");
  char* p = page_for_write(n.offset);
  fill_page(p, max_, item_size_, key_size_, static_cast<int>(n.items.size()), n.extra_left,
            [&](int i, uint32_t& left, uint32_t& recno, const char*& key) {
              left = n.items[static_cast<size_t>(i)].left;
              recno = n.items[static_cast<size_t>(i)].recno;
              key = n.keys.data() + static_cast<size_t>(i) * static_cast<size_t>(key_size_);
            });
}

uint32_t NtxFile::alloc_page() {
  if (free_head_ != 0) {
    const uint32_t off = free_head_;
    char link[4];
    if (::pread(fd_, link, sizeof link, off + 2) != static_cast<ssize_t>(sizeof link))
      corrupt("free page " + std::to_string(off) + " unreadable");
    const uint32_t next = get32(link);
    if (next != 0 && (next % kPageSize != 0 || next < kPageSize || next >= file_size_))
      corrupt("free page list out of range");
    free_head_ = next;
    header_dirty_ = true;
    return off;
  }
  if (file_size_ + kPageSize > uint64_t{0xFFFFFC00}) corrupt("index file full");
  const uint32_t off = static_cast<uint32_t>(file_size_);
  file_size_ += kPageSize;
  return off;
}

// A free page goes straight to the file and out of the cache: read back through a damaged
// tree it fails the page checks (its slot offsets are not inside the page).
void NtxFile::free_page(uint32_t offset) {
  char p[kPageSize] = {};
  put32(p + 2, free_head_);
  if (::pwrite(fd_, p, kPageSize, offset) != kPageSize) {
    const int err = errno;
    throw base::OpenError("INDICE", kWriteCode, "Write error (" + os_text(err) + ")", "write",
                          path_.string(), err);
  }
  if (auto it = where_.find(offset); it != where_.end()) {
    slots_[it->second].offset = 0;
    slots_[it->second].dirty = false;
    slots_[it->second].used = false;
    where_.erase(it);
  }
  free_head_ = offset;
  header_dirty_ = true;
}

}  // namespace table
