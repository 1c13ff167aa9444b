#ifndef UI_SCREEN_REPORTER_H
#define UI_SCREEN_REPORTER_H

// What the data layer reports, on the screen (the Session's data::Reporter):
//   message          the message line (row 0, palette entry 6): PRINTMENS
//   show_now         the screen shown while the work goes on (Console::show_progress)
//   wait_on/off      the wait box: WAITON
//   missing_file     the missing-file screen, the end of the program: FALLO
//   fatal            the fatal end with the box and its tones: throws FinError to the entry
//   confirm          the confirmation box with the keys "SN": CONFIRMA
//   routine_started  a call frame for the routine (the error report's "Llamado por" lines)

#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "data/store.h"
#include "ui/call_stack.h"

namespace ui {

class Session;

class ScreenReporter : public data::Reporter {
 public:
  explicit ScreenReporter(Session& s);
  ~ScreenReporter() override;
  ScreenReporter(const ScreenReporter&) = delete;
  ScreenReporter& operator=(const ScreenReporter&) = delete;

  void message(std::string_view text) override;
  void show_now() override;
  void wait_on(const std::vector<std::string>& lines) override;
  void wait_off() override;
  [[noreturn]] void missing_file(std::string_view file) override;
  [[noreturn]] void fatal(const std::vector<std::string>& lines) override;
  bool confirm(const std::vector<std::string>& lines) override;
  void routine_started(std::string_view name, std::source_location where) override;
  void routine_ended() override;

 private:
  Session& s_;
  std::vector<std::unique_ptr<RoutineFrame>> frames_;
};

}  // namespace ui

#endif
