// The delivery-note screen.  Tables: ALBARAN (area 34), DESGLOSE (37) through dtemp (38),
// CLIENTES (6), ARTIC (33).  Owns the document working set of one run (DocumentWork: XSERIE
// ... P_SUBPAN) and keeps the last note shown per kind in Session::documents.

#include "sales/delivery_notes.h"

#include <array>
#include <cmath>

#include "data/catalogue.h"
#include "data/open_tables.h"
#include "masters/lookups.h"
#include "masters/screen_support.h"
#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "platform/console/keyboard.h"
#include "platform/table/workarea.h"
#include "printing/formats.h"
#include "printing/print_device.h"
#include "printing/printers.h"
#include "sales/amounts_in_words.h"
#include "sales/document_totals_row.h"
#include "sales/stock_effect.h"
#include "ui/browser.h"
#include "ui/call_stack.h"
#include "ui/dialogs.h"
#include "ui/form_reader.h"
#include "ui/keys.h"
#include "ui/kit.h"
#include "ui/seek.h"
#include "ui/session.h"
#include "ui/text_utils.h"
#include "ui/widgets.h"

namespace sales {
namespace {

using namespace base::literals;
namespace key = console::key;

table::WorkArea& albaran(ui::Session& s) {
  s.tables().select(data::kAreaAlbaran);
  return s.tables().current();
}

table::WorkArea& clientes(ui::Session& s) {
  table::WorkArea& a = *s.tables().area(data::kAreaClientes);
  a.set_order(1);
  return a;
}

bool blank(const base::Value& v) { return base::rtrim(v.text_or_empty()).empty(); }

std::string account_key(std::string_view account) { return base::padr(account, 8); }

// Writes `text` in the data colour (entry 5).
void show_data(ui::Session& s, int row, int col, std::string_view text) {
  ui::ColorGuard colour(s.screen());
  s.screen().set_color(s.palette(5, "N/W"));
  s.screen().write(row, col, text);
}

void show_command_help(ui::Session& s) {
  ui::BORFINAL(s);
  s.screen().write(
      23, 0, "<RePág>/<AvPág> Ficha Ant/Sig  <Intro> Editar <F2> Listados <F3> Altas "_cp);
  s.screen().write(24, 0, "<F4> Bajas      <F7> Buscar     <F8> Imprimir       <F10> Fin");
  ui::PRINTMENS(s, "Pulse la función deseada. <F10> vuelve al menú principal"_cp);
}

// The key of document `number` of series `series` of the working set's kind in order 1.
std::string number_key(const DocumentWork& doc, std::string_view series, double number) {
  return document_key(doc.XTIPOALB, series, number);
}

// Seeks `key` in order 1 and puts the order INDICE back; true when found.
bool seek_number(ui::Session& s, const DocumentWork& doc, const std::string& key) {
  table::WorkArea& a = albaran(s);
  a.set_order(1);
  const bool found = a.seek(key);
  a.set_order(doc.INDICE);
  return found;
}

// The header fields into the working set's numbers and the edited copies.
void totals_from(table::WorkArea& a, DocumentWork& doc) {
  doc.totals.XTOTAL = a.get("TOTAL").number_or_zero();
  doc.totals.XBRUTO = a.get("BRUTO").number_or_zero();
  doc.totals.XPIVA = a.get("PIVA").number_or_zero();
  doc.totals.XPREC = a.get("PREC").number_or_zero();
  doc.totals.XDTO = a.get("DTO").number_or_zero();
  doc.show_percentages();
}

}  // namespace

// --- navigation ----------------------------------------------------------------------------

bool FINALB(ui::Session& s, const DocumentWork& doc) {
  table::WorkArea& a = s.tables().current();
  return a.eof() || a.get("TIPOALB").text_or_empty() != doc.XTIPOALB;
}

bool BOFALB(ui::Session& s, const DocumentWork& doc) {
  table::WorkArea& a = s.tables().current();
  return a.bof() || a.get("TIPOALB").text_or_empty() != doc.XTIPOALB;
}

bool TOPALB(ui::Session& s, const DocumentWork& doc) {
  s.tables().current().seek(doc.XTIPOALB);
  return true;
}

bool BOTALB(ui::Session& s, const DocumentWork& doc) {
  table::WorkArea& a = s.tables().current();
  a.seek(ui::SIGCOD(doc.XTIPOALB), true);
  a.skip(-1);
  if (a.eof() || a.get("TIPOALB").text_or_empty() != doc.XTIPOALB) a.seek(doc.XTIPOALB);
  return true;
}

bool SIG_ALBA(ui::Session& s, const DocumentWork& doc) {
  s.tables().current().skip(1);
  if (FINALB(s, doc)) BOTALB(s, doc);
  return true;
}

bool ANT_ALBA(ui::Session& s, const DocumentWork& doc) {
  s.tables().current().skip(-1);
  if (BOFALB(s, doc)) TOPALB(s, doc);
  return true;
}

bool DELEALB(ui::Session& s) {
  table::WorkArea& a = s.tables().current();
  a.delete_record();
  a.skip(1);
  return true;
}

// --- checks --------------------------------------------------------------------------------

bool VSER_ALB(ui::Session& s, DocumentWork& doc) {
  table::WorkArea& a = albaran(s);
  if (doc.numalb() != 0) {
    const bool found = seek_number(s, doc, number_key(doc, doc.serie(), doc.numalb()));
    const uint32_t at = a.recno();
    if (found && doc.NUEVO) {
      doc.XNUMALB = base::Value(0.0);
      ui::ERROR(s, "Número repetido"_cp);
      ui::RETURNPROC(s);
      return false;
    }
    if (!doc.NUEVO) {
      a.go_to(doc.NUMREC);
      if (found && at != doc.NUMREC) {
        doc.XNUMALB = base::Value(a.get("NUMALB").number_or_zero());
        doc.XSERIE = base::Value(base::padr(a.get("SERIE").text_or_empty(), 1));
        ui::ERROR(s, "Número repetido"_cp);
        ui::RETURNPROC(s);
        return false;
      }
    }
    return true;
  }
  if (doc.NUEVO) {
    a.set_order(1);
    a.seek(doc.XTIPOALB + base::padr(doc.serie(), 1) + "99999999", true);
    a.skip(-1);
    const bool same = !a.eof() && a.get("TIPOALB").text_or_empty() == doc.XTIPOALB &&
                      a.get("SERIE").text_or_empty() == base::padr(doc.serie(), 1);
    doc.XNUMALB = base::Value(same ? a.get("NUMALB").number_or_zero() + 1 : 1.0);
    a.set_order(doc.INDICE);
  }
  return true;
}

bool VNUM_ALB(ui::Session& s, DocumentWork& doc) {
  if (doc.numalb() == 0) return ui::ZOLERRORB(s, "El número no puede ser nulo"_cp);
  const bool found = seek_number(s, doc, number_key(doc, doc.serie(), doc.numalb()));
  if (found && (doc.NUEVO || albaran(s).recno() != doc.NUMREC)) {
    return ui::ZOLERRORB(s, "El Número está repetido"_cp);
  }
  return true;
}

bool VAL_ALBA(ui::Session& s, DocumentWork& doc) {
  if (doc.numalb() == 0) return ui::ZOLERRORB(s, "El número no puede ser nulo"_cp);
  const bool needs_account = doc.XTIPOALB == kSupplierNote || doc.XTIPOALB == kCustomerNote ||
                             doc.XTIPOALB == kInvoice;
  if (needs_account && blank(doc.XCUENTA)) {
    return ui::ZOLERRORB(s, "El código de entidad no puede estar en blanco"_cp);
  }
  return true;
}

bool VENT_ALB(ui::Session& s, DocumentWork& doc, std::string_view code, bool check,
              std::string_view group, int column, int row) {
  masters::EntityCheck options;
  options.check = check;
  options.group = std::string(group);
  if (!masters::VENTIDAD(s, code, options)) return false;
  table::WorkArea& c = clientes(s);
  c.seek(code);
  doc.XNOMCLI = base::padr(c.get("NOMBRE").text_or_empty(), 35);
  doc.XFORMPAGO = c.get("FORMPAGO").text_or_empty();
  doc.XDIA1 = c.get("DPAGO_1").number_or_zero();
  doc.XDIA2 = c.get("DPAGO_2").number_or_zero();
  doc.XDTOLINEA = c.get("DTOLINEA").number_or_zero();
  doc.XDTOPIE = c.get("DTOPIE").number_or_zero();
  doc.P_DTOCLI = doc.XDTOLINEA;
  if (doc.XTIPOALB == kInvoice) {
    const std::array<const char*, 4> shares = {"PCONTADO", "P30DIAS", "P60DIAS", "P90DIAS"};
    for (std::size_t k = 0; k < shares.size(); ++k)
      doc.instalments[k] = {static_cast<int>(30 * k), c.get(shares[k]).number_or_zero()};
    if (doc.NUEVO || doc.totals.XDTO == 0) doc.totals.XDTO = c.get("DTOFAC").number_or_zero();
  } else if (doc.NUEVO) {
    doc.totals.XDTO = doc.XDTOPIE;
  }
  doc.XDTO = base::Value(doc.totals.XDTO);
  show_data(s, row, column, doc.XNOMCLI);
  return true;
}

// --- the screen ------------------------------------------------------------------------------

void ACT_PPRO(ui::Session& s) {
  ui::RoutineFrame frame(s, "ACT_PPRO");
  delivery_note_screen(s, kSupplierNote);
}

void ACT_PCLI(ui::Session& s) {
  ui::RoutineFrame frame(s, "ACT_PCLI");
  delivery_note_screen(s, kCustomerNote);
}

void delivery_note_screen(ui::Session& s, std::string_view kind) {
  DocumentWork doc;
  doc.XTIPOALB = std::string(kind);
  const bool supplier = kind == kSupplierNote;
  doc.P_GRP = supplier ? s.g.S_GRPPROV : s.g.S_GRPCLIE;
  doc.P_TITULO = supplier ? "ALBARANES DE PROVEEDOR" : "ALBARANES DE CLIENTES";
  doc.P_SUBPAN = 1;
  table::WorkArea& a = albaran(s);
  a.set_order(1);
  doc.INDICE = 1;
  doc.NUMREC = a.recno();
  const auto remembered = s.documents.last_record.find(kind);
  const uint32_t last = remembered == s.documents.last_record.end() ? 0 : remembered->second;
  a.go_to(last);
  // A note deleted since it was shown is not gone back to.
  if (last == 0 || a.eof() || a.deleted() || FINALB(s, doc)) a.seek(doc.XTIPOALB);
  CON_PCLI(s, doc);
  albaran(s);
}

void PAN_PCLI(ui::Session& s, const DocumentWork& doc) {
  console::Screen& screen = s.screen();
  ui::ColorGuard colour(screen);
  screen.set_color(s.palette(1));
  screen.clear();
  screen.box(1, 0, 7, 79, base::utf8_to_cp850("╔═╗║╝═╚║ "));
  PAN_DESG(s, doc, 8, 18);
  screen.set_color(s.palette(1));
  ui::CENTRAR(s, doc.P_TITULO, 2);
  screen.write(3, 2, "Albarán:  /"_cp);
  screen.write(3, 24, "Fecha:");
  screen.write(4, 2, doc.XTIPOALB == kCustomerNote ? "Cliente:" : "Proveed:");
  screen.write(4, 22, "[");
  screen.write(4, 58, "]");
  screen.write(5, 2, "Descuento:      Factura a la que pertenece:              Entregado (S/N):");
  screen.write(6, 2, "% IVA:      Recargo Equiv./Retención:"_cp);
  const std::array<const char*, 5> customer = {
      "├───────────┬───┴─────────┬───────────┬─",
      "│ S U M A   │  Descuentos │Base Impo. │",
      "├───────────┼─────────────┼───────────┤",
      "│           │             │           │",
      "└───────────┴─────────────┴───────────┘"};
  const std::array<const char*, 5> supplier = {
      "├───────────┬───┴─────────┬───────────┬─┴─┴────────┴─┬────────┴───┬──┴───────┴┐",
      "│ S U M A   │  Descuento  │Base Impo. │     IVA      │ R.E./Ret.  │ Total Neto│",
      "├───────────┼─────────────┼───────────┼──────────────┼────────────┼───────────┤",
      "│           │             │           │  %           │  %         │           │",
      "└───────────┴─────────────┴───────────┴──────────────┴────────────┴───────────┘"};
  const auto& box = doc.XTIPOALB == kCustomerNote ? customer : supplier;
  screen.set_color(s.palette(8, "W+/N"));
  for (int r = 0; r < 5; ++r) screen.write(18 + r, 1, base::utf8_to_cp850(box[static_cast<size_t>(r)]));
}

void VER_PCLI(ui::Session& s, DocumentWork& doc) {
  show_data(s, 3, 11, base::padr(doc.serie(), 1));
  show_data(s, 3, 13, base::transform(doc.XNUMALB, "999999"));
  show_data(s, 3, 31, base::transform(doc.XFECHA, ""));
  show_data(s, 4, 13, base::padr(doc.cuenta(), s.g.S_MAXNIVEL));
  show_data(s, 4, 23, base::padr(doc.XNOMCLI, 35));
  show_data(s, 5, 13, base::transform_number(doc.totals.XDTO, "999.9"));
  show_data(s, 5, 46, base::padr(doc.XFACTURA.text_or_empty(), 10));
  show_data(s, 5, 76, base::padr(doc.XRECIBIDO, 1));
  show_data(s, 6, 9, base::transform_number(doc.totals.XPIVA, "999.9"));
  show_data(s, 6, 40, base::transform_number(doc.totals.XPREC, "99.9"));
  FSALDOS(s, doc);
  VERPANDESG(s, doc, 11, 17);
}

void LEE_PCLI(ui::Session& s, DocumentWork& doc, bool with_lines) {
  table::WorkArea& a = albaran(s);
  if (FINALB(s, doc)) BOTALB(s, doc);
  doc.NUMREC = a.recno();
  s.documents.last_record[doc.XTIPOALB] = doc.NUMREC;
  doc.XSERIE = base::Value(base::padr(a.get("SERIE").text_or_empty(), 1));
  doc.XNUMALB = base::Value(a.get("NUMALB").number_or_zero());
  doc.XFECHA = base::Value(a.get("FECHA").date_or_empty());
  doc.XCUENTA = base::Value(base::padr(base::left(a.get("ENTIDAD").text_or_empty(),
                                                  s.g.S_MAXNIVEL),
                                       s.g.S_MAXNIVEL));
  doc.XRECIBIDO = base::padr(a.get("RECIBIDO").text_or_empty(), 1);
  doc.XFACTURA = base::Value(base::padr(a.get("FACTURA").text_or_empty(), 10));
  totals_from(a, doc);
  table::WorkArea& c = clientes(s);
  c.seek(doc.cuenta());
  doc.XNOMCLI = base::padr(c.get("NOMBRE").text_or_empty(), 35);
  doc.XDTOLINEA = c.get("DTOLINEA").number_or_zero();
  doc.P_DTOCLI = doc.XDTOLINEA;
  if (with_lines) CARGADTEMP(s, doc, doc.XTIPOALB, doc.serie(), doc.numalb());
  albaran(s);
}

void BOR_PCLI(ui::Session& s, DocumentWork& doc) {
  doc.D_RECORDS.clear();
  doc.XSERIE = base::Value(base::padr(
      doc.XTIPOALB == kSupplierNote ? s.g.S_SPPRO : s.g.S_SPCLI, 1));
  doc.XNUMALB = base::Value(0.0);
  doc.XFECHA = base::Value(s.g.S_FECHAHOY);
  doc.XCUENTA = base::Value(base::space(s.g.S_MAXNIVEL));
  doc.XNOMCLI = base::space(35);
  doc.totals.XIVAINC = "N";
  doc.XRECIBIDO = "S";
  doc.totals.XTOTAL = 0;
  doc.totals.XBRUTO = 0;
  doc.totals.XDTO = 0;
  doc.totals.XPIVA = s.g.S_DEFIVA;
  doc.totals.XPREC = 0;
  doc.show_percentages();
  doc.XFACTURA = base::Value(base::space(10));
  doc.P_SUBPAN = 1;
  s.tables().area(data::kAreaDtemp)->zap();
  albaran(s);
}

int GET_PCLI(ui::Session& s, DocumentWork& doc) {
  ui::RoutineFrame frame(s, "GET_PCLI");
  doc.P_SUBPAN = 1;
  int ended = 0;
  for (;;) {
    ui::PRINTMENS(s, "Edite el albarán. Pulse <F10> al acabar."_cp);
    ui::BORFINAL(s);
    s.screen().write(23, 0, "<ESC> Cancelar  <F1> Ayuda                     <F10> Fin");
    s.screen().write(24, 0, "<F5> Datos Albarán <F6> Desglose Albarán"_cp);
    if (doc.P_SUBPAN == 1) {
      ui::ColorGuard colour(s.screen());
      s.screen().set_color(s.palette(5, "N/W"));
      ui::CLEAR_GETS(s);
      const ui::Validation totals = [&s, &doc](const base::Value&, bool) {
        doc.take_percentages();
        return FSALDOS(s, doc);
      };
      ui::GET(s, 3, 11, doc.XSERIE, "XSERIE", "!",
              [&s, &doc](const base::Value&, bool) { return VSER_ALB(s, doc); });
      ui::GET(s, 3, 13, doc.XNUMALB, "XNUMALB", "999999",
              [&s, &doc](const base::Value&, bool) { return VNUM_ALB(s, doc); });
      ui::GET(s, 3, 31, doc.XFECHA, "XFECHA");
      ui::GET(s, 4, 13, doc.XCUENTA, "XCUENTA", "@!",
              [&s, &doc](const base::Value& v, bool) {
                return VENT_ALB(s, doc, v.text_or_empty(), true, doc.P_GRP, 23, 4);
              });
      ui::GET(s, 5, 13, doc.XDTO, "XDTO", "999.9", totals);
      ui::GET(s, 5, 46, doc.XFACTURA, "XFACTURA", "", {},
              [&doc] { return doc.XTIPOALB == kSupplierNote; });
      ui::GET(s, 6, 9, doc.XPIVA, "XPIVA", "999.9", totals);
      ui::GET(s, 6, 40, doc.XPREC, "XPREC", "99.9", totals);
      ui::FUNCION(s, {1, 5, 6, 10});
      ui::READ(s);
      ui::FUNCION(s);
      doc.take_percentages();
      ended = s.keyboard().last_key() == key::kEsc ? key::kEsc : ui::ULTIMATEC(s);
    } else {
      ended = ACT_DESG(s, doc, 11, 17);
      FSALDOS(s, doc);
    }
    if (ended == key::kEsc) break;
    if (ended == 10) {
      if (VAL_ALBA(s, doc)) break;
    } else if (ended == 5) {
      doc.P_SUBPAN = 1;
    } else {
      doc.P_SUBPAN = 2;
    }
  }
  table::WorkArea& a = albaran(s);
  a.set_order(doc.INDICE);
  a.go_to(doc.NUMREC);
  return ended;
}

void GRB_PCLI(ui::Session& s, DocumentWork& doc) {
  ui::RoutineFrame frame(s, "GRB_PCLI");
  table::WorkArea& a = albaran(s);
  if (!doc.NUEVO) a.go_to(doc.NUMREC);
  FSALDOS(s, doc);
  a.put("SERIE", doc.XSERIE);
  a.put("NUMALB", doc.XNUMALB);
  a.put("FECHA", doc.XFECHA);
  a.put("ENTIDAD", doc.XCUENTA);
  a.put("RECIBIDO", base::Value(doc.XRECIBIDO));
  a.put("DTO", base::Value(doc.totals.XDTO));
  a.put("TIPOALB", base::Value(doc.XTIPOALB));
  a.put("TOTAL", base::Value(doc.totals.XTOTAL));
  a.put("BRUTO", base::Value(doc.totals.XBRUTO));
  a.put("PREC", base::Value(doc.totals.XPREC));
  a.put("PIVA", base::Value(doc.totals.XPIVA));
  if (doc.XTIPOALB == kSupplierNote) a.put("FACTURA", doc.XFACTURA);
  s.tables().commit_all();
  doc.NUMREC = a.recno();
  GRABADTEMP(s, doc, doc.XTIPOALB, doc.serie(), doc.numalb());
  albaran(s).go_to(doc.NUMREC);
  a.put("RECIBIDO", base::Value(doc.XRECIBIDO));
  s.tables().commit_all();
}

void DEL_PCLI(ui::Session& s, DocumentWork& doc) {
  ui::RoutineFrame frame(s, "DEL_PCLI");
  if (!blank(doc.XFACTURA) && doc.XTIPOALB == kCustomerNote) {
    ui::ERROR(s, "No se puede borrar el albaran mientras figure facturado.");
    return;
  }
  if (ui::CONFIRMA(s, "Confirme baja (S/N)", "SN") != "S") return;
  table::WorkArea& a = albaran(s);
  if (FINALB(s, doc)) return;  // no note is shown
  data::RED_LOCK(s, true);
  a.delete_record();
  a.skip(1);
  if (FINALB(s, doc)) BOTALB(s, doc);
  BORRADESG(s, doc.XTIPOALB, doc.serie(), doc.numalb());
  s.tables().commit_all();
  albaran(s);
}

bool BUS_PCLI(ui::Session& s, DocumentWork& doc) {
  ui::RoutineFrame frame(s, "BUS_PCLI");
  console::Screen& screen = s.screen();
  ui::ColorGuard colour(screen);
  screen.set_color(s.palette(1));
  screen.box(9, 20, 19, 70, base::utf8_to_cp850("╔═╗║╝═╚║ "));
  ui::CENTRAR(s, "BUSQUEDA DE ALBARANES", 10);
  const std::array<const char*, 5> texts = {
      "1- Búsqueda por Nº Albarán        ", "2- Búsqueda por Entidad/Nº Albarán",
      "3- Búsqueda por Fecha             ", "4- Búsqueda por Entidad/Fecha     ",
      "5- Búsqueda por Entidad/Nº Factura"};
  std::vector<ui::MenuPrompt> prompts;
  for (std::size_t k = 0; k < texts.size(); ++k)
    prompts.push_back({12 + static_cast<int>(k), 22, base::utf8_to_cp850(texts[k]), ""});
  const int option = ui::light_bar_menu(s, prompts, 1);
  if (option == 0) return false;

  const std::string kind = doc.XTIPOALB;
  const auto account = [&](int row) {
    ui::SAY_GET(s, row, 22, "Entidad: ", doc.XCUENTA, "XCUENTA", "@K@!",
                [&s, &doc](const base::Value& v, bool) {
                  return VENT_ALB(s, doc, v.text_or_empty(), true, doc.P_GRP, 40, 17);
                });
  };
  const auto number = [&](int row) {
    screen.write(row, 22, "Nº Albarán:  /"_cp);
    ui::GET(s, row, 34, doc.XSERIE, "XSERIE", "!");
    ui::GET(s, row, 36, doc.XNUMALB, "XNUMALB", "@K 999999");
  };
  ui::CLEAR_GETS(s);
  screen.set_color(s.palette(5, "N/W"));
  switch (option) {
    case 1: number(17); break;
    case 2: account(17); number(18); break;
    case 3: ui::SAY_GET(s, 17, 21, "Fecha: ", doc.XFECHA, "XFECHA"); break;
    case 4:
      account(17);
      ui::SAY_GET(s, 18, 22, "Fecha:", doc.XFECHA, "XFECHA");
      break;
    default:
      account(17);
      ui::SAY_GET(s, 18, 22, "Nº Factura:"_cp, doc.XFACTURA, "XFACTURA", "@K@!");
      break;
  }
  if (option == 2 || option == 4 || option == 5) ui::FUNCION(s, {1});
  ui::READ(s);
  ui::FUNCION(s);
  if (s.keyboard().last_key() == key::kEsc) return false;
  const std::string acc = account_key(doc.cuenta());
  std::string seek;
  switch (option) {
    case 1: seek = number_key(doc, doc.serie(), doc.numalb()); break;
    case 2: seek = kind + acc + base::padr(doc.serie(), 1) + base::str(doc.numalb(), 6); break;
    case 3: seek = kind + ui::DTOI(doc.fecha()); break;
    case 4: seek = kind + acc + ui::DTOI(doc.fecha()); break;
    default: seek = kind + acc + base::padr(doc.XFACTURA.text_or_empty(), 10); break;
  }
  table::WorkArea& a = albaran(s);
  a.set_order(option);
  ui::SEEKSOFT(s, seek);
  doc.INDICE = option;
  if (FINALB(s, doc)) BOTALB(s, doc);
  return true;
}

std::map<std::string, std::string, std::less<>> note_variables(ui::Session& s,
                                                                DocumentWork& doc) {
  std::map<std::string, std::string, std::less<>> v;
  table::WorkArea& c = clientes(s);
  c.seek(doc.cuenta());
  const auto field = [&c](const char* name) { return base::alltrim(c.get(name).text_or_empty()); };
  const std::string postcode = base::ltrim(c.get("CODPOST").text_or_empty());
  v["XCUE"] = doc.cuenta();
  v["XNOM"] = base::alltrim(doc.XNOMCLI);
  v["XRAS"] = field("RASOCIAL");
  v["XDIR"] = field("DIREC");
  v["XLOC"] = field("MUNICIPIO");
  v["XPRO"] = field("PROVIN");
  v["XCYP"] = postcode + " " + field("PROVIN");
  v["XCP"] = postcode;
  v["XCYL"] = postcode + " " + field("MUNICIPIO");
  v["XCIF"] = field("CIF");
  v["XFPA"] = field("FORMPAGO");
  v["XTEL"] = field("TELEF");
  v["XFAX"] = field("FAX");
  v["XTLX"] = field("TELEX");
  v["XALB"] = doc.serie() + "/" + base::ltrim(base::str(doc.numalb(), 6));
  const base::Date d = doc.fecha();
  v["XFEC"] = base::dtoc(d);
  v["XTFEC"] = base::str(base::day(d), 2) + " de " + ui::CMES(base::month(d)) + " de " +
               base::str(base::year(d), 4);
  v["XFAC"] = doc.XFACTURA.text_or_empty();
  DocumentTotals& t = doc.totals;
  v["XPI"] = NUMC(t.XPIVA);
  v["XPR"] = NUMC(std::fabs(t.XPREC));
  v["XIVA"] = NUMC(FIVA(t));
  v["XREC"] = NUMC(std::fabs(FREC(t)));
  v["XTOT"] = NUMC(FTOTAL(t));
  v["XBRU"] = NUMC(FBRUTO(t));
  v["XNET"] = NUMC(FNETO(t));
  v["XTNET"] = ZOLNUMSTR(FNETO(t));
  v["XINET"] = "#" + base::alltrim(NUMC(FNETO(t))) + "#";
  v["XPD"] = NUMC(t.XDTO, 1);
  v["XDTO"] = NUMC(discount_amount(t));
  v["XDCO"] = "0";
  v["XTIM"] = "0";
  return v;
}

void IMP_PCLI(ui::Session& s, DocumentWork& doc) {
  ui::RoutineFrame frame(s, "IMP_PCLI");
  LEE_PCLI(s, doc, false);
  if (FINALB(s, doc)) return;  // no note of the kind to print
  const int choice = printing::SELFORMUL(s, doc.XTIPOALB);
  if (choice == 0) return;
  const std::string format = printing::CARGAFORMU(s, choice, doc.XTIPOALB);
  const printing::DocumentRef ref{doc.XTIPOALB, doc.serie(), doc.XNUMALB.number_or_zero()};
  if (!printing::ACTIVAIMP(s, printing::document_job(ref, s.g.LINEASFORM))) return;
  printing::Variables values;
  for (const auto& [name, value] : note_variables(s, doc)) values[name] = value;
  values["XTIM"] = 0.0;  // running sums of the lines
  values["XDCO"] = 0.0;
  const printing::LineReader lines = [](ui::Session& session, printing::Variables& line,
                                        printing::Variables& document) {
    LEEDESG(session, line, document);
  };
  try {
    printing::IMPRIMEALB(s, format, ref, values, lines);
  } catch (...) {
    printing::drop_output(s);  // a job cut short is not delivered
    throw;
  }
  printing::APAGAIMP(s);
  albaran(s).go_to(doc.NUMREC);
}

void CON_PCLI(ui::Session& s, DocumentWork& doc) {
  ui::RoutineFrame frame(s, "CON_PCLI");
  PAN_PCLI(s, doc);
  doc.totals.XIVAINC = "N";
  for (;;) {
    s.tables().commit_all();
    doc.NUEVO = false;
    LEE_PCLI(s, doc, false);
    VER_PCLI(s, doc);
    show_command_help(s);
    const int k = masters::command_key(s);
    table::WorkArea& a = albaran(s);
    switch (k) {
      case key::kPgUp:
        ANT_ALBA(s, doc);
        break;
      case key::kPgDn:
        SIG_ALBA(s, doc);
        break;
      case key::kF2:  // the delivery-note listings come with the listing screens
        a.go_to(doc.NUMREC);
        PAN_PCLI(s, doc);
        break;
      case key::kF3: {
        PAN_PCLI(s, doc);
        BOR_PCLI(s, doc);
        doc.NUEVO = true;
        const int ended = GET_PCLI(s, doc);
        if (ended != key::kEsc &&
            ui::CONFIRMA(s, "Confirme nueva ficha (S/N)", "SN") == "S") {
          albaran(s);
          data::LOCK_APPEN(s, true);
          GRB_PCLI(s, doc);
        }
        doc.NUEVO = false;
        PAN_PCLI(s, doc);
        break;
      }
      case key::kF4:
        DEL_PCLI(s, doc);
        break;
      case key::kF7:
        BUS_PCLI(s, doc);
        PAN_PCLI(s, doc);
        break;
      case key::kF8:
        doc.XPRECIO = "S";
        IMP_PCLI(s, doc);
        PAN_PCLI(s, doc);
        break;
      case key::kF10:
        return;
      case key::kEnter: {
        if (FINALB(s, doc)) break;
        if (!blank(doc.XFACTURA) && doc.XTIPOALB == kCustomerNote) {
          ui::ERROR(s, "No se puede modificar el albaran mientras figure facturado.");
          break;
        }
        doc.NUEVO = false;
        LEE_PCLI(s, doc, true);
        const int ended = GET_PCLI(s, doc);
        if (ended != key::kEsc &&
            ui::CONFIRMA(s, "Confirme cambios realizados (S/N)", "SN") == "S") {
          GRB_PCLI(s, doc);
        }
        PAN_PCLI(s, doc);
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace sales
