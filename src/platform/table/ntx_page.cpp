/*
 * Opens, checks, stamps and closes an index file. open runs recover on the folder, takes the lock,
 * lets read_header fill the fields from page 0 and only then maps the file, so the tree code
 * starts with sizes and a root offset that agree with each other and with the file length. head_
 * keeps the header bytes in memory; set_stamp and header_fields change them there, and
 * header_dirty_ marks them for writing. close flushes and then releases all that the object holds.
 */
#include "platform/table/ntx.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/table/io.h"
#include "platform/table/journal.h"
#include "platform/table/ntx_codec.h"

namespace table {

using namespace ntx_codec;
using namespace base::literals;

// Brings a key expression to one spelling for comparison: blanks and tabs outside quotes go and a
// to z become capitals, while quoted text stays as it is. For example, upper(a) + 'x y' becomes
// UPPER(A)+'x y'.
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

// An item takes key_size + 8 bytes, and 2 more are counted for each. With 1024-byte pages and an
// 8-byte key, 1022 / 18 gives 56, less one is 55.
int NtxFile::max_items(int key_size) { return (kPageSize - 2) / (key_size + 10) - 1; }

NtxFile::~NtxFile() {
  // A destructor must not throw, so a failed last write is lost here; a caller that needs to know
  // of it calls close() itself.
  try {
    close();
  } catch (...) {
  }
}

void NtxFile::corrupt(const std::string& what) const {
  throw base::CorruptFileError("INDICE", kCorruptCode, "Índice dañado ("_cp + what + ")", "",
                               path_.string());
}

void NtxFile::open_fd(bool create) {
  if (create) {
    fd_ = io::create(path_, O_RDWR | O_TRUNC);
  } else {
    fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
      const int err = errno;
      throw base::OpenError("INDICE", kOpenCode, "No se puede abrir el índice ("_cp + os_text(err) + ")",
                            "open", path_.string(), err);
    }
  }
  // The lock belongs to this open descriptor, so a second open of the same file is refused even
  // within one process. LOCK_NB makes it fail at once instead of waiting.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd_);
    // Marks the object as closed, so the destructor's close() returns early and does not close the
    // descriptor twice.
    fd_ = -1;
    throw base::OpenError("INDICE", kOpenCode, "El índice ya está en uso por otro programa"_cp,
                          "open", path_.string(), err);
  }
}

// ---------------------------------------------------------------------------------------
// Opening

std::unique_ptr<NtxFile> NtxFile::open(const std::filesystem::path& path,
                                       std::string_view key_expr, int key_size,
                                       const TableStamp* table) {
  // Runs before the file is opened, so that the header is read as recover leaves it. A bare file
  // name has an empty parent path, hence the ".".
  recover(path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path());
  std::unique_ptr<NtxFile> f(new NtxFile());
  f->path_ = path;
  f->open_fd(false);
  f->read_header(key_expr, key_size);
  // Without a table the stamp is not looked at; with one, both stamps must be valid and agree in
  // time and record count.
  if (table != nullptr) {
    const TableStamp s = f->stamp();
    if (!table->valid || !s.valid || s.sec != table->sec || s.nsec != table->nsec)
      f->corrupt("no corresponde al contenido de su tabla");
    if (s.count != table->count)
      f->corrupt("hecho para " + std::to_string(s.count) + " registros; la tabla tiene " +
                 std::to_string(table->count));
  }
  f->map_to(f->disk_size_);
  f->reserved_ = f->disk_size_;
  f->slots_.reserve(kCachePages);
  f->where_.reserve(kCachePages * 2);
  return f;
}

