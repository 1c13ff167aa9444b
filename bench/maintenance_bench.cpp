// The two "Utilidades" options on a large company: 1,000,000 document lines by default
// (100,000 headers of every kind, 10 lines each, dated over four years), 5,000 articles and
// 2,000 entities.  Each option runs as the user runs it, on the headless console: the rebuild
// of every index file ("2. Reconstruir Indices", "S"), and a purge that removes half of the
// documents ("3. Borrar información", the date, "S"), whose figure includes the index files
// built again afterwards.  Beside them, in the same run:
//   purge_copy          the file work of the purge alone (both tables copied, flushed, renamed)
//   floor_copy_half     a plain floor for that: both table files read, the kept records
//                       written to a new file, flushed and renamed, in a few lines of C++
//   sqlite_delete_half  SQLite deleting the same half from tables with the same indexes
//                       (journal_mode=DELETE, synchronous=FULL), in one transaction
// Prints "name value unit".  Measures only; never fails on a figure.
//
//   bench_maintenance [lines]
//   bench_maintenance --make DIR [lines]   only writes the company into DIR (a new directory),
//                                          to use the options on it by hand

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/delivered.h"
#include "data/maintenance.h"
#include "data/open_tables.h"
#include "data/records.h"
#include "data/upgrade.h"
#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "platform/table/dbf.h"
#include "shell/maintenance_screens.h"
#include "ui/session.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using data::AlbaranRecord;
using data::DesgloseRecord;

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}
// Flushed after each figure, so a long run shows its results as they come even when the output
// goes to a file or a pipe.
void figure(const char* name, double value, const char* unit) {
  std::printf("%s %.3f %s\n", name, value, unit);
  std::fflush(stdout);
}

// Header counts come from an integer division by this, so a line count that is not a multiple of
// ten is rounded down: 1,000,005 lines give 100,000 headers and 1,000,000 lines.
constexpr int kLinesPerHeader = 10;
const base::Date kFirstDay = base::make_date(1994, 1, 1);
// The first day plus 0 to 1460 days runs to 31 December 1997; 730 of those 1461 days fall before
// the limit. floor_copy and the SQLite delete keep documents dated on the limit itself.
const base::Date kLimit = base::make_date(1996, 1, 1);  // half of the four years
// '2' stands twice, so about two documents in five get it. The draw uses a literal 5, which must
// stay equal to the number of entries.
constexpr char kKinds[] = {'1', '2', '2', '4', '7'};

struct Doc {
  char kind;
  int number;
  base::Date date;
};

// The fixed seed gives the same documents on each run, so figures of different runs compare, and
// the tables and SQLite get the same data. Numbers are unique and rising across all kinds, while
// dates are random.
std::vector<Doc> documents(int headers) {
  std::mt19937 rng(11);
  std::vector<Doc> docs;
  docs.reserve(static_cast<size_t>(headers));
  for (int i = 1; i <= headers; ++i)
    docs.push_back({kKinds[rng() % 5], i, base::add_days(kFirstDay, static_cast<long>(rng() % 1461))});
  return docs;
}

