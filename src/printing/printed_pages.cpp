/*
 * Simulates a printer head over a byte stream and records the struck characters with their place
 * and modes. feed cuts the stream into escape sequences, control bytes and text; the first two can
 * change the modes or the head's page, line and x, and text goes through print, which reads that
 * shared state. Pages are created only when print has something to store, so movement alone leaves
 * no page. take hands over the pages and puts the head back at the start, while an escape sequence
 * cut short waits in pending_ for the next feed.
 */
#include "printing/printed_pages.h"

#include <algorithm>

#include "platform/base/cp850.h"

namespace printing {

namespace {

constexpr char kEsc = '\x1b';
constexpr char kBs = '\x08', kHt = '\x09', kLf = '\x0a', kVt = '\x0b', kFf = '\x0c',
               kCr = '\x0d', kSo = '\x0e', kSi = '\x0f', kDc2 = '\x12', kDc4 = '\x14';
constexpr int kTabCharacters = 8;
// The longest PCL-style sequence (ESC & d D) looked for before giving up on its end.
constexpr size_t kLongestAmpersand = 12;

bool is_on(char parameter) { return parameter == 1 || parameter == '1'; }
bool blank(char32_t ch) { return ch == U' ' || ch == U'\u00A0'; }

}  // namespace

int PrintedPage::width() const {
  int w = 0;
  for (const auto& line : lines)
    for (const auto& c : line) w = std::max(w, c.x + c.advance);
  return w;
}

PrintedPages::PrintedPages(int page_length) : page_length_(std::max(page_length, 1)) {}

int PrintedPages::advance() const {
  int a = condensed_ ? kCondensedAdvance : kNormalAdvance;
  // Both kinds of double width share one doubling: condensed with either or both on gives 2 * 7 =
  // 14, not 28.
  return wide_ || wide_line_ ? 2 * a : a;
}

void PrintedPages::print(char32_t ch) {
  const int a = advance();
  // An underlined blank is stored because its line shows on paper; a plain one only moves the
  // head.
  if (blank(ch) && !underline_) {
    x_ += a;
    return;
  }
  // Also fills in pages passed over by form feeds, so that pages_ can be indexed by page_: a page_
  // of 2 with one page stored adds two.
  while (static_cast<int>(pages_.size()) <= page_)
    pages_.push_back(PrintedPage{std::vector<std::vector<PrintedChar>>(
        static_cast<size_t>(page_length_))});
  auto& line = pages_[static_cast<size_t>(page_)].lines[static_cast<size_t>(line_)];
  // A match needs the same place, width and character; otherwise the new character is kept beside
  // the old one, as with "a", CR, "b".
  auto same = std::find_if(line.begin(), line.end(), [&](const PrintedChar& c) {
    return c.x == x_ && c.advance == a && c.ch == ch;
  });
  if (same != line.end() && !blank(ch)) {
    same->bold = true;  // struck twice
    same->underline = same->underline || underline_;
  } else {
    line.push_back(PrintedChar{x_, a, ch, bold_, underline_});
  }
  x_ += a;
}

void PrintedPages::line_feed() {
  x_ = 0;
  wide_line_ = false;
  if (++line_ >= page_length_) {
    line_ = 0;
    ++page_;
  }
}

void PrintedPages::form_feed() {
  x_ = 0;
  line_ = 0;
  wide_line_ = false;
  ++page_;
}

size_t PrintedPages::escape_length(std::string_view b) {
  // b[0] is ESC.
  if (b.size() < 2) return 0;
  const char c = b[1];
  switch (c) {
    case 'W': case '-': case '!': case '3': case 'A': case 'J': case 'l': case 'Q':
    case 'x': case 'k': case 'U': case 'S': case 'N': case 't':
      return b.size() < 3 ? 0 : 3;
    case 'C':  // page length in lines, or ESC C NUL n in inches
      if (b.size() < 3) return 0;
      if (b[2] != 0) return 3;
      return b.size() < 4 ? 0 : 4;
    case '$': case '\\':
      return b.size() < 4 ? 0 : 4;
    case 'B': case 'D': {  // tab stops, up to a NUL
      size_t end = b.find('\0', 2);
      // Without a NUL the sequence waits for more bytes, but past 40 bytes only ESC and the letter
      // are skipped, so the waiting comes to an end.
      return end == std::string_view::npos ? (b.size() > 40 ? 2 : 0) : end + 1;
    }
    case '&': {
      // ESC & d D / ESC & d @: up to the first of "@" and the capitals.
      for (size_t i = 2; i < b.size() && i < kLongestAmpersand; ++i)
        if (b[i] >= '@' && b[i] <= 'Z') return i + 1;
      return b.size() < kLongestAmpersand ? 0 : 2;
    }
    default:
      return 2;
  }
}

void PrintedPages::escape(std::string_view s) {
  const char c = s[1];
  switch (c) {
    case 'E': case 'G': bold_ = true; break;
    case 'F': case 'H': bold_ = false; break;
    case kSi: condensed_ = true; break;
    case kSo: wide_line_ = true; break;
    // s[2] exists for the codes that read it, since escape_length returns 3 for them.
    case 'W': wide_ = is_on(s[2]); break;
    case '-': underline_ = is_on(s[2]); break;
    case '!': {  // master select
      const auto n = static_cast<unsigned char>(s[2]);
      condensed_ = (n & 4) != 0;
      bold_ = (n & (8 | 16)) != 0;
      wide_ = (n & 32) != 0;
      underline_ = (n & 128) != 0;
      break;
    }
    case '@':
      condensed_ = wide_line_ = wide_ = bold_ = underline_ = false;
      break;
    case '&':
      if (s == "\x1b&dD") underline_ = true;
      if (s == "\x1b&d@") underline_ = false;
      break;
    default:
      break;
  }
}

void PrintedPages::feed(std::string_view bytes) {
  // Declared outside the if, as bytes becomes a view into it and is read until the end.
  std::string joined;
  if (!pending_.empty()) {
    joined = pending_ + std::string(bytes);
    pending_.clear();
    bytes = joined;
  }
  size_t i = 0;
  while (i < bytes.size()) {
    const char b = bytes[i];
    if (b == kEsc) {
      size_t n = escape_length(bytes.substr(i));
      if (n == 0) {
        pending_ = std::string(bytes.substr(i));
        return;
      }
      escape(bytes.substr(i, n));
      i += n;
      continue;
    }
    ++i;
    switch (b) {
      case kCr: x_ = 0; break;
      case kLf: case kVt: line_feed(); break;
      case kFf: form_feed(); break;
      case kSi: condensed_ = true; break;
      case kDc2: condensed_ = false; break;
      case kSo: wide_line_ = true; break;
      case kDc4: wide_line_ = false; break;
      case kBs: x_ = std::max(0, x_ - advance()); break;
      case kHt: {
        const int stop = kTabCharacters * advance();
        // Moves on even from a tab stop: at normal pitch x 12 goes to 96 and x 96 goes to 192.
        x_ = (x_ / stop + 1) * stop;
        break;
      }
      default: {
        const auto byte = static_cast<unsigned char>(b);
        if (byte >= 0x20 && byte != 0x7f) print(base::cp850_to_unicode(byte));
        break;
      }
    }
  }
}

std::vector<PrintedPage> PrintedPages::take() {
  std::vector<PrintedPage> pages = std::move(pages_);
  pages_.clear();
  page_ = line_ = x_ = 0;
  wide_line_ = false;
  return pages;
}

}  // namespace printing
