#ifndef PRINTING_FILE_DEVICES_H
#define PRINTING_FILE_DEVICES_H

// The print outputs of the two devices after the printers: the PDF file and the spreadsheet.
//
// PDF: the bytes of the job are printed as on an IBM/EPSON printer (printing/printed_pages.h)
// and each document becomes one file NAME.pdf of the folder (printing/pdf_writer.h,
// printing/job_files.h), written when the next document starts and when the job ends.  A
// document with nothing printed gives no file.
//
// Spreadsheet: the printed bytes go nowhere; the report engine fills the rows of the job's
// Spreadsheet, written as NAME.csv when the job ends.
//
// Both say on the screen, when the job is closed, which files they wrote (show_job_files);
// so does a printer whose port writes a file.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "printing/pdf_writer.h"
#include "printing/print_device.h"

namespace printing {

// `progress` is told of the pages drawn while a document is written (which takes a second
// or two for some hundred pages).
std::unique_ptr<Output> pdf_output(std::filesystem::path folder, std::string name,
                                   bool numbered, int page_length, PdfProgress progress);
// The box that tells the user where a job went: `lines` (CP850), an empty line and "Pulse
// una tecla para continuar", with the cursor hidden, until a key is pressed; the screen under
// it is restored.
void show_job_files(ui::Session& s, std::vector<std::string> lines);
// A file as the boxes name it: relative to the data directory when it lies inside it, CP850.
std::string shown_file(ui::Session& s, const std::filesystem::path& file);

std::unique_ptr<Output> spreadsheet_output(std::filesystem::path folder, std::string name,
                                           bool numbered);

}  // namespace printing

#endif
