// The editor: its entry, the key cycle, the decoding of keys and the table
// that sends each key to its operation.
#include "editor/Editor.h"
#include "program/Flow.h"

namespace qp {

namespace {

enum class Next { Full, Short, Leave };

// F1..F8 act while the editor runs and while its polls wait (their handlers
// are the shell's, registered at start-up).
void armEditorTraps(Console& con) {
  for (int n = 1; n <= 8; ++n) con.armTrap(n);
}

// The cycle after keys that may take the short one: short while the document
// is within the line limit, otherwise a full cycle with the line re-derived.
Next shortOrFull(Program& p) {
  if (p.lineCount <= MaxLines) return Next::Short;
  p.currentLine = lineOnRow(p, p.cursorRow);
  return Next::Full;
}

Next unassigned(Program& p) {
  readPosition(p);
  if (p.lineCount < p.currentLine) p.lineCount = p.currentLine;
  if (p.currentLine >= MaxLines + 1) return Next::Leave;
  return shortOrFull(p);
}

struct Binding {
  uint8_t scan;
  const char* what;
  Next (*run)(Program&);
};

template <void (*F)(Program&)>
Next full(Program& p) {
  F(p);
  return Next::Full;
}

const Binding kExtended[] = {
    {scan::Ins, "switch insert and overwrite",
     [](Program& p) {
       toggleInsert(p);
       return shortOrFull(p);
     }},
    {scan::Del, "delete the character under the cursor", full<deleteRight>},
    {scan::Left, "one column left", full<cursorLeft>},
    {scan::Right, "one column right", full<cursorRight>},
    {scan::Home, "to the left margin", full<cursorHome>},
    {scan::End, "to the end of the text", full<cursorEnd>},
    {scan::Up, "one row up", full<cursorUp>},
    {scan::Down, "one row down", full<cursorDown>},
    {scan::PgUp, "one screen back", [](Program& p) { return pageUp(p) ? shortOrFull(p) : Next::Full; }},
    {scan::PgDn, "one screen forward", full<pageDown>},
    {scan::CtrlHome, "first screen", full<firstScreen>},
    {scan::CtrlEnd, "last screen", full<lastScreen>},
    {scan::CtrlLeft, "one word left", full<wordLeft>},
    {scan::CtrlRight, "one word right", full<wordRight>},
    {alt('a'), "cursor to the top text row", full<topTextRow>},
    {alt('z'), "cursor to the last line's row",
     [](Program& p) {
       lastLineRow(p);
       return shortOrFull(p);
     }},
    {alt('b'), "set the bookmark", full<setBookmark>},
    {alt('f'), "go to the bookmark", full<findBookmark>},
    {alt('c'), "line number, line count and pages", full<showLineInfo>},
    {alt('t'), "time and date", full<showClock>},
    {alt('s'), "shell to the command interpreter",
     [](Program& p) {
       p.shellRow = p.cursorRow;
       shellOut(p);
       return Next::Full;
     }},
    {alt('e'), "address and print an envelope",
     [](Program& p) {
       toEnvelope(p);
       redrawScreen(p);
       return Next::Full;
     }},
    {alt('k'), "copy the line", full<copyLine>},
    {alt('p'), "put the copied line back", full<putCopiedLine>},
    {alt('u'), "put the erased line back", full<restoreErasedLine>},
    {alt('l'), "swap the letter case", full<changeCase>},
    {alt('m'), "right margin one column wider", full<widenRightMargin>},
    {alt('n'), "right margin one column narrower", full<narrowRightMargin>},
};

Next dispatch(Program& p) {
  if (p.editKey.size() == 1) {
    const char32_t c = p.editKey[0];
    switch (c) {
      case ctrl::Backspace: deleteLeft(p); return Next::Full;
      case ctrl::Tab: typeTab(p); return Next::Full;
      case ctrl::Enter: splitLine(p); return Next::Full;
      default: break;
    }
    // Any character but the control codes (C0, DEL, C1) and the no-break
    // blank, the PC's code 255, is typed.
    if (c >= 32 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && c != 0xA0) {
      bool inserting = p.insertMode != 0;
      typeCharacter(p, c);
      return inserting ? Next::Full : shortOrFull(p);
    }
    return shortOrFull(p);  // Esc, the other control codes and 255 do nothing
  }
  p.editKey = p.editKey.substr(1);
  auto sc = static_cast<uint8_t>(p.editKey[0]);
  for (const auto& b : kExtended)
    if (b.scan == sc) return b.run(p);
  return unassigned(p);
}

void placeCursorOnEntry(Program& p) {
  Console& con = p.con;
  if (p.bottomLine <= p.lineCount) {
    con.locate(EditTop, p.leftMargin, true);
    return;
  }
  // The document ended above the bottom row when the editor last ran: stay
  // on the caller's row, but no lower than the row of the last line, so the
  // cursor never stands below the text it came from. lineCount is left as it
  // is: when even row 2 lies beyond the last line, the cursor takes row 2
  // and the first key cycle extends the document to it.
  int row = std::min(p.cursorRow, p.lineCount - p.topLine + 2);
  row = std::clamp(row, EditTop, EditBottom);
  con.locate(row, p.leftMargin, true);
  // The position now names the line on that row, so the first cycle's line
  // limit test looks at the line the cursor is on, not the caller's row.
  p.cursorRow = row;
  p.currentLine = lineOnRow(p, row);
  refreshLine(p, p.currentLine);
}

}  // namespace

// The start of each key cycle: after a full cycle the line limit is checked
// and every line recounted; then the cursor goes to where the last key left
// it (or where F4 or Alt+U asked), within the margins, and a cursor pushed
// past the right margin wraps the line.
void beginCycle(Program& p, Next next) {
  Console& con = p.con;
  const int L = p.leftMargin;
  if (next == Next::Full) {
    if (p.currentLine > MaxLines || p.lineCount > MaxLines) showLineLimit(p);
    refreshAllLines(p);
  }
  p.textCol = std::max(1, textPos(p, con.cursorColumn()));
  p.bottomLine = p.topLine + 22;
  con.setCursorShape(p.insertMode ? CursorShape::Insert : CursorShape::Thin);
  p.cursorRow = std::min(con.cursorRow(), EditBottom);
  refreshLine(p, p.currentLine);
  if (p.pendingRow >= EditTop && p.pendingRow <= EditBottom) {
    p.cursorRow = p.pendingRow;
    con.locate(p.cursorRow);
    p.pendingRow = 0;
  } else if (p.pendingMarginRow != 0) {
    p.cursorRow = p.pendingMarginRow;
    con.locate(p.cursorRow, L);
    p.pendingMarginRow = 0;
  } else {
    con.locate(p.cursorRow);
  }
  readPosition(p);
  p.lineEnd[p.currentLine] = p.lineLength[p.currentLine] + L;
  if (p.cursorCol < L) {
    p.cursorCol = L;
    con.locate(std::nullopt, L);
  }
  if (p.currentLine < 1) p.currentLine = 1;
  if (p.lineCount < p.currentLine) p.lineCount = p.currentLine;
  if (p.cursorCol > p.rightMargin + 1) {
    if (p.lineCount <= MaxLines) wrapLine(p);
    con.locate(std::nullopt, std::nullopt, true);
  }
  if (p.currentLine + 1 == p.lineCount && p.lines[p.lineCount].empty()) --p.lineCount;
  refreshLine(p, p.currentLine);
}

// The next key, read while the cursor waits in its shape; F1..F8 stay armed.
std::u32string awaitKey(Program& p) {
  Console& con = p.con;
  // At or after the end of the text the cursor is thin while a key is
  // awaited. The poll sleeps until a key comes, so the shape is set once
  // before it as well, not only after it has returned.
  auto thinAtLineEnd = [&p, &con] {
    if (p.lineEnd[p.currentLine] <= p.cursorCol) con.locate(std::nullopt, std::nullopt, std::nullopt, 5, 6);
  };
  thinAtLineEnd();
  std::u32string key;
  do {
    key = con.pollKey();
    thinAtLineEnd();
    armEditorTraps(con);
  } while (key.empty());
  return key;
}

void editorEntry(Program& p) {
  Console& con = p.con;
  struct Depth {
    int& d;
    explicit Depth(int& x) : d(x) { ++d; }
    ~Depth() { --d; }
  } depth{p.editorDepth};

  p.activity = ActEditor;
  con.resetViewport();
  drawRuler(p);
  drawKeyLegend(p);
  con.setViewport(EditTop, EditBottom);
  if (p.cursorRow < 2) p.cursorRow = 2;
  p.currentLine = lineOnRow(p, p.cursorRow);
  refreshLine(p, p.currentLine);
  placeCursorOnEntry(p);
  p.cursorCol = con.cursorColumn();
  p.editKey.clear();
  if (!p.loadNotice.empty()) {
    // Said once, over the document just loaded.
    const std::u32string notice = std::move(p.loadNotice);
    p.loadNotice.clear();
    p.cursorRow = con.cursorRow();
    showNotice(p, notice, 4);
  }

  armEditorTraps(p.con);
  Next next = Next::Full;
  for (;;) {
    beginCycle(p, next);
    p.editKey = awaitKey(p);
    next = dispatch(p);
    if (next == Next::Leave) return;
  }
}

void handOverToEditor(Program& p) {
  if (p.editorDepth < 8) {
    editorEntry(p);
    return;
  }
  // Editors nested this deep come from hand-over after hand-over: drop the
  // pending points and start the editor afresh from the top level.
  throw Transfer{Transfer::Goto, [&p] { editorEntry(p); }};
}

}  // namespace qp
