/*
 * Adds two printer records to an existing table and then writes the plain-text file that says
 * where each port's output goes. Control runs straight through one function: open, check the
 * layout, append twice, commit, close, write the settings.
 */
#include "printing/demo.h"

#include "data/catalogue.h"
#include "data/damaged_tables.h"
#include "data/records.h"
#include "data/store.h"
#include "platform/os/os.h"
#include "platform/table/workarea.h"
#include "printing/print_device.h"

namespace printing {

void write_demo_printers(const std::filesystem::path& dir) {
  // Written without its index file, which the first start builds.
  data::Store store(dir);
  table::Workspace& ws = store.tables();
  table::WorkArea& a = data::use_table(store, data::kAreaImpres, "impres");
  data::check_layout<data::ImpresRecord>(a);
  data::ImpresRecord p;
  p.NUMERO = 1;
  p.NOMBRE = "Matricial IBM/EPSON";
  p.TIPO = 1;
  p.CONECTOR = "1";
  p.COLUMNAS = 136;
  p.LINEAS = 60;
  data::append(a, p);
  // The same record object serves both printers, so a field not set again carries over: LINEAS
  // stays 60 for the second one, while COLUMNAS drops from 136 to 80.
  p.NUMERO = 2;
  p.NOMBRE = "HP LaserJet";
  p.TIPO = 2;
  p.CONECTOR = "2";
  p.COLUMNAS = 80;
  data::append(a, p);
  a.commit();
  ws.close_all();
  os::write_text_file(dir / std::string(kSettingsFile),
                      "# Where each printer port goes: \"file PATH\" (in this directory unless\n"
                      "# the path is absolute) or \"command PROGRAM ARGUMENTS\" (the job on its\n"
                      "# standard input, no shell), e.g.  lpt1 = command lp -d office -o raw\n"
                      "lpt1 = file lpt1.prn\n"
                      "lpt2 = file lpt2.prn\n");
}

}  // namespace printing
