#include "platform/table/ntx.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/table/io.h"
#include "platform/table/ntx_codec.h"

namespace table {

using namespace ntx_codec;
using namespace base::literals;

// ---------------------------------------------------------------------------------------
// Page cache

void NtxFile::drop_slot(uint32_t slot) {
  Slot& s = slots_[slot];
  if (s.offset == last_offset_) last_offset_ = 0;
  if (s.offset != 0) where_.erase(s.offset);
  if (s.dirty) --dirty_;
  if (s.held) --held_;
  s.offset = 0;
  s.dirty = s.used = s.fresh = s.free = s.held = false;
  s.shadow.reset();
}

char* NtxFile::cache_slot(uint32_t offset, bool load) {
  if (fd_ < 0) throw base::RuntimeError("INDICE", 1030, "El índice está cerrado"_cp, "", path_.string());
  if (auto it = where_.find(offset); it != where_.end()) {
    slots_[it->second].used = true;
    return slots_[it->second].data.get();
  }
  // The cache grows up to its size, then recycles by the clock rule; a dirty or held page is
  // never recycled before it is written (the cache grows past its size instead).
  uint32_t victim = UINT32_MAX;
  if (slots_.size() >= cache_pages_) {
    for (size_t tries = 0; tries < 2 * slots_.size(); ++tries) {
      Slot& s = slots_[hand_];
      const uint32_t at = hand_;
      hand_ = (hand_ + 1) % static_cast<uint32_t>(slots_.size());
      if (s.dirty || s.held) continue;
      if (!s.used) {
        victim = at;
        break;
      }
      s.used = false;
    }
  }
  if (victim == UINT32_MAX) {
    victim = static_cast<uint32_t>(slots_.size());
    slots_.push_back(Slot{});
    slots_.back().data = std::make_unique<char[]>(kPageSize);
  }
  drop_slot(victim);
  Slot& s = slots_[victim];
  char* data = s.data.get();
  s.offset = offset;
  s.used = true;
  where_[offset] = victim;
  if (load) {
    if (offset + static_cast<uint64_t>(kPageSize) > mapped_) {
      drop_slot(victim);
      corrupt("página "_cp + std::to_string(offset) + " ilegible");
    }
    std::memcpy(data, map_ + offset, kPageSize);
  } else {
    std::memset(data, 0, kPageSize);
  }
  return data;
}

void NtxFile::check_page(uint32_t offset, const char* p) const {
  const int n = count_of(p);
  const std::string where = "página "_cp + std::to_string(offset);
  if (n > max_) corrupt(where + ": " + std::to_string(n) + " elementos");
  const int lo = 2 + 2 * (max_ + 1), hi = kPageSize - item_size_;
  auto slot_ok = [&](int i) {
    const int o = get16(p + 2 + 2 * i);
    return o >= lo && o <= hi;
  };
  if (!slot_ok(0)) corrupt(where + ": elemento fuera de la página"_cp);
  const bool leaf = is_leaf(p);
  const int last = leaf ? n - 1 : n;
  for (int i = 1; i <= last; ++i)
    if (!slot_ok(i)) corrupt(where + ": elemento fuera de la página"_cp);
  for (int i = 0; i <= last; ++i) {
    const char* it = item_of(p, i);
    const uint32_t left = left_of(it);
    if (leaf ? left != 0 : (left % kPageSize != 0 || left < kPageSize || left >= file_size_))
      corrupt(where + ": página hija fuera del fichero"_cp);
    if (i < n && recno_of(it) == 0) corrupt(where + ": número de registro 0"_cp);
  }
}

const char* NtxFile::page(uint32_t offset) {
  if (offset == last_offset_ && offset != 0) return last_page_;  // the page used last: no lookup
  if (offset % kPageSize != 0 || offset < kPageSize || offset >= file_size_)
    corrupt("página "_cp + std::to_string(offset) + " fuera del fichero");
  if (auto it = where_.find(offset); it != where_.end()) {
    Slot& s = slots_[it->second];
    if (s.free) corrupt("página "_cp + std::to_string(offset) + " libre alcanzada desde el árbol"_cp);
    s.used = true;
    last_offset_ = offset;
    last_page_ = s.data.get();
    return last_page_;
  }
  const char* p = cache_slot(offset, true);
  try {
    check_page(offset, p);
  } catch (...) {
    // A damaged page must not stay in the cache as if it were sound.
    drop_slot(where_[offset]);
    throw;
  }
  last_offset_ = offset;
  last_page_ = p;
  return p;
}

char* NtxFile::page_for_write(uint32_t offset) {
  char* p = cache_slot(offset, false);
  Slot& s = slots_[where_[offset]];
  // A held page changed again inside a transaction keeps its committed bytes for an undo.
  if (s.held && !s.dirty && overlay()) {
    s.shadow = std::make_unique<char[]>(kPageSize);
    std::memcpy(s.shadow.get(), p, kPageSize);
  }
  if (!s.dirty) ++dirty_;
  s.dirty = true;
  s.free = false;
  return p;
}

void NtxFile::set_cache_pages(size_t pages) {
  if (!overlay()) flush();
  for (uint32_t i = 0; i < slots_.size(); ++i)
    if (!slots_[i].dirty && !slots_[i].held) drop_slot(i);
  cache_pages_ = std::max<size_t>(4, pages);
}

void NtxFile::changed() {
  if (overlay()) return;
  tx_before_direct();
  flush();
}

void NtxFile::tx_images(std::vector<Image>& out) {
  // What each page changes: a page the file (or an earlier commit) has already only by its
  // changed bytes.
  const auto add = [&](uint32_t offset, const char* data, const char* was) {
    if (was == nullptr && offset + static_cast<uint64_t>(kPageSize) <= mapped_) was = map_ + offset;
    if (was != nullptr) changed_images(data, was, kPageSize, offset, out);
    else out.push_back({offset, data, static_cast<size_t>(kPageSize)});
  };
  if (header_dirty_) {
    header_fields();
    add(0, head_, header_held_ ? head_held_ : nullptr);
  }
  std::vector<uint32_t> order;
  for (uint32_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].dirty) order.push_back(i);
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return slots_[a].offset < slots_[b].offset; });
  for (const uint32_t i : order) add(slots_[i].offset, slots_[i].data.get(), slots_[i].shadow.get());
}

