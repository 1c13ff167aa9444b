#ifndef UI_SESSION_H
#define UI_SESSION_H

// What is program-wide: the console (screen, keyboard, back end), the tables and the data
// directory (the data layer's Store, which the Session is), the global state of start-up
// (the S_, I_ and XE variables and the listing variables, named as the program names them),
// the state blocks of the shared screen routines and the hooks.  One Session lives for the
// whole run and is passed by reference; there are no mutable globals.
//
// The Session belongs to the screen kit (ui): every layer above reads it.  The data layer
// below sees only its Store part, and what it reports reaches the screen through the
// Session's ScreenReporter.  The state of a layer above ui is opaque here: it lives in a slot
// of state<T>(), declared by the layer that owns it.

#include <array>
#include <filesystem>
#include <optional>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/hook.h"
#include "data/store.h"
#include "platform/base/dates.h"
#include "platform/base/value.h"
#include "platform/console/console.h"
#include "platform/table/workarea.h"
#include "ui/call_stack.h"
#include "ui/form_reader.h"
#include "ui/keys.h"
#include "ui/screen_reporter.h"

namespace printing {
struct PrintState;  // printing/print_device.h
}  // namespace printing

namespace ui {

// The nine colour pairs of colour mode, in their order (entries 1-9).
inline constexpr std::array<std::string_view, 9> kDefaultColores = {
    "W/B,W/R,,,R/W", "W+/B,N/W", "W/R,N/W", "N/BG,W/R", "R/W,R/W",
    "G/N,N/G",       "W/R,W/R",  "BG/B,W/N", "W/N,N/W"};

// The global state declared at start-up.  Values that start as "false until loaded" start
// here as the empty value of their type.
struct Globals {
  std::string P_UNIDAD;  // the start argument
  std::string B_PREFIX;  // key prefix of the browser's searches (never assigned)

  // Print device (set from the chosen printer).
  int I_DISPO = 1;   // position of the chosen output device, 1 = screen
  int I_IMPR = 3;
  int I_COPIAS = 1;
  std::string I_ORIENT = "P";
  int I_COLS = 80;
  std::string I_SALIDA, I_COMPRI, I_NOCOMPRI, I_DOBLEAN, I_NODOBLE, I_NEGRA, I_SUBRAY,
      I_NOSUBRAY, I_NONEGRA, I_INICIAL, I_MARGEN80, I_MARGEN13, I_PRINTINI, I_MEDIA,
      I_NOMEDIA, I_FINAL, I_NEGRA132, I_NONEGRA1, S_POSTSCRI;
  int I_NLINEAS = 0;
  std::string I_PUERTO;

  // Listing engine.
  std::array<base::Value, 32> FORM, COLUMNA, INFO, VALTOT, SUBTOT;
  base::Value LIS_MENS;
  int N_CAMPOS = 0;
  int NOLIN = 0;
  int NOPAG = 0;
  std::array<std::string, 4> TITULO;
  std::array<std::string, 2> LEYENDA;

  base::Date S_FECHAHOY;  // today's date, taken once at start
  bool S_COLOR = false;   // colour mode
  std::array<std::string, 9> S_COLORES{std::string(kDefaultColores[0]),
                                       std::string(kDefaultColores[1]),
                                       std::string(kDefaultColores[2]),
                                       std::string(kDefaultColores[3]),
                                       std::string(kDefaultColores[4]),
                                       std::string(kDefaultColores[5]),
                                       std::string(kDefaultColores[6]),
                                       std::string(kDefaultColores[7]),
                                       std::string(kDefaultColores[8])};
  std::string S_MEMTMP = "TMP.0";
  std::string S_NOMEMP = "EMPRESA DE PRUEBA";

  // System parameters (loaded from the parameter record).
  int S_MAXNIVEL = 0;
  std::string S_GRPCLIE, S_GRPPROV, S_DEFTIPO, S_IVAINC, S_DEFCLI, S_SFACT, S_SPCLI, S_SINVE,
      S_SPPRO;
  double S_DEFIVA = 0;
  double S_DEFREC = 0;

  // Company data for the document formats.
  std::string XENOM, XEDIR, XECIF, XELOC, XEPRO, XECP, XECYL, XECYP, XETLF;

