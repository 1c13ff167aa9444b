// Saving delivery notes on a big lines table: a new 50-line customer note (its 50 lines
// appended, the stock of 50 articles applied, the header appended, one transaction) and the
// edit of such a note (its 50 line records reused with new articles and quantities: the old
// stock undone, the new one applied, the header rewritten), through the screen's save
// routine, on a lines table of 1,000,000 records with its four index files and an article
// file of 5,000 articles.  Every change keeps every index.
//
// Beside them the same work in SQLite, measured in the same run on the same data: a lines
// table with the same four indexes, the articles and the headers, each save one transaction
// (synchronous=OFF: no flush; FULL: flushed at commit, as a save that must survive a power
// cut).
//
//   bench_delivery_notes [lines] [directory]      (VELMORA_BENCH_RUNS: saves measured, 20)
//
// Prints one line per figure, "name value unit", and which targets held.

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/delivered.h"
#include "data/open_tables.h"
#include "data/records.h"
#include "data/upgrade.h"
#include "platform/base/text.h"
#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "platform/table/dbf.h"
#include "platform/table/redo_log.h"
#include "platform/table/workarea.h"
#include "sales/delivery_notes.h"
#include "sales/document_lines.h"
#include "sales/document_work.h"
#include "sales/stock_effect.h"
#include "sales/totals.h"
#include "ui/session.h"

