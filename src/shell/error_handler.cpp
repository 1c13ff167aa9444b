#include "shell/error_handler.h"

#include <exception>
#include <ostream>
#include <string_view>

#include "platform/base/cp850.h"
#include "platform/console/headless.h"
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

void show_report(ui::Session& s, const base::Error& e, std::span<const ui::CallFrame> chain) {
  const std::string report = error_report(e, chain);
  ui::BORRAPAN(s);
  s.screen().tty_write(report);
  if (std::ostream* copy = shell_state(s).error_copy) *copy << for_log(report) << std::flush;
  s.keyboard().inkey(console::Wait::forever());
}

}  // namespace

std::string error_report(const base::Error& e, std::span<const ui::CallFrame> chain) {
  const std::string bar = "║"_cp;
  std::string r;
  r += kBreak;
  r += bar + " ERROR EN EL PROGRAMA";
  r += kBreak;
  r += bar + " ";
  if (!e.subsystem().empty()) r += " " + e.subsystem() + "/" + std::to_string(e.subcode());
  if (!e.description().empty()) r += "  " + e.description();
  if (!e.operation().empty()) r += ": " + e.operation();
  if (!e.filename().empty()) r += ": " + e.filename();
  if (dynamic_cast<const base::OpenError*>(&e) != nullptr) {
    r += "  (error de DOS " + std::to_string(e.os_code()) + ")";
  }
  for (const ui::CallFrame& f : chain) {
    if (f.name.empty()) break;
    r += kBreak;
    r += bar + " Llamado por " + f.name + "(" + std::to_string(f.line) + ")  ";
  }
  r += kBreak;
  r += bar;
  r += kBreak;
  r += bar + " Copie esta pantalla y envíela al servicio técnico de su distribuidor."_cp;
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

bool protected_block(ui::Session& s, const std::function<void()>& body) {
  try {
    body();
    return true;
  } catch (const Abandon&) {
    return false;
  } catch (const base::Error& e) {
    DEFERROR(s, e);
    return false;
  } catch (const console::ScriptExhausted&) {
    throw;  // a test's key script ran out: not the program's error
  } catch (const std::exception& e) {
    DEFERROR(s, base::RuntimeError("BASE", 0, e.what()));
    return false;
  }
}

}  // namespace shell
