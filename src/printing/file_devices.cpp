/*
 * Turns a print job into files on disk instead of sending it to a printer. The PDF output collects
 * the job's bytes as pages and writes them out at each document change and at close, while the
 * spreadsheet output drops the bytes and saves the sheet that its caller fills through
 * spreadsheet(). Both add a path to written_ after commit() returns, and announce() builds its box
 * from that list, so it has to come after close().
 */
#include "printing/file_devices.h"

#include <vector>

#include "platform/base/cp850.h"
#include "platform/base/errors.h"
#include "printing/job_files.h"
#include "printing/pdf_writer.h"
#include "printing/printed_pages.h"
#include "printing/spreadsheet.h"
#include "ui/dialogs.h"
#include "ui/kit.h"
#include "ui/session.h"

namespace printing {

namespace fs = std::filesystem;
using namespace base::literals;

namespace {

// The box that says which files a job wrote.
void show_written(ui::Session& s, const std::vector<fs::path>& files) {
  std::vector<std::string> lines;
  if (files.empty()) {
    lines = {"No había nada que imprimir: no se ha grabado ningún fichero."_cp};
  } else if (files.size() == 1) {
    lines = {"Se ha grabado el fichero"_cp, shown_file(s, files.front())};
  } else {
    // The folder is taken from the first file, which holds for the whole list because an output
    // keeps one folder for its lifetime. Three files from FAC-B-000045.pdf to FAC-B-000047.pdf
    // show as the first name, " ... " and the last; two are joined by " y ".
    const std::string folder = shown_file(s, files.front().parent_path());
    lines = {"Se han grabado "_cp + std::to_string(files.size()) + " ficheros en la carpeta "_cp +
                 folder + ":",
             base::utf8_to_cp850(files.front().filename().string()) +
                 (files.size() == 2 ? " y " : " ... ") +
                 base::utf8_to_cp850(files.back().filename().string())};
  }
  show_job_files(s, std::move(lines));
}

class PdfOutput : public Output {
 public:
  PdfOutput(fs::path folder, std::string name, bool numbered, int page_length,
            PdfProgress progress)
      : folder_(std::move(folder)),
        name_(std::move(name)),
        numbered_(numbered),
        pages_(page_length),
        progress_(std::move(progress)) {
    make_folder(folder_);
  }
  void write(std::string_view bytes) override { pages_.feed(bytes); }
  void close() override { finish_document(); }
  void start_document(const std::string& name, bool numbered) override {
    // The pages so far belong to the old name, so they are written before name_ and numbered_
    // change.
    finish_document();
    name_ = name;
    numbered_ = numbered;
  }
  void announce(ui::Session& s) override { show_written(s, written_); }

 private:
  // Writes the document printed so far, if anything was; a failure keeps it for a retry.
  void finish_document() {
    // Pages are taken when nothing is pending. If writing throws, pending_ still holds them and
    // the next call writes the same pages again; clearing before commit() would lose them.
    if (pending_.empty()) pending_ = pages_.take();
    if (pending_.empty()) return;
    std::string pdf = pdf_document(pending_, pages_.page_length(), name_, progress_);
    NewFile file(folder_, name_, "pdf", numbered_);
    file.write(pdf);
    written_.push_back(file.commit());
    pending_.clear();
  }

  fs::path folder_;
  std::string name_;
  bool numbered_;
  PrintedPages pages_;
  PdfProgress progress_;
  std::vector<PrintedPage> pending_;  // the pages of a document not yet written
  std::vector<fs::path> written_;
};

class SpreadsheetOutput : public Output {
 public:
  SpreadsheetOutput(fs::path folder, std::string name, bool numbered)
      : folder_(std::move(folder)), name_(std::move(name)), numbered_(numbered) {
    make_folder(folder_);
  }
  void write(std::string_view) override {}
  void close() override {
    // A repeated close after a successful one does nothing; after a failure written_ is still
    // empty, so the sheet is written again. Unlike the PDF, a sheet without rows still gives a
    // file.
    if (!written_.empty()) return;
    NewFile file(folder_, name_, "csv", numbered_);
    file.write(sheet_.csv());
    written_.push_back(file.commit());
  }
  // The sheet stays owned by this output, so the pointer must not outlive it.
  Spreadsheet* spreadsheet() override { return &sheet_; }
  void announce(ui::Session& s) override { show_written(s, written_); }

 private:
  fs::path folder_;
  std::string name_;
  bool numbered_;
  Spreadsheet sheet_;
  std::vector<fs::path> written_;
};

}  // namespace

void show_job_files(ui::Session& s, std::vector<std::string> lines) {
  lines.push_back("");
  lines.push_back("Pulse una tecla para continuar"_cp);
  ui::CursorGuard cursor(s.screen());
  s.screen().set_cursor_visible(false);
  // This call puts the box up and the last one takes it down, with the wait for a key between
  // them.
  ui::WAITON(s, lines, false, s.palette(6));
  ui::GINKEY(s);
  ui::WAITON(s, false);
}

std::string shown_file(ui::Session& s, const fs::path& file) {
  return base::utf8_to_cp850(ui::file_name_for_user(s, file.string()));
}

std::unique_ptr<Output> pdf_output(fs::path folder, std::string name, bool numbered,
                                   int page_length, PdfProgress progress) {
  return std::make_unique<PdfOutput>(std::move(folder), std::move(name), numbered, page_length,
                                     std::move(progress));
}

std::unique_ptr<Output> spreadsheet_output(fs::path folder, std::string name, bool numbered) {
  return std::make_unique<SpreadsheetOutput>(std::move(folder), std::move(name), numbered);
}

}  // namespace printing
