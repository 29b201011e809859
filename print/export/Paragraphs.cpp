// The paragraph rule: where a paragraph's lines were broken by the wrap and
// where by the writer.
#include "print/export/Paragraphs.h"

#include <cstdlib>

#include "editor/lineBreak.h"
#include "print/Brackets.h"

namespace qp::exporting {

namespace {

bool blank(char32_t c) { return c == U' '; }

// Leading blanks of a line.
int leadOf(const std::u32string& s) {
  size_t n = 0;
  while (n < s.size() && blank(s[n])) ++n;
  return static_cast<int>(n);
}

bool emptyLine(const std::u32string& s) { return rtrimLength(s) == 0; }

// The length of the first word of a line (its text up to the first blank
// after its leading blanks).
int firstWordLength(const std::u32string& s) {
  const size_t from = static_cast<size_t>(leadOf(s));
  size_t to = from;
  while (to < s.size() && !blank(s[to])) ++to;
  return static_cast<int>(to - from);
}

// Where F6 puts a text of `len` characters, as blanks before it:
// (L + R - len + 1) / 2 as a column, a half going to the even neighbour.
long long centredLead(int L, int R, int len) {
  const long long twice = static_cast<long long>(L) + R - len + 1;
  long long column = twice >= 0 ? twice / 2 : -((-twice + 1) / 2);  // rounded down
  if (twice % 2 != 0 && column % 2 != 0) ++column;
  return column - L;
}

// The runs of one line: its bracketed pieces, italic and not.
void appendLineRuns(const std::u32string& line, std::vector<Run>& runs) {
  auto add = [&runs](const std::u32string& text, bool italic) {
    if (text.empty()) return;
    if (!runs.empty() && runs.back().italic == italic) runs.back().text += text;
    else runs.push_back({text, italic});
  };
  if (!holdsBracket(line)) {
    add(line, false);
    return;
  }
  const BracketPieces pc = bracketPieces(line, rtrimLength(line));
  add(pc.lead, false);
  add(pc.firstRun, true);
  add(pc.middle, false);
  add(pc.secondRun, true);
  add(pc.tail, false);
}

// Blanks dropped from the front of the first run and the end of the last,
// and runs left empty by that dropped too.
void trimRuns(std::vector<Run>& runs) {
  while (!runs.empty()) {
    std::u32string& t = runs.front().text;
    t.erase(0, t.find_first_not_of(U' ') == std::u32string::npos ? t.size() : t.find_first_not_of(U' '));
    if (!t.empty()) break;
    runs.erase(runs.begin());
  }
  while (!runs.empty()) {
    std::u32string& t = runs.back().text;
    t.resize(static_cast<size_t>(rtrimLength(t)));
    if (!t.empty()) break;
    runs.pop_back();
  }
}

}  // namespace

bool endsParagraph(const std::vector<std::u32string>& lines, size_t i, int L, int R) {
  if (i + 1 >= lines.size()) return true;
  const std::u32string& next = lines[i + 1];
  if (emptyLine(next) || leadOf(next) > 0) return true;
  const long long width = static_cast<long long>(R) - L + 1;
  return static_cast<long long>(rtrimLength(lines[i])) + 1 + firstWordLength(next) <= width;
}

bool centredLine(const std::vector<std::u32string>& lines, size_t i, int L, int R) {
  const std::u32string& line = lines[i];
  const int lead = leadOf(line);
  if (lead == 0 || emptyLine(line)) return false;
  const int len = rtrimLength(line) - lead;
  return std::llabs(lead - centredLead(L, R, len)) <= 1 && endsParagraph(lines, i, L, R);
}

std::vector<Paragraph> paragraphsOf(const std::vector<std::u32string>& lines, int L, int R) {
  size_t count = lines.size();
  while (count > 0 && emptyLine(lines[count - 1])) --count;
  std::vector<Paragraph> out;
  for (size_t i = 0; i < count; ++i) {
    Paragraph para;
    if (emptyLine(lines[i])) {
      para.empty = true;
      out.push_back(std::move(para));
      continue;
    }
    para.centred = centredLine(lines, i, L, R);
    if (!para.centred) para.indent = leadOf(lines[i]);
    for (;; ++i) {
      if (!para.runs.empty()) appendLineRuns(U" ", para.runs);
      std::vector<Run> line;
      appendLineRuns(lines[i], line);
      trimRuns(line);
      for (Run& r : line) {
        if (!para.runs.empty() && para.runs.back().italic == r.italic) para.runs.back().text += r.text;
        else para.runs.push_back(std::move(r));
      }
      if (endsParagraph(lines, i, L, R)) break;
    }
    out.push_back(std::move(para));
  }
  return out;
}

}  // namespace qp::exporting
