/*
 * Draws the program's messages, questions, error boxes and pick lists on the session's screen, and
 * turns errors into Spanish text fit for the user. The boxes save the cells they cover and put
 * them back after the key wait, while the functions that clear the screen or the help rows leave
 * their colour set for whatever is written next. Error texts are built in layers: the system code
 * or the kind of damage gives a phrase, the phrase goes into a rebuilt error or a sentence, and
 * the sentence is wrapped into the error box. Texts for the screen are CP850, one byte per cell,
 * so literals in UTF-8 are converted on the way.
 */
#include "ui/dialogs.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include <cerrno>
#include <cstring>

#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "ui/keys.h"
#include "ui/kit.h"
#include "ui/session.h"
#include "ui/widgets.h"

namespace ui {
namespace key = console::key;
using namespace base::literals;

namespace {

// The error box's window: the frame and the text inside it.
constexpr int kErrTop = 4, kErrLeft = 5, kErrBottom = 21, kErrRight = 75;
// Rows 5 to 20 hold 16 lines and columns 10 to 70 hold 61 characters, both ends included.
constexpr int kErrTextTop = 5, kErrTextLeft = 10, kErrTextBottom = 20, kErrTextRight = 70;

// With the error code passed in, a drive root that can't be examined counts as having no marker
// instead of throwing.
bool marker_present(const Session& s) {
  std::error_code ec;
  return std::filesystem::exists(s.drive_root() / "BN", ec);
}

// The error box in `colour`; the type-ahead is cleared first when `clear_typeahead`.
void error_box(Session& s, std::string_view text, std::string_view colour, bool clear_typeahead) {
  console::Screen& screen = s.screen();
  // The copy has to be taken before the box is drawn; it is the only record of the cells
  // underneath.
  console::SavedRegion saved = screen.save(kErrTop, kErrLeft, kErrBottom, kErrRight);
  {
    ColorGuard keep_colour(screen);
    CursorGuard keep_cursor(screen);
    screen.set_color(colour);
    screen.box(kErrTop, kErrLeft, kErrBottom, kErrRight, "┌─┐│┘─└│"_cp, ' ');
    screen.set_cursor_visible(false);
    std::vector<std::string> lines = wrap_words(text, kErrTextRight - kErrTextLeft + 1);
    // A text that wraps to more than 16 lines is cut at the last text row, so it can't run over
    // the bottom frame.
    for (int i = 0; i < static_cast<int>(lines.size()) && kErrTextTop + i <= kErrTextBottom; ++i)
      screen.write(kErrTextTop + i, kErrTextLeft, lines[static_cast<std::size_t>(i)]);
    // Keys typed before the box appeared are dropped here, so that they can't dismiss it before it
    // has been read.
    if (clear_typeahead) s.keyboard().clear();
    s.keyboard().inkey(console::Wait::forever());
    screen.restore(saved);
  }
}

// Entry 6, the key-help rows from `first` to 24 cleared, the cursor at (24, 0).
bool clear_help_rows(Session& s, int first) {
  // The colour stays changed on return, so text written to these rows afterwards takes entry 6
  // unless it names its own.
  console::Screen& screen = s.screen();
  screen.set_color(s.palette(6));
  screen.clear(first, 0, 24, console::kCols - 1);
  screen.set_cursor(24, 0);
  return true;
}

// Restores what ZOLPICK changed, also when the list is left by an exception.
class PickScope {
 public:
  explicit PickScope(Session& s) : s_(s) {
    // The state is pushed before the two arrows are given NADA, so the level popped at the end is
    // the one from before the change.
    ZOLSALVAT(s_, true);
    JSETKEY(s_, key::kLeft, NADA);
    JSETKEY(s_, key::kRight, NADA);
  }
  ~PickScope() {
    JSETKEY(s_, key::kLeft, nullptr);
    JSETKEY(s_, key::kRight, nullptr);
    // A destructor that lets an exception out ends the program, hence the catch around the pop.
    try {
      ZOLSALVAT(s_, false);
    } catch (...) {
      // The level pushed above is there to pop; nothing else can be done in unwinding.
    }
  }
  PickScope(const PickScope&) = delete;
  PickScope& operator=(const PickScope&) = delete;

