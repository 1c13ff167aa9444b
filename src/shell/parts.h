#ifndef SHELL_PARTS_H
#define SHELL_PARTS_H

// The whole program put together: every hook of the layers set in one place, before MAIN
// runs.  The program's entry, the guide's picture capture and the tests of the whole program
// call it, so that all run the same program.
//
//   the data layer's loaders      the printer list (printing::CARGAIMPS) and the document
//                                 formats when the tables open
//   the printer retry question    the error handler's (printer_retry)
//   F1 in the format editor       the control-code list (ui::HELPKEY)
//   the day's copy on leaving     backup::install_leaving_copy
//   the routines by name          every menu option's routine (menu_routines); the listings
//                                 and labels of the screens' F2 and F8 (LIS_CLIE, ETI_CLIE,
//                                 LIS_ARTI)
//
// A hook a layer calls while nothing is set is that same run-time error.

namespace ui {
class Session;
}

namespace shell {

void install_parts(ui::Session& s);

}  // namespace shell

#endif
