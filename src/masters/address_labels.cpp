// The address labels.  Tables: CLIENTES (area 6).  Owns the label state of one use
// (LabelState) and the settings file "eticli.mem".

#include "masters/address_labels.h"

#include <charconv>
#include <map>
#include <optional>

#include "data/catalogue.h"
#include "masters/listing_support.h"
#include "masters/lookups.h"
#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/errors.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "platform/os/os.h"
#include "platform/table/workarea.h"
#include "printing/print_device.h"
#include "printing/printers.h"
#include "ui/call_stack.h"
#include "ui/dialogs.h"
#include "ui/form_reader.h"
#include "ui/session.h"
#include "ui/text_utils.h"

namespace masters {
namespace {

namespace fs = std::filesystem;
using namespace base::literals;
using data::ClientesRecord;

constexpr int kItemLines = 8;

// The settings file of `dir`, found whatever the letter case of its name.
fs::path settings_path(const fs::path& dir) {
  // An existing file is returned under the name it has on disk, so a save replaces an old
  // "ETICLI.MEM" instead of leaving a second file beside it.
  if (auto found = os::find_file(dir, kLabelSettingsFile)) return *found;
  return dir / std::string(kLabelSettingsFile);
}

// The bounds are inclusive. The whole text must be digits with at most a leading minus: "4x", a
// leading blank and the empty text of a missing name all give nullopt.
std::optional<int> whole_in(std::string_view text, int low, int high) {
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high)
    return std::nullopt;
  return v;
}

table::WorkArea& clientes(ui::Session& s) {
  return listed_area<ClientesRecord>(s.tables(), data::kAreaClientes);
}

int whole(const base::Value& v) { return static_cast<int>(v.number_or_zero()); }

// The entity code of the record (its first S_MAXNIVEL characters).
std::string entity_code(const ui::Session& s, std::string_view cuenta) {
  return base::padr(base::left(cuenta, s.g.S_MAXNIVEL), s.g.S_MAXNIVEL);
}

}  // namespace

// All or nothing: the lines are first gathered by name, then the five values are checked together,
// so good values are never mixed with defaults.
LabelSettings read_label_settings(const fs::path& dir) {
  const LabelSettings defaults;
  std::string text;
  try {
    text = os::read_text_file(settings_path(dir));
  } catch (const base::Error&) {
    return defaults;
  }
  std::map<std::string, std::string, std::less<>> values;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without its newline still counts; start then passes the end of the text and the
    // loop stops.
    if (end == std::string::npos) end = text.size();
    std::string_view line = std::string_view(text).substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return defaults;
    // Order does not matter, a repeated name keeps its last value and an unknown name is ignored.
    values[std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
  }
  const auto value = [&](std::string_view name) -> std::string_view {
    const auto it = values.find(name);
    // A missing name reads as empty text, which fails each check below and so leads to the
    // defaults.
    return it == values.end() ? std::string_view() : std::string_view(it->second);
  };
  LabelSettings st;
  st.ETI_C = std::string(value("ETI_C"));
  const auto m = whole_in(value("ETI_M"), 0, 9);
  const auto cols = whole_in(value("ETI_COLS"), 1, 4);
  const auto lins = whole_in(value("ETI_LINS"), 5, 10);
  const auto anch = whole_in(value("ETI_ANCH"), 30, 50);
  if ((st.ETI_C != "S" && st.ETI_C != "N") || !m || !cols || !lins || !anch) return defaults;
  st.ETI_M = *m;
  st.ETI_COLS = *cols;
  st.ETI_LINS = *lins;
  st.ETI_ANCH = *anch;
  return st;
}

void write_label_settings(const fs::path& dir, const LabelSettings& st) {
  os::write_text_file(settings_path(dir),
                      "ETI_C=" + st.ETI_C + "\nETI_M=" + std::to_string(st.ETI_M) +
                          "\nETI_COLS=" + std::to_string(st.ETI_COLS) + "\nETI_LINS=" +
                          std::to_string(st.ETI_LINS) + "\nETI_ANCH=" +
                          std::to_string(st.ETI_ANCH) + "\n");
}

LabelState label_state(ui::Session& s) {
  LabelState st;
  const LabelSettings saved = read_label_settings(s.data_dir());
  st.ETI_C = saved.ETI_C;
  st.ETI_M = saved.ETI_M;
  st.ETI_COLS = static_cast<double>(saved.ETI_COLS);
  st.ETI_LINS = static_cast<double>(saved.ETI_LINS);
  st.ETI_ANCH = static_cast<double>(saved.ETI_ANCH);
  // The form edits P_COMPRI and P_MARGEN, while ETI_C and ETI_M hold what is saved; ETI_CLIE
  // copies the first pair back to the second once the form is accepted.
  st.P_COMPRI = st.ETI_C;
  st.P_MARGEN = st.ETI_M;
  return st;
}

