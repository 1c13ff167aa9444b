// The article screen and its batch operations.  Tables: ARTIC (area 33), CLIENTES (area 6,
// supplier names), DESGLOSE (area 37, the movement lines, read only).  Owns the edit buffer
// XREFEREN ... XSTOCKPREV and NUEVO, NUMREC, INDICE, ULTTECLA (ArticleScreen).

#include "masters/articles.h"

#include <algorithm>
#include <array>
#include <vector>

#include "data/catalogue.h"
#include "data/open_tables.h"
#include "masters/article_figures.h"
#include "masters/article_listings.h"
#include "masters/customers.h"
#include "masters/lookups.h"
#include "masters/screen_support.h"
#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "platform/console/keyboard.h"
#include "platform/table/workarea.h"
#include "ui/browser.h"
#include "ui/call_stack.h"
#include "ui/dialogs.h"
#include "ui/form_reader.h"
#include "ui/keys.h"
#include "ui/seek.h"
#include "ui/session.h"
#include "ui/widgets.h"

namespace masters {
namespace {

using namespace base::literals;
using console::key::kEsc;

constexpr int kArea = data::kAreaArtic;
constexpr int kLines = data::kAreaDesglose;
constexpr int kRefWidth = 15;
constexpr int kDescWidth = 40;
constexpr const char* kStatsPicture = "999999999.99";

table::WorkArea& select_area(ui::Session& s) { return masters::select_area(s, kArea); }

int field_width(ui::Session& s, std::string_view name) {
  table::WorkArea& a = *s.tables().area(kArea);
  return a.table().fields()[static_cast<size_t>(a.field_index(name))].width;
}

const std::array<Label, 12> kLabels = {{
    {3, 3, "Nº Referencia    :"},
    {4, 3, "Descripción:"},
    {6, 3, "Ubicación:"},
    {7, 3, "Proveedor 1:"},
    {8, 3, "Proveedor 2:"},
    {11, 3, "P.V.P. (1):                (2):                (3):"},
    {12, 3, "P.Comp.(1):                (2):                (3):"},
    {13, 3, "Stock Mínimo:           Unidad:"},
    {16, 3, "Ultimo inventario:              Stock             :"},
    {17, 3, "Total Entradas   :              Total Salidas     :"},
    {20, 3, "Pendiente Recibir:              Pendiente enviar  :"},
    {21, 3, "Stock Previsto:"},
}};

struct Shown {
  int row, col;
  const char* name;
};

// The values shown and never typed.
const std::array<Shown, 10> kShown = {{
    {7, 26, "XDESPRO_1"},   {8, 26, "XDESPRO_2"}, {16, 22, "XFECHA"},
    {16, 55, "XINICIAL"},   {17, 22, "XENTRADAS"}, {17, 55, "XSALIDAS"},
    {19, 26, "XSTOCKREAL"}, {20, 22, "XPENDENT"},  {20, 55, "XPENDSAL"},
    {21, 26, "XSTOCKPREV"},
}};

// The typed fields into the record, in the order GRB_ARTI writes them.
constexpr std::array<const char*, 13> kWritten = {
    "REFEREN", "DESCRIP", "PROVEE_1", "PROVEE_2", "STOCKMI", "PRECIO1",   "PRECIO2",
    "PRECIO3", "PRECOM1", "PRECOM2",  "PRECOM3",  "UBICACION", "UNIDAD"};

void show_command_help(ui::Session& s) {
  ui::BORFINAL(s);
  s.screen().write(23, 0, "<Av.Pág>/<Re.Pág> Ficha Sig/Ant  <Intro> Editar  <F2> Listados  <F3> Altas"_cp);
  s.screen().write(24, 0, " <F4> Bajas  <F5> Ajuste <F7> Buscar <F8> Precios  <F9> Estadística  <F10> Fin"_cp);
  ui::PRINTMENS(s, "Pulse la función deseada. <F10> vuelve al menú principal"_cp);
}

void expected_stock(ArticleScreen& scr) {
  scr.x.set("XSTOCKPREV", scr.x["XSTOCKREAL"].number_or_zero() +
                              scr.x["XPENDENT"].number_or_zero() -
                              scr.x["XPENDSAL"].number_or_zero());
}

std::string shown_text(const base::Value& v) {
  if (v.is_number()) return base::transform_number(v.number(), kStatsPicture);
  if (v.is_date()) return base::dtoc(v.date());
  return v.text_or_empty();
}

void supplier_field(ui::Session& s, ArticleScreen& scr, int row, const char* name, bool edit) {
  ui::Validation valid;
  if (edit) {
    valid = [&s, row](const base::Value& v, bool) {
      EntityCheck supplier;
      supplier.group = s.g.S_GRPPROV;
      supplier.row = row;
      supplier.column = 26;
      supplier.allow_blank = true;
      return VENTIDAD(s, v.text_or_empty(), supplier);
    };
  }
  ui::GET(s, row, 16, scr.x, name, "@!", std::move(valid));
}

// The order menu's clearing and the parameter forms' key help.
void parameter_help(ui::Session& s) {
  ui::BORFINAL(s);
  s.screen().write(24, 0, "<F10> Confirma Parámetros y comienza Operación <ESC> Cambiar tipo de selección"_cp);
  ui::PRINTMENS(s, "Seleccione parámetros. <ESC> Vuelve al menú anterior.");
  s.screen().set_color(s.palette(1));
}

// Runs the pending form with F1 and F10; false when it was left with Esc.
bool read_parameters(ui::Session& s) {
  ui::FUNCION(s, {1, 10});
  ui::READ(s);
  ui::FUNCION(s);
  return ui::ULTIMATEC(s) != kEsc;
}

// The soft seek of the range's lower bound in its order, with the running message.
table::WorkArea& start_range(ui::Session& s, const ArticleRange& range) {
  table::WorkArea& a = select_area(s);
  a.set_order(range.P_ORDEN);
  ui::SEEKSOFT(s, range.P_VAL1.text_or_empty());
  ui::PRINTMENS(s, "Ejecutando operación. Pulse <ESC> para cancelar."_cp);
  return a;
}

// Puts area 37's order back on the way out.
class OrderGuard {
 public:
  explicit OrderGuard(table::WorkArea& a) : a_(a), order_(a.order()) {}
  ~OrderGuard() { a_.set_order(order_); }
  OrderGuard(const OrderGuard&) = delete;
  OrderGuard& operator=(const OrderGuard&) = delete;

