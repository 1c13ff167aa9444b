// The "Utilidades" options that rebuild the index files and purge the old documents.
// Tables: every table is closed while they work and opened again by ABR_TODO.  Keys: the
// confirmation box ("S"/"N"), and on the purge panel the date field (Esc leaves).  Owns the
// limit date P_FECMIN while the purge panel is up.

#include "shell/maintenance_screens.h"

#include <filesystem>
#include <string>

#include "data/maintenance.h"
#include "data/open_tables.h"
#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/base/numbers.h"
#include "platform/base/value.h"
#include "ui/call_stack.h"
#include "ui/dialogs.h"
#include "ui/form_reader.h"
#include "ui/keys.h"
#include "ui/session.h"

namespace shell {

using namespace base::literals;
namespace key = console::key;

namespace {

// Why a file could not be worked on, for the error box: what went wrong and the file.
std::string cause_of(const ui::Session& s, const base::Error& e) {
  std::string text = ui::error_cause(e);
  const std::string name = ui::file_name_for_user(s, e.filename());
  if (!name.empty()) text += " (" + name + ")";
  return text;
}

// Opens every table again after the work on their files, once what an interrupted purge left
// is put right.  When they cannot be opened the error box says so and every table stays
// closed: the menu then offers only "Salir".  Returns whether they are open.
bool reopen_tables(ui::Session& s) {
  std::string failure;
  try {
    data::finish_purge(s.data_dir());
    data::ABR_TODO(s);
  } catch (const base::Error& e) {
    failure = cause_of(s, e);
  }
  if (failure.empty() && s.S_ABIERTOS) return true;
  s.tables().close_all();
  s.S_ABIERTOS = false;
  std::string text = "No se pueden abrir todos los ficheros que requiere el programa";
  if (!failure.empty()) text += ": " + failure;
  text += ".\r\nSalga del programa y vuelva a entrar.";
  ui::ERROR(s, text);
  return false;
}

// The count of the records looked at, beside the message of the table being purged: the
// message shown at once, the count as the console shows work in progress.
class PurgeCount {
 public:
  explicit PurgeCount(ui::Session& s) : s_(s) {}

  void start(int row, std::string_view message, uint32_t records) {
    s_.screen().write(row, kMessageCol, message);
    row_ = row;
    col_ = kMessageCol + static_cast<int>(message.size()) + 1;
    show(0, records);
    s_.console().show_progress();
  }
  void show(uint32_t done, uint32_t records) {
    s_.screen().write(row_, col_,
                      base::transform_number(done, kPicture) + " de " +
                          base::transform_number(records, kPicture));
  }

 private:
  static constexpr int kMessageCol = 5;
  static constexpr std::string_view kPicture = "@E 99,999,999";

  ui::Session& s_;
  int row_ = 0;
  int col_ = 0;
};

}  // namespace

void MAN_INDI(ui::Session& s) {
  ui::RoutineFrame frame(s, "MAN_INDI");
  if (ui::CONFIRMA(s, "Confirme operación (S/N)"_cp, "SN") != "S") return;
  s.tables().close_all();
  s.S_ABIERTOS = false;
  std::string failure;
  try {
    data::delete_index_files(s.data_dir());
  } catch (const base::Error& e) {
    failure = cause_of(s, e);
  }
  if (!reopen_tables(s)) return;
  if (!failure.empty()) {
    ui::ERROR(s, "No se han podido borrar todos los ficheros de índices: "_cp + failure + ".");
  }
}

void MAN_BORR(ui::Session& s) {
  ui::RoutineFrame frame(s, "MAN_BORR");
  base::Value P_FECMIN(base::make_date(1980, 1, 1));
  console::Screen& screen = s.screen();
  ui::BORRAPAN(s);
  ui::CENTRAR(s, "BORRAR INFORMACION DE FACTURACION", 2);
  ui::BORFINAL(s);
  screen.write(24, 0, "Especifique la fecha límite o pulse <ESC> para cancelar."_cp);
  screen.set_color(s.palette(1));
  ui::SAY(s, 5, 5, "Esta opción elimina definitivamente toda la información"_cp);
  ui::SAY(s, 6, 5, "hasta una fecha límite."_cp);
  ui::SAY_GET(s, 9, 5, "Fecha límite a borrar:"_cp, P_FECMIN, "P_FECMIN");
  ui::READ(s);
  if (s.keyboard().last_key() == key::kEsc) return;
  if (ui::CONFIRMA(s, "Confirme operación (S/N)"_cp, "SN") != "S") return;

  s.tables().close_all();
  s.S_ABIERTOS = false;
  PurgeCount count(s);
  data::PurgeEvents events;
  events.table_started = [&count](int table, uint32_t records) {
    if (table == 0) {
      count.start(12, "Eliminando datos del fichero de albaranes ...", records);
    } else {
      count.start(14, "Eliminando datos del fichero de desglose...", records);
    }
  };
  events.progress = [&count](int, uint32_t done, uint32_t records) { count.show(done, records); };
  std::string failure;
  try {
    data::purge_documents(s.data_dir(), P_FECMIN.date(), events);
  } catch (const base::Error& e) {
    failure = cause_of(s, e);
  }
  // A failure after the purge was decided is completed when the tables are opened again.
  const bool decided = failure.empty() || std::filesystem::exists(s.data_dir() / data::kPurgeList);
  if (!reopen_tables(s)) return;
  if (!decided) {
    ui::ERROR(s, "No se ha podido borrar la información: "_cp + failure +
                     ".\r\nLos ficheros de albaranes y de desglose quedan como estaban.");
  }
}

}  // namespace shell
