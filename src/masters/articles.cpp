// The article screen.  Tables: ARTIC (area 33), CLIENTES (area 6, supplier names), DESGLOSE
// (area 37, the movement lines, read only).  Owns the edit buffer
// XREFEREN ... XSTOCKPREV and NUEVO, NUMREC, INDICE, ULTTECLA (ArticleScreen).

#include "masters/articles.h"

#include <array>
#include <vector>

#include "data/catalogue.h"
#include "data/open_tables.h"
#include "masters/article_batches.h"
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
#include "ui/saving.h"
#include "ui/session.h"

namespace masters {
namespace {

using namespace base::literals;
using console::key::kEsc;
using data::ArticRecord;
using R = data::ArticRecord;
using W = ArticleWork;

constexpr int kArea = data::kAreaArtic;
constexpr int kLines = data::kAreaDesglose;
// Twelve columns with two decimals, so 99 is shown as "       99.00" and a shorter number blanks
// the digits left by a longer one.
constexpr const char* kStatsPicture = "999999999.99";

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

// Each field of ARTIC and its buffer.
struct Buffer {
  // A pointer to member, applied to a buffer as scr.x.*b.x, so one table row serves both the loop
  // that loads and the loop that saves.
  base::Value W::*x;
  data::Member<R> field;
};
// The supplier names and XSTOCKPREV have no row here because ARTIC has no field for them. Whoever
// calls load() must set those three itself.
const std::array<Buffer, 22> kBuffers = {{
    {&W::XREFEREN, &R::REFEREN},   {&W::XDESCRIP, &R::DESCRIP},   {&W::XPROVEE_1, &R::PROVEE_1},
    {&W::XPROVEE_2, &R::PROVEE_2}, {&W::XUBICACION, &R::UBICACION}, {&W::XUNIDAD, &R::UNIDAD},
    {&W::XPRECIO1, &R::PRECIO1},   {&W::XPRECIO2, &R::PRECIO2},   {&W::XPRECIO3, &R::PRECIO3},
    {&W::XPRECOM1, &R::PRECOM1},   {&W::XPRECOM2, &R::PRECOM2},   {&W::XPRECOM3, &R::PRECOM3},
    {&W::XSTOCKMI, &R::STOCKMI},   {&W::XSTOCKREAL, &R::STOCKREAL}, {&W::XENTRADAS, &R::ENTRADAS},
    {&W::XSALIDAS, &R::SALIDAS},   {&W::XVALENT, &R::VALENT},     {&W::XVALSAL, &R::VALSAL},
    {&W::XPENDENT, &R::PENDENT},   {&W::XPENDSAL, &R::PENDSAL},   {&W::XINICIAL, &R::INICIAL},
    {&W::XFECHA, &R::FECHA},
}};

struct Shown {
  int row, col;
  base::Value W::*x;
};

// The values shown and never typed.
const std::array<Shown, 10> kShown = {{
    {7, 26, &W::XDESPRO_1},   {8, 26, &W::XDESPRO_2}, {16, 22, &W::XFECHA},
    {16, 55, &W::XINICIAL},   {17, 22, &W::XENTRADAS}, {17, 55, &W::XSALIDAS},
    {19, 26, &W::XSTOCKREAL}, {20, 22, &W::XPENDENT},  {20, 55, &W::XPENDSAL},
    {21, 26, &W::XSTOCKPREV},
}};

// The typed fields, which GRB_ARTI writes (never the statistics).
const std::array<Buffer, 13> kWritten = {{
    {&W::XREFEREN, &R::REFEREN}, {&W::XDESCRIP, &R::DESCRIP},     {&W::XPROVEE_1, &R::PROVEE_1},
    {&W::XPROVEE_2, &R::PROVEE_2}, {&W::XSTOCKMI, &R::STOCKMI},   {&W::XPRECIO1, &R::PRECIO1},
    {&W::XPRECIO2, &R::PRECIO2}, {&W::XPRECIO3, &R::PRECIO3},     {&W::XPRECOM1, &R::PRECOM1},
    {&W::XPRECOM2, &R::PRECOM2}, {&W::XPRECOM3, &R::PRECOM3},     {&W::XUBICACION, &R::UBICACION},
    {&W::XUNIDAD, &R::UNIDAD},
}};

// A supplier code: its first S_MAXNIVEL characters.
std::string entity_code(const ui::Session& s, std::string_view cuenta) {
  // The cut and the padding together give exactly S_MAXNIVEL characters: with S_MAXNIVEL at 7, a
  // blank code becomes seven spaces and "4000001" stays as it is.
  return base::padr(base::left(cuenta, s.g.S_MAXNIVEL), s.g.S_MAXNIVEL);
}

void show_command_help(ui::Session& s) {
  ui::BORFINAL(s);
  s.screen().write(23, 0, "<Av.Pág>/<Re.Pág> Ficha Sig/Ant  <Intro> Editar  <F2> Listados  <F3> Altas"_cp);
  s.screen().write(24, 0, " <F4> Bajas  <F5> Ajuste <F7> Buscar <F8> Precios  <F9> Estadística  <F10> Fin"_cp);
  ui::PRINTMENS(s, "Pulse la función deseada. <F10> vuelve al menú principal"_cp);
}

// A value that holds no number counts as 0, and the result may be negative. With 7 in stock, 0
// still to receive and 4 still to send, the expected stock is 7 + 0 - 4 = 3.
void expected_stock(ArticleScreen& scr) {
  scr.x.XSTOCKPREV = base::Value(scr.x.XSTOCKREAL.number_or_zero() +
                                 scr.x.XPENDENT.number_or_zero() -
                                 scr.x.XPENDSAL.number_or_zero());
}

// The buffer from `record` (the names of its suppliers too).
void load(ui::Session& s, ArticleScreen& scr, const ArticRecord& record) {
  for (const Buffer& b : kBuffers) scr.x.*b.x = data::value_of(record, b.field);
  // These two lines must follow the loop, which has just copied the supplier fields at their full
  // width.
  scr.x.XPROVEE_1 = entity_code(s, record.PROVEE_1);
  scr.x.XPROVEE_2 = entity_code(s, record.PROVEE_2);
}

// The picture is applied to numbers alone. A date goes through dtoc, so an empty one still fills
// its place with "  -  -  ".
std::string shown_text(const base::Value& v) {
  if (v.is_number()) return base::transform_number(v.number(), kStatsPicture);
  if (v.is_date()) return base::dtoc(v.date());
  return v.text_or_empty();
}

// A supplier code on row `row`: blank, or a supplier on file; its name shown beside it.
bool valid_supplier(ui::Session& s, const base::Value& code, int row) {
  EntityCheck supplier;
  // The code must belong to the supplier group: a customer's code such as "4300001" is refused
  // even though it is on file.
  supplier.group = s.g.S_GRPPROV;
  supplier.row = row;
  // The same column where kShown puts XDESPRO_1 and XDESPRO_2, so the name found while typing
  // replaces the one loaded with the article.
  supplier.column = 26;
  supplier.allow_blank = true;
  return VENTIDAD(s, code.text_or_empty(), supplier);
}

void supplier_field(ui::Session& s, ArticleScreen& scr, int row, base::Value W::*x,
                    const char* name, bool edit) {
  // Left empty when the form is just displayed, so showing a stored code does not check it.
  ui::Validation valid;
  if (edit) {
    // `row` is captured by value because the check runs later, inside READ, when this function has
    // already returned. The session outlives the form and can be held by reference.
    valid = [&s, row](const base::Value& v, bool) { return valid_supplier(s, v, row); };
  }
  ui::GET(s, row, 16, scr.x.*x, name, "@!", std::move(valid));
}

// The form until it is abandoned (false) or its article is saved: a value refused again, or a
// write that fails, brings the form back with what was typed.  A new article is saved only
// after "Confirme nuevo artículo (S/N)" is answered "S".
bool edit_until_saved(ui::Session& s, ArticleScreen& scr) {
  for (;;) {
    GET_ARTI(s, scr, true);
    // Esc is tested before the checks, so an abandoned form raises no complaint about what it
    // holds.
    if (scr.P_TECLA == kEsc) return false;
    if (!VAL_ARTI(s, scr)) continue;
    // The question comes after the checks, so it is put for data that has passed them. An answer
    // other than "S" gives up the whole addition and does not return to the form.
    if (scr.NUEVO && ui::CONFIRMA(s, "Confirme nuevo artículo (S/N)"_cp, "SN") != "S") {
      return false;
    }
    if (GRB_ARTI(s, scr)) return true;
  }
}

}  // namespace

void ACT_ARTI(ui::Session& s) {
  ui::RoutineFrame frame(s, "ACT_ARTI");
  ArticleScreen scr;
  table::WorkArea& a = s.tables().select(kArea);
  a.set_order(1);
  // The area may have been left past its last record by earlier work.
  if (a.eof()) a.go_top();
  scr.NUMREC = a.recno();
  scr.INDICE = 1;
  CON_ARTI(s, scr);
}

// Draws just the fixed parts: frame, title, labels and headings. The values are put on top by
// GET_ARTI, so a command that covers the screen must be followed by both.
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
  table::WorkArea& a = s.tables().select(kArea);
  // Noted before the supplier lookups, so that the last line can come back to this article.
  scr.NUMREC = a.recno();
  load(s, scr, data::read<ArticRecord>(a));
  // Padded to a fixed 30 columns so that a short or blank name wipes out the longer name of the
  // article shown before.
  scr.x.XDESPRO_1 = base::padr(FENTIDAD(s, scr.x.XPROVEE_1.text()), 30);
  scr.x.XDESPRO_2 = base::padr(FENTIDAD(s, scr.x.XPROVEE_2.text()), 30);
  expected_stock(scr);
  // The names come from another table. Selecting area 33 again and going to NUMREC leaves the
  // caller on the article just read.
  s.tables().select(kArea).go_to(scr.NUMREC);
}

