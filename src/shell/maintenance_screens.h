#ifndef SHELL_MAINTENANCE_SCREENS_H
#define SHELL_MAINTENANCE_SCREENS_H

// Two options of the "Utilidades" menu that work on the data files as a whole; the file work
// is data/maintenance.h.  Both close every table, work on the files and open everything again
// with ABR_TODO, which builds every missing index file ("Creando índice " + file on the
// message line).
//
//   MAN_INDI  "2. Reconstruir Indices": after "Confirme operación (S/N)", every index file
//             is deleted and built again.
//   MAN_BORR  "3. Borrar información": the panel "BORRAR INFORMACION DE FACTURACION" asks
//             for the limit date (P_FECMIN, 1-1-1980 at first; Esc leaves); after
//             "Confirme operación (S/N)" every document header and line dated before it, and
//             every record marked deleted, is removed.  The records looked at are counted
//             beside "Eliminando datos del fichero de albaranes ..." (row 12) and
//             "Eliminando datos del fichero de desglose..." (row 14) while it works.
//
// When the work fails (a full disk, a damaged table) the error box says so and the tables
// are as they were; they are opened again either way.  When they cannot be opened, the
// error box says so and the menu offers only "Salir".

namespace ui {
class Session;
}

namespace shell {

void MAN_INDI(ui::Session& s);
void MAN_BORR(ui::Session& s);

}  // namespace shell

#endif
