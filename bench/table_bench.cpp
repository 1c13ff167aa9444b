// The table engine on the delivery-note lines layout, beside two references measured in the
// same run: a plain C++ floor (one buffered write loop, std::sort of each key,
// std::lower_bound) and SQLite (one transaction, the same four indexes, the same lookups).
//
//   bench_table [records ...]      default: 200000 1000000
//
// Prints one line per figure: "name value unit".  The working phase (open with the four
// indexes, seeks, a full scan in index order, the 50-line save, plain and as a durable
// transaction) runs twice: with the engine's defaults (the table read through its mapping)
// and, prefixed "cache.", read through its record cache (resident limit 8 MiB), for
// comparison.  Beside each figure: the floor's and SQLite's for the same work, measured in the
// same run (the durable save beside SQLite with synchronous=FULL; the index-order scan beside
// the floor's record-order scan).  Figures never fail the run: "holds"/"misses" lines say how
// each compares with its target.
//
// Memory: peak_rss_mib is the process's VmHWM over the working phase (reset through
// /proc/self/clear_refs at its start): all that is resident in the process -- heap, stacks,
// program and libraries, and the table and memo pages mapped into it.  Not counted: the
// kernel's page cache that pread reads from (shared, reclaimable, not the process's), as for
// SQLite's reads.  peak_anon_mib and peak_file_mib are the largest RssAnon (heap) and RssFile
// (mapped files and the program) seen after each step.

#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "floor_walk.h"
#include "platform/base/dates.h"
#include "platform/expr/expr.h"
#include "platform/table/transaction.h"
#include "platform/table/workarea.h"

namespace {

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

std::string prefix_;
void figure(const std::string& name, double value, const char* unit) {
  std::printf("%s.%s %.4g %s\n", prefix_.c_str(), name.c_str(), value, unit);
  std::fflush(stdout);
}

// ---------------------------------------------------------------------------------------
// Memory: the peak resident set (reset between phases) and the anonymous part of it.

long status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
  return 0;
}
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// ---------------------------------------------------------------------------------------
// The records

struct Line {
  char tipo, serie, recibido;
  int numalb;
  base::Date fecha;
  int ymd;
  std::string entidad, numref, descri;
  double cantidad, punit, descuen;
};

const std::vector<table::FieldDef> kFields = {
    {"TIPO", 'C', 1, 0, 0},     {"SERIE", 'C', 1, 0, 0},    {"NUMALB", 'N', 6, 0, 0},
    {"FECHA", 'D', 8, 0, 0},    {"ENTIDAD", 'C', 8, 0, 0},  {"RECIBIDO", 'C', 1, 0, 0},
    {"NUMREF", 'C', 15, 0, 0},  {"DESCRI", 'C', 40, 0, 0},  {"CANTIDAD", 'N', 8, 2, 0},
    {"PUNIT", 'N', 10, 2, 0},   {"DESCUEN", 'N', 6, 2, 0},
};
const char* const kKeys[] = {"tipo+serie+str(numalb,6)", "numref+dtoi(fecha)", "fecha",
                             "entidad+dtoi(fecha)"};
const char* const kIndexFiles[] = {"DESGLOSE.NT1", "DESGLOSE.NT2", "DESGLOSE.NT3", "DESGLOSE.NT4"};
constexpr int kSaveLines = 50;

std::string pad(std::string s, size_t w) {
  s.resize(w, ' ');
  return s;
}