 private:
  Session& s_;
};

}  // namespace

// The frame takes rows 1 to 22, which leaves row 0 for MENSAJE and rows 23 and 24 for the key
// help. Entry 8 is left as the current colour for the caller's own drawing.
bool BORRAPAN(Session& s) {
  console::Screen& screen = s.screen();
  screen.set_color(s.palette(1));
  screen.clear();
  screen.box(1, 0, 22, 79, "╔═╗║╝═╚║"_cp, ' ');
  // The coloured letters need both a colour session and no BN entry at the drive root; otherwise
  // the monochrome pairs are used.
  const bool bright = s.g.S_COLOR && !marker_present(s);
  screen.write(1, 75, "ZO", *console::parse_color_pair(bright ? "R/W" : "W+/N"));
  screen.write(1, 77, "L", *console::parse_color_pair(bright ? "B/W" : "W/N"));
  screen.set_color(s.palette(8, "W+/N"));
  return true;
}

// Only the colour is put back; the cursor stays just after the text, where an answer can be typed.
bool MENSAJE(Session& s, std::string_view text, std::string_view colour) {
  console::Screen& screen = s.screen();
  ColorGuard keep_colour(screen);
  screen.set_color(colour);
  // The row in one write, so that work in progress shown at that moment shows the message
  // whole (a clear and then the text would be shown with the row still blank).
  screen.write(0, 0, base::padr(text, console::kCols));
  // A 12-character text leaves the cursor at column 12; one that fills the row or overruns it
  // leaves it on the last column, never outside the screen.
  screen.set_cursor(0, std::min(static_cast<int>(text.size()), console::kCols - 1));
  return true;
}

bool PRINTMENS(Session& s, std::string_view text) { return MENSAJE(s, text, s.palette(6)); }

// This clears rows 23 and 24, BOR2FINAL row 24 alone; both park the cursor at the start of row 24.
bool BORFINAL(Session& s) { return clear_help_rows(s, 23); }
bool BOR2FINAL(Session& s) { return clear_help_rows(s, 24); }

std::string CONFIRMA(Session& s, std::string_view text, std::string_view keys) {
  return CONFIRMA(s, std::vector<std::string>{std::string(text)}, keys);
}

// Waits until one of `keys` is pressed and returns it as a one-character string. The typed letter
// is raised to a capital before the lookup, so `keys` must hold capitals: "SN" accepts both s and
// S and returns "S". With no keys nothing could end the loop, so it returns empty at once.
std::string CONFIRMA(Session& s, const std::vector<std::string>& lines, std::string_view keys) {
  if (keys.empty()) return {};
  console::Screen& screen = s.screen();
  WAITON(s, lines, false, s.palette(6));
  screen.set_cursor_visible(false);
  char answer = 0;
  for (;;) {
    int ULTTECLA = s.keyboard().inkey(console::Wait::forever());
    // A code over 255 would lose its high part in the conversion to char and could pass for a
    // letter: 339 would become 83, "S".
    if (ULTTECLA < 1 || ULTTECLA > 255) continue;
    char c = base::upper_char(static_cast<char>(ULTTECLA));
    if (keys.find(c) != std::string_view::npos) {
      answer = c;
      break;
    }
  }
  // The cursor is left visible whatever it was before the question.
  screen.set_cursor_visible(true);
  WAITON(s, false);
  return std::string(1, answer);
}

// Returns false however the box is closed, and discards the type-ahead, which ERROR leaves
// waiting.
bool ZOLERRORB(Session& s, std::string_view text) {
  error_box(s, text, s.g.S_COLOR ? "W/R" : "W+/N", true);
  return false;
}

// The third argument is accepted but has no effect on the box.
bool ERROR(Session& s, std::string_view text, std::string_view /*extra*/) {
  error_box(s, text, s.palette(7, "W+/N"), false);
  return false;
}

bool ERRORBOX(Session& s, std::string_view text, std::string_view extra) {
  return ERROR(s, text, extra);
}

// Never returns to its caller: the screen is wiped, the notice shown and ProgramEnd thrown with
// status 1.
void FALLO(Session& s, std::string_view name) {
  console::Screen& screen = s.screen();
  screen.set_color(s.palette(1));
  screen.clear();
  screen.set_color(s.palette(7, "W+/N"));
  screen.write(10, 10, "No se puede abrir el fichero de "_cp + std::string(name));
  screen.set_color(s.palette(1));
  CENTRAR(s, "Verifique la instalación del programa"_cp, 12);
  // The shell's prompt comes on a line of its own, below the texts.
  screen.set_cursor(23, 0);
  // No key wait follows to show the screen, so it has to be presented before the throw.
  s.console().present();
  throw ProgramEnd{1};
}

// Works out a centred window for the list and returns 0 when there are no items. The width is the
// larger of the title plus 4 and the first item; the other items are not measured.
int ZOLPICK(Session& s, const std::vector<std::string>& items, int first, std::string_view title) {
  const int n = static_cast<int>(items.size());
  if (n == 0) return 0;
  const int width = std::max(static_cast<int>(title.size()) + 4, static_cast<int>(items[0].size()));
  int top = 6, bottom = 18;
  if (n <= 22) {
    // Five items give top 9 and bottom 15, so rows 10 to 14 hold one item each. At 22 items the
    // window runs from row 0 to row 23; longer lists keep rows 6 to 18 and show 11 at a time.
    top = (24 - n - 1) / 2;
    bottom = top + n + 1;
  }
  // A width of 20 gives left 28 and right 49, with columns 29 to 48 inside the frame.
  const int left = (79 - width - 2) / 2;
  return ZOLPICK(s, top, left, bottom, left + width + 1, items, first, title);
}

int ZOLPICK(Session& s, int top, int left, int bottom, int right,
            const std::vector<std::string>& items, int /*first*/, std::string_view title) {
  if (items.empty()) return 0;
  console::Screen& screen = s.screen();
  // The guards go in reverse order, also on an exception: first the cells under the window, then
  // the colour, and last the arrow keys with the saved state.
  PickScope hot_keys(s);
  ColorGuard keep_colour(screen);
  screen.set_color(s.palette(1));
  RestoreGuard restore(screen, SHADOWBOX(s, top, left, bottom, right, 1, title));
  return list_chooser(s, top + 1, left + 1, bottom - 1, right - 1, items);
}

// The length is counted in bytes, so the text must already be CP850. On 80 columns, 37 characters
// start at column 21.
bool CENTRAR(Session& s, std::string_view text, int row) {
  s.screen().write(row, (console::kCols - static_cast<int>(text.size())) / 2, text);
  return true;
}

// Each line feed ends a paragraph, and a paragraph without words still gives one empty line, so an
// empty text returns one line and a final line feed adds another. A width of zero or less returns
// nothing.
std::vector<std::string> wrap_words(std::string_view text, int width) {
  std::vector<std::string> lines;
  if (width <= 0) return lines;
  const std::size_t w = static_cast<std::size_t>(width);
  std::size_t start = 0;
  for (;;) {
    std::size_t lf = text.find('\n', start);
    std::string_view para = text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
    if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
    std::string line;
    std::size_t i = 0;
    while (i < para.size()) {
      std::size_t j = para.find_first_not_of(' ', i);
      if (j == std::string_view::npos) break;  // trailing blanks
      std::size_t k = para.find(' ', j);
      if (k == std::string_view::npos) k = para.size();
      // Blanks are kept when the word after them fits on the line, including those that indent a
      // paragraph, and dropped where the line breaks. At width 5, "ab cd efg" gives "ab cd" and
      // "efg".
      std::string_view blanks = para.substr(i, j - i);
      std::string_view word = para.substr(j, k - j);
      i = k;
      if (line.size() + blanks.size() + word.size() <= w) {
        line.append(blanks);
        line.append(word);
        continue;
      }
      // Nothing is pushed when the paragraph opens with a word too long to fit, which would
      // otherwise leave a blank line above it.
      if (!line.empty()) lines.push_back(std::move(line));
      line.clear();
      // A word longer than the whole line is cut into full pieces and its remainder starts the
      // next line: at width 5, "abcdefg" gives "abcde" and "fg".
      while (word.size() > w) {
        lines.emplace_back(word.substr(0, w));
        word.remove_prefix(w);
      }
      line.assign(word);
    }
    lines.push_back(std::move(line));
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return lines;
}

std::string system_error_text(int os_code) {
  struct Text {
    int code;
    const char* text;
  };
  static constexpr Text kTexts[] = {
      {ENOSPC, "No queda espacio en el disco"},
      {EDQUOT, "Se ha superado la cuota de disco"},
      {EIO, "Error de entrada/salida del disco"},
      {EROFS, "El disco es de sólo lectura"},
      {EACCES, "Permiso denegado"},
      {EPERM, "Operación no permitida"},
      {ENOENT, "No existe el fichero o el directorio"},
      {EWOULDBLOCK, "El fichero ya está en uso por otro programa"},
      {EFBIG, "El fichero es demasiado grande"},
      {EMFILE, "Demasiados ficheros abiertos"},
      {ENFILE, "Demasiados ficheros abiertos en el sistema"},
  };
  for (const Text& t : kTexts)
    if (t.code == os_code) return base::utf8_to_cp850(t.text);
  // An unlisted code shows its number with the C library's own wording, so the report still
  // identifies it.
  return base::utf8_to_cp850("Error del sistema " + std::to_string(os_code) + " (" +
                             std::strerror(os_code) + ")");
}

// Shortens an absolute path inside the data directory to the part below it; relative names and
// paths elsewhere come back unchanged. The comparison works on the text of the paths alone, so the
// file need not exist.
std::string file_name_for_user(const Session& s, std::string_view path) {
  std::string name(path);
  if (name.empty()) return name;
  const std::filesystem::path p(name);
  if (!p.is_absolute()) return name;
  const std::filesystem::path rel = p.lexically_relative(s.data_dir());
  // With data in /datos, /datos/sub/X.DBF becomes sub/X.DBF, while /otro/X.DBF would need a
  // leading ".." and so stays absolute. An empty result means no relative form exists, and "." is
  // the directory itself.
  if (!rel.empty() && *rel.begin() != ".." && rel != ".") name = rel.string();
  return name;
}

namespace {

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The platform layers' errors, whose descriptions are written for the log (see
// error_cause): known by the layer's name or by how the table layer begins its accounts.
bool platform_error(const base::Error& e) {
  static constexpr std::string_view kPlatform[] = {"EXPR", "SO"};
  for (std::string_view name : kPlatform)
    if (e.subsystem() == name) return true;
  // The work areas' accounts of a misuse (an unknown field, an area out of range) are for
  // the log; the screen says what kind of error it was.
  if (e.subsystem() == "TABLA" && e.subcode() == 2001) return true;
  static constexpr std::string_view kAccounts[] = {"Open error", "Create error", "Read error",
                                                   "Write error", "Corruption detected",
                                                   "Corrupt index file",
                                                   // the table engine's own, in Spanish
                                                   "Tabla dañada", "Índice dañado",
                                                   "Fichero de memos dañado", "No se puede abrir",
                                                   "Error de lectura", "Error de escritura"};
  // Only the start of the description counts, and it is compared in CP850 because accented letters
  // have other bytes in UTF-8.
  for (std::string_view start : kAccounts)
    if (e.description().rfind(base::utf8_to_cp850(start), 0) == 0) return true;
  return false;
}

// What is damaged, from the table layer's account of it: the phrase and the same as the
// start of a sentence.
struct Damage {
  const char* phrase;
  const char* sentence;
};
// The first match wins, so a damaged index is reported as such even if its account also says the
// file is cut short. A damaged header is the answer when nothing more specific is recognised. Both
// texts are UTF-8 and the callers convert them.
Damage damage(const base::Error& e) {
  const std::string& d = e.description();
  if (contains(d, "index") || e.subsystem() == "INDICE") return {"índice dañado", "Índice dañado"};
  if (e.operation() == "memo") return {"fichero de memos dañado", "Fichero de memos dañado"};
  if (contains(d, "cut short") || contains(d, base::utf8_to_cp850("está cortado"))) {
    return {"registro incompleto: el fichero está cortado",
            "Registro incompleto: el fichero está cortado"};
  }
  if (contains(d, "memo pointer") || contains(d, "puntero de memo")) return {"referencia a un memo dañada", "Referencia a un memo dañada"};
  return {"cabecera dañada", "Cabecera dañada"};
}

// The Spanish of the operations the platform layers name.
std::string operation_for_user(std::string_view op) {
  struct Word {
    std::string_view op, word;
  };
  static constexpr Word kWords[] = {{"open", "abrir"},   {"create", "crear"}, {"read", "leer"},
                                    {"write", "grabar"}, {"lock", "bloquear"},
                                    {"table", "tabla"},  {"memo", "memo"},   {"file", "fichero"},
                                    {"pwrite", "grabar"}, {"map", "abrir"}};
  for (const Word& w : kWords)
    if (w.op == op) return std::string(w.word);
  // An operation without a translation is shown under its own name.
  return std::string(op);
}

// The table layer's sub-codes of a file it could not create, read or write (any other:
// open).
constexpr int kCreateFailure = 1004;
constexpr int kReadFailure = 1010;
constexpr int kWriteFailure = 1011;

// What the platform layers failed to do with a file: "No se puede abrir" ...
std::string failed_action(const base::Error& e) {
  // The error's type outranks its sub-code, and the operation's name is consulted only when the
  // sub-code settles nothing; what remains is reported as a failure to open.
  if (dynamic_cast<const base::WriteError*>(&e) != nullptr) return "No se puede grabar";
  switch (e.subcode()) {
    case kCreateFailure: return "No se puede crear";
    case kReadFailure: return "No se puede leer";
    case kWriteFailure: return "No se puede grabar";
    default: break;
  }
  if (e.operation() == "create") return "No se puede crear";
  return "No se puede abrir";
}

bool file_failure(const base::Error& e) {
  return dynamic_cast<const base::OpenError*>(&e) != nullptr ||
         dynamic_cast<const base::WriteError*>(&e) != nullptr;
}

// Builds a new error of type E, so handlers that choose by type still recognise it. Subsystem,
// sub-code and system code are carried over; only the texts change, and `e` itself is left as it
// was.
template <class E>
std::unique_ptr<base::Error> same_kind(const base::Error& e, std::string description,
                                       std::string operation, std::string filename) {
  return std::make_unique<E>(e.subsystem(), e.subcode(), std::move(description),
                             std::move(operation), std::move(filename), e.os_code());
}

}  // namespace

// Gives a short phrase for the cause, from the most exact source available. A file error's system
// code comes first, whichever layer raised it: ENOENT gives "No existe el fichero o el
// directorio". Errors from outside the platform layers already carry a text for the user and keep
// it.
std::string error_cause(const base::Error& e) {
  if (file_failure(e) && e.os_code() != 0) return system_error_text(e.os_code());
  if (!platform_error(e)) return e.description();
  if (dynamic_cast<const base::CorruptFileError*>(&e) != nullptr)
    return base::utf8_to_cp850(damage(e).phrase);
  if (file_failure(e)) return failed_action(e);
  if (e.subsystem() == "EXPR") return "Error en una expresión"_cp;
  if (e.subsystem() == "SO") return "Error del sistema";
  return "Error en el uso de una tabla";
}

// Returns a copy of the error with its texts made readable. Description and operation are replaced
// only for platform errors, but the file name is shortened for all of them.
std::unique_ptr<base::Error> error_for_user(const Session& s, const base::Error& e) {
  std::string description = e.description();
  std::string operation = e.operation();
  if (platform_error(e)) {
    if (file_failure(e)) {
      description = failed_action(e);
      // With EACCES on opening this reads "No se puede abrir (Permiso denegado)".
      if (e.os_code() != 0) description += " (" + system_error_text(e.os_code()) + ")";
    } else if (dynamic_cast<const base::CorruptFileError*>(&e) != nullptr) {
      description = base::utf8_to_cp850(damage(e).sentence);
    } else {
      // File failures and damage were handled above, so error_cause can only reach its general
      // phrases here.
      description = error_cause(e);
    }
    operation = operation_for_user(operation);
  }
  std::string filename = file_name_for_user(s, e.filename());
  if (dynamic_cast<const base::OpenError*>(&e) != nullptr)
    return same_kind<base::OpenError>(e, description, operation, filename);
  if (dynamic_cast<const base::WriteError*>(&e) != nullptr)
    return same_kind<base::WriteError>(e, description, operation, filename);
  if (dynamic_cast<const base::CorruptFileError*>(&e) != nullptr)
    return same_kind<base::CorruptFileError>(e, description, operation, filename);
  if (dynamic_cast<const base::PrinterError*>(&e) != nullptr)
    return same_kind<base::PrinterError>(e, description, operation, filename);
  if (dynamic_cast<const base::RuntimeError*>(&e) != nullptr)
    return same_kind<base::RuntimeError>(e, description, operation, filename);
  // An error of none of the types tested above comes back as a plain base::Error.
  return same_kind<base::Error>(e, description, operation, filename);
}

// Tells the user that a save failed and why, then waits for a key in the error box. A full disk
// gives "No se ha podido grabar el fichero X.DBF: No queda espacio en el disco."; without a file
// name that part is left out.
void show_write_error(Session& s, const base::Error& e) {
  const std::string name = file_name_for_user(s, e.filename());
  std::string text = base::utf8_to_cp850("No se ha podido grabar");
  if (!name.empty()) text += " el fichero " + name;
  text += ": " + (e.os_code() != 0 ? system_error_text(e.os_code()) : e.description()) + ".";
  // The line feed makes wrap_words start this sentence on a line of its own, and the carriage
  // return is dropped there.
  text += base::utf8_to_cp850("\r\nNo se ha guardado nada; puede volver a grabar cuando lo haya resuelto.");
  ERROR(s, text);
}

}  // namespace ui
