#ifndef SALES_INVOICE_TEST_SUPPORT_H
#define SALES_INVOICE_TEST_SUPPORT_H

// The fixture of the invoice tests: the document fixture's company with the invoice
// parameters, customers with payment plans, delivered and pending customer notes with their
// totals, and the checks every invoice test ends with: each note linked names an invoice of
// notes of its own customer, each invoice's gross is the sum of its notes' bases, and every
// article's figures are those its lines give.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/numbers.h"
#include "sales/invoice_links.h"
#include "sales/invoice_work.h"
#include "sales/invoices.h"
#include "sales/test_support.h"

namespace sales::testing {

namespace key = console::key;

// A customer's payment plan: the four shares, the payment days, the terms.
struct Plan {
  std::array<double, 4> shares{100, 0, 0, 0};
  double day1 = 0, day2 = 0;
  std::string terms = "CONTADO";
  double invoice_discount = 0;
};

class InvoiceTest : public SalesTest {
 protected:
  InvoiceTest() {
    ui::Globals& g = s().g;
    g.S_SFACT = "F";
    g.S_DEFTIPO = "1";
    g.S_DEFCLI = "4300002";
    g.S_IVAINC = "N";
    g.S_DEFREC = 0;
    add_customer("4300003", "CLIENTE TRES", Plan{{33, 33, 33, 0}, 5, 25, "GIRO 30/60", 0});
    add_customer("4300004", "CLIENTE CUATRO", Plan{{50, 50, 0, 0}, 0, 0, "GIRO 30", 0});
    s().tables().commit_all();
  }

  void add_customer(std::string_view code, std::string_view name, const Plan& plan) {
    data::ClientesRecord c;
    c.CUENTA = std::string(code);
    c.NOMBRE = std::string(name);
    c.PCONTADO = plan.shares[0];
    c.P30DIAS = plan.shares[1];
    c.P60DIAS = plan.shares[2];
    c.P90DIAS = plan.shares[3];
    c.DPAGO_1 = plan.day1;
    c.DPAGO_2 = plan.day2;
    c.FORMPAGO = plan.terms;
    c.DTOFAC = plan.invoice_discount;
    c.DIREC = "CALLE " + std::string(name);
    c.MUNICIPIO = "VILLA";
    c.PROVIN = "PROVINCIA";
    c.CODPOST = "28001";
    c.CIF = "B" + std::string(code);
    data::append(clientes_area(s()), c);
  }

  // A customer note of series/number with its header totals (its base `total`, its gross
  // `total` + `discount`).
  uint32_t customer_note(std::string_view series, double number, base::Date when,
                         std::string_view account, double total, std::string_view delivered = "S",
                         std::string_view factura = "", double discount = 0) {
    data::AlbaranRecord h;
    h.TIPOALB = "2";
    h.SERIE = std::string(series);
    h.NUMALB = number;
    h.FECHA = when;
    h.ENTIDAD = std::string(account);
    h.FACTURA = std::string(factura);
    h.RECIBIDO = std::string(delivered);
    h.BRUTO = total + discount;
    h.TOTAL = total;
    return data::append(albaran_area(s()), h);
  }

  // The FACTURA of customer note series/number ("" when there is no such note).
  std::string factura_of(std::string_view series, double number) {
    table::WorkArea& a = albaran_area(s());
    table::AreaGuard place(s().tables(), a);
    a.set_order(1);
    if (!a.seek(document_key(DocumentKind::kCustomerNote, series, number))) return "<none>";
    return base::rtrim(data::get(a, &data::AlbaranRecord::FACTURA));
  }
  static std::string ref(std::string_view series, double number) {
    return base::rtrim(invoice_reference(series, number));
  }

  // The live invoices, by series + number.
  std::map<std::string, data::AlbaranRecord> invoices() {
    std::map<std::string, data::AlbaranRecord> out;
    table::WorkArea& a = albaran_area(s());
    table::AreaGuard place(s().tables(), a);
    for (a.set_order(1), a.seek("4"); !a.eof(); a.skip(1)) {
      const data::AlbaranRecord h = data::read<data::AlbaranRecord>(a);
      if (h.TIPOALB != "4") break;
      out[base::rtrim(invoice_reference(h.SERIE, h.NUMALB))] = h;
    }
    return out;
  }

  // Every note linked names an existing invoice of notes of its own customer; every invoice
  // of notes has the gross of its notes' bases; no note is on two invoices (one FACTURA each,
  // and the gross of every invoice counts only its own notes).
  void expect_links_sound() {
    const auto all = invoices();
    std::map<std::string, double> bases;
    table::WorkArea& a = albaran_area(s());
    table::AreaGuard place(s().tables(), a);
    for (a.set_order(1), a.seek("2"); !a.eof(); a.skip(1)) {
      const data::AlbaranRecord n = data::read<data::AlbaranRecord>(a);
      if (n.TIPOALB != "2") break;
      const std::string f = base::rtrim(n.FACTURA);
      if (f.empty()) continue;
      const std::string note = n.SERIE + base::str(n.NUMALB, 6);
      const auto inv = all.find(f);
      ASSERT_NE(inv, all.end()) << "note " << note << " names no invoice: " << f;
      EXPECT_EQ(inv->second.TIPOFAC, "2") << note;
      EXPECT_EQ(inv->second.ENTIDAD, n.ENTIDAD) << "note " << note << " of another customer";
      bases[f] += n.TOTAL;
    }
    for (const auto& [reference, h] : all) {
      if (h.TIPOFAC != "2") continue;
      EXPECT_EQ(h.BRUTO, bases[reference]) << "invoice " << reference;
    }
    for (int n : {data::kAreaAlbaran, data::kAreaDesglose, data::kAreaArtic})
      EXPECT_EQ(area(n).check_indexes(), "") << "area " << n;
  }

  // Runs the invoice screen on the keys queued; the script must end it.
  void run_screen() {
    ASSERT_NO_THROW(ACT_FCON(s())) << "the screen wanted more keys";
    EXPECT_EQ(term().keys_left(), 0u);
  }
  // The header of a new invoice of type `type` up to the account, which is typed: type,
  // series (the number proposed), number, date.
  void new_invoice_header(std::string_view type, std::string_view account) {
    term().keys({key::kF3});
    term().text(type);
    term().keys({key::kEnter, key::kEnter, key::kEnter});
    term().text(account);
  }

  // An invoice of notes saved through GRB_FCON with the notes `keys` (series + STR(n, 6)).
  InvoiceWork notes_invoice(std::string_view series, double number, std::string_view account,
                            const std::vector<std::string>& keys) {
    InvoiceWork d = new_invoice_work(s());
    d.XSERIE = std::string(series);
    d.XNUMALB = number;
    d.XFECHA = date(1997, 3, 20);
    d.XCUENTA = std::string(account);
    d.XTIPOFAC = InvoiceType::kOfNotes;
    d.NUEVO = true;
    d.instalments[0].share = 100;
    table::WorkArea& a = albaran_area(s());
    a.set_order(1);
    for (const std::string& k : keys) {
      if (!a.seek("2" + k)) continue;
      d.XALBSSEL.push_back(note_of_current(s()));
      d.totals.XBRUTO += d.XALBSSEL.back().base;
    }
    return d;
  }
  static std::string note_key(std::string_view series, double number) {
    return base::padr(series, 1) + base::str(number, 6);
  }
};

}  // namespace sales::testing

#endif
