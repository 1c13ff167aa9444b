// The lines of a document and their editor.  Tables: dtemp (area 38, the lines being
// edited), DESGLOSE (area 37, order 1 by document), ARTIC (area 33, order 1 by reference).
// Owns the editor state of one run (LineEditor); reads and updates the document working set
// (XBRUTO, XRECIBIDO, D_RECORDS).

#include "sales/document_lines.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <array>
#include <vector>

#include "data/catalogue.h"
#include "data/open_tables.h"
#include "masters/lookups.h"
#include "native/record_lists.h"
#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "platform/console/keyboard.h"
#include "platform/table/dbf.h"
#include "platform/table/workarea.h"
#include "sales/amounts_in_words.h"
#include "sales/document_totals_row.h"
#include "sales/stock_effect.h"
#include "ui/browser.h"
#include "ui/call_stack.h"
#include "ui/dialogs.h"
#include "ui/form_reader.h"
#include "ui/keys.h"
#include "ui/kit.h"
#include "ui/session.h"

namespace sales {
namespace {

using namespace base::literals;
namespace key = console::key;

constexpr int kDescriWidth = 40;

table::WorkArea& area(ui::Session& s, int number) {
  s.tables().select(number);
  return s.tables().current();
}

// Appends a blank record to `a` through the append hook; it becomes the current record.
void data_append(ui::Session& s, table::WorkArea& a) {
  s.tables().select(a.number());
  data::LOCK_APPEN(s, true);
}

bool blank(const base::Value& v) { return base::rtrim(v.text_or_empty()).empty(); }

double net_of(table::WorkArea& a) {
  return FDESGNETO(a.get("CANTIDAD").number_or_zero(), a.get("PUNIT").number_or_zero(),
                   a.get("DESCUEN").number_or_zero());
}

// The three layouts of the lines box: top border, headings, separator, empty row, bottom.
struct Layout {
  const char* top;
  const char* heading;
  const char* separator;
  const char* empty;
  const char* bottom;
};

const Layout& layout_of(std::string_view kind) {
  static const std::array<Layout, 3> layouts = {{
      {"┌───────────────┬───────────────────────┬─┬────────┬──────────┬──────┬───────┐",
       "│   Nº Ref.     │  Descripción          │R│  Cant. │  P.Unit. │% Dto │ Total │",
       "├───────────────┼───────────────────────┼─┼────────┼──────────┼──────┼───────┤",
       "│               │                       │ │        │          │      │       │",
       "└───────────────┴───────────────────────┴─┴────────┴──────────┴──────┴───────┘"},
      {"┌───────────────┬─────────────────────────┬────────┬──────────┬──────┬───────┐",
       "│   Nº Ref.     │  Descripción            │  Cant. │  P.Unit. │% Dto │ Total │",
       "├───────────────┼─────────────────────────┼────────┼──────────┼──────┼───────┤",
       "│               │                         │        │          │      │       │",
       "└───────────────┴─────────────────────────┴────────┴──────────┴──────┴───────┘"},
      {"┌───────────────┬──────────────────────────────────────────────────┬────────┐",
       "│   Nº Ref.     │                Descripción                       │ Cant.  │",
       "├───────────────┼──────────────────────────────────────────────────┼────────┤",
       "│               │                                                  │        │",
       "└───────────────┴──────────────────────────────────────────────────┴────────┘"},
  }};
  if (kind == kInvoice) return layouts[1];
  if (kind == kInventory) return layouts[2];
  return layouts[0];
}

bool is_note(std::string_view kind) { return kind == kSupplierNote || kind == kCustomerNote; }

// The width of the description column.
int description_width(std::string_view kind) {
  if (kind == kInvoice) return 25;
  if (kind == kInventory) return kDescriWidth;
  return 23;
}

// The lines box colour (entry 8) and the colour of the line being read (entry 5).
std::string_view box_colour(ui::Session& s) { return s.palette(8, "W+/N"); }
std::string_view field_colour(ui::Session& s) { return s.palette(5, "N/W"); }

void show_line_help(ui::Session& s, const DocumentWork& doc) {
  ui::PRINTMENS(s, "Elija una opción o pulse F10 para salir. ESC cancela Albarán."_cp);
  ui::BORFINAL(s);
  s.screen().write(
      23, 0,
      "<Ctl-IZDA>/<Ctl-Dcha> Campo Ant/Sig  <Arriba>/<Abajo> Línea Ant/Sig  <ESC> Anula"_cp);
  if (doc.XTIPOALB == kInvoice) {
    s.screen().write(
        24, 0, "<F1> Ayuda Artíc. <F4> Borra Línea <F5> Datos Fª  <F6> Datos Cliente <F10> Fin"_cp);
  } else {
    s.screen().write(
        24, 0, " <F1> Ayuda Artículos  <F4> Borra Línea  <F5> Datos Albarán     <F10> Fin"_cp);
  }
}

// The dtemp record `recno` is the last one and an empty line.
bool last_and_empty(table::WorkArea& dtemp, uint32_t recno) {
  if (recno != dtemp.record_count()) return false;
  dtemp.go_to(recno);
  return blank(dtemp.get("NUMREF"));
}

// Scrolls the window rows by `lines` (> 0 up).
void scroll_window(ui::Session& s, const LineEditor& ed, int lines) {
  ui::ColorGuard colour(s.screen());
  s.screen().set_color(box_colour(s));
  s.screen().scroll(ed.P_LIN1, 1, ed.P_LIN2, 78, lines);
}

// The keys TECLASEDI answers during a line read.
constexpr std::array<int, 7> kEditorKeys = {key::kTab,  key::kUp,   key::kDown, key::kHome,
                                            key::kEnd,  key::kPgDn, key::kPgUp};

// Binds the editor keys for one line read and puts the previous bindings back afterwards.
class EditorKeys {
 public:
  EditorKeys(ui::Session& s, LineEditor& ed) : s_(s) {
    for (std::size_t i = 0; i < kEditorKeys.size(); ++i) {
      const int k = kEditorKeys[i];
      saved_[i] = ui::JSETKEY(s, k, [&s, &ed, k](const console::HotKeyContext&) {
        TECLASEDI(s, ed, k);
      });
    }
  }
  ~EditorKeys() {
    for (std::size_t i = 0; i < kEditorKeys.size(); ++i)
      ui::JSETKEY(s_, kEditorKeys[i], std::move(saved_[i]));
  }
  EditorKeys(const EditorKeys&) = delete;
  EditorKeys& operator=(const EditorKeys&) = delete;

