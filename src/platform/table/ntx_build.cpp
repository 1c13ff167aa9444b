#include "platform/table/ntx.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <queue>
#include <vector>

#include "platform/base/errors.h"
#include "platform/table/io.h"
#include "platform/table/ntx_codec.h"

namespace table {

using namespace ntx_codec;

namespace {

// Writes the tree bottom up as the sorted entries stream by.  With n entries and f = the fill
// (max items less a quarter, so that the inserts that follow a build seldom split a page), a
// level of e entries has p = ceil((e + 1) / (f + 1)) pages, the entries shared out evenly and
// one entry between two pages going up to the next level; all of it is known from n, so each
// page is written as soon as it is full (after its children), and the last page of every level
// at the end, the root last.
class TreeWriter {
 public:
  TreeWriter(int fd, const std::filesystem::path& path, int key_size, uint32_t n)
      : fd_(fd), path_(path), key_size_(key_size), max_(NtxFile::max_items(key_size)),
        item_size_(key_size + 8), base_(2 + 2 * (max_ + 1)) {
    const uint64_t fill = static_cast<uint64_t>(NtxFile::build_fill(key_size));
    uint64_t e = n;
    for (;;) {
      Level lv;
      lv.pages = (e + 1 + fill) / (fill + 1);
      const uint64_t items = e - (lv.pages - 1);
      lv.base = items / lv.pages;
      lv.extra = items % lv.pages;
      lv.page.assign(NtxFile::kPageSize, '\0');
      levels_.push_back(std::move(lv));
      if (levels_.back().pages == 1) break;
      e = levels_.back().pages - 1;
    }
    out_.reserve(kBatch * NtxFile::kPageSize);
  }

  void push(const char* key, uint32_t recno) { push_at(0, 0, recno, key); }

  // The last page of every level; returns the root's offset.
  uint32_t finish() {
    uint32_t last = 0;
    for (Level& lv : levels_) last = write_page(lv, last);
    flush();
    return last;
  }

 private:
  static constexpr size_t kBatch = 256;  // pages per write
  struct Level {
    uint64_t pages = 0, base = 0, extra = 0, pg = 0;
    int count = 0;
    std::vector<char> page;
  };

  int target(const Level& lv) const { return static_cast<int>(lv.base + (lv.pg < lv.extra ? 1 : 0)); }

  void push_at(size_t l, uint32_t left, uint32_t recno, const char* key) {
    Level& lv = levels_[l];
    if (lv.count == target(lv)) {  // the page is full: this entry goes up, the page is its left
      if (l + 1 >= levels_.size())
        throw base::RuntimeError("INDICE", 1021, "Más entradas que registros al crear el índice",
                                 "build", path_.string());
      const uint32_t off = write_page(lv, left);
      ++lv.pg;
      push_at(l + 1, off, recno, key);
      return;
    }
    char* it = lv.page.data() + base_ + lv.count * item_size_;
    put32(it, left);
    put32(it + 4, recno);
    std::memcpy(it + 8, key, static_cast<size_t>(key_size_));
    ++lv.count;
  }

  // Completes the page (count, slot offsets, the extra item with `extra_left`), queues it and
  // starts the next; returns its offset.
  uint32_t write_page(Level& lv, uint32_t extra_left) {
    char* p = lv.page.data();
    put16(p, static_cast<uint32_t>(lv.count));
    for (int i = 0; i <= max_; ++i) put16(p + 2 + 2 * i, static_cast<uint32_t>(base_ + i * item_size_));
    put32(p + base_ + lv.count * item_size_, extra_left);
    if (out_.size() >= kBatch * NtxFile::kPageSize) flush();
    out_.insert(out_.end(), p, p + NtxFile::kPageSize);
    std::fill(lv.page.begin(), lv.page.end(), '\0');
    lv.count = 0;
    const uint32_t off = next_;
    next_ += NtxFile::kPageSize;
    return off;
  }

  void flush() {
    if (out_.empty()) return;
    io::write_at(fd_, out_.data(), out_.size(), written_, path_);
    written_ += out_.size();
    out_.clear();
  }

