// The delivery-note and invoice listings.  Tables: ALBARAN (area 34), CLIENTES (area 6).
// Owns the parameters of one use of the menu (DocumentListing); the listing variables are the
// session's, the document read is the screen's working set.

#include "sales/document_listings.h"

#include <array>
#include <vector>

#include "data/catalogue.h"
#include "data/records.h"
#include "masters/customers.h"
#include "masters/listing_support.h"
#include "masters/lookups.h"
#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "platform/table/workarea.h"
#include "printing/printers.h"
#include "printing/report_engine.h"
#include "sales/delivery_notes.h"
#include "sales/totals.h"
#include "ui/call_stack.h"
#include "ui/dialogs.h"
#include "ui/form_reader.h"
#include "ui/session.h"
#include "ui/text_utils.h"
#include "ui/widgets.h"

namespace sales {
namespace {

using namespace base::literals;
using data::AlbaranRecord;
using masters::INFO;

// Order 4 puts the date right after the account, so a shorter account must be padded to this width
// or the date would start too early in the key: "4300001" becomes "4300001 ".
constexpr int kAccountKey = 8;  // an account in the keys of ALBARAN

// These values are the menu's option numbers as they come back from light_bar_menu, so they must
// keep the order of MenuTexts::options.
enum Walk : int { kByNumber = 1, kByDate = 2, kByAccount = 3 };

// The state filters.
enum NoteState : int { kAllNotes = 1, kInvoiced = 2, kNotDelivered = 3, kToInvoice = 4 };
// Held in P_SUBTIPO, the same parameter that holds a NoteState for notes. The number 2 therefore
// means one thing for notes and another for invoices, and is_invoice must be asked before it is
// read.
enum InvoiceState : int { kCashOnly = 1, kOfNotesOnly = 2, kAnyInvoice = 3 };

bool is_invoice(const DocumentListing& p) { return p.P_TIPO == DocumentKind::kInvoice; }
// Chooses between the narrow and the wide layout. SELLCLI and FORMATOS use it for the legend and
// mask, CAR_PCLI and CAR_FACT for the values, and both sides must get the same answer within one
// listing.
bool on_screen(const ui::Session& s) { return s.g.I_DISPO == 1; }
bool blank(std::string_view text) { return base::rtrim(text).empty(); }
std::string account_key(std::string_view account) { return base::padr(account, kAccountKey); }
// For messages and titles, where the padding of the six-character number would show: 3 gives "3",
// not "     3".
std::string number_text(double n) { return base::ltrim(base::str(n, 6)); }

// What each kind's menu says.
struct MenuTexts {
  // The title and the accounts prompt are passed on as they stand, while options, numbers and
  // dates go through utf8_to_cp850. Accented letters in the first two would need the same
  // conversion where they are used.
  const char* title;
  // Option k stands at index k - 1 and selects the Walk with value k.
  std::array<const char*, 3> options;
  const char* numbers;
  const char* dates;
  const char* accounts;
};

const MenuTexts kNoteTexts = {
    "LISTADOS DE ALBARANES",
    {"1. Listar albaranes entre números           ", "2. Listar albaranes entre fechas            ",
     "3. Listar albaranes entre entidades y fechas"},
    "Rango de Números de Albarán: [",
    "Rango de Fechas de Albarán: [",
    "Rango de Entidades ["};

const MenuTexts kInvoiceTexts = {
    "LISTADOS DE FACTURAS",
    {"1. Listar facturas entre números           ", "2. Listar facturas entre fechas            ",
     "3. Listar facturas entre clientes y fechas "},
    "Rango de Números de Factura: [",
    "Rango de Fechas de Factura: [",
    "Rango de Clientes: ["};

// The parameter form of walk P_OP; false after Esc.
bool parameters(ui::Session& s, DocumentListing& p, const MenuTexts& texts) {
  // The set of fields depends on the walk and on the kind, so the form is built anew on each call.
  ui::CLEAR_GETS(s);
  s.screen().set_color(s.palette(1));
  if (p.P_OP == kByNumber) {
    // A number range lies within one series, because order 1 sorts by series before number; hence
    // a single letter here. The other two walks cross series and take a list of letters, which
    // series_passes applies later.
    ui::SAY_GET(s, 10, 5, "Serie a emitir: ", p.P_SERIE, "P_SERIE", "!");
    masters::range_fields(s, 11, 5, base::utf8_to_cp850(texts.numbers), p.P_NUM1, "P_NUM1",
                          p.P_NUM2, "P_NUM2", "999999");
  } else {
    ui::SAY_GET(s, 10, 5, "Series a emitir: ", p.P_SERIES, "P_SERIES", "@!");
    masters::range_fields(s, 11, 5, base::utf8_to_cp850(texts.dates), p.P_FEC1, "P_FEC1",
                          p.P_FEC2, "P_FEC2");
    if (p.P_OP == kByAccount) {
      const ui::Validation code = [&s](const base::Value& v, bool) {
        return masters::VENTIDAD(s, v.text_or_empty(), masters::EntityCheck().unchecked());
      };
      masters::range_fields(s, 12, 5, texts.accounts, p.P_CLI1, "P_CLI1", p.P_CLI2, "P_CLI2",
                            "@!", code);
    }
  }
  if (is_invoice(p)) {
    // The range check keeps the answer within InvoiceState, whose values are the digits shown in
    // the prompt.
    ui::SAY_GET(s, 14, 5, "(1) Facturas Contado (2) Facturas Albaranes (3) Ambas", p.P_SUBTIPO,
                "P_SUBTIPO", "9", ui::range_check(base::Value(1.0), base::Value(3.0)));
  } else {
    // Limited to the four values of NoteState; the legend written below, on rows 14 to 17,
    // explains them.
    ui::SAY_GET(s, 13, 5, "Albaranes a Incluir: ", p.P_SUBTIPO, "P_SUBTIPO", "9",
                ui::range_check(base::Value(1.0), base::Value(4.0)));
    const std::array<const char*, 4> legend = {"1. Todos", "2. Albaranes Facturados",
                                               "3. Albaranes Pendientes de Servir",
                                               "4. Albaranes Pendientes de Facturar"};
    for (size_t i = 0; i < legend.size(); ++i)
      s.screen().write(14 + static_cast<int>(i), 5, legend[i]);
  }
  return masters::read_listing_form(s);
}

// The menu of either kind, over the parameters `p` set up by the caller.
void listing_menu(ui::Session& s, DocumentListing& p, DocumentWork& doc,
                  const DocumentReader& read, const MenuTexts& texts) {
  // The prompts are converted once, before the loop, and serve each return to the menu.
  std::vector<ui::MenuPrompt> prompts;
  for (size_t i = 0; i < texts.options.size(); ++i)
    prompts.push_back({5 + static_cast<int>(i), 5, base::utf8_to_cp850(texts.options[i]), ""});
  // Each listing, and each cancelled form, comes back to the menu. `p` lives outside the loop, so
  // the values typed last time are offered again.
  for (;;) {
    // Selected on each pass, since the form's lookups and the listing just run may have left
    // another area selected.
    select_albaran(s);
    ui::BORRAPAN(s);
    s.screen().set_color(s.palette(1));
    ui::CENTRAR(s, texts.title, 2);
    ui::BORFINAL(s);
    s.screen().write(24, 0, "Seleccion opción. Pulse <ESC> para volver a edición de albaranes."_cp);
    s.screen().set_color(s.palette(1));
    const int option = ui::light_bar_menu(s, prompts, p.P_OP);
    if (option == 0) return;
    p.P_OP = option;
    if (is_invoice(p)) {
      ui::BORFINAL(s);
      s.screen().write(24, 0, "Seleccione los parámetros o pulse <ESC> para cancelar."_cp);
    }
    // Leaving here or at the next line prints nothing and skips APAGAIMP, which is thus called
    // only after ACTIVAIMP has succeeded.
    if (!parameters(s, p, texts)) continue;
    if (!printing::ACTIVAIMP(s)) continue;
    // The layout must be set before the walk starts: start_walk prints the page header at once,
    // and CONTROLCLI measures the legend to place its closing bar.
    if (is_invoice(p)) {
      FORMATOS(s, p);
    } else {
      SELLCLI(s, p);
    }
    switch (p.P_OP) {
      case kByNumber:
        CONTROLALB(s, p, doc, read, p.P_SERIE.text_or_empty(), p.P_NUM1.number_or_zero(),
                   p.P_NUM2.number_or_zero());
        break;
      case kByDate:
        CONTROLFEC(s, p, doc, read, p.P_FEC1.date_or_empty(), p.P_FEC2.date_or_empty());
        break;
      default:
        CONTROLCLI(s, p, doc, read, p.P_CLI1.text_or_empty(), p.P_CLI2.text_or_empty(),
                   p.P_FEC1.date_or_empty(), p.P_FEC2.date_or_empty());
        break;
    }
    // Reached after a listing cut short with Esc as well, because the walks stop by returning
    // normally.
    printing::APAGAIMP(s);
  }
}

// The first values of the parameters from the document on screen.
DocumentListing first_values(ui::Session& s, const DocumentWork& doc) {
  // Both ends of the number and date ranges are the document on screen, so accepting the form by
  // number lists just that one: note 3 gives 3 to 3. Series list, state filter and kind differ
  // between the two menus and are left to the caller.
  DocumentListing p;
  p.P_NUM1 = doc.XNUMALB;
  p.P_NUM2 = doc.XNUMALB;
  p.P_SERIE = base::padr(doc.XSERIE, 1);
  p.P_FEC1 = base::Value(doc.XFECHA);
  p.P_FEC2 = base::Value(doc.XFECHA);
  // Blanks of the full account width, so that the field has room for the longest account.
  p.P_CLI1 = base::space(s.g.S_MAXNIVEL);
  p.P_CLI2 = base::space(s.g.S_MAXNIVEL);
  return p;
}

// "A" + "/" + STR(n, 6).
std::string document_text(const DocumentWork& doc) {
  // The number keeps its padding so that the column lines up: series A, number 3 gives "A/     3",
  // eight characters.
  return base::padr(doc.XSERIE, 1) + "/" + base::str(doc.XNUMALB, 6);
}

// The columns every line begins with.
void document_columns(ui::Session& s, const DocumentWork& doc) {
  // These three values end just before column 8, where CAR_PCLI and CAR_FACT go on. One more value
  // here would run into theirs.
  masters::data_columns(s, 2,
                        {document_text(doc), base::dtoc(doc.XFECHA), doc.XCUENTA + " " + doc.XNOMCLI});
}

// The progress of a document that prints no line.
void passing(ui::Session& s, const DocumentListing& p, table::WorkArea& a) {
  // Taken from the record itself, because a document that is filtered out is never read into the
  // working set, which still holds an earlier one.
  s.g.LIS_MENS = (is_invoice(p) ? "Factura " : "Albarán "_cp) +
                 base::padr(data::get(a, &AlbaranRecord::SERIE), 1) +
                 number_text(data::get(a, &AlbaranRecord::NUMALB));
  masters::show_progress(s);
}

// Reads the current document through the screen's read and prints its line.
void list_current(ui::Session& s, const DocumentListing& p, DocumentWork& doc,
                  const DocumentReader& read, bool in_group) {
  // The order matters: the reader fills `doc`, CAR_FACT or CAR_PCLI turns it into column values,
  // and only then can the line be printed and added to the totals. What `doc` held before is
  // overwritten.
  table::WorkArea& a = albaran_area(s);
  // Reading a document may move ALBARAN or select another area. The walk's next skip(1) counts
  // from this record, so it is restored at the end.
  const uint32_t at = a.recno();
  read(s, doc);
  if (is_invoice(p)) {
    CAR_FACT(s, doc);
  } else {
    CAR_PCLI(s, doc);
  }
  printing::LIN_GENE(s);
  printing::SUM_GENE(s);
  // Only the walk by account keeps subtotals; the others have no group to add to.
  if (in_group) printing::SUB_GENE(s);
  select_albaran(s).go_to(at);
}

// The walk's start: the page header on a new listing.
void start_walk(ui::Session& s) {
  // The counters are reset before the header is printed, so that a second listing from the same
  // menu starts again at page 1.
  s.g.NOLIN = 0;
  s.g.NOPAG = 1;
  printing::CABECERA(s);
}

// The end of the table is tested first, as there is no record to read there. The keys used begin
// with the kind, so the first record of another kind ends the walk.
bool of_kind(table::WorkArea& a, DocumentKind kind) {
  return !a.eof() && is_kind(data::get(a, &AlbaranRecord::TIPOALB), kind);
}

// The caller's reader comes first; without one the kind decides, so P_TIPO must be set before this
// is called. Invoices need read_invoice_header because it also takes XIVAINC.
DocumentReader reader_of(const DocumentListing& p, const DocumentReader& read) {
  if (read) return read;
  if (is_invoice(p)) return read_invoice_header;
  return [](ui::Session& s, DocumentWork& doc) { LEE_PCLI(s, doc, false); };
}

}  // namespace

void LIS_PCLI(ui::Session& s, DocumentWork& doc) {
  ui::RoutineFrame frame(s, "LIS_PCLI");
  // Taken before the menu opens, since the walks change both the order and the current record of
  // ALBARAN.
  const table::AreaGuard order(s.tables(), albaran_area(s));
  DocumentListing p = first_values(s, doc);
  // Sixteen characters: the document's own series first, then room for further letters or a "*".
  p.P_SERIES = base::padr(doc.XSERIE, 1) + base::space(15);
  p.P_SUBTIPO = 1.0;
  // The kind comes from the document on screen, so this one routine lists supplier notes and
  // customer notes alike.
  p.P_TIPO = doc.XTIPOALB;
  const DocumentReader read = [](ui::Session& ss, DocumentWork& d) { LEE_PCLI(ss, d, false); };
  listing_menu(s, p, doc, read, kNoteTexts);
  select_albaran(s);
}

void LIS_FCON(ui::Session& s, DocumentWork& doc, DocumentReader read) {
  ui::RoutineFrame frame(s, "LIS_FCON");
  const table::AreaGuard order(s.tables(), albaran_area(s));
  DocumentListing p = first_values(s, doc);
  // The "*" lets every series through in series_passes, and the 3 below every type of invoice, so
  // the first proposal by date is not narrowed by either filter.
  p.P_SERIES = "*" + base::space(15);
  p.P_SUBTIPO = 3.0;
  p.P_TIPO = DocumentKind::kInvoice;
  // An empty `read` is allowed here: reader_of replaces it, and P_TIPO has been set just above for
  // that choice.
  listing_menu(s, p, doc, reader_of(p, read), kInvoiceTexts);
  select_albaran(s);
}

// Sets the layout that CAR_PCLI fills: the mask has seven fields on screen and nine otherwise,
// matching the values given there. Changing a column means changing legend, mask and CAR_PCLI
// together. The result is true on every path.
bool SELLCLI(ui::Session& s, const DocumentListing& p) {
  const bool supplier = p.P_TIPO == DocumentKind::kSupplierNote;
  std::string legend, mask;
  if (on_screen(s)) {
    legend = supplier
                 ? "| ALBARAN | FECHA  |        PROVEEDOR       | BRUTO  |DESC. | BASE I | FACTURA  |"
                 : "| ALBARAN | FECHA  |         CLIENTE        | BRUTO  |DESC. | BASE I | FACTURA  |";
    mask = "|X        |X       |X                       |########|######|########|X         |";
  } else {
    legend = supplier ? "|ALBARAN | FECHA  |                  PROVEEDOR               |TOTAL BRUTO"
                        "|DESCUENTOS|BASE IMPON.|   IVA    |TOTAL FACT.| FACTURA  |"
                      : "|ALBARAN | FECHA  |                   CLIENTE                |TOTAL BRUTO"
                        "|DESCUENTOS|BASE IMPON.|   IVA    |TOTAL FACT.| FACTURA  |";
    mask = "|X       |X       |X                                         |###,###,###|##,###,###"
           "|###,###,###|##,###,###|###,###,###|X         |";
  }
  std::array<std::string, 4> titles;
  titles[0] = supplier ? "LISTADO DE ALBARANES DE PROVEEDORES" : "LISTADO DE ALBARANES DE CLIENTES";
  const std::string serie = p.P_SERIE.text_or_empty();
  switch (p.P_OP) {
    case kByNumber:
      titles[0] += " (ORDENADO POR Nº ALBARAN)"_cp;
      titles[1] = "SERIE: " + serie + " DEL ALBARAN [" + number_text(p.P_NUM1.number_or_zero()) +
                  "] AL [" + number_text(p.P_NUM2.number_or_zero()) + "]";
      break;
    case kByDate:
    case kByAccount:
      titles[0] += p.P_OP == kByDate ? " (POR FECHA ALBARAN)" : " (ORDENADO POR ENTIDAD/FECHA)";
      titles[1] = "SERIE: " + serie + " DEL DIA " + base::dtoc(p.P_FEC1.date_or_empty()) +
                  "] AL [" + base::dtoc(p.P_FEC2.date_or_empty()) + "]";
      break;
    default:
      break;
  }
  // Only the walk by account has this third title; for the others it stays empty.
  if (p.P_OP == kByAccount) {
    titles[2] = std::string(supplier ? "DEL PROVEEDOR [" : "DEL CLIENTE [") +
                base::alltrim(p.P_CLI1.text_or_empty()) + "] HASTA [" +
                base::alltrim(p.P_CLI2.text_or_empty()) + "]";
  }
  // With kAllNotes no case applies and the fourth title stays empty, so a listing without a state
  // filter carries no remark.
  switch (static_cast<int>(p.P_SUBTIPO.number_or_zero())) {
    case kInvoiced: titles[3] = "  (ALBARANES FACTURADOS)"; break;
    case kNotDelivered: titles[3] = "  (ALBARANES PENDIENTES DE SERVIR)"; break;
    case kToInvoice: titles[3] = "  (ALBARANES SERVIDOS PENDIENTES DE FACTURAR)"; break;
    default: break;
  }
  masters::set_layout(s, titles, legend, mask);
  return true;
}

// The counterpart of SELLCLI for invoices, filled by CAR_FACT: three common columns plus four
// amounts on screen, or plus six otherwise. The count of mask fields must follow that.
bool FORMATOS(ui::Session& s, const DocumentListing& p) {
  std::string legend, mask;
  if (on_screen(s)) {
    legend = "| FACTURA | FECHA  |          CLIENTE        | BASE I.|  IVA  |  RECS | NETO   |";
    mask = "|X        |X       |X                        |########|#######|#######|########|";
  } else {
    legend = "| FACTURA | FECHA  |                   CLIENTE                  |TOTAL BRUTO|DESCUEN"
             "|TOTAL NETO |IMP.  IVA |IMP.REC|TOTAL FACT |";
    mask = "|X        |X       |X                                           |###,###,###|###,###"
           "|###,###,###|##,###,###|###,###|###,###,###|";
  }
  std::array<std::string, 4> titles;
  const std::string serie = p.P_SERIE.text_or_empty();
  // Built ahead of the switch because the walks by date and by account share it.
  const std::string dates = "SERIES: " + serie + " DEL DIA " + base::dtoc(p.P_FEC1.date_or_empty()) +
                            "] AL [" + base::dtoc(p.P_FEC2.date_or_empty()) + "]";
  switch (p.P_OP) {
    case kByNumber:
      titles[0] = "LISTADO DE FACTURAS DE CLIENTES (ORDENADO POR Nº FACTURA)"_cp;
      titles[1] = "SERIE: " + serie + " DEL FACTURA [" + number_text(p.P_NUM1.number_or_zero()) +
                  "] AL [" + number_text(p.P_NUM2.number_or_zero()) + "]";
      break;
    case kByDate:
      titles[0] = "LISTADO DE FACTURAS DE CLIENTES (POR FECHA FACTURA)";
      titles[1] = dates;
      break;
    default:
      titles[0] = "LISTADO DE FACTURAS DE CLIENTES (ORDENADO POR ENTIDAD/FECHA)";
      titles[1] = dates;
      titles[2] = "DEL CLIENTE [" + p.P_CLI1.text_or_empty() + "] HASTA [" +
                  p.P_CLI2.text_or_empty() + "]";
      break;
  }
  // Unlike the notes, the unrestricted choice is named in the title too.
  switch (static_cast<int>(p.P_SUBTIPO.number_or_zero())) {
    case kCashOnly: titles[3] = "  (FACTURAS CONTADO SOLO)"; break;
    case kOfNotesOnly: titles[3] = "  (FACTURAS ALBARANES SOLO)"; break;
    case kAnyInvoice: titles[3] = "  (FACTURAS DE CUALQUIER TIPO, INDISTINTAMENTE) "; break;
    default: break;
  }
  masters::set_layout(s, titles, legend, mask);
  return true;
}

namespace {

// The walk of the numbers and of the dates: from the key `from` in order `order` while
// `in_range` holds, the notes that pass the state filter (and the series filter, when
// `series_filter`) listed.
long simple_walk(ui::Session& s, const DocumentListing& p, DocumentWork& doc,
                 const DocumentReader& read, int order, const std::string& from,
                 const std::function<bool(table::WorkArea&)>& in_range, bool series_filter) {
  // The CONTROL routines can be called directly with an empty reader, so the default is settled
  // here as well as in LIS_FCON.
  const DocumentReader reader = reader_of(p, read);
  start_walk(s);
  // ALBARAN is selected after the page header has been printed, so whatever area the printing
  // leaves selected does not matter.
  table::WorkArea& a = select_albaran(s);
  a.set_order(order);
  // The seek is a soft one: when no key equals `from` it stops at the next higher key. A range
  // from 5 to 9 without a document 5 thus starts at 6.
  a.seek(from, true);
  const std::string filter = p.P_SERIES.text_or_empty();
  long listed = 0;
  // of_kind goes first because it also tests for the end of the table, and in_range reads fields
  // of the record.
  while (of_kind(a, p.P_TIPO) && in_range(a)) {
    // Esc ends the loop but not the report: the totals below are still printed, for the documents
    // listed so far.
    if (masters::listing_esc(s)) break;
    // Both filters look only at the current record, so a document that fails them costs no full
    // read and merely shows as progress.
    if (FILTRO(s, p) &&
        (!series_filter || series_passes(filter, data::get(a, &AlbaranRecord::SERIE)))) {
      list_current(s, p, doc, reader, false);
      ++listed;
    } else {
      passing(s, p, a);
    }
    a.skip(1);
  }
  printing::TOT_GENE(s);
  return listed;
}

}  // namespace

long CONTROLALB(ui::Session& s, const DocumentListing& p, DocumentWork& doc,
                const DocumentReader& read, std::string_view series, double from, double to) {
  ui::RoutineFrame frame(s, "CONTROLALB");
  const std::string serie = base::padr(series, 1);
  // Order 1 sorts by kind, series and number, so the walk starts at the first number and may stop
  // at the first record of another series or above `to`. The series is fixed by the range itself,
  // hence no series filter.
  return simple_walk(
      s, p, doc, read, 1, document_key(p.P_TIPO, serie, from),
      [&](table::WorkArea& a) {
        return data::get(a, &AlbaranRecord::SERIE) == serie &&
               data::get(a, &AlbaranRecord::NUMALB) <= to;
      },
      false);
}

long CONTROLFEC(ui::Session& s, const DocumentListing& p, DocumentWork& doc,
                const DocumentReader& read, base::Date from, base::Date to) {
  ui::RoutineFrame frame(s, "CONTROLFEC");
  // Order 3 sorts by kind and date, so the first later date ends the walk, while `to` itself is
  // included. Series are mixed within a day: an unwanted one must be passed over, not end the
  // walk, which is why the series filter is on.
  return simple_walk(
      s, p, doc, read, 3, kind_text(p.P_TIPO) + ui::DTOI(from),
      [&](table::WorkArea& a) { return data::get(a, &AlbaranRecord::FECHA) <= to; }, true);
}

long CONTROLCLI(ui::Session& s, const DocumentListing& p, DocumentWork& doc,
                const DocumentReader& read, std::string_view from_account,
                std::string_view to_account, base::Date from, base::Date to) {
  ui::RoutineFrame frame(s, "CONTROLCLI");
  const DocumentReader reader = reader_of(p, read);
  start_walk(s);
  table::WorkArea& a = select_albaran(s);
  // Order 4 sorts by kind, account and date. That allows two nested loops: the outer one goes from
  // account to account, the inner one through the dates of one account.
  a.set_order(4);
  const std::string kind = kind_text(p.P_TIPO);
  const std::string filter = p.P_SERIES.text_or_empty();
  // Columns count from 0, so a legend of 80 characters has its closing bar in column 79.
  const int last_column = static_cast<int>(s.g.LEYENDA[0].size()) - 1;
  a.seek(kind + account_key(from_account), true);
  long listed = 0;
  // A break in the inner loop leaves only that loop; this flag carries the Esc out to the outer
  // one.
  bool stopped = false;
  while (!stopped && of_kind(a, p.P_TIPO)) {
    const std::string account = data::get(a, &AlbaranRecord::ENTIDAD);
    if (!ui::BETWEEN(std::string_view(account), from_account, to_account)) break;
    const std::string title =
        base::alltrim(account) + " " + base::alltrim(masters::FENTIDAD(s, account));
    // Jumps over the account's documents dated before `from`. If it has none from that date on,
    // the seek lands beyond the account and the inner loop does not run.
    a.seek(kind + account_key(account) + ui::DTOI(from), true);
    // Cleared for each account, before list_current adds the first document to the subtotals.
    s.g.SUBTOT.fill(base::Value(0));
    // The heading waits for the first document that passes the filters, so an account with none
    // leaves neither a heading nor a subtotal on the listing.
    bool printed = false;
    while (of_kind(a, p.P_TIPO) && data::get(a, &AlbaranRecord::ENTIDAD) == account &&
           data::get(a, &AlbaranRecord::FECHA) <= to) {
      if (masters::listing_esc(s)) {
        stopped = true;
        break;
      }
      if (FILTRO(s, p) && series_passes(filter, data::get(a, &AlbaranRecord::SERIE))) {
        if (!printed) {
          printing::group_title(s, title);
          // The heading and its closing bar go on the same line; NOLIN moves on only after both,
          // so that the first document prints below them.
          printing::ZOLPRINT(s, s.g.NOLIN, 0, "| *** " + title + " ***");
          printing::ZOLPRINT(s, s.g.NOLIN, last_column, "|");
          ++s.g.NOLIN;
          printed = true;
        }
        list_current(s, p, doc, reader, true);
        ++listed;
      } else {
        passing(s, p, a);
      }
      a.skip(1);
    }
    // Comes before the test of `stopped`, so an account interrupted by Esc still gets the subtotal
    // of what was listed.
    if (printed) printing::STO_GENE(s);
    if (stopped) break;
    // The inner loop may have stopped at a document later than `to` but still of this account.
    // Going on from there would take the same account again without end, so the seek moves past
    // all its keys.
    a.seek(ui::SIGCOD(kind + account_key(account)), true);
  }
  printing::TOT_GENE(s);
  return listed;
}

// Tests the current ALBARAN record, not the working set, so it can run before the document is
// read. A state outside the listed cases lets the document through.
bool FILTRO(ui::Session& s, const DocumentListing& p) {
  table::WorkArea& a = albaran_area(s);
  const int state = static_cast<int>(p.P_SUBTIPO.number_or_zero());
  if (is_invoice(p)) {
    const std::string type = data::get(a, &AlbaranRecord::TIPOFAC);
    switch (state) {
      case kCashOnly: return type == data::stored(data::InvoiceType::kCash);
      case kOfNotesOnly: return type == data::stored(data::InvoiceType::kOfNotes);
      default: return true;
    }
  }
  switch (state) {
    // A note counts as invoiced once FACTURA is not blank. Delivery is not looked at, so an
    // invoiced note still marked "N" passes this filter and the next one.
    case kInvoiced: return !blank(data::get(a, &AlbaranRecord::FACTURA));
    case kNotDelivered: return data::get(a, &AlbaranRecord::RECIBIDO) == "N";
    // Needs both conditions: a note that is neither invoiced nor delivered is listed under
    // kNotDelivered only.
    case kToInvoice:
      return blank(data::get(a, &AlbaranRecord::FACTURA)) &&
             data::get(a, &AlbaranRecord::RECIBIDO) == "S";
    default: return true;
  }
}

// The field is padded with blanks, and these must not count as the blank series: "A" and fifteen
// blanks is cut to "A", which rejects " ". The last test lets a filter that begins with a blank
// still choose the blank series. A "*" anywhere accepts every series.
bool series_passes(std::string_view filter, std::string_view series) {
  const std::string letter = base::padr(series, 1);
  const std::string wanted = base::rtrim(filter);
  return wanted.find(letter) != std::string::npos || filter.find('*') != std::string_view::npos ||
         filter.substr(0, 1) == letter;
}

// Expects `doc` already read, with its totals. The values must follow the fields of the mask
// SELLCLI has set for the same output.
void CAR_PCLI(ui::Session& s, DocumentWork& doc) {
  DocumentTotals& t = doc.totals;
  s.g.LIS_MENS = "Albarán "_cp + base::padr(doc.XSERIE, 1) + number_text(doc.XNUMALB);
  document_columns(s, doc);
  // The middle column is the discount, found as the difference between gross and base: 1000 and
  // 900 give 100.
  masters::data_columns(s, 8, {FBRUTO(t), FBRUTO(t) - FTOTAL(t), FTOTAL(t)});
  if (on_screen(s)) {
    INFO(s, 14) = doc.XFACTURA;
  } else {
    // The wide layout has one IVA column, so FIVA and FREC are added together there. The invoice
    // number moves behind the two amounts, while on screen it takes column 14 itself.
    masters::data_columns(s, 14, {FIVA(t) + FREC(t), FNETO(t), doc.XFACTURA});
  }
}

// Expects `doc` already read, and follows the mask set by FORMATOS. Here FIVA and FREC have a
// column each, unlike in CAR_PCLI.
void CAR_FACT(ui::Session& s, DocumentWork& doc) {
  DocumentTotals& t = doc.totals;
  s.g.LIS_MENS = "Factura " + base::padr(doc.XSERIE, 1) + number_text(doc.XNUMALB);
  document_columns(s, doc);
  if (on_screen(s)) {
    // The narrow layout has no room for gross and discount, so the amounts start with the base.
    masters::data_columns(s, 8, {FTOTAL(t), FIVA(t), FREC(t), FNETO(t)});
  } else {
    masters::data_columns(
        s, 8, {FBRUTO(t), discount_amount(t), FTOTAL(t), FIVA(t), FREC(t), FNETO(t)});
  }
}

// XIVAINC is taken straight from the record, so ALBARAN must stand on the invoice when this is
// called, as it does in the walks.
void read_invoice_header(ui::Session& s, DocumentWork& doc) {
  LEE_PCLI(s, doc, false);
  doc.totals.XIVAINC = base::padr(data::get(albaran_area(s), &AlbaranRecord::IVAINC), 1);
}

}  // namespace sales
