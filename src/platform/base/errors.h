#ifndef PLATFORM_BASE_ERRORS_H
#define PLATFORM_BASE_ERRORS_H

// The typed failures of the program.  Ordinary outcomes (Esc, not found, end of file, the
// user said no) are return values; these are thrown and caught only by protected blocks:
// start-up, the block around each menu option and the printer retry question.

#include <stdexcept>
#include <string>

namespace base {

// Any failure while the program runs: the layer that failed (subsystem), a number of that layer's
// own (sub-code), what happened, the operation, the file name and the operating-system error
// code (errno, 0 when none).  The error screen shows the subsystem and the sub-code.
//
// Subsystem names, one per layer of this program:
//   TABLA    table files (.DBF) and work areas (platform/table)
//   INDICE   index files (.NTX, .NT1 ... .NT5) (platform/table)
//   MEMO     memo files (.DBT) (platform/table)
//   CONSOLA  the console: terminal, screen, keyboard (platform/console)
//   BASE     values, numbers, dates, texts (platform/base) and the layers above that have
//            no name of their own
//   EXPR     key and column expressions (platform/expr)
//   SO       files, commands and devices of the operating system (platform/os)
//   IMPRESORA  print destinations and listings (printing)
//   COPIAS   the copies of the data directory (backup)
// The table engine's sub-codes: 1001 open, 1004 create, 1010 read, 1011 write, 1012 damaged
// file, 1020-1023 a bad argument (type, field, key), 1024 a number too wide for its field (a
// WriteError: nothing is stored), 1030 a file used after closing, 2001 work areas,
// 3001 transactions.
class Error : public std::runtime_error {
 public:
  Error(std::string subsystem, int subcode, std::string description, std::string operation = {},
        std::string filename = {}, int os_code = 0)
      : std::runtime_error(compose(subsystem, subcode, description, operation, filename)),
        subsystem_(std::move(subsystem)),
        subcode_(subcode),
        description_(std::move(description)),
        operation_(std::move(operation)),
        filename_(std::move(filename)),
        os_code_(os_code) {}

  const std::string& subsystem() const { return subsystem_; }
  int subcode() const { return subcode_; }
  const std::string& description() const { return description_; }
  const std::string& operation() const { return operation_; }
  const std::string& filename() const { return filename_; }
  int os_code() const { return os_code_; }

 private:
  static std::string compose(const std::string& subsystem, int subcode,
                             const std::string& description, const std::string& operation,
                             const std::string& filename) {
    std::string s = subsystem + "/" + std::to_string(subcode) + " " + description;
    if (!operation.empty()) s += ": " + operation;
    if (!filename.empty()) s += ": " + filename;
    return s;
  }
  std::string subsystem_;
  int subcode_;
  std::string description_;
  std::string operation_;
  std::string filename_;
  int os_code_;
};

// A file could not be opened or created (os_code is errno).  The handler abandons the
// operation.
class OpenError : public Error {
 public:
  using Error::Error;
};

// A write to a data file failed (a full disk, an I/O error; os_code is errno).  The save it
// belonged to is undone; the user is back where the save started and can try again.
class WriteError : public Error {
 public:
  using Error::Error;
};

// A write refused because the file was found damaged when it was opened: it is open for
// reading only, and the description says what is wrong with it (os_code 0).  Nothing of a
// damaged file is ever overwritten or cut.
class DamagedFileError : public WriteError {
 public:
  DamagedFileError(std::string subsystem, int subcode, std::string description,
                   std::string operation = {}, std::string filename = {})
      : WriteError(std::move(subsystem), subcode, std::move(description), std::move(operation),
                   std::move(filename), 0) {}
};

// A data file (table, memo, index) is damaged or not of the expected layout.
class CorruptFileError : public Error {
 public:
  using Error::Error;
};

// The print destination could not be opened or written.  The handler asks to retry.
class PrinterError : public Error {
 public:
  using Error::Error;
};

// Any other run-time error of the program (a type mismatch, an unknown routine, a bad
// argument): shown on the error screen, then the operation is abandoned.
class RuntimeError : public Error {
 public:
  using Error::Error;
};

}  // namespace base

#endif
