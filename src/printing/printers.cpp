/*
 * Turns the printer table into a list of devices and runs each print job on the device the user
 * picks. Start and end of a job share their data through the session: the list in the print state,
 * the chosen entry in I_DISPO, the control strings in the I_ variables. CARGAIMPS has to fill the
 * list before ACTIVAIMP can offer printers; ACTIVAIMP opens the output and sends I_INICIAL, and
 * APAGAIMP sends I_FINAL and closes. Reloading the list during a job would blank I_FINAL, because
 * loading begins with the neutral state.
 */
#include "printing/printers.h"

#include <filesystem>
#include <vector>

#include "data/catalogue.h"
#include "data/open_tables.h"
#include "data/records.h"
#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/base/numbers.h"
#include "printing/formats.h"
#include "printing/print_device.h"
#include "ui/call_stack.h"
#include "ui/dialogs.h"
#include "ui/kit.h"
#include "ui/session.h"
#include "ui/text_view.h"

namespace printing {

using namespace base::literals;

namespace {

// Overwrites all ten strings, so an empty one also erases the previous printer's: going from type
// 1 to type 2, I_FINAL changes from \x12 to nothing.
void apply(ui::Session& s, const ControlStrings& c) {
  auto& g = s.g;
  g.I_INICIAL = c.INICIAL;
  g.I_FINAL = c.FINAL;
  g.I_COMPRI = c.COMPRI;
  g.I_NOCOMPRI = c.NOCOMPRI;
  g.I_DOBLEAN = c.DOBLEAN;
  g.I_NODOBLE = c.NODOBLE;
  g.I_NEGRA = c.NEGRA;
  g.I_NONEGRA = c.NONEGRA;
  g.I_SUBRAY = c.SUBRAY;
  g.I_NOSUBRAY = c.NOSUBRAY;
}

}  // namespace

void set_control_strings(ui::Session& s, const ControlStrings& c) { apply(s, c); }

void BOR_PRINTE(ui::Session& s) {
  apply(s, ControlStrings{});
  s.g.I_NLINEAS = 55;
  print_state(s).connector = "0";
}

bool CARGAIMPS(ui::Session& s) {
  ui::RoutineFrame frame(s, "CARGAIMPS");
  auto& ws = s.tables();
  table::AreaGuard selected(ws);
  BOR_PRINTE(s);
  try {
    data::ABR_IMPR(s);
  } catch (const base::Error&) {
    return false;
  }
  // Built aside and moved in at the end, so a read that throws halfway leaves the old list whole.
  std::vector<Device> devices;
  devices.push_back(Device{" 1. Pantalla", 0, 0, {}, 0, {}});
  auto& area = ws.current();
  area.set_order(1);
  for (area.go_top(); !area.eof(); area.skip(1)) {
    const data::ImpresRecord r = data::read<data::ImpresRecord>(area);
    Device d;
    // The number shown is the position in the list, not NUMERO: the first printer gets size 1 + 1
    // = 2, even if its card says 7.
    d.label = base::str(static_cast<double>(devices.size() + 1), 2) + ". " + r.NOMBRE;
    d.LINEAS = static_cast<int>(r.LINEAS);
    d.COLUMNAS = static_cast<int>(r.COLUMNAS);
    d.CONECTOR = r.CONECTOR;
    d.TIPO = static_cast<int>(r.TIPO);
    d.COLA = r.COLA;
    devices.push_back(std::move(d));
  }
  ws.close(data::kAreaImpres);
  print_state(s).devices = std::move(devices);
  return true;
}

void SET_PRINTE(ui::Session& s, int n) {
  ui::RoutineFrame frame(s, "SET_PRINTE");
  PrintState& st = print_state(s);
  if (n < 2 || n > static_cast<int>(st.devices.size())) {
    BOR_PRINTE(s);
    open_destination(s, "lpt1");
    return;
  }
  const Device& d = st.devices[static_cast<size_t>(n - 1)];
  s.g.I_NLINEAS = d.LINEAS;
  st.connector = d.CONECTOR;
  st.tipo = d.TIPO;
  std::string_view name = connector_destination(d.CONECTOR);
  // A connector outside the list keeps the destination, which between jobs is the default
  // one (that of the first port).
  open_destination(s, name.empty() ? "lpt1" : name);
  apply(s, control_strings(d.TIPO));
}

bool ACTIVAIMP(ui::Session& s, const JobStart& job) {
  ui::RoutineFrame frame(s, "ACTIVAIMP");
  auto& screen = s.screen();
  {
    ui::ColorGuard colour(screen);
    screen.set_color(s.palette(6));
    screen.clear(24, 0, 24, console::kCols - 1);
    screen.write(24, 0, "Seleccione el dispositivo de salida. <ESC> Cancela impresión."_cp);
  }
  ui::PRINTMENS(s, "Seleccione el dispositivo de salida. Pulse <ESC> para cancelar listado");
  const std::vector<std::string> labels = device_labels(s, job.kind);
  // The remembered choice is capped because the list may have shrunk: with I_DISPO 4 and three
  // labels, 3 is passed.
  int choice = ui::ZOLPICK(s, 15, 25, 21, kDeviceBoxRight, labels,
                           std::min(s.g.I_DISPO, static_cast<int>(labels.size())),
                           "Elija dispositivo:");
  // I_DISPO is assigned after this test, so cancelling keeps the previous choice.
  if (s.keyboard().last_key() == console::key::kEsc || choice <= 0) return false;
  s.g.I_DISPO = choice;
  if (FileDevice device = file_device_at(s, choice); device != FileDevice::kNone) {
    open_file_device(s, device, job);
  } else if (choice >= 2) {
    SET_PRINTE(s, choice);
  } else {
    s.g.I_SALIDA = s.g.S_MEMTMP;
    BOR_PRINTE(s);
    open_screen_file(s, s.g.I_SALIDA);
  }
  ZOLPRCONT(s, 0, 0, s.g.I_INICIAL);
  ui::PRINTMENS(s, "Imprimiendo ... por favor espere");
  return true;
}

void APAGAIMP(ui::Session& s) {
  ui::RoutineFrame frame(s, "APAGAIMP");
  // Read before close_output, which ends the job; without an open job there is no screen file to
  // show.
  const bool was_open = job_open(s);
  ZOLPRCONT(s, 0, 0, s.g.I_FINAL);
  if (const std::unique_ptr<Output> closed = close_output(s)) closed->announce(s);
  if (s.g.I_DISPO == 1 && was_open) {
    ui::RestoreGuard screen(s.screen(), s.screen().save());
    ui::ZOLSHOW(s, s.g.I_SALIDA);
    std::error_code ec;
    std::filesystem::remove(s.data_dir() / s.g.I_SALIDA, ec);
  }
}

void install_printing(ui::Session& s) {
  s.loaders.printers.set([&s] { CARGAIMPS(s); });
  s.loaders.formats.set([&s] { CARGFORM(s); });
}

}  // namespace printing