// Documents of ten lines, dates running through ten years, 5,000 references, 2,000
// accounts; the last 50 lines are one document ("2Z999999") that the save rewrites.
std::vector<Line> make_lines(uint32_t n) {
  std::mt19937 rng(12345);
  std::vector<Line> lines(n);
  const int32_t start = base::make_date(2016, 1, 1).jd;
  const uint32_t docs = std::max<uint32_t>(1, n / 10);
  for (uint32_t i = 0; i < n; ++i) {
    Line& l = lines[i];
    const uint32_t d = i / 10;
    const bool last_doc = i + kSaveLines >= n;
    l.tipo = last_doc ? '2' : "1247"[d % 4];
    l.serie = last_doc ? 'Z' : static_cast<char>('A' + d % 3);
    l.numalb = last_doc ? 999999 : static_cast<int>(d / 12 + 1);
    l.fecha = base::Date{start + static_cast<int32_t>(static_cast<uint64_t>(d) * 3650 / docs)};
    const base::Ymd ymd = base::split_date(l.fecha);
    l.ymd = ymd.year * 10000 + ymd.month * 100 + ymd.day;
    char text[48];
    std::snprintf(text, sizeof text, "43%06u", 100000 + static_cast<unsigned>(rng() % 2000));
    l.entidad = pad(text, 8);
    l.recibido = rng() % 2 ? 'S' : 'N';
    std::snprintf(text, sizeof text, "R%05u", 10000 + static_cast<unsigned>(rng() % 5000));
    l.numref = pad(text, 15);
    std::snprintf(text, sizeof text, "ARTICULO DE PRUEBA %u", static_cast<unsigned>(rng() % 5000));
    l.descri = pad(text, 40);
    l.cantidad = static_cast<double>(rng() % 100000) / 100;
    l.punit = static_cast<double>(rng() % 1000000) / 100;
    l.descuen = static_cast<double>(rng() % 5000) / 100;
  }
  return lines;
}

// The record bytes of a line, as the table stores it (deletion flag first).
void record_bytes(const Line& l, char* r) {
  char* p = r;
  *p++ = ' ';
  *p++ = l.tipo;
  *p++ = l.serie;
  expr::format_number(l.numalb, 6, 0, p);
  p += 6;
  for (int i = 7, v = l.ymd; i >= 0; --i, v /= 10) p[i] = static_cast<char>('0' + v % 10);
  p += 8;
  std::memcpy(p, l.entidad.data(), 8);
  p += 8;
  *p++ = l.recibido;
  std::memcpy(p, l.numref.data(), 15);
  p += 15;
  std::memcpy(p, l.descri.data(), 40);
  p += 40;
  expr::format_number(l.cantidad, 8, 2, p);
  p += 8;
  expr::format_number(l.punit, 10, 2, p);
  p += 10;
  expr::format_number(l.descuen, 6, 2, p);
}
constexpr size_t kRecordLength = 1 + 1 + 1 + 6 + 8 + 8 + 1 + 15 + 40 + 8 + 10 + 6;
// Key byte ranges of the four keys inside a record: (offset, length) pairs.
const std::vector<std::vector<std::pair<int, int>>> kKeyParts = {
    {{1, 1}, {2, 1}, {3, 6}}, {{26, 15}, {9, 8}}, {{9, 8}}, {{17, 8}, {9, 8}}};

// ---------------------------------------------------------------------------------------
// The plain C++ floor

struct Floor {
  double write_s = 0, sort_s = 0, seek_us = 0, scan_ms = 0;
};

// The floor's full scan in record order: the records of floor.dat read through a mapping, the
// quantity of each parsed.
double floor_scan_ms(const std::filesystem::path& file, size_t n) {
  FILE* f = std::fopen(file.c_str(), "rb");
  std::vector<char> all(n * kRecordLength);
  if (std::fread(all.data(), 1, all.size(), f) != all.size()) std::fprintf(stderr, "floor: short read\n");
  std::fclose(f);
  const auto t = Clock::now();
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += expr::parse_number(std::string_view(all.data() + i * kRecordLength + 89, 8));
  const double ms = seconds_since(t) * 1e3;
  if (sum < 0) std::printf("%f\n", sum);
  return ms;
}

// The floor's full scan in index order: the quantity of each entry's record parsed.
double floor_index_walk_ms(const std::filesystem::path& ntx, const std::filesystem::path& dbf) {
  const bench::Mapped n(ntx), d(dbf);
  const auto t = Clock::now();
  double sum = 0;
  bench::walk_index(n, d, [&](const char* rec) { sum += expr::parse_number(std::string_view(rec + 89, 8)); });
  const double ms = seconds_since(t) * 1e3;
  if (sum < 0) std::printf("%f\n", sum);
  return ms;
}

void judge(const std::string& name, double value, double target) {
  std::printf("%s %s: %.3g against a target of %.3g\n", value <= target ? "holds" : "misses", name.c_str(), value,
              target);
}

