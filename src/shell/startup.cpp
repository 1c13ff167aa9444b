#include "shell/startup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <system_error>

#include "backup/leaving.h"
#include "data/maintenance.h"
#include "data/open_tables.h"
#include "data/upgrade.h"
#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/os/dir_lock.h"
#include "shell/config.h"
#include "shell/error_handler.h"
#include "shell/menu.h"
#include "shell/params.h"
#include "ui/call_stack.h"
#include "ui/dialogs.h"
#include "ui/fin_error.h"
#include "ui/kit.h"
#include "ui/session.h"

namespace shell {

using namespace base::literals;

namespace {

// The program writes its tables, indexes and scratch files in the data directory: one it
// cannot write to stops the start before anything is asked or opened.
void require_writable(const std::filesystem::path& dir) {
  if (::faccessat(AT_FDCWD, dir.c_str(), W_OK, AT_EACCESS) != 0) {
    throw base::OpenError("BASE", 5, "No se puede escribir en el directorio", "write",
                          dir.string(), errno);
  }
}

// Columns of a line of the start-up failure report.
constexpr std::size_t kReportWidth = console::kCols - 1;

// A path cut from the left to `width` characters ("..." first) when it is longer.
std::string fitted(std::string path, std::size_t width) {
  if (path.size() <= width) return path;
  const std::size_t keep = width > 3 ? width - 3 : 0;
  return "..." + path.substr(path.size() - keep);
}

}  // namespace

std::string startup_failure_cause(const ui::Session& s, const base::Error& e) {
  const std::string indent = "   ";
  std::string cause = ui::error_cause(e);
  if (os::DirectoryLock::held_elsewhere(e.os_code())) cause = "ya está en uso por otro programa"_cp;
  std::string line = indent + cause + ".";
  if (e.filename().empty()) return line.substr(0, kReportWidth);
  std::error_code ec;
  const std::filesystem::path file = std::filesystem::path(e.filename()).lexically_normal();
  const bool directory = file == s.data_dir().lexically_normal() ||
                         std::filesystem::equivalent(file, s.data_dir(), ec);
  const std::string label = directory ? "Directorio de datos " : "";
  const std::string tail = ": " + cause + ".";
  const std::size_t used = indent.size() + label.size() + tail.size();
  const std::string name = ui::file_name_for_user(s, e.filename());
  line = indent + label + fitted(name, used < kReportWidth ? kReportWidth - used : 8) + tail;
  return line.substr(0, kReportWidth);
}

namespace {

[[noreturn]] void closing(ui::Session& s, const std::vector<std::string>& lines, bool sound,
                          std::string_view colour, std::string_view mono) {
  s.tables().close_all();
  console::Screen& screen = s.screen();
  screen.set_color(s.palette(1));
  ui::CLRSCR(s, ui::kWipeToMiddle, ui::kWipeDelay);
  ui::WAITON(s, lines, sound, s.g.S_COLOR ? colour : mono);
  end_program(s);
}

}  // namespace

void end_program(ui::Session& s) {
  s.screen().set_cursor(23, 0);
  s.console().present();
  throw ui::ProgramEnd{0};
}

void SET_FLAGS(ui::Session& s) { s.tables().set_deleted_hidden(true); }

void SET_GLOBAL(ui::Session& s) {
  ui::Globals& g = s.g;
  g.S_FECHAHOY = base::today();
  g.I_DISPO = 1;
  g.I_IMPR = 3;
  g.I_COPIAS = 1;
  g.I_ORIENT = "P";
  for (std::string& l : g.LEYENDA) l.clear();
  g.S_NOMEMP = "EMPRESA DE PRUEBA";
  g.S_MEMTMP = "TMP.0";
}

void ZOLINI(ui::Session& s) {
  SET_FLAGS(s);
  SET_GLOBAL(s);
}

void FINPROGRAM(ui::Session& s) {
  closing(s, {"Gracias por usar ZOL Velmora"}, false, "W+/B", "W+/N");
}

void FINERROR(ui::Session& s, const std::vector<std::string>& lines) {
  closing(s, lines, true, "W+/R", "W+/N");
}

void startup_failure_report(ui::Session& s, std::string_view cause) {
  // The blank line under the first one, where the cause goes.
  constexpr std::size_t kCauseLine = 2;
  console::Screen& screen = s.screen();
  screen.set_color(s.palette(1));
  screen.clear();
  screen.set_cursor(0, 0);
  const char* const lines[] = {
      "",
      "   No se pueden abrir todos los ficheros que requiere el programa.",
      "",
      "   Compruebe que la versión de DOS es la 3.3 o superior, ejecutando:",
      "",
      "   VER <Intro>",
      "",
      "   Compruebe CONFIG.SYS para ver si tiene (como mínimo):",
      "",
      "   FILES=35",
      "   BUFFERS=10",
      "               Para ello, utilice el comando:",
      "   TYPE \\CONFIG.SYS",
      "",
      "   Soporte técnico: consulte a su distribuidor.",
      "",
      "   Nota: En versiones de DR-DOS, desactive la opción MENMAX, que está",
      "         en \\AUTOEXEC.BAT, si tiene problemas con este programa.",
      ""};
  for (std::size_t i = 0; i < std::size(lines); ++i) {
    // What happened goes under the first line, before the general advice.
    if (i == kCauseLine && !cause.empty()) {
      screen.tty_line(cause);
    } else {
      screen.tty_line(base::utf8_to_cp850(lines[i]));
    }
  }
  s.console().present();
}

void MAIN(ui::Session& s, const std::optional<std::string>& P_UNIDAD) {
  ui::RoutineFrame frame(s, "MAIN");
  s.g.P_UNIDAD = P_UNIDAD.value_or("");
  s.g.S_COLOR = false;
  for (std::size_t i = 0; i < s.g.S_COLORES.size(); ++i) {
    s.g.S_COLORES[i] = std::string(ui::kDefaultColores[i]);
  }
  console::Screen& screen = s.screen();
  screen.set_color("");
  screen.clear();
  screen.set_cursor(0, 0);
  // The user-break key needs no switching off: the terminal is in raw mode, so Ctrl-C and
  // Ctrl-Break come in as plain keys.
  ZOLINI(s);
  std::string cause;  // what ended the protected block, for the failure report
  try {
    if (!P_UNIDAD) {
      FINERROR(s, {"Para entrar en el programa debe ejecutar el comando:", "      TAKU"});
    }
    ZOLCONFIG(s, "CONFIG.SYS", 35, 10);
    const auto note_cause = [&s, &cause](const base::Error& e) { cause = startup_failure_cause(s, e); };
    protected_block(s, [&s] {
      // The data directory held for this program alone while it runs: a second program
      // started on it (or the copies command restoring a copy) cannot take it, and this
      // one stops at the start-up failure report before it has touched a file.
      os::DirectoryLock exclusive(s.data_dir());
      require_writable(s.data_dir());
      data::finish_purge(s.data_dir());  // before any table is read: no half-done purge
      data::ACTUALIZA(s);
      LEE_PARAMS(s);
      s.tables().close_all();
      data::ABR_TODO(s);
      MENUPRIN(s);
      s.tables().close_all();
      backup::copy_on_leaving(s);  // the day's copy, once the tables are closed
      FINPROGRAM(s);
    }, note_cause);
  } catch (const ui::FinError& e) {
    FINERROR(s, e.lines);
  }
  startup_failure_report(s, cause);
}

}  // namespace shell
