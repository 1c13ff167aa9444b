#ifndef DATA_STORE_H
#define DATA_STORE_H

// What the data layer works on: the work areas, the data directory, what it reports to the
// user and the state of the open routines.  The routines of this layer (opening the tables,
// the upgrade, the blank records) take a Store; the program's ui::Session is one (it derives
// from Store and reports on the screen), and a Store of its own serves the tools and the
// tests that need no screen.
//
// The data layer has no screen code: what it tells the user goes through the Reporter, which
// the screen kit implements (ui/screen_reporter.h): the message line ("Abriendo ...",
// "Creando índice ..."), the wait box of the upgrade, the missing-file screen, the fatal end,
// and the question asked about a damaged table.

#include <cstdlib>
#include <filesystem>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "data/hook.h"
#include "platform/table/workarea.h"

namespace data {

class Reporter {
 public:
  virtual ~Reporter() = default;
  // A line on the message line (CP850).
  virtual void message(std::string_view text) = 0;
  // What was reported is shown now: the routine goes on working without writing for a while
  // (an index build).
  virtual void show_now() {}
  // The wait box of long work, shown until wait_off().
  virtual void wait_on(const std::vector<std::string>& lines) = 0;
  virtual void wait_off() = 0;
  // The missing-file screen of a table that must be there; the program ends.
  [[noreturn]] virtual void missing_file(std::string_view file) = 0;
  // The fatal end with a message (the box with its tones); the program ends.
  [[noreturn]] virtual void fatal(const std::vector<std::string>& lines) = 0;
  // A question with the answers "S" and "N" (the lines shown, the last one asking); true on
  // "S".  Asked about a damaged table found at open.
  virtual bool confirm(const std::vector<std::string>& lines) = 0;
  // A routine of the data layer starts and ends (the error report names the routines that
  // were running).
  virtual void routine_started(std::string_view /*name*/, std::source_location /*where*/) {}
  virtual void routine_ended() {}
};

class Store {
 public:
  // The reporter is a quiet one (messages dropped, no question answered "S", the missing-file
  // and fatal ends thrown as errors) until set_reporter.
  explicit Store(std::filesystem::path data_dir);
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // The work areas of the tables.  The values that key and column expressions may name
  // (S_MAXNIVEL) come from the workspace's variables, which the Session sets.
  table::Workspace& tables() { return tables_; }
  // The data directory: every table, template and scratch file lives there.
  const std::filesystem::path& data_dir() const { return data_dir_; }

  Reporter& reporter() const { return *reporter_; }
  void set_reporter(Reporter& reporter) { reporter_ = &reporter; }
  // The reporter's two ends of the program.
  [[noreturn]] void missing_file(std::string_view file) const;
  [[noreturn]] void fatal(const std::vector<std::string>& lines) const;

  // True once ABR_TODO has opened every working table.
  bool S_ABIERTOS = false;
  // The base name of the table whose index files are being attached (ZOLSETBAS, ZOLSETIND).
  std::string F_BASE;

  // What ABR_TODO loads before it opens the working tables: the printer list and the
  // document formats.  A loader that is not set loads nothing (a Store without the printing
  // layer has nothing to load); an open error a loader raises goes on to the caller.
  struct Loaders {
    Hook<void()> printers{"CARGAIMPS"};
    Hook<void()> formats{"CARGFORM"};
  } loaders;

 private:
  std::filesystem::path data_dir_;
  table::Workspace tables_;
  Reporter* reporter_;
};

// Names a routine of the data layer to the reporter while it runs.
class Routine {
 public:
  Routine(Store& s, std::string_view name,
          std::source_location where = std::source_location::current())
      : s_(s) {
    s_.reporter().routine_started(name, where);
  }
  ~Routine() { s_.reporter().routine_ended(); }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;

 private:
  Store& s_;
};

}  // namespace data

#endif
