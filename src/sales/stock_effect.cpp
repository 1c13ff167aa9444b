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
  AreaPlace keep(*d);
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
  AreaPlace keep(*artic);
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
  ArticleFigures f;
  table::WorkArea* d = s.tables().area(data::kAreaDesglose);
  if (d == nullptr) return f;
  AreaPlace keep(*d);
  const std::string key = reference_key(reference);
  d->set_order(2);
  d->seek(key);
  const int f_numref = d->field_index("NUMREF");
  const int f_tipo = d->field_index("TIPO");
  const int f_recibido = d->field_index("RECIBIDO");
  const int f_cantidad = d->field_index("CANTIDAD");
  const int f_punit = d->field_index("PUNIT");
  const int f_descuen = d->field_index("DESCUEN");
  const int f_fecha = d->field_index("FECHA");
  for (; !d->eof() && d->get(f_numref).text_or_empty() == key; d->skip(1)) {
    const std::string kind = d->get(f_tipo).text_or_empty();
    const double q = d->get(f_cantidad).number_or_zero();
    const double net = FDESGNETO(q, d->get(f_punit).number_or_zero(),
                                 d->get(f_descuen).number_or_zero());
    const bool received = d->get(f_recibido).text_or_empty() == "S";
    if (kind == "1") {
      if (received) {
        f.ENTRADAS += q;
        f.VALENT += net;
        f.STOCKREAL += q;
      } else {
        f.PENDENT += q;
      }
    } else if ((kind == "2" && received) || kind == "4") {
      f.SALIDAS += q;
      f.VALSAL += net;
      f.STOCKREAL -= q;
    } else if (kind == "2") {
      f.PENDSAL += q;
    } else if (kind == "7") {
      f.FECHA = d->get(f_fecha).date_or_empty();
      f.INICIAL = q;
      f.STOCKREAL = q;
    }
  }
  // As the figures' fields hold them: two decimals.
  for (double* x : {&f.ENTRADAS, &f.SALIDAS, &f.PENDENT, &f.PENDSAL, &f.INICIAL, &f.VALSAL,
                    &f.VALENT, &f.STOCKREAL})
    *x = base::round(*x, 2);
  return f;
}

ArticleFigures stored_article_figures(ui::Session& s, std::string_view reference) {
  ArticleFigures f;
  table::WorkArea* artic = s.tables().area(data::kAreaArtic);
  if (artic == nullptr) return f;
  AreaPlace keep(*artic);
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
  AreaPlace keep(*artic);
  if (find_article(s, reference) == nullptr) return true;
  const ArticleFigures f = article_figures_from_lines(s, reference);
  artic->put("ENTRADAS", base::Value(f.ENTRADAS));
  artic->put("SALIDAS", base::Value(f.SALIDAS));
  artic->put("PENDENT", base::Value(f.PENDENT));
  artic->put("PENDSAL", base::Value(f.PENDSAL));
  artic->put("INICIAL", base::Value(f.INICIAL));
  artic->put("FECHA", base::Value(f.FECHA));
  artic->put("STOCKREAL", base::Value(f.STOCKREAL));
  artic->put("VALSAL", base::Value(f.VALSAL));
  artic->put("VALENT", base::Value(f.VALENT));
  return true;
}

}  // namespace sales
