// copias: the copies of a data directory from the command line, with the settings the
// program uses when it takes the day's copy on leaving.
//
//   copias [-d DIR] hacer                     takes a copy now
//   copias [-d DIR] lista                     lists the copies of the copies folder
//   copias [-d DIR] restaurar [FECHA [HORA]]  restores the copy chosen by its date (and time
//                                             when the day has several), after a question
//
// The data directory is the current directory unless -d names one.  Making and restoring a
// copy hold the data directory as taku does, so they are refused while taku runs on it, and
// taku started meanwhile stops at its start-up report.  Questions are read from the standard
// input a line at a time; its end answers "no".
//
// Exit status: 0 done (or the user said no), 1 refused or failed, 2 wrong command line.

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "backup/copies.h"
#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/os/dir_lock.h"
#include "ui/dialogs.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char* const kUsageText =
    "Uso:  copias [-d DIRECTORIO] hacer\n"
    "      copias [-d DIRECTORIO] lista\n"
    "      copias [-d DIRECTORIO] restaurar [FECHA [HORA]]\n"
    "\n"
    "  hacer       hace ahora una copia de seguridad de todos los ficheros del\n"
    "              directorio de datos\n"
    "  lista       muestra las copias guardadas en la carpeta de las copias\n"
    "  restaurar   pone en el directorio de datos los ficheros de una copia, elegida\n"
    "              por su fecha (dd-mm-aaaa) y, si ese día tiene varias, por su hora\n"
    "              (hh:mm); los ficheros que había se guardan antes en una carpeta\n"
    "              \"anteriores-...\" del directorio de datos\n"
    "\n"
    "El directorio de datos es el directorio actual, o el que se indique con -d.\n"
    "La carpeta de las copias se indica en el fichero copias.cfg del directorio de\n"
    "datos (una línea \"carpeta = /ruta/de/las/copias\"); sin él, es la carpeta\n"
    "\"copias\" que está junto al directorio de datos.\n";

// Texts of the copies come in CP850; the terminal reads UTF-8.
std::string utf8(const std::string& cp850) { return base::cp850_to_utf8(cp850); }

void say(const std::string& utf8_text) { std::cout << utf8_text << std::flush; }
void error(const std::string& utf8_text) {
  std::cerr << "copias: " << utf8_text << "\n" << std::flush;
}

// The message of a failure, in UTF-8.
std::string message(const base::Error& e) {
  if (dynamic_cast<const backup::CopyError*>(&e) != nullptr || e.os_code() == 0)
    return utf8(e.description());
  return utf8(e.description()) + ": " + utf8(ui::system_error_text(e.os_code()));
}

// "1,2 MB", "45 KB", "512 bytes".
std::string size_text(std::uint64_t bytes) {
  char buf[32];
  if (bytes < 1024) {
    std::snprintf(buf, sizeof buf, "%llu bytes", static_cast<unsigned long long>(bytes));
  } else if (bytes < 1024 * 1024) {
    std::snprintf(buf, sizeof buf, "%llu KB",
                  static_cast<unsigned long long>((bytes + 512) / 1024));
  } else {
    const double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);
    std::snprintf(buf, sizeof buf, "%.1f MB", mb);
    for (char* p = buf; *p != '\0'; ++p)
      if (*p == '.') *p = ',';
  }
  return buf;
}

// Progress on one line of the terminal, written only when it is a terminal.
class ProgressLine {
 public:
  explicit ProgressLine(std::string label)
      : label_(std::move(label)), tty_(::isatty(STDOUT_FILENO) != 0) {}
  void show(const std::string& label, double done) {
    if (!tty_) return;
    const int percent = static_cast<int>(done * 100.0 + 0.5);
    if (label == label_ && percent == percent_) return;
    label_ = label;
    percent_ = percent;
    std::printf("\r%s %3d %%", label.c_str(), percent);
    std::fflush(stdout);
    shown_ = true;
  }
  void show(double done) { show(label_, done); }
  void end() {
    if (shown_) std::printf("\r%*s\r", 60, "");
    std::fflush(stdout);
    shown_ = false;
  }

