#ifndef MASTERS_ADDRESS_LABELS_H
#define MASTERS_ADDRESS_LABELS_H

// The address labels of the entities (F8 on the customer screen): a range of entity codes
// and the shape of the sheet (compressed print, label height, labels across, label width,
// left margin), then the labels of the range in code order, ETI_COLS across, each line of a
// label its item cut or padded to the label width less two and two blanks after it.  Tables:
// CLIENTES (area 6, order 1).
//
// The shape of the sheet is kept in the settings file "eticli.mem" of the data directory,
// read when the labels start and written once the parameters are accepted: five lines
// "NAME=value" (ETI_C, ETI_M, ETI_COLS, ETI_LINS, ETI_ANCH).  A missing or damaged file (a
// line missing or out of range) gives the defaults, without a message; the file is written
// under a scratch name, flushed to the disk and renamed over the old one, so that it is
// always whole.
//
// The labels go to the device chosen as a document named "ETIQUETAS-<date>" (a file device
// offers PDF, not a spreadsheet); Esc between entities stops them after the row under way.
// CLIENTES is left on the last entity read, which the customer screen then shows.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "data/records.h"
#include "platform/base/value.h"

namespace ui {
class Session;
}

namespace masters {

inline constexpr std::string_view kLabelSettingsFile = "eticli.mem";

// The five saved values.
struct LabelSettings {
  std::string ETI_C = "S";  // compressed print
  int ETI_M = 0;            // left margin, 0 to 9
  int ETI_COLS = 2;         // labels across, 1 to 4
  int ETI_LINS = 8;         // label height in lines, 5 to 10
  int ETI_ANCH = 40;        // label width, 30 to 50
  friend bool operator==(const LabelSettings&, const LabelSettings&) = default;
};

// The settings of the data directory `dir`: the defaults when the file is missing or damaged.
LabelSettings read_label_settings(const std::filesystem::path& dir);
// Writes them (scratch file, flushed, renamed).  A failure is a base::OpenError naming the
// file, with the old file left as it was.
void write_label_settings(const std::filesystem::path& dir, const LabelSettings& settings);

// The state of one use of the labels.
struct LabelState {
  // What each label line shows (item names of 12 characters).
  std::array<std::string, 8> EXP = {"CUENTA      ", "RASOCIAL    ", "NOMBRE      ",
                                    "DIRECCION   ", "CP-MUNICIPIO", "PROVINCIA   ",
                                    std::string(12, ' '), std::string(12, ' ')};
  std::array<std::string, 10> LINETI{};  // the print lines of the row of labels
  base::Value P_VAL1{std::string()}, P_VAL2{std::string()};  // the range of entity codes
  base::Value P_COMPRI{"S"};
  base::Value P_MARGEN{0.0};
  base::Value ETI_COLS{2.0}, ETI_LINS{8.0}, ETI_ANCH{40.0};
  std::string ETI_C = "S";  // the saved copies of P_COMPRI and P_MARGEN
  double ETI_M = 0;
  int P_ORDEN = 1;
};

// The state with the saved settings of the session's data directory.
LabelState label_state(ui::Session& s);
// The settings of the state as they are saved.
LabelSettings settings_of(const LabelState& st);

// The entry from the customer screen.
void ETI_CLIE(ui::Session& s);
// The parameter form; false after Esc.
bool ETIPARAMS(ui::Session& s, LabelState& st);
// The labels of the range on the open print job; returns the number of labels printed.
long ETIIMPR(ui::Session& s, LabelState& st);
// Adds the label of the entity `c` to the row.
void ETIWRITE(LabelState& st, const data::ClientesRecord& c);
// The value of the label item `item` for the entity `c`.
std::string ETIEXPR(const LabelState& st, std::string_view item, const data::ClientesRecord& c);
// Prints the row of labels and empties it.
void ETIPRINT(ui::Session& s, LabelState& st);

}  // namespace masters

#endif