void NtxFile::read_header(std::string_view key_expr, int key_size) {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    const int err = errno;
    throw base::OpenError("INDICE", kOpenCode, "No se puede abrir el índice ("_cp + os_text(err) + ")",
                          "open", path_.string(), err);
  }
  file_size_ = disk_size_ = static_cast<uint64_t>(st.st_size);
  if (file_size_ < 2 * kPageSize) corrupt("más corto que una cabecera y una página"_cp);
  if (file_size_ % kPageSize != 0) corrupt("la longitud no es un número entero de páginas"_cp);
  // Page offsets are 32 bits wide, so the file must stay within what they can address.
  if (file_size_ > uint64_t{0xFFFFFC00}) corrupt("demasiado largo");
  char* h = head_;
  if (::pread(fd_, h, kPageSize, 0) != kPageSize) corrupt("cabecera ilegible");
  const uint16_t sig = get16(h);
  if (sig != kSignature) corrupt("firma " + std::to_string(sig) + ": no es un índice de este formato"_cp);
  key_size_ = get16(h + 14);
  item_size_ = get16(h + 12);
  decimals_ = get16(h + 16);
  max_ = get16(h + 18);
  half_ = get16(h + 20);
  root_ = get32(h + 4);
  free_head_ = get32(h + 8);
  if (key_size_ < 1 || key_size_ > kMaxKeySize) corrupt("longitud de clave "_cp + std::to_string(key_size_));
  if (item_size_ != key_size_ + 8) corrupt("la longitud de elemento no corresponde a la de la clave"_cp);
  // Both values are worked out again from the key size, because splits and merges rely on them; a
  // maximum of 55 needs a half of 27.
  if (max_ != max_items(key_size_) || half_ != max_ / 2)
    corrupt("los elementos por página no corresponden a la clave"_cp);
  const char* e = h + kExprOffset;
  // strnlen bounds the read, since an expression that fills its field has no ending zero.
  key_expr_.assign(e, strnlen(e, kExprSize));
  if (normalize_key_expr(key_expr_) != normalize_key_expr(key_expr))
    corrupt("expresión de clave \""_cp + key_expr_ + "\", se esperaba \"" + std::string(key_expr) + "\"");
  if (key_size_ != key_size)
    corrupt("longitud de clave "_cp + std::to_string(key_size_) + ", se esperaba " + std::to_string(key_size));
  if (h[kUniqueOffset] != 0) corrupt("índice único"_cp);
  // Page 0 is the header, so a tree or free page starts at a later whole page inside the file. For
  // the free list, 0 means empty.
  auto page_ok = [&](uint32_t off) { return off % kPageSize == 0 && off >= kPageSize && off < file_size_; };
  if (!page_ok(root_)) corrupt("página raíz fuera del fichero"_cp);
  if (free_head_ != 0 && !page_ok(free_head_)) corrupt("lista de páginas libres fuera del fichero"_cp);
}

TableStamp NtxFile::stamp() const {
  const char* p = head_ + kStampOffset;
  if (std::memcmp(p, kStampMark, sizeof kStampMark) != 0) return {};
  return TableStamp{get32(p + 4), get32(p + 8), get32(p + 12), true};
}

void NtxFile::set_stamp(const TableStamp& s) {
  // Two invalid stamps count as equal whatever their numbers, so clearing a missing stamp writes
  // nothing.
  if (stamp() == s || (!s.valid && !stamp().valid)) return;
  // Both transaction calls come before head_ is touched, the same order as in insert and remove.
  tx_change();
  if (!overlay()) tx_before_direct();
  char* p = head_ + kStampOffset;
  if (s.valid) {
    std::memcpy(p, kStampMark, sizeof kStampMark);
    put32(p + 4, s.count);
    put32(p + 8, s.sec);
    put32(p + 12, s.nsec);
  } else {
    std::memset(p, 0, 16);
  }
  header_dirty_ = true;
  changed();
}

void NtxFile::header_fields() {
  put16(head_, kSignature);
  put16(head_ + 2, kVersion);
  put32(head_ + 4, root_);
  put32(head_ + 8, free_head_);
}

void NtxFile::close() {
  if (fd_ < 0) return;
  if (tx_) tx_->leave(*this);
  // Its destructor runs when close() ends, also when the flush below throws, so the mapping, the
  // lock and the descriptor are given back either way. The error still reaches the caller.
  struct Release {
    NtxFile& f;
    ~Release() {
      f.tx_close_log();
      if (f.map_ != nullptr) ::munmap(f.map_, f.mapped_);
      f.map_ = nullptr;
      f.mapped_ = 0;
      ::close(f.fd_);
      f.fd_ = -1;
      f.slots_.clear();
      f.where_.clear();
      f.stack_.clear();
      f.valid_ = false;
      f.dirty_ = 0;
      f.last_offset_ = 0;
    }
  } release{*this};
  // The log's records on the disk before the file closes (it may be built anew after).
  if (tx_log_ != nullptr || dirty_ > 0 || header_dirty_) tx_before_direct();
  flush();
}

}  // namespace table