void NtxFile::tx_committed() {
  // The pages stay in the cache, held, until the log's next checkpoint writes them: a page
  // changed by several saves in between is written once.
  for (Slot& s : slots_) {
    if (!s.dirty) continue;
    s.dirty = false;
    s.shadow.reset();
    if (!s.held) ++held_;
    s.held = true;
  }
  dirty_ = 0;
  if (header_dirty_) {
    header_fields();
    std::memcpy(head_held_, head_, kPageSize);
    header_held_ = true;
    header_dirty_ = false;
  }
  if (held_ > kMostHeld) tx_write_held();
}

void NtxFile::tx_write_held() {
  if (fd_ < 0 || (held_ == 0 && !header_held_)) return;
  if (held_ > 0) {
    // The space was reserved before the commits that made the pages.
    if (file_size_ > disk_size_) {
      io::extend(fd_, file_size_, path_);
      disk_size_ = file_size_;
      map_to(disk_size_);
    }
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].held) order.push_back(i);
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return slots_[a].offset < slots_[b].offset; });
    for (size_t i = 0; i < order.size();) {
      size_t j = i + 1;
      while (j < order.size() && slots_[order[j]].offset == slots_[order[j - 1]].offset + kPageSize) ++j;
      io::store((j - i) * kPageSize);
      for (size_t k = i; k < j; ++k) {
        Slot& s = slots_[order[k]];
        // A page changed again by the transaction that runs: its committed bytes.
        std::memcpy(map_ + s.offset, s.shadow ? s.shadow.get() : s.data.get(), kPageSize);
        s.held = false;
        s.shadow.reset();
        if (!s.dirty) s.fresh = false;
      }
      i = j;
    }
    held_ = 0;
  }
  if (header_held_) {
    io::store(kPageSize);
    std::memcpy(map_, head_held_, kPageSize);
    header_held_ = false;
  }
}

