// Fuzz target: a journal of any bytes is read and played back over a scratch data directory.
// Every outcome must be a playback, nothing, or a base::Error; and nothing outside the data
// directory may ever be written or created, whatever names the journal holds.  Each input is
// played as it is and again with its segments' checksums made right (so that mutations reach
// the entries).
//
//   fuzz_journal --seed DIR   writes journals of real transactions (one segment, several
//                             segments, a file that did not exist) into DIR and ends.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/base/errors.h"
#include "platform/table/journal.h"
#include "platform/table/transaction.h"
#include "platform/table/workarea.h"

namespace {

namespace fs = std::filesystem;

const fs::path& scratch() {
  static const fs::path p = [] {
    std::string tmpl = (fs::temp_directory_path() / "fuzz_journal_XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    return fs::path(tmpl);
  }();
  return p;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void spit(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

const std::string kOutside = "nothing may change this file";

// The data directory with its files, and a file beside it that must stay as it is.
void lay_out(const fs::path& data) {
  fs::remove_all(scratch() / "box");
  fs::create_directories(data);
  spit(scratch() / "box" / "outside.txt", kOutside);
  spit(data / "LINES.DBF", std::string(3000, 'L'));
  spit(data / "LINES.NT1", std::string(4096, 'N'));
}

void write_seeds(const fs::path& dir) {
  fs::create_directories(dir);
  const fs::path data = scratch() / "seed";
  int n = 0;
  for (const size_t limit : {size_t{512}, size_t{4096}, size_t{1} << 20}) {
    fs::remove_all(data);
    fs::create_directories(data);
    table::Workspace ws(data);
    table::DbfFile::create(data, "LINES", {{"REF", 'C', 10, 0}, {"NOTAS", 'M', 10, 0}})->close();
    table::WorkArea& a = ws.use(1, "LINES");
    for (int i = 0; i < 30; ++i) {
      a.append_blank();
      a.put("REF", base::Value("R" + std::to_string(i)));
    }
    a.create_index("LINES.NT1", "ref");
    table::Transaction::set_memory_limit(limit);
    {
      table::Transaction tx(ws);
      for (int i = 0; i < 40; ++i) {
        const base::Value values[] = {base::Value("N" + std::to_string(i)), base::Value("memo")};
        a.append_values(values);
      }
      a.go_to(3);
      a.put("REF", base::Value("CAMBIO"));
      if (limit > 4096) a.create_index("LINES.NT2", "upper(ref)");
      // The journal as the transaction has it so far (written early under a small limit).
      const std::string j = slurp(data / table::kJournalName);
      if (table::journal::read(j).segments > 0) spit(dir / ("seed_" + std::to_string(++n)), j);
    }
  }
  fs::remove_all(data);
}

// The input with every segment's checksum and seal made right, so that the fuzzer reaches the
// entries behind them.
std::string sealed(std::string j) {
  using namespace table::journal;
  for (uint64_t off = kHeaderSize; off + kSegmentHead + kSegmentTail <= j.size();) {
    uint64_t body = 0;
    for (int i = 7; i >= 0; --i) body = body << 8 | static_cast<uint8_t>(j[off + 16 + static_cast<size_t>(i)]);
    if (body > j.size() - off - kSegmentHead - kSegmentTail) break;
    const uint64_t sum = checksum(kChecksumStart, j.data() + off, kSegmentHead + body);
    char* tail = j.data() + off + kSegmentHead + body;
    for (int i = 0; i < 8; ++i) tail[i] = static_cast<char>(sum >> (8 * i));
    std::memcpy(tail + 8, "VLMSEAL1", 8);
    off += kSegmentHead + body + kSegmentTail;
  }
  return j;
}

// Plays `bytes` as the journal of a fresh scratch data directory; aborts when anything beside
// it changed.
void play(const std::string& bytes) {
  (void)table::journal::read(bytes);
  const fs::path dir = scratch() / "box" / "data";
  lay_out(dir);
  spit(dir / table::kJournalName, bytes);
  try {
    table::recover(dir);
  } catch (const base::Error&) {
  }
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(scratch() / "box")) names.insert(e.path().filename().string());
  if (names != std::set<std::string>{"data", "outside.txt"}) std::abort();
  if (slurp(scratch() / "box" / "outside.txt") != kOutside) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (*argc == 3 && std::strcmp((*argv)[1], "--seed") == 0) std::exit((write_seeds((*argv)[2]), 0));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  play(bytes);
  play(sealed(bytes));
  return 0;
}
