// The editor: its entry, the key cycle, and the dispatch that sends each key
// through the key table to its operation.
#include <utility>

#include "editor/Editor.h"
#include "program/Flow.h"

namespace qp {

namespace {

// F1..F8 act while the editor runs and while its polls wait (their handlers
// are the key table's traps, registered at start-up).
void armEditorTraps(Console& con) {
  for (int n = 1; n <= 8; ++n) con.armTrap(n);
}

// A key the table does not name.
Cycle unassigned(Program& p) {
  readPosition(p);
  if (p.lineCount < p.currentLine) p.lineCount = p.currentLine;
  if (p.currentLine >= MaxLines + 1) return Cycle::Leave;
  return shortOrFull(p);
}

// Any character but the control codes (C0, DEL, C1) and the no-break blank,
// the PC's code 255, is typed.
bool typed(const Key& k) {
  const char32_t c = k.code;
  return !k.extended() && c >= 32 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && c != 0xA0;
}

// Typed characters make one step of the history up to a blank.
HistoryKey historyKeyOf(const Key& k) {
  if (k == Key::ch(ctrl::CutLine)) return HistoryKey::CutFirst;
  if (!typed(k)) return HistoryKey::Other;
  return k.code == U' ' ? HistoryKey::Blank : HistoryKey::Character;
}

Cycle dispatch(Program& p) {
  const Key& k = p.editKey;
  if (k.paste()) {
    pasteText(p, p.con.takePaste(k));
    return Cycle::Full;
  }
  for (const KeyBinding& b : p.keyTable) {
    if (!(b.key == k)) continue;
    if (b.edit) return b.edit(p);
    break;  // a trap's key that reached the poll: its trap was not armed
  }
  if (typed(k)) {
    bool inserting = p.insertMode != 0;
    typeCharacter(p, k.code);
    return inserting ? Cycle::Full : shortOrFull(p);
  }
  if (!k.extended()) return shortOrFull(p);  // Esc, the other control codes and 255 do nothing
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

Cycle shortOrFull(Program& p) {
  if (p.lineCount <= MaxLines) return Cycle::Short;
  p.currentLine = lineOnRow(p, p.cursorRow);
  return Cycle::Full;
}

// The start of each key cycle: after a full cycle the line limit is checked
// and every line recounted; then the cursor goes to where the last key left
// it (or where F4 or Alt+U asked), within the margins, and a cursor pushed
// past the right margin wraps the line.
void beginCycle(Program& p, Cycle next) {
  Console& con = p.con;
  const int L = p.leftMargin;
  if (next == Cycle::Full) {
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
  setLineLength(p, p.currentLine, p.lineLength.at(p.currentLine));
  if (p.cursorCol < L) {
    p.cursorCol = L;
    con.locate(std::nullopt, L);
  }
  if (p.currentLine < 1) p.currentLine = 1;
  if (p.lineCount < p.currentLine) p.lineCount = p.currentLine;
  if (pastRightMargin(p.cursorCol, p.rightMargin)) {
    // What undo or redo put back is the text a key left, wrapped as far as
    // it was then; only the next key goes on from there.
    if (p.lineCount <= MaxLines && !p.keepPutBack) wrapLine(p);
    con.locate(std::nullopt, std::nullopt, true);
  }
  p.keepPutBack = false;
  if (p.currentLine + 1 == p.lineCount && p.lines.at(p.lineCount).empty()) --p.lineCount;
  refreshLine(p, p.currentLine);
}

// The next key, read while the cursor waits in its shape; F1..F8 stay armed.
Key awaitKey(Program& p) {
  Console& con = p.con;
  if (!p.notes.empty()) showKeptNotes(p);
  // At or after the end of the text the cursor is thin while a key is
  // awaited. The poll sleeps until a key comes, so the shape is set once
  // before it as well, not only after it has returned.
  auto thinAtLineEnd = [&p, &con] {
    if (p.lineEnd.at(p.currentLine) <= p.cursorCol) con.setCursorShape(CursorShape::Thin, std::nullopt);
  };
  thinAtLineEnd();
  std::optional<Key> key;
  do {
    {
      Console::PasteReader pastes(con);
      key = con.poll();
    }
    if (!key && !p.idleNotice.empty()) {
      // Something the program found while it waited (a recovery copy that
      // cannot be written), said once where the user is typing.
      const std::u32string notice = std::move(p.idleNotice);
      p.idleNotice.clear();
      showNotice(p, notice, 4);
    }
    thinAtLineEnd();
    armEditorTraps(con);
  } while (!key);
  return *key;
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
  p.editKey = {};
  if (!p.loadNotice.empty()) {
    // Said once, over the document just loaded.
    const std::u32string notice = std::move(p.loadNotice);
    p.loadNotice.clear();
    p.cursorRow = con.cursorRow();
    showNotice(p, notice, 4);
  }

  armEditorTraps(p.con);
  Cycle next = Cycle::Full;
  HistoryKey key = HistoryKey::Other;
  for (;;) {
    beginCycle(p, next);
    recordHistory(p, key);
    p.editKey = awaitKey(p);
    key = historyKeyOf(p.editKey);
    next = dispatch(p);
    if (key == HistoryKey::CutFirst && p.cutGoesOn) key = HistoryKey::CutMore;
    if (next == Cycle::Leave) return;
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
