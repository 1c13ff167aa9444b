#include "platform/table/ntx.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/base/errors.h"
#include "platform/table/io.h"
#include "platform/table/ntx_codec.h"

namespace table {

using namespace ntx_codec;

// ---------------------------------------------------------------------------------------
// Building

std::unique_ptr<NtxFile> NtxFile::build(const std::filesystem::path& path,
                                        std::string_view key_expr, int key_size, int decimals,
                                        std::string_view keys, uint32_t record_count,
                                        const TableStamp& stamp) {
  if (key_size < 1 || key_size > kMaxKeySize)
    throw base::RuntimeError("INDICE", 1020, "Key size " + std::to_string(key_size) +
                                                 " out of range for \"" + std::string(key_expr) + "\"");
  if (keys.size() != static_cast<size_t>(key_size) * record_count)
    throw base::RuntimeError("INDICE", 1021, "Key buffer does not match the record count");
  if (key_expr.size() >= static_cast<size_t>(kExprSize))
    throw base::RuntimeError("INDICE", 1022, "Key expression too long");

  std::unique_ptr<NtxFile> f(new NtxFile());
  f->path_ = path;
  f->open_fd(true);

  const size_t ks = static_cast<size_t>(key_size);
  const int max = max_items(key_size);
  const int item_size = key_size + 8;

  // Sort (key, record) pairs; the first 16 key bytes ride along as two integers.
  struct Entry {
    uint64_t a, b;
    uint32_t recno;
  };
  std::vector<Entry> sorted(record_count);
  const char* kp = keys.data();
  for (uint32_t r = 0; r < record_count; ++r) {
    unsigned char head[16] = {};
    std::memcpy(head, kp + r * ks, std::min<size_t>(ks, 16));
    uint64_t a = 0, b = 0;
    for (int i = 0; i < 8; ++i) a = a << 8 | head[i];
    for (int i = 8; i < 16; ++i) b = b << 8 | head[i];
    sorted[r] = Entry{a, b, r + 1};
  }
  const bool long_keys = ks > 16;
  std::sort(sorted.begin(), sorted.end(), [&](const Entry& x, const Entry& y) {
    if (x.a != y.a) return x.a < y.a;
    if (x.b != y.b) return x.b < y.b;
    if (long_keys) {
      const int c = std::memcmp(kp + (x.recno - 1) * ks + 16, kp + (y.recno - 1) * ks + 16, ks - 16);
      if (c != 0) return c < 0;
    }
    return x.recno < y.recno;
  });
  auto key_of = [&](uint32_t recno) { return kp + static_cast<size_t>(recno - 1) * ks; };

  // Pages are written in order from offset 1024 on, through one buffer.
  std::vector<char> out;
  out.reserve(256 * kPageSize);
  uint32_t next_page = kPageSize;
  uint64_t written = kPageSize;
  auto flush_out = [&] {
    if (out.empty()) return;
    io::write_at(f->fd_, out.data(), out.size(), written, path);
    written += out.size();
    out.clear();
  };
  auto new_page = [&]() -> char* {
    if (out.size() >= 256 * static_cast<size_t>(kPageSize)) flush_out();
    out.resize(out.size() + kPageSize);
    const uint32_t off = next_page;
    next_page += kPageSize;
    (void)off;
    return out.data() + out.size() - kPageSize;
  };

  // One level: `seps` are the entries of this level in order; a page holding seps [a, a+k)
  // has the children seps[a..a+k).left and the extra child (seps[a+k].left, or `last`).
  // The entry after each page but the last goes up, with the page as its left child.
  struct Sep {
    uint32_t left;
    uint32_t recno;
  };
  std::vector<Sep> level(record_count);
  for (uint32_t i = 0; i < record_count; ++i) level[i] = Sep{0, sorted[i].recno};
  std::vector<Entry>().swap(sorted);
  uint32_t last = 0;
  uint32_t root = 0;
  for (;;) {
    const size_t n = level.size();
    const size_t pages = (n + 1 + static_cast<size_t>(max)) / static_cast<size_t>(max + 1);
    const size_t items = n - (pages - 1);
    const size_t base_items = items / pages, extra = items % pages;
    std::vector<Sep> up;
    up.reserve(pages);
    size_t at = 0;
    uint32_t page_off = 0;
    for (size_t pg = 0; pg < pages; ++pg) {
      const int k = static_cast<int>(base_items + (pg < extra ? 1 : 0));
      const uint32_t extra_left = at + static_cast<size_t>(k) < n ? level[at + static_cast<size_t>(k)].left : last;
      page_off = next_page;
      char* p = new_page();
      fill_page(p, max, item_size, key_size, k, extra_left,
                [&](int i, uint32_t& left, uint32_t& recno, const char*& key) {
                  const Sep& s = level[at + static_cast<size_t>(i)];
                  left = s.left;
                  recno = s.recno;
                  key = key_of(s.recno);
                });
      at += static_cast<size_t>(k);
      if (pg + 1 < pages) up.push_back(Sep{page_off, level[at++].recno});
    }
    if (pages == 1) {
      root = page_off;
      break;
    }
    last = page_off;
    level.swap(up);
  }
  flush_out();

  char h[kPageSize] = {};
  put16(h, kSignature);
  put16(h + 2, kVersion);
  put32(h + 4, root);
  put32(h + 8, 0);
  put16(h + 12, static_cast<uint32_t>(item_size));
  put16(h + 14, static_cast<uint32_t>(key_size));
  put16(h + 16, static_cast<uint32_t>(decimals));
  put16(h + 18, static_cast<uint32_t>(max));
  put16(h + 20, static_cast<uint32_t>(max / 2));
  std::memcpy(h + kExprOffset, key_expr.data(), key_expr.size());
  h[kUniqueOffset] = 0;
  if (stamp.valid) {
    std::memcpy(h + kStampOffset, kStampMark, sizeof kStampMark);
    put32(h + kStampOffset + 4, stamp.count);
    put32(h + kStampOffset + 8, stamp.sec);
    put32(h + kStampOffset + 12, stamp.nsec);
  }
  io::write_at(f->fd_, h, kPageSize, 0, path);
  f->close();
  return open(path, key_expr, key_size);
}

}  // namespace table
