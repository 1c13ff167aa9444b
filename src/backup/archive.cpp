/*
 * Writes and reads the zip files through libzip, and computes CRC-32 sums with zlib. write_zip
 * only registers the members at first; their bytes are read and compressed inside zip_close, so
 * most read and disk errors surface there. ZipReader loads the entry list and the archive comment
 * on opening and keeps the archive open, so that read can stream any entry later. file_checksum
 * gives the same kind of sum for a plain file, so a stored entry can be compared with its source.
 * Failures leave as CopyError, with the system's error code when there is one.
 */
#include "backup/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cerrno>
#include <system_error>

#include "platform/base/cp850.h"
#include "ui/dialogs.h"

namespace backup {

namespace fs = std::filesystem;
using namespace base::literals;

namespace {

// The path as the messages show it (CP850).
std::string shown(const fs::path& p) { return base::utf8_to_cp850(p.string()); }

// What the zip library reports, in Spanish: the system's text when the system gave the
// error, else the library's kind of error.
std::string zip_error_text(zip_error_t* error) {
  // A system error whose code is 0 says nothing about the cause, so it goes on to the switch on
  // the library's own code.
  const int sys = zip_error_code_system(error);
  if (zip_error_system_type(error) == ZIP_ET_SYS && sys != 0) return ui::system_error_text(sys);
  switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOZIP:
      return "no es un fichero zip"_cp;
    case ZIP_ER_INCONS:
      return "el fichero zip es incoherente"_cp;
    case ZIP_ER_CRC:
      return "un fichero guardado no coincide con su CRC"_cp;
    case ZIP_ER_EOF:
      return "el fichero zip está cortado"_cp;
    case ZIP_ER_MEMORY:
      return "no queda memoria"_cp;
    case ZIP_ER_COMPNOTSUPP:
      return "el método de compresión no está soportado"_cp;
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
      return "el fichero zip está cifrado"_cp;
    default:
      return base::utf8_to_cp850(std::string("error del fichero zip (") +
                                 zip_error_strerror(error) + ")");
  }
}

// The os_code for a CopyError: 0 means that the system gave no error, and make_copy then passes
// the message on unchanged.
int system_code(zip_error_t* error) {
  return zip_error_system_type(error) == ZIP_ET_SYS ? zip_error_code_system(error) : 0;
}

// The text and the code are taken from `error` before the throw unwinds the stack, so `error` may
// belong to an archive or entry that unwinding closes.
[[noreturn]] void fail_zip(std::string what, const fs::path& file, zip_error_t* error) {
  throw CopyError(what + ": " + zip_error_text(error), file.string(), system_code(error));
}

// The zip `zip` opened with `flags`; a failure throws CopyError with `what` + its name.
zip_t* open_zip(const fs::path& zip, int flags, const std::string& what) {
  int code = 0;
  zip_t* za = zip_open(zip.c_str(), flags, &code);
  if (za != nullptr) return za;
  zip_error_t error;
  // A failed zip_open leaves no archive to ask, only the number in `code`. For a system error this
  // call also picks up errno, so nothing that could change errno may come between the two.
  zip_error_init_with_code(&error, code);
  const int sys = system_code(&error);
  // Copied into a string first, because zip_error_fini may free text that the error holds.
  std::string text = zip_error_text(&error);
  zip_error_fini(&error);
  throw CopyError(what + shown(zip) + ": " + text, zip.string(), sys);
}

// Progress of the zip library while it writes, handed on.  Nothing may leave through the
// library's C code: a failure to show progress is dropped.
void on_progress(zip_t*, double done, void* data) {
  const auto* progress = static_cast<const Progress*>(data);
  try {
    if (*progress) (*progress)(done);
  } catch (...) {
  }
}

// A scratch file that the library writes beside the zip and leaves after a failure it
// could not undo: "<zip>.XXXXXX".
void remove_library_scratch(const fs::path& zip) {
  // For "copia.zip" the prefix is "copia.zip." (10 characters), so just the names of 16 characters
  // that begin with it match. Errors of the listing's start and of the removals go into `ec` and
  // are dropped, because the caller is already reporting the first failure.
  std::error_code ec;
  const std::string prefix = zip.filename().string() + ".";
  for (const auto& e : fs::directory_iterator(zip.parent_path(), ec)) {
    const std::string n = e.path().filename().string();
    if (n.size() == prefix.size() + 6 && n.compare(0, prefix.size(), prefix) == 0) {
      fs::remove(e.path(), ec);
    }
  }
}

}  // namespace

