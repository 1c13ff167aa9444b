// libFuzzer target for the table and memo readers.  The input is split in two: the first
// two bytes give the length of the table file, the rest is its memo file.  Both are written to
// a private directory, opened, and every record and field (memos included) is read; with the
// low bit of the third byte set the table is also written to (append, put, delete, pack).
//
//   fuzz_dbf --seed DIR    writes a few sound inputs (tables of no, one and hundreds of
//                          records, with memos and deleted records) into DIR and ends.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Writes tables with every field type in a scratch folder and stores each, with its memo
// file, as one input in `dir`: read only and read then written.
void write_seeds(const std::filesystem::path& dir) {
  const std::vector<table::FieldDef> fields = {
      {"TIPO", 'C', 1, 0, 0},  {"NUMALB", 'N', 6, 0, 0}, {"FECHA", 'D', 8, 0, 0},
      {"PUNIT", 'N', 10, 2, 0}, {"RECIBIDO", 'L', 1, 0, 0}, {"NOTAS", 'M', 10, 0, 0}};
  std::filesystem::create_directories(dir);
  const std::filesystem::path scratch = work_dir() / "seed";
  std::filesystem::create_directories(scratch);
  int n = 0;
  for (const uint32_t records : {0u, 1u, 40u, 400u}) {
    {
      auto t = table::DbfFile::create(scratch, "S", fields);
      for (uint32_t i = 1; i <= records; ++i) {
        const uint32_t r = t->append_blank();
        t->put(r, 0, base::Value(std::string(1, static_cast<char>('1' + i % 4))));
        t->put(r, 1, base::Value(static_cast<int>(i)));
        t->put(r, 2, base::Value(base::make_date(2020, 1 + static_cast<int>(i % 12), 1)));
        t->put(r, 3, base::Value(i * 1.25));
        t->put(r, 4, base::Value(i % 2 == 0));
        if (i % 50 == 1) t->put(r, 5, base::Value("nota " + std::string(i % 700, 'n')));
        if (i % 7 == 0) t->set_deleted(r, true);
      }
    }
    const std::string dbf = slurp(scratch / "S.DBF");
    const std::string dbt = slurp(scratch / "S.DBT");
    if (dbf.size() > 0xFFFF) std::abort();
    for (const char mode : {'\0', '\1'}) {
      std::string input;
      input += static_cast<char>(dbf.size() & 0xFF);
      input += static_cast<char>(dbf.size() >> 8);
      input += mode;
      input += dbf;
      input += dbt;
      std::ofstream(dir / ("seed_" + std::to_string(++n) + ".bin"), std::ios::binary) << input;
    }
  }
  std::filesystem::remove_all(scratch);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (*argc == 3 && std::strcmp((*argv)[1], "--seed") == 0) std::exit((write_seeds((*argv)[2]), 0));
  return 0;
}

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
