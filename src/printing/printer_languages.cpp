/*
 * Looks up the strings that switch a printer's modes from its stored type, and the name of its
 * destination from its stored connector code. Both lookups are plain switches over the cast value
 * with an empty result for an unknown one, and they share no state. Escape sequences are put
 * together by esc, while the two Kyocera languages go through kyocera, which adds the underline
 * strings itself.
 */
#include "printing/printer_languages.h"

#include <initializer_list>

namespace printing {

namespace {

constexpr char kEsc = '\x1b';

std::string esc(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto p : parts) {
    // Each part gets its own ESC: {"(10U", "(s5B"} gives ESC (10U ESC (s5B.
    out += kEsc;
    out += p;
  }
  return out;
}

// The PRESCRIBE strings of a Kyocera language: `normal` also ends double width and bold;
// underline goes as on the IBM/EPSON.
ControlStrings kyocera(const std::string& normal, std::string start, std::string end,
                       std::string condensed, std::string wide, std::string bold) {
  ControlStrings c;
  c.INICIAL = std::move(start);
  c.FINAL = std::move(end);
  c.COMPRI = std::move(condensed);
  // One string serves all three "off" fields, so a change to `normal` reaches each of them.
  c.NOCOMPRI = normal;
  c.DOBLEAN = std::move(wide);
  c.NODOBLE = normal;
  c.NEGRA = std::move(bold);
  c.NONEGRA = normal;
  c.SUBRAY = esc({"&dD"});
  c.NOSUBRAY = esc({"&d@"});
  return c;
}

}  // namespace

ControlStrings control_strings(int tipo) {
  ControlStrings c;
  // PrinterType is an enum over int, so a cast of 0 or 9 is well defined and falls to default.
  switch (static_cast<PrinterType>(tipo)) {
    case PrinterType::kIbmEpson:
      c.INICIAL = "\x12";
      c.FINAL = "\x12";
      c.COMPRI = "\x0f";
      c.NOCOMPRI = "\x12";
      c.DOBLEAN = "\x0e";
      c.NODOBLE = "\x14";
      c.NEGRA = esc({"E"});
      c.NONEGRA = esc({"F"});
      c.SUBRAY = esc({"&dD"});
      c.NOSUBRAY = esc({"&d@"});
      break;
    case PrinterType::kHpPortrait:
      // FINAL, SUBRAY and NOSUBRAY are not set for the two HP types and stay empty.
      c.INICIAL = esc({"(10U", "(s3T", "&l0O", "(s0p12v10h0s0b4T"});
      c.COMPRI = esc({"(10U", "(s6v0p18h0b0S"});
      c.NOCOMPRI = esc({"(10U", "(s12v0p10h0b0S"});
      c.DOBLEAN = esc({"(10U", "(s18v1p0S"});
      c.NODOBLE = esc({"(10U", "(s12v0p10h0b0S"});
      c.NEGRA = esc({"(10U", "(s5B"});
      c.NONEGRA = esc({"(10U", "(s0B"});
      break;
    case PrinterType::kHpLandscape:
      c.INICIAL = esc({"(10U", "(s3T", "&l1O", "(s12v0p10h0b0S"});
      c.COMPRI = esc({"(s6v0p18h0b0S"});
      c.NOCOMPRI = esc({"(s12v0p10h0b0S"});
      c.DOBLEAN = esc({"(s18v1p0S"});
      c.NODOBLE = esc({"(s12v0p10h0b0S"});
      c.NEGRA = esc({"(s5B"});
      c.NONEGRA = esc({"(s0B"});
      break;
    case PrinterType::kKyoceraPortrait: {
      const std::string normal = "!R! FTMD 13; FONT 6; SLPI 6; EXIT;";
      // Ends with the normal string; portrait passes this one text as both INICIAL and FINAL,
      // while landscape has a different one for each.
      const std::string start =
          "!R! FRPO H9, 99; FRPO P1, 1; FRPO P3, 2; FRPO U6, 1; RES; EXIT;" + normal;
      c = kyocera(normal, start, start, "!R! FTMD 13; FONT 15; SLPI 6; EXIT;",
                  "!R! FTMD 13; FONT 10; EXIT;", "!R! FTMD 13; FONT 45; SLPI 6; EXIT;");
      break;
    }
    case PrinterType::kKyoceraLandscape: {
      const std::string normal = "!R! FTMD 13; FONT 23; SLPI 6; EXIT;";
      c = kyocera(normal,
                  "!R! FRPO H9, 99; FRPO P1, 1; FRPO P3, 2; FRPO U6, 1; UNIT C; STM 3; RES; "
                  "EXIT;" + normal,
                  "!R! FRPO H9, 3; FRPO P1, 1; FRPO P3, 2; FRPO U6, 1; RES; EXIT;" + normal,
                  "!R! FTMD 13; FONT 34; SLPI 6; EXIT;", "!R! FTMD 13; FONT 29; EXIT;",
                  "!R! FTMD 13; FONT 71; SLPI 6; EXIT;");
      break;
    }
    default:
      break;
  }
  return c;
}

std::string_view connector_destination(std::string_view code) {
  // Also keeps code[0] from being read on an empty code; a padded "1 " gives no destination
  // either.
  if (code.size() != 1) return {};
  switch (static_cast<Connector>(code[0])) {
    case Connector::kLpt1: return "lpt1";
    case Connector::kLpt2: return "lpt2";
    case Connector::kLpt3: return "lpt3";
    case Connector::kCom1: return "com1";
    case Connector::kCom2: return "com2";
    case Connector::kFile: return "fichero";
  }
  return {};
}


}  // namespace printing
