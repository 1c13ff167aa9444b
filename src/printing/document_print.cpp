/*
 * Turns a document format and a set of template variables into printed pages. A driver gathers the
 * variables, IMPFIJOS finds the detail zone and the templates, and each record read from the
 * tables becomes one translated line stored in the PageBuffer. A full page goes out when the next
 * line arrives, so the final page is still pending when the records end and can be printed as the
 * last one. Fixed lines are translated at output, when the page number and running sums are known.
 * Formats, variables and the page travel as arguments, while printer codes and the page length
 * come from the session's globals.
 */
#include "printing/document_print.h"

#include <algorithm>

#include "data/catalogue.h"
#include "data/records.h"
#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/errors.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "platform/table/workarea.h"
#include "printing/print_device.h"
#include "printing/print_numbers.h"
#include "ui/call_stack.h"
#include "ui/dialogs.h"
#include "ui/session.h"
#include "ui/text_utils.h"
#include "ui/text_view.h"

namespace printing {

using namespace base::literals;

namespace {

// Kept in the code page of the stored formats so that it compares byte for byte. Code that strips
// the mark uses its size() and assumes no length.
const std::string& last_page_mark() {
  static const std::string mark = "º"_cp;
  return mark;
}

// substr stops at the end of a shorter text, which then compares unequal, so an empty line is
// valid input.
bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// An empty line counts as blank too. A tab does not, and makes the line a fixed one.
bool blank(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' '; });
}

// What a line of the format is.
enum class LineKind { kZoneStart, kZoneEnd, kLineTemplate, kNoteTemplate, kLastPage, kFixed, kBlank };

// The order of the tests matters: both zone markers also begin with "@" and would be taken for
// line templates if that test came first. Marks count in the first column only, and the markers
// must be in capitals.
LineKind kind_of(std::string_view line) {
  if (starts_with(line, "@INI_DESG")) return LineKind::kZoneStart;
  if (starts_with(line, "@FIN_DESG")) return LineKind::kZoneEnd;
  if (starts_with(line, "@")) return LineKind::kLineTemplate;
  if (starts_with(line, "#")) return LineKind::kNoteTemplate;
  if (starts_with(line, last_page_mark())) return LineKind::kLastPage;
  if (blank(line)) return LineKind::kBlank;
  return LineKind::kFixed;
}

// The text of a value in a field.
std::string field_text(const base::Value& v) {
  if (v.is_text()) return v.text();
  if (v.is_number()) return NUMC(v);
  return " ";
}

// The key of a document's lines in DESGLOSE order 1 (and of a document in ALBARAN order 1).
std::string lines_key(std::string_view kind, std::string_view series, double number) {
  // Must match the index key byte for byte, so the number is padded with blanks on the left: kind
  // "2", series "A" and number 123 give "2A   123".
  return std::string(kind) + base::padr(series, 1) + base::str(number, 6);
}

// "A/12": series, "/" and the number without blanks.
std::string series_number(std::string_view series, double number) {
  return std::string(series) + "/" + base::alltrim(base::str(number, 10));
}

// An area that is not open ends the printing with a runtime error carrying its number, so callers
// can use the reference without a test.
table::WorkArea& open_area(ui::Session& s, int number) {
  table::WorkArea* a = s.tables().area(number);
  if (a == nullptr) {
    throw base::RuntimeError("BASE", 1, "Area de trabajo sin abrir", "IMPRIMEALB",
                             std::to_string(number));
  }
  return *a;
}

// The message line while a document prints.
void printing_message(ui::Session& s, std::string_view what, std::string_view series,
                      double number) {
  ui::PRINTMENS(s, std::string(what) + std::string(series) + base::str(number, 6) +
                       ". Espere por favor...");
}

// Stores a document line of the zone: the page overflows first when the zone is full.
void store_line(ui::Session& s, PageBuffer& p, const std::vector<std::string>& format,
                Variables& values, std::string text) {
  // Needs a format with a zone. After this call P_LIN lies between P_LIN1 and P_LIN2, hence within
  // the 72 rows. A line that fills the last row leaves the page pending; the page goes out when
  // another line comes.
  SALTOPAG(s, p, format, values);
  p.lines[static_cast<size_t>(p.P_LIN)] = std::move(text);
  p.last_only[static_cast<size_t>(p.P_LIN)] = 0;
  ++p.P_LIN;
  p.P_SACAR = true;
}

