// The generation run of invoices from delivery notes on a company of 100,000 customer notes
// and 1,000 customers, of which 300 have delivered notes not invoiced (five each, among 95
// invoiced ones) and 50 more only a note not delivered yet; every other note is invoiced.
// The run goes from customer to customer through ALBARAN order 5 and invoices each of the
// 300 with all its notes (the invoice's save: the header, the five links, one transaction).
//
// Figures: the run per customer invoiced (its walk and its save), the walk alone over the
// 1,000 customers (no invoice saved) per customer, and beside them, as the floor of a walk
// that did not reach customers through the index, a scan over every note in order 5.
//
//   bench_invoice_generation [notes] [directory]
//
// Prints one line per figure, "name value unit".

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/delivered.h"
#include "data/open_tables.h"
#include "data/records.h"
#include "data/upgrade.h"
#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "platform/table/dbf.h"
#include "platform/table/workarea.h"
#include "sales/invoice_generation.h"
#include "sales/invoice_instalments.h"
#include "sales/invoice_links.h"
#include "sales/invoices.h"
#include "ui/session.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCustomers = 1000;
constexpr int kToInvoice = 300;    // customers with delivered notes not invoiced
constexpr int kPendingOnly = 50;   // customers with only a note not delivered
constexpr int kFreeNotes = 5;      // notes to invoice of each of the 300

void figure(const std::string& name, double value, const char* unit) {
  std::printf("%s %.4f %s\n", name.c_str(), value, unit);
}

double since_ms(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

std::string customer(int i) { return "430" + base::padl(std::to_string(i), 4, '0'); }

// What customer `c` is: one to invoice (every tenth from 0, 1, 2 of each ten: 300), one with
// only a note pending delivery (50 of the rest), or wholly invoiced.
bool to_invoice(int c) { return c % 10 < 3; }
bool pending_only(int c) { return c % 10 == 3 && c < 10 * kPendingOnly; }

// The notes, written directly: `per` of each customer, dated a day apart.
void fill_notes(const std::filesystem::path& dir, int notes) {
  {
    auto clientes = table::DbfFile::open(dir, "CLIENTES.DBF");
    const int cuenta = data::field_of(&data::ClientesRecord::CUENTA);
    const int nombre = data::field_of(&data::ClientesRecord::NOMBRE);
    const int contado = data::field_of(&data::ClientesRecord::PCONTADO);
    for (int c = 0; c < kCustomers; ++c) {
      const uint32_t r = clientes->append_blank();
      clientes->put(r, cuenta, base::Value(customer(c)));
      clientes->put(r, nombre, base::Value("CLIENTE " + std::to_string(c)));
      clientes->put(r, contado, base::Value(100.0));
    }
    clientes->close();
  }
  using H = data::AlbaranRecord;
  auto t = table::DbfFile::open(dir, "ALBARAN.DBF");
  const int tipo = data::field_of(&H::TIPOALB), serie = data::field_of(&H::SERIE),
            numalb = data::field_of(&H::NUMALB), fecha = data::field_of(&H::FECHA),
            entidad = data::field_of(&H::ENTIDAD), recibido = data::field_of(&H::RECIBIDO),
            factura = data::field_of(&H::FACTURA), bruto = data::field_of(&H::BRUTO),
            total = data::field_of(&H::TOTAL);
  const int per = notes / kCustomers;
  const int32_t start = base::make_date(2020, 1, 1).jd;
  int number = 0;
  for (int c = 0; c < kCustomers; ++c) {
    for (int k = 0; k < per; ++k) {
      const bool free = (to_invoice(c) && k >= per - kFreeNotes) || (pending_only(c) && k == per - 1);
      const uint32_t r = t->append_blank();
      t->put(r, tipo, base::Value("2"));
      t->put(r, serie, base::Value("A"));
      t->put(r, numalb, base::Value(static_cast<double>(++number)));
      t->put(r, fecha, base::Value(base::Date{start + k}));
      t->put(r, entidad, base::Value(customer(c)));
      t->put(r, recibido, base::Value(pending_only(c) && free ? "N" : "S"));
      // The invoiced notes: ten to an invoice of the series Y.
      if (!free) t->put(r, factura, base::Value("Y" + base::str(number / 10 + 1, 6)));
      t->put(r, bruto, base::Value(1000.0));
      t->put(r, total, base::Value(1000.0));
    }
  }
  t->close();
}

}  // namespace

