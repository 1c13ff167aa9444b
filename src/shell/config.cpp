/*
 * Makes sure that CONFIG.SYS on the boot drive asks for at least the given FILES and BUFFERS.
 * ZOLCONFIG locates the file and lets rewrite_config, which works on text alone, build the
 * corrected content and report whether a setting had to change. A missing file is created at once,
 * while an existing one is replaced only after the user agrees. Control returns to the caller only
 * when there is no boot directory or nothing had to change; the other paths show a message and end
 * the program.
 */
#include "shell/config.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "platform/os/os.h"
#include "shell/startup.h"
#include "ui/dialogs.h"
#include "ui/kit.h"
#include "ui/session.h"

namespace shell {

namespace fs = std::filesystem;
using namespace base::literals;

namespace {

constexpr char kEof = 26;
constexpr std::string_view kCrLf = "\r\n";

// The directory that stands for the boot drive, or none.
std::optional<fs::path> boot_drive() {
  // A COMSPEC of "C:\COMMAND.COM" gives drive "C", whose directory is then read from TAKU_DRIVE_C.
  // Without a colon the whole value is taken as the drive.
  const char* comspec = std::getenv("COMSPEC");
  if (comspec == nullptr) return std::nullopt;
  const std::string_view spec(comspec);
  const std::string drive = base::upper(spec.substr(0, spec.find(':')));
  if (drive.empty()) return std::nullopt;
  // The drive becomes part of a variable name, so a value such as "/bin/sh" means no boot drive.
  for (char c : drive) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return std::nullopt;
  }
  const char* dir = std::getenv(("TAKU_DRIVE_" + drive).c_str());
  if (dir == nullptr || *dir == '\0') return std::nullopt;
  return fs::path(dir);
}

std::string setting(std::string_view keyword, int value) {
  return std::string(keyword) + "=" + std::to_string(value);
}

// The keyword of a line: the text before its first "=", upper case, without blanks.
std::string keyword_of(std::string_view line) {
  // Without "=" the whole line is the keyword. "files = 20" gives "FILES", but "REM FILES=20"
  // gives "REMFILES", so a remark does not count as a setting.
  std::string k;
  for (char c : line.substr(0, line.find('='))) {
    if (c != ' ' && c != '\t') k += c;
  }
  return base::upper(k);
}

// Both paths that write the file end here, because DOS reads CONFIG.SYS only while booting.
[[noreturn]] void restart_screen(ui::Session& s, std::string_view name) {
  console::Screen& screen = s.screen();
  screen.set_color(s.palette(1));
  screen.clear();
  screen.set_color(s.palette(6));
  ui::SHADOWBOX(s, 10, 0, 14, 79, 1);
  const std::string lines[] = {
      "Los cambios se han grabado en el fichero " + std::string(name) + ".",
      "Por favor, apague el ordenador y vuelva a encenderlo",
      "o pulse Ctrl-Alt-Supr para ejecutar un Reset.", "Luego ejecute de nuevo el programa."};
  int row = 10;
  for (const std::string& line : lines) ui::CENTRAR(s, line, row++);
  screen.set_color("");
  end_program(s);
}

[[noreturn]] void required_lines(ui::Session& s, std::string_view name, int min_files,
                                 int min_buffers) {
  console::Screen& screen = s.screen();
  screen.set_color(s.palette(1));
  screen.clear();
  ui::WAITON(s,
             {"El fichero "_cp + std::string(name) + " debe contener las siguientes líneas:"_cp,
              "'" + setting("FILES", min_files) + "'", "'" + setting("BUFFERS", min_buffers) + "'"});
  end_program(s);
}

}  // namespace

// With a minimum of 20, "files = 10" becomes "FILES=20", while "FILES=40" stays as written.
// Repeated settings are checked line by line. `changed` reports only raised or added settings:
// line ends turned into CR LF, or a final mark added, do not set it.
std::string rewrite_config(std::string_view text, int min_files, int min_buffers, bool& changed) {
  changed = false;
  bool files_seen = false;
  bool buffers_seen = false;
  std::string out;
  auto put_line = [&out](std::string_view line) {
    out += line;
    out += kCrLf;
  };
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? end : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A line starting with the end-of-file mark ends the text. The mark is not copied, since
    // settings may still be appended and a single new one must follow them.
    if (!line.empty() && line.front() == kEof) break;
    line = line.substr(0, line.find(kEof));
    const std::string keyword = keyword_of(line);
    const auto eq = line.find('=');
    // A setting without "=" counts as 0, so it is replaced whenever the minimum is above 0.
    const double number = eq == std::string_view::npos ? 0 : base::val(line.substr(eq + 1));
    if (keyword == "FILES" || keyword == "BUFFERS") {
      const bool files = keyword == "FILES";
      const int minimum = files ? min_files : min_buffers;
      (files ? files_seen : buffers_seen) = true;
      if (number >= minimum) {
        put_line(line);
      } else {
        put_line(setting(keyword, minimum));
        changed = true;
      }
    } else {
      put_line(line);
    }
  }
  if (!files_seen) {
    put_line(setting("FILES", min_files));
    changed = true;
  }
  if (!buffers_seen) {
    put_line(setting("BUFFERS", min_buffers));
    changed = true;
  }
  out += kEof;
  return out;
}

void ZOLCONFIG(ui::Session& s, std::string_view /*file*/, int min_files, int min_buffers) {
  const std::optional<fs::path> root = boot_drive();
  if (!root) return;
  const std::string name = "CONFIG.SYS";
  const console::SavedRegion saved = s.screen().save();
  const console::ColorSpec colour = s.screen().color();
  const int row = s.screen().cursor_row();
  const int col = s.screen().cursor_col();
  const bool visible = s.screen().cursor_visible();

  const std::optional<fs::path> found = os::find_file(*root, name);
  if (!found) {
    os::write_text_file(*root / name, setting("FILES", min_files) + std::string(kCrLf) +
                                          setting("BUFFERS", min_buffers) +
                                          std::string(kCrLf) + kEof);
    // Does not return, so `found` holds a path from here on.
    restart_screen(s, name);
  }
  bool changed = false;
  const std::string rewritten =
      rewrite_config(os::read_text_file(*found), min_files, min_buffers, changed);
  if (changed) {
    // The new text is complete on disk before the question, so agreeing leaves only the removal of
    // the old backup and two renames.
    const fs::path scratch = *root / "TEMP.CFG";
    const fs::path backup = fs::path(*found).replace_extension(".bak");
    os::write_text_file(scratch, rewritten);
    const std::vector<std::string> question = {
        name + " requiere cambios para ejecutar este programa.",
        "¿Desea hacer los cambios ahora (S/N)?"_cp};
    if (ui::CONFIRMA(s, question, "SN") == "S") {
      // The old backup goes only once the user agreed to the change, so a refusal keeps it.
      std::error_code ec;
      fs::remove(backup, ec);
      // The original has to move away first, since the scratch file takes over its name.
      os::rename_file(*found, backup);
      os::rename_file(scratch, *found);
      restart_screen(s, name);
    }
    // On a refusal the original is still untouched and only the scratch file goes. The error code
    // keeps a failed removal from throwing before the required lines are shown.
    std::error_code ec;
    fs::remove(scratch, ec);
    required_lines(s, name, min_files, min_buffers);
  }
  // Reached only when the file already met both minimums.
  s.screen().restore(saved);
  s.screen().set_color(colour);
  s.screen().set_cursor(row, col);
  s.screen().set_cursor_visible(visible);
}

}  // namespace shell
