/*
 * Draws printed pages with cairo into a PDF held in memory. pdf_document takes one scale and
 * position for the whole document from pdf_layout and the two weights of the face from
 * monospaced_face, then draws each line as the runs that runs_of makes of it. Cairo passes its
 * output to append_bytes, and the string is complete only once the surface is finished. Cairo also
 * remembers errors in its objects, so the drawing calls go unchecked and the status is read at the
 * end.
 */
#include "printing/pdf_writer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/base/cp850.h"
#include "platform/base/errors.h"

namespace printing {

using namespace base::literals;

namespace {

// A4 in points (1/72 inch).
constexpr double kPageWidth = 595.2756;
constexpr double kPageHeight = 841.8898;
constexpr double kMargin = 28.3465;  // 10 mm
// At 120 units per inch a unit is 0.6 points, and a character 12 units wide takes 7.2 points.
constexpr double kPointsPerUnit = 72.0 / kUnitsPerInch;
constexpr double kLinePitch = 12.0;  // 6 lines per inch
// The face's height in a line, and the baseline below the top of the line.
constexpr double kFaceHeight = 11.0;
constexpr double kBaseline = 9.0;
// Like the other line measures, this is in points before scaling. The underline ends at 9 + 1.6 +
// 0.6 = 11.2, still inside the 12 points of its line.
constexpr double kUnderlineBelow = 1.6;
constexpr double kUnderlineThickness = 0.6;

const char* const kFamily = "DejaVu Sans Mono";

[[noreturn]] void pdf_failure(std::string_view what, std::string_view detail = {}) {
  throw base::PrinterError("IMPRESORA", 0, std::string(what), {}, std::string(detail), 0);
}

// These deleters release the C objects also when pdf_failure throws halfway.
struct SurfaceDeleter {
  void operator()(cairo_surface_t* p) const { cairo_surface_destroy(p); }
};
struct ContextDeleter {
  void operator()(cairo_t* p) const { cairo_destroy(p); }
};
struct FaceDeleter {
  void operator()(cairo_font_face_t* p) const { cairo_font_face_destroy(p); }
};
struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Face = std::unique_ptr<cairo_font_face_t, FaceDeleter>;

// DejaVu Sans Mono in the weight asked, as fontconfig finds it installed.
Face monospaced_face(bool bold) {
  std::unique_ptr<FcPattern, PatternDeleter> want(FcPatternCreate());
  FcPatternAddString(want.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(kFamily));
  FcPatternAddInteger(want.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(want.get(), FC_SLANT, FC_SLANT_ROMAN);
  // Fontconfig expects both substitutions on a pattern before it is matched.
  FcConfigSubstitute(nullptr, want.get(), FcMatchPattern);
  FcDefaultSubstitute(want.get());
  FcResult result = FcResultNoMatch;
  std::unique_ptr<FcPattern, PatternDeleter> found(FcFontMatch(nullptr, want.get(), &result));
  FcChar8* family = nullptr;
  int weight = 0;
  // FcFontMatch returns the nearest font it has when the one asked for is missing, so the family
  // and weight found are compared with those wanted. Otherwise another face could slip into the
  // document unnoticed.
  if (!found || FcPatternGetString(found.get(), FC_FAMILY, 0, &family) != FcResultMatch ||
      std::strcmp(reinterpret_cast<const char*>(family), kFamily) != 0 ||
      FcPatternGetInteger(found.get(), FC_WEIGHT, 0, &weight) != FcResultMatch ||
      (bold != (weight >= FC_WEIGHT_BOLD))) {
    pdf_failure("Falta el tipo de letra DejaVu Sans Mono (fonts-dejavu-core)", kFamily);
  }
  Face face(cairo_ft_font_face_create_for_pattern(found.get()));
  if (cairo_font_face_status(face.get()) != CAIRO_STATUS_SUCCESS)
    pdf_failure("No se puede usar el tipo de letra DejaVu Sans Mono", kFamily);
  return face;
}

// Called from cairo's C code, which an exception must not cross, so a failed append becomes a
// write error that shows up in the surface status.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  try {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  } catch (...) {
    return CAIRO_STATUS_WRITE_ERROR;
  }
}

// A run of characters drawn with one call: side by side, of one width and style.
struct Run {
  // x and advance are in printer units; the run's next character belongs at x + count * advance.
  int x = 0;
  int advance = 0;
  bool bold = false;
  bool underline = false;
  std::string text;  // UTF-8
  int count = 0;
};

// Takes the line by value because it sorts it. The sort is stable, so characters printed at the
// same x keep their order and are drawn over each other in that order.
std::vector<Run> runs_of(std::vector<PrintedChar> line) {
  std::stable_sort(line.begin(), line.end(),
                   [](const PrintedChar& a, const PrintedChar& b) { return a.x < b.x; });
  std::vector<Run> runs;
  for (const auto& c : line) {
    // Characters 12 wide at 0, 12 and 24 make one run of 3, which expects the next at 36; one at
    // 48 starts a new run. So does a second character at the same x, or a change of width or
    // style.
    if (runs.empty() || runs.back().x + runs.back().count * runs.back().advance != c.x ||
        runs.back().advance != c.advance || runs.back().bold != c.bold ||
        runs.back().underline != c.underline) {
      runs.push_back(Run{c.x, c.advance, c.bold, c.underline, {}, 0});
    }
    base::append_utf8(runs.back().text, c.ch);
    ++runs.back().count;
  }
  return runs;
}

}  // namespace

