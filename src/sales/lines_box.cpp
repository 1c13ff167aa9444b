// The lines box and the lines drawn in it.  Tables: dtemp (area 38), DESGLOSE (area 37,
// order 1), both only read.

#include "sales/lines_box.h"

#include <array>
#include <string>

#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "platform/table/workarea.h"
#include "sales/totals.h"
#include "ui/kit.h"
#include "ui/session.h"

namespace sales {
namespace {

// The three layouts of the lines box: top border, headings, separator, empty row, bottom.
struct Layout {
  // The texts are UTF-8 and are converted to code page 850 when written.
  const char* top;
  const char* heading;
  const char* separator;
  const char* empty;
  const char* bottom;
};

const Layout& layout_of(DocumentKind kind) {
  // The box starts at column 1, so these texts fix the columns used elsewhere: in the first layout
  // the dividers fall on 17, 41, 43, 52, 63 and 70, and the fields in LIN_DESG and GET_DESG start
  // right after them. Changing a width here means changing those positions and description_width.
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
  if (kind == DocumentKind::kInvoice) return layouts[1];
  if (kind == DocumentKind::kInventory) return layouts[2];
  // Kinds not named above, the notes among them, get the layout with the received column.
  return layouts[0];
}

bool blank(std::string_view text) { return base::rtrim(text).empty(); }

std::string_view box_colour(ui::Session& s) { return s.palette(8, "W+/N"); }

// A stored line as the box shows it.
data::DtempRecord shown(const data::DesgloseRecord& l) {
  // Filled by position, so the order must follow the fields of DtempRecord; it differs from the
  // order on screen, where the received mark comes before the quantity.
  return {l.NUMREF, l.DESCRI, l.CANTIDAD, l.PUNIT, l.DESCUEN, l.RECIBIDO};
}

}  // namespace

// For invoices and notes this is the full width between the dividers; the inventory column is 50
// wide, so 40 leaves room to spare.
int description_width(DocumentKind kind) {
  if (kind == DocumentKind::kInvoice) return 25;
  if (kind == DocumentKind::kInventory) return 40;
  return 23;
}

void PAN_DESG(ui::Session& s, const DocumentWork& doc, int top, int bottom) {
  const Layout& l = layout_of(doc.XTIPOALB);
  console::Screen& screen = s.screen();
  ui::ColorGuard colour(screen);
  screen.set_color(box_colour(s));
  screen.write(top, 1, base::utf8_to_cp850(l.top));
  screen.write(top + 1, 1, base::utf8_to_cp850(l.heading));
  screen.write(top + 2, 1, base::utf8_to_cp850(l.separator));
  const std::string empty = base::utf8_to_cp850(l.empty);
  // The first three rows are border, headings and separator, and `bottom` is the closing border. A
  // box from 8 to 18 has its lines on 11 to 17, the rows to give the editor as its window.
  for (int r = top + 3; r < bottom; ++r) screen.write(r, 1, empty);
  screen.write(bottom, 1, base::utf8_to_cp850(l.bottom));
}

void BLA_DESG(ui::Session& s, const DocumentWork& doc, const LineWindow& w, int row) {
  // Draws in whatever colour is set, so callers choose it first. Rows count from 1.
  s.screen().write(w.P_LIN1 + row - 1, 1, base::utf8_to_cp850(layout_of(doc.XTIPOALB).empty));
}

void LIN_DESG(ui::Session& s, const DocumentWork& doc, const LineWindow& w,
              const data::DtempRecord& line, int row) {
  // Drawing the empty row first wipes the former text and restores the column lines, since the
  // values below cover only their own fields.
  BLA_DESG(s, doc, w, row);
  // Without a reference the row stays empty, even if the record holds a description or amounts.
  if (blank(line.NUMREF)) return;
  console::Screen& screen = s.screen();
  const int r = w.P_LIN1 + row - 1;
  screen.write(r, 2, line.NUMREF);
  if (doc.XTIPOALB == DocumentKind::kInventory) {
    screen.write(r, 18, line.DESCRI);
    screen.write(r, 69, base::transform_number(line.CANTIDAD, "99999.99"));
    return;
  }
  // Cut to the column, or a long description would run over the divider and the next fields.
  screen.write(r, 18, base::left(line.DESCRI, description_width(doc.XTIPOALB)));
  if (is_note(doc.XTIPOALB)) screen.write(r, 42, line.RECIBIDO);
  screen.write(r, 44, base::transform_number(line.CANTIDAD, "99999.99"));
  screen.write(r, 53, base::transform_number(line.PUNIT, "9999999.99"));
  screen.write(r, 64, base::transform_number(line.DESCUEN, "999.99"));
  // The net is computed for each drawing from quantity, price and discount; the record has no
  // field for it.
  screen.write(r, 71, base::transform_number(FDESGNETO(line.CANTIDAD, line.PUNIT, line.DESCUEN),
                                             "9999999"));
}

void VER_DESG(ui::Session& s, const DocumentWork& doc, const LineWindow& w, uint32_t first) {
  table::WorkArea& dtemp = dtemp_area(s);
  ui::ColorGuard colour(s.screen());
  s.screen().set_color(box_colour(s));
  uint32_t r = first;
  // Rows past the last record are drawn empty, which clears what was there. dtemp ends on the last
  // record tried, so callers must position it again before using the current one.
  for (int row = 1; row <= w.X_NLINS; ++row, ++r) {
    dtemp.go_to(r);
    if (dtemp.eof()) {
      BLA_DESG(s, doc, w, row);
    } else {
      LIN_DESG(s, doc, w, data::read<data::DtempRecord>(dtemp), row);
    }
  }
}

void VERPANDESG(ui::Session& s, const DocumentWork& doc, int first_row, int last_row) {
  const LineWindow w{first_row, last_row, last_row - first_row + 1};
  table::WorkArea& d = desglose_area(s);
  table::AreaGuard place(s.tables(), d);
  d.set_order(1);
  const std::string key = document_key(doc.XTIPOALB, doc.XSERIE, doc.XNUMALB);
  // Goes to the first line of the document in order 1. If there is none, the key test below fails
  // and all the rows come out empty.
  d.seek(key);
  ui::ColorGuard colour(s.screen());
  s.screen().set_color(box_colour(s));
  for (int row = 1; row <= w.X_NLINS; ++row) {
    // The lines of one document share its key and follow one another in this order. At the first
    // other key the table stops advancing, so the remaining rows are empty too; lines beyond the
    // last row are not shown.
    if (!d.eof() && d.key(1) == key) {
      LIN_DESG(s, doc, w, shown(data::read<data::DesgloseRecord>(d)), row);
      d.skip(1);
    } else {
      BLA_DESG(s, doc, w, row);
    }
  }
}

}  // namespace sales
