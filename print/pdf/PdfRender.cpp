// Printed pages to PDF with cairo. Pango only chooses the faces (through
// fontconfig); the glyphs are placed one by one at their cells with cairo,
// which keeps a 392-line document well under a tenth of a second.
#include "print/pdf/PdfRender.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include "console/Utf8.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace qp::pdf {

namespace {

// Cells are placed in the printer's own units, which differ across and down; these two factors
// turn them into PDF points, 72 to the inch.
constexpr double PointsAcross = 72.0 / AcrossPerInch;  // a unit across, in points
constexpr double PointsDown = 72.0 / DownPerInch;
// The default face, DejaVu Sans Mono, advances about 0.602 em, and 0.602 times 11.96 is 7.2.
constexpr double FontSize = 11.96;  // a pica cell (7.2 pt) holds one glyph unstretched
constexpr double Baseline = 9.0;    // below the top of the printer line

// A face with its glyph for every byte, found once per run of the program.
struct Face {
  cairo_font_face_t* face = nullptr;
  double advance = 0.6;  // glyph advance, in ems
  // Indexed by the printer's byte, and meaningful only where `known` is set. A byte whose lookup
  // failed is marked known too and keeps glyph 0, the font's sign for a missing character.
  std::array<unsigned long, 256> glyph{};
  std::array<bool, 256> known{};
  cairo_scaled_font_t* probe = nullptr;  // for glyph lookups
};

// One loaded family. In the index of `style` bit 0 means bold and bit 1 italic; loadFaces() and
// faceOf() must agree on this.
struct Faces {
  std::string family;
  std::array<Face, 4> style;  // regular, bold, italic, bold italic
  bool ok = false;
};

// Hinting is off so that widths measured at one size hold in proportion at every other. The
// options are made once and shared, so callers must not destroy them.
cairo_font_options_t* fontOptions() {
  static cairo_font_options_t* options = [] {
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    return o;
  }();
  return options;
}

bool loadFaces(Faces& faces, const std::string& family, std::string& error) {
  PangoFontMap* map = pango_cairo_font_map_get_default();
  PangoContext* context = pango_font_map_create_context(map);
  bool ok = true;
  for (int s = 0; s < 4 && ok; ++s) {
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, family.c_str());
    pango_font_description_set_weight(desc, (s & 1) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, (s & 2) ? PANGO_STYLE_OBLIQUE : PANGO_STYLE_NORMAL);
    // This size only serves to pick the face; the printed size comes from the matrix set in run().
    pango_font_description_set_absolute_size(desc, 12 * PANGO_SCALE);
    PangoFont* font = pango_font_map_load_font(map, context, desc);
    pango_font_description_free(desc);
    cairo_scaled_font_t* scaled = font ? pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font)) : nullptr;
    if (!scaled || cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) {
      error = "no font for \"" + family + "\"";
      ok = false;
    } else {
      Face& f = faces.style[static_cast<size_t>(s)];
      // The face belongs to the Pango font, which is released at the end of this turn, so a
      // reference is taken to keep it.
      f.face = cairo_font_face_reference(cairo_scaled_font_get_font_face(scaled));
      cairo_matrix_t size, identity;
      // At a scale of 1000 an advance of 602 reads as 0.602 em.
      cairo_matrix_init_scale(&size, 1000, 1000);
      cairo_matrix_init_identity(&identity);
      f.probe = cairo_scaled_font_create(f.face, &size, &identity, fontOptions());
      cairo_text_extents_t ext;
      cairo_scaled_font_text_extents(f.probe, "M", &ext);
      if (ext.x_advance > 0) f.advance = ext.x_advance / 1000.0;
    }
    if (font) g_object_unref(font);
  }
  g_object_unref(context);
  faces.family = family;
  faces.ok = ok;
  return ok;
}

Faces* facesFor(const std::string& family, std::string& error) {
  // Loading faces costs more than drawing a whole document; keep them.
  static Faces faces;
  if (!faces.ok || faces.family != family) {
    // Everything is dropped first, so that no glyph number of the former family is used with the
    // new one. Callers hold a pointer to this one object, so writers open at the same time must
    // use the same family.
    faces = Faces{};
    if (!loadFaces(faces, family, error)) return nullptr;
  }
  return &faces;
}

class Renderer {
 public:
  // Keeps references only: the context, the faces and the caller's options must last until the
  // last page is drawn.
  Renderer(cairo_t* cr, Faces& faces, const RenderOptions& options)
      : cr_(cr), faces_(faces), options_(options) {}

