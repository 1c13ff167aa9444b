/*
 * Gathers the header and rows of a listing in memory and writes them as semicolon-separated UTF-8
 * text when csv() is called. Each line starts with a field for the row's mark, empty on the header
 * and on detail rows, so the listing's own columns begin at the second field. Texts are converted
 * from code page 850 and quoted on output, while number cells are written just as they were given.
 */
#include "printing/spreadsheet.h"

#include <algorithm>

#include "platform/base/cp850.h"
#include "platform/base/numbers.h"

namespace printing {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

std::string_view mark_text(Spreadsheet::Mark m) {
  switch (m) {
    case Spreadsheet::Mark::kGroup: return "GRUPO";
    case Spreadsheet::Mark::kSubtotal: return "SUBTOTAL";
    case Spreadsheet::Mark::kTotal: return "TOTAL";
    case Spreadsheet::Mark::kDetail: break;
  }
  return "";
}

// "12", "-3,5", "1.234" as a spreadsheet would read a number (digits, one "," or ".").
bool reads_as_number(std::string_view t) {
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.remove_prefix(1);
  if (t.empty()) return false;
  int separators = 0;
  for (char c : t) {
    if (c == ',' || c == '.') {
      ++separators;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return separators <= 1 && t != "," && t != ".";
}

void append_text_cell(std::string& out, std::string_view cp850) {
  std::string text = base::cp850_to_utf8(cp850);
  // A spreadsheet may take a text with one of these first characters for a formula, so "-TOTAL"
  // becomes "'-TOTAL"; "-3,5" reads as a number and stays as it is.
  if (!text.empty() && std::string_view("=+-@").find(text[0]) != std::string_view::npos &&
      !reads_as_number(text)) {
    text.insert(text.begin(), '\'');
  }
  const bool quote = text.find_first_of(";\"\r\n") != std::string::npos ||
                     (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string spreadsheet_number(double x, int decimals) {
  std::string t = base::fixed_text(x, std::clamp(decimals, 0, 15));
  // The decimal comma cannot be taken for a field separator, which is ";", so number cells need no
  // quotes.
  std::replace(t.begin(), t.end(), '.', ',');
  return t;
}

void Spreadsheet::set_header(const std::vector<std::string>& titles) {
  header_ = titles;
  has_header_ = true;
}

void Spreadsheet::add_row(Mark mark, std::vector<Cell> cells) {
  rows_.push_back(Row{mark, std::move(cells)});
}

std::string Spreadsheet::csv() const {
  std::string out(kByteOrderMark);
  if (has_header_) {
    for (const auto& t : header_) {
      out += ';';
      append_text_cell(out, t);
    }
    out += kLineEnd;
  }
  for (const auto& row : rows_) {
    out += mark_text(row.mark);
    for (const auto& c : row.cells) {
      out += ';';
      if (c.number) {
        out += c.text;
      } else {
        append_text_cell(out, c.text);
      }
    }
    out += kLineEnd;
  }
  return out;
}

}  // namespace printing
