// Whole-line operations: Enter (split), F8 erase and Alt+U restore, Alt+K
// copy and Alt+P put, F6 centre, Alt+L letter case; and the moves of the line
// table the other editing operations share.
#include <algorithm>
#include <optional>
#include <vector>

#include "editor/Editor.h"

namespace qp {

// ---- the line table

void openLinesBelow(Program& p, int c, int n) {
  for (int i = p.lineCount + 1; i >= c + 1; --i) {
    p.lines.move(i, i + n);  // moved, not copied: a line may be long
    p.lineLength.move(i, i + n);
    p.lineEnd.move(i, i + n);
  }
  for (int i = c + 1; i <= c + n; ++i) {
    p.lines.edit(i).clear();
    refreshLine(p, i);
  }
}

void closeLine(Program& p, int c) {
  // Line c always takes the line below, even when it lies beyond the
  // document, so a removed line never stays behind as a copy.
  const int last = std::max(c, p.lineCount);
  for (int i = c; i <= last; ++i) {
    p.lines.move(i + 1, i);
    p.lineLength.move(i + 1, i);
    p.lineEnd.move(i + 1, i);
  }
  refreshLine(p, last + 1);  // the slot the last line left
}

namespace {

// The column just after a text written from column L, kept on the screen.
int columnAfter(const Program& p, const Line& text) {
  return std::min(screenCol(p, static_cast<int>(text.size()) + 1), 80);
}

// The text position under the cursor.
int cursorPos(const Program& p) { return std::max(1, textPos(p, p.cursorCol)); }

// F6 and F8 also act while a notice has the viewport down to row 25 (or the
// F4 prompt to row 1): they need the text rows for as long as they run.
struct TextRows {
  Program& p;
  int top, bottom;
  bool changed;
  explicit TextRows(Program& prog)
      : p(prog),
        top(prog.con.viewTop()),
        bottom(prog.con.viewBottom()),
        changed(top > EditTop || bottom < EditBottom) {
    if (changed) p.con.setViewport(EditTop, EditBottom);
  }
  ~TextRows() {
    if (changed) p.con.setViewport(top, bottom);
  }
};

// The line an insertion of Alt+U or Alt+P puts in place of line c, with the
// cursor at text position pos. At the left margin (or in the blanks in front
// of the text) the whole line moves down under the inserted one. Further
// right, the text left of the cursor stays where it is: the inserted line
// goes below it, and the text from the cursor on, when there is any, below
// that.
struct Insertion {
  std::vector<std::u32string> block;  // replaces line c
  int insertedAt = 0;                 // index in block of the inserted line
};

Insertion planInsertion(Program& p, int c, int pos, const std::u32string& text) {
  const std::u32string line = p.lines.at(c).str();
  std::u32string head = left(p, line, pos - 1);
  std::u32string tail = mid(p, line, pos);
  if (rtrimLength(head) == 0) return {{text, line}, 0};
  if (rtrimLength(tail) == 0) return {{line, text}, 1};
  return {{head, text, tail}, 1};
}

void applyInsertion(Program& p, int c, const Insertion& ins) {
  const int extra = static_cast<int>(ins.block.size()) - 1;
  openLinesBelow(p, c, extra);
  for (int k = 0; k <= extra; ++k) {
    p.lines.set(c + k, ins.block[static_cast<size_t>(k)]);
    refreshLine(p, c + k);
  }
}

}  // namespace

// ---- Enter

void splitLine(Program& p) {
  Console& con = p.con;
  const int L = p.leftMargin;
  const int c = p.currentLine, r = p.cursorRow, col = p.cursorCol;
  if (p.lineCount >= MaxLines || p.currentLine >= MaxLines) {
    showLineLimit(p);
    return;
  }
  if (c == p.lineCount && col >= p.lineEnd.at(c)) {
    p.lines.edit(c + 1).clear();
    setLineLength(p, c + 1, 0);
    ++p.lineCount;
    if (r < EditBottom) {
      con.locate(r + 1, L);
    } else {
      con.locate(EditBottom);
      con.write("", Ending::LineEnd);
      ++p.topLine;
      con.locate(EditBottom, L);
    }
    return;
  }

  const int pos = std::max(1, textPos(p, col));
  openLinesBelow(p, c, 1);
  const std::u32string line = p.lines.at(c).str();
  // Empty by where the cursor stood, not by what the parts hold: a part of
  // blanks is not empty.
  const bool leftEmpty = col <= L, rightEmpty = pos > static_cast<int>(line.size());
  p.lines.set(c + 1, mid(p, line, pos));
  p.lines.set(c, left(p, line, pos - 1));
  refreshLine(p, c);
  refreshLine(p, c + 1);
  ++p.lineCount;

  if (r == EditBottom) ++p.topLine;
  redrawScreen(p);

  if (r < EditBottom) {
    if (leftEmpty || rightEmpty) con.locate(r + 1, L, true);
    else con.locate(r, std::min(p.lineEnd.at(c) + 1, 80), true);
  } else if (p.lineEnd.at(c + 1) <= col) {
    con.locate(EditBottom - 1, std::min(p.lineEnd.at(c), 80), true);
  } else if (col != L) {
    con.locate(EditBottom - 1, std::min(p.lineEnd.at(c) + 1, 80), true);
  } else {
    con.locate(EditBottom - 1, L, true);
  }
}

// Alt+U and Alt+P put a line back at the cursor: the plan of where its text
// goes, then, when the document stays within the line limit, the insertion
// itself. Beyond the limit the line-limit message shows and nothing changes.
namespace {
std::optional<Insertion> insertWithinLimit(Program& p, int c, const std::u32string& text) {
  Insertion ins = planInsertion(p, c, cursorPos(p), text);
  if (p.lineCount + static_cast<int>(ins.block.size()) - 1 > MaxLines) {
    showLineLimit(p);
    return std::nullopt;
  }
  applyInsertion(p, c, ins);
  return ins;
}
}  // namespace

// ---- F8 and Alt+U

namespace {
// Line c, shown on row r, leaves the document: the rows from r down show
// the lines that move up, and the cursor stands at column L of row r.
void takeOutLine(Program& p, int c, int r) {
  Console& con = p.con;
  const int L = p.leftMargin;
  for (int row = r; row <= EditBottom; ++row) blankRow(p, row);
  closeLine(p, c);
  for (int row = r, i = c; row <= EditBottom && i <= LineSlots; ++row, ++i) {
    drawTextRow(p, row, p.lines.at(i));
    refreshLine(p, i);
  }
  if (p.lineCount > c) --p.lineCount;
  if (p.lineCount < c) p.lineCount = c;
  p.lineCount = std::max(1, p.lineCount);

  con.locate(r, L);
  settlePosition(p, r, L);
  refreshAllLines(p);
}
}  // namespace

void eraseLine(Program& p) {
  Console& con = p.con;
  TextRows rows(p);
  const int c = std::max(1, p.currentLine), r = std::clamp(p.cursorRow, EditTop, EditBottom);

  if (c == p.lineCount && p.lines.at(c).empty()) {
    int row = r > EditTop ? r - 1 : r;
    con.locate(row, std::clamp(p.cursorCol, 1, 80));
    p.lineCount = std::max(1, lineOnRow(p, row));
    settlePosition(p, row, con.cursorColumn());
    return;
  }

  p.erasedLine = p.lines.at(c).str();
  takeOutLine(p, c, r);
}

void restoreErasedLine(Program& p) {
  if (p.erasedLine.empty() || cannotStoreLine(p, p.erasedLine)) return;
  const int c = p.currentLine, r = p.cursorRow;
  std::optional<Insertion> ins = insertWithinLimit(p, c, p.erasedLine);
  if (!ins) return;
  p.lineCount += static_cast<int>(ins->block.size()) - 1;
  p.erasedLine.clear();

  if (r == EditBottom) ++p.topLine;
  redrawScreen(p);
  refreshAllLines(p);
  // The next key cycle puts the cursor at column L of the restored line (on
  // row 24 the view has moved up one row, and the row shows the line below).
  p.pendingMarginRow = std::min(r + ins->insertedAt, EditBottom);
}

// ---- Alt+K and Alt+P

void copyLine(Program& p) { p.copiedLine = p.lines.at(p.currentLine).str(); }

void putCopiedLine(Program& p) {
  Console& con = p.con;
  const int c = p.currentLine, r = p.cursorRow;
  if (p.lineCount >= MaxLines) {
    showLineLimit(p);
    return;
  }
  if (p.copiedLine.empty() || cannotStoreLine(p, p.copiedLine)) return;
  std::optional<Insertion> ins = insertWithinLimit(p, c, p.copiedLine);
  if (!ins) return;

  if (r == EditBottom) ++p.topLine;
  p.lineCount += static_cast<int>(ins->block.size()) - 1;
  // A new last line that is empty (the empty line the copy went in front of)
  // is not counted.
  if (p.lines.at(p.lineCount).empty() && p.lineCount > c + ins->insertedAt) --p.lineCount;
  redrawScreen(p);
  for (int i = std::max(1, p.topLine); i <= p.lineCount && i <= p.topLine + 22; ++i) refreshLine(p, i);

  const int at = c + ins->insertedAt;
  const int row = at - p.topLine + 2;
  drawTextRow(p, row, p.lines.at(at));
  con.locate(row, columnAfter(p, p.lines.at(at)), true);
  p.copiedLine.clear();
}

// ---- Ctrl+K and Ctrl+U

void cutLine(Program& p) {
  TextRows rows(p);
  const unsigned long taken = p.con.keysTaken();
  // Nothing but this key since the last Ctrl+K: the run goes on.
  p.cutGoesOn = p.cutKeysTaken != 0 && taken == p.cutKeysTaken + 1;
  p.cutKeysTaken = taken;
  if (!p.cutGoesOn) p.cutLines.clear();
  const int c = std::max(1, p.currentLine), r = std::clamp(p.cursorRow, EditTop, EditBottom);
  // The empty line the document ends in below the text is no line to take.
  if (c >= p.lineCount && p.lines.at(c).empty()) return;
  p.cutLines.push_back(p.lines.at(c).str());
  takeOutLine(p, c, r);
}

void putCutLines(Program& p) {
  Console& con = p.con;
  if (p.cutLines.empty()) return;
  for (const std::u32string& line : p.cutLines)
    if (cannotStoreLine(p, line)) return;
  const int n = static_cast<int>(p.cutLines.size());
  if (p.lineCount + n > MaxLines) {
    showLineLimit(p);
    return;
  }
  const int c = std::max(1, p.currentLine), r = std::clamp(p.cursorRow, EditTop, EditBottom);
  openLinesBelow(p, c - 1, n);
  for (int k = 0; k < n; ++k) {
    p.lines.set(c + k, p.cutLines[static_cast<size_t>(k)]);
    refreshLine(p, c + k);
  }
  p.lineCount = std::max(p.lineCount, c) + n;
  // The cursor's line stays in view, on the bottom row when it went below.
  int row = r + n;
  if (row > EditBottom) {
    p.topLine += row - EditBottom;
    row = EditBottom;
  }
  redrawScreen(p);
  refreshAllLines(p);
  con.locate(row, p.leftMargin, true);
  settlePosition(p, row, p.leftMargin);
}

// ---- F6

int centreColumn(Program& p) {
  const int len = p.lineLength.at(p.currentLine);
  const int n = p.leftMargin + p.rightMargin - len + 1;  // twice the centre column
  const int lo = n >= 0 ? n / 2 : -((-n + 1) / 2);       // floor(n / 2)
  if (n % 2 == 0) return lo;
  return lo % 2 == 0 ? lo : lo + 1;  // a half goes to the even neighbour
}

void centreLine(Program& p) {
  Console& con = p.con;
  TextRows rows(p);
  const int L = p.leftMargin;
  const int c = std::max(1, p.currentLine), r = std::clamp(p.cursorRow, EditTop, EditBottom);

  std::u32string text = p.lines.at(c).str();
  size_t b = text.find_first_not_of(' ');
  text = b == std::u32string::npos ? std::u32string()
                                   : text.substr(b, static_cast<size_t>(rtrimLength(text)) - b);
  // A line wider than the margins has no centred place; it stays as it is.
  if (static_cast<int>(text.size()) > p.rightMargin - L + 1) return;

  p.lines.set(c, text);
  blankRow(p, r);
  refreshLine(p, c);
  const int s = centreColumn(p);
  writeClipped(p, r, s, text);
  p.lines.set(c, std::u32string(static_cast<size_t>(s - L), ' ') + text);
  refreshLine(p, c);

  if (r < EditBottom) {
    if (c == p.lineCount) ++p.lineCount;
    con.locate(r + 1, L);
    settlePosition(p, r + 1, L);
  } else {
    refreshLine(p, c);
    const int col = std::min(p.lineEnd.at(c), 80);
    con.locate(EditBottom, col);
    settlePosition(p, EditBottom, col);
  }
}

// ---- Alt+L

void changeCase(Program& p) {
  Console& con = p.con;
  const Line& text = p.lines.at(p.currentLine);
  const int pos = textPos(p, p.cursorCol);
  if (pos < 1 || pos > static_cast<int>(text.size())) return;
  Line& line = p.lines.edit(p.currentLine);
  char32_t ch = line[static_cast<size_t>(pos - 1)];
  if (ch >= 'a' && ch <= 'z') ch -= 32;
  else if (ch >= 'A' && ch <= 'Z') ch += 32;
  con.write(std::u32string(1, ch));
  line.set(static_cast<size_t>(pos - 1), ch);
}

}  // namespace qp