void GET_ARTI(ui::Session& s, ArticleScreen& scr, bool edit) {
  ui::RoutineFrame frame(s, "GET_ARTI");
  console::Screen& screen = s.screen();
  if (edit) {
    ui::PRINTMENS(s, "Edite los datos del artículo. Pulse <F10> para terminar."_cp);
    ui::BORFINAL(s);
    screen.write(24, 0, "<ESC> Anula ficha    <F1> Ayuda Proveedores                        <F10> Acaba");
  }
  // Drops fields still pending from an earlier form, which the READ below would otherwise run too.
  ui::CLEAR_GETS(s);
  screen.set_color(s.palette(5, "N/W"));
  // Written straight to the screen instead of through GET, so the cursor never enters these
  // values.
  for (const Shown& f : kShown) screen.write(f.row, f.col, shown_text(scr.x.*f.x));
  ui::Validation reference;
  if (edit) {
    reference = [&s, &scr](const base::Value& v, bool) {
      return VART_REF1(s, scr, v.text_or_empty());
    };
  }
  // The "@!" picture turns what is typed into capitals: "cla-40" is stored as "CLA-40".
  ui::GET(s, 3, 22, scr.x.XREFEREN, "XREFEREN", "@!", std::move(reference));
  ui::GET(s, 4, 16, scr.x.XDESCRIP, "XDESCRIP");
  ui::GET(s, 6, 16, scr.x.XUBICACION, "XUBICACION");
  supplier_field(s, scr, 7, &W::XPROVEE_1, "XPROVEE_1", edit);
  supplier_field(s, scr, 8, &W::XPROVEE_2, "XPROVEE_2", edit);
  ui::GET(s, 11, 15, scr.x.XPRECIO1, "XPRECIO1", "9999999.99");
  ui::GET(s, 11, 35, scr.x.XPRECIO2, "XPRECIO2", "9999999.99");
  ui::GET(s, 11, 55, scr.x.XPRECIO3, "XPRECIO3", "9999999.99");
  ui::GET(s, 12, 15, scr.x.XPRECOM1, "XPRECOM1", "9999999.99");
  ui::GET(s, 12, 35, scr.x.XPRECOM2, "XPRECOM2", "9999999.99");
  ui::GET(s, 12, 55, scr.x.XPRECOM3, "XPRECOM3", "9999999.99");
  ui::GET(s, 13, 17, scr.x.XSTOCKMI, "XSTOCKMI", "99999999");
  ui::GET(s, 13, 37, scr.x.XUNIDAD, "XUNIDAD");
  if (edit) {
    // F1 and F10 are enabled for the length of the READ and the setting is cleared right after it,
    // so it does not reach the command loop.
    ui::FUNCION(s, {1, 10});
    ui::READ(s);
    ui::FUNCION(s);
    // Taken at once after the READ; edit_until_saved decides from it whether the form was
    // abandoned.
    scr.P_TECLA = ui::ULTIMATEC(s);
  } else {
    // The fields have been painted by now. Discarding them keeps a later READ from opening them
    // for typing.
    ui::CLEAR_GETS(s);
  }
  table::WorkArea& a = s.tables().select(kArea);
  // The reference check changes the order to 1 and seeks, which moves the record. Restoring both
  // here keeps PgUp and PgDn going from the article shown, and lets an abandoned addition return
  // to it.
  a.set_order(scr.INDICE);
  a.go_to(scr.NUMREC);
}

