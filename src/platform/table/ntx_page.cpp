#include "platform/table/ntx.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/errors.h"
#include "platform/table/ntx_codec.h"

namespace table {

using namespace ntx_codec;

std::string normalize_key_expr(std::string_view expr) {
  std::string r;
  char quote = 0;
  for (char c : expr) {
    if (quote) {
      if (c == quote) quote = 0;
      r += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      r += c;
    } else if (c != ' ' && c != '\t') {
      r += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
  }
  return r;
}

int NtxFile::max_items(int key_size) { return (kPageSize - 2) / (key_size + 10) - 1; }

NtxFile::~NtxFile() {
  try {
    close();
  } catch (...) {
  }
}

void NtxFile::corrupt(const std::string& what) const {
  throw base::CorruptFileError("INDICE", kCorruptCode, "Corrupt index file (" + what + ")", "",
                               path_.string());
}

void NtxFile::open_fd(bool create) {
  const int flags = create ? (O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC) : (O_RDWR | O_CLOEXEC);
  fd_ = ::open(path_.c_str(), flags, 0644);
  if (fd_ < 0) {
    const int err = errno;
    throw base::OpenError("INDICE", kOpenCode, "Open error (" + os_text(err) + ")",
                          create ? "create" : "open", path_.string(), err);
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    throw base::OpenError("INDICE", kOpenCode, "Open error (file in use: " + os_text(err) + ")",
                          "open", path_.string(), err);
  }
}


// ---------------------------------------------------------------------------------------
// Opening

std::unique_ptr<NtxFile> NtxFile::open(const std::filesystem::path& path,
                                       std::string_view key_expr, int key_size) {
  std::unique_ptr<NtxFile> f(new NtxFile());
  f->path_ = path;
  f->open_fd(false);
  f->read_header(key_expr, key_size);
  f->slots_.reserve(kCachePages);
  f->where_.reserve(kCachePages * 2);
  return f;
}

void NtxFile::read_header(std::string_view key_expr, int key_size) {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    const int err = errno;
    throw base::OpenError("INDICE", kOpenCode, "Open error (" + os_text(err) + ")", "open",
                          path_.string(), err);
  }
  file_size_ = static_cast<uint64_t>(st.st_size);
  if (file_size_ < 2 * kPageSize) corrupt("shorter than a header and a page");
  if (file_size_ % kPageSize != 0) corrupt("length not a whole number of pages");
  if (file_size_ > uint64_t{0xFFFFFC00}) corrupt("too long");
  char h[kPageSize];
  if (::pread(fd_, h, kPageSize, 0) != kPageSize) corrupt("header unreadable");
  const uint16_t sig = get16(h);
  if (sig != kSignature) corrupt("signature " + std::to_string(sig) + ", not an index of this layout");
  key_size_ = get16(h + 14);
  item_size_ = get16(h + 12);
  decimals_ = get16(h + 16);
  max_ = get16(h + 18);
  half_ = get16(h + 20);
  root_ = get32(h + 4);
  free_head_ = get32(h + 8);
  if (key_size_ < 1 || key_size_ > kMaxKeySize) corrupt("key size " + std::to_string(key_size_));
  if (item_size_ != key_size_ + 8) corrupt("item size does not match the key size");
  if (max_ != max_items(key_size_) || half_ != max_ / 2) corrupt("items per page do not match the key size");
  const char* e = h + kExprOffset;
  key_expr_.assign(e, strnlen(e, kExprSize));
  if (normalize_key_expr(key_expr_) != normalize_key_expr(key_expr))
    corrupt("key expression \"" + key_expr_ + "\", expected \"" + std::string(key_expr) + "\"");
  if (key_size_ != key_size)
    corrupt("key size " + std::to_string(key_size_) + ", expected " + std::to_string(key_size));
  if (h[kUniqueOffset] != 0) corrupt("unique index");
  auto page_ok = [&](uint32_t off) { return off % kPageSize == 0 && off >= kPageSize && off < file_size_; };
  if (!page_ok(root_)) corrupt("root page out of range");
  if (free_head_ != 0 && !page_ok(free_head_)) corrupt("free page list out of range");
}

void NtxFile::write_header() {
  char h[12];
  put16(h, kSignature);
  put16(h + 2, kVersion);
  put32(h + 4, root_);
  put32(h + 8, free_head_);
  if (::pwrite(fd_, h, sizeof h, 0) != static_cast<ssize_t>(sizeof h)) {
    const int err = errno;
    throw base::OpenError("INDICE", kWriteCode, "Write error (" + os_text(err) + ")", "write",
                          path_.string(), err);
  }
  header_dirty_ = false;
}

void NtxFile::close() {
  if (fd_ < 0) return;
  flush();
  ::close(fd_);
  fd_ = -1;
  slots_.clear();
  where_.clear();
  stack_.clear();
  valid_ = false;
}

}  // namespace table
