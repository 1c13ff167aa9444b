#ifndef PRINTING_PRINTER_LANGUAGES_H
#define PRINTING_PRINTER_LANGUAGES_H

// The printer languages and ports of the printer table: the stored TIPO of a printer and its
// control strings, the stored CONECTOR and the destination it names.

#include <string>
#include <string_view>

namespace printing {

// impres.TIPO: the printer's language.
enum class PrinterType : int {
  kIbmEpson = 1,
  kHpPortrait = 2,         // HP LaserJet
  kHpLandscape = 3,
  kKyoceraPortrait = 4,    // PRESCRIBE
  kKyoceraLandscape = 5,
};
inline constexpr int kFirstPrinterType = static_cast<int>(PrinterType::kIbmEpson);
inline constexpr int kLastPrinterType = static_cast<int>(PrinterType::kKyoceraLandscape);

// impres.CONECTOR: the port.  The printer screen offers the five ports; "6" is the file
// "fichero".
enum class Connector : char {
  kLpt1 = '1',
  kLpt2 = '2',
  kLpt3 = '3',
  kCom1 = '4',
  kCom2 = '5',
  kFile = '6',
};

// The ten control strings of one printer language.
struct ControlStrings {
  std::string INICIAL, FINAL, COMPRI, NOCOMPRI, DOBLEAN, NODOBLE, NEGRA, NONEGRA, SUBRAY,
      NOSUBRAY;
  friend bool operator==(const ControlStrings&, const ControlStrings&) = default;
};

// The strings of printer language `tipo` (PrinterType); all empty for any other.
ControlStrings control_strings(int tipo);

// The destination name of a connector code (Connector): "1"-"5" the ports "lpt1" ... "com2",
// "6" "fichero", any other none ("").
std::string_view connector_destination(std::string_view code);

}  // namespace printing

#endif
