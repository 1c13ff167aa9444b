#include "printing/print_device.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/base/scope.h"
#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/errors.h"
#include "platform/base/numbers.h"
#include "platform/base/text.h"
#include "platform/os/os.h"
#include "printing/file_devices.h"
#include "printing/job_files.h"
#include "printing/pdf_writer.h"
#include "printing/printers.h"
#include "ui/dialogs.h"
#include "ui/kit.h"
#include "ui/session.h"

extern char** environ;

namespace printing {

namespace fs = std::filesystem;
using namespace base::literals;

namespace {

const char* const kSubsystem = "IMPRESORA";
// The operation of the failures of a print command.
constexpr std::string_view kCommandOperation = "orden de impresión";

[[noreturn]] void printer_failure(std::string_view what, const fs::path& where, int err) {
  throw base::PrinterError(kSubsystem, err, std::string(what), {}, where.string(), err);
}

// Row 24 while a job goes to a plain file: which (by its name in the data directory).
void announce_file(ui::Session& s, const fs::path& file) {
  ui::ColorGuard colour(s.screen());
  s.screen().set_color(s.palette(6));
  s.screen().clear(24, 0, 24, console::kCols - 1);
  s.screen().write(24, 0, "La impresión va al fichero "_cp + shown_file(s, file));
}

// A file or device.  A device (a printer port) gets every write at once; a plain file gets
// them in blocks of kFileBlock bytes and at the end, so that a long listing costs a few system
// calls rather than several a line.  A failed write keeps what did not go out: the retry of
// the same write (the printer retry question runs it again with the same bytes) sends only
// the rest, and adds nothing twice.
class FileOutput : public Output {
 public:
  static constexpr size_t kFileBlock = size_t{64} << 10;

  explicit FileOutput(fs::path path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) printer_failure("No se puede abrir la salida de impresora"_cp, path_, errno);
    struct stat st {};
    buffered_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
  }
  ~FileOutput() override {
    if (fd_ >= 0) ::close(fd_);
  }
  void write(std::string_view bytes) override {
    if (!retrying_) pending_ += bytes;
    retrying_ = true;  // until the bytes are taken: a failure below leaves them pending
    if (!buffered_ || pending_.size() >= kFileBlock) send_pending();
    retrying_ = false;
  }
  void close() override {
    if (fd_ < 0) return;
    send_pending();
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR)
      printer_failure("No se puede cerrar la salida de impresora"_cp, path_, errno);
  }
  // A printer's file is announced in a box that waits for a key (the screen under it is
  // redrawn at once by the job's caller, so a message would not be seen); the screen's file
  // is shown in the viewer, and a port that is no plain file (a printer's device) is the
  // printer itself.
  void announce(ui::Session& s) override {
    if (s.g.I_DISPO != 1 && buffered_)
      show_job_files(s, {"Impresión guardada en el fichero"_cp, shown_file(s, path_)});
  }
  // A plain file (not a device).
  bool plain_file() const { return buffered_; }

 private:
  void send_pending() {
    while (done_ < pending_.size()) {
      ssize_t n = ::write(fd_, pending_.data() + done_, pending_.size() - done_);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        int err = n < 0 ? errno : EIO;
        printer_failure("No se puede escribir en la impresora"_cp, path_, err);
      }
      done_ += static_cast<size_t>(n);
    }
    pending_.clear();
    done_ = 0;
  }

  fs::path path_;
  int fd_ = -1;
  bool buffered_ = false;
  bool retrying_ = false;
  std::string pending_;  // written by the job, not yet sent
  size_t done_ = 0;      // of pending_, sent already
};

// The first line of a small file (the messages of a print command).
std::string first_line(FILE* f) {
  std::rewind(f);
  char buf[200];
  if (!std::fgets(buf, sizeof buf, f)) return {};
  std::string line(buf);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// Why a print command failed: the first line of its messages or what ended it, or the
// system's error code when it could not be run (0 for none).
struct CommandFailure {
  std::string reason;  // UTF-8
  int os_code = 0;
  bool failed() const { return !reason.empty() || os_code != 0; }
};

// Runs argv with `input` on its standard input and its messages caught.
CommandFailure run_with_input(const std::vector<std::string>& argv, std::string_view input) {
  FILE* in = std::tmpfile();
  FILE* err = std::tmpfile();
  const int made = errno;
  auto cleanup = [&] {
    if (in) std::fclose(in);
    if (err) std::fclose(err);
  };
  if (!in || !err) {
    cleanup();
    return {"", made != 0 ? made : EIO};
  }
  if (std::fwrite(input.data(), 1, input.size(), in) != input.size() || std::fflush(in) != 0) {
    const int failed = errno;
    cleanup();
    return {"", failed != 0 ? failed : EIO};
  }
  std::rewind(in);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fileno(in), 0);
  posix_spawn_file_actions_adddup2(&actions, fileno(err), 1);
  posix_spawn_file_actions_adddup2(&actions, fileno(err), 2);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    cleanup();
    return {"", rc};
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      const int failed = errno;
      cleanup();
      return {"", failed};
    }
  }
  CommandFailure result;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    result.reason = first_line(err);
    if (result.reason.empty())
      result.reason = WIFEXITED(status)
                          ? "terminó con el estado " + std::to_string(WEXITSTATUS(status))
                          : "terminó por la señal " + std::to_string(WTERMSIG(status));
  }
  cleanup();
  return result;
}

