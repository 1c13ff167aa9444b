#ifndef PRINTING_SPREADSHEET_H
#define PRINTING_SPREADSHEET_H

// A listing as a spreadsheet file: the rows the report engine gives it, written as the text
// Spanish spreadsheets read ("CSV"): UTF-8 with a byte-order mark, ";" between cells, lines
// ended by CR LF, numbers with a decimal comma and no thousands separator.
//
// The first column marks what a row is: empty on the header row and the detail lines,
// "GRUPO" on a group title, "SUBTOTAL" and "TOTAL" on the blocks of totals.  The other
// columns are those of the listing that hold values (its rules left out).
//
// A cell is put in double quotes when it holds ";", a quote (written twice), a line end or
// blanks at either end.  A text that a spreadsheet would take for a formula (one beginning
// with "=", "+", "-" or "@" that is not a number) gets a leading "'", so that opening the
// file runs nothing.

#include <string>
#include <string_view>
#include <vector>

namespace printing {

class Spreadsheet {
 public:
  enum class Mark { kDetail, kGroup, kSubtotal, kTotal };
  struct Cell {
    std::string text;     // CP850; a number already in spreadsheet form ("1440,50")
    bool number = false;  // written without quotes or any change
  };

  bool has_header() const { return has_header_; }
  void set_header(const std::vector<std::string>& titles);  // CP850
  void add_row(Mark mark, std::vector<Cell> cells);
  int rows() const { return static_cast<int>(rows_.size()); }

  // The whole file.
  std::string csv() const;

 private:
  struct Row {
    Mark mark;
    std::vector<Cell> cells;
  };
  bool has_header_ = false;
  std::vector<std::string> header_;
  std::vector<Row> rows_;
};

// `x` rounded to `decimals` places as a spreadsheet cell: "-1234,50", "0", "12,5".
std::string spreadsheet_number(double x, int decimals);

}  // namespace printing

#endif