int main(int argc, char** argv) {
  const int notes = argc > 1 ? std::atoi(argv[1]) : 100000;
  const std::filesystem::path dir =
      argc > 2 ? std::filesystem::path(argv[2])
               : std::filesystem::temp_directory_path() / "velmora_bench_invoice_generation";
  std::filesystem::remove_all(dir);
  data::write_data_directory(dir, false);

  console::HeadlessBackend term;
  console::Console con(term);
  ui::Session s(con, dir);
  s.g.S_MAXNIVEL = 7;
  s.g.S_GRPCLIE = "430";
  s.g.S_SFACT = "F";
  s.g.S_DEFIVA = 16;
  s.g.S_FECHAHOY = base::make_date(2026, 6, 1);
  data::ACTUALIZA(s);
  auto t = Clock::now();
  fill_notes(dir, notes);
  data::ABR_TODO(s);
  figure("fill_and_index_s", since_ms(t) / 1e3, "s");
  table::WorkArea& albaran = sales::albaran_area(s);
  figure("notes", albaran.record_count(), "records");

  sales::GenerationRun run;
  run.series = "F";
  run.next_number = 1;
  run.date = s.g.S_FECHAHOY;
  run.iva = 16;

  // The walk alone: every customer with a note to invoice reached and passed over.
  int reached = 0;
  t = Clock::now();
  sales::generation_walk(s, run, [&](const std::string&) {
    ++reached;
    return sales::CustomerOutcome::kPassed;
  });
  const double walk_ms = since_ms(t);
  figure("walk_customers_reached", reached, "customers");
  figure("walk_only_ms", walk_ms, "ms");
  figure("walk_only_per_customer_us", walk_ms * 1e3 / kCustomers, "us");

  // The floor a walk note by note would stand on: every note in order 5.
  t = Clock::now();
  int seen = 0;
  albaran.set_order(5);
  for (albaran.go_top(); !albaran.eof(); albaran.skip(1)) ++seen;
  const double scan_ms = since_ms(t);
  figure("scan_every_note_order5_ms", scan_ms, "ms");

  // The run: each customer invoiced with all its notes, one transaction each.
  int saved = 0;
  t = Clock::now();
  sales::generation_walk(s, run, [&](const std::string& account) {
    sales::InvoiceWork doc = sales::new_invoice_work(s);
    doc.XTIPOFAC = data::InvoiceType::kOfNotes;
    doc.XCUENTA = base::left(account, s.g.S_MAXNIVEL);
    doc.XSERIE = run.series;
    doc.XNUMALB = run.next_number++;
    doc.XFECHA = run.date;
    doc.NUEVO = true;
    doc.totals.XPIVA = run.iva;
    doc.instalments[0].share = 100;
    doc.XALBSSEL = sales::CARGAPEND(s, doc).XALBSPEND;
    for (const sales::InvoiceNote& n : doc.XALBSSEL) doc.totals.XBRUTO += n.base;
    sales::EMIFACIMP(doc);
    sales::EMIFACFEC(doc);
    sales::GRB_FCON(s, doc);
    ++saved;
    return sales::CustomerOutcome::kSaved;
  });
  const double run_ms = since_ms(t);
  figure("run_invoices_saved", saved, "invoices");
  figure("run_ms", run_ms, "ms");
  figure("run_per_customer_invoiced_ms", run_ms / std::max(saved, 1), "ms");
  std::printf("target %s: %d customers reached, %d invoiced (of %d), walk %.1f ms against a "
              "scan of every note %.1f ms\n",
              reached == kToInvoice && saved == kToInvoice ? "held" : "NOT held", reached,
              saved, kToInvoice, walk_ms, scan_ms);
  s.tables().close_all();
  std::filesystem::remove_all(dir);
  return 0;
}
