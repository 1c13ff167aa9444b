#ifndef PLATFORM_TABLE_NTX_CODEC_H
#define PLATFORM_TABLE_NTX_CODEC_H

// The byte layout of index pages (FORMAT.md, "Index files"), shared by the parts of the
// index engine: little-endian integers, the header fields, the page accessors and the page
// writer.  Internal to platform/table.

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/table/ntx.h"

namespace table::ntx_codec {

constexpr uint16_t kSignature = 6;
constexpr uint16_t kVersion = 1;
constexpr int kExprOffset = 22;
constexpr int kExprSize = 256;
constexpr int kUniqueOffset = kExprOffset + kExprSize;
constexpr int kMaxDepth = 32;
// The stamp in the header's unused bytes (FORMAT.md, "Stamps"): a mark, the table's record
// count, the stamp's seconds and nanoseconds.
constexpr int kStampOffset = 1008;
constexpr char kStampMark[4] = {'S', 'T', 'P', '1'};
constexpr int kCorruptCode = 1012;
constexpr int kOpenCode = 1001;
constexpr int kWriteCode = 1011;

inline uint16_t get16(const char* p) {
  return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | static_cast<uint8_t>(p[1]) << 8);
}
inline uint32_t get32(const char* p) {
  return static_cast<uint32_t>(static_cast<uint8_t>(p[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(p[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(p[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(p[3])) << 24;
}
inline void put16(char* p, uint32_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>(v >> 8 & 0xFF);
}
inline void put32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * i) & 0xFF);
}

// Page accessors: item count, the i-th item (through the offset table), its fields.
inline int count_of(const char* p) { return get16(p); }
inline const char* item_of(const char* p, int i) { return p + get16(p + 2 + 2 * i); }
inline uint32_t left_of(const char* item) { return get32(item); }
inline uint32_t recno_of(const char* item) { return get32(item + 4); }
inline bool is_leaf(const char* p) { return left_of(item_of(p, 0)) == 0; }
inline uint32_t child_of(const char* p, int i) { return left_of(item_of(p, i)); }

// Writes a page: `count` items in slot order, every slot offset in the table, the extra item
// (left = the rightmost child, record 0) after the last real one.
template <typename ItemAt>
void fill_page(char* p, int max, int item_size, int key_size, int count, uint32_t extra_left,
               ItemAt item_at) {
  std::memset(p, 0, NtxFile::kPageSize);
  put16(p, static_cast<uint32_t>(count));
  const int base = 2 + 2 * (max + 1);
  for (int i = 0; i <= max; ++i) put16(p + 2 + 2 * i, static_cast<uint32_t>(base + i * item_size));
  for (int i = 0; i < count; ++i) {
    char* it = p + base + i * item_size;
    uint32_t left = 0, recno = 0;
    const char* key = nullptr;
    item_at(i, left, recno, key);
    put32(it, left);
    put32(it + 4, recno);
    std::memcpy(it + 8, key, static_cast<size_t>(key_size));
  }
  put32(p + base + count * item_size, extra_left);
}

inline std::string os_text(int err) { return std::strerror(err); }

}  // namespace table::ntx_codec

#endif
