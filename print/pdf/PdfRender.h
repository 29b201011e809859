#pragma once
// Drawing printed pages into a PDF file: sheets of the size asked, a monospace face
// with every code page 437 glyph, each glyph stretched to exactly its cell
// (so condensed and double-width print look as they would on paper).
#include <string>
#include <string_view>

#include "print/pdf/PrinterStream.h"

namespace qp::pdf {

struct RenderOptions {
  // The glyph each byte shows (code page 437 to Unicode). Required.
  char32_t (*toUnicode)(uint8_t) = nullptr;
  // "YYYY-MM-DDThh:mm:ss": written as the creation date, so that the same
  // job gives the same bytes.
  std::string createDate = "2000-01-01T00:00:00";
  std::string title;
  std::string fontFamily = "DejaVu Sans Mono";
  // The sheet, in PDF points (US Letter unless said).
  double pageWidth = 612, pageHeight = 792;
};

// A PDF being written, one page at a time: memory stays that of one page.
// `path` "-" writes standard output.
class PdfWriter {
 public:
  PdfWriter(const std::string& path, const RenderOptions& options);
  ~PdfWriter();
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  bool page(const Page& page);
  // Ends the file (a PDF with no page gets one blank sheet). False, with the
  // reason in error(), when anything on the way failed.
  bool finish();
  // The output is a file of its own (not standard output, not a device),
  // which may be removed when the PDF could not be finished.
  bool removable() const;

  struct State;

 private:
  State* s_;
  std::string error_;
};

// Writes `pages` to `path`; a document with no page gives one blank sheet.
// On failure returns false with the reason in `error`.
bool renderPdf(const PrintedPages& pages, const std::string& path, const RenderOptions& options,
               std::string& error);

// interpret() and renderPdf() in one.
bool renderStreamToPdf(std::string_view bytes, const std::string& path, const RenderOptions& options,
                       std::string& error);

// Sheet geometry, in PDF points.
constexpr double LetterWidth = 612, LetterHeight = 792;
constexpr double LeftEdge = 18;  // the printable line starts a quarter inch in

}  // namespace qp::pdf