bool VAL_ARTI(ui::Session& s, ArticleScreen& scr) {
  ui::RoutineFrame frame(s, "VAL_ARTI");
  // VART_REF1 changes the order and the record of area 33; the guard undoes that before the save
  // or the next turn of the form.
  table::AreaGuard back(s.tables(), *s.tables().area(kArea));
  // The form can be ended from a field before a supplier, or after a supplier was refused
  // and left upwards: what the fields' checks refuse is refused here again.
  return VART_REF1(s, scr, scr.x.XREFEREN.text_or_empty()) &&
         valid_supplier(s, scr.x.XPROVEE_1, 7) && valid_supplier(s, scr.x.XPROVEE_2, 8);
}

bool GRB_ARTI(ui::Session& s, ArticleScreen& scr) {
  return ui::save_record(s, [&] {
    table::WorkArea& a = s.tables().select(kArea);
    ArticRecord record = data::blank_record<ArticRecord>();
    if (!scr.NUEVO) {
      // The record on file is the starting point, not the buffer. Fields outside kWritten, such as
      // STOCKREAL, therefore keep what is stored now, even if document lines changed them while
      // the form was open.
      a.go_to(scr.NUMREC);
      data::read(a, record);
    }
    for (const Buffer& b : kWritten) data::set_value(record, b.field, scr.x.*b.x);
    if (scr.NUEVO) {
      // Leaves area 33 on the new record, which is how the command loop comes to show the article
      // just added.
      data::append(a, record);
    } else {
      data::write(a, record);
    }
  });
}

