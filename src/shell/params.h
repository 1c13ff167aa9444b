#ifndef SHELL_PARAMS_H
#define SHELL_PARAMS_H

// The system parameters: the one record of "paramsa" (work area 91, open only inside these
// routines), loaded at start-up into the globals and edited on the parameter screen.
//
// First-run mark: the record comes marked deleted.  The first start finds it so, asks
// "¿Tiene Monitor Color?" when the display can show colour (Session::shell.colour_adapter),
// undeletes it and stores the answer; later starts never ask.

namespace ui {
class Session;
}

namespace shell {

// Loads the parameter record and decides the colour mode.
void LEE_PARAMS(ui::Session& s);
// Copies the fields of the current "paramsa" record into the globals (S_..., XE...).  A
// stored entity-code length of 0 becomes 7, in the global and in the record.
void CARGAPARAM(ui::Session& s);
// The parameter screen "PARAMETROS DE LA EMPRESA" (menu "Instalación", "4. Parámetros"):
// F10 ends the form, Esc leaves it writing nothing; after "Confirme modificaciones (S/N)"
// with "S" the restricted fields are checked again and the record and the globals take the
// new values, in one transaction.  A refused value or a write that fails brings the form
// back with what was typed.
void ACT_PARA(ui::Session& s);

}  // namespace shell

#endif