 private:
  table::WorkArea& a_;
  int order_;
};

}  // namespace

void ACT_ARTI(ui::Session& s) {
  ui::RoutineFrame frame(s, "ACT_ARTI");
  ArticleScreen scr;
  table::WorkArea& a = select_area(s);
  a.set_order(1);
  if (a.eof()) a.go_top();
  scr.NUMREC = a.recno();
  scr.INDICE = 1;
  CON_ARTI(s, scr);
}

void PAN_ARTI(ui::Session& s) {
  ui::RoutineFrame frame(s, "PAN_ARTI");
  console::Screen& screen = s.screen();
  ui::BORRAPAN(s);
  ui::CENTRAR(s, "FICHERO DE ARTICULOS DE " + s.g.S_NOMEMP, 2);
  screen.set_color(s.palette(1));
  write_labels(s, kLabels);
  screen.set_color(s.palette(8, "W+/N"));
  screen.write(15, 3, "ESTADISTICA DEL ALMACEN ");
  screen.write(19, 3, "STOCK REAL A LA FECHA:");
}

void LEE_ARTI(ui::Session& s, ArticleScreen& scr) {
  table::WorkArea& a = select_area(s);
  scr.NUMREC = a.recno();
  for (const table::FieldDef& f : a.table().fields()) scr.x.set("X" + f.name, a.get(f.name));
  const int n = s.g.S_MAXNIVEL;
  for (const char* p : {"PROVEE_1", "PROVEE_2"})
    scr.x.set(std::string("X") + p, base::padr(base::left(a.get(p).text_or_empty(), n), n));
  scr.x.set("XDESPRO_1", base::padr(FENTIDAD(s, scr.x["XPROVEE_1"].text()), 30));
  scr.x.set("XDESPRO_2", base::padr(FENTIDAD(s, scr.x["XPROVEE_2"].text()), 30));
  expected_stock(scr);
  select_area(s).go_to(scr.NUMREC);
}

void GET_ARTI(ui::Session& s, ArticleScreen& scr, bool edit) {
  ui::RoutineFrame frame(s, "GET_ARTI");
  console::Screen& screen = s.screen();
  if (edit) {
    ui::PRINTMENS(s, "Edite los datos del artículo. Pulse <F10> para terminar."_cp);
    ui::BORFINAL(s);
    screen.write(24, 0, "<ESC> Anula ficha    <F1> Ayuda Proveedores                        <F10> Acaba");
  }
  ui::CLEAR_GETS(s);
  screen.set_color(s.palette(5, "N/W"));
  for (const Shown& f : kShown) screen.write(f.row, f.col, shown_text(scr.x[f.name]));
  ui::Validation reference;
  if (edit) {
    reference = [&s, &scr](const base::Value& v, bool) {
      return VART_REF1(s, scr, v.text_or_empty());
    };
  }
  ui::GET(s, 3, 22, scr.x, "XREFEREN", "@!", std::move(reference));
  ui::GET(s, 4, 16, scr.x, "XDESCRIP");
  ui::GET(s, 6, 16, scr.x, "XUBICACION");
  supplier_field(s, scr, 7, "XPROVEE_1", edit);
  supplier_field(s, scr, 8, "XPROVEE_2", edit);
  ui::GET(s, 11, 15, scr.x, "XPRECIO1", "9999999.99");
  ui::GET(s, 11, 35, scr.x, "XPRECIO2", "9999999.99");
  ui::GET(s, 11, 55, scr.x, "XPRECIO3", "9999999.99");
  ui::GET(s, 12, 15, scr.x, "XPRECOM1", "9999999.99");
  ui::GET(s, 12, 35, scr.x, "XPRECOM2", "9999999.99");
  ui::GET(s, 12, 55, scr.x, "XPRECOM3", "9999999.99");
  ui::GET(s, 13, 17, scr.x, "XSTOCKMI", "99999999");
  ui::GET(s, 13, 37, scr.x, "XUNIDAD");
  if (edit) {
    ui::FUNCION(s, {1, 10});
    ui::READ(s);
    ui::FUNCION(s);
    scr.P_TECLA = ui::ULTIMATEC(s);
  } else {
    ui::CLEAR_GETS(s);
  }
  table::WorkArea& a = select_area(s);
  a.set_order(scr.INDICE);
  a.go_to(scr.NUMREC);
}

void GRB_ARTI(ui::Session& s, ArticleScreen& scr) {
  table::WorkArea& a = select_area(s);
  for (const char* name : kWritten) a.put(name, scr.x[std::string("X") + name]);
  s.tables().commit_all();
}

void BOR_ARTI(ui::Session& s, ArticleScreen& scr) {
  const int n = s.g.S_MAXNIVEL;
  scr.x.set("XREFEREN", base::space(kRefWidth));
  scr.x.set("XDESCRIP", base::space(kDescWidth));
  scr.x.set("XPROVEE_1", base::space(n));
  scr.x.set("XPROVEE_2", base::space(n));
  scr.x.set("XDESPRO_1", base::space(30));
  scr.x.set("XDESPRO_2", base::space(30));
  scr.x.set("XUBICACION", base::space(field_width(s, "UBICACION")));
  scr.x.set("XUNIDAD", base::space(10));
  for (const char* name : {"XPRECIO1", "XPRECIO2", "XPRECIO3", "XPRECOM1", "XPRECOM2",
                           "XPRECOM3", "XSTOCKMI", "XINICIAL", "XENTRADAS", "XSALIDAS",
                           "XSTOCKREAL", "XPENDENT", "XPENDSAL", "XVALENT", "XVALSAL",
                           "XSTOCKPREV"}) {
    scr.x.set(name, 0.0);
  }
  scr.x.set("XFECHA", base::Date{});
  scr.NUEVO = true;
}

void DEL_ARTI(ui::Session& s, ArticleScreen& scr) {
  ui::RoutineFrame frame(s, "DEL_ARTI");
  std::vector<std::string> question;
  if (ARTTIENEMO(s, scr.x["XREFEREN"].text_or_empty())) {
    question.push_back("El artículo tiene movimientos."_cp);
  }
  question.push_back("Confirme baja (S/N)");
  if (ui::CONFIRMA(s, question, "SN") != "S") return;
  table::WorkArea& a = select_area(s);
  if (a.eof() || !data::RED_LOCK(s, true)) return;
  a.delete_record();
  s.tables().commit_all();
  a.skip(1);
  if (a.eof()) a.go_bottom();
}

bool BUS_ARTI(ui::Session& s, ArticleScreen& scr) {
  ui::RoutineFrame frame(s, "BUS_ARTI");
  select_area(s);
  return ui::ACT_BROW(s, scr.INDICE, "referen", "descrip", "REFERENCIA       DESCRIPCION", 1, 2)
      .shown;
}

bool VART_REF1(ui::Session& s, ArticleScreen& scr, std::string_view reference) {
  if (base::alltrim(reference).empty()) {
    return ui::ZOLERRORB(s, "El código de referencia no puede estar en blanco"_cp);
  }
  table::WorkArea& a = select_area(s);
  a.set_order(1);
  if (!a.seek(reference)) return true;
  if (!scr.NUEVO && a.recno() == scr.NUMREC) return true;
  return ui::ZOLERRORB(s, "El código de referencia está duplicado."_cp);
}

bool ARTTIENEMO(ui::Session& s, std::string_view reference) {
  ui::SelectedAreaGuard back(s);
  table::WorkArea& lines = masters::select_area(s, kLines);
  OrderGuard order(lines);
  lines.set_order(2);
  return lines.seek(reference);
}

void CON_ARTI(ui::Session& s, ArticleScreen& scr) {
  ui::RoutineFrame frame(s, "CON_ARTI");
  PAN_ARTI(s);
  for (;;) {
    select_area(s);
    scr.NUEVO = false;
    LEE_ARTI(s, scr);
    GET_ARTI(s, scr, false);
    show_command_help(s);
    scr.ULTTECLA = command_key(s);
    bool batch = false;
    switch (scr.ULTTECLA) {
      case console::key::kPgUp:
        ANT_CONT(s);
        break;
      case console::key::kPgDn:
        SIG_CONT(s);
        break;
      case console::key::kF2:
        LIS_ARTI(s);
        batch = true;
        break;
      case console::key::kF3:
        BOR_ARTI(s, scr);
        PAN_ARTI(s);
        scr.NUEVO = true;
        GET_ARTI(s, scr, true);
        if (scr.P_TECLA != kEsc &&
            ui::CONFIRMA(s, "Confirme nuevo artículo (S/N)"_cp, "SN") == "S") {
          select_area(s);
          data::LOCK_APPEN(s, true);
          GRB_ARTI(s, scr);
        }
        scr.NUEVO = false;
        break;
      case console::key::kEnter:
        if (!select_area(s).eof()) {
          scr.NUEVO = false;
          GET_ARTI(s, scr, true);
          if (scr.P_TECLA != kEsc) GRB_ARTI(s, scr);
        }
        break;
      case console::key::kF4:
        select_area(s);
        DEL_ARTI(s, scr);
        break;
      case console::key::kF7:
        BUS_ARTI(s, scr);
        PAN_ARTI(s);
        break;
      case console::key::kF8:
        PRE_ARTI(s, scr);
        batch = true;
        break;
      case console::key::kF9:
        AJU_ALMA(s, scr);
        batch = true;
        break;
      case console::key::kF5:
        AJU_UNO(s);
        batch = true;
        break;
      case console::key::kF10:
        return;
      default:
        break;
    }
    if (batch) {
      select_area(s).go_to(scr.NUMREC);
      PAN_ARTI(s);
    }
  }
}

// --- batch operations ----------------------------------------------------------------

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
  return read_parameters(s);
}

