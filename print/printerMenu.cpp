// The PRINTER MENU: five print styles, the page counts of the document in
// each spacing, and the way back to the MISC MENU or the editor.
#include "console/Cp437.h"
#include "editor/Editor.h"
#include "print/Print.h"
#include "print/Printing.h"
#include "program/Flow.h"

namespace qp {

namespace {

// A count of pages as the menu shows it: two positions, except a document
// shorter than one page, which shows " 1 " in three.
void writePageCount(Console& con, int lines, int perPage) {
  // The quotient is taken here as well as in pagesFor because a part page and no page differ: 20
  // lines at 32 a page give 0.625, written as a plain 1, while 0 lines give 0 and go on to
  // pagesFor, which returns 0. 100 lines at 32 give 3.125, which pagesFor rounds up to 4.
  float q = static_cast<float>(lines) / static_cast<float>(perPage);
  if (q > 0 && q < 1) con.writeNumber(1);
  else con.writeFormatted(pagesFor(lines, perPage));
}

void drawMenu(Program& p) {
  Console& con = p.con;
  auto at = [&](int row, int col, int fg, const char* text) {
    con.locate(row, col, false);
    con.setColour(fg);
    con.write(text);
  };
  at(2, 1, colour::Heading,
     "                                  PRINTER MENU                                  ");
  at(3, 1, colour::Text, "    DOUBLE SPACE max 14 pages; DOUBLE SIZE max 13 pages; Others, max 7 pages. ");
  at(4, 1, colour::Notice, "      1. PICA                                 5. 8.5 CPI");
  at(4, 57, colour::Heading, " (Set L=3 & R=64)     ");
  at(5, 1, colour::Notice, "      2. ALL text in ITALICS.                 6. Go to MISC MENU");
  at(6, 1, colour::Notice, "      3. DOUBLE SPACE PICA                    7. EDIT the file");
  at(7, 1, colour::Notice, "      4. DOUBLE SIZE");
  at(7, 21, colour::Heading, " (Set L=3 & R=37)");
  at(8, 1, colour::Text, "    FILE Prints:");
  // The counts follow the text on row 8 wherever the cursor was left, in the colour that text set,
  // so these writes must stay in this order. They divide document lines only; printDocument can
  // need more pages when the printer splits long lines.
  writePageCount(con, p.lineCount, LinesPerPage);
  con.write(" SINGLE SPACE, ");
  writePageCount(con, p.lineCount, LinesPerPage / 2);
  con.write(" DOUBLE SPACE, or ");
  // 32 is the lines-per-page figure of the DOUBLE SIZE entry in printJob.cpp's style table; the
  // two must change together.
  writePageCount(con, p.lineCount, 32);
  con.write(" DOUBLE SIZE page(s).");
  at(10, 1, colour::Heading,
     "                                  SELECT 1 TO 7                               ");
}

// Shows a question on row 12 (and its hint on row 13) and waits for Y or N;
// every other key is passed over. True for Y.
bool askYesNo(Program& p, const std::string& question, const std::string& hint) {
  Console& con = p.con;
  con.locate(12, 1, false);
  con.setColour(colour::Heading);
  con.write(question);
  con.locate(13, 1, false);
  con.setColour(colour::Notice);
  con.write(hint);
  con.setColour(colour::Text);
  for (;;) {
    p.keyIn = con.pollKey();
    if (p.keyIn == U"y" || p.keyIn == U"Y") return true;
    if (p.keyIn == U"n" || p.keyIn == U"N") return false;
  }
}

// Both end rows are included; nothing is written when `from` is greater than `to`.
void blankRows(Console& con, int from, int to) {
  for (int r = from; r <= to; ++r) {
    con.locate(r, 1, false);
    con.write(std::string(79, ' '));
  }
}

void leaveForEditor(Program& p) {
  p.con.setColour(colour::Text);
  redrawScreen(p);
  editorEntry(p);
  // The editor gives control back only from beyond the last line.
  toMiscMenu(p);
}

// Choices 1 to 5: print, then offer another copy until the user says no.
void printChosenStyle(Program& p, int choice) {
  Console& con = p.con;
  // Asked once, ahead of the loop, so every further copy keeps the same answer.
  bool numbered =
      askYesNo(p, "                            Number the pages Y/N ?                            ",
               "                  Y puts a page number at the foot of each page.              ");
  for (;;) {
    blankRows(con, 12, 13);
    con.locate(12, 1, false);
    con.setColour(colour::Heading);
    con.write("                             Printing the file...                             ");
    con.setColour(colour::Text);
    std::string note = printDocument(p, choice, numbered);
    p.keyIn.clear();
    con.locate(12, 1, false);
    con.setColour(colour::Heading);
    con.write("                         Printing─want another copy?                          ");
    con.locate(13, 1, false);
    con.setColour(colour::Notice);
    con.write("                 Y prints it again;  N goes to the MISC MENU.                 ");
    con.setColour(colour::Text);
    // The note is shown before the keys are polled, so its waits are over by the time the answer
    // is read. An empty note shows nothing.
    showPrinterNote(p, note);
    for (;;) {
      p.keyIn = con.pollKey();
      if (p.keyIn == U"y" || p.keyIn == U"Y" || p.keyIn == U"n" || p.keyIn == U"N") break;
    }
    if (p.keyIn == U"n" || p.keyIn == U"N") {
      // The return matters when the hand-over comes back normally: without it the loop would print
      // another copy. Y falls through to the top of the loop instead.
      toMiscMenu(p);
      return;
    }
  }
}

}  // namespace

// Splits the note at its newlines and shows the pieces one after another on row 25, each blanked
// before the next, then puts back the colour it found.
void showPrinterNote(Program& p, const std::string& note) {
  Console& con = p.con;
  const int before = con.foreground();
  size_t from = 0;
  while (from < note.size()) {
    size_t end = note.find('\n', from);
    if (end == std::string::npos) end = note.size();
    std::u32string text = fitNote(fromUtf8(note.substr(from, end - from)));
    // Steps past the newline. For "A\n\nB" the starts are 0, 2 and 3, and the empty piece at 2 is
    // skipped without a wait; after the last piece `from` exceeds the size and ends the loop.
    from = end + 1;
    if (text.empty()) continue;
    // Exactly 80 characters, so a short piece also overwrites whatever stood on the rest of the
    // row.
    text.resize(80, U' ');
    con.locate(25, 1, false);
    con.setColour(colour::Notice);
    con.write(text);
    con.waitOnMessage(4);
    con.locate(25, 1, false);
    con.write(p.blankLine);
  }
  con.setColour(before);
}

void printerMenu(Program& p) {
  Console& con = p.con;
  con.resetViewport();
  con.clear();
  p.keyIn.clear();
  // A Reenter transfer goes by this code, and toMiscMenu throws one when no MISC MENU is
  // connected, so it must be set before any choice is acted on.
  p.activity = ActPrinterMenu;
  refreshAllLines(p);
  if (p.fileName.empty()) {
    con.locate(12, 1);
    con.setColour(colour::Notice);
    con.write("                          There is no file to print now.                      ");
    con.wait(3);
    con.locate(12, 1, false);
    con.write(p.blankLine);
    // Throws, so nothing below runs without a file name.
    restartAtMainMenu(p);
  }
  con.clear();
  con.locate(std::nullopt, std::nullopt, false);
  drawMenu(p);
  con.setColour(colour::Text);

  for (;;) {
    p.keyIn = con.pollKey();
    // The size test comes first: it keeps keyIn[0] off an empty string and passes over keys of
    // several characters. What leaves the loop is one digit, so `choice` is 1 to 7.
    if (p.keyIn.size() == 1 && p.keyIn[0] >= '1' && p.keyIn[0] <= '7') break;
  }
  int choice = p.keyIn[0] - '0';
  if (choice == 6) toMiscMenu(p);
  else if (choice == 7) leaveForEditor(p);
  else printChosenStyle(p, choice);
}

}  // namespace qp
