// Typing: characters over the text or into it, Tab, the Ins key, and the
// message shown when the document would pass 392 lines.
#include <algorithm>
#include <cstdio>

#include "console/Cp437.h"
#include "editor/Editor.h"

namespace qp {

namespace {
void showMode(Program& p) { p.con.setCursorShape(p.insertMode ? CursorShape::Insert : CursorShape::Thin); }
}  // namespace

void toggleInsert(Program& p) {
  p.insertMode = ~p.insertMode;
  showMode(p);
}

void typeCharacter(Program& p, char32_t k) {
  Console& con = p.con;
  // A character the document's file cannot hold is not typed, and the
  // user is told why.
  if (!canStore(p.fileForm, k)) {
    showCannotStore(p, k);
    return;
  }
  // In a code page 437 document a character is the PC's own: a beta typed
  // for the sharp s is the sharp s the file will hold.
  if (p.fileForm.encoding == FileForm::Encoding::Cp437)
    k = cp437Char(static_cast<uint8_t>(unicodeToCp437(k)));
  const int L = p.leftMargin, R = p.rightMargin;
  const int c = p.currentLine, col = p.cursorCol, pos = std::max(1, col - L + 1);
  Line& line = p.lines.edit(c);
  const char32_t ch = k;

  // A character put after the text in the last column leaves the cursor no
  // column on its row, so its line wraps at once or at the next key cycle.
  // At the line limit it cannot: the cursor would fall onto the row below
  // and the next keys would type over that line. The key is refused, and
  // every line stays as it was.
  if (col >= 80 && col >= L + static_cast<int>(line.size()) &&
      (p.currentLine >= MaxLines || p.lineCount >= MaxLines)) {
    showLineLimit(p);
    return;
  }

  if (p.insertMode == 0) {
    const int n = static_cast<int>(line.size());
    if (col >= L + n) {
      line.append(static_cast<size_t>(col - (L + n)), ' ');
      line.append(1, ch);
      con.write(std::u32string(1, ch));
      // With the right margin at 79 or 80 (a line that long, kept by F4 or
      // a load) the cursor cannot stand beyond the screen to start the wrap:
      // it would fall onto the next row and the next keys would type over
      // that line. The character in column 80 wraps at once instead.
      if (wrapsAtScreenEdge(col, R)) {
        refreshLine(p, c);
        wrapLine(p);
        return;
      }
    } else {
      // (A cursor left of the margin over an empty line has no character to type over.)
      if (static_cast<size_t>(pos - 1) < line.size()) line.set(static_cast<size_t>(pos - 1), ch);
      drawTextRow(p, p.cursorRow, line);
      con.locate(p.cursorRow, std::min(L + pos, 80));
    }
    refreshLine(p, c);
    return;
  }

  if (p.lineCount >= MaxLines && p.lineEnd.at(c) > R + 1) {
    showLineLimit(p);
    return;
  }
  if (col >= p.lineEnd.at(c)) {
    toggleInsert(p);
    // At the end of a full line the character is added as in overwrite mode,
    // so the word wrap carries it with its word to the line below and the
    // cursor follows. Pushed through the full line instead, it would go down
    // with the last word while the cursor stayed behind, and the next keys
    // would land before it.
    if (lineFull(p.lineEnd.at(c), R) && p.lineCount < MaxLines) {
      typeCharacter(p, k);
      return;
    }
  }
  if (!lineFull(p.lineEnd.at(c), R)) {
    if (static_cast<int>(line.size()) < pos - 1) line.append(static_cast<size_t>(pos - 1) - line.size(), ' ');
    line.insert(static_cast<size_t>(pos - 1), 1, ch);
    drawTextRow(p, p.cursorRow, line);
    con.locate(p.cursorRow, std::min(col + 1, 80));
    refreshLine(p, c);
    if (p.insertMode) showInsertCursor(p);
    return;
  }
  insertIntoFullLine(p, k);
}

void typeTab(Program& p) {
  Console& con = p.con;
  const int L = p.leftMargin, R = p.rightMargin;
  const int c = p.currentLine, col = p.cursorCol;

  if (p.insertMode == 0) {
    con.setCursorShape(CursorShape::Thin);
    for (int s = L; s <= R - 4; s += 4) {
      if (col >= s && col <= s + 3) {
        con.locate(p.cursorRow, s + 4);
        break;
      }
    }
    return;
  }

  if (p.lineEnd.at(c) >= R - 2 || col >= R - 2) {
    con.locate(p.cursorRow, std::clamp(p.lineEnd.at(c), 1, 80));
    toggleInsert(p);
    return;
  }
  if (col == p.lineEnd.at(c)) toggleInsert(p);
  Line& line = p.lines.edit(c);
  const size_t at = static_cast<size_t>(std::max(0, col - L));
  if (line.size() < at) line.append(at - line.size(), ' ');
  line.insert(at, 4, ' ');
  drawTextRow(p, p.cursorRow, line);
  con.locate(p.cursorRow, col);
  refreshLine(p, c);
}

// The two tones of a refusal. A key typed behind the refused one ends them,
// as it ends the wait that follows: a held key or a paste that runs into the
// limit must not keep the next key waiting for a second each.
void lineLimitTones(Program& p) {
  p.con.toneUntilKey(900, 5);
  p.con.toneUntilKey(675, 10);
}

void showCannotStore(Program& p, char32_t k) {
  Console& con = p.con;
  // Where the user was: the notice borrows row 25 and gives the cursor back.
  const int row = con.cursorRow(), col = con.cursorColumn();
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(k));
  std::u32string text = U"    " + std::u32string(1, k) + U" (" + fromUtf8(code) + U") cannot be kept in a " +
                        fromUtf8(encodingName(p.fileForm)) + U" file.";
  writeNoticeRow(p, text);
  {
    Console::PasteReader pastes(con);  // the key that ends it, a paste too, is the editor's next
    lineLimitTones(p);
    con.wait(2);
  }
  closeMessageRow(p, RowBlank::InLegendColour, true);
  con.locate(std::clamp(row, EditTop, EditBottom), col);
}

bool cannotStoreLine(Program& p, const std::u32string& text) {
  for (char32_t c : text) {
    if (!canStore(p.fileForm, c)) {
      showCannotStore(p, c);
      return true;
    }
  }
  return false;
}

void showLineLimit(Program& p) {
  Console& con = p.con;
  // Where the user was: the message borrows row 25 and gives the cursor back.
  const int row = con.cursorRow() >= EditTop ? con.cursorRow() : std::clamp(p.cursorRow, EditTop, EditBottom);
  const int col = con.cursorColumn();
  const int editRow = p.cursorRow, editCol = p.cursorCol, editTop = p.topLine, editCount = p.lineCount;

  writeNoticeRow(p, U"    392 lines are max.  You may change/delete lines or Press F7 for options.  ");
  {
    Console::PasteReader pastes(con);
    lineLimitTones(p);
    con.wait(4);
  }
  closeMessageRow(p, RowBlank::InLegendColour, true);

  if (p.lineCount >= MaxLines || p.currentLine == MaxLines) p.lineCount = MaxLines;
  // F8 pressed during the message (it asks for lines to be removed) has
  // placed the cursor itself; otherwise the cursor goes back where it was.
  const bool moved = p.cursorRow != editRow || p.cursorCol != editCol || p.topLine != editTop ||
                     (p.lineCount != editCount && p.lineCount != MaxLines);
  if (moved) con.locate(std::clamp(p.cursorRow, EditTop, EditBottom), std::clamp(p.cursorCol, 1, 80));
  else con.locate(row, col);
}

}  // namespace qp
