#ifndef SHELL_CONFIG_H
#define SHELL_CONFIG_H

// The check of the system configuration file at every start, before any table is opened.
//
// The boot drive is the text before the first ":" of COMSPEC.  On this system a drive is a
// directory named by the setting TAKU_DRIVE_<drive> (TAKU_DRIVE_C=/some/dir); without
// COMSPEC, or without a directory for its drive, there is nothing to check.  In that
// directory "CONFIG.SYS" (any letter case) must have a FILES line of at least `min_files` and
// a BUFFERS line of at least `min_buffers`.  Otherwise the file is rewritten with the user's
// consent (the old one kept as "CONFIG.bak"), or made when missing, and the program ends
// asking for a restart; when the user declines, it ends listing the lines required.

#include <string>
#include <string_view>

namespace ui {
class Session;
}

namespace shell {

// The configuration file rewritten to the minimums: every line copied (CR LF), a FILES or
// BUFFERS line below its minimum replaced by "FILES=n" / "BUFFERS=n", a missing one
// appended, then the end-of-file mark (26).  Reading stops at a line beginning with the mark,
// and the part of a line from the mark on is dropped.  `changed` tells whether a line was
// replaced or appended.
std::string rewrite_config(std::string_view text, int min_files, int min_buffers, bool& changed);

// Returns when the configuration needed no change (or there is none to check).  Otherwise it
// ends the program (ui::ProgramEnd).  `file` is accepted and not used: "CONFIG.SYS" always.
void ZOLCONFIG(ui::Session& s, std::string_view file = "CONFIG.SYS", int min_files = 50,
               int min_buffers = 10);

}  // namespace shell

#endif
