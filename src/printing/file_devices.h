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
// Both say on the screen, when the job is closed, which files they wrote.

#include <filesystem>
#include <memory>
#include <string>

#include "printing/pdf_writer.h"
#include "printing/print_device.h"

namespace printing {

// `progress` is told of the pages drawn while a document is written (which takes a second
// or two for some hundred pages).
std::unique_ptr<Output> pdf_output(std::filesystem::path folder, std::string name,
                                   bool numbered, int page_length, PdfProgress progress);
std::unique_ptr<Output> spreadsheet_output(std::filesystem::path folder, std::string name,
                                           bool numbered);

}  // namespace printing

#endif