void write_zip(const fs::path& zip, const std::vector<Member>& members, const Progress& progress,
               const std::string& comment) {
  zip_t* za = open_zip(zip, ZIP_CREATE | ZIP_TRUNCATE, "No se puede crear la copia "_cp);
  // Ends a failed write. `error` belongs to `za`, so its code and text are copied before
  // zip_discard frees the archive; the files go after that, and the CopyError is thrown last.
  const auto discard = [&](const std::string& what, const fs::path& file, zip_error_t* error) {
    const int sys = system_code(error);
    std::string text = zip_error_text(error);
    zip_discard(za);
    std::error_code ec;
    fs::remove(zip, ec);
    remove_library_scratch(zip);
    throw CopyError(what + ": " + text, file.string(), sys);
  };
  for (const Member& m : members) {
    // Length -1: the whole file, read when the zip is written.
    zip_source_t* src = zip_source_file(za, m.source.c_str(), 0, -1);
    if (src == nullptr)
      discard("No se puede leer "_cp + shown(m.source), m.source, zip_get_error(za));
    const zip_int64_t index = zip_file_add(za, m.name.c_str(), src, ZIP_FL_ENC_GUESS);
    // A successful zip_file_add makes the archive the owner of `src`; after a failure it is still
    // ours and has to be freed here.
    if (index < 0) {
      zip_source_free(src);
      discard("No se puede guardar "_cp + shown(m.source), m.source, zip_get_error(za));
    }
    if (zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6) != 0) {
      discard("No se puede comprimir "_cp + shown(m.source), m.source, zip_get_error(za));
    }
  }
  if (!comment.empty() &&
      zip_set_archive_comment(za, comment.data(), static_cast<zip_uint16_t>(comment.size())) != 0) {
    discard("No se puede escribir la copia "_cp + shown(zip), zip, zip_get_error(za));
  }
  // The library keeps a pointer to the caller's `progress`, which is valid for as long as
  // zip_close runs below. The 0.01 asks for a call about every hundredth of the work.
  if (progress)
    zip_register_progress_callback_with_state(za, 0.01, on_progress, nullptr,
                                              const_cast<Progress*>(&progress));
  // A failed zip_close leaves `za` allocated, so its error can still be read and discard can still
  // free it.
  if (zip_close(za) != 0) {
    zip_error_t* error = zip_get_error(za);
    const int kind = zip_error_code_zip(error);
    // Here a source could not be opened or read. The file is left empty on purpose: make_copy
    // compares it with its scratch path to tell this case from a failure to write the zip.
    if (kind == ZIP_ER_READ || kind == ZIP_ER_OPEN) {
      discard("No se ha podido leer un fichero de los datos"_cp, {}, error);
    }
    discard("No se ha podido escribir la copia "_cp + shown(zip), zip, error);
  }
}

struct ZipReader::Impl {
  zip_t* za = nullptr;
  // zip_discard closes the archive without writing anything, which is all a reader needs.
  ~Impl() {
    if (za != nullptr) zip_discard(za);
  }
};

