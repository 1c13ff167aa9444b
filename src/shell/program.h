#ifndef SHELL_PROGRAM_H
#define SHELL_PROGRAM_H

// The whole program put together: every hook of the layers set in one place.  `taku` calls
// install_program before MAIN, and so do the tests that run the whole program.
//
//   the data layer's loaders      the printer list (printing::CARGAIMPS) when the tables open
//   the printer retry question    the error handler's (printer_retry)
//   F1 in the format editor       the control-code list (ui::HELPKEY)
//   the routines by name          every menu option's routine (menu_routines); the listings
//                                 and labels of the screens' F2 and F8 (LIS_CLIE, ETI_CLIE,
//                                 LIS_ARTI) come with their screens: until then they report
//                                 "Rutina no definida" like an unknown menu option
//
// A hook a layer calls while nothing is set is that same run-time error.

namespace ui {
class Session;
}

namespace shell {

void install_program(ui::Session& s);

}  // namespace shell

#endif
