#pragma once
// A document's paragraphs in the forms word processors and publishers take:
// OpenDocument Text, Office Open XML, HTML, Markdown (CommonMark) and plain
// UTF-8 text. Every XML part is written by libxml2's text writer and the
// archives by minizip.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "print/export/Paragraphs.h"

namespace qp::exporting {

enum class Form { Odt, Docx, Html, Markdown, Text };

// The form a file name asks for by its extension (in any letter case).
std::optional<Form> formOf(std::string_view path);
// Whether the form is one file of text that standard output can take.
inline bool textForm(Form f) { return f == Form::Html || f == Form::Markdown || f == Form::Text; }

struct Page {
  bool letter = false;  // US Letter, else A4
  double widthInches() const { return letter ? 8.5 : 210 / 25.4; }
  double heightInches() const { return letter ? 11 : 297 / 25.4; }
};

struct Document {
  std::vector<Paragraph> paragraphs;
  std::string title;  // UTF-8
  Page page;
};

// The HTML, Markdown and text forms, whole.
std::string html(const Document& doc);
std::string markdown(const Document& doc);
std::string text(const Document& doc);

// One member of an archive: its name and bytes, stored or compressed.
struct Member {
  std::string name, bytes;
  bool stored = false;
};
// The parts of the ODT and DOCX archives, in the order they are written.
std::vector<Member> odtParts(const Document& doc);
std::vector<Member> docxParts(const Document& doc);

// Writes an archive of `members` to `path` (a new file). False, with why in
// `error`, when it cannot.
bool writeArchive(const std::string& path, const std::vector<Member>& members, std::string& error);

}  // namespace qp::exporting