void NtxFile::map_to(uint64_t size) {
  if (map_ != nullptr && size == mapped_) return;
  void* m = map_ == nullptr ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0)
                            : ::mremap(map_, mapped_, size, MREMAP_MAYMOVE);
  if (m == MAP_FAILED) {
    const int err = errno;
    if (map_ == nullptr)
      throw base::OpenError("INDICE", kOpenCode, "No se puede abrir el índice (mmap)"_cp, "mmap",
                            path_.string(), err);
    throw base::WriteError("INDICE", kWriteCode, "No se puede ampliar el índice en memoria (mremap)"_cp,
                           "mremap", path_.string(), err);
  }
  map_ = static_cast<char*>(m);
  mapped_ = static_cast<size_t>(size);
}

void NtxFile::tx_prepare() {
  // Space for the new pages and some more, the file's length kept: a full disk is met here;
  // the pages written later only need the length moved on (extend).
  if (file_size_ <= reserved_) return;
  const uint64_t ahead = std::max<uint64_t>(uint64_t{64} << 10, file_size_ / 32) / kPageSize * kPageSize;
  const uint64_t want = std::min<uint64_t>(file_size_ + ahead, uint64_t{0xFFFFFC00});
  if (io::reserve(fd_, disk_size_, want - disk_size_, path_)) {
    reserved_ = want;
    return;
  }
  // A file system that cannot reserve: the file grows now (the pages written later never
  // meet a full disk in the mapping); unused pages at its end hold zeros and are never in
  // the tree.
  io::allocate(fd_, disk_size_, file_size_ - disk_size_, path_);
  disk_size_ = reserved_ = file_size_;
  map_to(disk_size_);
}

void NtxFile::extend() {
  if (file_size_ <= disk_size_) return;
  tx_prepare();
  io::extend(fd_, file_size_, path_);
  disk_size_ = file_size_;
  map_to(disk_size_);
}

void NtxFile::tx_ranges(std::vector<Range>& out) const {
  if (header_dirty_) out.push_back({0, static_cast<uint64_t>(kPageSize)});
  std::vector<uint32_t> offs;
  for (const Slot& s : slots_)
    if (s.dirty) offs.push_back(s.offset);
  std::sort(offs.begin(), offs.end());
  for (size_t i = 0; i < offs.size();) {
    size_t j = i + 1;
    while (j < offs.size() && offs[j] == offs[j - 1] + kPageSize) ++j;
    out.push_back({offs[i], static_cast<uint64_t>(j - i) * kPageSize});
    i = j;
  }
}

// Writes every dirty page into the mapping, in runs of neighbouring pages: first the pages
// allocated since the last write (nothing in the file points to them yet), then the others,
// then the header.
void NtxFile::flush() {
  if (fd_ < 0) return;
  tx_write_held();
  if (dirty_ > 0) {
    extend();
    for (const bool fresh : {true, false}) {
      std::vector<uint32_t> order;
      for (uint32_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].dirty && slots_[i].fresh == fresh) order.push_back(i);
      std::sort(order.begin(), order.end(),
                [&](uint32_t a, uint32_t b) { return slots_[a].offset < slots_[b].offset; });
      for (size_t i = 0; i < order.size();) {
        size_t j = i + 1;
        while (j < order.size() && slots_[order[j]].offset == slots_[order[j - 1]].offset + kPageSize) ++j;
        io::store((j - i) * kPageSize);
        for (size_t k = i; k < j; ++k) {
          Slot& s = slots_[order[k]];
          std::memcpy(map_ + s.offset, s.data.get(), kPageSize);
          s.dirty = s.fresh = false;
          --dirty_;
        }
        i = j;
      }
    }
  }
  if (header_dirty_) {
    header_fields();
    io::store(kPageSize);
    std::memcpy(map_, head_, kPageSize);
    header_dirty_ = false;
  }
}