// Compression and margin come from the saved copies, not from the form's values, so a caller must
// bring ETI_C and ETI_M up to date first.
LabelSettings settings_of(const LabelState& st) {
  LabelSettings out;
  out.ETI_C = st.ETI_C;
  out.ETI_M = static_cast<int>(st.ETI_M);
  out.ETI_COLS = whole(st.ETI_COLS);
  out.ETI_LINS = whole(st.ETI_LINS);
  out.ETI_ANCH = whole(st.ETI_ANCH);
  return out;
}

void ETI_CLIE(ui::Session& s) {
  ui::RoutineFrame frame(s, "ETI_CLIE");
  LabelState st = label_state(s);
  table::WorkArea& a = clientes(s);
  s.tables().select(data::kAreaClientes);
  // At the end of the table there is no record to read, so the range starts as blanks of the full
  // code width.
  const std::string shown = a.eof() ? base::space(s.g.S_MAXNIVEL)
                                    : entity_code(s, data::get(a, &ClientesRecord::CUENTA));
  // Both bounds start on the entity shown, so accepting them unchanged prints that entity's
  // labels. They are set before the loop, so a second round starts from the range last used.
  st.P_VAL1 = shown;
  st.P_VAL2 = shown;
  for (;;) {
    ui::BORRAPAN(s);
    ui::CENTRAR(s, "ETIQUETAS DE ENTIDADES DE " + base::rtrim(s.g.S_NOMEMP), 2);
    listing_help(s, "<Flechas> o <Número> Selecciona Opción.  <ESC> Cancela Listado",
                 "Seleccione el tipo de ordenación. <ESC> Anula operación");
    st.P_ORDEN = 1;
    if (!ETIPARAMS(s, st)) break;
    st.ETI_C = st.P_COMPRI.text_or_empty();
    st.ETI_M = st.P_MARGEN.number_or_zero();
    // A failed save is reported and the labels are still printed, since printing works from the
    // state and not from the file.
    try {
      write_label_settings(s.data_dir(), settings_of(st));
    } catch (const base::OpenError& e) {
      ui::show_write_error(s, e);
    }
    const base::Date day = s.g.S_FECHAHOY.empty() ? base::today() : s.g.S_FECHAHOY;
    // The date comes as eight digits, year first: "20240305" is cut into "2024-03-05" for the
    // job's name.
    const std::string d = base::dtos(day);
    const printing::JobStart job{printing::JobKind::kDocument, 0,
                                 "ETIQUETAS-" + d.substr(0, 4) + "-" + d.substr(4, 2) + "-" +
                                     d.substr(6, 2)};
    if (printing::ACTIVAIMP(s, job)) {
      ETIIMPR(s, st);
      printing::APAGAIMP(s);
    }
  }
  s.tables().select(data::kAreaClientes);
}

bool ETIPARAMS(ui::Session& s, LabelState& st) {
  ui::RoutineFrame frame(s, "ETIPARAMS");
  listing_help(s, "<F10> Confirma Parámetros y comienza emisión  <ESC> Cambiar tipo de selección",
               "Seleccione parámetros. <ESC> Vuelve al menú anterior.");
  ui::CLEAR_GETS(s);
  const ui::Validation code = [&s](const base::Value& v, bool) {
    return VENTIDAD(s, v.text_or_empty(), EntityCheck().unchecked());
  };
  s.screen().write(5, 15, "Rango de Entidades: [        ,        ]");
  ui::GET(s, 5, 36, st.P_VAL1, "P_VAL1", "@!", code);
  ui::GET(s, 5, 45, st.P_VAL2, "P_VAL2", "@!", code);
  ui::SAY_GET(s, 8, 5, "Letra comprimida (S/N)", st.P_COMPRI, "P_COMPRI", "!", one_of("SN"));
  // The limits of the four numeric fields are those read_label_settings accepts. Widen one here
  // alone and a file saved with the new value is rejected whole, giving back all the defaults.
  ui::SAY_GET(s, 10, 5, "Altura de las etiquetas [5..10]: ", st.ETI_LINS, "ETI_LINS", "##",
              ui::range_check(base::Value(5.0), base::Value(10.0)));
  ui::SAY_GET(s, 11, 5, "Número de columnas de etiquetas [1..4]: "_cp, st.ETI_COLS, "ETI_COLS",
              "#", ui::range_check(base::Value(1.0), base::Value(4.0)));
  ui::SAY_GET(s, 12, 5, "Anchura de las etiquetas [30..50]: ", st.ETI_ANCH, "ETI_ANCH", "##",
              ui::range_check(base::Value(30.0), base::Value(50.0)));
  ui::SAY_GET(s, 13, 5, "Margen izquierdo de la hoja [0..9]: ", st.P_MARGEN, "P_MARGEN", "9",
              ui::range_check(base::Value(0.0), base::Value(9.0)));
  return read_listing_form(s);
}

