// The line editor.  Tables: dtemp (area 38, the lines being edited), ARTIC (area 33, order 1
// by reference, read).  Owns the editor state of one run (LineEditor); reads and updates the
// document working set (XBRUTO).

#include "sales/line_editor.h"

#include <algorithm>
#include <array>
#include <optional>

#include "data/records.h"
#include "masters/lookups.h"
#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "platform/console/keyboard.h"
#include "platform/table/workarea.h"
#include "sales/document_lines.h"
#include "sales/document_totals_row.h"
#include "sales/totals.h"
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
using data::ArticRecord;
using data::DtempRecord;

// Width of the blank description ACT_DESG puts in XDESCRI before the first read.
constexpr int kDescriWidth = 40;
// Width the reference is padded to before it is sought in ARTIC.
constexpr int kReferenceWidth = 15;

// A text of spaces alone counts as blank, since form variables come back padded.
bool blank(const base::Value& v) { return base::rtrim(v.text_or_empty()).empty(); }

// Same formula as the net shown on screen, so what XBRUTO gains or loses for a line agrees with
// its Total column.
double net_of(const DtempRecord& l) { return FDESGNETO(l.CANTIDAD, l.PUNIT, l.DESCUEN); }

// The lines box colour (entry 8) and the colour of the line being read (entry 5).
std::string_view box_colour(ui::Session& s) { return s.palette(8, "W+/N"); }
std::string_view field_colour(ui::Session& s) { return s.palette(5, "N/W"); }

void show_line_help(ui::Session& s, const DocumentWork& doc) {
  ui::PRINTMENS(s, "Elija una opción o pulse F10 para salir. ESC cancela Albarán."_cp);
  ui::BORFINAL(s);
  s.screen().write(
      23, 0,
      "<Ctl-IZDA>/<Ctl-Dcha> Campo Ant/Sig  <Arriba>/<Abajo> Línea Ant/Sig  <ESC> Anula"_cp);
  // F6 is announced on invoices only, yet GET_DESG hands it to FUNCION for every kind.
  if (doc.XTIPOALB == DocumentKind::kInvoice) {
    s.screen().write(
        24, 0, "<F1> Ayuda Artíc. <F4> Borra Línea <F5> Datos Fª  <F6> Datos Cliente <F10> Fin"_cp);
  } else {
    s.screen().write(
        24, 0, " <F1> Ayuda Artículos  <F4> Borra Línea  <F5> Datos Albarán     <F10> Fin"_cp);
  }
}

// The dtemp record `recno` is the last one and an empty line.
bool last_and_empty(table::WorkArea& dtemp, uint32_t recno) {
  // Record numbers start at 1, so only the last one equals the count. When the answer comes from
  // this test dtemp is not moved; otherwise it is left on `recno`.
  if (recno != dtemp.record_count()) return false;
  dtemp.go_to(recno);
  return base::rtrim(data::get(dtemp, &DtempRecord::NUMREF)).empty();
}

// Scrolls the window rows one up (`up`) or down, after XREGACT moved, and draws the row
// scrolled onto (the last or the first) whole from its dtemp record: the field values the
// line read shows stand between the box's column lines.
void scroll_window(ui::Session& s, const DocumentWork& doc, const LineEditor& ed, bool up) {
  ui::ColorGuard colour(s.screen());
  s.screen().set_color(box_colour(s));
  // Columns 1 to 78 take in the box's column lines, so the row that comes free has none until it
  // is drawn again below.
  s.screen().scroll(ed.P_LIN1, 1, ed.P_LIN2, 78, up ? 1 : -1);
  const int row = up ? ed.X_NLINS : 1;
  table::WorkArea& dtemp = dtemp_area(s);
  // XREGACT must already hold its new value. With seven rows and XREGACT gone from 1 to 2,
  // scrolling up draws row 7 from record 2 + 7 - 1 = 8; scrolling down draws row 1 from XREGACT
  // itself.
  dtemp.go_to(ed.XREGACT + static_cast<uint32_t>(row) - 1);
  if (dtemp.eof()) {
    BLA_DESG(s, doc, ed, row);
  } else {
    LIN_DESG(s, doc, ed, data::read<DtempRecord>(dtemp), row);
  }
}