  int fd_;
  const std::filesystem::path& path_;
  int key_size_, max_, item_size_, base_;
  std::vector<Level> levels_;
  std::vector<char> out_;
  uint32_t next_ = NtxFile::kPageSize;
  uint64_t written_ = NtxFile::kPageSize;
};

uint32_t be32(const char* p) {
  return static_cast<uint32_t>(static_cast<uint8_t>(p[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(p[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(p[2])) << 8 | static_cast<uint8_t>(p[3]);
}


std::atomic<uint32_t> run_serial{0};

}  // namespace

// ---------------------------------------------------------------------------------------
// Building

NtxBuilder::NtxBuilder(std::filesystem::path path, std::string key_expr, int key_size, int decimals,
                       uint32_t count, std::filesystem::path scratch_dir, size_t memory)
    : path_(std::move(path)), scratch_(std::move(scratch_dir)), key_expr_(std::move(key_expr)),
      key_size_(key_size), decimals_(decimals), count_(count) {
  if (key_size < 1 || key_size > NtxFile::kMaxKeySize)
    throw base::RuntimeError("INDICE", 1020, "Longitud de clave " + std::to_string(key_size) +
                                                 " fuera de límites para \"" + key_expr_ + "\"");
  if (key_expr_.size() >= static_cast<size_t>(kExprSize))
    throw base::RuntimeError("INDICE", 1022, "Expresión de clave demasiado larga");
  width_ = static_cast<size_t>(key_size) + 4;
  // Each entry held: its bytes and a sort slot of 24.
  chunk_entries_ = std::max<size_t>(1024, memory / (width_ + 24));
  chunk_.reserve(std::min<size_t>(chunk_entries_, count) * width_);
}

NtxBuilder::~NtxBuilder() {
  for (Run& r : runs_)
    if (r.fd >= 0) ::close(r.fd);
}

void NtxBuilder::add(std::string_view key, uint32_t recno) {
  if (chunk_.size() / width_ >= chunk_entries_) spill_chunk();
  const size_t at = chunk_.size();
  chunk_.resize(at + width_);
  char* e = chunk_.data() + at;
  const size_t n = std::min(key.size(), static_cast<size_t>(key_size_));
  std::memcpy(e, key.data(), n);
  std::memset(e + n, ' ', static_cast<size_t>(key_size_) - n);
  // The record number big-endian after the key: equal keys sort by record number as bytes.
  char* r = e + key_size_;
  r[0] = static_cast<char>(recno >> 24);
  r[1] = static_cast<char>(recno >> 16);
  r[2] = static_cast<char>(recno >> 8);
  r[3] = static_cast<char>(recno);
  ++added_;
}

template <typename Sink>
void NtxBuilder::emit_sorted(Sink&& sink) {
  // The first 16 bytes of each entry ride along as two integers; the rest is compared as bytes.
  struct Slot {
    uint64_t a, b;
    uint32_t at;
  };
  const size_t n = chunk_.size() / width_;
  std::vector<Slot> slots(n);
  const char* base = chunk_.data();
  for (size_t i = 0; i < n; ++i) {
    unsigned char head[16] = {};
    std::memcpy(head, base + i * width_, std::min<size_t>(width_, 16));
    uint64_t a = 0, b = 0;
    for (int k = 0; k < 8; ++k) a = a << 8 | head[k];
    for (int k = 8; k < 16; ++k) b = b << 8 | head[k];
    slots[i] = Slot{a, b, static_cast<uint32_t>(i)};
  }
  const size_t rest = width_ > 16 ? width_ - 16 : 0;
  std::sort(slots.begin(), slots.end(), [&](const Slot& x, const Slot& y) {
    if (x.a != y.a) return x.a < y.a;
    if (x.b != y.b) return x.b < y.b;
    return rest > 0 && std::memcmp(base + x.at * width_ + 16, base + y.at * width_ + 16, rest) < 0;
  });
  for (const Slot& s : slots) sink(base + s.at * width_);
}

void NtxBuilder::spill_chunk() {
  if (chunk_.empty()) return;
  const std::filesystem::path name =
      scratch_ / (".velmora_sort_" + std::to_string(::getpid()) + "_" + std::to_string(++run_serial) + ".tmp");
  Run run;
  run.fd = io::create(name, O_RDWR | O_EXCL | O_TRUNC);
  runs_.push_back(run);
  io::remove(name);  // it lives while it is open, and never after a crash
  std::vector<char> buf;
  buf.reserve(size_t{1} << 20);
  Run& r = runs_.back();
  emit_sorted([&](const char* e) {
    buf.insert(buf.end(), e, e + width_);
    if (buf.size() >= (size_t{1} << 20)) {
      io::write_at(r.fd, buf.data(), buf.size(), r.size, name);
      r.size += buf.size();
      buf.clear();
    }
  });
  if (!buf.empty()) {
    io::write_at(r.fd, buf.data(), buf.size(), r.size, name);
    r.size += buf.size();
  }
  chunk_.clear();
}

std::unique_ptr<NtxFile> NtxBuilder::finish(const TableStamp& stamp) {
  if (added_ != count_)
    throw base::RuntimeError("INDICE", 1021, "Las entradas del índice no corresponden a los registros",
                             "build", path_.string());
  std::unique_ptr<NtxFile> f(new NtxFile());
  f->path_ = path_;
  f->open_fd(true);
  TreeWriter tree(f->fd_, path_, key_size_, count_);
  const auto push = [&](const char* e) { tree.push(e, be32(e + key_size_)); };
  if (runs_.empty()) {
    emit_sorted(push);
  } else {
    spill_chunk();
    std::vector<char>().swap(chunk_);
    // The runs merged, each read through a buffer of its share of the memory.
    struct Reader {
      int fd;
      uint64_t size, pos = 0;
      std::vector<char> buf;
      size_t at = 0, len = 0;
    };
    const size_t share = std::max<size_t>(size_t{64} << 10, (chunk_entries_ * width_) / runs_.size());
    const size_t per = std::max<size_t>(1, share / width_) * width_;
    std::vector<Reader> readers;
    readers.reserve(runs_.size());
    for (const Run& r : runs_) readers.push_back(Reader{r.fd, r.size, 0, std::vector<char>(per), 0, 0});
    const auto fill = [&](Reader& rd) {
      rd.at = 0;
      rd.len = static_cast<size_t>(std::min<uint64_t>(rd.buf.size(), rd.size - rd.pos));
      if (rd.len > 0 && !io::read_all(rd.fd, rd.buf.data(), rd.len, rd.pos))
        throw base::WriteError("INDICE", 1010, "No se puede leer un fichero de ordenación", "read",
                               scratch_.string(), errno != 0 ? errno : EIO);
      rd.pos += rd.len;
      return rd.len > 0;
    };
    const auto later = [&](const Reader* x, const Reader* y) {
      return std::memcmp(x->buf.data() + x->at, y->buf.data() + y->at, width_) > 0;
    };
    std::priority_queue<Reader*, std::vector<Reader*>, decltype(later)> heap(later);
    for (Reader& rd : readers)
      if (fill(rd)) heap.push(&rd);
    while (!heap.empty()) {
      Reader* rd = heap.top();
      heap.pop();
      push(rd->buf.data() + rd->at);
      rd->at += width_;
      if (rd->at < rd->len || fill(*rd)) heap.push(rd);
    }
  }
  const uint32_t root = tree.finish();

  char h[NtxFile::kPageSize] = {};
  const int max = NtxFile::max_items(key_size_);
  put16(h, kSignature);
  put16(h + 2, kVersion);
  put32(h + 4, root);
  put32(h + 8, 0);
  put16(h + 12, static_cast<uint32_t>(key_size_ + 8));
  put16(h + 14, static_cast<uint32_t>(key_size_));
  put16(h + 16, static_cast<uint32_t>(decimals_));
  put16(h + 18, static_cast<uint32_t>(max));
  put16(h + 20, static_cast<uint32_t>(max / 2));
  std::memcpy(h + kExprOffset, key_expr_.data(), key_expr_.size());
  h[kUniqueOffset] = 0;
  if (stamp.valid) {
    std::memcpy(h + kStampOffset, kStampMark, sizeof kStampMark);
    put32(h + kStampOffset + 4, stamp.count);
    put32(h + kStampOffset + 8, stamp.sec);
    put32(h + kStampOffset + 12, stamp.nsec);
  }
  io::write_at(f->fd_, h, NtxFile::kPageSize, 0, path_);
  f->close();
  for (Run& r : runs_) {
    ::close(r.fd);
    r.fd = -1;
  }
  runs_.clear();
  std::unique_ptr<NtxFile> built = NtxFile::open(path_, key_expr_, key_size_);
  built->tx_created_ = built->tx_unsynced_ = true;  // written, not flushed
  return built;
}

std::unique_ptr<NtxFile> NtxFile::build(const std::filesystem::path& path, std::string_view key_expr,
                                        int key_size, int decimals, std::string_view keys,
                                        uint32_t record_count, const TableStamp& stamp) {
  if (key_size >= 1 && keys.size() != static_cast<size_t>(key_size) * record_count)
    throw base::RuntimeError("INDICE", 1021, "Las claves no corresponden al número de registros");
  NtxBuilder b(path, std::string(key_expr), key_size, decimals, record_count,
               path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path());
  const size_t ks = static_cast<size_t>(key_size);
  for (uint32_t r = 0; r < record_count; ++r) b.add(keys.substr(r * ks, ks), r + 1);
  return b.finish(stamp);
}

}  // namespace table
