#ifndef PRINTING_PDF_WRITER_H
#define PRINTING_PDF_WRITER_H

// Printed pages (printing/printed_pages.h) as a PDF document: one A4 page per printed page,
// the form of `page_length` lines at 6 lines per inch and the printer's pitches, scaled
// down where needed so that the form's height and the widest line (at least 80 characters
// at normal pitch) fit inside a 10 mm margin.  The face is DejaVu Sans Mono, bold for bold
// characters; underlined characters get a line under them.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "printing/printed_pages.h"

namespace printing {

// Where the form goes on an A4 page: its scale (at most 1) and its left and top edges, in
// points; `width` is the widest line in 1/120 inch.
struct PdfLayout {
  double scale = 1;
  double left = 0;
  double top = 0;
};
PdfLayout pdf_layout(int width, int page_length);

// Told after each page is drawn: pages done, pages in all.
using PdfProgress = std::function<void(int done, int total)>;

// The bytes of the PDF file of `pages` (at least one).  `title` (UTF-8) goes into the
// document's properties.  Throws base::PrinterError when the face is not installed (the
// Debian package fonts-dejavu-core) or the document cannot be made.
std::string pdf_document(const std::vector<PrintedPage>& pages, int page_length,
                         std::string_view title, const PdfProgress& progress = {});

}  // namespace printing

#endif