Floor run_floor(const std::vector<Line>& lines, const std::filesystem::path& dir,
                const std::vector<uint32_t>& probes) {
  Floor f;
  const size_t n = lines.size();
  auto t = Clock::now();
  std::vector<char> records(n * kRecordLength);
  {
    FILE* out = std::fopen((dir / "floor.dat").c_str(), "wb");
    std::vector<char> buf(1 << 20);
    std::setvbuf(out, buf.data(), _IOFBF, buf.size());
    char r[kRecordLength];
    for (size_t i = 0; i < n; ++i) {
      record_bytes(lines[i], r);
      std::fwrite(r, 1, kRecordLength, out);
      std::memcpy(records.data() + i * kRecordLength, r, kRecordLength);
    }
    std::fclose(out);
  }
  f.write_s = seconds_since(t);

  t = Clock::now();
  std::vector<std::vector<uint32_t>> sorted(4);
  std::vector<std::string> keybufs(4);
  std::vector<size_t> widths(4);
  for (int k = 0; k < 4; ++k) {
    size_t w = 0;
    for (auto [off, len] : kKeyParts[static_cast<size_t>(k)]) w += static_cast<size_t>(len);
    (void)0;
    widths[static_cast<size_t>(k)] = w;
    std::string& keys = keybufs[static_cast<size_t>(k)];
    keys.resize(n * w);
    for (size_t i = 0; i < n; ++i) {
      char* dst = keys.data() + i * w;
      for (auto [off, len] : kKeyParts[static_cast<size_t>(k)]) {
        std::memcpy(dst, records.data() + i * kRecordLength + off, static_cast<size_t>(len));
        dst += len;
      }
    }
    std::vector<uint32_t>& idx = sorted[static_cast<size_t>(k)];
    idx.resize(n);
    std::iota(idx.begin(), idx.end(), 0u);
    const char* kp = keys.data();
    std::sort(idx.begin(), idx.end(), [&](uint32_t a, uint32_t b) {
      const int c = std::memcmp(kp + a * w, kp + b * w, w);
      return c != 0 ? c < 0 : a < b;
    });
  }
  f.sort_s = seconds_since(t);

  // Lookups of the first key.
  const size_t w = widths[0];
  const char* kp = keybufs[0].data();
  uint64_t hits = 0;
  t = Clock::now();
  for (uint32_t p : probes) {
    const char* key = kp + p * w;
    auto it = std::lower_bound(sorted[0].begin(), sorted[0].end(), key, [&](uint32_t a, const char* k) {
      return std::memcmp(kp + a * w, k, w) < 0;
    });
    hits += it != sorted[0].end() && std::memcmp(kp + *it * w, key, w) == 0;
  }
  f.seek_us = seconds_since(t) * 1e6 / static_cast<double>(probes.size());
  if (hits != probes.size()) std::fprintf(stderr, "floor: %llu hits\n", static_cast<unsigned long long>(hits));
  std::vector<char>().swap(records);
  f.scan_ms = floor_scan_ms(dir / "floor.dat", n);
  return f;
}

// ---------------------------------------------------------------------------------------
// SQLite

struct Lite {
  double insert_s = 0, index_s = 0, seek_us = 0, save_full_ms = 0, save_off_ms = 0;
};

void exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s: %s\n", sql, err);
    std::exit(1);
  }
}

