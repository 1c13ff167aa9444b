// Fuzz target: an index file of any bytes is opened (with the key expression and key size its
// header claims, so that damaged trees get past the header checks), checked, walked both
// ways, searched and changed.  Every outcome must be a result or a base::Error.
//
//   fuzz_ntx --seed DIR    writes a few sound index files (no key, one key, hundreds of keys
//                          in a tree of several levels, another key size) into DIR and ends.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/base/errors.h"
#include "platform/table/ntx.h"

namespace {

const std::filesystem::path& work_file() {
  static const std::filesystem::path p = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "fuzz_ntx_XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    return std::filesystem::path(tmpl) / "FUZZ.NTX";
  }();
  return p;
}

// Builds the seed index files in a scratch folder and copies them into `dir`.
void write_seeds(const std::filesystem::path& dir) {
  struct Seed {
    const char* expr;
    int key_size;
    uint32_t keys;
  };
  const Seed seeds[] = {{"tipo+serie+str(numalb,6)", 8, 0}, {"UPPER(DESCRIP)", 20, 1},
                        {"tipo+serie+str(numalb,6)", 8, 300}, {"fecha", 8, 700},
                        {"numref+dtoi(fecha)", 19, 120}};
  std::filesystem::create_directories(dir);
  const std::filesystem::path scratch = work_file().parent_path() / "SEED.NTX";
  int n = 0;
  for (const Seed& s : seeds) {
    std::string keys;
    for (uint32_t r = 1; r <= s.keys; ++r) {
      char key[32];
      std::snprintf(key, sizeof key, "%0*u", s.key_size, (r * 7919u) % (s.keys / 3 + 1));
      keys.append(key, static_cast<size_t>(s.key_size));
    }
    table::NtxFile::build(scratch, s.expr, s.key_size, 0, keys, s.keys)->close();
    std::ifstream in(scratch, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(dir / ("seed_" + std::to_string(++n) + ".ntx"), std::ios::binary) << bytes;
  }
  std::filesystem::remove(scratch);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (*argc == 3 && std::strcmp((*argv)[1], "--seed") == 0) std::exit((write_seeds((*argv)[2]), 0));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& path = work_file();
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  int key_size = 8;
  std::string expr = "x";
  if (size >= 278) {
    key_size = data[14] | data[15] << 8;
    expr.assign(reinterpret_cast<const char*>(data) + 22, strnlen(reinterpret_cast<const char*>(data) + 22, 256));
  }
  try {
    auto ntx = table::NtxFile::open(path, expr, key_size);
    (void)ntx->check();
    int steps = 0;
    for (bool ok = ntx->first(); ok && steps < 20000; ok = ntx->next(), ++steps) (void)ntx->recno();
    steps = 0;
    for (bool ok = ntx->last(); ok && steps < 20000; ok = ntx->prev(), ++steps) (void)ntx->key();
    bool found = false;
    if (ntx->seek("1", found)) (void)ntx->recno();
    const std::string k(static_cast<size_t>(ntx->key_size()), 'K');
    for (uint32_t r = 1; r <= 40; ++r) ntx->insert(k, r);
    for (uint32_t r = 1; r <= 40; r += 2) ntx->remove(k, r);
    (void)ntx->check();
  } catch (const base::Error&) {
  }
  return 0;
}
