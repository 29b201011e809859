// Envelope printing: the screen, the printer stream of one envelope, the
// answers to "Address another envelope Y/N ?", both endings, and a printer
// that fails.
#include "print_helpers.h"

namespace qp::test {
namespace {

const std::string E = "\x1b", CRLF = "\r\n";

std::string envelopeStream(const std::vector<std::string>& lines) {
  std::string s = E + "@" + times(CRLF, 13);
  for (size_t i = 0; i < 5; ++i) s += std::string(i == 0 ? 42 : 43, ' ') + lines[i] + CRLF;
  return s + times(CRLF, 8);
}

// Runs envelopeFlow with or without a named document in memory.
void runEnvelope(Harness& h, std::string_view keys, const std::string& fileName = "", Camera* cam = nullptr,
                 int currentLine = 1) {
  h.type(keys);
  h.runFrom([&h, fileName, cam, currentLine] {
    if (cam) cam->arm(h);
    h.setDocument({"Ann Smith", "1 Long Road"});
    h.p.fileName = fromUtf8(fileName);
    h.p.currentLine = currentLine;
    envelopeFlow(h.p);
  });
}

TEST(EnvelopeStream, FiveEmptyLines) {
  Harness h;
  // The key that ends the "ready" wait is read again as the first line's Enter.
  runEnvelope(h, "<Enter><Enter><Enter><Enter><Enter>");
  EXPECT_EQ(h.printerBytes(), envelopeStream({"", "", "", "", ""}));
  EXPECT_EQ(h.printer.jobs, 1);
  int lineEnds = 0;
  for (size_t at = h.printerBytes().find(CRLF); at != std::string::npos;
       at = h.printerBytes().find(CRLF, at + 2))
    ++lineEnds;
  EXPECT_EQ(lineEnds, 26);
  EXPECT_EQ(h.printerBytes().find('\f'), std::string::npos);
  EXPECT_EQ(h.rowText(23), "                         Address another envelope Y/N ?");
}

TEST(EnvelopeStream, AddressLines) {
  Harness h;
  runEnvelope(h, "JAnn Jones<Enter>22 High St<Enter>Springfield<Enter><Enter><Enter>");
  EXPECT_EQ(h.printerBytes(), envelopeStream({"JAnn Jones", "22 High St", "Springfield", "", ""}));
}

TEST(EnvelopeStream, LineTooLongForItsTabStartsAPrinterLineOfItsOwn) {
  const std::string long1(39, 'a'), long2(38, 'c'), fits(36, 'b');
  Harness h;
  // Lines: "" (the Enter that ended the wait), 39, 38 and 36 characters, "".
  runEnvelope(h, "<Enter>" + long1 + "<Enter>" + long2 + "<Enter>" + fits + "<Enter><Enter>");
  const std::string tab(43, ' ');
  EXPECT_EQ(h.printerBytes(), E + "@" + times(CRLF, 13) + std::string(42, ' ') + CRLF + tab + CRLF + long1 +
                                  CRLF + tab + CRLF + long2 + CRLF + tab + fits + CRLF + tab + CRLF +
                                  times(CRLF, 8));
}

TEST(EnvelopeStream, LineThatReachesColumnEightyBreaksThere) {
  const std::string text(37, 'q');  // 43 + 37 = 80: the automatic break, then the line end
  Harness h;
  runEnvelope(h, "<Enter>" + text + "<Enter><Enter><Enter><Enter>");
  const std::string tab(43, ' ');
  EXPECT_EQ(h.printerBytes(), E + "@" + times(CRLF, 13) + std::string(42, ' ') + CRLF + tab + text + CRLF +
                                  CRLF + times(tab + CRLF, 3) + times(CRLF, 8));
}

TEST(EnvelopeStream, FirstLineOfThirtyNineDoesNotFitAfterFortyTwoBlanks) {
  const std::string text(39, 'z');
  Harness h;
  runEnvelope(h, text + "<Enter><Enter><Enter><Enter><Enter>");
  EXPECT_EQ(h.printerBytes(), E + "@" + times(CRLF, 13) + std::string(42, ' ') + CRLF + text + CRLF +
                                  times(std::string(43, ' ') + CRLF, 4) + times(CRLF, 8));
}

TEST(EnvelopeScreen, FrameRulerAndInstructions) {
  Harness h;
  runEnvelope(h, "<Enter>");
  const char* rows[] = {
      "  ┌─── You may address five lines.  To EXIT, just press <ENTER> five times. ──┐",
      "  │                                                                   ┌─────┐ │",
      "  │                                                                   │▓▓▓▓▓│ │",
      "  │                                                                   └─────┘ │",
      "  │",
      "  │",
      "  │",
      "  │",
      "  │",
      "  │",
      "  └───────────────────────────────────────────────────────────────────────────┘",
      "                       ENVELOPE RULER:     L---+----1----+----2----+----3----+R",
      "       Check the envelope position!    Don't type past the right margin `R'",
      "   Press <ENTER> at the end of each line.  Entered lines can't be corrected.",
      "         Envelope will be ejected after you press <ENTER> five times.",
  };
  for (int r = 11; r <= 25; ++r) EXPECT_EQ(h.rowText(r), rows[r - 11]) << r;
  EXPECT_EQ(h.row(22).substr(43, 1), "L");
  EXPECT_EQ(h.row(22).substr(78, 1), "R");
  for (int c = 1; c <= 79; ++c) EXPECT_EQ(h.fg(11, c), palette::Heading) << c;
  for (int c = 1; c <= 79; ++c) EXPECT_EQ(h.fg(22, c), palette::Notice) << c;
  for (int r : {23, 24, 25}) EXPECT_EQ(h.fg(r, 10), palette::Heading) << r;
  // Waiting on the second address line, at column 44 of row 17.
  EXPECT_EQ(h.cursorRow(), 17);
  EXPECT_EQ(h.cursorCol(), 44);
  EXPECT_TRUE(h.cursorVisible());
  EXPECT_EQ(h.p.activity, ActEnvelope);
}

TEST(EnvelopeScreen, ReadyPromptAndTheUpperRowsStay) {
  Harness h;
  std::vector<std::string> rows;
  std::string sentBeforeTheKey = "unset";
  h.type("<F9>");
  h.runFrom([&] {
    h.probeOnF9([&] {
      for (int r = 0; r <= 25; ++r) rows.push_back(r ? h.row(r) : "");
      sentBeforeTheKey = h.printerBytes();
    });
    h.con.locate(5, 1);
    h.con.write("an address to copy");
    printEnvelope(h.p);
  });
  ASSERT_EQ(rows.size(), 26u);
  EXPECT_EQ(rows[23], pad80("            Check that the printer is ON and the envelope is inserted."));
  EXPECT_EQ(rows[24], pad80("                            Press any key when ready!"));
  EXPECT_EQ(rows[25], std::string(80, ' '));
  EXPECT_EQ(rows[5], pad80("an address to copy"));
  EXPECT_EQ(sentBeforeTheKey, "");
  // After the key the upper rows are still there under the envelope.
  EXPECT_EQ(h.rowText(5), "an address to copy");
}

TEST(EnvelopeAnswers, YesAddressesAnother) {
  for (const char* yes : {"y", "Y"}) {
    Harness h;
    runEnvelope(h, std::string("<Enter><Enter><Enter><Enter><Enter>") + yes);
    EXPECT_EQ(h.printer.jobs, 1) << yes;
    EXPECT_EQ(h.rowText(24), "                            Press any key when ready!") << yes;
    EXPECT_EQ(h.p.activity, ActEnvelope);
  }
}

TEST(EnvelopeAnswers, TwoEnvelopes) {
  Harness h;
  runEnvelope(h, "<Enter><Enter><Enter><Enter><Enter>yA<Enter><Enter><Enter><Enter><Enter>n");
  EXPECT_EQ(h.printerBytes(), envelopeStream({"", "", "", "", ""}) + envelopeStream({"A", "", "", "", ""}));
  EXPECT_EQ(h.printer.jobs, 2);
}

TEST(EnvelopeAnswers, NoSaysAllDoneOtherKeysDoNot) {
  struct Case {
    const char* answer;
    bool allDone;
  };
  for (Case c :
       {Case{"n", true}, Case{"N", true}, Case{"q", false}, Case{"<Enter>", false}, Case{"<Up>", false}}) {
    Harness h;
    Camera cam;
    runEnvelope(h, std::string("<Enter><Enter><Enter><Enter><Enter>") + c.answer + "<F9>", "", &cam);
    ASSERT_EQ(cam.shots.size(), 1u) << c.answer;
    // The camera shot is taken at the first wait after the answer.
    bool shown = cam.shots[0][23] == pad80("                                     All done.");
    EXPECT_EQ(shown, c.allDone) << c.answer;
    // With no file named the flow goes on to the MISC MENU (currentLine 1).
    EXPECT_EQ(h.p.activity, ActMiscMenu) << c.answer;
  }
}

TEST(EnvelopeEndings, NoFileFromTheMainMenu) {
  Harness h;
  h.type("4<Enter><Enter><Enter><Enter><Enter>n");
  h.run();
  EXPECT_EQ(h.p.activity, ActMiscMenu);  // the main menu leaves currentLine at 1
  EXPECT_EQ(h.printer.jobs, 1);
}

TEST(EnvelopeEndings, NoFileAndNoCurrentLineGoesToTheMainMenu) {
  Harness h;
  runEnvelope(h, "<Enter><Enter><Enter><Enter><Enter>n", "", nullptr, 0);
  EXPECT_EQ(h.p.activity, ActMainMenu);
  EXPECT_NE(h.row(2).find("MAIN MENU"), std::string::npos);
}

TEST(EnvelopeEndings, NamedFileGoesBackToTheEditor) {
  Harness h;
  runEnvelope(h, "<Enter><Enter><Enter><Enter><Enter>n", "LETTER.TXT");
  EXPECT_EQ(h.p.activity, ActEditor);
  EXPECT_EQ(h.rowText(2), "  Ann Smith");
  EXPECT_EQ(h.rowText(3), "  1 Long Road");
  EXPECT_EQ(h.row(25).find(toUtf8(h.p.keyLine)), 2u);
  EXPECT_EQ(h.fg(25, 3), palette::Legend);
  EXPECT_EQ(h.printer.jobs, 1);
}

TEST(EnvelopeEndings, AltEInTheEditorWithNoFileGoesOnEditing) {
  Harness h;
  h.type("<A-e><Enter><Enter><Enter><Enter><Enter>n");
  h.runFrom([&h] {
    h.setDocument({"Ann Smith"});
    h.p.fileName.clear();
    redrawScreen(h.p);
    editorEntry(h.p);
  });
  EXPECT_EQ(h.printer.jobs, 1);
  EXPECT_EQ(h.rowText(2), "  Ann Smith");
  EXPECT_EQ(h.row(25).find(toUtf8(h.p.keyLine)), 2u);
}

// A printer that is off: the error trap asks to check it, adds the envelope
// line on row 25, and envelope addressing starts again.
TEST(EnvelopeFailure, PrinterOffGoesThroughTheErrorTrap) {
  Harness h;
  std::vector<std::string> atTrapEnd;  // rows 24 and 25 as the trap leaves
  int failures = 0;
  h.type("<F9>x<Enter><Enter><Enter><Enter><Enter>n");
  h.runFrom([&] {
    h.probeOnF9([] {});
    h.con.setErrorHandler([&](int n) {
      ++failures;
      try {
        return errorTrap(h.p, n);
      } catch (Transfer&) {
        atTrapEnd = {h.row(24), h.row(25)};
        h.printer.failWith = 0;  // the user switched it on
        throw;
      }
    });
    h.printer.failWith = 27;
    envelopeFlow(h.p);
  });
  EXPECT_EQ(failures, 1);
  ASSERT_EQ(atTrapEnd.size(), 2u);
  EXPECT_EQ(atTrapEnd[0], pad80("       Check the printer or the paper/envelope supply-then press any key."));
  EXPECT_EQ(atTrapEnd[1], pad80("         Envelope will be ejected after you press <ENTER> five times."));
  // The key that acknowledged the message began the next envelope's first line.
  EXPECT_EQ(h.printerBytes(), envelopeStream({"x", "", "", "", ""}));
  EXPECT_EQ(h.p.activity, ActMiscMenu);
}

// Keys typed into an envelope whose printer then failed (the key that let
// it start, an address typed on) do not answer its prompt when it starts
// again: only the key that answers the message does, as before.
TEST(EnvelopeFailure, KeysTypedBeforeTheMessageDoNotStartTheEnvelopeAgain) {
  Harness h;
  int failures = 0;
  h.backend.typeBurst("xabc");
  h.type("<F9>y<Enter><Enter><Enter><Enter><Enter>n");
  h.runFrom([&] {
    h.probeOnF9([&h] { h.printer.failWith = 0; });  // the user switched it on
    h.con.setErrorHandler([&](int n) {
      ++failures;
      return errorTrap(h.p, n);
    });
    h.printer.failWith = 27;
    envelopeFlow(h.p);
  });
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(h.printerBytes(), envelopeStream({"y", "", "", "", ""}));
}

}  // namespace
}  // namespace qp::test