 private:
  std::string label_;
  bool tty_;
  int percent_ = -1;
  bool shown_ = false;
};

// One line of the standard input without its end; nullopt at its end.
std::optional<std::string> ask(const std::string& question) {
  say(question);
  std::string line;
  if (!std::getline(std::cin, line)) {
    say("\n");
    return std::nullopt;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return base::alltrim(line);
}

// A date typed as dd-mm-aaaa, dd-mm-aa (a two-digit year in the program's window), with "/"
// or "." for "-", or as aaaa-mm-dd; the empty date when it is none.
base::Date parse_date(const std::string& text) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == '-' || c == '/' || c == '.') {
      parts.emplace_back();
    } else if (c >= '0' && c <= '9') {
      parts.back() += c;
    } else {
      return {};
    }
  }
  if (parts.size() != 3) return {};
  for (const std::string& p : parts)
    if (p.empty() || p.size() > 4) return {};
  int d, m, y;
  if (parts[0].size() == 4) {
    y = std::stoi(parts[0]);
    m = std::stoi(parts[1]);
    d = std::stoi(parts[2]);
  } else {
    d = std::stoi(parts[0]);
    m = std::stoi(parts[1]);
    y = std::stoi(parts[2]);
    if (parts[2].size() <= 2) {
      y = base::expand_two_digit_year(y, base::current_year());
    } else if (parts[2].size() != 4) {
      return {};
    }
  }
  return base::make_date(y, m, d);
}

// A time typed as hh:mm or hhmm; nullopt when it is none.
std::optional<std::pair<int, int>> parse_time(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c != ':' && c != '.' && c != 'h') {
      return std::nullopt;
    }
  }
  if (digits.size() == 3) digits = "0" + digits;
  if (digits.size() != 4) return std::nullopt;
  const int h = std::stoi(digits.substr(0, 2)), m = std::stoi(digits.substr(2));
  if (h > 23 || m > 59) return std::nullopt;
  return std::pair{h, m};
}

std::string dd_mm_yyyy(base::Date d) {
  const base::Ymd x = base::split_date(d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", x.day, x.month, x.year);
  return buf;
}

// A copy of another data directory (two directories of one company may share the folder)
// says whose it is.
std::string copy_line(std::size_t n, const backup::CopyFile& c, const fs::path& dir) {
  const std::string num = std::to_string(n);
  std::string line = std::string(num.size() < 4 ? 4 - num.size() : 0, ' ') + num + "  " +
                     c.when() + "  " + c.path.filename().string() + "  (" + size_text(c.size) + ")";
  if (!backup::copy_of(c, dir)) line += "  de " + c.source.string();
  return line + "\n";
}

void list(const fs::path& folder, const std::vector<backup::CopyFile>& copies,
          const fs::path& dir) {
  say("Copias guardadas en " + folder.string() + ":\n");
  for (std::size_t i = 0; i < copies.size(); ++i) say(copy_line(i + 1, copies[i], dir));
}

// The data directory held for this command; refused (nullopt, message given) while the
// program runs on it.
std::optional<os::DirectoryLock> hold(const fs::path& dir, const std::string& what) {
  try {
    return std::optional<os::DirectoryLock>(std::in_place, dir);
  } catch (const base::OpenError& e) {
    if (os::DirectoryLock::held_elsewhere(e.os_code())) {
      error("el programa está en marcha en el directorio de datos\n  " + dir.string() +
            "\n(o lo usa otra orden copias). Salga de él antes de " + what + ".");
    } else {
      error("no se puede usar el directorio de datos " + dir.string() + ": " +
            utf8(ui::system_error_text(e.os_code())));
    }
    return std::nullopt;
  }
}

int make(const fs::path& dir) {
  const auto held = hold(dir, "hacer una copia: al salir por \"Salir\" se hace la copia del día");
  if (!held) return kFailed;
  ProgressLine line("Escribiendo la copia:");
  try {
    const backup::CopyMade made =
        backup::make_copy(dir, std::time(nullptr), [&](backup::Stage stage, double done) {
          line.show(
              stage == backup::Stage::kWriting ? "Escribiendo la copia:" : "Comprobando la copia:",
              done);
        });
    line.end();
    say("Copia hecha y comprobada: " + made.copy.path.string() + " (" + size_text(made.copy.size) +
        ")\n");
    if (!made.removed.empty()) {
      say("Se guardan las " + std::to_string(backup::kCopiesKept) + " últimas copias; se ha" +
          (made.removed.size() == 1
               ? " borrado 1 copia antigua"
               : "n borrado " + std::to_string(made.removed.size()) + " copias antiguas") +
          ".\n");
    }
    if (!made.warning.empty()) error(utf8(made.warning));
    return kDone;
  } catch (const base::Error& e) {
    line.end();
    error("no se ha hecho la copia. " + message(e));
    return kFailed;
  }
}

int show_list(const fs::path& dir) {
  try {
    const backup::Folder folder = backup::copies_folder(dir);
    const auto copies = backup::list_copies(folder.path);
    if (copies.empty()) {
      say("No hay ninguna copia en " + folder.path.string() + ".\n");
      return kDone;
    }
    list(folder.path, copies, dir);
    return kDone;
  } catch (const base::Error& e) {
    error(message(e));
    return kFailed;
  }
}

// "hh:mm"
std::string hh_mm(std::pair<int, int> t) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", t.first % 100, t.second % 100);
  return buf;
}