// The keys TECLASEDI answers during a line read.
constexpr std::array<int, 7> kEditorKeys = {key::kTab,  key::kUp,   key::kDown, key::kHome,
                                            key::kEnd,  key::kPgDn, key::kPgUp};

// Binds the editor keys for one line read and puts the previous bindings back afterwards.
class EditorKeys {
 public:
  // The handlers hold references to the session and the editor state, so this object must not
  // outlive either; `k` is copied, giving each handler its own key.
  EditorKeys(ui::Session& s, LineEditor& ed) : s_(s) {
    for (std::size_t i = 0; i < kEditorKeys.size(); ++i) {
      const int k = kEditorKeys[i];
      saved_[i] = ui::JSETKEY(s, k, [&s, &ed, k](const console::HotKeyContext&) {
        TECLASEDI(s, ed, k);
      });
    }
  }
  // Each key gets back the handler it had before. The keys are all different, so the order of
  // restoring does not matter.
  ~EditorKeys() {
    for (std::size_t i = 0; i < kEditorKeys.size(); ++i)
      ui::JSETKEY(s_, kEditorKeys[i], std::move(saved_[i]));
  }
  // A copy would put the saved handlers back twice, hence no copying.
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

// The current dtemp record redrawn in the box's colour on the bar's row.
void redraw_current(ui::Session& s, const DocumentWork& doc, const LineEditor& ed,
                    table::WorkArea& dtemp) {
  // The row is drawn from the record and not from the form variables, so after Esc the typed
  // values disappear and the stored ones return.
  ui::ColorGuard colour(s.screen());
  s.screen().set_color(box_colour(s));
  if (dtemp.eof()) {
    BLA_DESG(s, doc, ed, ed.XPOSBAR);
  } else {
    LIN_DESG(s, doc, ed, data::read<DtempRecord>(dtemp), ed.XPOSBAR);
  }
}

// The event of a read ended by function key `code` (F10, F5, F6, F4), if it is one.
std::optional<LineEvent> function_key_event(int code) {
  // F1 has no event here: VDESGNUMRE uses it for the article list, and the line goes on being
  // read.
  switch (code) {
    case 10: return LineEvent::kFinish;
    case 5: return LineEvent::kHeader;
    case 6: return LineEvent::kLines;
    case 4: return LineEvent::kDeleteLine;
    default: return std::nullopt;
  }
}

// Relies on kUp to kEnd being consecutive numbers (2 to 7) in LineEvent; an event added or
// renumbered inside that range would count as a movement.
bool moves_between_lines(LineEvent e) {
  return e >= LineEvent::kUp && e <= LineEvent::kEnd;
}

}  // namespace

// Computes from the form variables, as the record still holds the old values during the read. It
// serves as the check of quantity, price and discount, so the net follows each of them.
bool VNETO(ui::Session& s, LineEditor& ed) {
  show_field(s, ed, 71,
             base::Value(FDESGNETO(ed.XCANTIDAD.number_or_zero(), ed.XPUNIT.number_or_zero(),
                                   ed.XDESCUEN.number_or_zero())),
             "9999999");
  return true;
}

