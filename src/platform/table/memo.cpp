#include "platform/table/memo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/base/errors.h"

namespace table {

namespace {

constexpr char kMemoEnd = 0x1A;
// A memo longer than this is taken for a damaged file (the longest memos of the system are
// document formats of a few kilobytes).
constexpr uint64_t kMaxMemo = 16u << 20;

[[noreturn]] void os_fail(int subcode, const char* what, const std::filesystem::path& p) {
  const int err = errno;
  throw base::OpenError("MEMO", subcode, std::string(what) + ": " + std::strerror(err), "memo",
                        p.string(), err);
}

[[noreturn]] void corrupt(const std::string& what, const std::filesystem::path& p) {
  throw base::CorruptFileError("MEMO", 1012, "Corruption detected: " + what, "memo", p.string());
}

void put_u32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

bool pwrite_all(int fd, const void* buf, size_t n, off_t off) {
  const char* p = static_cast<const char*>(buf);
  while (n > 0) {
    const ssize_t w = ::pwrite(fd, p, n, off);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
    off += w;
  }
  return true;
}

}  // namespace

MemoFile::MemoFile(MemoFile&& other) noexcept { *this = std::move(other); }

MemoFile& MemoFile::operator=(MemoFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    read_only_ = other.read_only_;
    next_free_ = other.next_free_;
    size_ = other.size_;
    path_ = std::move(other.path_);
  }
  return *this;
}

MemoFile::~MemoFile() { close(); }

void MemoFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

MemoFile MemoFile::open(const std::filesystem::path& path, bool read_only) {
  MemoFile m;
  m.path_ = path;
  m.read_only_ = read_only;
  m.fd_ = ::open(path.c_str(), (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (m.fd_ < 0) os_fail(1001, "Open error", path);
  struct stat st {};
  if (::fstat(m.fd_, &st) != 0) os_fail(1001, "Open error", path);
  m.size_ = static_cast<uint64_t>(st.st_size);
  if (m.size_ < 4) corrupt("memo file shorter than its header", path);
  // New memos go at the block after the end of the file, whatever the header says: a header
  // behind the end (a writer that did not pad its last block, or a stale count) must not make
  // us overwrite a memo, and one far past the end (a damaged file) must not make us write
  // terabytes of holes.  The header is put right at the next write.
  if (m.size_ > uint64_t{UINT32_MAX} * kBlockSize) corrupt("memo file too large", path);
  const uint64_t end_block = (m.size_ + kBlockSize - 1) / kBlockSize;
  m.next_free_ = end_block == 0 ? 1 : static_cast<uint32_t>(end_block);
  return m;
}

MemoFile MemoFile::create(const std::filesystem::path& path) {
  MemoFile m;
  m.path_ = path;
  m.fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (m.fd_ < 0) os_fail(1004, "Create error", path);
  m.zap();
  return m;
}

void MemoFile::zap() {
  if (read_only_) {
    errno = EROFS;
    os_fail(1011, "Write error", path_);
  }
  unsigned char head[kBlockSize] = {};
  put_u32(head, 1);
  head[16] = 0x03;  // dBASE III memo file
  if (::ftruncate(fd_, 0) != 0 || !pwrite_all(fd_, head, sizeof head, 0))
    os_fail(1011, "Write error", path_);
  next_free_ = 1;
  size_ = kBlockSize;
}

std::string MemoFile::read(uint32_t block) const {
  const uint64_t start = static_cast<uint64_t>(block) * kBlockSize;
  if (block == 0 || start >= size_)
    corrupt("memo block " + std::to_string(block) + " past the end of the file", path_);
  std::string text;
  char buf[8 * kBlockSize];
  uint64_t off = start;
  while (off < size_) {
    const ssize_t n = ::pread(fd_, buf, sizeof buf, static_cast<off_t>(off));
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      throw base::OpenError("MEMO", 1010, std::string("Read error: ") + std::strerror(err),
                            "memo", path_.string(), err);
    }
    if (n == 0) break;
    const char* end = static_cast<const char*>(std::memchr(buf, kMemoEnd, static_cast<size_t>(n)));
    if (end) {
      text.append(buf, static_cast<size_t>(end - buf));
      return text;
    }
    text.append(buf, static_cast<size_t>(n));
    off += static_cast<uint64_t>(n);
    if (text.size() > kMaxMemo) corrupt("memo at block " + std::to_string(block) + " has no end", path_);
  }
  return text;  // the last memo of a file cut short: what is there
}

uint32_t MemoFile::write(std::string_view text) {
  if (read_only_) {
    errno = EROFS;
    os_fail(1011, "Write error", path_);
  }
  const uint32_t block = next_free_;
  // The text, the two end marks, then padding to the block boundary, as dBASE III writes it.
  const size_t used = text.size() + 2;
  const size_t blocks = (used + kBlockSize - 1) / kBlockSize;
  std::string out;
  out.reserve(blocks * kBlockSize);
  out.append(text);
  out.append(2, kMemoEnd);
  out.resize(blocks * kBlockSize, '\0');
  const uint64_t off = static_cast<uint64_t>(block) * kBlockSize;
  if (!pwrite_all(fd_, out.data(), out.size(), static_cast<off_t>(off)))
    os_fail(1011, "Write error", path_);
  next_free_ = block + static_cast<uint32_t>(blocks);
  unsigned char head[4];
  put_u32(head, next_free_);
  if (!pwrite_all(fd_, head, sizeof head, 0)) os_fail(1011, "Write error", path_);
  if (off + out.size() > size_) size_ = off + out.size();
  return block;
}

}  // namespace table