Lite run_sqlite(const std::vector<Line>& lines, const std::filesystem::path& dir,
                const std::vector<uint32_t>& probes) {
  Lite s;
  sqlite3* db = nullptr;
  sqlite3_open((dir / "lines.sqlite").c_str(), &db);
  exec(db,
       "CREATE TABLE desglose (tipo TEXT, serie TEXT, numalb INTEGER, fecha TEXT, entidad TEXT,"
       " recibido TEXT, numref TEXT, descri TEXT, cantidad REAL, punit REAL, descuen REAL)");
  auto t = Clock::now();
  exec(db, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO desglose VALUES (?,?,?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr);
  char date[9];
  for (const Line& l : lines) {
    std::snprintf(date, sizeof date, "%08d", l.ymd);
    sqlite3_bind_text(ins, 1, &l.tipo, 1, SQLITE_STATIC);
    sqlite3_bind_text(ins, 2, &l.serie, 1, SQLITE_STATIC);
    sqlite3_bind_int(ins, 3, l.numalb);
    sqlite3_bind_text(ins, 4, date, 8, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 5, l.entidad.data(), 8, SQLITE_STATIC);
    sqlite3_bind_text(ins, 6, &l.recibido, 1, SQLITE_STATIC);
    sqlite3_bind_text(ins, 7, l.numref.data(), 15, SQLITE_STATIC);
    sqlite3_bind_text(ins, 8, l.descri.data(), 40, SQLITE_STATIC);
    sqlite3_bind_double(ins, 9, l.cantidad);
    sqlite3_bind_double(ins, 10, l.punit);
    sqlite3_bind_double(ins, 11, l.descuen);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  exec(db, "COMMIT");
  s.insert_s = seconds_since(t);
  t = Clock::now();
  exec(db, "CREATE INDEX nt1 ON desglose (tipo, serie, numalb)");
  exec(db, "CREATE INDEX nt2 ON desglose (numref, fecha)");
  exec(db, "CREATE INDEX nt3 ON desglose (fecha)");
  exec(db, "CREATE INDEX nt4 ON desglose (entidad, fecha)");
  s.index_s = seconds_since(t);

  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT rowid FROM desglose WHERE tipo=? AND serie=? AND numalb=? LIMIT 1",
                     -1, &q, nullptr);
  uint64_t hits = 0;
  exec(db, "BEGIN");
  t = Clock::now();
  for (uint32_t p : probes) {
    const Line& l = lines[p];
    sqlite3_bind_text(q, 1, &l.tipo, 1, SQLITE_STATIC);
    sqlite3_bind_text(q, 2, &l.serie, 1, SQLITE_STATIC);
    sqlite3_bind_int(q, 3, l.numalb);
    hits += sqlite3_step(q) == SQLITE_ROW;
    sqlite3_reset(q);
  }
  s.seek_us = seconds_since(t) * 1e6 / static_cast<double>(probes.size());
  exec(db, "COMMIT");
  sqlite3_finalize(q);
  if (hits != probes.size()) std::fprintf(stderr, "sqlite: %llu hits\n", static_cast<unsigned long long>(hits));
  // The 50-line save: the document's 50 lines rewritten (reference, date, amounts: three of
  // the four keys change) and 10 lines appended, in one transaction; median of several,
  // with synchronous=FULL (flushed, as the engine's durable save) and OFF.
  sqlite3_stmt* upd = nullptr;
  sqlite3_prepare_v2(db,
                     "UPDATE desglose SET numref=?, fecha=?, cantidad=?, punit=12.25, descuen=5 WHERE rowid=?",
                     -1, &upd, nullptr);
  sqlite3_stmt* add = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO desglose VALUES ('2','Z',999999,'20260601','4300001','S','R1','X',1,2,3)",
                     -1, &add, nullptr);
  const int64_t first = static_cast<int64_t>(lines.size()) - kSaveLines + 1;
  for (const char* mode : {"FULL", "OFF"}) {
    exec(db, (std::string("PRAGMA synchronous=") + mode).c_str());
    std::vector<double> ms;
    for (int run = 0; run < 9; ++run) {
      t = Clock::now();
      exec(db, "BEGIN");
      for (int i = 0; i < kSaveLines; ++i) {
        char ref[16], date[9];
        std::snprintf(ref, sizeof ref, "R%05d", 20000 + i + run);
        std::snprintf(date, sizeof date, "202606%02d", 1 + i % 28);
        sqlite3_bind_text(upd, 1, ref, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(upd, 2, date, 8, SQLITE_TRANSIENT);
        sqlite3_bind_double(upd, 3, i + 0.5 + run);
        sqlite3_bind_int64(upd, 4, first + i);
        sqlite3_step(upd);
        sqlite3_reset(upd);
      }
      for (int i = 0; i < 10; ++i) {
        sqlite3_step(add);
        sqlite3_reset(add);
      }
      exec(db, "COMMIT");
      ms.push_back(seconds_since(t) * 1e3);
    }
    std::sort(ms.begin(), ms.end());
    (std::string(mode) == "FULL" ? s.save_full_ms : s.save_off_ms) = ms[ms.size() / 2];
  }
  sqlite3_finalize(upd);
  sqlite3_finalize(add);
  sqlite3_close(db);
  return s;
}

// ---------------------------------------------------------------------------------------
// The engine

void put_line(table::WorkArea& a, const Line& l) {
  a.put(0, base::Value(std::string(1, l.tipo)));
  a.put(1, base::Value(std::string(1, l.serie)));
  a.put(2, base::Value(l.numalb));
  a.put(3, base::Value(l.fecha));
  a.put(4, base::Value(l.entidad));
  a.put(5, base::Value(std::string(1, l.recibido)));
  a.put(6, base::Value(l.numref));
  a.put(7, base::Value(l.descri));
  a.put(8, base::Value(l.cantidad));
  a.put(9, base::Value(l.punit));
  a.put(10, base::Value(l.descuen));
}

std::string first_key(const Line& l) {
  char num[6];
  expr::format_number(l.numalb, 6, 0, num);
  return std::string(1, l.tipo) + l.serie + std::string(num, 6);
}

// The working phase: open with four indexes, seeks, a full scan in index order, the 50-line
// save; the peak resident set over it.  `limit`: the table's resident limit (the engine's
// default unless given).
void work(const std::filesystem::path& dir, const std::vector<std::string>& keys1,
          const std::vector<std::string>& keys2, Line extra, size_t limit, const std::string& tag,
          double floor_seek_us, double sqlite_seek_us, double floor_scan_ms, double sqlite_save_full_ms) {
  reset_peak();
  long anon_peak = 0, file_peak = 0;
  auto sample = [&] {
    anon_peak = std::max(anon_peak, status_kib("RssAnon:"));
    file_peak = std::max(file_peak, status_kib("RssFile:"));
  };
  table::Workspace ws(dir);
  auto t = Clock::now();
  table::WorkArea& a = ws.use(37, "desglose");
  for (int k = 0; k < 4; ++k) a.attach_index(kIndexFiles[k], kKeys[k]);
  figure(tag + "open4_ms", seconds_since(t) * 1e3, "ms");
  if (limit != a.table().resident_limit()) a.table().set_resident_limit(limit);
  if (limit < (size_t{1} << 40)) figure(tag + "resident_limit_mib", static_cast<double>(limit) / (1 << 20), "MiB");
  sample();

  a.set_order(1);
  uint32_t hits = 0;
  t = Clock::now();
  for (const std::string& k : keys1) hits += a.seek(k);
  const double seek_us = seconds_since(t) * 1e6 / static_cast<double>(keys1.size());
  figure(tag + "seek_us", seek_us, "us");
  figure(tag + "seek_vs_floor", seek_us / floor_seek_us, "x");
  figure(tag + "seek_vs_sqlite", seek_us / sqlite_seek_us, "x");
  if (hits != keys1.size()) std::fprintf(stderr, "engine: %u hits\n", hits);
  sample();
  // The same seeks in the index file alone (no record read): what the table's part costs.
  table::NtxFile& nt1 = a.index(1);
  t = Clock::now();
  for (const std::string& k : keys1) {
    bool found = false;
    nt1.seek(k, found);
  }
  figure(tag + "seek_index_only_us", seconds_since(t) * 1e6 / static_cast<double>(keys1.size()), "us");

  a.set_order(2);
  t = Clock::now();
  for (const std::string& k : keys2) hits += a.seek(k);
  figure(tag + "seek_nt2_us", seconds_since(t) * 1e6 / static_cast<double>(keys2.size()), "us");
  sample();

  a.set_order(1);
  t = Clock::now();
  double sum = 0;
  uint32_t seen = 0;
  const int cantidad = a.field_index("CANTIDAD");
  for (a.go_top(); !a.eof(); a.skip()) {
    sum += a.get(cantidad).number();
    ++seen;
  }
  const double scan_s = seconds_since(t);
  figure(tag + "scan_ms", scan_s * 1e3, "ms");
  figure(tag + "scan_ns_per_record", scan_s * 1e9 / seen, "ns");
  figure(tag + "scan_index_order_vs_floor_record_order", scan_s * 1e3 / floor_scan_ms, "x");
  if (tag.empty()) {
    const double walk_ms = floor_index_walk_ms(a.index(1).path(), a.table().path());
    figure("floor.scan_index_order_ms", walk_ms, "ms");
    figure(tag + "scan_index_order_vs_floor_index_order", scan_s * 1e3 / walk_ms, "x");
  }
  if (tag.empty()) judge(prefix_ + ".scan_index_order_vs_floor_record_order", scan_s * 1e3 / floor_scan_ms, 2.0);
  if (seen != a.record_count()) std::fprintf(stderr, "engine: scan saw %u of %u\n", seen, a.record_count());
  sample();

  // Saving the 50-line document: rewrite its lines in place (new reference, date, amounts:
  // three of the four keys change) and append 10 more, every index kept.
  t = Clock::now();
  a.set_order(1);
  a.seek("2Z999999");
  for (int i = 0; i < kSaveLines && !a.eof(); ++i) {
    char ref[16];
    std::snprintf(ref, sizeof ref, "R%05d", 20000 + i);
    a.put(6, base::Value(pad(ref, 15)));
    a.put(3, base::Value(base::make_date(2026, 6, 1 + i % 28)));
    a.put(8, base::Value(i + 0.5));
    a.put(9, base::Value(12.25));
    a.put(10, base::Value(5.0));
    a.skip();
  }
  for (int i = 0; i < 10; ++i) {
    extra.tipo = '2';
    extra.serie = 'Z';
    extra.numalb = 999999;
    a.append_blank();
    put_line(a, extra);
  }
  a.commit();
  figure(tag + "save50_ms", seconds_since(t) * 1e3, "ms");
  sample();

  // The same save as a durable transaction (journal, writes, fdatasync of every file): the
  // median of several, beside SQLite with synchronous=FULL.
  std::vector<double> tx_ms;
  for (int run = 0; run < 9; ++run) {
    t = Clock::now();
    {
      table::Transaction tx(ws);
      a.set_order(1);
      a.seek("2Z999999");
      for (int i = 0; i < kSaveLines && !a.eof(); ++i) {
        char ref[16];
        std::snprintf(ref, sizeof ref, "R%05d", 30000 + i + run);
        a.put(6, base::Value(pad(ref, 15)));
        a.put(3, base::Value(base::make_date(2026, 7, 1 + (i + run) % 28)));
        a.put(8, base::Value(i + 0.5 + run));
        a.put(9, base::Value(12.25));
        a.put(10, base::Value(5.0));
        a.skip();
      }
      for (int i = 0; i < 10; ++i) {
        const base::Value values[] = {base::Value("2"), base::Value("Z"), base::Value(999999),
                                      base::Value(extra.fecha), base::Value(extra.entidad),
                                      base::Value("S"), base::Value(extra.numref), base::Value(extra.descri),
                                      base::Value(extra.cantidad), base::Value(extra.punit), base::Value(extra.descuen)};
        a.append_values(values);
      }
      tx.commit();
    }
    tx_ms.push_back(seconds_since(t) * 1e3);
  }
  std::sort(tx_ms.begin(), tx_ms.end());
  figure(tag + "save50_durable_ms", tx_ms[tx_ms.size() / 2], "ms");
  figure(tag + "save50_durable_vs_sqlite_full", tx_ms[tx_ms.size() / 2] / sqlite_save_full_ms, "x");
  if (tag.empty()) judge(prefix_ + ".save50_durable_vs_sqlite_full", tx_ms[tx_ms.size() / 2] / sqlite_save_full_ms, 1.0);
  sample();

  figure(tag + "peak_rss_mib", static_cast<double>(status_kib("VmHWM:")) / 1024, "MiB");
  figure(tag + "peak_anon_mib", static_cast<double>(anon_peak) / 1024, "MiB");
  if (tag.empty()) judge(prefix_ + ".peak_anon_mib", static_cast<double>(anon_peak) / 1024, 64);
  figure(tag + "peak_file_mib", static_cast<double>(file_peak) / 1024, "MiB");
  const std::string problem = a.check_indexes();
  if (!problem.empty()) std::fprintf(stderr, "engine: %s\n", problem.c_str());
  ws.close_all();
  (void)sum;
}

void run(uint32_t n, const std::filesystem::path& root) {
  prefix_ = n % 1000000 == 0 ? "lines_" + std::to_string(n / 1000000) + "m"
                             : "lines_" + std::to_string(n / 1000) + "k";
  const std::filesystem::path dir = root / prefix_;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::vector<Line> lines = make_lines(n);
  std::mt19937 rng(99);
  std::vector<uint32_t> probes(10000);
  for (uint32_t& p : probes) p = rng() % (n - kSaveLines);

  const Floor f = run_floor(lines, dir, probes);
  const double floor_s = f.write_s + f.sort_s;
  figure("floor.write_s", f.write_s, "s");
  figure("floor.sort_s", f.sort_s, "s");
  figure("floor.append_build_s", floor_s, "s");
  figure("floor.seek_us", f.seek_us, "us");
  figure("floor.scan_record_order_ms", f.scan_ms, "ms");
  std::filesystem::remove(dir / "floor.dat");

  const Lite s = run_sqlite(lines, dir, probes);
  const double sqlite_s = s.insert_s + s.index_s;
  figure("sqlite.insert_s", s.insert_s, "s");
  figure("sqlite.index_s", s.index_s, "s");
  figure("sqlite.append_build_s", sqlite_s, "s");
  figure("sqlite.seek_us", s.seek_us, "us");
  figure("sqlite.save50_full_ms", s.save_full_ms, "ms");
  figure("sqlite.save50_nosync_ms", s.save_off_ms, "ms");
  std::filesystem::remove(dir / "lines.sqlite");

  reset_peak();
  double append_s = 0, build_s = 0;
  long build_anon_kib = 0;
  std::vector<std::string> keys1, keys2;
  for (uint32_t p : probes) {
    keys1.push_back(first_key(lines[p]));
    char d[9];
    std::snprintf(d, sizeof d, "%08d", lines[p].ymd);
    keys2.push_back(lines[p].numref + d);
  }
  Line extra = lines[0];
  {
    table::Workspace ws(dir);
    table::DbfFile::create(dir, "DESGLOSE.DBF", kFields)->close();
    table::WorkArea& a = ws.use(37, "DESGLOSE");
    auto t = Clock::now();
    for (const Line& l : lines) {
      a.append_blank();
      put_line(a, l);
    }
    a.commit();
    append_s = seconds_since(t);
    // The benchmark's own copy of the lines goes before the builds, whose own memory (the
    // process's anonymous memory, sampled while they run) is the figure.
    std::vector<Line>().swap(lines);
    ::malloc_trim(0);
    std::atomic<bool> building{true};
    std::thread sampler([&] {
      while (building) {
        build_anon_kib = std::max(build_anon_kib, status_kib("RssAnon:"));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    for (int k = 0; k < 4; ++k) {
      t = Clock::now();
      a.create_index(kIndexFiles[k], kKeys[k]);
      const double b = seconds_since(t);
      figure("build_nt" + std::to_string(k + 1) + "_s", b, "s");
      build_s += b;
    }
    building = false;
    sampler.join();
  }
  figure("append_s", append_s, "s");
  figure("build_s", build_s, "s");
  figure("append_build_s", append_s + build_s, "s");
  figure("append_build_vs_floor", (append_s + build_s) / floor_s, "x");
  figure("append_build_vs_sqlite", (append_s + build_s) / sqlite_s, "x");
  figure("build_peak_rss_mib", static_cast<double>(status_kib("VmHWM:")) / 1024, "MiB");
  figure("build_peak_anon_mib", static_cast<double>(build_anon_kib) / 1024, "MiB");
  judge(prefix_ + ".build_peak_anon_mib", static_cast<double>(build_anon_kib) / 1024, 64);

  // Working: open, seek, scan, save; the peak resident set from here on.
  work(dir, keys1, keys2, extra, table::DbfFile::kDefaultResidentLimit, "", f.seek_us, s.seek_us,
       f.scan_ms, s.save_full_ms);
  // Again with the table read through its record cache, for comparison.
  work(dir, keys1, keys2, extra, size_t{8} << 20, "cache.", f.seek_us, s.seek_us, f.scan_ms,
       s.save_full_ms);
  std::filesystem::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<uint32_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(static_cast<uint32_t>(std::strtoul(argv[i], nullptr, 10)));
  if (sizes.empty()) sizes = {200000, 1000000};
  const char* tmp = std::getenv("TMPDIR");
  const std::filesystem::path root =
      std::filesystem::path(tmp ? tmp : "/tmp") / ("velmora_bench_" + std::to_string(::getpid()));
  for (uint32_t n : sizes) run(std::max<uint32_t>(n, 1000), root);
  std::filesystem::remove_all(root);
  return 0;
}