// What the user chose among the copies of a day.
struct Choice {
  std::optional<backup::CopyFile> copy;  // none: the day has none, or the user chose none
  bool day_has_none = false;
  std::string none_text;  // "No hay ninguna copia del 24-12-2026 a las 18:30."
};

// The copy of `day` (at `time` when given), asking which when the day has several.
Choice choose_of_day(const std::vector<backup::CopyFile>& copies, base::Date day,
                     std::optional<std::pair<int, int>> time, const fs::path& dir) {
  std::vector<backup::CopyFile> of_day;
  for (const auto& c : copies)
    if (c.date == day && (!time || (c.hour == time->first && c.minute == time->second)))
      of_day.push_back(c);
  Choice choice;
  if (of_day.empty()) {
    choice.day_has_none = true;
    choice.none_text = "No hay ninguna copia del " + dd_mm_yyyy(day) +
                       (time ? " a las " + hh_mm(*time) : std::string()) + ".";
    return choice;
  }
  // One copy of this directory is taken as it is; a copy of another directory is shown,
  // with whose it is, and asked for.
  if (of_day.size() == 1 && backup::copy_of(of_day.front(), dir)) {
    choice.copy = of_day.front();
    return choice;
  }
  say(of_day.size() == 1 ? "Hay una copia del " + dd_mm_yyyy(day) + ", de otro directorio de datos:\n"
                         : "Hay " + std::to_string(of_day.size()) + " copias del " + dd_mm_yyyy(day) +
                               ":\n");
  for (std::size_t i = 0; i < of_day.size(); ++i) say(copy_line(i + 1, of_day[i], dir));
  for (;;) {
    const auto answer =
        ask("Número de la copia (1-" + std::to_string(of_day.size()) + "; Intro: ninguna): ");
    if (!answer || answer->empty()) return choice;
    std::size_t n = 0;
    bool digits = true;
    for (char c : *answer) {
      if (c < '0' || c > '9' || n > 1000) {
        digits = false;
        break;
      }
      n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    if (digits && n >= 1 && n <= of_day.size()) {
      choice.copy = of_day[n - 1];
      return choice;
    }
    say("Escriba un número entre 1 y " + std::to_string(of_day.size()) + ".\n");
  }
}

int restore(const fs::path& dir, const std::vector<std::string>& args) {
  if (args.size() > 2) {
    std::cerr << kUsageText;
    return kUsage;
  }
  const auto held = hold(dir, "restaurar una copia");
  if (!held) return kFailed;
  try {
    const backup::Folder folder = backup::copies_folder(dir);
    const auto copies = backup::list_copies(folder.path);
    if (copies.empty()) {
      error("no hay ninguna copia en " + folder.path.string() + ".");
      return kFailed;
    }
    std::optional<backup::CopyFile> chosen;
    if (!args.empty()) {
      const base::Date day = parse_date(args[0]);
      if (day.empty()) {
        error("fecha no válida: " + args[0] + " (escríbala como dd-mm-aaaa).");
        return kFailed;
      }
      std::optional<std::pair<int, int>> time;
      if (args.size() == 2) {
        time = parse_time(args[1]);
        if (!time) {
          error("hora no válida: " + args[1] + " (escríbala como hh:mm).");
          return kFailed;
        }
      }
      const Choice choice = choose_of_day(copies, day, time, dir);
      if (choice.day_has_none) {
        error(base::lower(choice.none_text.substr(0, 1)) + choice.none_text.substr(1));
        return kFailed;
      }
      if (!choice.copy) {
        say("No se ha restaurado nada.\n");
        return kDone;
      }
      chosen = choice.copy;
    } else {
      list(folder.path, copies, dir);
      while (!chosen) {
        const auto answer =
            ask("Fecha de la copia que quiere restaurar (dd-mm-aaaa [hh:mm]; Intro: ninguna): ");
        if (!answer || answer->empty()) {
          say("No se ha restaurado nada.\n");
          return kDone;
        }
        const auto blank = answer->find(' ');
        const std::string date_text = answer->substr(0, blank);
        const base::Date day = parse_date(date_text);
        std::optional<std::pair<int, int>> time;
        bool ok = !day.empty();
        if (ok && blank != std::string::npos) {
          time = parse_time(base::alltrim(answer->substr(blank)));
          ok = time.has_value();
        }
        if (!ok) {
          say("Fecha no válida: " + *answer + ". Escríbala como dd-mm-aaaa (por ejemplo " +
              dd_mm_yyyy(copies.back().date) + "), con la hora detrás si quiere.\n");
          continue;
        }
        const Choice choice = choose_of_day(copies, day, time, dir);
        if (choice.day_has_none) say(choice.none_text + "\n");
        chosen = choice.copy;
      }
    }

    say("\nSe va a restaurar la copia del " + chosen->when() + "\n  " + chosen->path.string() +
        "\nen el directorio de datos\n  " + dir.string() +
        "\nLos ficheros que tiene ahora no se borran: se guardan en una carpeta \"anteriores-...\" "
        "dentro de él.\n");
    for (;;) {
      const auto answer = ask("¿Restaurar la copia? (S/N): ");
      const std::string a = answer ? base::upper(*answer) : "N";
      if (a == "N" || a == "NO") {
        say("No se ha restaurado nada.\n");
        return kDone;
      }
      if (a == "S" || a == "SI" || a == "SÍ" || a == "Sí") break;
      say("Conteste S (sí) o N (no).\n");
    }
    ProgressLine line("Restaurando la copia:");
    const backup::Restored done = backup::restore_copy(dir, chosen->path, std::time(nullptr),
                                                       [&line](double d) { line.show(d); });
    line.end();
    say("Copia del " + chosen->when() + " restaurada: " + std::to_string(done.files) +
        " ficheros.\n" + "Los ficheros que había están en " + done.moved_aside.string() + "\n");
    return kDone;
  } catch (const base::Error& e) {
    error("no se ha restaurado la copia. " + message(e));
    return kFailed;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  fs::path dir = fs::current_path();
  if (args.size() >= 2 && args[0] == "-d") {
    dir = fs::absolute(args[1]).lexically_normal();
    if (!dir.has_filename() && dir != dir.root_path()) dir = dir.parent_path();
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty() || args[0] == "-h" || args[0] == "--help" || args[0] == "ayuda") {
    (args.empty() ? std::cerr : std::cout) << kUsageText;
    return args.empty() ? kUsage : kDone;
  }
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    error("no existe el directorio de datos " + dir.string() + ".");
    return kFailed;
  }
  const std::string order = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  try {
    if (order == "hacer" && rest.empty()) return make(dir);
    if (order == "lista" && rest.empty()) return show_list(dir);
    if (order == "restaurar") return restore(dir, rest);
  } catch (const std::exception& e) {
    error(e.what());
    return kFailed;
  }
  error("orden no válida: " + base::alltrim(args[0] + (rest.empty() ? "" : " ...")));
  std::cerr << kUsageText;
  return kUsage;
}
