#ifndef PRINTING_DELIVERED_FORMATS_H
#define PRINTING_DELIVERED_FORMATS_H

// The document formats every new data directory starts with: one per document type, each a
// text file of tools/mkdata/formats (UTF-8, one line per printed line) that a user can copy,
// adapt and type in on the format screen.  They show the company from the parameters, the
// customer or supplier, the document's lines, the page number on every page and, on the
// last page only, the totals with the amount in words.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "printing/formats.h"

namespace printing {

struct DeliveredFormat {
  const char* NOMBRE;
  FormatType TIPO;
  int LINEAS;
  const char* file;  // in tools/mkdata/formats
};

// The delivered formats, by type.
std::span<const DeliveredFormat> delivered_formats();
// The text of a delivered format as the table keeps it: CP850, lines ended by CR LF.
std::string delivered_format_text(const DeliveredFormat& f);

// Writes the table of formats of a new data directory with the delivered formats (made from
// its template "formul.nue"/"formul.nut" as the first start makes it; its index is made at
// the first start).  A directory that already holds the table is refused with
// std::runtime_error.
void write_delivered_formats(const std::filesystem::path& dir);

}  // namespace printing

#endif
