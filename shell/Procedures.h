#pragma once
// Every procedure of the program, by the screen or part it belongs to. Each
// group lives in the file named in its heading.
#include <functional>
#include <string>

#include "shell/Program.h"

namespace qp {

// ---- shell/startUp.cpp, shell/mainMenu.cpp, shell/flows.cpp, shell/reenter.cpp
void startUp(Program& p);
void initialise(Program& p);  // start-up's steps before the main menu
// Start-up with a file named on the command line: GET A FILE of it, or a new
// document of that name when there is no such file (WRITE with the name given).
void startUpWith(Program& p, const std::string& name);
void mainMenu(Program& p);
void writeFlow(Program& p);
void envelopeFlow(Program& p);
void reenterScreen(Program& p);
void armTrap(Program& p, int n);    // registers and arms the trap of Fn (1..8)
void armEditorTraps(Program& p);  // F1..F8, as the editor and its polls arm them
// The top-level loop: runs start-up (or `first`) and every transfer until the
// program ends. Returns the exit status.
int runProgram(Program& p, std::function<void()> first = {});

// ---- shell/flow.cpp: leaving the normal path
[[noreturn]] void restartAtMainMenu(Program& p);
[[noreturn]] void reenter(Program& p);
[[noreturn]] void endProgram(Program& p);
// A handler's return: back to the latest pending point. With none pending,
// `orphan` runs instead, from the top level.
[[noreturn]] void returnToPending(Program& p, std::function<void()> orphan);

// ---- shell/miscMenu.cpp, shell/quit.cpp, shell/editSetup.cpp
void miscMenu(Program& p);
void quitConfirm(Program& p);
void restartReset(Program& p);
void editSetup(Program& p);

// ---- shell/notBuilt.cpp: the placeholder screen of an unbuilt part
[[noreturn]] void notBuilt(Program& p, const char* what);

// ---- editor/document.cpp
void refreshLine(Program& p, int i);
void refreshAllLines(Program& p);
void trimTrailingEmpty(Program& p);
// Screen column <-> text position under the current left margin.
inline int textPos(const Program& p, int col) { return col - p.leftMargin + 1; }
inline int screenCol(const Program& p, int pos) { return p.leftMargin + pos - 1; }
// Text slices with the console's range rule (a start below 1 or a negative
// length is error 5). Positions count from 1.
std::u32string mid(Program& p, const std::u32string& s, int start, int length = -1);
std::u32string left(Program& p, const std::u32string& s, int length);
int rtrimLength(std::u32string_view s);  // length without trailing blanks

// ---- editor/editScreen.cpp
void drawRuler(Program& p);
void drawKeyLegend(Program& p);
void redrawScreen(Program& p);
void showNotice(Program& p, std::u32string_view text, int seconds);
void showInsertCursor(Program& p);
// A line's text on its row from column L, cut at column 80 when too long.
void drawTextRow(Program& p, int row, const std::u32string& text);

// ---- editor/keyLoop.cpp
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

// ---- editor/typing.cpp, editor/wrap.cpp
void typeCharacter(Program& p, char32_t k);
void toggleInsert(Program& p);
void typeTab(Program& p);
void wrapLine(Program& p);
void insertIntoFullLine(Program& p, char32_t k);
void reflowLines(Program& p);
void showLineLimit(Program& p);

// ---- editor/deleting.cpp
void deleteLeft(Program& p);
void deleteRight(Program& p);

// ---- editor/lineOps.cpp
void splitLine(Program& p);
void eraseLine(Program& p);
void restoreErasedLine(Program& p);
void copyLine(Program& p);
void putCopiedLine(Program& p);
int centreColumn(Program& p);
void centreLine(Program& p);
void changeCase(Program& p);
// Lines c + 1 .. lineCount + 1 move down n slots, the last first; slots
// c + 1 .. c + n are left empty. lineCount is the caller's to change.
void openLinesBelow(Program& p, int c, int n);
// Line c is taken out: lines c + 1 .. lineCount + 1 move up one slot.
void closeLine(Program& p, int c);
// Blanks a text row from column 1 (80 blanks).
void blankRow(Program& p, int row);
// Writes text at (row, col), cut at column 80 so it never runs onto the next row.
void writeClipped(Program& p, int row, int col, const std::u32string& text);

// ---- editor/margins.cpp
void askMargins(Program& p);
void resetMargins(Program& p);
void widenRightMargin(Program& p);
void narrowRightMargin(Program& p);

// ---- editor/status.cpp
void showLineInfo(Program& p);
void showClock(Program& p);
void shellOut(Program& p);

// ---- files/save.cpp, files/rename.cpp, files/namePrompt.cpp
void saveFile(Program& p);
void renameFile(Program& p);
void namePrompt(Program& p);

// ---- files/load.cpp, files/listing.cpp, files/errorTrap.cpp
void loadFile(Program& p);
// GET A FILE with `name` as the entry: reads it and goes on to the edit set-up.
void loadNamedFile(Program& p, const std::string& name);
void readNamedFile(Program& p);  // GET A FILE's steps after the entry
void listFiles(Program& p);
ErrorAction errorTrap(Program& p, int number);

// ---- files/emergencySave.cpp
// Writes the document to NAME.save beside its file (or a numbered one, or
// quilpen.PID.save when it has no name) when the program must stop at once.
// Returns the path written, "" when there is no text to keep.
std::string emergencySave(Program& p);

// ---- print/printLine.cpp, print/printerMenu.cpp, print/envelope.cpp, print/help.cpp
void printLine(Program& p);
void printerMenu(Program& p);
void printEnvelope(Program& p);
void programHelp(Program& p);
void printGuide(Program& p);

}  // namespace qp