// The document lines of `key` in DESGLOSE order 1, each translated through the line template
// and stored.
void print_lines(ui::Session& s, PageBuffer& p, const std::vector<std::string>& format,
                 Variables& values, const LineReader& LEEDESG, const std::string& key) {
  table::WorkArea& d = open_area(s, data::kAreaDesglose);
  d.set_order(1);
  // The seek finds the first line of the document, and the loop ends at the first record with
  // another key. A document without lines stores nothing.
  for (d.seek(key); !d.eof() && d.key(1) == key; d.skip(1)) {
    // A fresh map for each record, so that a variable the reader leaves out does not keep the
    // previous line's value.
    Variables line;
    LEEDESG(s, line, values);
    std::string text = TRADLINEA(s.g, p.FORDESG, Lookup{values, &line, false});
    store_line(s, p, format, values, std::move(text));
  }
}

// The first line of the document (the current DESGLOSE record, when it is one of the
// document's) as the fixed lines see it; XTIM and XDCO are not carried on by it.
void first_line_values(ui::Session& s, table::WorkArea& d, bool found, Variables& values,
                       const LineReader& LEEDESG) {
  static const char* const kNames[] = {"XREF", "XDES", "XCAN", "XCAN1", "XCAN2", "XUNI",
                                       "XPUN1", "XPUN2", "XPU2", "XPRE", "XPRB"};
  Variables line;
  double price = 0;
  double quantity = 0;
  if (found) {
    // The reader gets a copy of the document's variables because print_lines reads this same
    // record again. With the real ones, its amounts would enter the running sums twice.
    Variables scratch = values;
    LEEDESG(s, line, scratch);
    price = data::get(d, &data::DesgloseRecord::PUNIT);
    quantity = data::get(d, &data::DesgloseRecord::CANTIDAD);
  }
  // Names the reader did not fill become empty texts, so their fields print as blanks. Without a
  // first line this holds for the whole list.
  for (const char* name : kNames) {
    auto it = line.find(name);
    values[name] = it == line.end() ? base::Value(std::string()) : it->second;
  }
  // XPUN is missing from the list above because it is made here from the record's own price.
  values["XPUN"] = NUMC(price, 0);
  // A line without quantity, such as a pure text line, keeps its reference and description but
  // shows no figures for quantity, price or amount. The same branch runs when no line was found,
  // since quantity is then still 0.
  if (quantity == 0) {
    for (const char* name : {"XCAN", "XCAN1", "XCAN2", "XPUN", "XPU2", "XPRE", "XPRB"})
      values[name] = std::string();
  }
}

}  // namespace

JobStart document_job(const DocumentRef& doc, int page_length) {
  const std::string kind = doc.XTIPOALB;
  std::string name;
  if (kind == data::stored(data::DocumentKind::kInvoice)) {
    name = "FAC-";
  } else if (kind == data::stored(data::DocumentKind::kInventory)) {
    name = "INV-";
  } else {
    // The kind is part of the name, so notes of different kinds with equal series and number get
    // different names.
    name = "ALB-" + kind + "-";
  }
  // A blank series leaves nothing between the hyphens: invoice 45 without a series is
  // "FAC--000045".
  name += base::alltrim(doc.XSERIE) + "-" + ui::STR0(doc.XNUMALB, 6);
  return JobStart{JobKind::kDocument, page_length, name};
}

// --- translation ---------------------------------------------------------------------------

std::string TRADICTR(const ui::Globals& g, char code) {
  switch (code) {
    case 'N': return g.I_NEGRA;
    case 'n': return g.I_NONEGRA;
    case 'C': return g.I_COMPRI;
    case 'c': return g.I_NOCOMPRI;
    case 'D': return g.I_DOBLEAN;
    case 'd': return g.I_NODOBLE;
    case 'S': return g.I_SUBRAY;
    case 's': return g.I_NOSUBRAY;
    default: return std::string(1, code);
  }
}

std::string TRADIMP(const ui::Globals& g, std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '$') {
      out += text[i];
    } else if (i + 1 < text.size()) {
      // The code character is consumed together with its "$", so it cannot start another code:
      // "$$N" gives a dollar and the letter N, not bold.
      out += TRADICTR(g, text[++i]);
    }
  }
  return out;
}

