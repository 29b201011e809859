#pragma once
// The editor: the document's line table, the edit screen, the key loop and
// every editing operation, by the file each lives in. The printing and file
// screens hand over to the editor through these.
#include <optional>
#include <string>
#include <string_view>

#include "editor/lineBreak.h"
#include "program/Program.h"

namespace qp {

// ---- editor/document.cpp
// Line i's cached lengths: lineLength n, lineEnd n + leftMargin.
inline void setLineLength(Program& p, int i, int n) {
  p.lineLength.set(i, n);
  p.lineEnd.set(i, n + p.leftMargin);
}
// Line i's cached lengths recomputed from its text, lineEnd lowered to
// `highestEnd` where a screen keeps the cursor within it.
void refreshLine(Program& p, int i);
inline void refreshLine(Program& p, int i, int highestEnd) {
  refreshLine(p, i);
  if (p.lineEnd.at(i) > highestEnd) p.lineEnd.set(i, highestEnd);
}
void refreshAllLines(Program& p);
// Every slot of the line table emptied; lineCount and the position are the
// caller's to set. lineLength and lineEnd are cached values that keep what
// they held (the next line drawn or made current recomputes its own), unless
// they are cleared too (lineEnd at the left margin), as after a failed load.
enum class Lengths { Kept, Cleared };
void emptyDocument(Program& p, Lengths lengths = Lengths::Kept);
void trimTrailingEmpty(Program& p);
// Whether a line of the document (1 to lineCount, within the table) is not
// empty: a line of blanks holds text.
bool holdsText(const Program& p);
// No bookmark: its jump does nothing until one is set.
inline void dropBookmark(Program& p) {
  p.bookmarkLine = 0;
  p.bookmarkCol = p.leftMargin;
}
// The document's text as one number (lines below the last one with text
// left out), and that number for a document with no text.
unsigned long long documentDigest(Program& p);
unsigned long long emptyDocumentDigest();
// Screen column <-> text position under the current left margin.
inline int textPos(const Program& p, int col) { return col - p.leftMargin + 1; }
inline int screenCol(const Program& p, int pos) { return p.leftMargin + pos - 1; }
// The line shown on a text row (2..24) under the current view.
inline int lineOnRow(const Program& p, int row) { return row + p.topLine - 2; }
// The screen cursor is the authority on where editing stands: the column is
// read back from it, and the line is the one on the cursor's row.
void readPosition(Program& p);
// Leaves the editor position describing the screen cursor at (row, col), as
// a handler that returns into the editor's polling must: the line is at
// least 1 and its lengths are brought up to date.
void settlePosition(Program& p, int row, int col);
// Text slices with the console's range rule (a start below 1 or a negative
// length is error 5). Positions count from 1.
std::u32string mid(Program& p, const std::u32string& s, int start, int length = -1);
std::u32string left(Program& p, const std::u32string& s, int length);
// Whether a line starts with an indent of four blanks.
bool indented(const Line& line);

// ---- editor/editScreen.cpp
void drawRuler(Program& p);
void drawKeyLegend(Program& p);
void redrawScreen(Program& p);

// Row 25 lent to a message, a note or a question, and given back to the key
// legend: every message on the edit screen's row 25 closes so, and opens so
// but for Alt+C's, which leaves the viewport on the text rows.
// Opened: the viewport on row 25 alone, the row blanked, the message's
// colour set, the cursor hidden at row 25, column 1.
void openMessageRow(Program& p, int colour);
// How the row is blanked before the legend goes back: in the colour the
// message left, in the legend's or the text's colour, or not at all (the
// message lay under the legend, which covers columns 3 to 78).
enum class RowBlank { AsLeft, InLegendColour, InTextColour, None };
// Closed: the row blanked, the legend back from `legendColumn` in
// colour::Legend (the cursor shown or not), colour::Text, and the viewport
// on the text rows (which puts the cursor at row 2, column 1).
void closeMessageRow(Program& p, RowBlank blank = RowBlank::AsLeft, bool cursorVisible = false,
                     int legendColumn = 3);
// A notice: opened in colour::Notice, the text from column 1; the viewport
// is left on row 25.
void writeNoticeRow(Program& p, std::u32string_view text);
// What reads the key that ends a notice's wait: the editor, whose next key
// it is (a paste that ends the wait is pasted then, as at rest), or a
// question that stands on (a paste is dropped, as the question drops it).
enum class ReadNext { Editor, Question };
// A notice for `seconds` (0: until a key), then the row closed and the
// cursor back at cursorRow, cursorCol.
void showNotice(Program& p, std::u32string_view text, int seconds, ReadNext next = ReadNext::Editor);
// A question on row 25 in colour::Heading from column 1, waiting for Y or N
// (Esc answers N); the row is closed once it is answered. True for Y. With
// `beforeDocument` (the document is not yet in place) the function keys do
// nothing while it waits but sound the refusal tones.
bool askOnMessageRow(Program& p, std::u32string_view question, bool beforeDocument = false);
// A note of one or more lines (a print job's "Printed to ..."), kept for the
// editor's row 25: the screens the note comes from leave their rows as
// they are.
void keepNote(Program& p, std::string_view note);
// The notes kept, each on row 25 for 4 seconds or until a key pressed while
// it shows; the editor says them before it reads its next key.
void showKeptNotes(Program& p);
// A note made to fit `width` columns: a long path loses its middle, so the
// note's first words and the file's name stay.
std::u32string fitNote(std::u32string_view note, size_t width = 80);
void showInsertCursor(Program& p);
// A line's text on its row from column L, cut at column 80 when too long.
void drawTextRow(Program& p, int row, std::u32string_view text);
void drawTextRow(Program& p, int row, const Line& text);
// Blanks a text row from column 1 (80 blanks).
void blankRow(Program& p, int row);
// Writes text at (row, col), cut at column 80 so it never runs onto the next row.
void writeClipped(Program& p, int row, int col, const std::u32string& text);

// ---- editor/editSetup.cpp: draws the document and starts the editor
void editSetup(Program& p);

// ---- editor/keyLoop.cpp
// The cycle after a key that may take the short one: short while the
// document is within the line limit, otherwise a full cycle with the line
// taken again from the cursor's row.
Cycle shortOrFull(Program& p);
// An editing operation that always takes the full cycle, as a key's function.
template <void (*F)(Program&)>
Cycle full(Program& p) {
  F(p);
  return Cycle::Full;
}
// An editing operation after which the short cycle may do, as a key's function.
template <void (*F)(Program&)>
Cycle shortOrFullAfter(Program& p) {
  F(p);
  return shortOrFull(p);
}
void editorEntry(Program& p);
// What a screen that hands over to the editor calls: editorEntry, or, when
// editors are already nested deep, a fresh editor from the top level.
void handOverToEditor(Program& p);

// ---- editor/cursorKeys.cpp
void cursorLeft(Program& p);
void cursorRight(Program& p);
void cursorHome(Program& p);
void cursorEnd(Program& p);
void cursorUp(Program& p);
void cursorDown(Program& p);

// ---- editor/navigation.cpp
void pageDown(Program& p);
bool pageUp(Program& p);  // true when the view moved
void firstScreen(Program& p);
void lastScreen(Program& p);
void wordLeft(Program& p);
void wordRight(Program& p);
void topTextRow(Program& p);
void lastLineRow(Program& p);
void setBookmark(Program& p);
void findBookmark(Program& p);
// The cursor to column `col` of `line`: on its row when the line is on the
// screen, else with the line brought to the top row by a page redraw.
void goToLine(Program& p, int line, int col);

// ---- editor/find.cpp: Ctrl+F and Ctrl+R
// Asks on row 25 in the prompt colour, the answer typed as on the name
// prompt (Backspace and Esc correct it; with `escapeCancels`, Esc ends it
// unanswered: nothing), `offered` standing in it as if typed; then gives
// row 25 its legend back and the cursor its place.
std::optional<std::u32string> askOnRow25(Program& p, std::string_view prompt, std::u32string_view offered,
                                         bool escapeCancels = false);
void findText(Program& p);
void replaceText(Program& p);

// ---- editor/spelling.cpp: Ctrl+T
void checkSpelling(Program& p);

// ---- editor/typing.cpp, editor/wrap.cpp
void typeCharacter(Program& p, char32_t k);
void toggleInsert(Program& p);
void typeTab(Program& p);
void wrapLine(Program& p);
void insertIntoFullLine(Program& p, char32_t k);
void reflowLines(Program& p);
void showLineLimit(Program& p);
void lineLimitTones(Program& p);  // the two tones of the line limit
// The row-25 notice for a typed character the document's file cannot hold.
void showCannotStore(Program& p, char32_t k);
// A line put back (Alt+P, Alt+U) from a document of another form may hold a
// character this one cannot: true, with the notice for the first, if so.
bool cannotStoreLine(Program& p, const std::u32string& text);

// ---- editor/deleting.cpp
void deleteLeft(Program& p);
void deleteRight(Program& p);

// ---- editor/paste.cpp
// A paste from the terminal, typed in at the cursor as insert-mode typing
// would type it (line ends as Enter, a tab as the Tab key), one change.
void pasteText(Program& p, std::u32string_view pasted);

// ---- editor/lineOps.cpp
void splitLine(Program& p);
void eraseLine(Program& p);
void restoreErasedLine(Program& p);
void copyLine(Program& p);
void putCopiedLine(Program& p);
int centreColumn(Program& p);
void centreLine(Program& p);
void changeCase(Program& p);
// Ctrl+K: the cursor's line into the cut lines (after them, when the key
// before was Ctrl+K too); Ctrl+U: the cut lines above the cursor's line.
void cutLine(Program& p);
void putCutLines(Program& p);
// Lines c + 1 .. lineCount + 1 move down n slots, the last first; slots
// c + 1 .. c + n are left empty. lineCount is the caller's to change.
void openLinesBelow(Program& p, int c, int n);
// Line c is taken out: lines c + 1 .. lineCount + 1 move up one slot.
void closeLine(Program& p, int c);

// ---- editor/history.cpp: undo and redo
// What the key just dealt with was: a typed character, a typed blank (which
// ends a typed run), or anything else.
// A Ctrl+K is the first of a run of cuts or one more of it: the whole run
// is one step.
enum class HistoryKey { Other, Character, Blank, CutFirst, CutMore };
// Called once a key and what it set off are done: what changed since the
// last call becomes one step of the history (a typed run grows its step).
void recordHistory(Program& p, HistoryKey key);
// The same before and after a function key's handler, which may run in the
// middle of another operation.
void recordHistoryBeforeTrap(Program& p);
void recordHistoryAfterTrap(Program& p);
// Ctrl+Z and Ctrl+Y: false when there is no step to take back or put back.
bool undoChange(Program& p);
bool redoChange(Program& p);

// ---- editor/margins.cpp
void askMargins(Program& p);
void resetMargins(Program& p);
void widenRightMargin(Program& p);
void narrowRightMargin(Program& p);

// ---- editor/status.cpp
void showLineInfo(Program& p);
void showClock(Program& p);
// Alt+D: words (runs of characters other than blanks), characters (of the
// lines without their trailing blanks) and lines, on row 25.
struct WordCount {
  long words = 0, characters = 0;
  int lines = 0;
};
WordCount countWords(const Program& p);
void showWordCount(Program& p);
void shellOut(Program& p);

}  // namespace qp