namespace {

using Clock = std::chrono::steady_clock;
// Article numbers run from 0 to 4999. stored_lines() and note_lines() both reduce modulo this
// count, so each number they make has its record in ARTIC and its row in artic.
constexpr int kArticles = 5000;
constexpr int kNoteLines = 50;
constexpr int kDefaultRuns = 20;
// Both limits are compared with medians, not with the slowest save.
constexpr double kNewTargetMs = 1.0;
constexpr double kEditTargetMs = 0.5;

void figure(const std::string& name, double value, const char* unit) {
  std::printf("%s %.3f %s\n", name.c_str(), value, unit);
}

// Adding 10000 keeps all references at six characters, R10000 to R14999, so text order is also
// number order. Sqlite::save_edit turns a reference back into its number and depends on this form.
std::string reference(int n) { return "R" + std::to_string(10000 + n); }

double since_ms(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The timings of one kind of save, in milliseconds. The measuring loops read ms.back() as the
// latest sample, and median() sorts the vector in place, so nothing may be reported until its loop
// has ended.
struct Stats {
  std::vector<double> ms;
  double median() {
    std::sort(ms.begin(), ms.end());
    // At least one sample is needed. With an even count this is the upper of the two middle
    // values: of 20 samples, index 10, the eleventh smallest.
    return ms[ms.size() / 2];
  }
  double report(const std::string& name) {
    // median() has to run first: its sort is what makes ms.back() below the largest sample.
    const double m = median();
    figure(name + "_median_ms", m, "ms");
    figure(name + "_max_ms", ms.back(), "ms");
    return m;
  }
};

// One line of the stored documents, as both stores get it.
struct StoredLine {
  char tipo, serie;
  int numalb;
  base::Date fecha;
  bool received;
  int article;
  double cantidad, punit;
};

std::vector<StoredLine> stored_lines(uint32_t count) {
  std::vector<StoredLine> out;
  out.reserve(count);
  std::mt19937 rng(4711);
  const int32_t start = base::make_date(2016, 1, 1).jd;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t doc = i / 10;
    StoredLine l;
    l.tipo = "12"[doc % 2];
    l.serie = static_cast<char>('A' + doc % 3);
    // The remainders by 2 and by 3 give six pairs of tipo and serie, which repeat every six
    // documents. Raising the number once per six keeps tipo, serie and numalb together unique to a
    // document.
    l.numalb = static_cast<int>(doc / 6 + 1);
    l.fecha = base::Date{start + static_cast<int32_t>(doc % 3650)};
    // About three lines in four are received. The calls of rng() below follow in a fixed order, so
    // adding or moving one changes all the data after it.
    l.received = rng() % 4 != 0;
    l.article = static_cast<int>(rng() % kArticles);
    l.cantidad = static_cast<double>(rng() % 1000) / 10;
    l.punit = static_cast<double>(rng() % 100000) / 100;
    out.push_back(l);
  }
  return out;
}

// The 50 lines of a note: articles from `first`, quantities from `quantity`.
struct NoteLine {
  int article;
  double cantidad, punit, descuen;
  bool received;
};
// The step of 37 spreads the lines over the article file. The last offset is 49 * 37 = 1813, below
// 5000, so no article comes twice in a note. Every fifth line, from the first, is not received: 40
// received and 10 pending.
std::vector<NoteLine> note_lines(int first, double quantity) {
  std::vector<NoteLine> out;
  for (int i = 0; i < kNoteLines; ++i)
    out.push_back({(first + i * 37) % kArticles, quantity + i, 100.0 + i, 5.0, i % 5 != 0});
  return out;
}

// --- the program's tables ---------------------------------------------------------------------

// The tables of the data directory, written directly: 5,000 articles, one customer, and the
// lines.
void fill_tables(const std::filesystem::path& dir, const std::vector<StoredLine>& lines) {
  {
    // The records go in through DbfFile with no index open, so this has to be done before ABR_TODO
    // builds the index files. Nothing here works out stock either; main() does that afterwards
    // with AJUARTREAL.
    auto artic = table::DbfFile::open(dir, "ARTIC.DBF");
    const auto referen = data::field_of(&data::ArticRecord::REFEREN);
    const auto descrip = data::field_of(&data::ArticRecord::DESCRIP);
    const auto precio1 = data::field_of(&data::ArticRecord::PRECIO1);
    for (int i = 0; i < kArticles; ++i) {
      const uint32_t r = artic->append_blank();
      artic->put(r, referen, base::Value(reference(i)));
      artic->put(r, descrip, base::Value("ARTICULO " + std::to_string(i)));
      artic->put(r, precio1, base::Value(100.0 + i % 50));
    }
    artic->close();
  }
  {
    auto clientes = table::DbfFile::open(dir, "CLIENTES.DBF");
    // The only customer. The stored lines and the notes saved later all carry this account.
    const uint32_t r = clientes->append_blank();
    clientes->put(r, data::field_of(&data::ClientesRecord::CUENTA), base::Value("4300001"));
    clientes->put(r, data::field_of(&data::ClientesRecord::NOMBRE), base::Value("CLIENTE DE PRUEBA"));
    clientes->close();
  }
  using L = data::DesgloseRecord;
  auto t = table::DbfFile::open(dir, "DESGLOSE.DBF");
  // The field positions are looked up once here, since the loop below uses them for every one of
  // up to a million records.
  const int tipo = data::field_of(&L::TIPO), serie = data::field_of(&L::SERIE),
            numalb = data::field_of(&L::NUMALB), fecha = data::field_of(&L::FECHA),
            entidad = data::field_of(&L::ENTIDAD), recibido = data::field_of(&L::RECIBIDO),
            numref = data::field_of(&L::NUMREF), descri = data::field_of(&L::DESCRI),
            cantidad = data::field_of(&L::CANTIDAD), punit = data::field_of(&L::PUNIT);
  for (const StoredLine& l : lines) {
    const uint32_t r = t->append_blank();
    t->put(r, tipo, base::Value(std::string(1, l.tipo)));
    t->put(r, serie, base::Value(std::string(1, l.serie)));
    t->put(r, numalb, base::Value(static_cast<double>(l.numalb)));
    t->put(r, fecha, base::Value(l.fecha));
    t->put(r, entidad, base::Value("4300001"));
    t->put(r, recibido, base::Value(l.received ? "S" : "N"));
    t->put(r, numref, base::Value(reference(l.article)));
    t->put(r, descri, base::Value("LINEA DE PRUEBA"));
    t->put(r, cantidad, base::Value(l.cantidad));
    t->put(r, punit, base::Value(l.punit));
  }
  t->close();
}

// dtemp holds the note's lines, as the line editor leaves them.
void fill_dtemp(ui::Session& s, const std::vector<NoteLine>& lines) {
  table::WorkArea& t = sales::dtemp_area(s);
  // The same work area serves the new note, the load and the edit of each run. Without emptying
  // it, the 50 lines of the edit would be added to those CARGADTEMP had just loaded.
  t.zap();
  for (const NoteLine& l : lines)
    data::append(t, data::DtempRecord{reference(l.article), "ARTICULO", l.cantidad, l.punit,
                                      l.descuen, l.received ? "S" : "N"});
}

// --- SQLite -------------------------------------------------------------------------------------

class Sqlite {
 public:
  Sqlite(const std::filesystem::path& file, const std::vector<StoredLine>& lines) {
    // A file left from before is removed, since the CREATE TABLE statements below expect an empty
    // database.
    std::filesystem::remove(file);
    sqlite3_open(file.c_str(), &db_);
    exec("PRAGMA journal_mode=DELETE");
    exec("PRAGMA synchronous=OFF");
    exec("CREATE TABLE albaran (tipoalb TEXT, serie TEXT, numalb INTEGER, fecha TEXT, "
         "entidad TEXT, recibido TEXT, factura TEXT, bruto REAL, total REAL, dto REAL, "
         "piva REAL, prec REAL)");
    exec("CREATE TABLE desglose (tipo TEXT, serie TEXT, numalb INTEGER, fecha TEXT, "
         "entidad TEXT, recibido TEXT, numref TEXT, descri TEXT, cantidad REAL, punit REAL, "
         "descuen REAL)");
    exec("CREATE TABLE artic (referen TEXT, descrip TEXT, entradas REAL, salidas REAL, "
         "pendent REAL, pendsal REAL, valent REAL, valsal REAL, stockreal REAL)");
    // All the rows go in under one transaction; otherwise each INSERT would be a transaction of
    // its own, with its own journal.
    exec("BEGIN");
    // The stock columns start at zero, not at the sums of the stored lines. The saves only add to
    // and subtract from them, so the rows they visit are the same whatever the figures are.
    sqlite3_stmt* art = prepare("INSERT INTO artic VALUES (?,?,0,0,0,0,0,0,0)");
    for (int i = 0; i < kArticles; ++i) {
      text(art, 1, reference(i));
      text(art, 2, "ARTICULO " + std::to_string(i));
      step(art);
    }
    sqlite3_finalize(art);
    sqlite3_stmt* ins = prepare("INSERT INTO desglose VALUES (?,?,?,?,'4300001',?,?,"
                                "'LINEA DE PRUEBA',?,?,0)");
    for (const StoredLine& l : lines) {
      text(ins, 1, std::string(1, l.tipo));
      text(ins, 2, std::string(1, l.serie));
      sqlite3_bind_int(ins, 3, l.numalb);
      sqlite3_bind_int(ins, 4, l.fecha.jd);
      text(ins, 5, l.received ? "S" : "N");
      text(ins, 6, reference(l.article));
      sqlite3_bind_double(ins, 7, l.cantidad);
      sqlite3_bind_double(ins, 8, l.punit);
      step(ins);
    }
    sqlite3_finalize(ins);
    exec("COMMIT");
    // The indexes of the program's tables.
    exec("CREATE INDEX d1 ON desglose (tipo, serie, numalb)");
    exec("CREATE INDEX d2 ON desglose (numref, fecha)");
    exec("CREATE INDEX d3 ON desglose (fecha)");
    exec("CREATE INDEX d4 ON desglose (entidad, fecha)");
    // The stock updates find their article by referen. Without this index each of them would scan
    // all 5,000 rows.
    exec("CREATE INDEX a1 ON artic (referen)");
    exec("CREATE INDEX h1 ON albaran (tipoalb, serie, numalb)");
    exec("CREATE INDEX h2 ON albaran (tipoalb, entidad, serie, numalb)");
    exec("CREATE INDEX h3 ON albaran (tipoalb, fecha)");
    exec("CREATE INDEX h4 ON albaran (tipoalb, entidad, fecha)");
    exec("CREATE INDEX h5 ON albaran (tipoalb, entidad, factura, fecha)");
    // The statements are prepared once, after the tables exist, and kept for all the saves, so the
    // timings cover running them and not parsing them. The constants match the notes main() saves
    // in the program's tables: kind 2, series Z, account 4300001.
    header_ = prepare("INSERT INTO albaran VALUES ('2','Z',?,?,'4300001',?,'',?,?,0,16,0)");
    header_update_ = prepare("UPDATE albaran SET bruto=?, total=?, recibido=? WHERE rowid=?");
    line_ = prepare("INSERT INTO desglose VALUES ('2','Z',?,?,'4300001',?,?,'ARTICULO',?,?,?)");
    line_read_ = prepare("SELECT numref, recibido, cantidad, punit, descuen FROM desglose "
                         "WHERE rowid=?");
    line_update_ = prepare("UPDATE desglose SET numref=?, recibido=?, cantidad=?, punit=?, "
                           "descuen=? WHERE rowid=?");
    // This statement takes four parameters and promised_ takes two, the reference last in both.
    // stock() binds them by a running position, so a change in their order has to be made there
    // too.
    sent_ = prepare("UPDATE artic SET salidas=salidas+?, valsal=valsal+?, "
                    "stockreal=stockreal-? WHERE referen=?");
    promised_ = prepare("UPDATE artic SET pendsal=pendsal+? WHERE referen=?");
  }
  ~Sqlite() {
    // Statements are finalized before the connection is closed, because sqlite3_close refuses to
    // close one that still has prepared statements.
    for (sqlite3_stmt* st : {header_, header_update_, line_, line_read_, line_update_, sent_,
                             promised_})
      sqlite3_finalize(st);
    sqlite3_close(db_);
  }