std::string TRADKEY(std::string_view placeholder, const Lookup& lookup) {
  if (placeholder.empty() || placeholder[0] != '{') return std::string(placeholder);
  const bool closed = placeholder.size() >= 2 && placeholder.back() == '}';
  const std::string_view inside =
      closed ? placeholder.substr(1, placeholder.size() - 2) : placeholder.substr(1);
  // The width comes from the template alone, so the columns after the field stay in place whatever
  // the value. "{NET}" is 5 wide, and an unclosed "{NET" also counts 5, as if its brace were
  // there.
  const int width = static_cast<int>(placeholder.size()) + (closed ? 0 : 1);
  // Tested before the name is trimmed, because the blank that asks for right alignment is lost
  // afterwards. "{ NET}" with the value "12,50" gives " 12,50".
  const bool right = !inside.empty() && inside[0] == ' ';
  std::string name = base::alltrim(inside);
  if (starts_with(name, last_page_mark())) {
    // Returns blanks of the full width rather than nothing, so that text to the right of a
    // last-page field does not shift on earlier pages.
    if (!lookup.last_page) return base::space(width);
    name.erase(0, last_page_mark().size());
  }
  const std::string key = "X" + base::upper(name);
  std::string text = " ";
  // A line's own variable hides a document variable of the same name. A name found in neither
  // leaves the single blank, which is then padded to the field's width.
  if (lookup.line != nullptr) {
    if (auto it = lookup.line->find(key); it != lookup.line->end()) {
      text = field_text(it->second);
    } else if (auto d = lookup.document.find(key); d != lookup.document.end()) {
      text = field_text(d->second);
    }
  } else if (auto d = lookup.document.find(key); d != lookup.document.end()) {
    text = field_text(d->second);
  }
  // Right-aligned, the value's own trailing blanks (a stored field's width) do not count.
  return right ? base::padl(base::rtrim(text), width) : base::padr(text, width);
}

std::string TRADLINEA(const ui::Globals& g, std::string_view line, const Lookup& lookup) {
  std::string out;
  size_t i = 0;
  while (i < line.size()) {
    // The template's text up to the next placeholder (a "{" that is not the character of
    // an attribute code), then the placeholder.
    size_t j = i;
    while (j < line.size() && line[j] != '{') j += line[j] == '$' ? 2 : 1;
    // A "$" that ends the line makes the scan step one past the end: in "AB$", j becomes 4 for a
    // size of 3. Without this the test below would miss the end and substr would throw.
    j = std::min(j, line.size());
    out += TRADIMP(g, line.substr(i, j - i));
    if (j == line.size()) break;
    const size_t close = line.find('}', j);
    // An unclosed placeholder takes the rest of the line, which also ends the loop.
    const size_t end = close == std::string_view::npos ? line.size() : close + 1;
    out += TRADKEY(line.substr(j, end - j), lookup);
    i = end;
  }
  return out;
}

// --- the page ------------------------------------------------------------------------------

std::vector<std::string> format_lines(std::string_view format) {
  std::vector<std::string> lines = ui::split_lines(format);
  // The cut keeps every later index i + 1 inside the page's 73 entries, of which entry 0 is not
  // used.
  if (lines.size() > static_cast<size_t>(kFormatLines)) lines.resize(kFormatLines);
  return lines;
}

void PageBuffer::clear_lines() {
  std::fill(lines.begin(), lines.end(), std::string());
  std::fill(last_only.begin(), last_only.end(), 0);
}

// Records the structure and translates nothing. Markers and templates are set when found but not
// reset first, so it expects a new PageBuffer.
void IMPFIJOS(PageBuffer& p, const std::vector<std::string>& format, Variables& values) {
  p.clear_lines();
  for (size_t i = 0; i < format.size(); ++i) {
    const int k = static_cast<int>(i) + 1;
    const std::string& line = format[i];
    switch (kind_of(line)) {
      case LineKind::kZoneStart: p.P_LIN1 = k; break;
      case LineKind::kZoneEnd: p.P_LIN2 = k; break;
      // A line holding just "@" leaves the template empty, which the drivers treat as having none.
      case LineKind::kLineTemplate: p.FORDESG = line.substr(1); break;
      case LineKind::kNoteTemplate: p.FORALBA = line.substr(1); break;
      default: break;
    }
  }
  values["XPAG"] = std::to_string(p.page);
  // Document lines start on the marker's own row, since the marker is not printed.
  p.P_LIN = p.P_LIN1;
}

