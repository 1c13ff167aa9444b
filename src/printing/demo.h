#ifndef PRINTING_DEMO_H
#define PRINTING_DEMO_H

// The printers of the demo data directory: an IBM/EPSON on the first port and an HP
// LaserJet on the second, with a settings file that sends both ports to files of the
// directory ("lpt1.prn", "lpt2.prn"), so that a newcomer can print without a printer.

#include <filesystem>

namespace printing {

// Writes the two printers into the directory's printer table (which must exist, empty or
// not) and writes the settings file.
void write_demo_printers(const std::filesystem::path& dir);

}  // namespace printing

#endif