void BOR_ARTI(ui::Session& s, ArticleScreen& scr) {
  // Loading a blank record, instead of clearing values one by one, gives each buffer the type of
  // its field, so the form's pictures still apply.
  load(s, scr, data::blank_record<ArticRecord>());
  scr.x.XDESPRO_1 = base::space(30);
  scr.x.XDESPRO_2 = base::space(30);
  scr.x.XSTOCKPREV = base::Value(0.0);
  scr.NUEVO = true;
}

void DEL_ARTI(ui::Session& s, ArticleScreen& scr) {
  ui::RoutineFrame frame(s, "DEL_ARTI");
  std::vector<std::string> question;
  // Movements just add a warning line to the question. They do not prevent the deletion, and the
  // lines themselves stay in DESGLOSE.
  if (ARTTIENEMO(s, scr.x.XREFEREN.text_or_empty())) {
    question.push_back("El artículo tiene movimientos."_cp);
  }
  question.push_back("Confirme baja (S/N)");
  if (ui::CONFIRMA(s, question, "SN") != "S") return;
  table::WorkArea& a = s.tables().select(kArea);
  if (a.eof()) return;
  data::RED_LOCK(s, true);
  // When the deletion fails the record is still there, so the position is not moved.
  if (!ui::save_record(s, [&] { a.delete_record(); })) return;
  // Steps from the deleted article to the next one in the current order. After deleting the last
  // there is no next, so the new last is shown: deleting TOR-M6 leaves BRO-6 on screen.
  a.skip(1);
  if (a.eof()) a.go_bottom();
}

