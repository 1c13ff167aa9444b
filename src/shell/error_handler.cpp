#include "shell/error_handler.h"

#include <exception>
#include <memory>
#include <ostream>
#include <string_view>

#include "platform/base/cp850.h"
#include "platform/console/headless.h"
#include "platform/console/screen.h"
#include "shell/shell_state.h"
#include "ui/dialogs.h"
#include "ui/kit.h"
#include "ui/session.h"

namespace shell {

using namespace base::literals;

namespace {

constexpr std::string_view kBreak = "\r\n";

// The report without the CR of each line break, as UTF-8, for a log file.
std::string for_log(std::string_view report) {
  std::string out;
  for (char c : report) {
    if (c != '\r') out += c;
  }
  return base::cp850_to_utf8(out) + "\n";
}

// Columns a line of the report may take: the screen's width less the frame's right side.
constexpr std::size_t kReportWidth = console::kCols - 1;

// A line of the report cut to the screen: the rest goes on in lines of its own, indented
// under the first, cut at a blank where there is one.
void add_line(std::string& report, std::string line) {
  const std::string indent = "║   "_cp;
  for (;;) {
    report += kBreak;
    if (line.size() <= kReportWidth) {
      report += line;
      return;
    }
    std::size_t cut = line.rfind(' ', kReportWidth);
    if (cut == std::string::npos || cut <= indent.size()) cut = kReportWidth;
    report += line.substr(0, cut);
    std::size_t rest = cut;
    while (rest < line.size() && line[rest] == ' ') ++rest;
    line = indent + line.substr(rest);
  }
}

void show_report(ui::Session& s, const base::Error& e, std::span<const ui::CallFrame> chain) {
  const std::unique_ptr<base::Error> shown = ui::error_for_user(s, e);
  const std::string report = error_report(*shown, chain);
  ui::BORRAPAN(s);
  s.screen().tty_write(report);
  if (std::ostream* copy = shell_state(s).error_copy) {
    // The log keeps the layer's own account as well, for the support.
    *copy << for_log(report);
    if (std::string_view(e.what()) != shown->what()) *copy << e.what() << "\n";
    *copy << std::flush;
  }
  s.keyboard().inkey(console::Wait::forever());
}

}  // namespace

std::string error_report(const base::Error& e, std::span<const ui::CallFrame> chain) {
  const std::string bar = "║"_cp;
  std::string r;
  add_line(r, bar + " ERROR EN EL PROGRAMA");
  std::string detail = bar + " ";
  if (!e.subsystem().empty()) detail += " " + e.subsystem() + "/" + std::to_string(e.subcode());
  if (!e.description().empty()) detail += "  " + e.description();
  if (!e.operation().empty()) detail += ": " + e.operation();
  if (!e.filename().empty()) detail += ": " + e.filename();
  if (dynamic_cast<const base::OpenError*>(&e) != nullptr) {
    detail += "  (error de DOS " + std::to_string(e.os_code()) + ")";
  }
  add_line(r, detail);
  for (const ui::CallFrame& f : chain) {
    if (f.name.empty()) break;
    add_line(r, bar + " Llamado por " + f.name + "(" + std::to_string(f.line) + ")  ");
  }
  add_line(r, bar);
  add_line(r, bar + " Copie esta pantalla y envíela al servicio técnico de su distribuidor."_cp);
  return r;
}

ErrorAction DEFERROR(ui::Session& s, const base::Error& e, std::span<const ui::CallFrame> chain) {
  // A file held by another process (the table layer's contention) and a file that cannot be
  // opened or created are both open failures: the operation is given up.
  if (dynamic_cast<const base::OpenError*>(&e) != nullptr) return ErrorAction::kAbandon;
  if (dynamic_cast<const ZeroDivideError*>(&e) != nullptr) return ErrorAction::kDefault;
  if (dynamic_cast<const base::PrinterError*>(&e) != nullptr) {
    const bool retry =
        ui::YES_NO2(s, {"Problema en impresora. ¿Reintentar?"_cp}, 10, "Sí"_cp, "No");
    return retry ? ErrorAction::kRetry : ErrorAction::kAbandon;
  }
  show_report(s, e, chain);
  return ErrorAction::kAbandon;
}

ErrorAction DEFERROR(ui::Session& s, const base::Error& e) {
  const std::vector<ui::CallFrame> chain = ui::take_error_chain(s);
  return DEFERROR(s, e, chain);
}

void printer_retry(ui::Session& s, const std::function<void()>& op) {
  for (;;) {
    try {
      op();
      return;
    } catch (const base::PrinterError& e) {
      if (DEFERROR(s, e) != ErrorAction::kRetry) throw Abandon{};
    }
  }
}

void install_error_handler(ui::Session& s) {
  s.hooks.printer_retry.set([&s](const std::function<void()>& op) { printer_retry(s, op); });
}

bool protected_block(ui::Session& s, const std::function<void()>& body,
                     const std::function<void(const base::Error&)>& failed) {
  auto handle = [&](const base::Error& e) {
    if (failed) failed(e);
    DEFERROR(s, e);
  };
  try {
    body();
    return true;
  } catch (const Abandon&) {
    return false;
  } catch (const base::Error& e) {
    handle(e);
    return false;
  } catch (const console::ScriptExhausted&) {
    throw;  // a test's key script ran out: not the program's error
  } catch (const std::exception& e) {
    handle(base::RuntimeError("BASE", 0, e.what()));
    return false;
  }
}

}  // namespace shell