void NtxFile::tx_begin() {
  saved_.root = root_;
  saved_.free_head = free_head_;
  saved_.file_size = file_size_;
  std::memcpy(saved_.stamp, head_ + kStampOffset, sizeof saved_.stamp);
}

void NtxFile::tx_undo(bool restored) {
  for (uint32_t i = 0; i < slots_.size(); ++i) {
    Slot& s = slots_[i];
    if (s.held && s.dirty && !restored) {  // back to its committed bytes, still held
      std::memcpy(s.data.get(), s.shadow.get(), kPageSize);
      s.shadow.reset();
      s.dirty = false;
      --dirty_;
      if (s.offset == last_offset_) last_offset_ = 0;
    } else if (s.dirty || restored) {
      drop_slot(i);
    }
  }
  root_ = saved_.root;
  free_head_ = saved_.free_head;
  std::memcpy(head_ + kStampOffset, saved_.stamp, sizeof saved_.stamp);
  header_fields();
  header_dirty_ = false;
  stack_.clear();
  valid_ = false;
  struct stat st {};
  if (::fstat(fd_, &st) == 0) disk_size_ = static_cast<uint64_t>(st.st_size);
  if (restored) {
    reserved_ = disk_size_;
    map_to(disk_size_);
  }
  file_size_ = restored ? disk_size_ : saved_.file_size;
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
  if (n.items.size() > static_cast<size_t>(max_)) corrupt("página demasiado llena"_cp);
  char* p = page_for_write(n.offset);
  fill_page(p, max_, item_size_, key_size_, static_cast<int>(n.items.size()), n.extra_left,
            [&](int i, uint32_t& left, uint32_t& recno, const char*& key) {
              left = n.items[static_cast<size_t>(i)].left;
              recno = n.items[static_cast<size_t>(i)].recno;
              key = n.keys.data() + static_cast<size_t>(i) * static_cast<size_t>(key_size_);
            });
}

uint32_t NtxFile::alloc_page() {
  uint32_t off = 0;
  if (free_head_ != 0) {
    off = free_head_;
    char link[4];
    if (auto it = where_.find(off); it != where_.end()) {
      std::memcpy(link, slots_[it->second].data.get() + 2, sizeof link);
    } else if (off + static_cast<uint64_t>(kPageSize) > mapped_) {
      corrupt("página libre "_cp + std::to_string(off) + " ilegible");
    } else {
      std::memcpy(link, map_ + off + 2, sizeof link);
    }
    const uint32_t next = get32(link);
    if (next != 0 && (next % kPageSize != 0 || next < kPageSize || next >= file_size_))
      corrupt("lista de páginas libres fuera del fichero"_cp);
    free_head_ = next;
  } else {
    if (file_size_ + kPageSize > uint64_t{0xFFFFFC00}) corrupt("índice lleno"_cp);
    off = static_cast<uint32_t>(file_size_);
    file_size_ += kPageSize;
  }
  header_dirty_ = true;
  page_for_write(off);
  slots_[where_[off]].fresh = true;
  return off;
}

// A free page is written like any other, marked in the cache so that reaching it through the
// tree is an error; read back from the file through a damaged tree it fails the page checks
// (its slot offsets are not inside the page).
void NtxFile::free_page(uint32_t offset) {
  char* p = page_for_write(offset);
  std::memset(p, 0, kPageSize);
  put32(p + 2, free_head_);
  slots_[where_[offset]].free = true;
  if (last_offset_ == offset) last_offset_ = 0;
  free_head_ = offset;
  header_dirty_ = true;
}

}  // namespace table