bool VALLINASI(ui::Session& s, const LineEditor& ed) {
  // Comes down to a description with a blank reference. A wholly empty line passes, and
  // last_and_empty then decides whether the bar may go on. The values tested are those GET_DESG
  // left in the editor.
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
    // The list receives what has been typed so far; its result becomes the result of the check.
    return masters::VARTIC(s, ed.XNUMREF.text_or_empty(), false, 1);
  }
  const std::string reference = ed.XNUMREF.text_or_empty();
  const bool changed = reference != ed.ONUMREF;
  // Leaving the line by a navigation key with the reference untouched.
  if (kb.last_key() == key::kCtrlW && stuffed(key::kSpace) && !changed) return true;
  // References starting with * or ? are accepted without looking in ARTIC, so description and
  // price stay as they are.
  if (!reference.empty() && (reference[0] == '*' || reference[0] == '?')) return true;
  if (base::rtrim(reference).empty()) return kb.last_key() != key::kDown;
  // Clearing the price makes the zero test further down take the new article's price. With the
  // reference unchanged, a price other than zero survives.
  if (changed) ed.XPUNIT = base::Value(0.0);
  table::WorkArea& artic = artic_area(s);
  table::AreaGuard place(s.tables(), artic);
  artic.set_order(1);
  // Padding makes the search exact: R1 is sought as R1 and 13 spaces, which cannot match R10.
  if (!artic.seek(base::padr(reference, kReferenceWidth))) {
    return ui::ZOLERRORB(s, "El artículo no existe."_cp);
  }
  const ArticRecord a = data::read<ArticRecord>(artic);
  if (changed) ed.XDESCRI = base::Value(a.DESCRIP);
  // Price 1 counts as the one in use, so the first Tab offers price 2.
  ed.P_QUEPRE = 1;
  const bool supplier = doc.XTIPOALB == DocumentKind::kSupplierNote;
  const bool sale =
      doc.XTIPOALB == DocumentKind::kCustomerNote || doc.XTIPOALB == DocumentKind::kInvoice;
  // Purchase prices for a supplier note, sale prices for customer notes and invoices, and zeros
  // for other kinds.
  if (supplier) {
    ed.P_PRE = {a.PRECOM1, a.PRECOM2, a.PRECOM3};
  } else if (sale) {
    ed.P_PRE = {a.PRECIO1, a.PRECIO2, a.PRECIO3};
  } else {
    ed.P_PRE = {0, 0, 0};
  }
  // Kinds other than the supplier note take the sale price, inventory included: it has no price
  // field, but GRB_DESG stores XPUNIT all the same.
  if (ed.XPUNIT.number_or_zero() == 0) ed.XPUNIT = base::Value(supplier ? a.PRECOM1 : a.PRECIO1);
  if (changed) {
    // The form has already painted this field, so the new description is written over it, padded
    // to the column's width to cover a longer old one.
    const int width = description_width(doc.XTIPOALB);
    show_field(s, ed, 18, base::Value(base::padr(ed.XDESCRI.text_or_empty(), width)), "");
  }
  // The inventory box has no price or net column to write in.
  if (doc.XTIPOALB != DocumentKind::kInventory) {
    show_field(s, ed, 53, ed.XPUNIT, "9999999.99");
    VNETO(s, ed);
  }
  ui::PRINTMENS(s, "Stock disponible: " + base::transform_number(a.STOCKREAL, "@E 999,999,999"));
  return true;
}

void TECLASEDI(ui::Session& s, LineEditor& ed, int k) {
  LineEvent event;
  switch (k) {
    case key::kUp: event = LineEvent::kUp; break;
    case key::kDown: event = LineEvent::kDown; break;
    case key::kPgUp: event = LineEvent::kPageUp; break;
    case key::kPgDn: event = LineEvent::kPageDown; break;
    case key::kHome: event = LineEvent::kHome; break;
    case key::kEnd: event = LineEvent::kEnd; break;
    case key::kTab:
      // Tab does nothing outside the price field; READVAR gives the name under which GET_DESG
      // registered the field being read.
      if (base::upper(ui::READVAR(s)) != "XPUNIT") return;
      // P_QUEPRE runs from 1 to 3 while P_PRE is indexed from 0, so the remainder points at the
      // following price: 1 takes index 1 and becomes 2, 2 takes index 2 and becomes 3, 3 takes
      // index 0 and becomes 1.
      ed.XPUNIT = base::Value(ed.P_PRE[static_cast<std::size_t>(ed.P_QUEPRE % 3)]);
      ed.P_QUEPRE = ed.P_QUEPRE % 3 + 1;
      // Enter leaves the field, so that its check shows the net for the new price, and Ctrl-Left
      // goes back to it for another Tab.
      s.keyboard().stuff({key::kEnter, key::kCtrlLeft});
      return;
    default:
      return;
  }
  // The event is only noted here; Ctrl-W ends the read and ACT_DESG acts on it later. The Space
  // queued behind is the mark by which VDESGNUMRE and GET_DESG recognise a navigation key.
  ed.EVENTO = event;
  s.keyboard().stuff({key::kCtrlW, key::kSpace});
}

