// The export forms. The XML of every form is written by libxml2's text
// writer, which escapes the text and keeps it UTF-8; the archives are
// written by minizip.
#include "print/export/Export.h"

#include <libxml/xmlwriter.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "console/Utf8.h"

namespace qp::exporting {

namespace {

// A character that XML 1.0 cannot hold (controls, lone surrogates, the two
// non-characters at the end of the plane) becomes U+FFFD; a tab is a blank,
// as on the screen.
std::string xmlText(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  // Four bytes hold the longest UTF-8 sequence. The buffer gets no terminator, so the count
  // encodeUtf8 returns decides how much of it is appended.
  char buf[4];
  for (char32_t c : text) {
    if (c == U'\t') c = U' ';
    // The tab is already a blank by now, so it needs no place in this list. A null character fails
    // the test too and becomes U+FFFD, which matters because the text later goes to libxml2 as a C
    // string and would end at the null.
    const bool allowed = c == U'\n' || c == U'\r' || (c >= 0x20 && c < 0xD800) ||
                         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
    if (!allowed) c = 0xFFFD;
    out.append(buf, static_cast<size_t>(encodeUtf8(c, buf)));
  }
  return out;
}

// libxml2 takes its UTF-8 as unsigned characters. This changes the pointer's type and copies
// nothing, so the string has to outlive the call it is passed to.
const xmlChar* x(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
const xmlChar* x(const std::string& s) { return x(s.c_str()); }

// One XML document, built in memory.
class Xml {
 public:
  // The writer is created on the buffer, so buffer_ must be initialised first; the order of the
  // two members below sees to that. HTML passes false, since its text begins with the doctype and
  // not with an XML declaration.
  explicit Xml(bool declaration = true) : buffer_(xmlBufferCreate()), w_(xmlNewTextWriterMemory(buffer_, 0)) {
    if (declaration) xmlTextWriterStartDocument(w_, "1.0", "UTF-8", "yes");
  }
  // The writer goes before the buffer because freeing it flushes what it still holds into that
  // buffer. After finish() the writer is already null and the buffer alone is left to free.
  ~Xml() {
    if (w_) xmlFreeTextWriter(w_);
    xmlBufferFree(buffer_);
  }
  // Both members are raw owning pointers: a copy would free them a second time.
  Xml(const Xml&) = delete;
  Xml& operator=(const Xml&) = delete;

  // The writer keeps the stack of open elements, and each call returns the object so that a chain
  // reads like the nesting it writes. Attributes must follow open() directly, before any text or
  // child, while the start tag is still unfinished.
  Xml& open(const char* name) {
    xmlTextWriterStartElement(w_, x(name));
    return *this;
  }
  Xml& attr(const char* name, const std::string& value) {
    xmlTextWriterWriteAttribute(w_, x(name), x(value));
    return *this;
  }
  // The writer escapes markup characters here, so callers pass plain text. Document text goes
  // through xmlText first, since escaping does not make a forbidden control character legal.
  Xml& text(const std::string& utf8) {
    xmlTextWriterWriteString(w_, x(utf8));
    return *this;
  }
  // Closes the innermost element: empty as <e/> where it holds nothing.
  Xml& close() {
    xmlTextWriterEndElement(w_);
    return *this;
  }
  // Closes it with an end tag always (HTML has no empty paragraphs).
  Xml& closeFull() {
    xmlTextWriterFullEndElement(w_);
    return *this;
  }
  // It closes with a full end tag, so an empty title is still written as a start and an end tag.
  Xml& element(const char* name, const std::string& utf8) { return open(name).text(utf8).closeFull(); }
  // With no public id, system id or subset this comes out as the short HTML doctype.
  Xml& doctype(const char* name) {
    xmlTextWriterWriteDTD(w_, x(name), nullptr, nullptr, nullptr);
    return *this;
  }

  // Ends the document, closing any element still open, and copies the bytes out before the
  // destructor frees the buffer. It can be called once, as the last call on the object: the writer
  // is null afterwards.
  std::string finish() {
    xmlTextWriterEndDocument(w_);
    xmlFreeTextWriter(w_);  // flushes into the buffer
    w_ = nullptr;
    return {reinterpret_cast<const char*>(xmlBufferContent(buffer_)),
            static_cast<size_t>(xmlBufferLength(buffer_))};
  }

 private:
  xmlBufferPtr buffer_;
  xmlTextWriterPtr w_;
};

// Four decimals with the trailing zeros cut: 0.5 prints as "0.5000" and becomes "0.5"; 10 prints
// as "10.0000", is cut to "10." and then loses its point. The point stops the cutting, so the zero
// of the 10 itself is kept.
std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// A first-line indent: the printed page's ten characters an inch.
std::string indentInches(int chars) { return number(chars / 10.0) + "in"; }

// The two literals are joined at compile time, so QUILPEN_VERSION has to be defined as a quoted
// string.
constexpr const char* Generator = "Quilpen/" QUILPEN_VERSION;

// ------------------------------------------------------------------ ODT --

namespace ns {
// These names identify the vocabularies and are compared character by character by readers; they
// are not addresses to tidy or update.
constexpr const char* office = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr const char* style = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
constexpr const char* text = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr const char* fo = "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0";
constexpr const char* meta = "urn:oasis:names:tc:opendocument:xmlns:meta:1.0";
constexpr const char* dc = "http://purl.org/dc/elements/1.1/";
constexpr const char* manifest = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";
constexpr const char* w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* rels = "http://schemas.openxmlformats.org/package/2006/relationships";
}  // namespace ns

constexpr const char* OdtVersion = "1.2";

// A run's text in ODF, where a run of blanks counts as one unless spelt out
// with <text:s>: the first blank as itself, the rest counted. `afterBlank`
// carries over from run to run.
void odtText(Xml& xml, std::u32string_view t, bool& afterBlank) {
  // Gathers text up to the next counted blanks. It has to be written out before the text:s
  // element, or the blanks would land ahead of the words they follow.
  std::u32string pending;
  size_t i = 0;
  while (i < t.size()) {
    if (t[i] != U' ') {
      pending += t[i++];
      afterBlank = false;
      continue;
    }
    size_t n = 0;
    while (i < t.size() && t[i] == U' ') ++i, ++n;
    // One blank may stand as itself if no blank came just before it. "a", three blanks and "b"
    // give "a" with one blank, a text:s counting 2, then "b". If one run ends in a blank and the
    // next begins with one, the second is spelt out, since the reader would merge the two across
    // the span.
    if (!afterBlank) {
      pending += U' ';
      --n;
    }
    // A single blank leaves nothing to count and stays in the pending text. The count attribute is
    // left out for one blank, which is its default.
    if (n > 0) {
      xml.text(xmlText(pending));
      pending.clear();
      xml.open("text:s");
      if (n > 1) xml.attr("text:c", std::to_string(n));
      xml.close();
    }
    afterBlank = true;
  }
  if (!pending.empty()) xml.text(xmlText(pending));
}

// Goes through the paragraphs twice: first to collect the indents, since their styles must be
// declared ahead of the body, then to write the text that refers to them by name.
std::string odtContent(const Document& doc) {
  // An automatic paragraph style for each first-line indent in use.
  std::map<int, std::string> indents;
  // Names are given in order of first appearance: indents 5, 3, 5 make P1 for 5 and P2 for 3. The
  // map then writes them sorted by indent, which does no harm as they are found by name.
  for (const Paragraph& p : doc.paragraphs)
    if (p.indent > 0 && !indents.contains(p.indent))
      indents.emplace(p.indent, "P" + std::to_string(indents.size() + 1));

  Xml xml;
  xml.open("office:document-content")
      .attr("xmlns:office", ns::office)
      .attr("xmlns:style", ns::style)
      .attr("xmlns:text", ns::text)
      .attr("xmlns:fo", ns::fo)
      .attr("office:version", OdtVersion);
  xml.open("office:automatic-styles");
  // T1 is the name the italic spans below ask for. The slant is set three times because ODF keeps
  // separate font properties for Western, Asian and complex scripts.
  xml.open("style:style").attr("style:name", "T1").attr("style:family", "text");
  xml.open("style:text-properties")
      .attr("fo:font-style", "italic")
      .attr("style:font-style-asian", "italic")
      .attr("style:font-style-complex", "italic")
      .close();
  xml.close();
  // The parent style is defined in odtStyles, in another member of the archive; the two names must
  // stay the same.
  for (const auto& [chars, name] : indents) {
    xml.open("style:style")
        .attr("style:name", name)
        .attr("style:family", "paragraph")
        .attr("style:parent-style-name", "Text_20_body");
    xml.open("style:paragraph-properties").attr("fo:text-indent", indentInches(chars)).close();
    xml.close();
  }
  xml.close();
  xml.open("office:body").open("office:text");
  for (const Paragraph& p : doc.paragraphs) {
    // Centring wins over an indent here. The lookup finds its entry because the first pass stored
    // each indent above 0; a missing one would be inserted with an empty name.
    const std::string style = p.centred ? "Centred" : p.indent > 0 ? indents[p.indent] : "Text_20_body";
    xml.open("text:p").attr("text:style-name", style);
    bool afterBlank = true;  // blanks at a paragraph's start are dropped
    for (const Run& r : p.runs) {
      if (r.italic) xml.open("text:span").attr("text:style-name", "T1");
      odtText(xml, r.text, afterBlank);
      if (r.italic) xml.closeFull();
    }
    // A paragraph without runs becomes an empty element, which keeps the writer's empty line.
    xml.close();
  }
  xml.close().close().close();
  return xml.finish();
}

// Holds the named styles that the content refers to and the page itself. "Text_20_body" is the
// encoded form of a name with a blank, so its display name is given separately.
std::string odtStyles(const Document& doc) {
  Xml xml;
  xml.open("office:document-styles")
      .attr("xmlns:office", ns::office)
      .attr("xmlns:style", ns::style)
      .attr("xmlns:text", ns::text)
      .attr("xmlns:fo", ns::fo)
      .attr("office:version", OdtVersion);
  xml.open("office:styles");
  xml.open("style:style")
      .attr("style:name", "Standard")
      .attr("style:family", "paragraph")
      .attr("style:class", "text")
      .close();
  // The body text: the font is the word processor's own, for the user to
  // change in one place. No space between paragraphs: the writer's empty
  // lines are the spacing.
  xml.open("style:style")
      .attr("style:name", "Text_20_body")
      .attr("style:display-name", "Text Body")
      .attr("style:family", "paragraph")
      .attr("style:parent-style-name", "Standard")
      .attr("style:class", "text");
  xml.open("style:paragraph-properties").attr("fo:margin-top", "0in").attr("fo:margin-bottom", "0in").close();
  xml.close();
  // Inherits the zero margins of the body text and changes the alignment alone.
  xml.open("style:style")
      .attr("style:name", "Centred")
      .attr("style:family", "paragraph")
      .attr("style:parent-style-name", "Text_20_body")
      .attr("style:class", "text");
  xml.open("style:paragraph-properties").attr("fo:text-align", "center").close();
  xml.close();
  xml.close();
  xml.open("office:automatic-styles");
  // The layout is tied to the pages through the master page below, which names pm1; renaming one
  // means renaming the other.
  xml.open("style:page-layout").attr("style:name", "pm1");
  xml.open("style:page-layout-properties")
      .attr("fo:page-width", number(doc.page.widthInches()) + "in")
      .attr("fo:page-height", number(doc.page.heightInches()) + "in")
      .attr("style:print-orientation", "portrait")
      .attr("fo:margin-top", "1in")
      .attr("fo:margin-bottom", "1in")
      .attr("fo:margin-left", "1in")
      .attr("fo:margin-right", "1in")
      .close();
  // Closes the page layout and the automatic styles around it; the properties element was closed
  // by its own chain.
  xml.close().close();
  xml.open("office:master-styles");
  xml.open("style:master-page").attr("style:name", "Standard").attr("style:page-layout-name", "pm1").close();
  xml.close();
  xml.close();
  return xml.finish();
}

std::string odtMeta(const Document& doc) {
  Xml xml;
  xml.open("office:document-meta")
      .attr("xmlns:office", ns::office)
      .attr("xmlns:meta", ns::meta)
      .attr("xmlns:dc", ns::dc)
      .attr("office:version", OdtVersion);
  xml.open("office:meta");
  xml.element("meta:generator", Generator);
  // The title is UTF-8, so it is decoded for xmlText, which works on code points and encodes it
  // again.
  xml.element("dc:title", xmlText(fromUtf8(doc.title)));
  xml.close().close();
  return xml.finish();
}

// Lists the package and its XML parts. A part added to odtParts needs an entry here as well; the
// mimetype member and the manifest itself are not listed.
std::string odtManifest() {
  Xml xml;
  xml.open("manifest:manifest").attr("xmlns:manifest", ns::manifest).attr("manifest:version", OdtVersion);
  xml.open("manifest:file-entry")
      .attr("manifest:full-path", "/")
      .attr("manifest:version", OdtVersion)
      .attr("manifest:media-type", "application/vnd.oasis.opendocument.text")
      .close();
  for (const char* part : {"content.xml", "styles.xml", "meta.xml"})
    xml.open("manifest:file-entry")
        .attr("manifest:full-path", part)
        .attr("manifest:media-type", "text/xml")
        .close();
  xml.close();
  return xml.finish();
}

// ----------------------------------------------------------------- DOCX --

std::string docxDocument(const Document& doc) {
  Xml xml;
  xml.open("w:document").attr("xmlns:w", ns::w).open("w:body");
  for (const Paragraph& p : doc.paragraphs) {
    xml.open("w:p");
    // The properties must be the first child of the paragraph, with the style ahead of the indent,
    // as the schema orders them. They are left out when there is nothing to say.
    if (p.centred || p.indent > 0) {
      xml.open("w:pPr");
      if (p.centred) xml.open("w:pStyle").attr("w:val", "Centred").close();
      // In twentieths of a point an inch is 1440, so one of ten characters an inch is 144: an
      // indent of 5 gives 720, half an inch. Unlike the ODT form, a centred paragraph keeps its
      // indent too.
      if (p.indent > 0) xml.open("w:ind").attr("w:firstLine", std::to_string(p.indent * 144)).close();
      xml.close();
    }
    for (const Run& r : p.runs) {
      xml.open("w:r");
      if (r.italic) xml.open("w:rPr").open("w:i").close().close();
      // Without the preserve attribute a reader may drop blanks at the ends of a run, and words on
      // either side of an italic run would join.
      xml.open("w:t").attr("xml:space", "preserve").text(xmlText(r.text)).closeFull();
      xml.close();
    }
    xml.close();
  }
  // The page in twentieths of a point, one-inch margins.
  const int width = doc.page.letter ? 12240 : 11906, height = doc.page.letter ? 15840 : 16838;
  // The section properties close the body and must come after the last paragraph. Letter is 8.5 by
  // 11 inches, so 8.5 x 1440 = 12240 and 11 x 1440 = 15840; A4's 210 by 297 mm round to 11906 and
  // 16838.
  xml.open("w:sectPr");
  xml.open("w:pgSz").attr("w:w", std::to_string(width)).attr("w:h", std::to_string(height)).close();
  xml.open("w:pgMar")
      .attr("w:top", "1440")
      .attr("w:right", "1440")
      .attr("w:bottom", "1440")
      .attr("w:left", "1440")
      .attr("w:header", "720")
      .attr("w:footer", "720")
      .attr("w:gutter", "0")
      .close();
  xml.close();
  xml.close().close();
  return xml.finish();
}

std::string docxStyles() {
  Xml xml;
  xml.open("w:styles").attr("xmlns:w", ns::w);
  // No space between paragraphs (the writer's empty lines are the spacing),
  // single lines; the font is the word processor's own.
  xml.open("w:docDefaults").open("w:pPrDefault").open("w:pPr");
  // Under the "auto" rule the line value counts in 240ths of a line, so 240 is single spacing.
  xml.open("w:spacing")
      .attr("w:before", "0")
      .attr("w:after", "0")
      .attr("w:line", "240")
      .attr("w:lineRule", "auto");
  xml.close().close().close().close();
  // Being the default, Normal applies to the paragraphs that docxDocument writes without a style.
  xml.open("w:style").attr("w:type", "paragraph").attr("w:default", "1").attr("w:styleId", "Normal");
  xml.open("w:name").attr("w:val", "Normal").close();
  xml.open("w:qFormat").close();
  xml.close();
  // The style id is what docxDocument puts in a centred paragraph; the name below is what the user
  // sees.
  xml.open("w:style").attr("w:type", "paragraph").attr("w:styleId", "Centred");
  xml.open("w:name").attr("w:val", "Centred").close();
  xml.open("w:basedOn").attr("w:val", "Normal").close();
  xml.open("w:qFormat").close();
  xml.open("w:pPr").open("w:jc").attr("w:val", "center").close().close();
  xml.close();
  xml.close();
  return xml.finish();
}

std::string docxCore(const Document& doc) {
  Xml xml;
  xml.open("cp:coreProperties")
      .attr("xmlns:cp", "http://schemas.openxmlformats.org/package/2006/metadata/core-properties")
      .attr("xmlns:dc", ns::dc)
      .attr("xmlns:dcterms", "http://purl.org/dc/terms/")
      .attr("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
  xml.element("dc:title", xmlText(fromUtf8(doc.title)));
  xml.close();
  return xml.finish();
}

// Gives each part its type: by extension for the general case, by full name for the parts that
// need a more exact one. Without its override a part would count as plain XML.
std::string docxContentTypes() {
  Xml xml;
  xml.open("Types").attr("xmlns", "http://schemas.openxmlformats.org/package/2006/content-types");
  xml.open("Default")
      .attr("Extension", "rels")
      .attr("ContentType", "application/vnd.openxmlformats-package.relationships+xml")
      .close();
  xml.open("Default").attr("Extension", "xml").attr("ContentType", "application/xml").close();
  // Part names start with a slash here, while the members in docxParts have none; apart from that
  // they must match.
  const std::pair<const char*, const char*> parts[] = {
      {"/word/document.xml",
       "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"},
      {"/word/styles.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"},
      {"/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml"},
  };
  for (const auto& [name, type] : parts)
    xml.open("Override").attr("PartName", name).attr("ContentType", type).close();
  xml.close();
  return xml.finish();
}

// Writes one relationships part, numbering the entries rId1, rId2 and so on in the order given. A
// target is relative to the folder of the part it belongs to: "word/document.xml" from the package
// root, but plain "styles.xml" from the document inside word.
std::string relationships(const std::vector<std::pair<std::string, std::string>>& typeAndTarget) {
  Xml xml;
  xml.open("Relationships").attr("xmlns", ns::rels);
  int id = 0;
  for (const auto& [type, target] : typeAndTarget)
    xml.open("Relationship")
        .attr("Id", "rId" + std::to_string(++id))
        .attr("Type", type)
        .attr("Target", target)
        .close();
  xml.close();
  return xml.finish();
}

// ----------------------------------------------------------- Markdown --

// Characters with a meaning in CommonMark (and in the Markdown that pandoc
// reads) anywhere in a line: written with a backslash, which CommonMark
// allows before any ASCII punctuation.
bool specialAnywhere(char32_t c) {
  return std::u32string_view(U"\\`*_[]<>&|~^$@").find(c) != std::u32string_view::npos;
}

// A paragraph's first word that a reader would take for a list item, a
// heading, a quotation, a rule or a definition: its marking character escaped.
std::u32string escapeStart(const std::u32string& word) {
  if (word.empty()) return word;
  // The word arrives already escaped by markdownEscaped, so marks such as the asterisk and the
  // greater-than sign are dealt with. These characters matter at the start of a block and would
  // only clutter the text elsewhere.
  if (std::u32string_view(U"#-+=:%").find(word[0]) != std::u32string_view::npos) return U"\\" + word;
  // "1." "12)" "A." "iv)" "(a)": numbered and lettered lists.
  size_t i = word[0] == U'(' ? 1 : 0;
  size_t j = i;
  while (j < word.size() && ((word[j] >= U'0' && word[j] <= U'9') || (word[j] >= U'a' && word[j] <= U'z') ||
                             (word[j] >= U'A' && word[j] <= U'Z')))
    ++j;
  // The mark must end the word: "e.g." stops at its first point with more to follow and is left
  // alone. "1." becomes "1\." and "(a)" becomes "\(a\)". An ordinary word such as "Yes." is caught
  // as well, which does no harm, as the backslash is not shown.
  if (j > i && j + 1 == word.size() && (word[j] == U'.' || word[j] == U')')) {
    std::u32string out = word;
    // The later position goes first: a backslash put at the front would shift j by one.
    out.insert(j, U"\\");
    if (i == 1) out.insert(0, U"\\");
    return out;
  }
  return word;
}

std::u32string markdownEscaped(std::u32string_view t) {
  std::u32string out;
  for (char32_t c : t) {
    if (c == U'\t') c = U' ';
    if (specialAnywhere(c)) out += U'\\';
    out += c;
  }
  return out;
}

std::string markdownParagraph(const Paragraph& p) {
  std::u32string out;
  for (size_t i = 0; i < p.runs.size(); ++i) {
    const std::u32string& t = p.runs[i].text;
    if (!p.runs[i].italic) {
      std::u32string escaped = markdownEscaped(t);
      // Only the paragraph's first run can open a block, so later runs skip this step.
      if (i == 0) {
        // The first word, as a block's start is read.
        const size_t end = std::min(escaped.find(U' '), escaped.size());
        escaped = escapeStart(escaped.substr(0, end)) + escaped.substr(end);
      }
      out += escaped;
      continue;
    }
    // Emphasis marks hug the text: blanks at the run's ends stand outside.
    const size_t b = t.find_first_not_of(U' ');
    // A run of blanks alone has nothing to emphasise, and asterisks around blanks would show as
    // asterisks, so the blanks go out bare.
    if (b == std::u32string::npos) {
      out += t;
      continue;
    }
    const size_t e = t.find_last_not_of(U' ');
    // The italic run " big cat " has b = 1 and e = 7, so it becomes a blank, "*big cat*" and a
    // blank. For a run without blanks at its end, e + 1 equals its size, where substr still gives
    // an empty string.
    out += t.substr(0, b) + U"*" + markdownEscaped(t.substr(b, e - b + 1)) + U"*" + t.substr(e + 1);
  }
  return toUtf8(out);
}

}  // namespace

std::optional<Form> formOf(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A point in a folder's name is no extension: "notes.d/letter" has its last point before the
  // last slash and so has no form.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::nullopt;
  std::string ext(path.substr(dot + 1));
  // Lowers the ASCII capitals without regard to the locale, so "DOCX" and "docx" are the same
  // form.
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (ext == "odt") return Form::Odt;
  if (ext == "docx") return Form::Docx;
  if (ext == "html" || ext == "htm") return Form::Html;
  if (ext == "md") return Form::Markdown;
  if (ext == "txt") return Form::Text;
  return std::nullopt;
}

// Written by the XML writer, so the page is well-formed XML as well as HTML. The style sheet
// passes through the same escaping: an ampersand or angle bracket added to it would come out as an
// entity, which HTML does not decode inside a style element.
std::string html(const Document& doc) {
  Xml xml(false);
  xml.doctype("html");
  xml.open("html").attr("xmlns", "http://www.w3.org/1999/xhtml");
  xml.open("head");
  xml.open("meta").attr("charset", "utf-8").close();
  xml.open("meta").attr("name", "generator").attr("content", Generator).close();
  xml.element("title", xmlText(fromUtf8(doc.title)));
  // The reader's own font; the page of the printed form; the writer's empty
  // lines are the spacing.
  xml.element("style", std::string("@page { size: ") + (doc.page.letter ? "letter" : "A4") +
                           "; margin: 1in }\np { margin: 0 }\n.centred { text-align: center }\n");
  xml.closeFull();
  xml.open("body");
  for (const Paragraph& p : doc.paragraphs) {
    if (p.centred) xml.open("div").attr("class", "centred");
    xml.open("p");
    if (p.indent > 0) xml.attr("style", "text-indent: " + indentInches(p.indent));
    // With its margins at 0 a paragraph without content would have no height; the line break keeps
    // the empty line visible.
    if (p.empty) xml.open("br").close();
    for (const Run& r : p.runs) {
      if (r.italic) xml.open("em");
      xml.text(xmlText(r.text));
      if (r.italic) xml.closeFull();
    }
    // An end tag is required even when the paragraph is empty, since an HTML reader ignores the
    // XML short form and would leave it open.
    xml.closeFull();
    if (p.centred) xml.closeFull();
  }
  xml.closeFull().closeFull();
  return xml.finish() + "\n";
}

std::string markdown(const Document& doc) {
  std::string out;
  for (const Paragraph& p : doc.paragraphs) {
    if (p.empty) continue;  // paragraphs stand apart in any case
    // Each paragraph ends its own line, so one more line end makes the blank line that separates
    // two blocks. Nothing is added before the first one written.
    if (!out.empty()) out += "\n";
    // A centred paragraph in an HTML block, which CommonMark readers keep.
    if (p.centred) out += "<div align=\"center\">\n\n";
    out += markdownParagraph(p) + "\n";
    // The blank lines inside the div end the HTML block, so that the paragraph between them is
    // read as Markdown and its emphasis works.
    if (p.centred) out += "\n</div>\n";
  }
  return out;
}

// One line for each paragraph, an empty one included. The runs are joined as they are, without
// marks for italics, centring or indents.
std::string text(const Document& doc) {
  std::string out;
  for (const Paragraph& p : doc.paragraphs) {
    for (const Run& r : p.runs) out += toUtf8(r.text);
    out += '\n';
  }
  return out;
}

// ODF wants the mimetype member first and uncompressed, so that the type can be read at a fixed
// place near the start of the file. writeArchive keeps the order of this list.
std::vector<Member> odtParts(const Document& doc) {
  return {{"mimetype", "application/vnd.oasis.opendocument.text", true},
          {"META-INF/manifest.xml", odtManifest()},
          {"content.xml", odtContent(doc)},
          {"styles.xml", odtStyles(doc)},
          {"meta.xml", odtMeta(doc)}};
}

// The names here are repeated in docxContentTypes and in the relationship targets; a part that is
// renamed or added has to be changed in those places too.
std::vector<Member> docxParts(const Document& doc) {
  const std::string officeDocument = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  return {
      {"[Content_Types].xml", docxContentTypes()},
      {"_rels/.rels",
       relationships(
           {{officeDocument + "officeDocument", "word/document.xml"},
            {"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
             "docProps/core.xml"}})},
      {"word/_rels/document.xml.rels", relationships({{officeDocument + "styles", "styles.xml"}})},
      {"word/document.xml", docxDocument(doc)},
      {"word/styles.xml", docxStyles()},
      {"docProps/core.xml", docxCore(doc)},
  };
}

// Writes the members in the order given. On failure it returns false with the system's message in
// error; on success error is left as it was.
bool writeArchive(const std::string& path, const std::vector<Member>& members, std::string& error) {
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zf) {
    // The library can fail without setting errno, and error number 0 would read as success, so a
    // general I/O error stands in for it.
    error = std::strerror(errno ? errno : EIO);
    return false;
  }
  bool ok = true;
  for (const Member& m : members) {
    // The braces zero the remaining fields, and month 0 is January, so the date needs just the day
    // and the year.
    zip_fileinfo info{};
    info.tmz_date.tm_mday = 1;  // the same bytes for the same document: 1 January 1980
    info.tmz_date.tm_year = 1980;
    const int method = m.stored ? 0 : Z_DEFLATED;
    const int level = m.stored ? 0 : Z_DEFAULT_COMPRESSION;
    // The three calls run in this order and the first to fail stops the chain. The length passed
    // to the write call is an unsigned int, so a member has to fit in one.
    if (zipOpenNewFileInZip64(zf, m.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, level, 0) !=
            ZIP_OK ||
        zipWriteInFileInZip(zf, m.bytes.data(), static_cast<unsigned>(m.bytes.size())) != ZIP_OK ||
        zipCloseFileInZip(zf) != ZIP_OK) {
      ok = false;
      break;
    }
  }
  // Closed after a failure too, since this releases the handle. On the good path it writes the
  // central directory, without which the archive cannot be read, so its own failure counts as
  // well.
  if (zipClose(zf, nullptr) != ZIP_OK) ok = false;
  if (!ok) error = std::strerror(errno ? errno : EIO);
  return ok;
}

}  // namespace qp::exporting