// Opens the tables instead of creating them: both callers first run write_data_directory and
// ACTUALIZA on the directory.
void fill_tables(const fs::path& dir, const std::vector<Doc>& docs) {
  {
    auto t = table::DbfFile::open(dir, "clientes.dbf");
    const int cuenta = data::field_of(&data::ClientesRecord::CUENTA);
    const int nombre = data::field_of(&data::ClientesRecord::NOMBRE);
    for (int i = 0; i < 2000; ++i) {
      const uint32_t r = t->append_blank();
      t->put(r, cuenta, base::Value(std::to_string(4300000 + i)));
      // 7919 shares no factor with 2000, so each name comes out once but out of record order:
      // records 0, 1 and 2 get 0, 1919 and 1838. An index on names therefore has real sorting to
      // do.
      t->put(r, nombre, base::Value("ENTIDAD " + std::to_string((i * 7919) % 2000)));
    }
  }
  {
    auto t = table::DbfFile::open(dir, "artic.dbf");
    const int ref = data::field_of(&data::ArticRecord::REFEREN);
    const int desc = data::field_of(&data::ArticRecord::DESCRIP);
    for (int i = 0; i < 5000; ++i) {
      const uint32_t r = t->append_blank();
      t->put(r, ref, base::Value("ART" + std::to_string(10000 + i)));
      t->put(r, desc, base::Value("Articulo " + std::to_string((i * 7919) % 5000)));
    }
  }
  auto headers = table::DbfFile::open(dir, "albaran.dbf");
  auto lines = table::DbfFile::open(dir, "desglose.dbf");
  // A document's ten lines lie together, but the dates follow no order, so the records a purge
  // keeps are scattered through both files instead of forming one block.
  for (const Doc& d : docs) {
    const std::string kind(1, d.kind);
    // Stays within the 2,000 accounts written above: document 2001 belongs to 4300001.
    const std::string entity = std::to_string(4300000 + d.number % 2000);
    const uint32_t r = headers->append_blank();
    headers->put_raw(r, data::field_of(&AlbaranRecord::TIPOALB), kind);
    headers->put_raw(r, data::field_of(&AlbaranRecord::SERIE), "A");
    headers->put(r, data::field_of(&AlbaranRecord::NUMALB), base::Value(d.number));
    headers->put(r, data::field_of(&AlbaranRecord::FECHA), base::Value(d.date));
    headers->put_raw(r, data::field_of(&AlbaranRecord::ENTIDAD), entity);
    headers->put(r, data::field_of(&AlbaranRecord::TOTAL), base::Value(d.number * 10));
    for (int j = 0; j < kLinesPerHeader; ++j) {
      const uint32_t l = lines->append_blank();
      lines->put_raw(l, data::field_of(&DesgloseRecord::TIPO), kind);
      lines->put_raw(l, data::field_of(&DesgloseRecord::SERIE), "A");
      lines->put(l, data::field_of(&DesgloseRecord::NUMALB), base::Value(d.number));
      lines->put(l, data::field_of(&DesgloseRecord::FECHA), base::Value(d.date));
      lines->put_raw(l, data::field_of(&DesgloseRecord::ENTIDAD), entity);
      // Ten consecutive articles, wrapping inside the 5,000 written above: document 1 uses
      // ART10031 to ART10040, and document 161 starts at ART14991 and ends on ART10000.
      lines->put_raw(l, data::field_of(&DesgloseRecord::NUMREF),
                     "ART" + std::to_string(10000 + (d.number * 31 + j) % 5000));
      lines->put(l, data::field_of(&DesgloseRecord::CANTIDAD), base::Value(j + 1));
    }
  }
}

// The floor: a table file read whole, its kept records written behind its header to a new
// file, flushed and renamed over it.
void floor_copy(const fs::path& file, int date_field) {
  const int in = ::open(file.c_str(), O_RDONLY);
  const off_t size = ::lseek(in, 0, SEEK_END);
  std::string all(static_cast<size_t>(size), '\0');
  if (::pread(in, all.data(), all.size(), 0) != size) std::abort();
  ::close(in);
  // The DBF header holds the record count at byte 4, the header length at 8 and the record length
  // at 10, all little-endian; copying them straight into integers needs a little-endian machine.
  uint32_t count;
  uint16_t header, record;
  std::memcpy(&count, &all[4], 4);
  std::memcpy(&header, &all[8], 2);
  std::memcpy(&record, &all[10], 2);
  // Starts at 1 because each record opens with its deletion mark. The 32-byte field descriptors
  // begin at byte 32 with the field's length at their byte 16, so adding the lengths of the fields
  // before date_field, counted from 0, gives its place in the record.
  int offset = 1;
  for (int f = 0; f < date_field; ++f) offset += static_cast<unsigned char>(all[32 + 32 * f + 16]);
  const std::string limit = base::dtoi(kLimit);
  std::string out = all.substr(0, header);
  out.reserve(all.size());
  uint32_t kept = 0;
  for (uint32_t r = 0; r < count; ++r) {
    const char* rec = all.data() + header + static_cast<size_t>(r) * record;
    // '*' marks a deleted record, which is dropped too. Dates are stored as yyyymmdd text, so byte
    // order is date order: "19951231" goes and "19960101" stays. A blank date sorts below any
    // digit and goes as well.
    if (rec[0] == '*' || std::memcmp(rec + offset, limit.data(), 8) < 0) continue;
    out.append(rec, record);
    ++kept;
  }
  out += '\x1A';
  // The header was copied with the old record count, and the new one is known only after the loop.
  std::memcpy(&out[4], &kept, 4);
  // In the same directory as the table, so the rename stays within one file system and replaces
  // the table in one step.
  const fs::path scratch = fs::path(file).concat(".floor");
  const int o = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (::write(o, out.data(), out.size()) != static_cast<ssize_t>(out.size())) std::abort();
  ::fsync(o);
  ::close(o);
  // Only after the new file is flushed, so the table's name never points to contents not yet on
  // disk. The directory is then flushed too, as that is where the rename itself is recorded.
  fs::rename(scratch, file);
  const int d = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
  ::fsync(d);
  ::close(d);
}

