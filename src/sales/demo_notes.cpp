#include "sales/demo_notes.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/open_tables.h"
#include "data/records.h"
#include "data/upgrade.h"
#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/text.h"
#include "platform/console/console.h"
#include "platform/console/headless.h"
#include "platform/table/workarea.h"
#include "sales/delivery_notes.h"
#include "sales/document_work.h"
#include "sales/invoice_instalments.h"
#include "sales/invoice_links.h"
#include "sales/invoices.h"
#include "ui/session.h"

namespace sales {
namespace {

using namespace base::literals;
using data::ArticRecord;
using data::DtempRecord;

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

std::vector<std::string> account_codes(ui::Session& s, std::string_view group) {
  std::vector<std::string> out;
  table::WorkArea& a = clientes_area(s);
  for (a.set_order(1), a.go_top(); !a.eof(); a.skip(1)) {
    const std::string code = base::rtrim(data::get(a, &data::ClientesRecord::CUENTA));
    if (code.compare(0, group.size(), group) == 0) out.push_back(code);
  }
  return out;
}

std::vector<ArticRecord> all_articles(ui::Session& s) {
  std::vector<ArticRecord> out;
  table::WorkArea& a = artic_area(s);
  for (a.set_order(1), a.go_top(); !a.eof(); a.skip(1)) out.push_back(data::read<ArticRecord>(a));
  return out;
}

struct NotePlan {
  DocumentKind kind;
  int month, day;
  int lines;
  bool some_pending;  // every other line not received / delivered yet
};

// What the company has of each article as the notes go on: in the warehouse, and promised on
// customer notes not yet delivered.  A customer line never takes more than is there and not
// promised, so no article's stock goes below zero.
struct Warehouse {
  std::map<std::string, double> on_hand, promised;
  double free(const std::string& ref) { return on_hand[ref] - promised[ref]; }
};

class DemoCompany {
 public:
  explicit DemoCompany(ui::Session& s)
      : s_(s),
        customers_(account_codes(s, s.g.S_GRPCLIE)),
        suppliers_(account_codes(s, s.g.S_GRPPROV)),
        articles_(all_articles(s)) {}

  bool ready() const { return !customers_.empty() && !suppliers_.empty() && !articles_.empty(); }

  void save(const NotePlan& plan) {
    const bool supplier = plan.kind == DocumentKind::kSupplierNote;
    DocumentWork doc;
    doc.XTIPOALB = plan.kind;
    doc.P_GRP = supplier ? s_.g.S_GRPPROV : s_.g.S_GRPCLIE;
    BOR_PCLI(s_, doc);
    doc.NUEVO = true;
    VSER_ALB(s_, doc);  // proposes the next number of the series
    doc.XFECHA = base::make_date(2026, plan.month, plan.day);
    const std::string account =
        supplier ? suppliers_[next_supplier_++ % suppliers_.size()]
                 : customers_[static_cast<std::size_t>(seq_.next(static_cast<int>(customers_.size())))];
    doc.XCUENTA = base::padr(account, s_.g.S_MAXNIVEL);
    VENT_ALB(s_, doc, doc.XCUENTA, true, doc.P_GRP);
    if (supplier && plan.day % 2 == 0) {
      doc.XFACTURA = base::padr("F-" + std::to_string(plan.month * 100 + plan.day), 10);
    }
    const std::vector<DtempRecord> lines =
        supplier ? receipt(account, plan) : delivery(plan, doc.XDTOLINEA);
    table::WorkArea& dtemp = dtemp_area(s_);
    for (const DtempRecord& l : lines) {
      data::append(dtemp, l);
      doc.totals.XBRUTO += FDESGNETO(l.CANTIDAD, l.PUNIT, l.DESCUEN);
    }
    GRB_PCLI(s_, doc);
  }

  // An invoice of notes dated `when` for the last customer (in account order) not invoiced
  // yet with delivered notes not invoiced up to that date, gathering them.  False when there
  // is none.
  bool invoice_notes(base::Date when) {
    for (auto it = customers_.rbegin(); it != customers_.rend(); ++it) {
      const std::string& customer = *it;
      if (invoiced_.count(customer) != 0) continue;
      InvoiceWork doc = new_invoice(when, InvoiceType::kOfNotes, customer);
      for (const InvoiceNote& n : CARGAPEND(s_, doc).XALBSPEND)
        if (n.date <= when) doc.XALBSSEL.push_back(n);
      if (doc.XALBSSEL.empty()) continue;
      for (const InvoiceNote& n : doc.XALBSSEL) doc.totals.XBRUTO += n.base;
      EMIFACIMP(doc);
      EMIFACFEC(doc);
      GRB_FCON(s_, doc);
      invoiced_.insert(customer);
      return true;
    }
    return false;
  }

  // A cash invoice of `when` for the counter customer with a one-off buyer: two articles in
  // the warehouse, one or two of each.
  void cash_invoice(base::Date when, const std::string& counter) {
    InvoiceWork doc = new_invoice(when, InvoiceType::kCash, counter);
    doc.XNOM = "ANTONIO LÓPEZ RUIZ"_cp;
    doc.XDIR = "Calle del Prado, 7";
    doc.XLOC = "MADRID";
    doc.XPRO = "MADRID";
    doc.XCIF = "05123456K";
    table::WorkArea& dtemp = dtemp_area(s_);
    dtemp.zap();
    int lines = 0;
    for (const ArticRecord& a : articles_) {
      if (lines == 2) break;
      if (stock_.free(a.REFEREN) < 2) continue;
      const double quantity = 1 + lines;
      stock_.on_hand[a.REFEREN] -= quantity;
      data::append(dtemp, DtempRecord{a.REFEREN, a.DESCRIP, quantity, a.PRECIO1, 0, "S"});
      doc.totals.XBRUTO += FDESGNETO(quantity, a.PRECIO1, 0);
      ++lines;
    }
    GRB_FCON(s_, doc);
  }