// A print command: the job is kept and handed to the program when it ends.
class CommandOutput : public Output {
 public:
  explicit CommandOutput(std::vector<std::string> argv) : argv_(std::move(argv)) {}
  void write(std::string_view bytes) override { job_ += bytes; }
  void close() override {
    if (delivered_) return;
    const CommandFailure failure = run_with_input(argv_, job_);
    if (failure.failed()) {
      throw base::PrinterError(kSubsystem, failure.os_code, base::utf8_to_cp850(failure.reason),
                               std::string(kCommandOperation), argv_[0], failure.os_code);
    }
    delivered_ = true;
  }

 private:
  std::vector<std::string> argv_;
  std::string job_;
  bool delivered_ = false;
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string lower_ascii(std::string_view s) { return base::lower(s); }

bool executable(const fs::path& p) { return ::access(p.c_str(), X_OK) == 0 && !fs::is_directory(p); }

// The program is there: a path that is executable, or a name found in PATH.
bool program_found(const std::string& program) {
  if (program.find('/') != std::string::npos) return executable(program);
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/bin:/bin";
  while (true) {
    size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    if (!dir.empty() && executable(fs::path(std::string(dir)) / program)) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

fs::path in_data_dir(ui::Session& s, const fs::path& p) {
  return p.is_absolute() ? p : s.data_dir() / p;
}

// What the message line says of a failed step of the print device, before the retry
// question: the file of a file device that could not be written, the print command and the
// first line of its messages (or what ended it), the printer's port and the system's text.
std::string failure_text(ui::Session& s, const base::PrinterError& e) {
  const std::string file = base::utf8_to_cp850(ui::file_name_for_user(s, e.filename()));
  const std::string why =
      e.os_code() != 0 ? ui::system_error_text(e.os_code()) : e.description();
  if (file_device_at(s, s.g.I_DISPO) != FileDevice::kNone)
    return "No se ha podido grabar el fichero "_cp + file + ": " + why;
  if (e.operation() == kCommandOperation)
    return "No se ha podido imprimir con la orden "_cp + file + ": " + why;
  if (e.os_code() == 0) return e.description();
  return e.description() + " " + file + ": " + why;
}

void write_at(ui::Session& s, int row, int col, std::string_view text) {
  PrintState& st = print_state(s);
  if (!st.output) return;
  int r = st.row, c = st.col;
  std::string bytes = position_bytes(r, c, row, col);
  bytes += text;
  printer_step(s, [&] { st.output->write(bytes); });
  st.row = r;
  st.col = c + static_cast<int>(text.size());
}

}  // namespace

std::vector<std::string> split_words(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i == line.size()) break;
    std::string word;
    while (i < line.size() && !is_blank(line[i])) {
      if (line[i] == '"') {
        size_t close = line.find('"', i + 1);
        if (close == std::string_view::npos)
          throw base::RuntimeError(kSubsystem, 1, "Comillas sin cerrar", {}, std::string(line));
        word.append(line.substr(i + 1, close - i - 1));
        i = close + 1;
      } else {
        word += line[i++];
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

std::map<std::string, Destination> read_settings(const fs::path& dir) {
  std::map<std::string, Destination> settings;
  fs::path file = dir / std::string(kSettingsFile);
  std::error_code ec;
  if (!fs::exists(file, ec)) return settings;
  std::string text = os::read_text_file(file);
  int number = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string_view line = std::string_view(text).substr(
        start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text.size() + 1 : end + 1;
    ++number;
    std::string trimmed = base::alltrim(line);
    while (!trimmed.empty() && is_blank(trimmed.back())) trimmed.pop_back();
    if (trimmed.empty() || trimmed[0] == '#') continue;
    auto bad = [&](const char* why) {
      throw base::RuntimeError(kSubsystem, 2,
                               std::string(why) + " (línea "_cp + std::to_string(number) + ")",
                               {}, file.string());
    };
    size_t eq = trimmed.find('=');
    if (eq == std::string::npos) bad("Falta el signo =");
    std::string name = lower_ascii(base::alltrim(trimmed.substr(0, eq)));
    std::string value = base::alltrim(trimmed.substr(eq + 1));
    while (!value.empty() && is_blank(value.front())) value.erase(value.begin());
    if (name.empty()) bad("Falta el nombre del destino");
    size_t blank = value.find_first_of(" \t");
    std::string kind = lower_ascii(value.substr(0, blank));
    std::string rest = blank == std::string::npos ? "" : value.substr(blank + 1);
    while (!rest.empty() && is_blank(rest.front())) rest.erase(rest.begin());
    Destination d;
    if (kind == "file") {
      if (rest.empty()) bad("Falta el fichero");
      d.kind = Destination::Kind::kFile;
      d.file = rest;
    } else if (kind == "command") {
      d.kind = Destination::Kind::kCommand;
      d.argv = split_words(rest);
      if (d.argv.empty()) bad("Falta la orden");
    } else {
      bad("Se esperaba file o command");
    }
    settings[name] = std::move(d);
  }
  return settings;
}

PrintState& print_state(ui::Session& s) {
  if (!s.printing) {
    s.printing = std::make_shared<PrintState>();
    s.printing->devices.push_back(Device{" 1. Pantalla", 0, 0, {}, 0, {}});
  }
  return *s.printing;
}

Destination resolve_destination(ui::Session& s, std::string_view name) {
  std::string key = lower_ascii(name);
  auto settings = read_settings(s.data_dir());
  Destination d;
  if (auto it = settings.find(key); it != settings.end()) {
    d = it->second;
  } else if (key == "lpt1" && !print_state(s).default_lpt1.empty() &&
             program_found(print_state(s).default_lpt1[0])) {
    d.kind = Destination::Kind::kCommand;
    d.argv = print_state(s).default_lpt1;
  } else {
    d.kind = Destination::Kind::kFile;
    d.file = key == "fichero" ? key : key + ".prn";
  }
  if (d.kind == Destination::Kind::kFile) {
    d.file = in_data_dir(s, d.file);
  } else if (d.argv[0].find('/') != std::string::npos && fs::path(d.argv[0]).is_relative()) {
    d.argv[0] = in_data_dir(s, d.argv[0]).string();
  }
  return d;
}

bool job_open(ui::Session& s) { return print_state(s).output != nullptr; }

void drop_output(ui::Session& s) {
  PrintState& st = print_state(s);
  st.output.reset();
  st.row = st.col = 0;
}

void printer_step(ui::Session& s, const std::function<void()>& step) {
  const base::ScopeFail drop([&s] { drop_output(s); });  // a job that failed is not delivered
  // Each failure says why on the message line before the retry question is asked.
  const auto told = [&] {
    try {
      step();
    } catch (const base::PrinterError& e) {
      ui::PRINTMENS(s, failure_text(s, e));
      throw;
    }
  };
  if (s.hooks.printer_retry.defined()) {
    s.hooks.printer_retry(told);
  } else {
    told();
  }
}

void open_destination(ui::Session& s, std::string_view name) {
  if (job_open(s)) close_output(s);
  Destination d = resolve_destination(s, name);
  PrintState& st = print_state(s);
  bool plain_file = false;
  printer_step(s, [&] {
    if (d.kind == Destination::Kind::kFile) {
      auto file = std::make_unique<FileOutput>(d.file);
      plain_file = file->plain_file();
      st.output = std::move(file);
    } else {
      st.output = std::make_unique<CommandOutput>(d.argv);
    }
  });
  st.row = st.col = 0;
  if (plain_file) announce_file(s, d.file);
}

void open_screen_file(ui::Session& s, std::string_view file) {
  if (job_open(s)) close_output(s);
  PrintState& st = print_state(s);
  fs::path path = s.data_dir() / std::string(file);
  printer_step(s, [&] { st.output = std::make_unique<FileOutput>(path); });
  st.row = st.col = 0;
}

std::unique_ptr<Output> close_output(ui::Session& s) {
  PrintState& st = print_state(s);
  if (!st.output) return nullptr;
  printer_step(s, [&] { st.output->close(); });
  return std::move(st.output);
}

std::string position_bytes(int& row, int& col, int to_row, int to_col) {
  to_row = std::max(to_row, 0);
  to_col = std::max(to_col, 0);
  std::string out;
  if (to_row < row) {
    out += "\f\r";
    row = col = 0;
  }
  while (row < to_row) {
    out += "\r\n";
    ++row;
    col = 0;
  }
  if (to_col < col) {
    out += '\r';
    col = 0;
  }
  out.append(static_cast<size_t>(to_col - col), ' ');
  col = to_col;
  return out;
}

bool ZOLPRINT(ui::Session& s, int row, int col, const base::Value& value) {
  write_at(s, row, col, base::transform(value, ""));
  return true;
}

bool ZOLPRINT(ui::Session& s, int row, int col, const base::Value& value,
              std::string_view picture) {
  write_at(s, row, col, base::transform(value, picture));
  return true;
}

bool ZOLPRCONT(ui::Session& s, int row, int col, std::string_view text) {
  write_at(s, row, col, text);
  set_position(s, row, col);
  return true;
}

void set_position(ui::Session& s, int row, int col) {
  PrintState& st = print_state(s);
  st.row = std::max(row, 0);
  st.col = std::max(col, 0);
}

namespace {

// The name a job's file gets: the caller's, else the listing name of the working date.
std::pair<std::string, bool> job_file_name(ui::Session& s, std::string_view name) {
  std::string part = file_name_part(name);
  if (!part.empty()) return {part, false};
  base::Date day = s.g.S_FECHAHOY.empty() ? base::today() : s.g.S_FECHAHOY;
  const std::string d = base::dtos(day);  // yyyymmdd
  return {std::string(kDefaultJobName) + "-" + d.substr(0, 4) + "-" + d.substr(4, 2) + "-" +
              d.substr(6, 2),
          true};
}

// The pages of a PDF being written, on the message line at most every 100 ms.
PdfProgress pdf_progress(ui::Session& s) {
  using Clock = std::chrono::steady_clock;
  static constexpr auto kEvery = std::chrono::milliseconds(100);
  return [&s, shown = Clock::time_point{}](int done, int total) mutable {
    const auto now = Clock::now();
    if (now - shown < kEvery && done < total) return;
    shown = now;
    ui::PRINTMENS(s, "Grabando el documento PDF ... página "_cp + std::to_string(done) +
                         " de "_cp + std::to_string(total));
    s.console().present();
  };
}

// The first position after the printers.
int first_file_position(ui::Session& s) {
  return static_cast<int>(print_state(s).devices.size()) + 1;
}

}  // namespace

std::vector<std::string> device_labels(ui::Session& s, JobKind kind) {
  std::vector<std::string> labels;
  for (const auto& d : print_state(s).devices) labels.push_back(d.label);
  const auto numbered = [&](std::string_view name) {
    return base::str(static_cast<double>(labels.size() + 1), 2) + ". " + std::string(name);
  };
  labels.push_back(numbered(kPdfName));
  if (kind == JobKind::kListing) labels.push_back(numbered(base::utf8_to_cp850(kSpreadsheetName)));
  return labels;
}

FileDevice file_device_at(ui::Session& s, int position) {
  const int first = first_file_position(s);
  if (position == first) return FileDevice::kPdf;
  if (position == first + 1) return FileDevice::kSpreadsheet;
  return FileDevice::kNone;
}

int pdf_page_length(int page_length) {
  constexpr int kWithoutLength = 66;
  constexpr int kFormFeedFormat = 99;
  constexpr int kMostFormatLines = 72;
  if (page_length <= 0 || page_length > kFormFeedFormat) return kWithoutLength;
  if (page_length == kFormFeedFormat) return kMostFormatLines;
  return page_length;
}

void open_file_device(ui::Session& s, FileDevice device, const JobStart& job) {
  constexpr int kIbmEpson = 1;
  constexpr int kLinesBelowListing = 6;
  if (job_open(s)) close_output(s);
  PrintState& st = print_state(s);
  auto [name, numbered] = job_file_name(s, job.name);
  if (device == FileDevice::kPdf) {
    const int lines = pdf_page_length(job.page_length);
    BOR_PRINTE(s);
    set_control_strings(s, control_strings(kIbmEpson));
    st.tipo = kIbmEpson;
    s.g.I_NLINEAS = lines - kLinesBelowListing;
    printer_step(s, [&] {
      st.output = pdf_output(s.data_dir() / std::string(kPdfFolder), name, numbered, lines,
                             pdf_progress(s));
    });
  } else {
    BOR_PRINTE(s);
    st.tipo = 0;
    printer_step(s, [&] {
      st.output =
          spreadsheet_output(s.data_dir() / std::string(kSpreadsheetFolder), name, numbered);
    });
  }
  st.row = st.col = 0;
}

void start_document(ui::Session& s, std::string_view name) {
  PrintState& st = print_state(s);
  if (!st.output) return;
  auto [part, numbered] = job_file_name(s, name);
  printer_step(s, [&] { st.output->start_document(part, numbered); });
}

Spreadsheet* job_spreadsheet(ui::Session& s) {
  PrintState& st = print_state(s);
  return st.output ? st.output->spreadsheet() : nullptr;
}

}  // namespace printing
