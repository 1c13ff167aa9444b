// The batch operations of the article screen.  Tables: ARTIC (area 33), DESGLOSE (area 37,
// the movement lines, read only).

#include "masters/article_batches.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/records.h"
#include "masters/article_figures.h"
#include "masters/lookups.h"
#include "masters/screen_support.h"
#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "platform/table/transaction.h"
#include "platform/table/workarea.h"
#include "ui/call_stack.h"
#include "ui/dialogs.h"
#include "ui/form_reader.h"
#include "ui/keys.h"
#include "ui/saving.h"
#include "ui/seek.h"
#include "ui/session.h"
#include "ui/widgets.h"

namespace masters {
namespace {

using namespace base::literals;
using console::key::kEsc;
using data::ArticRecord;

constexpr int kArea = data::kAreaArtic;
constexpr int kRecordNumberWidth = 6;  // the progress field after "Registro #"
const int kRefWidth = data::field_width(&ArticRecord::REFEREN);
const int kDescWidth = data::field_width(&ArticRecord::DESCRIP);

// The order menu's clearing and the parameter forms' key help.
void parameter_help(ui::Session& s) {
  ui::BORFINAL(s);
  s.screen().write(24, 0, "<F10> Confirma Parámetros y comienza Operación <ESC> Cambiar tipo de selección"_cp);
  ui::PRINTMENS(s, "Seleccione parámetros. <ESC> Vuelve al menú anterior."_cp);
  s.screen().set_color(s.palette(1));
}

// Runs the pending form with F1 and F10; false when it was left with Esc.
bool read_parameters(ui::Session& s) {
  ui::FUNCION(s, {1, 10});
  ui::READ(s);
  ui::FUNCION(s);
  return ui::ULTIMATEC(s) != kEsc;
}

// Selects area 33 and soft-seeks the range's lower bound in its order, with the running
// message.
table::WorkArea& select_range_start(ui::Session& s, const ArticleRange& range) {
  table::WorkArea& a = s.tables().select(kArea);
  a.set_order(range.P_ORDEN);
  ui::SEEKSOFT(s, range.P_VAL1.text_or_empty());
  ui::PRINTMENS(s, "Ejecutando operación. Pulse <ESC> para cancelar."_cp);
  return a;
}

// A batch operation's transactions: a commit after every kBatchArticles articles and at the
// end.
class Batches {
 public:
  explicit Batches(ui::Session& s) : s_(s) { tx_.emplace(s.tables()); }
  // One article more done; commits the batch when it is full.
  void done_one() {
    if (++in_batch_ < kBatchArticles) return;
    commit();
    tx_.emplace(s_.tables());
  }
  void commit() {
    tx_->commit();
    in_batch_ = 0;
  }

