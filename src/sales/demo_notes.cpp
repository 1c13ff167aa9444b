#include "sales/demo_notes.h"

#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/open_tables.h"
#include "data/upgrade.h"
#include "platform/base/dates.h"
#include "platform/base/text.h"
#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "platform/table/workarea.h"
#include "sales/delivery_notes.h"
#include "sales/document_lines.h"
#include "ui/session.h"

namespace sales {
namespace {

// A small fixed sequence, so that the demo is the same at every run.
class Sequence {
 public:
  int next(int n) {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int>((state_ >> 16) % static_cast<unsigned>(n));
  }

 private:
  unsigned state_ = 20261;
};

std::vector<std::string> codes(table::WorkArea& a, const char* field, std::string_view prefix) {
  std::vector<std::string> out;
  for (a.set_order(1), a.go_top(); !a.eof(); a.skip(1)) {
    const std::string code = base::rtrim(a.get(field).text_or_empty());
    if (code.compare(0, prefix.size(), prefix) == 0) out.push_back(code);
  }
  return out;
}

struct NotePlan {
  const char* kind;
  int month, day;
  int lines;
  bool some_pending;  // a line or two not received / delivered yet
};

void save_note(ui::Session& s, const NotePlan& plan, const std::string& account,
               const std::vector<std::string>& articles, Sequence& seq) {
  DocumentWork doc;
  doc.XTIPOALB = plan.kind;
  const bool supplier = doc.XTIPOALB == kSupplierNote;
  doc.P_GRP = supplier ? s.g.S_GRPPROV : s.g.S_GRPCLIE;
  BOR_PCLI(s, doc);
  doc.NUEVO = true;
  VSER_ALB(s, doc);  // proposes the next number of the series
  doc.XFECHA = base::Value(base::make_date(2026, plan.month, plan.day));
  doc.XCUENTA = base::Value(base::padr(account, s.g.S_MAXNIVEL));
  VENT_ALB(s, doc, doc.cuenta(), true, doc.P_GRP);
  doc.take_percentages();
  if (supplier && plan.day % 2 == 0) {
    doc.XFACTURA = base::Value(base::padr("F-" + std::to_string(plan.month * 100 + plan.day), 10));
  }
  table::WorkArea& dtemp = *s.tables().area(data::kAreaDtemp);
  table::WorkArea& artic = *s.tables().area(data::kAreaArtic);
  artic.set_order(1);
  for (int i = 0; i < plan.lines; ++i) {
    const std::string& ref = articles[static_cast<std::size_t>(seq.next(static_cast<int>(articles.size())))];
    artic.seek(base::padr(ref, 15));
    const double quantity = supplier ? 20 + 10 * seq.next(9) : 1 + seq.next(12);
    const double price = artic.get(supplier ? "PRECOM1" : "PRECIO1").number_or_zero();
    dtemp.append_blank();
    dtemp.put("NUMREF", base::Value(ref));
    dtemp.put("DESCRI", artic.get("DESCRIP"));
    dtemp.put("CANTIDAD", base::Value(quantity));
    dtemp.put("PUNIT", base::Value(price));
    dtemp.put("DESCUEN", base::Value(doc.XDTOLINEA));
    dtemp.put("RECIBIDO", base::Value(plan.some_pending && i % 2 == 1 ? "N" : "S"));
    doc.totals.XBRUTO += FDESGNETO(quantity, price, doc.XDTOLINEA);
  }
  s.tables().select(data::kAreaAlbaran);
  data::LOCK_APPEN(s, true);
  GRB_PCLI(s, doc);
}

}  // namespace

int write_demo_notes(const std::filesystem::path& dir) {
  console::HeadlessBackend term;
  console::Console con(term);
  ui::Session s(con, dir);
  s.kit.wipe_pause = [](int) {};
  s.g.S_MAXNIVEL = 7;
  s.g.S_GRPCLIE = "43";
  s.g.S_GRPPROV = "40";
  s.g.S_SPCLI = "A";
  s.g.S_SPPRO = "A";
  s.g.S_DEFIVA = 16;
  s.g.S_FECHAHOY = base::make_date(2026, 12, 22);
  data::ACTUALIZA(s);
  data::ABR_TODO(s);
  const std::vector<std::string> customers =
      codes(*s.tables().area(data::kAreaClientes), "CUENTA", s.g.S_GRPCLIE);
  const std::vector<std::string> suppliers =
      codes(*s.tables().area(data::kAreaClientes), "CUENTA", s.g.S_GRPPROV);
  const std::vector<std::string> articles = codes(*s.tables().area(data::kAreaArtic), "REFEREN", "");
  int written = 0;
  if (!customers.empty() && !suppliers.empty() && !articles.empty()) {
    // Receipts first in each month, then deliveries; the last ones still pending.
    const std::vector<NotePlan> plans = {
        {"1", 9, 2, 6, false},  {"2", 9, 8, 3, false},  {"2", 9, 15, 4, false},
        {"1", 9, 22, 5, false}, {"2", 9, 29, 2, false}, {"2", 10, 6, 5, false},
        {"1", 10, 13, 6, false}, {"2", 10, 20, 3, false}, {"2", 10, 27, 4, true},
        {"1", 11, 3, 4, false}, {"2", 11, 10, 5, false}, {"2", 11, 17, 2, false},
        {"1", 11, 24, 5, true},  {"2", 12, 1, 4, false},  {"2", 12, 9, 3, true},
        {"1", 12, 15, 6, true},  {"2", 12, 18, 4, true}};
    Sequence seq;
    for (const NotePlan& plan : plans) {
      const bool supplier = std::string_view(plan.kind) == kSupplierNote;
      const std::vector<std::string>& accounts = supplier ? suppliers : customers;
      save_note(s, plan, accounts[static_cast<std::size_t>(seq.next(static_cast<int>(accounts.size())))],
                articles, seq);
      ++written;
    }
  }
  s.tables().area(data::kAreaDtemp)->zap();
  s.tables().close_all();
  return written;
}

}  // namespace sales