  // Splits the cells into the longest runs of neighbours that can be drawn together. A page
  // without cells has no runs but still becomes a blank sheet.
  void page(const Page& page) {
    const auto& cells = page.cells;
    for (size_t i = 0; i < cells.size();) {
      size_t j = i + 1;
      while (j < cells.size() && continues(cells[j - 1], cells[j])) ++j;
      run(cells, i, j);
      i = j;
    }
    cairo_show_page(cr_);
  }

 private:
  // The second cell must start exactly where the first ends: after x 24 and width 12 only x 36
  // goes on. A gap or a change of width or style starts a new run.
  static bool continues(const Cell& a, const Cell& b) {
    return b.y == a.y && b.x == a.x + a.width && b.width == a.width && b.italic == a.italic &&
           b.bold == a.bold && b.underline == a.underline;
  }

  Face& faceOf(const Cell& c) { return faces_.style[(c.bold ? 1u : 0u) | (c.italic ? 2u : 0u)]; }

  // Looks a byte up once for each face and remembers the result, across documents too. That holds
  // only while toUnicode gives the same character for a byte throughout the run of the program.
  unsigned long glyphOf(Face& f, uint8_t ch, const std::string& utf8) {
    if (!f.known[ch]) {
      cairo_glyph_t* glyphs = nullptr;
      int n = 0;
      if (cairo_scaled_font_text_to_glyphs(f.probe, 0, 0, utf8.data(), static_cast<int>(utf8.size()), &glyphs,
                                           &n, nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
          n > 0)
        f.glyph[ch] = glyphs[0].index;
      cairo_glyph_free(glyphs);
      f.known[ch] = true;
    }
    return f.glyph[ch];
  }

  // Cells [from, to) of one line in one style and pitch, drawn in one go.
  void run(const std::vector<Cell>& cells, size_t from, size_t to) {
    const Cell& first = cells[from];
    Face& f = faceOf(first);
    const double cell = first.width * PointsAcross;
    // The widening that makes the glyph's advance equal its cell: about 1 for a pica cell of 7.2
    // points, 2 for one of 14.4. The height does not change.
    const double stretch = cell / (f.advance * FontSize);
    const double top = first.y * PointsDown;

    text_.clear();
    glyphs_.clear();
    clusters_.clear();
    for (size_t i = from; i < to; ++i) {
      const Cell& c = cells[i];
      std::string utf8;
      appendUtf8(utf8, options_.toUnicode ? options_.toUnicode(c.ch) : static_cast<char32_t>(c.ch));
      cairo_glyph_t g;
      g.index = glyphOf(f, c.ch, utf8);
      // Each glyph is placed from its own cell, so rounding does not add up along the line.
      g.x = LeftEdge + c.x * PointsAcross;
      g.y = top + Baseline;
      glyphs_.push_back(g);
      // One cluster ties a cell's bytes to its one glyph, two bytes for ¼ for instance. Together
      // the clusters must cover all the text and glyphs; they let the PDF's text be searched and
      // copied.
      clusters_.push_back({static_cast<int>(utf8.size()), 1});
      text_ += utf8;
    }
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, FontSize * stretch, FontSize);
    cairo_set_font_face(cr_, f.face);
    cairo_set_font_matrix(cr_, &m);
    cairo_set_font_options(cr_, fontOptions());
    cairo_show_text_glyphs(cr_, text_.data(), static_cast<int>(text_.size()), glyphs_.data(),
                           static_cast<int>(glyphs_.size()), clusters_.data(),
                           static_cast<int>(clusters_.size()), static_cast<cairo_text_cluster_flags_t>(0));
    if (first.underline) {
      cairo_rectangle(cr_, LeftEdge + first.x * PointsAcross, top + Baseline + 1.5,
                      cell * static_cast<double>(to - from), 0.6);
      cairo_fill(cr_);
    }
  }

  cairo_t* cr_;
  Faces& faces_;
  const RenderOptions& options_;
  std::string text_;
  std::vector<cairo_glyph_t> glyphs_;
  std::vector<cairo_text_cluster_t> clusters_;
};

}  // namespace

struct PdfWriter::State {
  std::FILE* out = nullptr;
  bool ownFile = false;
  bool regularFile = false;
  // The first write error, 0 while there is none. It gives a clearer reason than cairo's general
  // status.
  int writeErrno = 0;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  std::unique_ptr<Renderer> renderer;
  size_t pages = 0;
  bool finished = false;
};

