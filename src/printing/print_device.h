#ifndef PRINTING_PRINT_DEVICE_H
#define PRINTING_PRINT_DEVICE_H

// The print device: where the output of a print job goes and the two routines through which
// every printed text is positioned.
//
// Destinations.  A job for the screen writes the file I_SALIDA ("TMP.0") of the data
// directory.  A printer job writes the destination of its connector: "lpt1", "lpt2", "lpt3",
// "com1", "com2" or "fichero".  What a name stands for is read from the settings file
// "impresoras.cfg" of the data directory, one line per name:
//
//     # comment
//     lpt1 = file lpt1.prn                 a file or device (relative: in the data directory)
//     lpt2 = command lp -d office -o raw   a program that gets the job on its standard input
//
// The command's words are split at blanks ("..." keeps blanks inside a word) and passed to
// the program as they are, without a shell.  A name the file does not set: "lpt1" goes to
// `lp -o raw` when lp is installed, else to the file "lpt1.prn" of the data directory; any
// other name to the file of that name plus ".prn"; "fichero" is always the file "fichero"
// unless the settings file says otherwise.  A file is opened anew for each job (not
// appended); a command's job is kept until the job ends and then handed to the program.
//
// Failures.  A destination that cannot be opened or written (or a print command that cannot
// be run or ends with an error) throws base::PrinterError through the session's printer
// retry question: "Sí" runs the failed step again; "No" (or any other error that leaves the
// step) closes the output without delivering it, puts the position at (0, 0) and lets the
// error go on.
//
// File devices.  After the printers the device list offers " n. PDF" and, for listings,
// " n. Hoja de cálculo (CSV)".  A PDF job is printed as on an IBM/EPSON printer (its control
// strings are those of that language whatever printer is defined) on pages of the job's
// page length, each document to a file of the folder "pdf" of the data directory; a
// spreadsheet job takes the columns of its listing from the report engine into a file of
// the folder "csv".  A file is named after what it holds (JobStart::name, start_document),
// never replaces an earlier one and appears only when complete (printing/job_files.h).
//
// Print position (both from 0).  A write at (row, column): a smaller row first ends the page
// (form feed, carriage return; position (0, 0)); then CR LF per row up to the row; a smaller
// column gives a carriage return; blanks up to the column; the text.  Writes while no job is
// open are dropped.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/value.h"

namespace ui {
class Session;
}

