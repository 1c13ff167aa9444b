#ifndef BENCH_FLOOR_WALK_H
#define BENCH_FLOOR_WALK_H

// The benchmarks' floor for walks in index order: an index file and its table mapped
// read-only and the B-tree followed from the root in key order, in plain C++ (the NTX layout of
// FORMAT.md), calling `visit(record)` with each entry's record bytes.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>

namespace bench {

class Mapped {
 public:
  explicit Mapped(const std::filesystem::path& p) {
    const int fd = ::open(p.c_str(), O_RDONLY);
    struct stat st {};
    ::fstat(fd, &st);
    size_ = static_cast<size_t>(st.st_size);
    data_ = static_cast<const unsigned char*>(::mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd, 0));
    ::close(fd);
  }
  ~Mapped() { ::munmap(const_cast<unsigned char*>(data_), size_); }
  Mapped(const Mapped&) = delete;
  Mapped& operator=(const Mapped&) = delete;
  const unsigned char* data() const { return data_; }

 private:
  const unsigned char* data_ = nullptr;
  size_t size_ = 0;
};

inline uint32_t le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Walks `ntx` in key order over the records of `table` (both mapped by the caller).
template <typename Visit>
void walk_index(const Mapped& ntx, const Mapped& table, Visit&& visit) {
  const unsigned char* n = ntx.data();
  const unsigned char* d = table.data();
  const uint32_t header = d[8] | d[9] << 8, reclen = d[10] | d[11] << 8;
  const std::function<void(uint32_t)> walk = [&](uint32_t page) {
    const unsigned char* p = n + page;
    const int count = p[0] | p[1] << 8;
    const auto item = [&](int i) { return p + (p[2 + 2 * i] | p[3 + 2 * i] << 8); };
    for (int i = 0; i < count; ++i) {
      if (uint32_t left = le32(item(i))) walk(left);
      visit(reinterpret_cast<const char*>(d + header + static_cast<size_t>(le32(item(i) + 4) - 1) * reclen));
    }
    if (uint32_t right = le32(item(count))) walk(right);
  };
  walk(le32(n + 4));
}

}  // namespace bench

#endif