// Runs every statement in the string; the first error ends the whole program with status 1.
void exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", err);
    std::exit(1);
  }
}

// SQLite with the same documents and the same indexes, deleting the same half.
double sqlite_delete_half(const fs::path& dir, const std::vector<Doc>& docs) {
  sqlite3* db = nullptr;
  sqlite3_open((dir / "ref.sqlite").c_str(), &db);
  // Set before BEGIN, since SQLite does not change these modes inside a transaction.
  exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;");
  exec(db, "CREATE TABLE albaran(tipoalb TEXT, serie TEXT, numalb INT, fecha TEXT, entidad TEXT,"
           " recibido TEXT, factura TEXT, bruto REAL, total REAL, varios TEXT);"
           "CREATE TABLE desglose(tipo TEXT, serie TEXT, numalb INT, fecha TEXT, entidad TEXT,"
           " recibido TEXT, numref TEXT, descri TEXT, cantidad REAL, punit REAL, descuen REAL);");
  // One transaction for the whole load; otherwise each insert would commit, and sync, on its own.
  exec(db, "BEGIN");
  sqlite3_stmt* h = nullptr;
  sqlite3_stmt* l = nullptr;
  // Parameter numbers count only the question marks: the total is the ninth column but parameter
  // 5.
  sqlite3_prepare_v2(db, "INSERT INTO albaran VALUES (?,'A',?,?,?,' ','',0,?,'')", -1, &h, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO desglose VALUES (?,'A',?,?,?,' ',?,'',?,0,0)", -1, &l, nullptr);
  for (const Doc& d : docs) {
    const std::string kind(1, d.kind);
    const std::string date = base::dtoi(d.date);
    const std::string entity = std::to_string(4300000 + d.number % 2000);
    sqlite3_bind_text(h, 1, kind.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(h, 2, d.number);
    sqlite3_bind_text(h, 3, date.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(h, 4, entity.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(h, 5, d.number * 10.0);
    sqlite3_step(h);
    // A statement must be reset before it can be bound and stepped again. All its parameters are
    // bound anew each time, so none keeps an old value.
    sqlite3_reset(h);
    for (int j = 0; j < kLinesPerHeader; ++j) {
      const std::string ref = "ART" + std::to_string(10000 + (d.number * 31 + j) % 5000);
      sqlite3_bind_text(l, 1, kind.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(l, 2, d.number);
      sqlite3_bind_text(l, 3, date.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(l, 4, entity.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(l, 5, ref.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(l, 6, j + 1);
      sqlite3_step(l);
      sqlite3_reset(l);
    }
  }
  sqlite3_finalize(h);
  sqlite3_finalize(l);
  // Built after the rows, which is cheaper than updating nine indexes on each insert. The delete
  // still has to maintain them all.
  exec(db, "CREATE INDEX a1 ON albaran(tipoalb, serie, numalb);"
           "CREATE INDEX a2 ON albaran(tipoalb, entidad, serie, numalb);"
           "CREATE INDEX a3 ON albaran(tipoalb, fecha);"
           "CREATE INDEX a4 ON albaran(tipoalb, entidad, fecha);"
           "CREATE INDEX a5 ON albaran(tipoalb, entidad, factura, fecha);"
           "CREATE INDEX d1 ON desglose(tipo, serie, numalb);"
           "CREATE INDEX d2 ON desglose(numref, fecha);"
           "CREATE INDEX d3 ON desglose(fecha);"
           "CREATE INDEX d4 ON desglose(entidad, fecha);");
  exec(db, "COMMIT");
  const std::string limit = base::dtoi(kLimit);
  const std::string sql = "BEGIN; DELETE FROM albaran WHERE fecha < '" + limit +
                          "'; DELETE FROM desglose WHERE fecha < '" + limit + "'; COMMIT;";
  // Only the delete and its commit are timed, not the load or the index building.
  const auto t0 = Clock::now();
  exec(db, sql.c_str());
  const double secs = seconds_since(t0);
  sqlite3_close(db);
  return secs;
}

// The target is removed first, so nothing of the previous measurement remains and no existing file
// makes the copy fail. Without the recursive option, only files directly in the directory are
// copied.
void copy_dir(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::copy(from, to);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--make") {
    const fs::path dir = argv[2];
    const long lines = argc > 3 ? std::atol(argv[3]) : 1000000;
    data::write_data_directory(dir, true);
    console::HeadlessBackend term;
    console::Console con(term);
    ui::Session s(con, dir);
    data::ACTUALIZA(s);
    fill_tables(dir, documents(static_cast<int>(lines / kLinesPerHeader)));
    return 0;
  }
  const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
  // Also catches an argument that is not a number, which atol reads as 0, and "--make" given
  // without a directory.
  if (lines < kLinesPerHeader) {
    std::fprintf(stderr, "usage: bench_maintenance [lines (at least %d)]\n", kLinesPerHeader);
    return 2;
  }
  const int headers = static_cast<int>(lines / kLinesPerHeader);
  const fs::path root = fs::temp_directory_path() / ("velmora_maintenance_bench_" + std::to_string(::getpid()));
  // The filled company is built once here and then only copied; each measurement works on a fresh
  // copy in "trabajo", because the options change the files.
  const fs::path made = root / "empresa";
  const fs::path work = root / "trabajo";
  fs::create_directories(root);
  const std::vector<Doc> docs = documents(headers);

  console::HeadlessBackend term;
  console::Console con(term);
  {
    data::write_data_directory(made, false);
    ui::Session s(con, made);
    data::ACTUALIZA(s);
    auto t0 = Clock::now();
    fill_tables(made, docs);
    figure("fixture_write", seconds_since(t0), "s");
    t0 = Clock::now();
    data::ABR_TODO(s);
    figure("first_open_and_index", seconds_since(t0), "s");
    std::printf("lines %u records\n", s.tables().select(data::kAreaDesglose).record_count());
    // Closed before copy_dir reads the directory.
    s.tables().close_all();
  }

  for (int run = 1; run <= 2; ++run) {
    copy_dir(made, work);
    ui::Session s(con, work);
    data::ABR_TODO(s);
    // The answer is queued before the option starts, as nobody can type while it runs. Copying and
    // opening stay outside the timing.
    term.key('S');
    const auto t0 = Clock::now();
    shell::MAN_INDI(s);
    figure(run == 1 ? "rebuild_all_indexes_run1" : "rebuild_all_indexes_run2", seconds_since(t0), "s");
  }

  for (int run = 1; run <= 2; ++run) {
    copy_dir(made, work);
    ui::Session s(con, work);
    data::ABR_TODO(s);
    // Must be the same day as kLimit, or this purge would remove a different share from the
    // figures below that use the constant. The keys are queued in the order the screen asks for
    // them.
    term.text("010196");  // the limit date over the proposed one
    term.key('S');
    const auto t0 = Clock::now();
    shell::MAN_BORR(s);
    const double secs = seconds_since(t0);
    figure(run == 1 ? "purge_half_with_rebuild_run1" : "purge_half_with_rebuild_run2", secs, "s");
    if (run == 1)
      std::printf("purge_kept_lines %u records\n", s.tables().select(data::kAreaDesglose).record_count());
  }

  {
    copy_dir(made, work);
    const auto t0 = Clock::now();
    // Works on the directory itself, with no session open on it, so no screen or index rebuilding
    // enters the figure.
    const std::vector<data::PurgedTable> done = data::purge_documents(work, kLimit);
    figure("purge_copy", seconds_since(t0), "s");
    std::printf("purge_copy_kept %u of %u lines\n", done[1].kept, done[1].records);
  }
  {
    // Copied again, because the purge above has already removed its half.
    copy_dir(made, work);
    const auto t0 = Clock::now();
    floor_copy(work / "albaran.dbf", data::field_of(&AlbaranRecord::FECHA));
    floor_copy(work / "desglose.dbf", data::field_of(&DesgloseRecord::FECHA));
    figure("floor_copy_half", seconds_since(t0), "s");
  }
  fs::remove_all(work);
  // The database is created in the root directory, beside the company, and goes with it in the
  // removal below.
  figure("sqlite_delete_half", sqlite_delete_half(root, docs), "s");
  fs::remove_all(root);
  return 0;
}