void GRB_DESG(ui::Session& s, DocumentWork& doc, LineEditor& ed) {
  table::WorkArea& dtemp = dtemp_area(s);
  if (dtemp.eof()) return;
  // The old net has to come off before the record is overwritten. With XBRUTO at 500, a line going
  // from 100 to 150 gives 400 and then 550.
  doc.totals.XBRUTO -= net_of(data::read<DtempRecord>(dtemp));
  const DtempRecord line{ed.XNUMREF.text_or_empty(),    ed.XDESCRI.text_or_empty(),
                         ed.XCANTIDAD.number_or_zero(), ed.XPUNIT.number_or_zero(),
                         ed.XDESCUEN.number_or_zero(),  ed.XRECIB.text_or_empty()};
  data::write(dtemp, line);
  // Read back from the table, not taken from the form, so that XBRUTO counts the values as stored,
  // the same ones a later change or deletion will subtract.
  doc.totals.XBRUTO += net_of(data::read<DtempRecord>(dtemp));
}

void ELI_DESG(ui::Session& s, DocumentWork& doc) {
  table::WorkArea& dtemp = dtemp_area(s);
  if (dtemp.eof()) return;
  // Must come before the deletion, while the line's values can still be read.
  doc.totals.XBRUTO -= net_of(data::read<DtempRecord>(dtemp));
  FSALDOS(s, doc);
  dtemp.delete_record();
  dtemp.pack();
  if (dtemp.record_count() == 0) append_empty_line(s, doc);
  dtemp.commit();
  if (doc.XTIPOALB != DocumentKind::kInventory) FSALDOS(s, doc);
}