 private:
  InvoiceWork new_invoice(base::Date when, InvoiceType type, const std::string& customer) {
    InvoiceWork doc = new_invoice_work(s_);
    BOR_FCON(s_, doc);
    doc.XTIPOFAC = type;
    doc.NUEVO = true;
    VSER_ALB(s_, doc);  // the next number of the series
    doc.XFECHA = when;
    doc.XCUENTA = base::padr(customer, s_.g.S_MAXNIVEL);
    VENT_ALB(s_, doc, doc.XCUENTA, true, s_.g.S_GRPCLIE);
    doc.notes_account = doc.XCUENTA;
    doc.totals.XPREC = 0;
    return doc;
  }

  static std::string pending_flag(const NotePlan& plan, std::size_t i) {
    return plan.some_pending && i % 2 == 1 ? "N" : "S";
  }

  // A receipt of the supplier's own articles (those it supplies first), 20 to 100 of each.
  std::vector<DtempRecord> receipt(const std::string& supplier, const NotePlan& plan) {
    std::vector<const ArticRecord*> supplied;
    for (const ArticRecord& a : articles_)
      if (base::rtrim(a.PROVEE_1) == supplier) supplied.push_back(&a);
    if (supplied.empty())
      for (const ArticRecord& a : articles_) supplied.push_back(&a);
    std::vector<DtempRecord> out;
    std::set<std::string> taken;
    for (int i = 0; i < plan.lines && taken.size() < supplied.size(); ++i) {
      const ArticRecord* a = supplied[static_cast<std::size_t>(seq_.next(static_cast<int>(supplied.size())))];
      if (!taken.insert(a->REFEREN).second) {
        --i;
        continue;
      }
      const double quantity = 20 + 10 * seq_.next(9);
      const std::string flag = pending_flag(plan, out.size());
      if (flag == "S") stock_.on_hand[a->REFEREN] += quantity;
      out.push_back({a->REFEREN, a->DESCRIP, quantity, a->PRECOM1, 0, flag});
    }
    return out;
  }

  // A delivery of articles in the warehouse, 1 to 12 of each and never more than is free.
  std::vector<DtempRecord> delivery(const NotePlan& plan, double discount) {
    std::vector<const ArticRecord*> available;
    for (const ArticRecord& a : articles_)
      if (stock_.free(a.REFEREN) >= 1) available.push_back(&a);
    std::vector<DtempRecord> out;
    for (int i = 0; i < plan.lines && !available.empty(); ++i) {
      const auto at = static_cast<std::size_t>(seq_.next(static_cast<int>(available.size())));
      const ArticRecord* a = available[at];
      available.erase(available.begin() + static_cast<long>(at));
      const double quantity = std::min<double>(1 + seq_.next(12), stock_.free(a->REFEREN));
      const std::string flag = pending_flag(plan, out.size());
      if (flag == "S") {
        stock_.on_hand[a->REFEREN] -= quantity;
      } else {
        stock_.promised[a->REFEREN] += quantity;
      }
      out.push_back({a->REFEREN, a->DESCRIP, quantity, a->PRECIO1, discount, flag});
    }
    return out;
  }

  ui::Session& s_;
  std::vector<std::string> customers_, suppliers_;
  std::vector<ArticRecord> articles_;
  Warehouse stock_;
  std::set<std::string> invoiced_;  // customers with an invoice of notes
  Sequence seq_;
  std::size_t next_supplier_ = 0;
};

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
  s.g.S_SFACT = "A";
  s.g.S_DEFCLI = "4300000";
  s.g.S_FECHAHOY = base::make_date(2026, 12, 22);
  data::ACTUALIZA(s);
  data::ABR_TODO(s);
  DemoCompany company(s);
  int written = 0;
  if (company.ready()) {
    constexpr DocumentKind kIn = DocumentKind::kSupplierNote;
    constexpr DocumentKind kOut = DocumentKind::kCustomerNote;
    // Each supplier delivers first; the customers are served from what came in; the last
    // notes are still partly pending.
    const std::vector<NotePlan> plans = {
        {kIn, 9, 1, 6, false},    {kIn, 9, 2, 6, false},    {kIn, 9, 3, 5, false},
        {kIn, 9, 4, 5, false},    {kOut, 9, 8, 3, false},   {kOut, 9, 15, 4, false},
        {kOut, 9, 29, 2, false},  {kOut, 10, 6, 5, false},  {kIn, 10, 13, 6, false},
        {kOut, 10, 20, 3, false}, {kOut, 10, 27, 4, true},  {kOut, 11, 10, 5, false},
        {kOut, 11, 17, 2, false}, {kIn, 11, 24, 5, true},   {kOut, 12, 1, 4, false},
        {kOut, 12, 9, 3, true},   {kOut, 12, 18, 4, true}};
    for (const NotePlan& plan : plans) {
      company.save(plan);
      ++written;
    }
    // Two invoices of the first notes, and a sale over the counter.
    company.invoice_notes(base::make_date(2026, 10, 31));
    company.invoice_notes(base::make_date(2026, 11, 30));
    company.cash_invoice(base::make_date(2026, 12, 20), s.g.S_DEFCLI);
  }
  dtemp_area(s).zap();
  s.tables().close_all();
  return written;
}

}  // namespace sales
