#pragma once
// A document's lines as the paragraphs a word processor holds. The editor
// breaks lines at the right margin, so the line breaks of a paragraph are
// not the writer's: a line ended only because the next word did not fit
// is joined to the next with one blank. Everything here is text alone.
#include <string>
#include <vector>

namespace qp::exporting {

// A stretch of a paragraph's text, italic or not.
struct Run {
  std::u32string text;
  bool italic = false;
  bool operator==(const Run&) const = default;
};

struct Paragraph {
  // An empty line is an empty paragraph (a writer's spacing).
  bool empty = false;
  // Centred between the margins (F6).
  bool centred = false;
  // The leading blanks of the first line: a first-line indent, in characters.
  int indent = 0;
  std::vector<Run> runs;
  bool operator==(const Paragraph&) const = default;
};

// Whether line `i` (from 0) of `lines` is the last of its paragraph, with
// the margins L and R (screen columns) the lines were written between: it
// is followed by an empty line or the document's end, by a line that starts
// with blanks (an indented or a centred line, which no wrap makes), or by a
// line whose first word would have fitted after it within the margins.
bool endsParagraph(const std::vector<std::u32string>& lines, size_t i, int L, int R);

// Whether line `i` stands centred as F6 leaves a line: its text starts
// after blanks, within a column of where F6 would put it, and the line is
// a paragraph of its own.
bool centredLine(const std::vector<std::u32string>& lines, size_t i, int L, int R);

// The paragraphs of a document. Empty lines at its end are left out. The
// italics are the bracketed runs of each line, as the printer formatter
// reads them; blanks at either end of a paragraph are dropped.
std::vector<Paragraph> paragraphsOf(const std::vector<std::u32string>& lines, int L, int R);

}  // namespace qp::exporting
