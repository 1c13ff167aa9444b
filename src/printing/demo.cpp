#include "printing/demo.h"

#include "data/catalogue.h"
#include "platform/os/os.h"
#include "platform/table/workarea.h"
#include "printing/print_device.h"

namespace printing {

void write_demo_printers(const std::filesystem::path& dir) {
  table::Workspace ws(dir);
  table::WorkArea& a = ws.use(data::kAreaImpres, "impres");
  struct Printer {
    int numero;
    const char* nombre;
    int tipo;
    const char* conector;
    int columnas, lineas;
  };
  for (const Printer& p : {Printer{1, "Matricial IBM/EPSON", 1, "1", 136, 60},
                           Printer{2, "HP LaserJet", 2, "2", 80, 60}}) {
    a.append_blank();
    a.put("NUMERO", p.numero);
    a.put("NOMBRE", p.nombre);
    a.put("TIPO", p.tipo);
    a.put("CONECTOR", p.conector);
    a.put("COLUMNAS", p.columnas);
    a.put("LINEAS", p.lineas);
  }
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
