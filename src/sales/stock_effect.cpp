// The stock effect of document lines.  Tables: ARTIC (area 33, order 1), DESGLOSE (area 37,
// order 2 for the rebuild).

#include "sales/stock_effect.h"

#include <string>

#include "data/catalogue.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "platform/table/workarea.h"
#include "sales/totals.h"
#include "ui/session.h"

namespace sales {
namespace {

constexpr int kReferenceWidth = 15;

std::string reference_key(std::string_view reference) {
  return base::padr(reference, kReferenceWidth);
}

// The article `reference` in ARTIC, order 1, or nullptr when there is none.  The caller keeps
// ARTIC's place.
table::WorkArea* find_article(ui::Session& s, std::string_view reference) {
  table::WorkArea* artic = s.tables().area(data::kAreaArtic);
  if (artic == nullptr) return nullptr;
  artic->set_order(1);
  if (!artic->seek(reference_key(reference))) return nullptr;
  return artic;
}

void add(table::WorkArea& a, const char* field, double amount) {
  a.put(field, base::Value(a.get(field).number_or_zero() + amount));
}

bool adjust_current(ui::Session& s, int factor) {
  table::WorkArea* d = s.tables().area(data::kAreaDesglose);
  if (d == nullptr || d->eof()) return true;
  table::AreaGuard keep(s.tables(), *d);
  const double quantity = d->get("CANTIDAD").number_or_zero();
  const double price = d->get("PUNIT").number_or_zero();
  const double discount = d->get("DESCUEN").number_or_zero();
  return AJU_DESG(s, factor, d->get("TIPO").text_or_empty(), d->get("NUMREF").text_or_empty(),
                  d->get("RECIBIDO").text_or_empty(), quantity,
                  FDESGNETO(quantity, price, discount), d->get("FECHA").date_or_empty(), price);
}

}  // namespace

bool AJU_DESG(ui::Session& s, int factor, std::string_view kind, std::string_view reference,
              std::string_view received, double quantity, double amount, base::Date date,
              double unit_price) {
  if (kind == "7") return AJUARTREAL(s, reference);
  table::WorkArea* artic = s.tables().area(data::kAreaArtic);
  if (artic == nullptr) return true;
  table::AreaGuard keep(s.tables(), *artic);
  if (find_article(s, reference) == nullptr) return true;
  const double q = quantity * factor;
  const double v = amount * factor;
  // A line dated before the last inventory count is already inside the counted stock.
  const bool counts = artic->get("FECHA").date_or_empty() <= date;
  if (kind == "1") {
    if (received == "N") {
      add(*artic, "PENDENT", q);
      return true;
    }
    add(*artic, "ENTRADAS", q);
    add(*artic, "VALENT", v);
    if (counts) add(*artic, "STOCKREAL", q);
    if (factor == 1 && artic->get("PRECOM1").number_or_zero() != unit_price) {
      artic->put("PRECOM3", artic->get("PRECOM2"));
      artic->put("PRECOM2", artic->get("PRECOM1"));
      artic->put("PRECOM1", base::Value(unit_price));
    }
  } else if (kind == "2" && received == "N") {
    add(*artic, "PENDSAL", q);
  } else if (kind == "2" || kind == "4") {
    add(*artic, "SALIDAS", q);
    add(*artic, "VALSAL", v);
    if (counts) add(*artic, "STOCKREAL", -q);
  }
  return true;
}

bool AJUSTA(ui::Session& s) { return adjust_current(s, 1); }

bool DESAJUSTA(ui::Session& s) { return adjust_current(s, -1); }

ArticleFigures article_figures_from_lines(ui::Session& s, std::string_view reference) {
  return masters::figures_from_lines(s, reference);
}

ArticleFigures stored_article_figures(ui::Session& s, std::string_view reference) {
  ArticleFigures f;
  table::WorkArea* artic = s.tables().area(data::kAreaArtic);
  if (artic == nullptr) return f;
  table::AreaGuard keep(s.tables(), *artic);
  if (find_article(s, reference) == nullptr) return f;
  f.ENTRADAS = artic->get("ENTRADAS").number_or_zero();
  f.SALIDAS = artic->get("SALIDAS").number_or_zero();
  f.PENDENT = artic->get("PENDENT").number_or_zero();
  f.PENDSAL = artic->get("PENDSAL").number_or_zero();
  f.INICIAL = artic->get("INICIAL").number_or_zero();
  f.VALSAL = artic->get("VALSAL").number_or_zero();
  f.VALENT = artic->get("VALENT").number_or_zero();
  f.STOCKREAL = artic->get("STOCKREAL").number_or_zero();
  f.FECHA = artic->get("FECHA").date_or_empty();
  return f;
}

bool AJUARTREAL(ui::Session& s, std::string_view reference) {
  table::WorkArea* artic = s.tables().area(data::kAreaArtic);
  if (artic == nullptr) return true;
  table::AreaGuard keep(s.tables(), *artic);
  if (find_article(s, reference) == nullptr) return true;
  masters::put_figures(*artic, article_figures_from_lines(s, reference));
  return true;
}

}  // namespace sales
