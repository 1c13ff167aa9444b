/*
 * Turns a column mask into the columns of a listing, then prints page headers, detail lines and
 * total blocks from them, giving the same rows to the job's spreadsheet when there is one.
 * RELLENACOL has to run first, because the other routines read the columns and pictures it leaves
 * in s.g and the markers it keeps in the session state. NOLIN is the shared print line: blocks
 * print at it and then move it on. Only LIN_GENE compares it with the page length, so total blocks
 * print wherever the last line left off.
 */
#include "printing/report_engine.h"

#include <algorithm>
#include <string>

#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "printing/print_device.h"
#include "printing/spreadsheet.h"
#include "ui/call_stack.h"
#include "ui/dialogs.h"
#include "ui/session.h"

namespace printing {

using namespace base::literals;

namespace {

// Column i (1-based) of the listing variables; indexes outside 1..32 read the nearest one.
size_t at(int i) { return static_cast<size_t>(std::clamp(i, 1, kMaxColumns) - 1); }

int columna(const ui::Session& s, int i) {
  return static_cast<int>(s.g.COLUMNA[at(i)].number_or_zero());
}
std::string form(const ui::Session& s, int i) { return s.g.FORM[at(i)].text_or_empty(); }
std::string text_form(const base::Value& v) { return base::transform(v, ""); }
bool begins_with(const std::string& text, char c) { return !text.empty() && text[0] == c; }

int width_of_listing(const ui::Session& s) { return static_cast<int>(s.g.LEYENDA[0].size()); }
// The blanks before the legend's first character, so that rules and titles start where the legend
// does: "  |A|" is 5 wide, with a margin of 2 and 3 columns to rule.
int margin(const ui::Session& s) {
  return width_of_listing(s) - static_cast<int>(base::ltrim(s.g.LEYENDA[0]).size());
}
int ruled_width(const ui::Session& s) { return width_of_listing(s) - margin(s); }

// Width of column i: up to the next column, the last one up to the listing width.
int column_width(const ui::Session& s, int i) {
  int next = i < s.g.N_CAMPOS ? columna(s, i + 1) : width_of_listing(s);
  // A legend shorter than the mask would give the last column a negative width, so it stops at 0.
  return std::max(next - columna(s, i), 0);
}

std::string cut(const std::string& text, int width) {
  return text.substr(0, static_cast<size_t>(std::max(width, 0)));
}

bool not_empty(std::string_view text) { return !base::alltrim(text).empty(); }

void rule(ui::Session& s, char c) {
  ZOLPRINT(s, s.g.NOLIN, margin(s), std::string(static_cast<size_t>(ruled_width(s)), c));
  ++s.g.NOLIN;
}

// The line of the totals of the "#" columns, shared by the total and subtotal blocks.
// Returns whether one total was printed.
bool totals_line(ui::Session& s, std::string_view label,
                 const std::array<base::Value, 32>& totals) {
  auto& g = s.g;
  const int n = g.N_CAMPOS;
  bool printed = false;
  int last = 0;
  for (int i = 1; i <= n; ++i) {
    std::string f = form(s, i);
    if (!begins_with(f, '#')) continue;
    // The label waits for the first "#" column, so a listing without one prints nothing here. It
    // is not cut: with "|XXXX|9999|#####.##|" the label "*** SUBTOTAL ***" fills columns 1 to 16,
    // and the rule at column 10 then goes back over it.
    if (!printed) {
      if (begins_with(text_form(g.INFO[at(1)]), '|')) ZOLPRINT(s, g.NOLIN, columna(s, 1), "|");
      ZOLPRINT(s, g.NOLIN, columna(s, 1) + 1, std::string(label));
      if (i > 2 && begins_with(text_form(g.INFO[at(i - 1)]), '|'))
        ZOLPRINT(s, g.NOLIN, columna(s, i - 1), g.INFO[at(i - 1)]);
      printed = true;
    }
    ZOLPRINT(s, g.NOLIN, columna(s, i), totals[at(i)].number_or_zero(), "@E " + f);
    if (i < n && begins_with(text_form(g.INFO[at(i + 1)]), '|')) {
      ZOLPRINT(s, g.NOLIN, columna(s, i + 1), g.INFO[at(i + 1)]);
      last = columna(s, i + 1);
    } else {
      last = columna(s, i) + static_cast<int>(f.size());
    }
  }
  if (printed) {
    // last is where the printing got to, so the closing rule is added only if no total has reached
    // it. In "|XXXX|9999|#####.##|" the total at 11 has already brought the rule at 19 with it.
    if (last < columna(s, n) && begins_with(text_form(g.INFO[at(n)]), '|'))
      ZOLPRINT(s, g.NOLIN, columna(s, n), g.INFO[at(n)]);
    ++g.NOLIN;
    rule(s, '=');
  }
  return printed;
}

void add_to(ui::Session& s, std::array<base::Value, 32>& totals) {
  for (int i = 1; i <= s.g.N_CAMPOS; ++i) {
    if (!begins_with(form(s, i), '#')) continue;
    totals[at(i)] = totals[at(i)].number_or_zero() + s.g.INFO[at(i)].number_or_zero();
  }
}

// The marker character of each column of the mask in force ("|", "X", "9", "#"), kept by
// RELLENACOL for the spreadsheet, which takes every column but the rules.
struct ListingColumns {
  std::array<char, kMaxColumns> marker{};
};

bool holds_values(ui::Session& s, int i) {
  // FORM cannot tell these apart, since a rule and an "X" column both have an empty picture, and
  // INFO is overwritten by the caller.
  return s.state<ListingColumns>().marker[at(i)] != '|';
}

// The decimals of a numeric picture.
int decimals_of(const std::string& picture) {
  size_t point = picture.find('.');
  if (point == std::string::npos) return 0;
  return static_cast<int>(std::count_if(picture.begin() + static_cast<long>(point),
                                        picture.end(),
                                        [](char c) { return c == '9' || c == '#'; }));
}

Spreadsheet::Cell text_cell(std::string_view text) { return {base::alltrim(text), false}; }

// A detail value as a spreadsheet cell: numbers as numbers, texts whole without the blanks
// around them, what the line leaves blank empty.
Spreadsheet::Cell value_cell(const base::Value& v, const std::string& f) {
  const bool numeric = !f.empty() && (f[0] == '9' || f[0] == '#');
  if (v.is_number()) {
    if (!f.empty()) return {spreadsheet_number(v.number(), decimals_of(f)), true};
    if (v.empty()) return {};
    std::string t = base::alltrim(text_form(v));
    std::replace(t.begin(), t.end(), '.', ',');
    return {t, true};
  }
  if (v.is_text()) return text_cell(v.text());
  if (v.empty() && !numeric) return {};
  return text_cell(f.empty() ? text_form(v) : base::transform(v, f));
}

// The spreadsheet of the job, given its header row from the column legend once the
// columns are set; null when the job goes to no spreadsheet.
Spreadsheet* sheet(ui::Session& s) {
  Spreadsheet* sheet = job_spreadsheet(s);
  // The header is made once per spreadsheet: a later RELLENACOL leaves the titles of the first
  // columns in place.
  if (sheet && !sheet->has_header() && s.g.N_CAMPOS > 0) {
    std::vector<std::string> titles;
    for (int i = 1; i <= s.g.N_CAMPOS; ++i) {
      if (!holds_values(s, i)) continue;
      std::string title;
      for (const auto& legend : s.g.LEYENDA) {
        // COLUMNA counts from 0 and base::substr from 1, hence the + 1. Legends "|CODIGO |" and
        // "|CLIENTE|" join as "CODIGO CLIENTE"; a column with no legend still gets an empty title,
        // so that titles and cells stay in step.
        std::string part =
            base::alltrim(base::substr(legend, columna(s, i) + 1, column_width(s, i)));
        if (part.empty()) continue;
        if (!title.empty()) title += ' ';
        title += part;
      }
      titles.push_back(std::move(title));
    }
    sheet->set_header(titles);
  }
  return sheet;
}

// The row of a total block: the totals of the "#" columns, nothing in the others.
void totals_row(ui::Session& s, Spreadsheet::Mark mark,
                const std::array<base::Value, 32>& totals) {
  Spreadsheet* rows = sheet(s);
  if (!rows) return;
  std::vector<Spreadsheet::Cell> cells;
  bool any = false;
  for (int i = 1; i <= s.g.N_CAMPOS; ++i) {
    if (!holds_values(s, i)) continue;
    const std::string f = form(s, i);
    if (begins_with(f, '#')) {
      cells.push_back({spreadsheet_number(totals[at(i)].number_or_zero(), decimals_of(f)), true});
      any = true;
    } else {
      cells.emplace_back();
    }
  }
  if (any) rows->add_row(mark, std::move(cells));
}

void frame_row(ui::Session& s) {
  ZOLPRINT(s, s.g.NOLIN, columna(s, 1), "|");
  ZOLPRINT(s, s.g.NOLIN, columna(s, s.g.N_CAMPOS), "|");
  ++s.g.NOLIN;
}

}  // namespace

bool RELLENACOL(ui::Session& s, std::string_view mask) {
  auto& g = s.g;
  g.FORM.fill(base::Value(""));
  g.VALTOT.fill(base::Value(0));
  g.INFO.fill(base::Value("|"));
  g.COLUMNA.fill(base::Value(0));
  g.N_CAMPOS = 0;
  auto& markers = s.state<ListingColumns>().marker;
  markers.fill('|');
  int c = 1;
  char previous = '\0';  // never in a mask
  std::string picture;
  // c is already the next free column, so the picture gathered belongs to c - 1.
  auto store = [&] {
    if (!picture.empty()) g.FORM[at(c - 1)] = picture;
  };
  // In "X   999.99 ##" columns start at 0, 4 and 11. A point or comma neither starts a column nor
  // changes previous, so "999.99" stays one run, while a blank changes previous so that the same
  // marker can start another.
  for (size_t p = 0; p < mask.size(); ++p) {
    const char ch = mask[p];
    if (ch == ' ') {
      previous = ' ';
    } else if (ch == '|' || (ch != previous && ch != '.' && ch != ',')) {
      // Tested before anything is stored for the new column, because at() would turn column 33
      // into 32 and overwrite it.
      if (c > kMaxColumns)
        throw base::RuntimeError("IMPRESORA", 3, "Máscara de listado con más de 32 columnas"_cp,
                                 "RELLENACOL", std::string(mask));
      store();
      g.COLUMNA[at(c)] = static_cast<int>(p);
      markers[at(c)] = ch;
      g.N_CAMPOS = c;
      picture.clear();
      ++c;
      previous = ch;
    }
    if (ch == '9' || ch == ',' || ch == '.' || ch == '#') picture += ch;
  }
  store();
  return true;
}

void CABECERA(ui::Session& s) {
  ui::RoutineFrame frame(s, "CABECERA");
  auto& g = s.g;
  const int w = width_of_listing(s);
  const int m = margin(s);
  const std::string dashes(static_cast<size_t>(ruled_width(s)), '-');
  if (g.I_DISPO == 1) {
    // On the screen pages are parted by one empty line, never by a form feed.
    set_position(s, 0, 0);
    ZOLPRINT(s, 1, 0, "");
    set_position(s, 0, 0);
  }
  g.NOLIN = 0;
  ZOLPRCONT(s, 0, 0, "");
  ZOLPRINT(s, 0, 0,
           g.I_NEGRA + g.I_NOCOMPRI + g.I_DOBLEAN + g.S_NOMEMP + g.I_NODOBLE + g.I_NONEGRA);
  if (w > 80) ZOLPRCONT(s, 1, 0, g.I_COMPRI);
  ZOLPRINT(s, 1, m, dashes);
  // An 8-character date, 9 characters of text and 3 of page number make 20, so the line ends at
  // the legend's right edge.
  ZOLPRINT(s, 2, w - 20,
           base::dtoc(g.S_FECHAHOY) + "     Pág."_cp + base::str(g.NOPAG, 3));
  ZOLPRINT(s, 3, m, g.I_NOCOMPRI + g.I_NEGRA + g.TITULO[0] + g.I_NONEGRA);
  if (w > 80) ZOLPRCONT(s, 4, 0, g.I_COMPRI);
  g.NOLIN = 4;
  if (not_empty(g.TITULO[1])) {
    ZOLPRINT(s, g.NOLIN, m, dashes);
    ++g.NOLIN;
  }
  for (int t = 1; t < 4; ++t) {
    if (!not_empty(g.TITULO[t])) continue;
    ZOLPRINT(s, g.NOLIN, m, g.TITULO[t]);
    ++g.NOLIN;
  }
  rule(s, '=');
  for (const auto& legend : g.LEYENDA) {
    if (!not_empty(legend)) continue;
    ZOLPRINT(s, g.NOLIN, 0, legend);
    ++g.NOLIN;
  }
  rule(s, '=');
  ++g.NOPAG;
  // Called for its effect alone: the spreadsheet gets its header even if no detail line follows.
  sheet(s);
}

void LIN_GENE(ui::Session& s) {
  auto& g = s.g;
  ui::PRINTMENS(s, text_form(g.LIS_MENS));
  // A line at I_NLINEAS itself still prints; the header comes before the next one and sets NOLIN
  // again.
  if (g.NOLIN > g.I_NLINEAS) CABECERA(s);
  if (Spreadsheet* rows = sheet(s)) {
    std::vector<Spreadsheet::Cell> cells;
    for (int i = 1; i <= g.N_CAMPOS; ++i)
      if (holds_values(s, i)) cells.push_back(value_cell(g.INFO[at(i)], form(s, i)));
    rows->add_row(Spreadsheet::Mark::kDetail, std::move(cells));
  }
  for (int i = 1; i <= g.N_CAMPOS; ++i) {
    const base::Value& v = g.INFO[at(i)];
    const std::string f = form(s, i);
    const int w = column_width(s, i);
    const int col = columna(s, i);
    if (f.empty()) {
      if (v.is_text()) {
        ZOLPRINT(s, g.NOLIN, col, cut(v.text(), w));
      } else if (!v.empty()) {
        ZOLPRINT(s, g.NOLIN, col, cut(text_form(v), w));
      }
    } else if (f[0] == '9' || f[0] == '#') {
      // A numeric picture prints zero as well, and "@E " swaps point and comma: 1234567.8 with
      // "#,###,###.#" becomes "1.234.567,8".
      ZOLPRINT(s, g.NOLIN, col, cut(base::transform(v, "@E " + f), w));
    } else if (!v.empty()) {
      ZOLPRINT(s, g.NOLIN, col, cut(base::transform(v, f), w));
    }
  }
  // INFO is left as it is, so SUM_GENE and SUB_GENE can add the line just printed, and a column
  // the caller does not set again repeats its value on the next line.
  ++g.NOLIN;
}

void SUM_GENE(ui::Session& s) { add_to(s, s.g.VALTOT); }
void SUB_GENE(ui::Session& s) { add_to(s, s.g.SUBTOT); }

void TOT_GENE(ui::Session& s) {
  ui::RoutineFrame frame(s, "TOT_GENE");
  rule(s, '=');
  totals_line(s, "*** TOTALES ***", s.g.VALTOT);
  totals_row(s, Spreadsheet::Mark::kTotal, s.g.VALTOT);
}

void STO_GENE(ui::Session& s) {
  ui::RoutineFrame frame(s, "STO_GENE");
  frame_row(s);
  // Without a "#" column there is no total line to close, so the block is the first framed row
  // alone.
  if (totals_line(s, "*** SUBTOTAL ***", s.g.SUBTOT)) frame_row(s);
  totals_row(s, Spreadsheet::Mark::kSubtotal, s.g.SUBTOT);
}

void group_title(ui::Session& s, std::string_view title) {
  if (Spreadsheet* rows = sheet(s)) rows->add_row(Spreadsheet::Mark::kGroup, {text_cell(title)});
}

}  // namespace printing
