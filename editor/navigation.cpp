// Moving through the document by screens, to its first and last screen, by
// words, to the top row and the last line, and to the one bookmark.

#include "editor/Editor.h"

namespace qp {

namespace {

// The lowest line the view may start at: slot LineSlots then stands on row 24.
constexpr int LastTopLine = LineSlots - (EditBottom - EditTop);

// The page redraw of the first screen, the last screen and the bookmark jump:
// lines from `first` on, one per row from the top, up to line `last` or the
// bottom row. Each line drawn gets its lengths recomputed, with its end held
// to R + 1 so that a later Left onto it lands inside the margins.
void drawPage(Program& p, int first, int last) {
  Console& con = p.con;
  con.clear();
  int i = first;
  for (int row = EditTop; row <= EditBottom && i <= last; ++row, ++i) {
    drawTextRow(p, row, p.lines.at(i));
    refreshLine(p, i, p.rightMargin + 1);
  }
}

// The character at text position pos is a blank; a position below 1 is
// error 5, as a slice there is.
bool isBlankAt(Program& p, int pos) {
  if (pos < 1) {
    p.con.raise(5);
    return false;
  }
  const Line& line = p.lines.at(p.currentLine);
  return static_cast<size_t>(pos) <= line.size() && line[static_cast<size_t>(pos - 1)] == ' ';
}

}  // namespace

void pageDown(Program& p) {
  Console& con = p.con;
  const int row = p.cursorRow;
  if (p.lineCount == p.currentLine) return;                // on the last line, or below the text
  if (p.topLine == 1 && p.lineCount < EditBottom) return;  // it all fits on the first screen
  if (p.topLine + 45 < p.lineCount) p.topLine += 22;       // the bottom line becomes the top one
  else p.topLine = std::max(p.lineCount - 22, 1);          // the last line on the bottom row
  redrawScreen(p);
  con.locate(row, p.cursorCol, true);
}

bool pageUp(Program& p) {
  Console& con = p.con;
  if (p.lineCount == 1) return false;
  const int row = p.cursorRow;
  while (p.lineCount > 0 && p.lines.at(p.lineCount).empty()) {
    --p.lineCount;
    --p.currentLine;
  }
  // Over a document of empty lines only this passes line 1; the next key
  // cycle refreshes the line named here before it reads the cursor.
  if (p.currentLine < 1) p.currentLine = 1;
  if (p.topLine == 1) return false;
  p.topLine = p.topLine > 23 ? p.topLine - 22 : 1;
  redrawScreen(p);
  con.locate(row, p.cursorCol, true);
  return true;
}

void firstScreen(Program& p) {
  Console& con = p.con;
  if (p.topLine == 1) {
    con.locate(EditTop, p.leftMargin);
    return;
  }
  if (p.lineCount < EditBottom) return;
  con.setViewport(EditTop, EditBottom);
  con.locate(EditTop, p.leftMargin, false);
  p.topLine = 1;
  trimTrailingEmpty(p);
  drawPage(p, 1, 23);
  con.locate(EditTop, p.leftMargin);
}

void lastScreen(Program& p) {
  Console& con = p.con;
  if (p.lineCount <= 23) {
    con.locate(p.lineCount + 1, std::nullopt, true);
    return;
  }
  // No trailing empty lines are dropped first: a cursor standing below the
  // text has extended the document, and the last screen ends at its line.
  p.topLine = p.lineCount - 22;
  drawPage(p, p.topLine, p.lineCount);
  con.locate(EditBottom, p.lineEnd.at(p.lineCount));
}

void wordLeft(Program& p) {
  Console& con = p.con;
  const int L = p.leftMargin;
  for (;;) {
    --p.cursorCol;
    if (p.cursorCol <= L) {
      p.cursorCol = L;
      con.locate(std::nullopt, L);
      return;
    }
    // Stop on the first column, going left, whose left neighbour is a blank.
    if (isBlankAt(p, p.cursorCol - L)) {
      con.locate(std::nullopt, p.cursorCol, true);
      return;
    }
  }
}

void wordRight(Program& p) {
  Console& con = p.con;
  const int L = p.leftMargin;
  const int end = p.lineEnd.at(p.currentLine);
  for (;;) {
    ++p.cursorCol;
    if (p.cursorCol >= end) {  // also brings a cursor beyond the text back to its end
      con.locate(std::nullopt, end);
      return;
    }
    if (p.cursorCol == L + 1 && indented(p.lines.at(p.currentLine))) {
      con.locate(std::nullopt, L + 4);  // onto the text after a four-blank indent
      return;
    }
    if (p.cursorCol > L && isBlankAt(p, textPos(p, p.cursorCol))) {
      con.locate(std::nullopt, p.cursorCol + 1);  // just after the next blank
      return;
    }
  }
}

void topTextRow(Program& p) {
  p.currentLine = std::max(p.topLine, 1);
  // Empty lines that moving down added below the text go, but never the
  // line the cursor comes to or any above it.
  for (int n = p.lineCount - p.currentLine; n > 0; --n)
    if (p.lines.at(p.lineCount).empty()) --p.lineCount;
  refreshLine(p, p.currentLine);
  p.con.locate(EditTop, p.cursorCol, true);
}

void lastLineRow(Program& p) {
  Console& con = p.con;
  // The row of the last line, or the bottom row when it lies below the
  // screen: the view does not scroll.
  p.cursorRow = std::min(p.lineCount - p.topLine + 2, EditBottom);
  con.locate(p.cursorRow, std::nullopt, true);
  readPosition(p);
  refreshLine(p, p.currentLine);
}

void setBookmark(Program& p) {
  showNotice(p, U"                                Bookmark is set.                              ", 1);
  p.bookmarkLine = p.currentLine;
  p.bookmarkCol = p.cursorCol;
}

void findBookmark(Program& p) {
  if (p.bookmarkLine == 0) return;  // no bookmark set
  goToLine(p, p.bookmarkLine, p.bookmarkCol);
}

void goToLine(Program& p, int line, int col) {
  Console& con = p.con;
  if (line >= p.topLine && line <= p.bottomLine) {
    con.locate(line - p.topLine + 2, col, true);
    return;
  }
  // Off the screen: the line comes to the top row. A bookmark beyond the end
  // of a shortened text still gets its own (empty) line drawn.
  con.setViewport(EditTop, EditBottom);
  con.clear();
  con.locate(EditTop, p.leftMargin);
  // A bookmark set on a line far beyond the limit (lines past 392 are only
  // ever seen after an earlier jump) would put rows of the screen beyond the
  // last line slot, where no line can be read; the view stops with slot
  // LineSlots on row 24 and the bookmark shows lower down.
  p.topLine = std::min(line, LastTopLine);
  drawPage(p, p.topLine, std::max(p.lineCount, line));
  con.locate(line - p.topLine + 2, col);
}

}  // namespace qp