int AJUEJEC(ui::Session& s, const ArticleRange& range, const PriceUpdate& prices) {
  ui::RoutineFrame frame(s, "AJUEJEC");
  const double factor = 1 + prices.XINCREMEN.number_or_zero() / 100;
  const int decimals = static_cast<int>(prices.P_DECIM.number_or_zero());
  const std::string which = prices.P_PRECIOS.text_or_empty();
  std::vector<int> fields;
  table::WorkArea& a = start_range(s, range);
  for (const char* name : {"PRECIO1", "PRECIO2", "PRECIO3"}) {
    if (which.find(name[6]) != std::string::npos) fields.push_back(a.field_index(name));
  }
  int changed = 0;
  while (!a.eof() && in_range(s, range)) {
    s.screen().write(0, 55, a.get("REFEREN").text_or_empty());
    if (esc_waiting(s)) break;
    for (int f : fields) a.put(f, base::round(a.get(f).number_or_zero() * factor, decimals));
    ++changed;
    a.skip(1);
  }
  // The changed prices reach the disk whether the update ran to the end or was stopped.
  s.tables().commit_all();
  return changed;
}

long AJU_ARTI(ui::Session& s, std::string_view reference) {
  ui::PRINTMENS(s, "Ajustando datos de almacén ... Registro #"_cp);
  long read = 0;
  const ArticleFigures f = figures_from_lines(s, reference, [&](uint32_t recno) {
    ++read;
    s.screen().write(0, 43, base::transform_number(recno, "999999"));
  });
  put_figures(select_area(s), f);
  return read;
}

void AJU_UNO(ui::Session& s) {
  ui::RoutineFrame frame(s, "AJU_UNO");
  table::WorkArea& a = select_area(s);
  if (a.eof()) return;
  AJU_ARTI(s, a.get("REFEREN").text_or_empty());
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
  table::WorkArea& a = start_range(s, range);
  long read = 0;
  while (!a.eof() && in_range(s, range)) {
    if (esc_waiting(s)) break;
    const std::string reference = a.get("REFEREN").text_or_empty();
    s.screen().write(0, 51, reference);
    read += AJU_ARTI(s, reference);
    select_area(s).skip(1);
  }
  return read;
}

}  // namespace masters
