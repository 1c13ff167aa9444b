#include "ui/screen_reporter.h"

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
  return CONFIRMA(s_, lines, "SN") == "S";
}

void ScreenReporter::routine_started(std::string_view name, std::source_location where) {
  frames_.push_back(std::make_unique<RoutineFrame>(s_, name, where));
}

void ScreenReporter::routine_ended() {
  if (!frames_.empty()) frames_.pop_back();
}

}  // namespace ui
