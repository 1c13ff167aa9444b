#include "ui/screen_reporter.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ui/dialogs.h"
#include "ui/fin_error.h"
#include "ui/kit.h"
#include "ui/session.h"

namespace ui {

ScreenReporter::ScreenReporter(Session& s) : s_(s) {}
ScreenReporter::~ScreenReporter() = default;

void ScreenReporter::message(std::string_view text) { PRINTMENS(s_, text); }

void ScreenReporter::show_now() { s_.console().show_progress(); }

void ScreenReporter::wait_on(const std::vector<std::string>& lines) { WAITON(s_, lines); }

void ScreenReporter::wait_off() { WAITON(s_, false); }

void ScreenReporter::missing_file(std::string_view file) { FALLO(s_, file); }

void ScreenReporter::fatal(const std::vector<std::string>& lines) { throw FinError(lines); }

bool ScreenReporter::confirm(const std::vector<std::string>& lines) {
  // The box holds lines of at most 76 characters within the screen.  A longer line (an
  // account of the table engine's) is broken at its blanks, as wide as the widest line that
  // fits, so that nothing of it is cut off.
  constexpr std::size_t kWidest = 76;
  std::size_t width = 0;
  for (const std::string& l : lines)
    if (l.size() <= kWidest) width = std::max(width, l.size());
  if (width < kWidest / 2) width = kWidest;
  std::vector<std::string> shown;
  for (const std::string& l : lines) {
    if (l.size() <= kWidest) {
      shown.push_back(l);
      continue;
    }
    for (std::string& part : wrap_words(l, static_cast<int>(width))) shown.push_back(std::move(part));
  }
  return CONFIRMA(s_, shown, "SN") == "S";
}

void ScreenReporter::routine_started(std::string_view name, std::source_location where) {
  frames_.push_back(std::make_unique<RoutineFrame>(s_, name, where));
}

void ScreenReporter::routine_ended() {
  if (!frames_.empty()) frames_.pop_back();
}

}  // namespace ui