 private:
  ui::Session& s_;
  std::optional<table::Transaction> tx_;
  int in_batch_ = 0;
};

}  // namespace

int AJUORDEN(ui::Session& s, ArticleScreen& scr) {
  ui::RoutineFrame frame(s, "AJUORDEN");
  ui::BORFINAL(s);
  s.screen().write(24, 0, "<Flechas> o <Número> Selecciona Opción.  <ESC> Cancela Operación"_cp);
  ui::PRINTMENS(s, "Seleccione el tipo de ordenación. <ESC> Anula operación"_cp);
  s.screen().set_color(s.palette(1));
  const std::vector<ui::MenuPrompt> prompts = {
      {6, 15, "1. Selección de artículos por Nº Referencia"_cp, ""},
      {8, 15, "2. Selección alfabética                    "_cp, ""},
  };
  const int P_ORDEN = ui::light_bar_menu(s, prompts, scr.last_order);
  if (P_ORDEN != 0) scr.last_order = P_ORDEN;
  s.screen().clear(10, 5, 21, 78);
  return P_ORDEN;
}

void RANGOARTIC(ui::Session& s, ArticleRange& range) {
  console::Screen& screen = s.screen();
  if (range.P_ORDEN == 2) {
    range.P_VAL1 = base::space(kDescWidth);
    range.P_VAL2 = base::space(kDescWidth);
    screen.write(10, 15, "Rango de artículos: [                                        ]"_cp);
    screen.write(11, 15, "                    [                                        ]");
  } else {
    range.P_VAL1 = base::space(kRefWidth);
    range.P_VAL2 = base::space(kRefWidth);
    screen.write(10, 15, "Rango de artículos: [               ]                         "_cp);
    screen.write(11, 15, "                    [               ]                         ");
  }
  const int order = range.P_ORDEN;
  auto bound = [&s, order](const base::Value& v, bool) {
    return VARTIC(s, v.text_or_empty(), false, order);
  };
  ui::GET(s, 10, 36, range.P_VAL1, "P_VAL1", "@!", bound);
  ui::GET(s, 11, 36, range.P_VAL2, "P_VAL2", "@!", bound);
}

bool in_range(ui::Session& s, const ArticleRange& range) {
  table::WorkArea& a = *s.tables().area(kArea);
  const std::string low = range.P_VAL1.text_or_empty();
  const std::string high = range.P_VAL2.text_or_empty();
  const int width = static_cast<int>(std::max(low.size(), high.size()));
  const std::string key = base::padr(a.key(range.P_ORDEN), width);
  return base::compare_text_exact(key, base::padr(low, width)) >= 0 &&
         base::compare_text_exact(key, base::padr(high, width)) <= 0;
}

void PRE_ARTI(ui::Session& s, ArticleScreen& scr) {
  ui::RoutineFrame frame(s, "PRE_ARTI");
  PriceUpdate prices;
  for (;;) {
    ui::BORRAPAN(s);
    ui::CENTRAR(s, "AJUSTE DE PRECIOS DE ARTICULOS", 3);
    ArticleRange range;
    range.P_ORDEN = AJUORDEN(s, scr);
    if (range.P_ORDEN == 0) return;
    while (AJUPARAMS(s, range, prices)) {
      if (ui::CONFIRMA(s, "Confirme el ajuste (S/N)", "SN") == "S") AJUEJEC(s, range, prices);
    }
  }
}

bool AJUPARAMS(ui::Session& s, ArticleRange& range, PriceUpdate& prices) {
  ui::RoutineFrame frame(s, "AJUPARAMS");
  parameter_help(s);
  ui::CLEAR_GETS(s);
  RANGOARTIC(s, range);
  ui::SAY_GET(s, 12, 15, "Incremento porcentual de los precios de venta:", prices.XINCREMEN,
              "XINCREMEN", "999.99%");
  ui::SAY_GET(s, 13, 15, "Precios a modificar (1/2/3):", prices.P_PRECIOS, "P_PRECIOS", "@!");
  ui::SAY_GET(s, 14, 15, "Número de decimales (0/1/2):"_cp, prices.P_DECIM, "P_DECIM", "9",
              ui::range_check(base::Value(0.0), base::Value(2.0)));
  // The decimals are checked again before the update (leaving their field upwards skips the
  // check): the same form comes back, with what was typed, until they are 0 to 2.
  for (;;) {
    ui::FUNCION(s, {1, 10});
    ui::READMODAL(s);
    ui::FUNCION(s);
    const bool accepted = ui::ULTIMATEC(s) != kEsc;
    const double decimals = prices.P_DECIM.number_or_zero();
    if (!accepted || (decimals >= 0 && decimals <= 2)) {
      ui::CLEAR_GETS(s);
      return accepted;
    }
    ui::ZOLERRORB(s, "El número de decimales debe ser 0, 1 o 2."_cp);
  }
}

int AJUEJEC(ui::Session& s, const ArticleRange& range, const PriceUpdate& prices) {
  ui::RoutineFrame frame(s, "AJUEJEC");
  const double factor = 1 + prices.XINCREMEN.number_or_zero() / 100;
  const int decimals = static_cast<int>(prices.P_DECIM.number_or_zero());
  const std::string which = prices.P_PRECIOS.text_or_empty();
  std::vector<double ArticRecord::*> changing;
  for (const auto& [digit, price] : {std::pair{'1', &ArticRecord::PRECIO1},
                                     std::pair{'2', &ArticRecord::PRECIO2},
                                     std::pair{'3', &ArticRecord::PRECIO3}}) {
    if (which.find(digit) != std::string::npos) changing.push_back(price);
  }
  table::WorkArea& a = select_range_start(s, range);
  int changed = 0;
  try {
    // The changed prices reach the disk a batch at a time, and at the end whether the update
    // ran to the end or was stopped.
    Batches batches(s);
    while (!a.eof() && in_range(s, range)) {
      s.screen().write(0, 55, data::get(a, &ArticRecord::REFEREN));
      if (esc_waiting(s)) break;
      for (double ArticRecord::*p : changing) {
        data::put(a, p, base::round(data::get(a, p) * factor, decimals));
      }
      ++changed;
      batches.done_one();
      a.skip(1);
    }
    batches.commit();
  } catch (const base::WriteError& e) {
    ui::show_write_error(s, e);
  }
  return changed;
}

long AJU_ARTI(ui::Session& s, std::string_view reference) {
  ui::PRINTMENS(s, "Ajustando datos de almacén ... Registro #"_cp);
  // The message clears the line: the reference of the article being worked on goes back
  // beside it, so that a long recomputation shows which article it has reached.
  s.screen().write(0, 51, reference);
  long read = 0;
  // The line's record number as the picture "999999" shows it (STR of six places, asterisks
  // past them), written for every line read: formatted without reading a picture each time.
  char counter[kRecordNumberWidth];
  const ArticleFigures f = figures_from_lines(s, reference, [&](uint32_t recno) {
    ++read;
    base::str_into(recno, kRecordNumberWidth, 0, counter);
    s.screen().write(0, 43, std::string_view(counter, kRecordNumberWidth));
  });
  put_figures(s.tables().select(kArea), f);
  return read;
}

void AJU_UNO(ui::Session& s) {
  ui::RoutineFrame frame(s, "AJU_UNO");
  table::WorkArea& a = s.tables().select(kArea);
  if (a.eof()) return;
  ui::save_record(s, [&] { AJU_ARTI(s, data::get(a, &ArticRecord::REFEREN)); });
}

void AJU_ALMA(ui::Session& s, ArticleScreen& scr) {
  ui::RoutineFrame frame(s, "AJU_ALMA");
  for (;;) {
    ui::BORRAPAN(s);
    ui::CENTRAR(s, "AJUSTE DE ESTADISTICAS DE ARTICULOS", 3);
    ArticleRange range;
    range.P_ORDEN = AJUORDEN(s, scr);
    if (range.P_ORDEN == 0) return;
    while (AJUPAR2(s, range)) {
      if (ui::CONFIRMA(s, std::vector<std::string>{"Nota: El ajuste puede llevar un rato.", "Confirme operación (S/N)"_cp},
                        "SN") == "S") {
        EJEAJU2(s, range);
      }
    }
  }
}

bool AJUPAR2(ui::Session& s, ArticleRange& range) {
  ui::RoutineFrame frame(s, "AJUPAR2");
  parameter_help(s);
  ui::CLEAR_GETS(s);
  RANGOARTIC(s, range);
  return read_parameters(s);
}

long EJEAJU2(ui::Session& s, const ArticleRange& range) {
  ui::RoutineFrame frame(s, "EJEAJU2");
  table::WorkArea& a = select_range_start(s, range);
  long read = 0;
  try {
    Batches batches(s);
    while (!a.eof() && in_range(s, range)) {
      if (esc_waiting(s)) break;
      const std::string reference = data::get(a, &ArticRecord::REFEREN);
      s.screen().write(0, 51, reference);
      read += AJU_ARTI(s, reference);
      batches.done_one();
      s.tables().select(kArea).skip(1);
    }
    batches.commit();
  } catch (const base::WriteError& e) {
    ui::show_write_error(s, e);
  }
  return read;
}

}  // namespace masters
