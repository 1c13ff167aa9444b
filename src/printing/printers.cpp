#include "printing/printers.h"

#include <filesystem>
#include <vector>

#include "data/catalogue.h"
#include "data/open_tables.h"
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

constexpr char kEsc = '\x1b';

std::string esc(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto p : parts) {
    out += kEsc;
    out += p;
  }
  return out;
}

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

// The PRESCRIBE strings of a Kyocera language: `normal` also ends double width and bold;
// underline goes as on the IBM/EPSON.
ControlStrings kyocera(const std::string& normal, std::string start, std::string end,
                       std::string condensed, std::string wide, std::string bold) {
  ControlStrings c;
  c.INICIAL = std::move(start);
  c.FINAL = std::move(end);
  c.COMPRI = std::move(condensed);
  c.NOCOMPRI = normal;
  c.DOBLEAN = std::move(wide);
  c.NODOBLE = normal;
  c.NEGRA = std::move(bold);
  c.NONEGRA = normal;
  c.SUBRAY = esc({"&dD"});
  c.NOSUBRAY = esc({"&d@"});
  return c;
}

}  // namespace

void set_control_strings(ui::Session& s, const ControlStrings& c) { apply(s, c); }

ControlStrings control_strings(int tipo) {
  ControlStrings c;
  switch (tipo) {
    case 1:  // IBM/EPSON
      c.INICIAL = "\x12";
      c.FINAL = "\x12";
      c.COMPRI = "\x0f";
      c.NOCOMPRI = "\x12";
      c.DOBLEAN = "\x0e";
      c.NODOBLE = "\x14";
      c.NEGRA = esc({"E"});
      c.NONEGRA = esc({"F"});
      c.SUBRAY = esc({"&dD"});
      c.NOSUBRAY = esc({"&d@"});
      break;
    case 2:  // HP LaserJet, portrait
      c.INICIAL = esc({"(10U", "(s3T", "&l0O", "(s0p12v10h0s0b4T"});
      c.COMPRI = esc({"(10U", "(s6v0p18h0b0S"});
      c.NOCOMPRI = esc({"(10U", "(s12v0p10h0b0S"});
      c.DOBLEAN = esc({"(10U", "(s18v1p0S"});
      c.NODOBLE = esc({"(10U", "(s12v0p10h0b0S"});
      c.NEGRA = esc({"(10U", "(s5B"});
      c.NONEGRA = esc({"(10U", "(s0B"});
      break;
    case 3:  // HP LaserJet, landscape
      c.INICIAL = esc({"(10U", "(s3T", "&l1O", "(s12v0p10h0b0S"});
      c.COMPRI = esc({"(s6v0p18h0b0S"});
      c.NOCOMPRI = esc({"(s12v0p10h0b0S"});
      c.DOBLEAN = esc({"(s18v1p0S"});
      c.NODOBLE = esc({"(s12v0p10h0b0S"});
      c.NEGRA = esc({"(s5B"});
      c.NONEGRA = esc({"(s0B"});
      break;
    case 4: {  // Kyocera, portrait
      const std::string normal = "!R! FTMD 13; FONT 6; SLPI 6; EXIT;";
      const std::string start =
          "!R! FRPO H9, 99; FRPO P1, 1; FRPO P3, 2; FRPO U6, 1; RES; EXIT;" + normal;
      c = kyocera(normal, start, start, "!R! FTMD 13; FONT 15; SLPI 6; EXIT;",
                  "!R! FTMD 13; FONT 10; EXIT;", "!R! FTMD 13; FONT 45; SLPI 6; EXIT;");
      break;
    }
    case 5: {  // Kyocera, landscape
      const std::string normal = "!R! FTMD 13; FONT 23; SLPI 6; EXIT;";
      c = kyocera(normal,
                  "!R! FRPO H9, 99; FRPO P1, 1; FRPO P3, 2; FRPO U6, 1; UNIT C; STM 3; RES; "
                  "EXIT;" + normal,
                  "!R! FRPO H9, 3; FRPO P1, 1; FRPO P3, 2; FRPO U6, 1; RES; EXIT;" + normal,
                  "!R! FTMD 13; FONT 34; SLPI 6; EXIT;", "!R! FTMD 13; FONT 29; EXIT;",
                  "!R! FTMD 13; FONT 71; SLPI 6; EXIT;");
      break;
    }
    default:
      break;
  }
  return c;
}

std::string_view connector_destination(std::string_view code) {
  if (code == "1") return "lpt1";
  if (code == "2") return "lpt2";
  if (code == "3") return "lpt3";
  if (code == "4") return "com1";
  if (code == "5") return "com2";
  if (code == "6") return "fichero";
  return {};
}

void BOR_PRINTE(ui::Session& s) {
  apply(s, ControlStrings{});
  s.g.I_NLINEAS = 55;
  print_state(s).connector = "0";
}

bool CARGAIMPS(ui::Session& s) {
  ui::RoutineFrame frame(s, "CARGAIMPS");
  auto& ws = s.tables();
  const int remembered = ws.selected();
  BOR_PRINTE(s);
  try {
    data::ABR_IMPR(s);
  } catch (const base::Error&) {
    ws.select_number(remembered);
    return false;
  }
  std::vector<Device> devices;
  devices.push_back(Device{" 1. Pantalla", 0, 0, {}, 0, {}});
  auto& area = ws.current();
  area.set_order(1);
  area.go_top();
  while (!area.eof()) {
    Device d;
    d.label = base::str(static_cast<double>(devices.size() + 1), 2) + ". " +
              area.get("NOMBRE").text_or_empty();
    d.LINEAS = static_cast<int>(area.get("LINEAS").number_or_zero());
    d.COLUMNAS = static_cast<int>(area.get("COLUMNAS").number_or_zero());
    d.CONECTOR = area.get("CONECTOR").text_or_empty();
    d.TIPO = static_cast<int>(area.get("TIPO").number_or_zero());
    d.COLA = area.get("COLA").text_or_empty();
    devices.push_back(std::move(d));
    area.skip(1);
  }
  ws.close(data::kAreaImpres);
  ws.select_number(remembered);
  print_state(s).devices = std::move(devices);
  return true;
}

bool SET_PRINTE(ui::Session& s, int n) {
  ui::RoutineFrame frame(s, "SET_PRINTE");
  PrintState& st = print_state(s);
  if (n < 2 || n > static_cast<int>(st.devices.size())) {
    BOR_PRINTE(s);
    open_destination(s, "lpt1");
    return true;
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
  return true;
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
  int choice = ui::ZOLPICK(s, 15, 25, 21, 50, labels,
                           std::min(s.g.I_DISPO, static_cast<int>(labels.size())),
                           "Elija dispositivo:");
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

bool APAGAIMP(ui::Session& s) {
  ui::RoutineFrame frame(s, "APAGAIMP");
  const bool was_open = job_open(s);
  ZOLPRCONT(s, 0, 0, s.g.I_FINAL);
  close_output(s);
  if (s.g.I_DISPO == 1 && was_open) {
    ui::RestoreGuard screen(s.screen(), s.screen().save());
    ui::ZOLSHOW(s, s.g.I_SALIDA);
    std::error_code ec;
    std::filesystem::remove(s.data_dir() / s.g.I_SALIDA, ec);
  }
  return true;
}

void install_printing(ui::Session& s) {
  s.loaders.printers = [](ui::Session& session) { CARGAIMPS(session); };
  s.loaders.formats = [](ui::Session& session) { CARGFORM(session); };
}

}  // namespace printing