namespace printing {

// One entry of the device list (entry 1 is the screen).
struct Device {
  std::string label;  // " 1. Pantalla", " 2. " + NOMBRE ...
  int LINEAS = 0;
  int COLUMNAS = 0;
  std::string CONECTOR;
  int TIPO = 0;
  std::string COLA;
};

inline constexpr std::string_view kSettingsFile = "impresoras.cfg";

// Where a destination name leads.
struct Destination {
  enum class Kind { kFile, kCommand };
  Kind kind = Kind::kFile;
  std::filesystem::path file;     // kFile: the path (absolute, or relative to the data dir)
  std::vector<std::string> argv;  // kCommand
  friend bool operator==(const Destination&, const Destination&) = default;
};

// The settings of a data directory, by destination name (lower case).  A missing file gives
// none; a line that is not "name = file path" or "name = command words" throws
// base::RuntimeError naming the file and the line.
std::map<std::string, Destination> read_settings(const std::filesystem::path& dir);
// Splits a command line into words at blanks; "..." keeps blanks (the quotes are dropped).
// An unclosed quote throws base::RuntimeError.
std::vector<std::string> split_words(std::string_view line);

class Spreadsheet;  // printing/spreadsheet.h

// What a print job is, as its caller says when it starts it (ACTIVAIMP).
enum class JobKind {
  kListing,   // a listing of the report engine: every device, the spreadsheet too
  kDocument,  // a document, labels or any other job: every device but the spreadsheet
};

struct JobStart {
  JobKind kind = JobKind::kListing;
  // Lines of the form: a document format's LINEAS (99: pages ended by a form feed);
  // 0 for none.  Only the PDF device reads it (pdf_page_length).
  int page_length = 0;
  // The name of the file a PDF or spreadsheet job gets, without folder or extension: what
  // the document is ("FAC-A-000045", "ALB-2-A-000123").  Empty: "LISTADO-<date>-<n>",
  // the working date as yyyy-mm-dd and n the first number whose file is free.
  std::string name;
};

// The devices after the printers in the device list.
enum class FileDevice { kNone, kPdf, kSpreadsheet };

inline constexpr std::string_view kPdfFolder = "pdf";
inline constexpr std::string_view kSpreadsheetFolder = "csv";
inline constexpr std::string_view kDefaultJobName = "LISTADO";

// The open print output.
class Output {
 public:
  virtual ~Output() = default;
  // Sends bytes; throws base::PrinterError when they cannot be written.
  virtual void write(std::string_view bytes) = 0;
  // Delivers what is pending and closes; throws base::PrinterError on failure (it may be
  // called again to retry).
  virtual void close() = 0;
  // Says on the screen where the closed job went: the file devices and a printer whose
  // port is a plain file, in a box that waits for a key.
  virtual void announce(ui::Session&) {}
  // A new document of the job starts, named `name` (file devices; the others ignore it).
  // Throws base::PrinterError when the document before cannot be delivered (it may be
  // called again to retry).
  virtual void start_document(const std::string& /*name*/, bool /*numbered*/) {}
  // The rows of a spreadsheet job (null for any other).
  virtual Spreadsheet* spreadsheet() { return nullptr; }
};

// The printing layer's state in the Session.
struct PrintState {
  std::vector<Device> devices;  // the device list; entry 1 the screen
  std::string connector = "0";  // connector code of the last printer chosen
  int tipo = 0;                 // printer language of the last printer chosen
  int row = 0;                  // print position
  int col = 0;
  std::unique_ptr<Output> output;  // the open print output; null between jobs
  // The command that takes "lpt1" when the settings file does not name it (used when its
  // program is found in PATH or is an executable path).
  std::vector<std::string> default_lpt1 = {"lp", "-o", "raw"};
};

// The session's print state, made on first use with the screen alone in the device list.
PrintState& print_state(ui::Session& s);

// Where `name` ("lpt1" ... "fichero") leads in the data directory of the session.
Destination resolve_destination(ui::Session& s, std::string_view name);

// Opens the print output anew on the destination `name`, or on `file` of the data directory
// for a screen job; the position becomes (0, 0).  A destination that is a plain file is
// announced on row 24 while the job runs.  Any output still open is closed first.
void open_destination(ui::Session& s, std::string_view name);
void open_screen_file(ui::Session& s, std::string_view file);
// Delivers and closes the print output.  Returns the closed output, which can still say
// where the job went (Output::announce: the end of a job, APAGAIMP, does), or null when
// none was open.
std::unique_ptr<Output> close_output(ui::Session& s);
// Closes the print output without delivering it; position (0, 0).
void drop_output(ui::Session& s);
bool job_open(ui::Session& s);

// Runs a step of the print device through the session's printer retry question; when the
// step does not end well the output is dropped and the error goes on.
void printer_step(ui::Session& s, const std::function<void()>& step);

// The bytes a write at (row, column) sends from the position (`row`, `col`), which they
// move.  Negative rows and columns count as 0.
std::string position_bytes(int& row, int& col, int to_row, int to_col);

// Writes `value` at (row, column) of the print device, with `picture` when given (as
// TRANSFORM), else in its default form.  Returns true.
bool ZOLPRINT(ui::Session& s, int row, int col, const base::Value& value);
bool ZOLPRINT(ui::Session& s, int row, int col, const base::Value& value,
              std::string_view picture);
// Writes a control string at (row, column) and sets the position back to (row, column), so
// that it counts as no printed columns.  Returns true.
bool ZOLPRCONT(ui::Session& s, int row, int col, std::string_view text);
// Sets the print position without writing anything.
void set_position(ui::Session& s, int row, int col);

// The names of the file devices in the device list.  Their entries are numbered as the
// printers' are (" 4. PDF"): the number of the position right-aligned in two columns, ". "
// and the name in the printers' column.  The spreadsheet's name is one column longer than a
// printer's 20, so the device box is one column wider than the printers' 24 (kDeviceBoxRight).
inline constexpr std::string_view kPdfName = "PDF";
inline constexpr std::string_view kSpreadsheetName = "Hoja de cálculo (CSV)";  // UTF-8
// The device box: rows 15 to 21, columns 25 to 51.
inline constexpr int kDeviceBoxRight = 51;

// The labels of the device list for a job of `kind`: the screen, the printers, the PDF and,
// for listings, the spreadsheet.
std::vector<std::string> device_labels(ui::Session& s, JobKind kind);
// The file device at `position` of the device list (kNone for the screen and the printers).
FileDevice file_device_at(ui::Session& s, int position);
// The lines of a PDF page for a job's page length: 66 for none, 72 (the most a document
// format prints) for 99.
int pdf_page_length(int page_length);
// Opens a job on a file device (any output still open is closed first).  PDF: the
// IBM/EPSON control strings, I_NLINEAS the page length less 6 (60 on 66 lines, a listing's
// totals then fit on the page).  Spreadsheet: the neutral state.  Position (0, 0).
void open_file_device(ui::Session& s, FileDevice device, const JobStart& job);
// A new document of the open job starts here, named `name` (as JobStart::name).  On the PDF
// device the document printed so far (if anything was) is written to its file first and
// the next one starts on a new page; on the other devices nothing happens.  A batch of
// invoices calls it before each invoice.
void start_document(ui::Session& s, std::string_view name);
// The spreadsheet of the open job; null unless the job goes to the spreadsheet device.
Spreadsheet* job_spreadsheet(ui::Session& s);

}  // namespace printing

#endif
