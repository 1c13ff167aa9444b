#ifndef SHELL_ERROR_HANDLER_H
#define SHELL_ERROR_HANDLER_H

// The run-time error handler of the whole program and the protected blocks that call it.
//
// A run-time error is a thrown base::Error.  Only protected blocks catch it: start-up (whose
// failure report follows), the block around each menu option (back to the bar with the
// tables open) and the printer retry question around a printer write.  The handler decides:
//   - a division by zero yields 0 and the program goes on (ui::DIVID already gives 0);
//   - a file that cannot be opened or created, or one held by another process: abandon;
//   - a printer failure: "Problema en impresora. ¿Reintentar?" (retry on "Sí", abandon on "No");
//   - anything else: the error report on the screen (and on the standard-error stream when
//     that is not the terminal), one key, abandon.

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "ui/call_stack.h"

namespace ui {
class Session;
}

namespace shell {

// Thrown to abandon the current operation once the handler has dealt with the error; the
// nearest protected block takes it.  Not a std::exception, so no ordinary handler in the
// screens swallows it.
struct Abandon {};

// A division by zero reported by a routine that does not use ui::DIVID.
class ZeroDivideError : public base::RuntimeError {
 public:
  ZeroDivideError() : base::RuntimeError("BASE", 2, base::utf8_to_cp850("División por cero")) {}
};

// What the handler answers to an error.
enum class ErrorAction {
  kDefault,  // go on with the default result (0 for a division)
  kRetry,    // run the failed operation again
  kAbandon,  // give the operation up: unwind to the nearest protected block
};

// The handler (see above).  `chain` lists the calling routines from the innermost outwards.
ErrorAction DEFERROR(ui::Session& s, const base::Error& e, std::span<const ui::CallFrame> chain);
// The same, with the routines that are running now as the chain.
ErrorAction DEFERROR(ui::Session& s, const base::Error& e);

// The text of the error report, CP850, lines separated by CR LF, beginning with one: the
// heading, the error's description, one "Llamado por" line per calling routine and the
// closing request.
std::string error_report(const base::Error& e, std::span<const ui::CallFrame> chain);

// Runs a printer operation; when it throws base::PrinterError asks whether to retry and runs
// it again on "Sí".  On "No" throws Abandon (the print job is closed by its owner while
// unwinding, and output goes to the screen again).
void printer_retry(ui::Session& s, const std::function<void()>& op);

// Installs the handler's pieces the lower layers call through the Session (the printer
// retry question).
void install_error_handler(ui::Session& s);

// Runs `body` as a protected block: a run-time error inside it goes to DEFERROR, and an
// abandoned operation ends the block.  Returns true when the body ran to its end, false when
// an error ended it (a division by zero too: what followed it did not run).  `failed`, when
// given, hears the error first.  The program-end exception (ui::ProgramEnd) passes through.
bool protected_block(ui::Session& s, const std::function<void()>& body,
                     const std::function<void(const base::Error&)>& failed = {});

}  // namespace shell

#endif
