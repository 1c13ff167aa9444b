#include "platform/table/ntx.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
  s.offset = 0;
  s.dirty = s.used = s.fresh = s.free = false;
}

char* NtxFile::cache_slot(uint32_t offset, bool load) {
  if (fd_ < 0) throw base::RuntimeError("INDICE", 1030, "El índice está cerrado"_cp, "", path_.string());
  if (auto it = where_.find(offset); it != where_.end()) {
    slots_[it->second].used = true;
    return slots_[it->second].data.get();
  }
  // The cache grows up to its size, then recycles by the clock rule; a dirty page is never
  // recycled before it is written (the cache grows past its size instead).
  uint32_t victim = UINT32_MAX;
  if (slots_.size() >= cache_pages_) {
    for (size_t tries = 0; tries < 2 * slots_.size(); ++tries) {
      Slot& s = slots_[hand_];
      const uint32_t at = hand_;
      hand_ = (hand_ + 1) % static_cast<uint32_t>(slots_.size());
      if (s.dirty) continue;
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
    if (offset + static_cast<uint64_t>(kPageSize) > disk_size_ ||
        ::pread(fd_, data, kPageSize, offset) != kPageSize) {
      drop_slot(victim);
      corrupt("página "_cp + std::to_string(offset) + " ilegible");
    }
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
  if (!s.dirty) ++dirty_;
  s.dirty = true;
  s.free = false;
  return p;
}

void NtxFile::set_cache_pages(size_t pages) {
  if (!overlay()) flush();
  for (uint32_t i = 0; i < slots_.size(); ++i)
    if (!slots_[i].dirty) drop_slot(i);
  cache_pages_ = std::max<size_t>(4, pages);
}

void NtxFile::changed() {
  if (overlay()) return;
  tx_before_direct();
  flush();
}

void NtxFile::tx_images(std::vector<Image>& out) {
  if (header_dirty_) {
    header_fields();
    out.push_back({0, head_, static_cast<size_t>(kPageSize)});
  }
  const size_t first = out.size();
  for (const Slot& s : slots_)
    if (s.dirty) out.push_back({s.offset, s.data.get(), static_cast<size_t>(kPageSize)});
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
            [](const Image& a, const Image& b) { return a.offset < b.offset; });
}

void NtxFile::tx_prepare() {
  if (file_size_ > disk_size_) {
    io::allocate(fd_, disk_size_, file_size_ - disk_size_, path_);
    disk_size_ = file_size_;
  }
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

// Writes every dirty page, in runs of neighbouring pages: first the pages allocated since the
// last write (nothing in the file points to them yet), then the others, then the header.
void NtxFile::flush() {
  if (fd_ < 0) return;
  if (dirty_ > 0) {
    tx_prepare();
    for (const bool fresh : {true, false}) {
      std::vector<uint32_t> order;
      for (uint32_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].dirty && slots_[i].fresh == fresh) order.push_back(i);
      std::sort(order.begin(), order.end(),
                [&](uint32_t a, uint32_t b) { return slots_[a].offset < slots_[b].offset; });
      std::vector<iovec> iov;
      for (size_t i = 0; i < order.size();) {
        size_t j = i;
        iov.clear();
        while (j < order.size() &&
               (j == i || slots_[order[j]].offset == slots_[order[j - 1]].offset + kPageSize)) {
          iov.push_back({slots_[order[j]].data.get(), static_cast<size_t>(kPageSize)});
          ++j;
        }
        io::write_vec(fd_, iov.data(), static_cast<int>(iov.size()), slots_[order[i]].offset, path_);
        for (size_t k = i; k < j; ++k) {
          Slot& s = slots_[order[k]];
          s.dirty = s.fresh = false;
          --dirty_;
        }
        i = j;
      }
    }
  }
  if (header_dirty_) {
    header_fields();
    io::write_at(fd_, head_, kPageSize, 0, path_);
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
  for (uint32_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].dirty || restored) drop_slot(i);
  root_ = saved_.root;
  free_head_ = saved_.free_head;
  std::memcpy(head_ + kStampOffset, saved_.stamp, sizeof saved_.stamp);
  header_fields();
  header_dirty_ = false;
  stack_.clear();
  valid_ = false;
  struct stat st {};
  if (::fstat(fd_, &st) == 0) disk_size_ = static_cast<uint64_t>(st.st_size);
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
    } else if (off + static_cast<uint64_t>(kPageSize) > disk_size_ ||
               ::pread(fd_, link, sizeof link, off + 2) != static_cast<ssize_t>(sizeof link)) {
      corrupt("página libre "_cp + std::to_string(off) + " ilegible");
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
