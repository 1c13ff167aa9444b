/*
 * Converts 16-, 32- and 64-bit unsigned integers to bytes and back, lowest byte first, whatever
 * the byte order of the machine. Lengths are not checked: the caller provides 2, 4 or 8 bytes.
 * put16 stores only the low 16 bits, so 0x12345 becomes the bytes 45 23.
 */
#ifndef PLATFORM_TABLE_LE_BYTES_H
#define PLATFORM_TABLE_LE_BYTES_H

// Little-endian integers in byte buffers, as the journal and the redo log store them.

#include <cstdint>

namespace table::le {

inline uint16_t get16(const char* p) {
  return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | static_cast<uint8_t>(p[1]) << 8);
}
inline uint32_t get32(const char* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(p[i]);
  return v;
}
inline uint64_t get64(const char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(p[i]);
  return v;
}
inline void put16(char* p, uint32_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>(v >> 8 & 0xFF);
}
inline void put32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * i));
}
inline void put64(char* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<char>(v >> (8 * i));
}

}  // namespace table::le

#endif