PdfLayout pdf_layout(int width, int page_length) {
  const double form_width = std::max(width, kPaperWidth) * kPointsPerUnit;
  // At least one line, so that the division below never has a zero height.
  const double form_height = std::max(page_length, 1) * kLinePitch;
  PdfLayout l;
  // A form 576 points wide and 66 lines (792 points) high has 538.58 by 785.20 points available.
  // The ratios are 0.935 and 0.991, and the smaller one is used for both directions. A form that
  // already fits stays at 1.
  l.scale = std::min({1.0, (kPageWidth - 2 * kMargin) / form_width,
                      (kPageHeight - 2 * kMargin) / form_height});
  // Centred across the page, so the side margins grow when the height decides the scale; downwards
  // the form starts at the margin.
  l.left = (kPageWidth - form_width * l.scale) / 2;
  l.top = kMargin;
  return l;
}

std::string pdf_document(const std::vector<PrintedPage>& pages, int page_length,
                         std::string_view title, const PdfProgress& progress) {
  if (pages.empty()) pdf_failure("No hay nada que grabar");
  // The widest line of all pages sets the scale, so that columns stand at the same place on every
  // page.
  int width = kPaperWidth;
  for (const auto& p : pages) width = std::max(width, p.width());
  const PdfLayout layout = pdf_layout(width, page_length);
  const double scale = layout.scale;
  const double left = layout.left;
  const double top = layout.top;

  Face regular = monospaced_face(false);
  Face bold = monospaced_face(true);

  // Declared before the surface so that it outlives it: cairo may still write to it while the
  // surface is being destroyed.
  std::string bytes;
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
      cairo_pdf_surface_create_for_stream(append_bytes, &bytes, kPageWidth, kPageHeight));
  const std::string title_text(title);
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, title_text.c_str());
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "Velmora");
  std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
  cairo_t* c = cr.get();

  std::unique_ptr<cairo_font_options_t, decltype(&cairo_font_options_destroy)> options(
      cairo_font_options_create(), cairo_font_options_destroy);
  // Without hinting the widths grow in proportion to the size, so the one measurement below holds
  // for every size used.
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(c, options.get());

  // The width of a character of the face at size 1 (the same in both weights).
  cairo_set_font_face(c, regular.get());
  cairo_set_font_size(c, 1000);
  cairo_text_extents_t extents;
  cairo_text_extents(c, "M", &extents);
  const double face_advance = extents.x_advance / 1000;
  // Written as a negation so that a NaN is refused too; the value is a divisor below.
  if (!(face_advance > 0)) pdf_failure("No se puede usar el tipo de letra DejaVu Sans Mono");

  cairo_set_source_rgb(c, 0, 0, 0);
  for (const auto& page : pages) {
    for (size_t row = 0; row < page.lines.size(); ++row) {
      // Before scaling, row 0 has its baseline 9 points below the top and row 1 at 21.
      const double baseline = top + (static_cast<double>(row) * kLinePitch + kBaseline) * scale;
      for (const Run& run : runs_of(page.lines[row])) {
        const double x = left + run.x * kPointsPerUnit * scale;
        const double advance = run.advance * kPointsPerUnit * scale;
        cairo_set_font_face(c, run.bold ? bold.get() : regular.get());
        cairo_matrix_t m;
        // Width and height are scaled apart: the width makes a character advance exactly as the
        // printer does, while the height is the same for every pitch. If face_advance were 0.6, a
        // 7.2 point advance would give 12 across against 11 down.
        cairo_matrix_init_scale(&m, advance / face_advance, kFaceHeight * scale);
        cairo_set_font_matrix(c, &m);
        cairo_move_to(c, x, baseline);
        cairo_show_text(c, run.text.c_str());
        if (run.underline) {
          // One rectangle for the whole run, so the line is unbroken and also passes under spaces.
          cairo_rectangle(c, x, baseline + kUnderlineBelow * scale, advance * run.count,
                          kUnderlineThickness * scale);
          cairo_fill(c);
        }
      }
    }
    cairo_show_page(c);
    // `page` refers to an element of the vector, so the pointer difference is its index.
    if (progress) progress(static_cast<int>(&page - pages.data()) + 1, static_cast<int>(pages.size()));
  }
  // The context's status must be read before it is destroyed. Finishing the surface then writes
  // out the rest of the document, and only after that does its own status cover every write.
  const cairo_status_t drawn = cairo_status(c);
  cr.reset();
  cairo_surface_finish(surface.get());
  const cairo_status_t finished = cairo_surface_status(surface.get());
  // A drawing error comes first in the message, since it may be what made the finish fail.
  if (drawn != CAIRO_STATUS_SUCCESS || finished != CAIRO_STATUS_SUCCESS) {
    pdf_failure("No se puede componer el documento PDF",
                cairo_status_to_string(drawn != CAIRO_STATUS_SUCCESS ? drawn : finished));
  }
  return bytes;
}

}  // namespace printing
