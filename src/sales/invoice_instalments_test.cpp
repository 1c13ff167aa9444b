// The instalments of an invoice of notes: amounts by the payment plan, due dates by the
// payment days, the check that they add up, and the VARIOS layouts of both invoice types.

#include "sales/invoice_instalments.h"

#include <gtest/gtest.h>

#include "sales/invoice_test_support.h"

namespace sales {
namespace {

namespace key = console::key;
using testing::InvoiceTest;

base::Date d(int y, int m, int day) { return base::make_date(y, m, day); }

TEST(InstalmentAmounts, FollowTheSharesAndAlwaysAddUpToTheNet) {
  struct Case {
    double net;
    std::array<double, 4> shares;
    std::array<double, 4> amounts;
    std::array<double, 4> shares_after;
  };
  const Case cases[] = {
      // Thirds: the rounding rest to the first third.
      {10000, {33, 33, 33, 0}, {3334, 3333, 3333, 0}, {33, 33, 33, 0}},
      {10000, {0, 33, 33, 33}, {0, 3334, 3333, 3333}, {0, 33, 33, 33}},
      {10000, {33, 0, 33, 33}, {3334, 0, 3333, 3333}, {33, 0, 33, 33}},
      {10001, {33, 33, 33, 0}, {3333, 3334, 3334, 0}, {33, 33, 33, 0}},
      // Rounded shares, never more than what is left.
      {10001, {50, 50, 0, 0}, {5001, 5000, 0, 0}, {50, 50, 0, 0}},
      {10000, {60, 60, 0, 0}, {6000, 4000, 0, 0}, {60, 60, 0, 0}},
      // The rest to the first slot with an amount, whose share is recomputed.
      {10000, {30, 30, 30, 0}, {4000, 3000, 3000, 0}, {40, 30, 30, 0}},
      {10000, {0, 30, 30, 30}, {0, 4000, 3000, 3000}, {0, 40, 30, 30}},
      {10001, {25, 25, 25, 25}, {2501, 2500, 2500, 2500}, {25, 25, 25, 25}},
      // No share: the whole net on the first slot.
      {10000, {0, 0, 0, 0}, {10000, 0, 0, 0}, {0, 0, 0, 0}},
      {0, {50, 50, 0, 0}, {0, 0, 0, 0}, {50, 50, 0, 0}},
      {0, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::array<double, 4> shares = c.shares;
    const auto amounts = instalment_amounts(c.net, shares);
    EXPECT_EQ(amounts, c.amounts) << c.net << " by " << c.shares[0] << "/" << c.shares[1] << "/"
                                  << c.shares[2] << "/" << c.shares[3];
    EXPECT_EQ(shares, c.shares_after) << c.net;
    EXPECT_EQ(amounts[0] + amounts[1] + amounts[2] + amounts[3], c.net);
  }
}

TEST(DueDates, FromThePaymentDaysByMonths) {
  struct Case {
    base::Date date;
    int day1, day2;
    std::array<base::Date, 4> due;
  };
  const Case cases[] = {
      // 20 March with payment days 5 and 25: the 25th of March on.
      {d(1997, 3, 20), 5, 25, {d(1997, 3, 25), d(1997, 4, 25), d(1997, 5, 25), d(1997, 6, 25)}},
      // 28 March: past both, the 5th of the next month.
      {d(1997, 3, 28), 5, 25, {d(1997, 4, 5), d(1997, 5, 5), d(1997, 6, 5), d(1997, 7, 5)}},
      // On a payment day: that day.
      {d(1997, 3, 5), 5, 25, {d(1997, 3, 5), d(1997, 4, 5), d(1997, 5, 5), d(1997, 6, 5)}},
      // The days in either order.
      {d(1997, 3, 20), 25, 5, {d(1997, 3, 25), d(1997, 4, 25), d(1997, 5, 25), d(1997, 6, 25)}},
      // Day 31 from January: the last day of each shorter month (leap years too).
      {d(1997, 1, 10), 31, 0, {d(1997, 1, 31), d(1997, 2, 28), d(1997, 3, 31), d(1997, 4, 30)}},
      {d(1996, 1, 10), 31, 0, {d(1996, 1, 31), d(1996, 2, 29), d(1996, 3, 31), d(1996, 4, 30)}},
      {d(2028, 1, 31), 0, 31, {d(2028, 1, 31), d(2028, 2, 29), d(2028, 3, 31), d(2028, 4, 30)}},
      // No payment days: the invoice's own day.
      {d(1997, 6, 15), 0, 0, {d(1997, 6, 15), d(1997, 7, 15), d(1997, 8, 15), d(1997, 9, 15)}},
      // December past the days: into the next year.
      {d(1997, 12, 28), 5, 25, {d(1998, 1, 5), d(1998, 2, 5), d(1998, 3, 5), d(1998, 4, 5)}},
      {d(1997, 11, 30), 10, 0, {d(1997, 12, 10), d(1998, 1, 10), d(1998, 2, 10), d(1998, 3, 10)}},
      // No date, no due dates.
      {base::Date{}, 5, 25, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(due_dates(c.date, c.day1, c.day2, {0, 30, 60, 90}), c.due)
        << base::dtoc(c.date) << " days " << c.day1 << "/" << c.day2;
  }
}

class Instalments : public InvoiceTest {};

TEST_F(Instalments, EditedAmountsThatDoNotAddUpAreRefusedSayingByHowMuch) {
  InvoiceWork doc = new_invoice_work(s());
  doc.XTIPOFAC = InvoiceType::kOfNotes;
  doc.totals.XBRUTO = 10000;
  doc.totals.XPIVA = 0;
  doc.XIMP = {6000, 3000, 0, 0};
  term().keys({key::kSpace});
  EXPECT_FALSE(VALTOTVEN(s(), doc));
  EXPECT_TRUE(ever_shown("El importe total de los recibos suma     9000"));
  EXPECT_TRUE(ever_shown("y debería ser:     10000"));
  EXPECT_TRUE(ever_shown("Hay un error de  (    1000) pesetas."));
  doc.XIMP = {6000, 4000, 0, 0};
  EXPECT_TRUE(VALTOTVEN(s(), doc));
  EXPECT_EQ(term().keys_left(), 0u);
}

TEST_F(Instalments, TheAmountsAndDatesFollowTheNetAndThePlanOfTheInvoice) {
  InvoiceWork doc = new_invoice_work(s());
  doc.XTIPOFAC = InvoiceType::kOfNotes;
  doc.totals.XBRUTO = 10000;
  doc.totals.XDTO = 0;
  doc.totals.XPIVA = 16;  // net 11,600
  doc.XFECHA = d(1997, 3, 20);
  doc.XDIA1 = 5;
  doc.XDIA2 = 25;
  for (std::size_t k = 0; k < 3; ++k) doc.instalments[k] = {static_cast<int>(30 * k), 30};
  doc.instalments[3] = {90, 0};
  EMIFACIMP(doc);
  EXPECT_EQ(doc.XIMP, (std::array<double, 4>{3480 + 1160, 3480, 3480, 0}));
  EXPECT_EQ(doc.instalments[0].share, 40);
  EMIFACFEC(doc);
  EXPECT_EQ(doc.XVEN[0], d(1997, 3, 25));
  EXPECT_EQ(doc.XVEN[3], d(1997, 6, 25));
  EXPECT_EQ(VFACMAXVEN(doc), d(1997, 3, 25));
  doc.XIMP = {0, 0, 11600, 0};
  EXPECT_EQ(VFACMAXVEN(doc), d(1997, 5, 25));  // the first with an amount
  doc.XIMP = {};
  EXPECT_EQ(VFACMAXVEN(doc), d(1997, 3, 25));
  // A cash invoice has no due dates.
  InvoiceWork cash = new_invoice_work(s());
  cash.XFECHA = d(1997, 3, 20);
  EMIFACFEC(cash);
  EXPECT_TRUE(cash.XVEN[0].empty());
}

TEST(Varios, TheLayoutsOfBothTypesReadBackAsWritten) {
  InvoiceWork cash;
  cash.XTIPOFAC = InvoiceType::kCash;
  cash.XNOM = "JUAN PEREZ";
  cash.XDIR = "CALLE MAYOR 1";
  cash.XLOC = "GETAFE";
  cash.XPRO = "MADRID";
  cash.XCIF = "12345678Z";
  const std::string v = varios_of(cash);
  ASSERT_EQ(v.size(), 136u);
  EXPECT_EQ(v.substr(0, 30), base::padr("JUAN PEREZ", 30));
  EXPECT_EQ(v.substr(30, 30), base::padr("CALLE MAYOR 1", 30));
  EXPECT_EQ(v.substr(60, 30), base::padr("GETAFE", 30));
  EXPECT_EQ(v.substr(90, 30), base::padr("MADRID", 30));
  EXPECT_EQ(v.substr(120, 15), base::padr("12345678Z", 15));
  InvoiceWork back;
  split_varios(v, back);
  EXPECT_EQ(base::rtrim(back.XNOM), "JUAN PEREZ");
  EXPECT_EQ(base::rtrim(back.XCIF), "12345678Z");

  InvoiceWork notes;
  notes.XTIPOFAC = InvoiceType::kOfNotes;
  notes.XVEN = {d(2026, 3, 25), d(2026, 4, 25), base::Date{}, base::Date{}};
  notes.XIMP = {5001, 5000, 0, 0};
  notes.XFCO = {d(2026, 3, 30), base::Date{}, base::Date{}, base::Date{}};
  notes.XCOB = {5001, 0, 0, 0};
  const std::string w = varios_of(notes);
  ASSERT_EQ(w.size(), 136u);
  EXPECT_EQ(w.substr(0, 34), "25-03-26     500130-03-26     5001");
  EXPECT_EQ(w.substr(34, 34), "25-04-26     5000  -  -          0");
  EXPECT_EQ(w.substr(68, 8), "  -  -  ");
  InvoiceWork read;
  read.XTIPOFAC = InvoiceType::kOfNotes;
  split_varios(w, read);
  EXPECT_EQ(read.XVEN, notes.XVEN);
  EXPECT_EQ(read.XIMP, notes.XIMP);
  EXPECT_EQ(read.XFCO, notes.XFCO);
  EXPECT_EQ(read.XCOB, notes.XCOB);
}

}  // namespace
}  // namespace sales