// If anything below throws, the destructor of ZipReader does not run, but impl_ is already built
// and its own destructor closes the archive.
ZipReader::ZipReader(const fs::path& zip) : path_(zip), impl_(std::make_unique<Impl>()) {
  impl_->za = open_zip(zip, ZIP_RDONLY | ZIP_CHECKCONS, "No se puede leer la copia "_cp);
  int comment_length = 0;
  // The comment is taken by its length and as raw bytes, without conversion, so that
  // recorded_source gets back exactly the bytes that write_zip stored.
  if (const char* c = zip_get_archive_comment(impl_->za, &comment_length, ZIP_FL_ENC_RAW))
    comment_.assign(c, static_cast<size_t>(comment_length));
  const zip_int64_t n = zip_get_num_entries(impl_->za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(impl_->za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0) {
      fail_zip("No se puede leer la copia "_cp + shown(zip), zip, zip_get_error(impl_->za));
    }
    // `valid` tells which fields the library filled in. Name, size and CRC are required because
    // read checks against them; the time is optional and becomes 0, which restore_copy takes as no
    // time to set.
    constexpr zip_uint64_t kNeeded = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_CRC;
    if ((st.valid & kNeeded) != kNeeded || st.name == nullptr) {
      throw CopyError(
          "La copia "_cp + shown(zip) + " está dañada: una entrada sin nombre, tamaño o CRC"_cp,
          zip.string());
    }
    Entry e;
    e.name = st.name;
    e.size = st.size;
    e.crc = st.crc;
    e.mtime = (st.valid & ZIP_STAT_MTIME) != 0 ? st.mtime : 0;
    entries_.push_back(std::move(e));
  }
}

ZipReader::~ZipReader() = default;

// The size and CRC can be compared only after the last piece, so `sink` has already received all
// the bytes when a mismatch throws. A caller must not treat them as good until read returns. An
// empty `sink` just checks the entry.
std::uint32_t ZipReader::read(std::size_t index,
                              const std::function<void(const char*, std::size_t)>& sink,
                              const std::function<void(std::uint64_t)>& progress) {
  const Entry& e = entries_.at(index);
  zip_file_t* f = zip_fopen_index(impl_->za, index, 0);
  if (f == nullptr) {
    fail_zip(
        "No se puede leer "_cp + base::utf8_to_cp850(e.name) + " de la copia "_cp + shown(path_),
        path_, zip_get_error(impl_->za));
  }
  // Closes the entry on every way out, including an exception thrown by `sink` or `progress`.
  struct Closer {
    zip_file_t* f;
    ~Closer() { zip_fclose(f); }
  } closer{f};
  std::vector<char> buffer(1 << 16);
  std::uint64_t total = 0;
  // With a null buffer crc32 returns its starting value; each call below then continues from the
  // previous sum.
  uLong crc = crc32(0L, Z_NULL, 0);
  for (;;) {
    const zip_int64_t got = zip_fread(f, buffer.data(), buffer.size());
    if (got < 0) {
      fail_zip(
          "No se puede leer "_cp + base::utf8_to_cp850(e.name) + " de la copia "_cp + shown(path_),
          path_, zip_file_get_error(f));
    }
    if (got == 0) break;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(got));
    total += static_cast<std::uint64_t>(got);
    if (sink) sink(buffer.data(), static_cast<std::size_t>(got));
    if (progress) progress(total);
  }
  if (total != e.size || static_cast<std::uint32_t>(crc) != e.crc) {
    throw CopyError("La copia "_cp + shown(path_) + " está dañada: "_cp +
                        base::utf8_to_cp850(e.name) + " no tiene el tamaño o el CRC guardados"_cp,
                    path_.string());
  }
  return static_cast<std::uint32_t>(crc);
}

// Reads the file in pieces of 65536 bytes, so its size does not matter for memory. An empty file
// gives size 0 and CRC 0.
Checksum file_checksum(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    throw CopyError("No se puede leer "_cp + shown(file) + ": " + ui::system_error_text(err),
                    file.string(), err);
  }
  Checksum sum;
  uLong crc = crc32(0L, Z_NULL, 0);
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      // A signal interrupted the read before any byte came, so it is simply tried again.
      if (errno == EINTR) continue;
      // Kept before close, which may change errno.
      const int err = errno;
      ::close(fd);
      throw CopyError("No se puede leer "_cp + shown(file) + ": " + ui::system_error_text(err),
                      file.string(), err);
    }
    if (got == 0) break;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(got));
    sum.size += static_cast<std::uint64_t>(got);
  }
  ::close(fd);
  sum.crc = static_cast<std::uint32_t>(crc);
  return sum;
}

}  // namespace backup