void GET_DESG(ui::Session& s, DocumentWork& doc, LineEditor& ed, int row) {
  ui::RoutineFrame frame(s, "GET_DESG");
  // Window rows count from 1: row 3 of a window starting at screen row 11 is screen row 13.
  ed.P_LIN = row + ed.P_LIN1 - 1;
  table::WorkArea& dtemp = dtemp_area(s);
  // The bar can stand just past the last record, for instance after the last line was deleted; the
  // line is then created here.
  if (dtemp.eof()) append_empty_line(s, doc);
  const DtempRecord line = data::read<DtempRecord>(dtemp);
  ed.XRECIB = base::Value(base::padr(line.RECIBIDO, 1));
  ed.XNUMREF = base::Value(line.NUMREF);
  // Kept so that VDESGNUMRE can tell a new reference from one merely passed through.
  ed.ONUMREF = line.NUMREF;
  ed.XDESCRI = base::Value(line.DESCRI);
  ed.XCANTIDAD = base::Value(line.CANTIDAD);
  ed.XPUNIT = base::Value(line.PUNIT);
  ed.XDESCUEN = base::Value(line.DESCUEN);

  ui::ColorGuard colour(s.screen());
  s.screen().set_color(field_colour(s));
  ui::CLEAR_GETS(s);
  const int r = ed.P_LIN;
  const DocumentKind kind = doc.XTIPOALB;
  // The fields work directly on the editor's variables, which lets checks and Tab change them in
  // mid-read. The name given must stay in step with the one TECLASEDI compares.
  ui::GET(s, r, 2, ed.XNUMREF, "XNUMREF", "@!",
          [&s, &doc, &ed](const base::Value&, bool) { return VDESGNUMRE(s, doc, ed); });
  const ui::Validation net = [&s, &ed](const base::Value&, bool) { return VNETO(s, ed); };
  if (kind == DocumentKind::kInventory) {
    ui::GET(s, r, 18, ed.XDESCRI, "XDESCRI");
    ui::GET(s, r, 69, ed.XCANTIDAD, "XCANTIDAD", "99999.99");
  } else {
    if (is_note(kind)) {
      // @S23 scrolls the longer description inside the 23 columns before the received mark;
      // invoices lack that column and have 25.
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
    // The net is no field of the form, so it is shown once before the read starts.
    VNETO(s, ed);
  }
  {
    // The block ends the bindings as soon as the read is over, so the editor keys do not act
    // during saving or later questions.
    EditorKeys keys(s, ed);
    ui::FUNCION(s, {1, 4, 5, 6, 10});
    ui::READ(s);
    ui::FUNCION(s);
  }
  console::Keyboard& kb = s.keyboard();
  // Leaves before GRB_DESG, so the record and XBRUTO keep the values they had.
  if (kb.last_key() == key::kEsc) {
    ed.EVENTO = LineEvent::kEscape;
    return;
  }
  GRB_DESG(s, doc, ed);
  FSALDOS(s, doc);
  const int ended = ui::ESTECESP(s) ? ui::ULTIMATEC(s) : 0;
  // A function key outweighs whatever event TECLASEDI noted during the read.
  if (const auto event = function_key_event(ended)) {
    ed.EVENTO = *event;
  } else if (ended != key::kSpace && moves_between_lines(ed.EVENTO)) {
    // A navigation key whose read a refused check kept open no longer counts.
    ed.EVENTO = LineEvent::kLastField;
  }
}

EditEnd ACT_DESG(ui::Session& s, DocumentWork& doc, int first_row, int last_row) {
  ui::RoutineFrame frame(s, "ACT_DESG");
  table::AreaGuard back(s.tables());
  LineEditor ed;
  ed.P_LIN1 = first_row;
  ed.P_LIN2 = last_row;
  // Inventory starts with its amounts at zero. For the other kinds XBRUTO must come in matching
  // the lines in dtemp, because the editor only adds and subtracts the differences.
  if (doc.XTIPOALB == DocumentKind::kInventory) {
    doc.totals.XTOTAL = 0;
    doc.totals.XBRUTO = 0;
    doc.XDTOLINEA = 0;
    doc.XRECIBIDO = "S";
  }
  ed.P_PRE = {0, 0, 0};
  ed.P_QUEPRE = 1;
  ed.XDESCRI = base::Value(base::space(kDescriWidth));
  table::WorkArea& dtemp = dtemp_area(s);
  if (dtemp.record_count() == 0) append_empty_line(s, doc);
  ed.X_NLINS = last_row - first_row + 1;
  ed.XREGACT = 1;
  ed.XPOSBAR = 1;
  VER_DESG(s, doc, ed, 1);
  const auto count = [&dtemp] { return dtemp.record_count(); };
  for (;;) {
    // First record shown plus the bar's offset: XREGACT 2 with the bar on row 7 is record 8.
    ed.P_MOVIM = ed.XREGACT + static_cast<uint32_t>(ed.XPOSBAR) - 1;
    show_line_help(s, doc);
    dtemp.go_to(ed.P_MOVIM);
    // GET_DESG does not set an event for a plain Enter on the last field, so the previous line's
    // event must be cleared.
    ed.EVENTO = LineEvent::kLastField;
    GET_DESG(s, doc, ed, ed.XPOSBAR);
    // Positioned again because redraw_current draws whatever record dtemp stands on.
    dtemp.go_to(ed.P_MOVIM);
    redraw_current(s, doc, ed, dtemp);
    switch (ed.EVENTO) {
      case LineEvent::kEscape:
        if (ui::CONFIRMA(s, "¿Cancelar operación (S/N)?"_cp, "SN") == "S") {
          // Typed and read at once, so that Esc, and not the answer S, is the last key read when
          // the caller takes over.
          s.keyboard().stuff(key::kEsc);
          s.keyboard().inkey();
          return EditEnd::kCancel;
        }
        break;
      case LineEvent::kLastField:
      case LineEvent::kDown: {
        // The order matters: first a description without reference holds the bar, then an empty
        // last line does, and only after both may a new line be added. Repeated Enter therefore
        // never piles up empty lines.
        if (!VALLINASI(s, ed)) break;
        if (last_and_empty(dtemp, ed.P_MOVIM)) break;
        if (ed.P_MOVIM >= count()) append_empty_line(s, doc);
        // On the bottom row the window moves and the bar stays; elsewhere the bar moves and
        // nothing scrolls.
        if (ed.XPOSBAR == ed.X_NLINS) {
          ed.XREGACT += 1;
          scroll_window(s, doc, ed, true);
        } else {
          ed.XPOSBAR += 1;
        }
        break;
      }
      case LineEvent::kUp:
        // No check of the line on the way up. On record 1 neither branch applies and the line is
        // read again.
        if (ed.XPOSBAR == 1 && ed.XREGACT > 1) {
          ed.XREGACT -= 1;
          scroll_window(s, doc, ed, false);
        } else if (ed.XPOSBAR > 1) {
          ed.XPOSBAR -= 1;
        }
        break;
      case LineEvent::kPageUp:
        // Counted from the edited record, not from the top of the window: from record 10 with
        // seven rows it goes to 3, from record 5 to 1. The comparison comes first because the
        // unsigned subtraction would wrap round.
        ed.XREGACT = ed.P_MOVIM > static_cast<uint32_t>(ed.X_NLINS)
                         ? ed.P_MOVIM - static_cast<uint32_t>(ed.X_NLINS)
                         : 1;
        ed.XPOSBAR = 1;
        VER_DESG(s, doc, ed, ed.XREGACT);
        break;
      case LineEvent::kPageDown:
        // With nine records and seven rows, record 1 leads to 8, and record 8 to 9 instead of 15.
        ed.XREGACT = std::min<uint32_t>(ed.P_MOVIM + static_cast<uint32_t>(ed.X_NLINS),
                                        std::max<uint32_t>(count(), 1));
        ed.XPOSBAR = 1;
        VER_DESG(s, doc, ed, ed.XREGACT);
        break;
      case LineEvent::kHome:
        ed.XREGACT = 1;
        ed.XPOSBAR = 1;
        VER_DESG(s, doc, ed, 1);
        break;
      case LineEvent::kEnd: {
        uint32_t r = 1;
        // Looks for the first blank reference, as an empty line may follow the filled ones. Nine
        // filled lines end with r at 10 and show record 9 first; a blank first line gives record
        // 1.
        while (r <= count()) {
          dtemp.go_to(r);
          if (base::rtrim(data::get(dtemp, &DtempRecord::NUMREF)).empty()) break;
          ++r;
        }
        ed.XREGACT = r > 1 ? r - 1 : 1;
        ed.XPOSBAR = 1;
        VER_DESG(s, doc, ed, ed.XREGACT);
        break;
      }
      case LineEvent::kDeleteLine:
        dtemp.go_to(ed.P_MOVIM);
        ELI_DESG(s, doc);
        // Deleting the only line shown, say record 9 of 9 with XREGACT 9, leaves eight records; an
        // empty one is added so that the window's first row exists. The bar keeps its row.
        if (count() < ed.XREGACT) append_empty_line(s, doc);
        dtemp.go_to(ed.XREGACT);
        VER_DESG(s, doc, ed, ed.XREGACT);
        break;
      case LineEvent::kHeader:
        return EditEnd::kHeader;
      case LineEvent::kLines:
        return EditEnd::kLines;
      case LineEvent::kFinish:
        return EditEnd::kFinish;
    }
  }
}

}  // namespace sales
