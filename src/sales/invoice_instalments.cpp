/*
 * Splits the net of an invoice into four instalments and dates them. EMIFACIMP passes the shares
 * held in the invoice to instalment_amounts and stores the amounts, with any share that had to be
 * adjusted; EMIFACFEC does the same with the days and due_dates. VALTOTVEN and VFACMAXVEN only
 * read those results, so they need the amounts, and the latter also the dates, filled beforehand.
 */
#include "sales/invoice_instalments.h"

#include <algorithm>
#include <utility>

#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "sales/totals.h"
#include "ui/dialogs.h"

namespace sales {
namespace {

using namespace base::literals;

// Three shares of exactly 33 add up to 99 but stand for the whole net in three parts.
constexpr double kThird = 33;

// The first day of a month `months` after (year, month), day `day` or the month's last.
base::Date in_month(int year, int month, int months, int day) {
  // Counting months from year 0 carries over the year end: November 1997 plus 3 gives 23977, which
  // is February 1998.
  const int index = year * 12 + (month - 1) + months;
  const int y = index / 12;
  const int m = index % 12 + 1;
  // Day 31 becomes 28 in February 1998.
  return base::make_date(y, m, std::clamp(day, 1, base::days_in_month(y, m)));
}

}  // namespace

std::array<double, kInstalments> instalment_amounts(double net,
                                                    std::array<double, kInstalments>& shares) {
  std::array<double, kInstalments> amount{};
  const auto thirds = [&](std::size_t a, std::size_t b, std::size_t c) {
    return shares[a] == kThird && shares[b] == kThird && shares[c] == kThird;
  };
  const double third = base::round(net / 3, 0);
  if (thirds(0, 1, 2)) {
    // The first part takes what rounding leaves: 1000 gives 334, 333 and 333.
    amount[1] = amount[2] = third;
    amount[0] = net - amount[1] - amount[2];
    return amount;
  }
  if (thirds(1, 2, 3)) {
    amount[2] = amount[3] = third;
    amount[1] = net - amount[2] - amount[3];
    return amount;
  }
  if (thirds(0, 2, 3)) {
    amount[2] = amount[3] = third;
    amount[0] = net - amount[2] - amount[3];
    return amount;
  }
  double rest = net;
  for (std::size_t k = 0; k < kInstalments; ++k) {
    // Capped by what is left, so shares of 60 and 60 on 100 give 60 and 40.
    amount[k] = std::min(base::round(net * shares[k] / 100, 0), rest);
    rest = std::max(rest - amount[k], 0.0);
  }
  if (rest != 0) {
    auto first = std::find_if(amount.begin(), amount.end(), [](double a) { return a != 0; });
    if (first == amount.end()) {
      amount[0] = rest;
    } else {
      *first += rest;
      const auto k = static_cast<std::size_t>(first - amount.begin());
      // Shares of 50 and 40 on 1000 leave 100 over; the first amount becomes 600 and its share 60.
      shares[k] = base::round(*first / net * 100, 1);
    }
  }
  return amount;
}

std::array<base::Date, kInstalments> due_dates(base::Date date, int day1, int day2,
                                               const std::array<int, kInstalments>& days) {
  std::array<base::Date, kInstalments> due{};
  if (date.empty()) return due;
  const int d = base::day(date);
  // Without payment days the invoice's own day is used; a single day serves as both.
  if (day1 == 0 && day2 == 0) {
    day1 = day2 = d;
  } else if (day1 == 0) {
    day1 = day2;
  } else if (day2 == 0) {
    day2 = day1;
  }
  if (day2 < day1) std::swap(day1, day2);
  int day = day1;
  int months = 0;
  if (d <= day1) {
    day = day1;
  } else if (d <= day2) {
    day = day2;
  } else {
    // Past both days, payment moves to the next month: 28 March with days 10 and 25 starts on 10
    // April.
    day = day1;
    months = 1;
  }
  // Whole months only, so 45 days count as one.
  for (std::size_t k = 0; k < kInstalments; ++k)
    due[k] = in_month(base::year(date), base::month(date), months + days[k] / 30, day);
  return due;
}

void EMIFACIMP(InvoiceWork& doc) {
  std::array<double, kInstalments> shares{};
  for (std::size_t k = 0; k < kInstalments; ++k) shares[k] = doc.instalments[k].share;
  doc.XIMP = instalment_amounts(FNETO(doc.totals), shares);
  for (std::size_t k = 0; k < kInstalments; ++k) doc.instalments[k].share = shares[k];
}

bool EMIFACFEC(InvoiceWork& doc) {
  // Other invoice types keep the dates they have.
  if (doc.XTIPOFAC != InvoiceType::kOfNotes) return true;
  std::array<int, kInstalments> days{};
  for (std::size_t k = 0; k < kInstalments; ++k) days[k] = doc.instalments[k].days;
  doc.XVEN = due_dates(doc.XFECHA, static_cast<int>(doc.XDIA1), static_cast<int>(doc.XDIA2),
                       days);
  return true;
}

double instalments_sum(const InvoiceWork& doc) {
  double sum = 0;
  for (double a : doc.XIMP) sum += a;
  return sum;
}

bool VALTOTVEN(ui::Session& s, InvoiceWork& doc) {
  const double sum = instalments_sum(doc);
  const double net = FNETO(doc.totals);
  if (sum == net) return true;
  // The difference shown is positive when the instalments fall short.
  return ui::ZOLERRORB(s, "El importe total de los recibos suma " + base::str(sum, 8) +
                              "\r\n\r\ny debería ser:"_cp + base::str(net, 10) +
                              "\r\n\r\nHay un error de  (" + base::str(net - sum, 8) +
                              ") pesetas.");
}

// Amounts of 0, 0, 500 and 500 give the third date.
base::Date VFACMAXVEN(const InvoiceWork& doc) {
  for (std::size_t k = 0; k < kInstalments; ++k)
    if (doc.XIMP[k] != 0) return doc.XVEN[k];
  return doc.XVEN[0];
}

}  // namespace sales