  int LINEASFORM = 0;  // lines of the current document format
};

class Session : public data::Store {
 public:
  Session(console::Console& console, std::filesystem::path data_dir)
      : data::Store(std::move(data_dir)), console_(console), reporter_(*this) {
    set_reporter(reporter_);
    // Key and column expressions may name the entity-code length.
    tables().set_variables([this](std::string_view name) -> std::optional<base::Value> {
      if (name == "S_MAXNIVEL") return base::Value(g.S_MAXNIVEL);
      return std::nullopt;
    });
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  console::Console& console() { return console_; }
  console::Screen& screen() { return console_.screen(); }
  console::Keyboard& keyboard() { return console_.keyboard(); }
  console::Backend& backend() { return console_.backend(); }
  // The root of the current drive, where the "\BN" marker file is looked for (read only).
  const std::filesystem::path& drive_root() const { return drive_root_; }
  void set_drive_root(std::filesystem::path root) { drive_root_ = std::move(root); }

  // The colour of palette entry `entry` (1-9) in colour mode, `mono` otherwise (the empty
  // text is the default colour).
  std::string_view palette(int entry, std::string_view mono = {}) const {
    if (g.S_COLOR && entry >= 1 && entry <= 9) return g.S_COLORES[entry - 1];
    return mono;
  }

  Globals g;

  // The state of a layer above this one, opaque here: one object of each type T, made
  // (default-constructed) on first use and kept for the run.  The layer that owns T declares
  // it in its own header (for instance the remembered delivery notes of the sales screens).
  template <class T>
  T& state() {
    const void* key = &type_key<T>;
    auto it = states_.find(key);
    if (it == states_.end())
      it = states_.emplace(key, std::shared_ptr<void>(std::make_shared<T>())).first;
    return *static_cast<T*>(it->second.get());
  }

  // Blocks of state owned by the shared screen routines follow; each is commented with the
  // routines that own it.

  // form reader (GET, READMODAL): GETLIST, the insert mode and the reader's state.
  ReaderState form;
  // keys (ZOLSALVAT): the saved hot-key levels.
  KeyState keys;
  // call_stack (RoutineFrame): the routines running now, for hot keys and error reports.
  CallStack calls;

  // kit (WAITON, CLRSCR): the regions under the stacked message boxes, most recent last,
  // and the pause between the steps of the screen wipe (empty: a short sleep; tests make
  // it instant).
  struct KitState {
    std::vector<console::SavedRegion> waits;
    std::function<void(int delay)> wipe_pause;
  } kit;

  // text viewer and editor (ZOLSHOW, ZOLEDIT): the insert mode of the text editors, toggled
  // by Ins and kept for the whole run (it starts in overwrite), and what F1 does inside
  // ZOLEDIT (the control-code list, set by the record browser; empty: F1 does nothing).
  struct TextViewState {
    bool insert_mode = false;
    std::function<void(Session&)> editor_help;
  } text_view;

  // record browser (HELPKEY): the record of "codigos.ext" chosen last in the control-code
  // list, kept for the whole run (none at first).
  struct HelpKeyState {
    std::optional<uint32_t> last_record;
  } help_key;

  // The hooks: routines that a layer calls and a layer above provides, all set at start-up
  // by shell::install_parts (the data layer's loaders are in the Store).
  //   printer_retry: runs a printer operation and, when it fails, asks "Problema en
  //     impresora. ¿Reintentar?" and runs it again on "Sí" (the error handler's; not set: the
  //     operation runs once and its failure goes up).
  //   routines: the routines named by the menu options and by the advertised keys of the
  //     screens (LIS_CLIE, ETI_CLIE ...), by upper-case name; run_routine runs one, and one
  //     that is not there is the run-time error "Rutina no definida".
  struct Hooks {
    data::Hook<void(const std::function<void()>& op)> printer_retry{"DEFERROR"};
    std::map<std::string, std::function<void(Session&)>, std::less<>> routines;
  } hooks;
  void run_routine(std::string_view name) {
    const auto it = hooks.routines.find(name);
    if (it == hooks.routines.end()) data::routine_not_defined(name);
    it->second(*this);
  }

  // printing (CARGAIMPS, ACTIVAIMP, ZOLPRINT, APAGAIMP): the device list, the open print
  // output and its print position.  The printing layer makes it when first used
  // (printing::print_state).
  std::shared_ptr<printing::PrintState> printing;

 private:
  template <class T>
  static constexpr char type_key = 0;
  std::map<const void*, std::shared_ptr<void>> states_;

  console::Console& console_;
  std::filesystem::path drive_root_{"/"};
  ScreenReporter reporter_;
};

}  // namespace ui

#endif