long ETIIMPR(ui::Session& s, LabelState& st) {
  ui::RoutineFrame frame(s, "ETIIMPR");
  table::WorkArea& a = clientes(s);
  s.tables().select(data::kAreaClientes);
  a.set_order(st.P_ORDEN);
  const std::string low = st.P_VAL1.text_or_empty(), high = st.P_VAL2.text_or_empty();
  a.seek(low, true);
  const auto in_range = [&] {
    return ui::BETWEEN(std::string_view(data::get(a, &ClientesRecord::CUENTA)), low, high);
  };
  // The seek can land beyond the high bound or at the end of the table; nothing has been sent to
  // the printer by then.
  if (a.eof() || !in_range()) return 0;
  // ETIWRITE appends to these lines, so text left from before would shift every label of the first
  // row.
  for (std::string& line : st.LINETI) line.clear();
  long printed = 0;
  int in_row = 0;
  uint32_t last = 0;
  while (!a.eof() && in_range()) {
    const ClientesRecord c = data::read<ClientesRecord>(a);
    // Noted before the Esc check, so after Esc the table stays on the entity just read, even
    // though its label was not added.
    last = a.recno();
    ui::PRINTMENS(s, "Entidad: " + entity_code(s, c.CUENTA) + " " + c.NOMBRE);
    // Leaves the loop rather than the routine, so that the labels already in the row are still
    // printed below.
    if (listing_esc(s)) break;
    ETIWRITE(st, c);
    ++printed;
    if (++in_row == whole(st.ETI_COLS)) {
      ETIPRINT(s, st);
      in_row = 0;
    }
    a.skip(1);
  }
  // Prints the incomplete last row: three entities two across give one full row in the loop and
  // one label here.
  if (in_row > 0) ETIPRINT(s, st);
  // The last skip moved past the range, so this steps back to the last entity read.
  if (last != 0) a.go_to(last);
  return printed;
}

void ETIWRITE(LabelState& st, const ClientesRecord& c) {
  // A width of 40 gives 38 columns of text and two blanks, so each label starts 40 columns after
  // the one before.
  const int width = std::max(whole(st.ETI_ANCH) - 2, 0);
  for (int i = 0; i < kItemLines; ++i) {
    const std::string value = ETIEXPR(st, st.EXP[static_cast<size_t>(i)], c);
    // Entries past kItemLines are never filled, so a height of 9 or 10 ends in blank lines.
    st.LINETI[static_cast<size_t>(i)] += base::padr(value, width) + "  ";
  }
}

std::string ETIEXPR(const LabelState& st, std::string_view item, const ClientesRecord& c) {
  // The item names are the label settings' own words (some happen to be field names).
  const std::string name = base::rtrim(item);
  // The blanks put the code near the right edge: width 40 gives 28 blanks, which leaves 10 of the
  // 38 text columns for it.
  if (name == "CUENTA"_cp) return base::space(std::max(whole(st.ETI_ANCH) - 12, 0)) + c.CUENTA;
  if (name == "NOMBRE"_cp) return c.NOMBRE;
  if (name == "RASOCIAL"_cp) return c.RASOCIAL;
  if (name == "CONTACTO"_cp) return c.CONTACTO;
  if (name == "DIRECCION"_cp) return base::alltrim(c.DIREC);
  if (name == "CP-MUNICIPIO"_cp) {
    // Without a postcode the town stands alone, with no leading dash; with one the line reads
    // "28801-ALCALA DE HENARES".
    if (base::alltrim(c.CODPOST).empty()) return c.MUNICIPIO;
    return base::alltrim(c.CODPOST) + "-" + c.MUNICIPIO;
  }
  if (name == "PROVINCIA"_cp) return c.PROVIN;
  // Blank and unknown items give empty text, which ETIWRITE pads to full width so that the labels
  // to the right stay aligned.
  return "";
}

void ETIPRINT(ui::Session& s, LabelState& st) {
  printing::set_position(s, 0, 0);
  if (st.P_COMPRI.text_or_empty() == "S") printing::ZOLPRCONT(s, 0, 0, s.g.I_COMPRI);
  const std::string margin = base::space(whole(st.P_MARGEN));
  const int height = whole(st.ETI_LINS);
  // The height decides how many lines are printed: at 5 the sixth item, the province, is dropped.
  for (int i = 0; i < height; ++i) {
    const std::string& line =
        i < static_cast<int>(st.LINETI.size()) ? st.LINETI[static_cast<size_t>(i)] : "";
    printing::ZOLPRINT(s, i, 0, margin + line);
  }
  // Moves to the line after the label; resetting the position then makes that line row 0 of the
  // next row of labels, so rows follow each other without a form feed.
  printing::ZOLPRINT(s, height, 0, "");
  printing::set_position(s, 0, 0);
  for (std::string& line : st.LINETI) line.clear();
}

}  // namespace masters
