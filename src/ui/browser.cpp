#include "ui/browser.h"

#include <algorithm>
#include <utility>

#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "platform/console/keyboard.h"
#include "platform/table/workarea.h"
#include "ui/form_reader.h"
#include "ui/keys.h"
#include "ui/kit.h"
#include "ui/seek.h"
#include "ui/session.h"
#include "ui/text_utils.h"

namespace ui {
namespace {

using namespace base::literals;
namespace key = console::key;

// These must agree with the literal rows used below: PAG_BROW and the bar compute a row as 4 +
// line (5 to 14), and PAN_BROW puts its separators on rows 4 and 15.
constexpr int kLines = 10;     // data lines of the window
constexpr int kFirstRow = 5;   // screen row of data line 1
constexpr int kMinWidth = 50;  // narrowest window
// The legend's arrow glyphs of the PC screen font: up, down, and the triangle that with
// "─┘" draws the Enter key.
constexpr char kGlyphUp = 0x18;
constexpr char kGlyphDown = 0x19;
constexpr char kGlyphLeft = 0x11;
// Type-ahead takes the characters 32-176.
constexpr int kFirstTyped = 32;
// In code page 850 the small ñ is 164 and the capital 165, so both fall inside the range.
constexpr int kLastTyped = 176;

// A value of a column as it is shown.
std::string as_text(const base::Value& v, const expr::Expression& e) {
  // A number takes the width and decimals of its expression, so its text has the same length from
  // record to record and can serve as the column width.
  switch (v.type()) {
    case base::ValueType::kText: return v.text();
    case base::ValueType::kNumber: return base::str(v.number(), e.width(), e.decimals());
    case base::ValueType::kDate: return base::dtoc(v.date());
    case base::ValueType::kLogical: return v.logical() ? "T" : "F";
    case base::ValueType::kNil: break;
  }
  return {};
}

// The type letter of a column (what LEECAD reads for it).
std::string_view type_of(const expr::Expression& e) {
  switch (e.type()) {
    case expr::Type::kNumber: return "N";
    case expr::Type::kDate: return "D";
    case expr::Type::kLogical: return "L";
    case expr::Type::kText: break;
  }
  return "C";
}

// A search value read by LEECAD as the text it seeks.
std::string search_text(const base::Value& v, int width) {
  switch (v.type()) {
    case base::ValueType::kText: return v.text();
    case base::ValueType::kNumber: return base::str(v.number(), width);
    case base::ValueType::kDate: return base::dtos(v.date());
    default: return {};
  }
}


std::string_view normal_colour(const Session& s) { return s.g.S_COLOR ? "G/N" : ""; }
std::string_view reverse_colour(const Session& s) { return s.g.S_COLOR ? "N/G" : "N/W"; }

// One data line on `row` from the current record: its columns, or blanks at end of file and
// for a record that fails the condition.
void draw_line(BrowseState& b, int row, console::Attr attr) {
  console::Screen& screen = b.s.screen();
  // End of file is tested first, so the condition is not run without a record. A record that fails
  // it still takes up a line, as blanks; the navigation does not jump over it.
  const bool show = !b.area.eof() && b.cond();
  screen.write(row, b.P_C1, show ? base::padr(b.value1(), b.P_L1) : base::space(b.P_L1), attr);
  if (b.P_L2 > 0)
    screen.write(row, b.P_C2, show ? base::padr(b.value2(), b.P_L2) : base::space(b.P_L2), attr);
}

// The table on the record under the bar.
void to_bar(BrowseState& b) {
  b.area.go_to(b.P_REC);
  b.area.skip(b.P_POSBAR - 1);
}

void redraw_from_current(BrowseState& b) {
  b.P_REC = b.area.recno();
  PAG_BROW(b, b.P_REC);
}

// Type-ahead in a browse without an order: the first record, in record order, whose column-1
// value is not below the typed text.
void scan_not_below(BrowseState& b, std::string_view text) {
  b.area.go_top();
  while (!b.area.eof() && base::compare_text(b.value1(), text) < 0) b.area.skip(1);
}

void type_ahead(BrowseState& b, int key_code) {
  static const char kSmallEnye = "ñ"_cp[0];
  static const char kCapitalEnye = "Ñ"_cp[0];
  const char typed = static_cast<char>(key_code);
  // ñ is mapped by hand before the general capitalisation, and both sides are compared as char, so
  // the sign of codes above 127 does not matter.
  const char c = typed == kSmallEnye ? kCapitalEnye : base::upper_char(typed);
  b.P_CHAR.assign(1, c);
  // The text grows with each key: A then B seeks "A" and then "AB". The movement keys and F7 clear
  // it, which starts a new word.
  b.XCADBUS += c;
  if (b.area.order() == 0) {
    scan_not_below(b, b.XCADBUS);
  } else {
    // The prefix belongs to the column-1 keys only; after an F7 search on column 2 the typed text
    // is sought as it is.
    SEEKSOFT(b.s, b.INDICE == b.IND_1 ? B_TRANSFOR(b.s, b.XCADBUS) : b.XCADBUS);
  }
  // A text beyond the last key shows the last record instead of an empty page.
  if (b.area.eof()) b.area.go_bottom();
  b.P_POSBAR = 1;
  redraw_from_current(b);
}

// Positions for a search on `order` with a non-empty text: from the top when the search
// changes order, else from the record after the one under the bar.
void start_search(BrowseState& b, int order) {
  // The starting record matters for the "&" substring scan, which runs forward from here:
  // repeating the same search on the same column finds the next match. A key seek does not depend
  // on it.
  b.area.set_order(order);
  if (b.INDICE != order) {
    b.INDICE = order;
    b.area.go_top();
  } else {
    to_bar(b);
    b.area.skip(1);
  }
}

void text_search(BrowseState& b) {
  int width = b.P_L1;
  // Column 2 is asked for only when the column-1 answer is left empty and IND_2 gives it an order.
  b.P_RESP = LEECAD(b, b.P_L1, 3, b.P_C1, type_of(*b.col1));
  if (!b.P_RESP.empty()) {
    start_search(b, b.IND_1);
  } else if (b.IND_2 != 0) {
    width = b.P_L2;
    b.P_RESP = LEECAD(b, b.P_L2, 3, b.P_C2, type_of(*b.col2));
    if (!b.P_RESP.empty()) start_search(b, b.IND_2);
  }
  const std::string text = search_text(b.P_RESP, width);
  table::WorkArea& area = b.area;
  if (!text.empty() && text[0] == '&') {
    // A plain substring test over the column, from here forward; no condition.
    const std::string needle = base::rtrim(std::string_view(text).substr(1));
    // start_search has left in INDICE the order of the column that was answered, so it also tells
    // which column to scan. Example: "&PEREZ" stops at "JUAN PEREZ", wherever the text stands in
    // the value.
    const bool column1 = b.INDICE == b.IND_1;
    while (!area.eof()) {
      const std::string value = column1 ? b.value1() : b.value2();
      if (value.find(needle) != std::string::npos) break;
      area.skip(1);
    }
  } else {
    const std::string trimmed = base::rtrim(text);
    std::string seek_key = trimmed;
    if (b.INDICE == b.IND_1) {
      // A column shown through DTOC is read as text, but is sought in year-month-day form: 31
      // December 2024 becomes "20241231". The test relies on browse() having put P_VARCOL1 in
      // capitals.
      seek_key = b.P_VARCOL1.starts_with("DTOC")
                     ? B_TRANSFOR(b.s, base::dtos(base::ctod(trimmed)))
                     : B_TRANSFOR(b.s, trimmed);
    }
    if (area.order() == 0) {
      scan_not_below(b, seek_key);
    } else {
      area.seek(seek_key, true);
    }
  }
  if (!area.eof()) b.P_REC = area.recno();
  b.P_POSBAR = 1;
  PAG_BROW(b, b.P_REC);
}

BrowseOutcome browse(BrowseState& b) {
  Session& s = b.s;
  console::Screen& screen = s.screen();
  table::WorkArea& area = b.area;
  // The guards put colour and cursor back on each way out, including the early return for an empty
  // table.
  ColorGuard colour(screen);
  CursorGuard cursor(screen);

  b.P_VARCOL1 = base::upper(b.P_VARCOL1);
  b.P_VARCOL2 = base::upper(b.P_VARCOL2);
  b.col1 = area.compile(b.P_VARCOL1);
  b.col2 = area.compile(b.P_VARCOL2);

  // Geometry, from the record current on entry.
  b.P_VALCOL1 = b.value1();
  b.P_VALCOL2 = b.value2();
  // Widths come from this one record, and later values are padded or cut to them. Example: widths
  // 13 and 40 give P_LIN 58, window columns 11 to 68, and text starting at columns 13 and 27.
  b.P_L1 = static_cast<int>(b.P_VALCOL1.size());
  b.P_L2 = static_cast<int>(b.P_VALCOL2.size());
  b.P_LIN = std::max(2 + b.P_L1 + 1 + b.P_L2 + 2, kMinWidth);
  b.P_X1 = 40 - b.P_LIN / 2;
  b.P_X2 = b.P_X1 + b.P_LIN - 1;
  b.P_C1 = b.P_X1 + 2;
  b.P_C2 = b.P_X1 + 2 + b.P_L1 + 1;

  // Start-up positioning.
  if (b.IND_1 != 0) area.set_order(b.IND_1);
  // INDICE refers to the caller's variable, so the caller sees it reset here and changed by later
  // searches.
  b.INDICE = b.IND_1;
  b.XCADBUS.clear();
  area.skip(0);
  if (area.eof() || area.bof() || area.recno() == 0 || area.recno() > area.record_count()) {
    area.go_top();
    if (area.eof()) return BrowseOutcome{false, b.P_VALCOL1, s.keyboard().last_key()};
  }

  // The saving must come before PAN_BROW draws; the guard then restores this region when browse()
  // returns.
  b.P_PAN = screen.save(b.P_Y1, b.P_X1, b.P_Y2, b.P_X2);
  RestoreGuard under(screen, b.P_PAN);
  screen.set_color(normal_colour(s));
  b.normal = screen.standard_attr();
  b.reverse = console::ColorSpec::parse(reverse_colour(s)).standard();

  b.P_REC = area.recno();
  b.P_POSBAR = 1;
  PAN_BROW(b);
  PAG_BROW(b, b.P_REC);

  for (;;) {
    SEL_BROW(b);
    screen.set_cursor_visible(false);
    b.ULTTECLA = ZOLINKEY(s, 0);
    screen.set_cursor_visible(true);
    // Besides removing the highlight, this puts the table on the record under the bar before the
    // key is examined, so leaving with Esc also leaves it there.
    DSEL_BROW(b);
    const int k = b.ULTTECLA;
    if (k == key::kEsc) break;
    if (k == key::kEnter) {
      // A blank line (past the end, or a record outside the range) chooses nothing.
      to_bar(b);
      if (!area.eof() && b.cond()) break;
      continue;
    }
    // Codes in this range never reach the switch below.
    if (k >= kFirstTyped && k <= kLastTyped) {
      type_ahead(b, k);
      continue;
    }
    switch (k) {
      case key::kUp:
        b.XCADBUS.clear();
        if (b.P_POSBAR > 1) {
          --b.P_POSBAR;
        } else {
          area.go_to(b.P_REC);
          area.skip(-1);
          if (!area.bof() && b.cond()) {
            b.P_REC = area.recno();
            screen.scroll(kFirstRow, b.P_X1 + 1, kFirstRow + kLines - 1, b.P_X2 - 1, -1);
          }
        }
        break;
      case key::kDown:
        b.XCADBUS.clear();
        // The bar may go down onto blank lines, which is why Enter checks the record again.
        if (b.P_POSBAR < kLines) {
          ++b.P_POSBAR;
        } else {
          area.go_to(b.P_REC);
          area.skip(1);
          if (!area.eof() && b.cond()) {
            b.P_REC = area.recno();
            screen.scroll(kFirstRow, b.P_X1 + 1, kFirstRow + kLines - 1, b.P_X2 - 1, 1);
          }
        }
        break;
      case key::kHome:
        b.XCADBUS.clear();
        GOTOP(b);
        b.P_POSBAR = 1;
        redraw_from_current(b);
        break;
      case key::kEnd:
        b.XCADBUS.clear();
        b.P_POSBAR = 1;
        GOBOTT(b);
        area.skip(-5);
        if (area.bof() || !b.cond()) GOTOP(b);
        redraw_from_current(b);
        break;
      case key::kPgUp:
        b.XCADBUS.clear();
        area.go_to(b.P_REC);
        // Paging moves P_REC by ten records and leaves the bar on its line.
        area.skip(-kLines);
        if (area.bof() || !b.cond()) GOTOP(b);
        redraw_from_current(b);
        break;
      case key::kPgDn:
        b.XCADBUS.clear();
        area.go_to(b.P_REC);
        area.skip(kLines);
        if (area.eof() || !b.cond()) GOBOTT(b);
        redraw_from_current(b);
        break;
      case key::kF7:
        if (b.IND_1 != 0) {
          b.XCADBUS.clear();
          text_search(b);
        }
        break;
      default:
        break;
    }
  }
  return BrowseOutcome{true, {}, b.ULTTECLA};
}

}  // namespace

// browse() must have compiled col1 and col2 before either value is asked for.
std::string BrowseState::value1() { return as_text(area.eval(*col1), *col1); }
std::string BrowseState::value2() { return as_text(area.eval(*col2), *col2); }

BrowseOutcome ACT_BROW(Session& s, int& INDICE, std::string_view P_VARCOL1,
                       std::string_view P_VARCOL2, std::string_view P_TITULO, int IND_1,
                       int IND_2) {
  BrowseState b(s, s.tables().current(), INDICE, P_VARCOL1, P_VARCOL2, P_TITULO, IND_1, IND_2);
  return browse(b);
}

BrowseOutcome ACT_BROW(Session& s, int& INDICE, std::string_view P_VARCOL1,
                       std::string_view P_VARCOL2, std::string_view P_TITULO, int IND_1,
                       int IND_2, RecordCondition P_COND, uint32_t P_TOP, uint32_t P_BOTT) {
  BrowseState b(s, s.tables().current(), INDICE, P_VARCOL1, P_VARCOL2, P_TITULO, IND_1, IND_2);
  // This switch makes GOTOP and GOBOTT use the two record numbers instead of the ends of the
  // table.
  b.P_TIPOBRO = 1;
  b.P_COND = std::move(P_COND);
  b.P_TOP = P_TOP;
  b.P_BOTT = P_BOTT;
  return browse(b);
}

bool ZOLBROW(Session& s, int& INDICE, bool P_BUSCA, int P_ZONA, std::string_view P_CAMPO1,
             std::string_view P_CAMPO2, std::string_view P_TITULO, int P_IND1, int P_IND2,
             std::string_view P_SCOPE, RecordCondition P_COND) {
  table::AreaGuard selected(s.tables());
  console::Keyboard& kb = s.keyboard();
  const bool asked = kb.last_key() == key::kEnter && kb.next_key() == kLookupRequest;
  if (!asked && !P_BUSCA) return true;
  // Takes the waiting look-up code out of the keyboard before the browser starts reading keys.
  kb.inkey(console::Wait::none());
  table::WorkArea& area = s.tables().select(P_ZONA);
  area.set_order(P_IND1);
  BrowseOutcome outcome;
  if (!P_SCOPE.empty()) {
    uint32_t first = 0;
    uint32_t last = 0;
    if (TOPYBOT(s, P_SCOPE, first, last)) {
      area.go_to(first);
      if (!P_COND) {
        // The key is read from P_IND1 whatever order is active, so the block still holds after a
        // search switches to P_IND2. The predicate keeps its own copy of the scope.
        P_COND = [&area, P_IND1, scope = std::string(P_SCOPE)] {
          return area.key(P_IND1).starts_with(scope);
        };
      }
      outcome = ACT_BROW(s, INDICE, P_CAMPO1, P_CAMPO2, P_TITULO, P_IND1, P_IND2,
                         std::move(P_COND), first, last);
    }
  } else {
    outcome = ACT_BROW(s, INDICE, P_CAMPO1, P_CAMPO2, P_TITULO, P_IND1, P_IND2);
  }
  // If no key matched the scope, outcome still has shown false and nothing is typed. Otherwise the
  // table is still on the chosen record, and the stuffed text is there for the field, kept active
  // by the false result.
  if (outcome.chosen() && !P_BUSCA) {
    const expr::Expression campo = area.compile(base::upper(P_CAMPO1));
    kb.stuff_text(as_text(area.eval(campo), campo));
  }
  return false;
}

bool TOPYBOT(Session& s, std::string_view prefix, uint32_t& first, uint32_t& last) {
  table::WorkArea& area = s.tables().current();
  // Works on the selected area and its current order, so both must be set beforehand, as ZOLBROW
  // does.
  if (!area.seek(prefix)) {
    first = 0;
    last = 0;
    return false;
  }
  first = area.recno();
  // The soft seek lands just past the block and one step back is its last record. With keys 4300,
  // 4301 and 4400 and prefix "43", it lands on 4400 and steps back to 4301.
  SEEKSOFT(s, SIGCOD(prefix));
  area.skip(-1);
  last = area.recno();
  return true;
}

std::string B_TRANSFOR(const Session& s, std::string_view text) {
  if (!s.g.B_PREFIX.empty()) return s.g.B_PREFIX + std::string(text);
  return std::string(text);
}

void GOTOP(BrowseState& b) {
  if (b.P_TIPOBRO == 1) b.area.go_to(b.P_TOP);
  else b.area.go_top();
}

void GOBOTT(BrowseState& b) {
  if (b.P_TIPOBRO == 1) b.area.go_to(b.P_BOTT);
  else b.area.go_bottom();
}

base::Value LEECAD(BrowseState& b, int width, int row, int col, std::string_view type) {
  Session& s = b.s;
  console::Screen& screen = s.screen();
  base::Value value;
  std::string picture;
  if (type == "D") {
    value = base::Value(base::Date{});
  } else if (type == "N") {
    value = base::Value(0);
    picture = base::replicate("9", width);
  } else {
    // Returns before the colour is changed, so there is nothing to put back.
    if (width <= 0) return base::Value(std::string());  // nothing to type into
    value = base::Value(base::space(width));
    picture = "@!";
  }
  screen.set_color(reverse_colour(s));
  FieldList fields;
  fields.emplace_back(row, col, value, "P_RESP", picture, Validation{}, PreCondition{},
                      b.reverse, b.reverse);
  READMODAL(s, fields);
  screen.set_color(normal_colour(s));
  return value;
}

void PAN_BROW(BrowseState& b) {
  console::Screen& screen = b.s.screen();
  screen.box(b.P_Y1, b.P_X1, b.P_Y2, b.P_X2, console::kFrameDouble, ' ', b.normal);
  screen.write(2, b.P_C1, b.P_TITULO, b.normal);
  // Row 3 is the search line: text_search has LEECAD read there, at the same column as the data it
  // searches.
  screen.write(3, b.P_C1, base::space(b.P_L1), b.reverse);
  if (b.P_L2 > 0) screen.write(3, b.P_C2, base::space(b.P_L2), b.reverse);
  // The corner pieces take two cells, so the line is exactly P_LIN wide.
  const std::string separator = "╠"_cp + base::replicate("═"_cp, b.P_LIN - 2) + "╣"_cp;
  screen.write(4, b.P_X1, separator, b.normal);
  screen.write(15, b.P_X1, separator, b.normal);
  std::string legend = "<AVPAG>  <REPAG>  <F7> ";
  legend += kGlyphUp;
  legend += ' ';
  legend += kGlyphDown;
  legend += "  ";
  legend += kGlyphLeft;
  legend += "─┘  <ESC>"_cp;
  screen.write(16, b.P_X1 + 1, legend, b.normal);
}

void PAG_BROW(BrowseState& b, uint32_t rec) {
  // P_REC is not updated here, and the table ends up to ten records further on; callers set P_REC
  // themselves and rely on SEL_BROW to reposition.
  b.area.go_to(rec);
  for (int line = 1; line <= kLines; ++line) {
    draw_line(b, 4 + line, b.normal);
    b.area.skip(1);
  }
}

void SEL_BROW(BrowseState& b) {
  to_bar(b);
  draw_line(b, 4 + b.P_POSBAR, b.reverse);
}

void DSEL_BROW(BrowseState& b) {
  to_bar(b);
  draw_line(b, 4 + b.P_POSBAR, b.normal);
}

}  // namespace ui
