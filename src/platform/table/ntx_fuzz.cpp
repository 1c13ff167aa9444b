// Fuzz target: an index file of any bytes is opened (with the key expression and key size its
// header claims, so that damaged trees get past the header checks), checked, walked both
// ways, searched and changed.  Every outcome must be a result or a base::Error.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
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

}  // namespace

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
