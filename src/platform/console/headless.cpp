/*
 * Stands in for the terminal in tests. Keys, text and raw bytes all end up as codes in one script,
 * which read_key takes from the front; a timeout is a mark in that same script, so its place among
 * the keys matters. On the other side, the text and attribute readers look at the attached screen,
 * or at the last presented copy when none is attached.
 */
#include "platform/console/headless.h"

#include "platform/base/cp850.h"
#include "platform/console/decoder.h"

namespace console {

void HeadlessBackend::key(int code) { script_.push_back(code); }

void HeadlessBackend::keys(std::initializer_list<int> codes) {
  for (int c : codes) key(c);
}

void HeadlessBackend::text(std::string_view utf8) {
  // Without the cast a CP850 byte above 127 could turn negative, where the function keys live: ñ
  // must be 164, not -92.
  for (char c : base::utf8_to_cp850(utf8)) key(static_cast<unsigned char>(c));
}

void HeadlessBackend::bytes(std::string_view raw) {
  // Decoded as if a pause followed, so a sequence has to be complete within one call; a trailing
  // Esc becomes the Esc key.
  for (int c : decode_keys(raw, true).keys) key(c);
}

void HeadlessBackend::timeout() { script_.push_back(kTimeoutMark); }

int HeadlessBackend::read_key(std::optional<std::chrono::milliseconds> timeout) {
  const bool poll = timeout && timeout->count() == 0;
  for (;;) {
    if (script_.empty()) {
      if (poll) return key::kNone;
      // A timed read throws here too: it ends without a key at a timeout mark, not because the
      // script is empty.
      throw ScriptExhausted();
    }
    int k = script_.front();
    if (k != kTimeoutMark) {
      script_.pop_front();
      return k;
    }
    // A timeout mark ends a timed read; a poll does not reach it, a read that waits for
    // ever passes over it.
    if (poll) return key::kNone;
    script_.pop_front();
    if (timeout) return key::kNone;
  }
}

void HeadlessBackend::present(const Screen& screen) {
  presented_ = screen;
  ++presents_;
  if (keep_shots_) shots_.push_back(screen);
}

const Screen& HeadlessBackend::shot(int n) const {
  if (shots_.empty()) throw std::logic_error("no key was awaited");
  // With 3 shots, -1 gives index 2. -4 wraps round to a huge index, which at() rejects.
  const std::size_t i =
      n < 0 ? shots_.size() - static_cast<std::size_t>(-n) : static_cast<std::size_t>(n);
  return shots_.at(i);
}

int HeadlessBackend::times_seen(int row, std::string_view utf8) const {
  int n = 0;
  for (const Screen& sc : shots_) {
    bool found = false;
    // A row of -1 scans the whole screen. The scan stops at the first match, so a screen counts
    // once however often it shows the text.
    for (int r = row < 0 ? 0 : row; r <= (row < 0 ? kRows - 1 : row) && !found; ++r) {
      found = base::cp850_glyphs_to_utf8(sc.row_text(r)).find(utf8) != std::string::npos;
    }
    if (found) ++n;
  }
  return n;
}

std::string HeadlessBackend::text_at(int row, int col, int len) const {
  return base::cp850_glyphs_to_utf8(current().text_at(row, col, len));
}

std::string HeadlessBackend::row_text(int row) const { return text_at(row, 0, kCols); }

std::vector<std::string> HeadlessBackend::screen_text() const {
  std::vector<std::string> rows;
  for (int r = 0; r < kRows; ++r) rows.push_back(row_text(r));
  return rows;
}

Attr HeadlessBackend::attr_at(int row, int col) const { return current().cell(row, col).attr; }

Cell HeadlessBackend::cell_at(int row, int col) const { return current().cell(row, col); }

}  // namespace console
