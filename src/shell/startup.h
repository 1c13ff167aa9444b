#ifndef SHELL_STARTUP_H
#define SHELL_STARTUP_H

// The program's entry and its ways out.
//
// MAIN runs the start-up in its fixed order: the globals and colour sets, the console and
// table settings, the start-argument check, the configuration check, and then one protected
// block that takes the data directory for this program alone, upgrades the tables, loads the
// parameters, opens the working tables and runs the main menu; left through "Salir", the
// tables are closed and the day's copy is taken (backup/leaving.h).  A run-time error
// abandoned inside that block leads to the start-up failure report.  The program ends by throwing
// ui::ProgramEnd (FINPROGRAM, FINERROR, the configuration check, the missing-file screen);
// main catches it and leaves the last screen standing on the terminal.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {
class Error;
}
namespace ui {
class Session;
}

namespace shell {

// The fixed console and table settings: deleted records hidden from navigation (the other
// settings are how the console and the tables always work: no status line, no bell,
// wrapping menus, exclusive opens, "dd-mm-yy" dates).
void SET_FLAGS(ui::Session& s);
// The first values of the globals: today's date, the screen as output device, printer
// setting 3, one copy, portrait, empty legends, the test company's name, the scratch file.
void SET_GLOBAL(ui::Session& s);
// SET_FLAGS, then SET_GLOBAL.
void ZOLINI(ui::Session& s);

// Orderly end: closes all tables, the closing-curtain wipe in entry 1 (default colour), the
// box "Gracias por usar ZOL Velmora" in W+/B (W+/N), the cursor at (23, 0), then
// ui::ProgramEnd{0}.
[[noreturn]] void FINPROGRAM(ui::Session& s);
// Fatal end: as FINPROGRAM, with `lines` in the box (with its tones) in W+/R (W+/N).
[[noreturn]] void FINERROR(ui::Session& s, const std::vector<std::string>& lines);

// Puts the cursor at (23, 0), shows the screen and ends the program (ui::ProgramEnd{0}); the
// screen stays as drawn.
[[noreturn]] void end_program(ui::Session& s);

// The start-up failure report: entry 1 (default colour), cleared screen, its lines written as
// console lines from (0, 0).  `cause`, when given, says what happened: it takes the place of
// the blank line under the first line, before the advice on the system's version and files.
void startup_failure_report(ui::Session& s, std::string_view cause = {});
// The line that says what ended the start-up: the file as the program names it (or the data
// directory) and what went wrong ("   clientes.dbf: cabecera dañada."), at most 79 columns.
std::string startup_failure_cause(const ui::Session& s, const base::Error& e);

// The start-up.  `P_UNIDAD` is the start argument (none: the fatal message naming the start
// command).  Returns only after the start-up failure report.
void MAIN(ui::Session& s, const std::optional<std::string>& P_UNIDAD);

}  // namespace shell

#endif
