#ifndef PRINTING_PRINTED_PAGES_H
#define PRINTING_PRINTED_PAGES_H

// What an IBM/EPSON dot-matrix printer puts on paper for a byte stream: the pages, and on
// each of their lines the characters with their place and width, bold and underlined.
//
// Places are in 1/120 inch from the left edge of the printed area.  A character is 12 wide
// at normal pitch (10 per inch), 7 condensed (17 per inch), twice that in double width.
// Lines are 1/6 inch apart.  The codes read are those of the IBM/EPSON printer definition
// and a few more of the same printers:
//   CR to the left edge; LF (and VT) one line down and to the left edge; FF to the top of
//   the next page; HT to the next multiple of 8 characters; BS one character back;
//   SI / ESC SI condensed on, DC2 off; SO / ESC SO double width for the rest of the line,
//   DC4 off; ESC W n double width on (n 1) or off (n 0) until changed;
//   ESC E / ESC G bold on, ESC F / ESC H off; ESC & d D underline on, ESC & d @ off,
//   ESC - n on (n 1) or off (n 0); ESC @ every mode off.
// Other control bytes print nothing; any other ESC sequence is skipped (ESC and the byte
// after it).  A line past the page length goes on the next page, as on continuous forms.
// Printing a character where the same character already stands makes it bold (the
// printers' overstrike).  Bytes 32-255 are CP850 characters.

#include <string>
#include <string_view>
#include <vector>

namespace printing {

// 1/120 inch: the horizontal unit.
inline constexpr int kUnitsPerInch = 120;
inline constexpr int kNormalAdvance = 12;     // 10 characters per inch
inline constexpr int kCondensedAdvance = 7;   // 17.1 characters per inch
// The width of the paper a printer prints on: 80 characters at normal pitch.
inline constexpr int kPaperWidth = 80 * kNormalAdvance;

struct PrintedChar {
  int x = 0;          // left edge, in 1/120 inch
  int advance = 0;    // width, in 1/120 inch
  char32_t ch = ' ';  // Unicode
  bool bold = false;
  bool underline = false;
  friend bool operator==(const PrintedChar&, const PrintedChar&) = default;
};

struct PrintedPage {
  // One entry per line of the page (the page length), each in the order printed.
  std::vector<std::vector<PrintedChar>> lines;
  // The right edge of the widest line, in 1/120 inch.
  int width() const;
};

class PrintedPages {
 public:
  // `page_length`: lines of a page (at least 1).
  explicit PrintedPages(int page_length);

  // Prints the bytes; a sequence cut between two calls is continued on the next.
  void feed(std::string_view bytes);

  // The pages printed since the start or the last take(): from the first to the last with
  // something printed (none when nothing was).  The head goes back to the top of a new page;
  // the modes (condensed, bold ...) stay as they are, as on the printer.
  std::vector<PrintedPage> take();
  // Something printed since the start or the last take().
  bool has_content() const { return !pages_.empty(); }
  int page_length() const { return page_length_; }

 private:
  void print(char32_t ch);
  void line_feed();
  void form_feed();
  int advance() const;
  void escape(std::string_view sequence);
  // The length of the ESC sequence at the start of `bytes` (ESC included), 0 when it is cut.
  static size_t escape_length(std::string_view bytes);

  int page_length_;
  std::vector<PrintedPage> pages_;
  int page_ = 0, line_ = 0, x_ = 0;
  bool condensed_ = false, wide_line_ = false, wide_ = false, bold_ = false,
       underline_ = false;
  std::string pending_;  // an ESC sequence cut by the end of a feed
};

}  // namespace printing

#endif