 private:
  ui::Session& s_;
  std::array<console::HotKeyHandler, kEditorKeys.size()> saved_;
};

// Shows a field of the line being read outside the form (after a check changed it).
void show_field(ui::Session& s, const LineEditor& ed, int col, const base::Value& v,
                std::string_view picture) {
  ui::ColorGuard colour(s.screen());
  s.screen().set_color(field_colour(s));
  s.screen().write(ed.P_LIN, col, base::transform(v, picture));
}


// The document fields every line of a saved document carries.
struct LineHeader {
  base::Value TIPO, SERIE, NUMALB, FECHA, ENTIDAD;
};

// The fields of one line of dtemp.
struct LineValues {
  base::Value NUMREF, DESCRI, CANTIDAD, PUNIT, DESCUEN, RECIBIDO;
};

LineValues line_values(table::WorkArea& dtemp) {
  return {dtemp.get("NUMREF"),  dtemp.get("DESCRI"),  dtemp.get("CANTIDAD"),
          dtemp.get("PUNIT"),   dtemp.get("DESCUEN"), dtemp.get("RECIBIDO")};
}

// Hands each field of a line to `put(name, value)`: the document's fields (when given) and
// the line's own.
template <class Put>
void put_line(const LineHeader* h, const LineValues& l, Put put) {
  if (h != nullptr) {
    put("TIPO", h->TIPO);
    put("SERIE", h->SERIE);
    put("NUMALB", h->NUMALB);
    put("FECHA", h->FECHA);
    put("ENTIDAD", h->ENTIDAD);
  }
  put("RECIBIDO", l.RECIBIDO);
  put("NUMREF", l.NUMREF);
  put("DESCRI", l.DESCRI);
  put("CANTIDAD", l.CANTIDAD);
  put("PUNIT", l.PUNIT);
  put("DESCUEN", l.DESCUEN);
}

void write_line(table::WorkArea& a, const LineHeader* h, const LineValues& l) {
  put_line(h, l, [&a](const char* name, const base::Value& v) { a.put(name, v); });
}

// Appends the lines to DESGLOSE in their order, each record complete before it enters the
// indexes (through a scratch table of DESGLOSE's layout outside the data directory), then
// applies their stock effect.
void append_lines(ui::Session& s, table::WorkArea& d, const LineHeader& h,
                  const std::vector<LineValues>& lines) {
  if (lines.empty()) return;
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::string name = "velmora_lines_" + std::to_string(::getpid()) + ".dbf";
  struct Scratch {
    std::filesystem::path file;
    std::unique_ptr<table::DbfFile> table;
    ~Scratch() {
      if (table) table->close();
      std::error_code ec;
      std::filesystem::remove(file, ec);
    }
  } scratch{dir / name, table::DbfFile::create(dir, name, d.table().fields())};
  table::DbfFile& t = *scratch.table;
  for (const LineValues& l : lines) {
    const uint32_t r = t.append_blank();
    put_line(&h, l, [&t, r](const char* name, const base::Value& v) {
      t.put(r, t.field_index(name), v);
    });
  }
  const uint32_t first = d.record_count() + 1;
  d.append_from(t);
  for (uint32_t r = first; r <= d.record_count(); ++r) {
    d.go_to(r);
    AJUSTA(s);
  }
}

}  // namespace

std::string document_key(std::string_view kind, std::string_view series, double number) {
  return std::string(kind) + base::padr(series, 1) + base::str(number, 6);
}

// --- lines in dtemp and DESGLOSE ----------------------------------------------------------

void append_empty_line(ui::Session& s, const DocumentWork& doc) {
  table::WorkArea& dtemp = area(s, data::kAreaDtemp);
  data_append(s, dtemp);
  dtemp.put("DESCUEN", base::Value(doc.XDTOLINEA));
  dtemp.put("RECIBIDO", base::Value(doc.XRECIBIDO));
}

bool CARGADTEMP(ui::Session& s, DocumentWork& doc, std::string_view kind,
                std::string_view series, double number) {
  table::AreaGuard back(s.tables());
  doc.D_RECORDS.clear();
  table::WorkArea& dtemp = area(s, data::kAreaDtemp);
  dtemp.zap();
  table::WorkArea& d = area(s, data::kAreaDesglose);
  table::AreaGuard place(s.tables(), d);
  d.set_order(1);
  const std::string key = document_key(kind, series, number);
  d.seek(key);
  doc.totals.XTOTAL = 0;
  doc.totals.XBRUTO = 0;
  for (; !d.eof() && d.key(1) == key; d.skip(1)) {
    dtemp.append_blank();
    for (const char* f : {"NUMREF", "DESCRI", "CANTIDAD", "PUNIT", "DESCUEN", "RECIBIDO"})
      dtemp.put(f, d.get(f));
    native::append_record(doc.D_RECORDS, static_cast<int32_t>(d.recno()));
    doc.totals.XBRUTO += net_of(d);
  }
  return true;
}

bool GRABADTEMP(ui::Session& s, DocumentWork& doc, std::string_view kind,
                std::string_view series, double number) {
  table::AreaGuard back(s.tables());
  table::WorkArea& dtemp = area(s, data::kAreaDtemp);
  table::WorkArea& d = area(s, data::kAreaDesglose);
  std::size_t i = 1;
  const std::size_t n = native::record_count(doc.D_RECORDS);
  doc.XRECIBIDO = "S";
  if (kind == kInventory) doc.XCUENTA = base::Value(std::string());
  const LineHeader head{base::Value(std::string(kind)), base::Value(std::string(series)),
                        base::Value(number), base::Value(doc.fecha()),
                        base::Value(doc.cuenta())};
  // Lines past the old records: appended together once the others are written, so that each
  // new record enters the indexes once with its keys.
  std::vector<LineValues> fresh;
  const int f_numref = dtemp.field_index("NUMREF");
  for (uint32_t r = 1; r <= dtemp.record_count(); ++r) {
    dtemp.go_to(r);
    if (dtemp.deleted() || blank(dtemp.get(f_numref))) continue;
    uint32_t old = 0;
    if (i <= n) old = static_cast<uint32_t>(native::VM(doc.D_RECORDS, static_cast<double>(i++)));
    LineValues line = line_values(dtemp);
    ui::PRINTMENS(s, line.DESCRI.text_or_empty());
    if (line.RECIBIDO.text_or_empty() == "N") doc.XRECIBIDO = "N";
    if (kind == kInvoice) line.RECIBIDO = base::Value("S");
    // A record number that no longer names a line of the table is not reused.
    if (old < 1 || old > d.record_count()) {
      fresh.push_back(std::move(line));
      continue;
    }
    d.go_to(old);
    const std::string old_reference = d.get("NUMREF").text_or_empty();
    DESAJUSTA(s);
    write_line(d, &head, line);
    AJUSTA(s);
    // An inventory line moved to another article leaves the old one to be rebuilt without it.
    if (kind == kInventory && old_reference != line.NUMREF.text_or_empty())
      AJUARTREAL(s, old_reference);
  }
  append_lines(s, d, head, fresh);
  for (; i <= n; ++i) {
    const auto old = static_cast<uint32_t>(native::VM(doc.D_RECORDS, static_cast<double>(i)));
    if (old < 1 || old > d.record_count()) continue;
    d.go_to(old);
    if (d.deleted()) continue;
    // Marked first, so that an inventory line's rebuild of its article leaves it out.
    d.delete_record();
    DESAJUSTA(s);
  }
  return true;
}

bool BORRADESG(ui::Session& s, std::string_view kind, std::string_view series, double number) {
  table::AreaGuard back(s.tables());
  table::WorkArea& d = area(s, data::kAreaDesglose);
  d.set_order(1);
  const std::string key = document_key(kind, series, number);
  std::vector<uint32_t> lines;
  for (d.seek(key); !d.eof() && d.key(1) == key; d.skip(1)) lines.push_back(d.recno());
  for (uint32_t r : lines) {
    d.go_to(r);
    data::RED_LOCK(s, true);
    d.delete_record();
    DESAJUSTA(s);
  }
  d.seek(key);
  return true;
}

// --- drawing ------------------------------------------------------------------------------

void PAN_DESG(ui::Session& s, const DocumentWork& doc, int top, int bottom) {
  const Layout& l = layout_of(doc.XTIPOALB);
  console::Screen& screen = s.screen();
  ui::ColorGuard colour(screen);
  screen.set_color(box_colour(s));
  screen.write(top, 1, base::utf8_to_cp850(l.top));
  screen.write(top + 1, 1, base::utf8_to_cp850(l.heading));
  screen.write(top + 2, 1, base::utf8_to_cp850(l.separator));
  const std::string empty = base::utf8_to_cp850(l.empty);
  for (int r = top + 3; r < bottom; ++r) screen.write(r, 1, empty);
  screen.write(bottom, 1, base::utf8_to_cp850(l.bottom));
}

void BLA_DESG(ui::Session& s, const DocumentWork& doc, const LineEditor& ed, int row) {
  s.screen().write(ed.P_LIN1 + row - 1, 1, base::utf8_to_cp850(layout_of(doc.XTIPOALB).empty));
}

void LIN_DESG(ui::Session& s, const DocumentWork& doc, const LineEditor& ed,
              table::WorkArea& a, int row) {
  BLA_DESG(s, doc, ed, row);
  if (a.eof() || blank(a.get("NUMREF"))) return;
  console::Screen& screen = s.screen();
  const int r = ed.P_LIN1 + row - 1;
  screen.write(r, 2, a.get("NUMREF").text_or_empty());
  if (doc.XTIPOALB == kInventory) {
    screen.write(r, 18, a.get("DESCRI").text_or_empty());
    screen.write(r, 69, base::transform(a.get("CANTIDAD"), "99999.99"));
    return;
  }
  screen.write(r, 18, base::left(a.get("DESCRI").text_or_empty(), description_width(doc.XTIPOALB)));
  if (is_note(doc.XTIPOALB)) screen.write(r, 42, a.get("RECIBIDO").text_or_empty());
  screen.write(r, 44, base::transform(a.get("CANTIDAD"), "99999.99"));
  screen.write(r, 53, base::transform(a.get("PUNIT"), "9999999.99"));
  screen.write(r, 64, base::transform(a.get("DESCUEN"), "999.99"));
  screen.write(r, 71, base::transform_number(net_of(a), "9999999"));
}

void VER_DESG(ui::Session& s, const DocumentWork& doc, LineEditor& ed, uint32_t first) {
  table::WorkArea& dtemp = area(s, data::kAreaDtemp);
  ui::ColorGuard colour(s.screen());
  s.screen().set_color(box_colour(s));
  uint32_t r = first;
  for (int row = 1; row <= ed.X_NLINS; ++row, ++r) {
    dtemp.go_to(r);
    if (!dtemp.eof() && !blank(dtemp.get("NUMREF"))) {
      LIN_DESG(s, doc, ed, dtemp, row);
    } else {
      BLA_DESG(s, doc, ed, row);
    }
  }
}

void VERPANDESG(ui::Session& s, const DocumentWork& doc, int first_row, int last_row) {
  table::AreaGuard back(s.tables());
  LineEditor ed;
  ed.P_LIN1 = first_row;
  ed.P_LIN2 = last_row;
  ed.X_NLINS = last_row - first_row + 1;
  table::WorkArea& d = area(s, data::kAreaDesglose);
  table::AreaGuard place(s.tables(), d);
  d.set_order(1);
  const std::string key = document_key(doc.XTIPOALB, doc.serie(), doc.numalb());
  d.seek(key);
  ui::ColorGuard colour(s.screen());
  s.screen().set_color(box_colour(s));
  for (int row = 1; row <= ed.X_NLINS; ++row) {
    if (!d.eof() && d.key(1) == key) {
      LIN_DESG(s, doc, ed, d, row);
      d.skip(1);
    } else {
      BLA_DESG(s, doc, ed, row);
    }
  }
}

// --- the editor -----------------------------------------------------------------------------

bool VNETO(ui::Session& s, LineEditor& ed) {
  show_field(s, ed, 71,
             base::Value(FDESGNETO(ed.XCANTIDAD.number_or_zero(), ed.XPUNIT.number_or_zero(),
                                   ed.XDESCUEN.number_or_zero())),
             "9999999");
  return true;
}

bool VALLINASI(ui::Session& s, const LineEditor& ed) {
  if ((!blank(ed.XDESCRI) || !blank(ed.XNUMREF)) && blank(ed.XNUMREF)) {
    return ui::ZOLERRORB(
        s, "El código de referencia del artículo no puede estar en blanco."_cp);
  }
  return true;
}

bool VDESGNUMRE(ui::Session& s, DocumentWork& doc, LineEditor& ed) {
  console::Keyboard& kb = s.keyboard();
  // What the function keys typed after the key that left the field (only what the program
  // stuffed: looking at the terminal would take keys typed ahead).
  const auto stuffed = [&kb](int code) { return !kb.queued().empty() && kb.queued().front() == code; };
  // F1: the article list types the chosen reference into the field.
  if (kb.last_key() == key::kEnter && stuffed(1)) {
    return masters::VARTIC(s, ed.XNUMREF.text_or_empty(), false, 1);
  }
  const std::string reference = ed.XNUMREF.text_or_empty();
  const bool changed = reference != ed.ONUMREF;
  // Leaving the line by a navigation key with the reference untouched.
  if (kb.last_key() == key::kCtrlW && stuffed(key::kSpace) && !changed) return true;
  if (!reference.empty() && (reference[0] == '*' || reference[0] == '?')) return true;
  if (base::rtrim(reference).empty()) return kb.last_key() != key::kDown;
  if (changed) ed.XPUNIT = base::Value(0.0);
  table::AreaGuard back(s.tables());
  table::WorkArea& artic = area(s, data::kAreaArtic);
  table::AreaGuard place(s.tables(), artic);
  artic.set_order(1);
  if (!artic.seek(base::padr(reference, 15))) {
    return ui::ZOLERRORB(s, "El artículo no existe."_cp);
  }
  if (changed) ed.XDESCRI = base::Value(artic.get("DESCRIP").text_or_empty());
  ed.P_QUEPRE = 1;
  const bool supplier = doc.XTIPOALB == kSupplierNote;
  const bool sale = doc.XTIPOALB == kCustomerNote || doc.XTIPOALB == kInvoice;
  for (int k = 0; k < 3; ++k) {
    const std::string field = (supplier ? "PRECOM" : "PRECIO") + std::to_string(k + 1);
    ed.P_PRE[static_cast<std::size_t>(k)] =
        supplier || sale ? artic.get(field).number_or_zero() : 0;
  }
  if (ed.XPUNIT.number_or_zero() == 0) {
    ed.XPUNIT = artic.get(supplier ? "PRECOM1" : "PRECIO1");
  }
  if (changed) {
    const int width = description_width(doc.XTIPOALB);
    show_field(s, ed, 18, base::Value(base::padr(ed.XDESCRI.text_or_empty(), width)), "");
  }
  if (doc.XTIPOALB != kInventory) {
    show_field(s, ed, 53, ed.XPUNIT, "9999999.99");
    VNETO(s, ed);
  }
  ui::PRINTMENS(s, "Stock disponible: " +
                       base::transform(artic.get("STOCKREAL"), "@E 999,999,999"));
  return true;
}

void TECLASEDI(ui::Session& s, LineEditor& ed, int k) {
  int event = 0;
  switch (k) {
    case key::kUp: event = 2; break;
    case key::kDown: event = 3; break;
    case key::kPgUp: event = 4; break;
    case key::kPgDn: event = 5; break;
    case key::kHome: event = 6; break;
    case key::kEnd: event = 7; break;
    case key::kTab:
      if (base::upper(ui::READVAR(s)) != "XPUNIT") return;
      ed.XPUNIT = base::Value(ed.P_PRE[static_cast<std::size_t>(ed.P_QUEPRE % 3)]);
      ed.P_QUEPRE = ed.P_QUEPRE % 3 + 1;
      s.keyboard().stuff({key::kEnter, key::kCtrlLeft});
      return;
    default:
      return;
  }
  ed.EVENTO = event;
  s.keyboard().stuff({key::kCtrlW, key::kSpace});
}

void GRB_DESG(ui::Session& s, DocumentWork& doc, LineEditor& ed) {
  table::WorkArea& dtemp = area(s, data::kAreaDtemp);
  if (dtemp.eof()) return;
  doc.totals.XBRUTO -= net_of(dtemp);
  write_line(dtemp, nullptr,
             {ed.XNUMREF, ed.XDESCRI, ed.XCANTIDAD, ed.XPUNIT, ed.XDESCUEN, ed.XRECIB});
  doc.totals.XBRUTO += net_of(dtemp);
}

void ELI_DESG(ui::Session& s, DocumentWork& doc) {
  table::WorkArea& dtemp = area(s, data::kAreaDtemp);
  if (dtemp.eof()) return;
  doc.totals.XBRUTO -= net_of(dtemp);
  FSALDOS(s, doc);
  dtemp.delete_record();
  dtemp.pack();
  if (dtemp.record_count() == 0) append_empty_line(s, doc);
  dtemp.commit();
  if (doc.XTIPOALB != kInventory) FSALDOS(s, doc);
}

void GET_DESG(ui::Session& s, DocumentWork& doc, LineEditor& ed, int row) {
  ui::RoutineFrame frame(s, "GET_DESG");
  ed.P_LIN = row + ed.P_LIN1 - 1;
  table::WorkArea& dtemp = area(s, data::kAreaDtemp);
  if (dtemp.eof()) append_empty_line(s, doc);
  ed.XRECIB = base::Value(base::padr(dtemp.get("RECIBIDO").text_or_empty(), 1));
  ed.XNUMREF = dtemp.get("NUMREF");
  ed.ONUMREF = ed.XNUMREF.text_or_empty();
  ed.XDESCRI = dtemp.get("DESCRI");
  ed.XCANTIDAD = dtemp.get("CANTIDAD");
  ed.XPUNIT = dtemp.get("PUNIT");
  ed.XDESCUEN = dtemp.get("DESCUEN");

  ui::ColorGuard colour(s.screen());
  s.screen().set_color(field_colour(s));
  ui::CLEAR_GETS(s);
  const int r = ed.P_LIN;
  const std::string& kind = doc.XTIPOALB;
  ui::GET(s, r, 2, ed.XNUMREF, "XNUMREF", "@!",
          [&s, &doc, &ed](const base::Value&, bool) { return VDESGNUMRE(s, doc, ed); });
  const ui::Validation net = [&s, &ed](const base::Value&, bool) { return VNETO(s, ed); };
  if (kind == kInventory) {
    ui::GET(s, r, 18, ed.XDESCRI, "XDESCRI");
    ui::GET(s, r, 69, ed.XCANTIDAD, "XCANTIDAD", "99999.99");
  } else {
    if (is_note(kind)) {
      ui::GET(s, r, 18, ed.XDESCRI, "XDESCRI", "@S23");
      ui::GET(s, r, 42, ed.XRECIB, "XRECIB", "!", [](const base::Value& v, bool) {
        return v.text_or_empty() == "S" || v.text_or_empty() == "N";
      });
    } else {
      ui::GET(s, r, 18, ed.XDESCRI, "XDESCRI", "@S25");
    }
    ui::GET(s, r, 44, ed.XCANTIDAD, "XCANTIDAD", "99999.99", net);
    ui::GET(s, r, 53, ed.XPUNIT, "XPUNIT", "9999999.99", net);
    ui::GET(s, r, 64, ed.XDESCUEN, "XDESCUEN", "999.99", net);
    VNETO(s, ed);
  }
  {
    EditorKeys keys(s, ed);
    ui::FUNCION(s, {1, 4, 5, 6, 10});
    ui::READ(s);
    ui::FUNCION(s);
  }
  console::Keyboard& kb = s.keyboard();
  if (kb.last_key() == key::kEsc) {
    ed.EVENTO = 1;
    return;
  }
  area(s, data::kAreaDtemp);
  GRB_DESG(s, doc, ed);
  FSALDOS(s, doc);
  const int ended = ui::ESTECESP(s) ? ui::ULTIMATEC(s) : 0;
  switch (ended) {
    case 10: ed.EVENTO = 9; break;
    case 5: ed.EVENTO = 15; break;
    case 6: ed.EVENTO = 16; break;
    case 4: ed.EVENTO = 8; break;
    case key::kSpace: break;  // a navigation key: EVENTO says which
    default:
      // A navigation key whose read a refused check kept open no longer counts.
      if (ed.EVENTO >= 2 && ed.EVENTO <= 7) ed.EVENTO = 0;
      break;
  }
}

int ACT_DESG(ui::Session& s, DocumentWork& doc, int first_row, int last_row) {
  ui::RoutineFrame frame(s, "ACT_DESG");
  table::AreaGuard back(s.tables());
  LineEditor ed;
  ed.P_LIN1 = first_row;
  ed.P_LIN2 = last_row;
  if (doc.XTIPOALB == kInventory) {
    doc.totals.XTOTAL = 0;
    doc.totals.XBRUTO = 0;
    doc.XDTOLINEA = 0;
    doc.XRECIBIDO = "S";
  }
  ed.P_PRE = {0, 0, 0};
  ed.P_QUEPRE = 1;
  ed.XDESCRI = base::Value(base::space(kDescriWidth));
  table::WorkArea& dtemp = area(s, data::kAreaDtemp);
  if (dtemp.record_count() == 0) append_empty_line(s, doc);
  ed.X_NLINS = last_row - first_row + 1;
  ed.XREGACT = 1;
  ed.XPOSBAR = 1;
  VER_DESG(s, doc, ed, 1);
  for (;;) {
    ed.P_MOVIM = ed.XREGACT + static_cast<uint32_t>(ed.XPOSBAR) - 1;
    show_line_help(s, doc);
    dtemp.go_to(ed.P_MOVIM);
    ed.EVENTO = 0;
    GET_DESG(s, doc, ed, ed.XPOSBAR);
    dtemp.go_to(ed.P_MOVIM);
    {
      ui::ColorGuard colour(s.screen());
      s.screen().set_color(box_colour(s));
      LIN_DESG(s, doc, ed, dtemp, ed.XPOSBAR);
    }
    const auto count = [&dtemp] { return dtemp.record_count(); };
    switch (ed.EVENTO) {
      case 1:
        if (ui::CONFIRMA(s, "¿Cancelar operación (S/N)?"_cp, "SN") == "S") {
          s.keyboard().stuff(key::kEsc);
          s.keyboard().inkey();
          return 27;
        }
        break;
      case 0:
      case 3: {
        if (!VALLINASI(s, ed)) break;
        if (last_and_empty(dtemp, ed.P_MOVIM)) break;
        if (ed.P_MOVIM >= count()) append_empty_line(s, doc);
        if (ed.XPOSBAR == ed.X_NLINS) {
          ed.XREGACT += 1;
          scroll_window(s, ed, 1);
        } else {
          ed.XPOSBAR += 1;
        }
        break;
      }
      case 2:
        if (ed.XPOSBAR == 1 && ed.XREGACT > 1) {
          ed.XREGACT -= 1;
          scroll_window(s, ed, -1);
        } else if (ed.XPOSBAR > 1) {
          ed.XPOSBAR -= 1;
        }
        break;
      case 4:
        ed.XREGACT = ed.P_MOVIM > static_cast<uint32_t>(ed.X_NLINS)
                         ? ed.P_MOVIM - static_cast<uint32_t>(ed.X_NLINS)
                         : 1;
        ed.XPOSBAR = 1;
        VER_DESG(s, doc, ed, ed.XREGACT);
        break;
      case 5:
        ed.XREGACT = std::min<uint32_t>(ed.P_MOVIM + static_cast<uint32_t>(ed.X_NLINS),
                                        std::max<uint32_t>(count(), 1));
        ed.XPOSBAR = 1;
        VER_DESG(s, doc, ed, ed.XREGACT);
        break;
      case 6:
        ed.XREGACT = 1;
        ed.XPOSBAR = 1;
        VER_DESG(s, doc, ed, 1);
        break;
      case 7: {
        uint32_t r = 1;
        while (r <= count()) {
          dtemp.go_to(r);
          if (blank(dtemp.get("NUMREF"))) break;
          ++r;
        }
        ed.XREGACT = r > 1 ? r - 1 : 1;
        ed.XPOSBAR = 1;
        VER_DESG(s, doc, ed, ed.XREGACT);
        break;
      }
      case 8:
        dtemp.go_to(ed.P_MOVIM);
        ELI_DESG(s, doc);
        if (count() < ed.XREGACT) append_empty_line(s, doc);
        dtemp.go_to(ed.XREGACT);
        VER_DESG(s, doc, ed, ed.XREGACT);
        break;
      case 15:
        return 5;
      case 16:
        return 6;
      case 9:
        return 10;
      default:
        break;
    }
  }
}

PrintedLine LEEDESG(ui::Session& s, PrintedTotals& totals) {
  PrintedLine p;
  table::WorkArea* d = s.tables().area(data::kAreaDesglose);
  if (d == nullptr || d->eof()) return p;
  const double quantity = d->get("CANTIDAD").number_or_zero();
  const double price = d->get("PUNIT").number_or_zero();
  const double discount = d->get("DESCUEN").number_or_zero();
  const double net = FDESGNETO(quantity, price, discount);
  const double gross = base::round(quantity * price, 0);
  p.XREF = d->get("NUMREF").text_or_empty();
  p.XDES = d->get("DESCRI").text_or_empty();
  {
    table::AreaGuard back(s.tables());
    table::WorkArea& artic = area(s, data::kAreaArtic);
    table::AreaGuard place(s.tables(), artic);
    artic.set_order(1);
    artic.seek(base::padr(p.XREF, 15));
    p.XUNI = artic.get("UNIDAD").text_or_empty();
  }
  totals.XTIM += gross;
  totals.XDCO += gross - net;
  if (quantity == 0) return p;
  p.XCAN = NUMC(quantity);
  p.XCAN1 = NUMC(quantity, 1);
  p.XCAN2 = NUMC(quantity, 2);
  p.XPUN = NUMC(price);
  p.XPUN1 = NUMC(price, 1);
  p.XPUN2 = NUMC(price, 2);
  p.XPD = NUMC(discount);
  p.XPU2 = NUMC(FDESGNETO(1, price, discount));
  p.XPRE = NUMC(net);
  p.XPRB = NUMC(gross);
  p.XDTO = NUMC(base::round(gross - net, 0));
  return p;
}

}  // namespace sales
