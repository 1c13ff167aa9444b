#include "shell/startup.h"

#include "backup/leaving.h"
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

[[noreturn]] void closing(ui::Session& s, const std::vector<std::string>& lines, bool sound,
                          std::string_view colour, std::string_view mono) {
  s.tables().close_all();
  console::Screen& screen = s.screen();
  screen.set_color(s.palette(1));
  ui::CLRSCR(s, 6, 50);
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

void startup_failure_report(ui::Session& s) {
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
  for (const char* line : lines) screen.tty_line(base::utf8_to_cp850(line));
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
  install_error_handler(s);
  try {
    if (!P_UNIDAD) {
      FINERROR(s, {"Para entrar en el programa debe ejecutar el comando:", "      TAKU"});
    }
    ZOLCONFIG(s, "CONFIG.SYS", 35, 10);
    protected_block(s, [&s] {
      // The data directory held for this program alone while it runs: a second program
      // started on it (or the copies command restoring a copy) cannot take it, and this
      // one stops at the start-up failure report before it has touched a file.
      os::DirectoryLock exclusive(s.data_dir());
      data::ACTUALIZA(s);
      LEE_PARAMS(s);
      s.tables().close_all();
      if (data::ABR_TODO(s)) {
        MENUPRIN(s);
        s.tables().close_all();
        backup::copy_on_leaving(s);  // the day's copy, once the tables are closed
      }
      FINPROGRAM(s);
    });
  } catch (const ui::FinError& e) {
    FINERROR(s, e.lines);
  }
  startup_failure_report(s);
}

}  // namespace shell