  // To be called between saves only: SQLite does not change the synchronous setting inside a
  // transaction.
  void set_full(bool full) { exec(full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF"); }

  // A new note: its lines, their stock, its header; the line rows kept for the edit.
  std::vector<sqlite3_int64> save_new(int number, const std::vector<NoteLine>& lines,
                                      sqlite3_int64& header) {
    exec("BEGIN");
    std::vector<sqlite3_int64> rows;
    double bruto = 0;
    for (const NoteLine& l : lines) {
      sqlite3_bind_int(line_, 1, number);
      sqlite3_bind_int(line_, 2, 1);
      text(line_, 3, l.received ? "S" : "N");
      text(line_, 4, reference(l.article));
      sqlite3_bind_double(line_, 5, l.cantidad);
      sqlite3_bind_double(line_, 6, l.punit);
      sqlite3_bind_double(line_, 7, l.descuen);
      step(line_);
      // The row ids are kept in the order of the lines, and save_edit pairs rows[i] with lines[i].
      // stock() runs only updates, which leave the last inserted row id alone.
      rows.push_back(sqlite3_last_insert_rowid(db_));
      bruto += stock(l, 1);
    }
    sqlite3_bind_int(header_, 1, number);
    sqlite3_bind_int(header_, 2, 1);
    text(header_, 3, "N");
    sqlite3_bind_double(header_, 4, bruto);
    sqlite3_bind_double(header_, 5, bruto);
    step(header_);
    header = sqlite3_last_insert_rowid(db_);
    exec("COMMIT");
    return rows;
  }

  // The edit: each old line read and undone, rewritten with the new one and applied.
  void save_edit(const std::vector<sqlite3_int64>& rows, const std::vector<NoteLine>& lines,
                 sqlite3_int64 header) {
    exec("BEGIN");
    double bruto = 0;
    // There must be at least as many new lines as rows, since lines[i] is read without a check.
    // Both are 50 here. Rows are reused, never added or deleted.
    for (std::size_t i = 0; i < rows.size(); ++i) {
      sqlite3_bind_int64(line_read_, 1, rows[i]);
      if (sqlite3_step(line_read_) == SQLITE_ROW) {
        NoteLine old;
        const std::string ref = reinterpret_cast<const char*>(sqlite3_column_text(line_read_, 0));
        // The reverse of reference(): "R10037" without its first character is 10037, less 10000 is
        // article 37.
        old.article = std::atoi(ref.c_str() + 1) - 10000;
        old.received = std::string(reinterpret_cast<const char*>(sqlite3_column_text(line_read_, 1))) == "S";
        old.cantidad = sqlite3_column_double(line_read_, 2);
        old.punit = sqlite3_column_double(line_read_, 3);
        old.descuen = sqlite3_column_double(line_read_, 4);
        // The columns are copied out before this reset, which ends the life of the text pointers.
        // The reset itself is needed before the next round can bind another row id to the
        // statement.
        sqlite3_reset(line_read_);
        // The old line's own received flag picks the statement, so the undo reaches the same
        // columns that were raised when the line was saved, even if the new line has the other
        // flag.
        stock(old, -1);
      } else {
        sqlite3_reset(line_read_);
      }
      const NoteLine& l = lines[i];
      text(line_update_, 1, reference(l.article));
      text(line_update_, 2, l.received ? "S" : "N");
      sqlite3_bind_double(line_update_, 3, l.cantidad);
      sqlite3_bind_double(line_update_, 4, l.punit);
      sqlite3_bind_double(line_update_, 5, l.descuen);
      sqlite3_bind_int64(line_update_, 6, rows[i]);
      step(line_update_);
      bruto += stock(l, 1);
    }
    sqlite3_bind_double(header_update_, 1, bruto);
    sqlite3_bind_double(header_update_, 2, bruto);
    text(header_update_, 3, "N");
    sqlite3_bind_int64(header_update_, 4, header);
    step(header_update_);
    exec("COMMIT");
  }

 private:
  // The stock effect of a customer line; returns its net.
  double stock(const NoteLine& l, int factor) {
    // A received line of quantity 4 with factor 1 adds 4 to salidas and its net to valsal and
    // takes 4 from stockreal; factor -1 reverses all three. A line not received moves only
    // pendsal. The net is returned without the factor, so callers can sum it into the note's
    // gross.
    const double net = sales::FDESGNETO(l.cantidad, l.punit, l.descuen);
    sqlite3_stmt* st = l.received ? sent_ : promised_;
    int k = 1;
    sqlite3_bind_double(st, k++, factor * l.cantidad);
    if (l.received) {
      sqlite3_bind_double(st, k++, factor * net);
      sqlite3_bind_double(st, k++, factor * l.cantidad);
    }
    // k is 4 here for a received line and 2 for a pending one, the place of the reference in each
    // statement.
    text(st, k, reference(l.article));
    step(st);
    return net;
  }
  void exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
    return st;
  }
  static void text(sqlite3_stmt* st, int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the text during the call. Callers pass temporaries such
    // as reference(i), which are gone before the statement is stepped.
    sqlite3_bind_text(st, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  static void step(sqlite3_stmt* st) {
    // One step completes an INSERT or UPDATE, and the reset allows new values to be bound.
    // line_read_ does not go through here, because its columns must be read between the two calls.
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3* db_ = nullptr;
  sqlite3_stmt *header_ = nullptr, *header_update_ = nullptr, *line_ = nullptr,
               *line_read_ = nullptr, *line_update_ = nullptr, *sent_ = nullptr,
               *promised_ = nullptr;
};

// Only prints the verdict; a target not held does not change the exit status.
void held(const char* what, double value, double target) {
  std::printf("target %s %.3f ms <= %.3f ms: %s\n", what, value, target,
              value <= target ? "held" : "not held");
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t count = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10))
                                  : 1000000;
  const std::filesystem::path dir =
      argc > 2 ? std::filesystem::path(argv[2])
               : std::filesystem::temp_directory_path() / "velmora_bench_delivery_notes";
  // The directory is erased here and again at the end, also when it was named on the command line,
  // so it must hold nothing worth keeping.
  std::filesystem::remove_all(dir);
  data::write_data_directory(dir, false);
  const std::vector<StoredLine> lines = stored_lines(count);
  // More runs for a profile: VELMORA_BENCH_RUNS.
  const char* runs_env = std::getenv("VELMORA_BENCH_RUNS");
  // At least one run is made, also for 0 or text that is not a number. The medians need a sample,
  // and the check of the last note uses kRuns - 1.
  const int kRuns = runs_env ? std::max(1, std::atoi(runs_env)) : kDefaultRuns;

  console::HeadlessBackend term;
  console::Console con(term);
  ui::Session s(con, dir);
  s.g.S_MAXNIVEL = 7;
  s.g.S_GRPCLIE = "430";
  s.g.S_SPCLI = "A";
  s.g.S_DEFIVA = 16;
  s.g.S_FECHAHOY = base::make_date(2026, 6, 1);
  data::ACTUALIZA(s);
  auto t = Clock::now();
  fill_tables(dir, lines);
  figure("fill_lines_s", since_ms(t) / 1e3, "s");
  t = Clock::now();
  data::ABR_TODO(s);  // builds the index files of the new tables
  figure("open_and_index_s", since_ms(t) / 1e3, "s");
  figure("lines_records", sales::desglose_area(s).record_count(), "records");

  // The article figures from the lines, as the article screen's recomputation leaves them.
  t = Clock::now();
  // fill_tables wrote the lines without touching the articles' stock. The figures have to agree
  // with the lines before the first save, or the comparison at the end would count articles the
  // saves had not put wrong.
  for (int i = 0; i < kArticles; ++i) sales::AJUARTREAL(s, reference(i));
  figure("rebuild_all_articles_s", since_ms(t) / 1e3, "s");
  s.tables().commit_all();

  Stats fresh, edit, load, fresh_unflushed, edit_unflushed;
  // A save less the flush of its redo-log record: the work in memory and the writes.
  const auto flush_ms = [] { return static_cast<double>(table::RedoLog::counts().flush_ns) / 1e6; };
  for (int run = 0; run < kRuns; ++run) {
    sales::DocumentWork doc;
    doc.XTIPOALB = data::DocumentKind::kCustomerNote;
    sales::BOR_PCLI(s, doc);
    // The stored lines use only the series A to C, so the notes of series Z never share a number
    // with them.
    doc.XSERIE = "Z";
    doc.XNUMALB = run + 1;
    doc.XCUENTA = "4300001";
    doc.NUEVO = true;
    fill_dtemp(s, note_lines(run * 11, 1));
    double f = flush_ms();
    t = Clock::now();
    sales::GRB_PCLI(s, doc);
    fresh.ms.push_back(since_ms(t));
    fresh_unflushed.ms.push_back(fresh.ms.back() - (flush_ms() - f));

    // The same document is saved a second time, now as an existing note.
    doc.NUEVO = false;
    t = Clock::now();
    sales::CARGADTEMP(s, doc, doc.XTIPOALB, doc.XSERIE, doc.XNUMALB);
    load.ms.push_back(since_ms(t));
    // Starting 5 articles further on, with steps of 37, the edit has no article in common with the
    // note it replaces. It therefore undoes 50 articles and applies 50 others.
    fill_dtemp(s, note_lines(run * 11 + 5, 3));
    f = flush_ms();
    t = Clock::now();
    sales::GRB_PCLI(s, doc);
    edit.ms.push_back(since_ms(t));
    edit_unflushed.ms.push_back(edit.ms.back() - (flush_ms() - f));
  }
  // What the saves left for the log's checkpoint (the held index pages written, every file
  // flushed), and how many such saves a full log holds.
  t = Clock::now();
  table::RedoLog::of(dir)->checkpoint();
  figure("redo_log_checkpoint_after_runs_ms", since_ms(t), "ms");
  const table::RedoLog::Counts log = table::RedoLog::counts();
  figure("redo_log_records", static_cast<double>(log.records), "records");
  figure("redo_log_bytes_per_record", log.records ? static_cast<double>(log.bytes) / log.records : 0, "bytes");
  figure("redo_log_checkpoints", static_cast<double>(log.checkpoints), "checkpoints");
  figure("redo_log_checkpoints_for_direct_changes", static_cast<double>(log.direct_checkpoints), "checkpoints");
  figure("redo_log_base_flushes", static_cast<double>(log.base_flushes), "files");
  // The full log is reckoned as 16 MiB, 16,777,216 bytes. At 16,384 bytes a record it would hold
  // 1,024 saves.
  if (log.records > 0)
    figure("redo_log_saves_per_full_log", static_cast<double>(uint64_t{16} << 20) / (static_cast<double>(log.bytes) / log.records), "saves");
  const double new_ms = fresh.report("save_new_note_50_lines");
  const double edit_ms = edit.report("save_edited_note_50_lines");
  fresh_unflushed.report("save_new_note_50_lines_without_log_flush");
  edit_unflushed.report("save_edited_note_50_lines_without_log_flush");
  load.report("load_note_50_lines");

  // The figures agree with the lines for the articles the last note touched.
  int wrong = 0;
  // The arguments repeat those of the last edit in the loop above and have to change together with
  // them.
  for (const NoteLine& l : note_lines((kRuns - 1) * 11 + 5, 3)) {
    const std::string ref = reference(l.article);
    if (!(sales::stored_article_figures(s, ref) == sales::article_figures_from_lines(s, ref)))
      ++wrong;
  }
  figure("articles_disagreeing", wrong, "articles");
  std::string problem;
  for (int a : {data::kAreaDesglose, data::kAreaAlbaran, data::kAreaArtic}) {
    // Once a problem is found the remaining areas are not checked, so the first message is the one
    // printed.
    if (problem.empty()) problem = s.tables().area(a)->check_indexes();
  }
  if (!problem.empty()) std::fprintf(stderr, "indexes: %s\n", problem.c_str());
  s.tables().close_all();

  // The same saves in SQLite, in the same run, on the same lines.
  Stats sql_new[2], sql_edit[2];
  {
    // The inner scope closes the database before its directory is removed.
    Sqlite db(dir / "lines.sqlite", lines);
    for (int full = 0; full < 2; ++full) {
      db.set_full(full == 1);
      for (int run = 0; run < kRuns; ++run) {
        sqlite3_int64 header = 0;
        t = Clock::now();
        // With the default 20 runs the notes are numbered 1 to 20 without flushing and 101 to 120
        // with it. Beyond 100 runs the ranges overlap, which the indexes accept, as none of them
        // is unique.
        const auto rows = db.save_new(run + 1 + full * 100, note_lines(run * 11, 1), header);
        sql_new[full].ms.push_back(since_ms(t));
        t = Clock::now();
        db.save_edit(rows, note_lines(run * 11 + 5, 3), header);
        sql_edit[full].ms.push_back(since_ms(t));
      }
    }
  }
  sql_new[0].report("sqlite_sync_off_save_new_note_50_lines");
  sql_edit[0].report("sqlite_sync_off_save_edited_note_50_lines");
  sql_new[1].report("sqlite_sync_full_save_new_note_50_lines");
  sql_edit[1].report("sqlite_sync_full_save_edited_note_50_lines");
  held("save_new_note_50_lines", new_ms, kNewTargetMs);
  held("save_edited_note_50_lines", edit_ms, kEditTargetMs);
  std::filesystem::remove_all(dir);
  // Success depends on the stock figures and the indexes being right, not on the speed.
  return wrong == 0 && problem.empty() ? 0 : 1;
}
