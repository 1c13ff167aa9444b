#ifndef PRINTING_PRINTERS_H
#define PRINTING_PRINTERS_H

// The printers of the installation and the start and end of every print job.
//
// The printer table `impres` (area 95, index on NUMERO) is read into the device list by
// CARGAIMPS: entry 1 is the screen, entry k+1 the k-th printer by NUMERO.  A job is
// ACTIVAIMP (choose the device, open its output, send I_INICIAL), any number of ZOLPRINT /
// ZOLPRCONT, then APAGAIMP (send I_FINAL, close; a screen job is shown in the viewer and its
// file deleted).  The ten control strings of the chosen printer language live in the
// session's I_ variables.

#include <string>
#include <string_view>

#include "printing/print_device.h"
#include "printing/printer_languages.h"

namespace ui {
class Session;
}

namespace printing {

// Puts the ten strings into the session's I_ variables.
void set_control_strings(ui::Session& s, const ControlStrings& c);

// Neutral state: control strings empty, I_NLINEAS 55, connector "0".
void BOR_PRINTE(ui::Session& s);
// Rebuilds the device list from the printer table (neutral state first).  False, with the
// list as it was, when the table cannot be opened (a damaged one too).  The selected work
// area is kept.
bool CARGAIMPS(ui::Session& s);
// Applies device-list entry n (n >= 2): page length, destination, control strings.  An n
// outside the list applies nothing but the neutral state and the default destination.
void SET_PRINTE(ui::Session& s, int n);
// Chooses a device and starts a job; false when the user cancelled (nothing opened).  `job`
// says what the job is: the devices it is offered and, on a file device, its page length
// and file name (print_device.h).
bool ACTIVAIMP(ui::Session& s, const JobStart& job = {});
// Ends the job: I_FINAL, the output delivered and closed; a job that went to a plain file
// (a printer's port, the PDF or the spreadsheet) says which in a box that waits for a key,
// a screen job is shown in the viewer.
void APAGAIMP(ui::Session& s);

// Sets the session's loaders of the printer list and of the format list (run by the data
// layer while the tables open).
void install_printing(ui::Session& s);

}  // namespace printing

#endif
