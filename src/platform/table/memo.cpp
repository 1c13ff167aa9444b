#include "platform/table/memo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/table/io.h"

namespace table {

namespace {

using namespace base::literals;

constexpr char kMemoEnd = 0x1A;
// A memo longer than this is taken for a damaged file (the longest memos of the system are
// document formats of a few kilobytes).
constexpr uint64_t kMaxMemo = 16u << 20;

[[noreturn]] void open_fail(int subcode, const std::string& what, const std::filesystem::path& p) {
  const int err = errno;
  throw base::OpenError("MEMO", subcode, what + ": " + std::strerror(err), "memo", p.string(), err);
}

[[noreturn]] void corrupt(const std::string& what, const std::filesystem::path& p) {
  throw base::CorruptFileError("MEMO", 1012, "Fichero de memos dañado: "_cp + what, "memo", p.string());
}

[[noreturn]] void read_only_fail(const std::filesystem::path& p) {
  throw base::WriteError("MEMO", 1011, "El fichero de memos es de solo lectura", "write", p.string(),
                         EROFS);
}

void put_u32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * i));
}

// The bytes of a memo as stored: the text, the two end marks, zeros up to the block boundary.
std::string memo_bytes(std::string_view text) {
  const size_t used = text.size() + 2;
  const size_t blocks = (used + MemoFile::kBlockSize - 1) / MemoFile::kBlockSize;
  std::string out;
  out.reserve(blocks * MemoFile::kBlockSize);
  out.append(text);
  out.append(2, kMemoEnd);
  out.resize(blocks * MemoFile::kBlockSize, '\0');
  return out;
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
    tx_unsynced_ = other.tx_unsynced_;
    tx_created_ = other.tx_created_;
    if (other.tx_log_ != nullptr) other.tx_log_->moved(other, *this);
  }
  return *this;
}

MemoFile::~MemoFile() {
  try {
    close();
  } catch (const base::Error&) {
  }
}

void MemoFile::close() {
  if (tx_) tx_->leave(*this);
  struct Release {
    MemoFile& m;
    ~Release() { m.tx_close_log(); }
  } release{*this};
  if (fd_ >= 0 && tx_log_ != nullptr) tx_before_direct();  // the log's records on the disk first
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  pending_.clear();
  pending_bytes_ = 0;
  ov_active_ = false;
}

