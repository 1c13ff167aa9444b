// libFuzzer target for the table and memo readers.  The input is split in two: the first
// two bytes give the length of the table file, the rest is its memo file.  Both are written to
// a private directory, opened, and every record and field (memos included) is read; with the
// low bit of the third byte set the table is also written to (append, put, delete, pack).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/errors.h"
#include "platform/table/dbf.h"

namespace {

const std::filesystem::path& work_dir() {
  static const std::filesystem::path dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "fuzz_dbf_XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    return std::filesystem::path(tmpl);
  }();
  return dir;
}

void write_file(const std::filesystem::path& p, const uint8_t* data, size_t size) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void walk(table::DbfFile& t) {
  for (uint32_t r = 0; r <= t.record_count() + 1; ++r) {
    (void)t.deleted(r);
    (void)t.raw_record(r);
    for (int f = 0; f < t.field_count(); ++f) {
      try {
        (void)t.get(r, f);
      } catch (const base::CorruptFileError&) {
      }
    }
  }
}

void change(table::DbfFile& t) {
  const uint32_t r = t.append_blank();
  for (int f = 0; f < t.field_count(); ++f) {
    switch (t.fields()[static_cast<size_t>(f)].type) {
      case 'N': t.put(r, f, base::Value(-12345.678)); break;
      case 'D': t.put(r, f, base::Value(base::make_date(2024, 2, 29))); break;
      case 'L': t.put(r, f, base::Value(true)); break;
      default: t.put(r, f, base::Value(std::string(300, 'x'))); break;
    }
  }
  t.set_deleted(1, true);
  t.pack();
  walk(t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const size_t table_len = std::min<size_t>(size - 3, static_cast<size_t>(data[0] | data[1] << 8));
  const bool write = (data[2] & 1) != 0;
  data += 3;
  size -= 3;
  const std::filesystem::path& dir = work_dir();
  write_file(dir / "F.DBF", data, table_len);
  write_file(dir / "F.DBT", data + table_len, size - table_len);
  try {
    auto t = table::DbfFile::open(dir, "f");
    walk(*t);
    if (write) change(*t);
  } catch (const base::OpenError&) {
  } catch (const base::CorruptFileError&) {
  }
  return 0;
}