void SALTOPAG(ui::Session& s, PageBuffer& p, const std::vector<std::string>& format,
              Variables& values) {
  if (p.P_LIN <= p.P_LIN2) return;
  // The page goes out before the number rises, so its fixed lines still show their own page
  // number.
  OUTPAGINA(s, p, false, format, values);
  p.clear_lines();
  ++p.page;
  s.g.NOPAG = p.page;
  values["XPAG"] = std::to_string(p.page);
  p.P_LIN = p.P_LIN1;
}

void OUTPAGINA(ui::Session& s, PageBuffer& p, bool last, const std::vector<std::string>& format,
               const Variables& values) {
  p.P_SACAR = false;
  // No line variables are given here, so fixed lines see the document's values alone.
  const Lookup fixed{values, nullptr, last};
  for (size_t i = 0; i < format.size(); ++i) {
    const std::string& line = format[i];
    const LineKind kind = kind_of(line);
    // Writing into the row now replaces a document line stored there.
    if (kind == LineKind::kFixed) {
      p.lines[i + 1] = TRADLINEA(s.g, line, fixed);
      p.last_only[i + 1] = 0;
    } else if (kind == LineKind::kLastPage) {
      p.lines[i + 1] = TRADLINEA(s.g, std::string_view(line).substr(last_page_mark().size()), fixed);
      p.last_only[i + 1] = 1;
    }
  }
  const int page_lines = s.g.LINEASFORM;
  for (int k = 1; k <= std::min(kFormatLines, page_lines); ++k) {
    if (p.last_only[static_cast<size_t>(k)] && !last) continue;
    ZOLPRINT(s, k - 1, 0, base::Value(p.lines[static_cast<size_t>(k)]));
  }
  // To the next form: a form feed for 99, else line feeds up to the form's length.
  ZOLPRCONT(s, page_lines == kFormFeedLines ? 0 : std::max(page_lines, 0), 0, s.g.I_NOCOMPRI);
  // Back to the top corner, so that the next page's rows count from its own start.
  set_position(s, 0, 0);
}

// --- the drivers ---------------------------------------------------------------------------

void company_variables(const ui::Globals& g, Variables& values) {
  values["XENOM"] = g.XENOM;
  values["XEDIR"] = g.XEDIR;
  values["XECIF"] = g.XECIF;
  values["XELOC"] = g.XELOC;
  values["XEPRO"] = g.XEPRO;
  values["XECP"] = g.XECP;
  values["XECYL"] = g.XECYL;
  values["XECYP"] = g.XECYP;
  values["XETLF"] = g.XETLF;
}

namespace {

// The variables a document starts with: the company's and the caller's; page 1.
Variables document_values(ui::Session& s, const Variables& values) {
  Variables v;
  company_variables(s.g, v);
  // The caller's values go in after the company's and win when a name is in both.
  for (const auto& [name, value] : values) v[name] = value;
  s.g.NOPAG = 1;
  return v;
}

}  // namespace

bool IMPRIMEALB(ui::Session& s, std::string_view format, const DocumentRef& doc,
                const Variables& values, const LineReader& LEEDESG) {
  ui::RoutineFrame frame(s, "IMPRIMEALB");
  Variables v = document_values(s, values);
  const std::vector<std::string> lines = format_lines(format);
  PageBuffer p;

  table::WorkArea& d = open_area(s, data::kAreaDesglose);
  // Taken before the order and record change, so that the caller's position is what gets put back.
  table::AreaGuard back(s.tables(), d);
  data::check_layout<data::DesgloseRecord>(d);
  d.set_order(1);
  const std::string key = lines_key(doc.XTIPOALB, doc.XSERIE, doc.XNUMALB);
  const bool found = d.seek(key);
  first_line_values(s, d, found, v, LEEDESG);
  printing_message(s, "Imprimiendo Documento ", doc.XSERIE, doc.XNUMALB);

  IMPFIJOS(p, lines, v);
  // Without a zone or a line template no record is printed, and the fixed lines still come out
  // once.
  if (!p.FORDESG.empty() && p.has_zone()) print_lines(s, p, lines, v, LEEDESG, key);
  // P_SACAR starts true, so a document without lines gives one page. After an overflow the line
  // stored next sets it again, so the last page is output here.
  if (p.P_SACAR) OUTPAGINA(s, p, true, lines, v);
  return true;
}