MemoFile MemoFile::open(const std::filesystem::path& path, bool read_only) {
  MemoFile m;
  m.path_ = path;
  m.read_only_ = read_only;
  m.fd_ = ::open(path.c_str(), (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (m.fd_ < 0) open_fail(1001, "No se puede abrir el fichero de memos", path);
  struct stat st {};
  if (::fstat(m.fd_, &st) != 0) open_fail(1001, "No se puede abrir el fichero de memos", path);
  m.size_ = static_cast<uint64_t>(st.st_size);
  if (m.size_ < 4) corrupt("más corto que su cabecera"_cp, path);
  // New memos go at the block after the end of the file, whatever the header says: a header
  // behind the end (a writer that did not pad its last block, or a stale count) must not make
  // us overwrite a memo, and one far past the end (a damaged file) must not make us write
  // terabytes of holes.  The header is put right at the next write.
  if (m.size_ > uint64_t{UINT32_MAX} * kBlockSize) corrupt("demasiado largo", path);
  const uint64_t end_block = (m.size_ + kBlockSize - 1) / kBlockSize;
  m.next_free_ = end_block == 0 ? 1 : static_cast<uint32_t>(end_block);
  return m;
}

MemoFile MemoFile::create(const std::filesystem::path& path) {
  MemoFile m;
  m.path_ = path;
  m.fd_ = io::create(path, O_RDWR | O_TRUNC);
  m.zap();
  m.tx_created_ = true;
  return m;
}

void MemoFile::zap() {
  if (read_only_) read_only_fail(path_);
  if (tx_) tx_->make_direct(*this);
  else tx_before_direct();
  char head[kBlockSize] = {};
  put_u32(head, 1);
  head[16] = 0x03;  // dBASE III memo file
  io::truncate(fd_, 0, path_);
  io::write_at(fd_, head, sizeof head, 0, path_);
  next_free_ = 1;
  size_ = kBlockSize;
}

std::string MemoFile::read(uint32_t block) const {
  const uint64_t start = static_cast<uint64_t>(block) * kBlockSize;
  if (block == 0 || start >= size_)
    corrupt("el bloque " + std::to_string(block) + " está pasado el final del fichero"_cp, path_);
  if (!pending_.empty() && block >= pending_.front().first) {  // a memo not written yet
    auto it = std::upper_bound(pending_.begin(), pending_.end(), block,
                               [](uint32_t b, const auto& p) { return b < p.first; });
    --it;
    const size_t at = static_cast<size_t>(block - it->first) * kBlockSize;
    if (at < it->second.size()) {
      const std::string_view bytes = std::string_view(it->second).substr(at);
      return std::string(bytes.substr(0, bytes.find(kMemoEnd)));
    }
  }
  std::string text;
  char buf[8 * kBlockSize];
  uint64_t off = start;
  while (off < size_) {
    const ssize_t n = ::pread(fd_, buf, sizeof buf, static_cast<off_t>(off));
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      throw base::OpenError("MEMO", 1010, std::string("Error de lectura: ") + std::strerror(err),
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
    if (text.size() > kMaxMemo) corrupt("el memo del bloque " + std::to_string(block) + " no tiene final", path_);
  }
  return text;  // the last memo of a file cut short: what is there
}

void MemoFile::write_header_now() {
  char head[4];
  put_u32(head, next_free_);
  io::write_at(fd_, head, sizeof head, 0, path_);
}

uint32_t MemoFile::write(std::string_view text) {
  if (read_only_) read_only_fail(path_);
  tx_change();
  const uint32_t block = next_free_;
  std::string out = memo_bytes(text);
  const uint64_t off = static_cast<uint64_t>(block) * kBlockSize;
  const uint32_t blocks = static_cast<uint32_t>(out.size() / kBlockSize);
  if (!overlay()) tx_before_direct();
  if (overlay()) {
    pending_bytes_ += out.size();
    pending_.emplace_back(block, std::move(out));
    head_dirty_ = true;
    next_free_ = block + blocks;
    size_ = std::max(size_, off + uint64_t{blocks} * kBlockSize);
    return block;
  }
  // The text first, then the header that points past it.
  io::write_at(fd_, out.data(), out.size(), off, path_);
  next_free_ = block + blocks;
  write_header_now();
  if (off + out.size() > size_) size_ = off + out.size();
  return block;
}

void MemoFile::tx_ranges(std::vector<Range>& out) const {
  if (head_dirty_) out.push_back({0, 4});
  for (const auto& [block, bytes] : pending_)
    out.push_back({uint64_t{block} * kBlockSize, bytes.size()});
}

void MemoFile::tx_images(std::vector<Image>& out) {
  if (head_dirty_) {
    put_u32(head_image_, next_free_);
    out.push_back({0, head_image_, sizeof head_image_});
  }
  for (const auto& [block, bytes] : pending_)
    out.push_back({uint64_t{block} * kBlockSize, bytes.data(), bytes.size()});
}

void MemoFile::tx_prepare() {
  struct stat st {};
  const uint64_t have = ::fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  if (size_ > have) io::allocate(fd_, have, size_ - have, path_);
}

void MemoFile::tx_write() {
  for (const auto& [block, bytes] : pending_)
    io::write_at(fd_, bytes.data(), bytes.size(), uint64_t{block} * kBlockSize, path_);
  if (head_dirty_) write_header_now();
  pending_.clear();
  pending_bytes_ = 0;
  head_dirty_ = false;
}

void MemoFile::tx_begin() {
  saved_ = {next_free_, size_};
  ov_active_ = true;
}

void MemoFile::tx_keep() {
  ov_active_ = false;
}

void MemoFile::tx_undo(bool restored) {
  pending_.clear();
  pending_bytes_ = 0;
  head_dirty_ = false;
  ov_active_ = false;
  next_free_ = saved_.next_free;
  size_ = saved_.size;
  struct stat st {};
  if (restored && ::fstat(fd_, &st) == 0) size_ = static_cast<uint64_t>(st.st_size);
}

}  // namespace table