namespace {

// Cairo hands over the file's bytes here. After one failure nothing more is written, so no later
// part can follow a gap.
cairo_status_t writeOut(void* closure, const unsigned char* data, unsigned int length) {
  auto* s = static_cast<PdfWriter::State*>(closure);
  if (s->writeErrno) return CAIRO_STATUS_WRITE_ERROR;
  if (std::fwrite(data, 1, length, s->out) != length) {
    // Falls back to EIO because 0 would read as no error.
    s->writeErrno = errno ? errno : EIO;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

PdfWriter::PdfWriter(const std::string& path, const RenderOptions& options) : s_(new State) {
  // The faces come before the file, so a font that cannot be loaded leaves an existing file at
  // `path` untouched.
  Faces* faces = facesFor(options.fontFamily, error_);
  if (!faces) return;
  if (path == "-") {
    s_->out = stdout;
  } else {
    s_->out = std::fopen(path.c_str(), "wb");
    if (!s_->out) {
      error_ = std::strerror(errno);
      return;
    }
    s_->ownFile = true;
    struct stat st {};
    s_->regularFile = fstat(fileno(s_->out), &st) == 0 && S_ISREG(st.st_mode);
  }
  s_->surface = cairo_pdf_surface_create_for_stream(writeOut, s_, options.pageWidth, options.pageHeight);
  if (cairo_surface_status(s_->surface) != CAIRO_STATUS_SUCCESS) {
    error_ = cairo_status_to_string(cairo_surface_status(s_->surface));
    return;
  }
  cairo_pdf_surface_set_metadata(s_->surface, CAIRO_PDF_METADATA_CREATE_DATE, options.createDate.c_str());
  cairo_pdf_surface_set_metadata(s_->surface, CAIRO_PDF_METADATA_MOD_DATE, options.createDate.c_str());
  cairo_pdf_surface_set_metadata(s_->surface, CAIRO_PDF_METADATA_CREATOR, "Quilpen");
  if (!options.title.empty())
    cairo_pdf_surface_set_metadata(s_->surface, CAIRO_PDF_METADATA_TITLE, options.title.c_str());
  s_->cr = cairo_create(s_->surface);
  cairo_set_source_rgb(s_->cr, 0, 0, 0);
  s_->renderer = std::make_unique<Renderer>(s_->cr, *faces, options);
}

// Closes what is still open, but an error found here reaches nobody; call finish() to learn the
// outcome.
PdfWriter::~PdfWriter() {
  if (!s_->finished) finish();
  delete s_;
}

bool PdfWriter::removable() const { return s_->regularFile; }

bool PdfWriter::page(const Page& page) {
  if (!ok()) return false;
  s_->renderer->page(page);
  ++s_->pages;
  if (s_->writeErrno) error_ = std::strerror(s_->writeErrno);
  else if (cairo_status(s_->cr) != CAIRO_STATUS_SUCCESS)
    error_ = cairo_status_to_string(cairo_status(s_->cr));
  return ok();
}

// Works after a constructor that stopped halfway, and a second call only repeats the result.
bool PdfWriter::finish() {
  if (s_->finished) return ok();
  s_->finished = true;
  if (s_->cr) {
    if (ok() && s_->pages == 0) cairo_show_page(s_->cr);
    cairo_status_t status = cairo_status(s_->cr);
    cairo_destroy(s_->cr);
    s_->renderer.reset();
    // This sends the rest of the PDF through writeOut(), so the file must still be open.
    cairo_surface_finish(s_->surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(s_->surface);
    if (ok() && status != CAIRO_STATUS_SUCCESS) error_ = cairo_status_to_string(status);
  }
  if (s_->surface) cairo_surface_destroy(s_->surface);
  s_->surface = nullptr;
  s_->cr = nullptr;
  if (s_->out) {
    if (std::fflush(s_->out) != 0 && !s_->writeErrno) s_->writeErrno = errno;
    // fclose() stands before the test of writeErrno so that the file is closed even after an
    // earlier error. Standard output is flushed above but left open.
    if (s_->ownFile && std::fclose(s_->out) != 0 && !s_->writeErrno) s_->writeErrno = errno;
    s_->out = nullptr;
  }
  if (s_->writeErrno) error_ = std::strerror(s_->writeErrno);
  return ok();
}

bool renderPdf(const PrintedPages& pages, const std::string& path, const RenderOptions& options,
               std::string& error) {
  PdfWriter writer(path, options);
  for (const Page& page : pages.pages)
    if (!writer.page(page)) break;
  // Called after a failed page as well, to close the file.
  bool ok = writer.finish();
  if (!ok) error = writer.error();
  return ok;
}

bool renderStreamToPdf(std::string_view bytes, const std::string& path, const RenderOptions& options,
                       std::string& error) {
  return renderPdf(interpret(bytes), path, options, error);
}

}  // namespace qp::pdf