bool BUS_ARTI(ui::Session& s, ArticleScreen& scr) {
  ui::RoutineFrame frame(s, "BUS_ARTI");
  s.tables().select(kArea);
  return ui::ACT_BROW(s, scr.INDICE, data::columns::kArticleReference,
                      data::columns::kArticleDescription, "REFERENCIA       DESCRIPCION", 1, 2)
      .shown;
}

bool VART_REF1(ui::Session& s, ArticleScreen& scr, std::string_view reference) {
  if (base::alltrim(reference).empty()) {
    return ui::ZOLERRORB(s, "El código de referencia no puede estar en blanco"_cp);
  }
  table::WorkArea& a = s.tables().select(kArea);
  // The seek needs the reference order, and the screen may be working in the order by description.
  // The order and position are not put back here: GET_ARTI and VAL_ARTI do that.
  a.set_order(1);
  if (!a.seek(reference)) return true;
  // Finding the article being edited is no duplicate. NUEVO must be tested too, because during an
  // addition NUMREC still names the article shown before F3, and repeating its reference would
  // otherwise pass.
  if (!scr.NUEVO && a.recno() == scr.NUMREC) return true;
  return ui::ZOLERRORB(s, "El código de referencia está duplicado."_cp);
}

bool ARTTIENEMO(ui::Session& s, std::string_view reference) {
  // Two guards for two things: this one puts back the selected area, the one below the order and
  // position of the movement lines.
  table::AreaGuard selection(s.tables());
  table::WorkArea& lines = s.tables().select(kLines);
  table::AreaGuard place(s.tables(), lines);
  lines.set_order(2);
  // The reference is expected padded to its field width: "BRO" filled out to 15 characters does
  // not match a line of "BRO-6".
  return lines.seek(reference);
}

void CON_ARTI(ui::Session& s, ArticleScreen& scr) {
  ui::RoutineFrame frame(s, "CON_ARTI");
  PAN_ARTI(s);
  // Each turn reads and paints whatever record area 33 is on, so a command needs only to leave the
  // area on the article to show next.
  for (;;) {
    s.tables().select(kArea);
    scr.NUEVO = false;
    LEE_ARTI(s, scr);
    GET_ARTI(s, scr, false);
    show_command_help(s);
    scr.ULTTECLA = command_key(s);
    // Set by the commands that run other routines over the tables and the screen; the position and
    // the labels are then restored below the switch.
    bool batch = false;
    switch (scr.ULTTECLA) {
      case console::key::kPgUp:
        ANT_CONT(s);
        break;
      case console::key::kPgDn:
        SIG_CONT(s);
        break;
      case console::key::kF2:
        s.run_routine("LIS_ARTI");
        batch = true;
        break;
      case console::key::kF3:
        BOR_ARTI(s, scr);
        PAN_ARTI(s);
        scr.NUEVO = true;
        // The result is not needed: after a save the area is on the new record, and after an
        // abandoned form GET_ARTI has already gone back to NUMREC.
        edit_until_saved(s, scr);
        scr.NUEVO = false;
        break;
      case console::key::kEnter:
        // Past the end there is no record for GRB_ARTI to write to, so Enter does nothing.
        if (!s.tables().select(kArea).eof()) {
          scr.NUEVO = false;
          edit_until_saved(s, scr);
        }
        break;
      case console::key::kF4:
        s.tables().select(kArea);
        DEL_ARTI(s, scr);
        break;
      case console::key::kF7:
        BUS_ARTI(s, scr);
        // The browser has covered the labels. The record it ends on is kept and becomes the
        // article shown.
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
      // NUMREC was set by LEE_ARTI in this same turn, so the article shown before the command
      // returns, read afresh with its new prices or statistics. The order is set again by the next
      // GET_ARTI.
      s.tables().select(kArea).go_to(scr.NUMREC);
      PAN_ARTI(s);
    }
  }
}

}  // namespace masters
