// Envelope addressing: five lines typed into a drawing of an envelope in the
// lower half of the screen, each sent to the printer as Enter ends it. The
// upper rows are left alone so that an address on the edit screen stays in
// view to be copied.
#include "console/Cp437.h"
#include "editor/Editor.h"
#include "print/Print.h"
#include "print/Printing.h"
#include "program/Flow.h"

namespace qp {

namespace {

void drawEnvelope(Console& con) {
  static const char* const frame[] = {
      "  ┌─── You may address five lines.  To EXIT, just press <ENTER> five times. ──┐",
      "  │                                                                   ┌─────┐ │",
      "  │                                                                   │▓▓▓▓▓│ │",
      "  │                                                                   └─────┘ │",
  };
  con.setColour(colour::Heading);
  int row = 11;
  for (const char* text : frame) {
    con.locate(row++, 1, false);
    con.write(text);
  }
  const std::u32string side = U"  │" + std::u32string(76, U' ');
  for (; row <= 20; ++row) {
    con.locate(row, 1, false);
    con.write(side);
  }
  con.locate(21, 1, false);
  con.write("  └───────────────────────────────────────────────────────────────────────────┘");
  con.setColour(colour::Notice);
  con.locate(22, 1, false);
  con.write("                       ENVELOPE RULER:     L---+----1----+----2----+----3----+R");
  con.setColour(colour::Heading);
  con.locate(23, 1, false);
  con.write("       Check the envelope position!    Don't type past the right margin `R'   ");
  con.locate(24, 1, false);
  con.write("   Press <ENTER> at the end of each line.  Entered lines can't be corrected.  ");
  con.locate(25, 1, false);
  con.write("         Envelope will be ejected after you press <ENTER> five times.         ");
}

}  // namespace

void printEnvelope(Program& p) {
  Console& con = p.con;
  p.activity = ActEnvelope;
  for (;;) {
    con.setViewport(11, 25);
    con.setColour(colour::Heading);
    con.locate(24, 1, false);
    con.write("            Check that the printer is ON and the envelope is inserted.        ",
              Ending::LineEnd);
    con.locate(25, 1);
    con.write("                            Press any key when ready!                         ",
              Ending::LineEnd);
    con.wait(0);
    con.locate(24, 1);
    con.write(p.blankLine);
    con.locate(25, 1);
    con.write(p.blankLine);

    std::string note;
    {
      PrintJob job(p, {"Envelope", true});
      con.printerWrite(p.escChar + U"@");
      con.setPrinterWidth(80);
      drawEnvelope(con);
      con.setViewport(11, 22);
      for (int i = 0; i < 13; ++i) con.printerWrite("", Ending::LineEnd);
      p.cursorRow = 16;
      con.setColour(colour::Text);
      for (int i = 0; i < 5; ++i) {
        const int column = i == 0 ? 43 : 44;
        con.locate(p.cursorRow, column, true);
        std::u32string address = con.readLine("");
        con.printerTab(column);
        con.printerWrite(address, Ending::LineEnd);
        ++p.cursorRow;
      }
      for (int i = 0; i < 8; ++i) con.printerWrite("", Ending::LineEnd);
      note = job.finish();
    }

    con.setViewport(11, 25);
    con.clear();
    con.setColour(colour::Heading);
    p.keyIn.clear();
    con.locate(23, 1, false);
    con.write("                         Address another envelope Y/N ?                       ");
    // Where the envelope went is said on the editor's row 25: this
    // screen's row 25 stays blank.
    keepNote(p, note);
    do {
      p.keyIn = con.pollKey();
    } while (p.keyIn.empty());
    if (p.keyIn != U"y" && p.keyIn != U"Y") break;
  }

  if (p.keyIn == U"n" || p.keyIn == U"N") {
    con.locate(23, 1);
    con.setColour(colour::Notice);
    con.write("                                     All done.                                ");
    con.wait(1);
  }
  if (!p.fileName.empty()) {
    con.locate(23, 1);
    con.write(p.blankLine);
    closeMessageRow(p, RowBlank::None, true);
    redrawScreen(p);
    editorEntry(p);
    // The editor gives control back only from beyond the last line.
    toMiscMenu(p);
    return;
  }
  con.setViewport(EditTop, EditBottom);
}

}  // namespace qp