// Call it once for each note, in printing order, because each call adds the current record to the
// sums. The discount is total less gross, so a reduction is negative: 100 gross and 90 total give
// -10.
void LEEALBF(ui::Session& s, Variables& values, NoteSums& sums) {
  table::WorkArea& a = open_area(s, data::kAreaAlbaran);
  const data::AlbaranRecord note = data::read<data::AlbaranRecord>(a);
  const double discount = note.TOTAL - note.BRUTO;
  sums.bruto += note.BRUTO;
  sums.dto += discount;
  values["XALBF"] = series_number(base::rtrim(note.SERIE), note.NUMALB);
  values["XFECF"] = base::dtoc(note.FECHA);
  values["XTOTF"] = NUMC(note.TOTAL);
  values["XBRUF"] = NUMC(note.BRUTO);
  values["XDTOF"] = NUMC(discount);
  values["XPDAF"] = NUMC(note.DTO, 2);
  values["XTOTB"] = NUMC(sums.bruto);
  values["XTOTD"] = NUMC(sums.dto);
  // The percentage comes from the sums and not from the notes' own rates: discounts of -10 on 100
  // and 0 on 300 give -10 / 400, that is -2.5, not the average of -5.
  values["XPDA"] = NUMC(base::round(ui::DIVID(sums.dto, sums.bruto) * 100, 2));
}

bool IMPRIMEFAC(ui::Session& s, std::string_view format, const InvoiceRef& invoice,
                const Variables& values, const LineReader& LEEDESG) {
  ui::RoutineFrame frame(s, "IMPRIMEFAC");
  Variables v = document_values(s, values);
  const std::vector<std::string> lines = format_lines(format);
  PageBuffer p;
  NoteSums sums;
  printing_message(s, "Imprimiendo Factura ", invoice.XSERIE, invoice.XNUMALB);

  {
    table::WorkArea& a = open_area(s, data::kAreaAlbaran);
    table::WorkArea& d = open_area(s, data::kAreaDesglose);
    table::AreaGuard keep_notes(s.tables(), a);
    table::AreaGuard keep_lines(s.tables(), d);
    data::check_layout<data::AlbaranRecord>(a);
    const std::string customer_note = data::stored(data::DocumentKind::kCustomerNote);
    // Each part has a fixed width. After the kind, customer "C12", series "A" and invoice 45 give
    // "C12     A    45".
    const std::string key = customer_note + base::padr(invoice.XCUENTA, 8) +
                            base::padr(invoice.XSERIE, 1) + base::str(invoice.XNUMALB, 6);
    // Compares just the beginning, so the index key may continue after the invoice number.
    const auto belongs = [&] { return !a.eof() && starts_with(a.key(5), key); };
    a.set_order(5);
    // The first delivery note of the invoice (LEEPRIALB).
    v["XALB1"] = a.seek(key) ? series_number(base::rtrim(data::get(a, &data::AlbaranRecord::SERIE)),
                                             data::get(a, &data::AlbaranRecord::NUMALB))
                             : std::string();

    IMPFIJOS(p, lines, v);
    if (p.has_zone()) {
      for (a.seek(key); belongs(); a.skip(1)) {
        s.screen().clear(23, 0, 24, console::kCols - 1);
        // Runs before the heading is translated, so the heading's running totals already include
        // this note.
        LEEALBF(s, v, sums);
        // The heading takes a row even when the format has no "#" template; that row is then
        // empty.
        store_line(s, p, lines, v, TRADLINEA(s.g, p.FORALBA, Lookup{v, nullptr, false}));
        if (!p.FORDESG.empty()) {
          const data::AlbaranRecord note = data::read<data::AlbaranRecord>(a);
          print_lines(s, p, lines, v, LEEDESG, lines_key(customer_note, note.SERIE, note.NUMALB));
        }
        // Moves the counter without storing, so no overflow happens here. If the note ended on the
        // zone's last row, the next heading starts a new page, and after the last note no empty
        // page follows.
        ++p.P_LIN;  // an empty line after each note
      }
    }
    if (p.P_SACAR) OUTPAGINA(s, p, true, lines, v);
  }
  // Done after the block, whose end runs the guards; selecting earlier could be undone by them.
  s.tables().select(data::kAreaAlbaran);
  return true;
}

}  // namespace printing
