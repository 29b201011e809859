// The real program's printing screens and the keys around them: the printer
// message stands until a key pressed while it shows, notes about a job wait
// for the editor's row 25, and a key that answers "press any key" is not
// typed into the document.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Folder.h"
#include "PtyTerminal.h"
#include "Steps.h"

namespace qp::e2e {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kPrinterMessage = "Check the printer or the paper/envelope supply-then press any key.";

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

bool start(PtyTerminal& t, const Folder& dir, const std::string& printer) {
  return t.start("xterm-256color", dir.path.string(),
                 {"XDG_DATA_HOME=" + dir.path.string(), "QUILPEN_PRINTER=" + printer}) &&
         atMainMenu(t);
}

// WRITE with margins 11 and 70, then `text` typed on the first line and
// the cursor taken back to its start.
bool writeWith(PtyTerminal& t, const std::string& name, const std::string& text) {
  if (!write(t, name)) return false;
  t.send(text + kHomeNormal);
  return t.waitFor([&] { return t.row(2).find(text) != std::string::npos && t.cursorCol() == 11; });
}

bool legendBack(const PtyTerminal& t) { return t.row(25).find("F1 HELP") != std::string::npos; }

// Once the notes are said and the key legend is back.
bool quitAfterNotes(PtyTerminal& t) {
  return t.waitFor([&] { return legendBack(t); }, 15000) && quit(t);
}

// A printer command that hangs: a key typed during the job's 10 s (7, EDIT
// the file) neither ends the printer message nor is lost. The message
// stands until a key pressed while it shows; the 7 is then read by the
// printer menu, and the notes follow on the editor's row 25.
TEST(PrinterMessage, StandsUntilANewKeyAndKeysTypedBeforeItAreReadAfterIt) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(start(t, dir, "|sleep 60"));
  ASSERT_TRUE(writeWith(t, "S.TXT", "Kept text"));
  t.send(kF5);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("SELECT 1 TO 7"); }));
  t.send("1");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Number the pages"); }));
  t.send("n");
  // The job has gone to the command, and the program waits for it to end.
  ASSERT_TRUE(t.waitFor([&] { return t.hasChild(); }));
  t.send("7");
  ASSERT_TRUE(t.waitFor([&] { return t.shows(kPrinterMessage); }, 15000)) << t.row(25);
  EXPECT_FALSE(t.waitFor([&] { return !t.shows(kPrinterMessage); }, 2000))
      << "a key typed before the message ended it";
  t.send(kEsc);  // a key that does nothing in the editor
  ASSERT_TRUE(
      t.waitFor([&] { return t.shows("Printer command failed: it had not ended 10 s after the job"); }, 3000))
      << t.row(25);
  EXPECT_NE(t.row(2).find("Kept text"), std::string::npos) << "the 7 chose EDIT the file";
  ASSERT_TRUE(t.waitFor([&] { return t.row(25).rfind("Job kept in ~/quilpen/printer/job-", 0) == 0; }, 6000))
      << t.row(25);
  EXPECT_TRUE(quitAfterNotes(t));
}

// An envelope with a file printer: the question after it is the screen as
// drawn, row 25 blank for as long as it waits; the note where the envelope
// went then shows on the editor's row 25.
TEST(PrintNotes, TheEnvelopeQuestionIsAsDrawnAndTheNoteComesInTheEditor) {
  Folder dir;
  PtyTerminal t;
  const std::string printer = (dir.path / "printer.prn").string();
  ASSERT_TRUE(start(t, dir, printer));
  ASSERT_TRUE(writeWith(t, "E.TXT", "Ann Smith"));
  t.send(kAltE);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Press any key when ready!"); }));
  t.send("x\r\r\r\r\r");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Address another envelope Y/N ?"); }));
  ASSERT_TRUE(t.settle());
  const std::string question =
      "                         Address another envelope Y/N ?                       ";
  for (int r = 11; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const char32_t want = r == 23 && c <= 78 ? static_cast<char32_t>(question[c - 1]) : U' ';
      const char32_t shown = t.at(r, c) == 0 ? U' ' : t.at(r, c);  // an erased cell holds nothing
      EXPECT_EQ(shown, want) << "row " << r << ", column " << c;
      EXPECT_EQ(t.bg(r, c), palette::Background) << "row " << r << ", column " << c;
      if (r == 23 && c <= 78) {
        EXPECT_EQ(t.fg(r, c), palette::Heading) << "column " << c;
      }
    }
  }
  EXPECT_NE(t.row(2).find("Ann Smith"), std::string::npos) << "the rows above the envelope stay";
  t.send("n");
  ASSERT_TRUE(t.waitFor([&] { return t.row(25).rfind("Printed to ", 0) == 0; }, 4000)) << t.row(25);
  EXPECT_NE(t.row(25).find("printer.prn"), std::string::npos) << t.row(25);
  EXPECT_EQ(t.fg(25, 1), palette::Notice);
  EXPECT_NE(t.row(2).find("Ann Smith"), std::string::npos) << "over the editor's document";
  EXPECT_TRUE(quitAfterNotes(t));
}

// The guide with a printer that cannot be opened: after its message the
// editor's document comes back at once, the notes on its row 25, the first
// one whole from its start.
TEST(PrintNotes, AfterTheGuidesPrinterMessageTheDocumentComesBackAtOnce) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(start(t, dir, "/nonexistent/printer"));
  ASSERT_TRUE(writeWith(t, "G.TXT", "epsilon"));
  t.send(kF1);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("PROGRAM HELP"); }));
  t.send("p");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Turn the printer on and press any key when ready."); }));
  t.send("x");
  ASSERT_TRUE(t.waitFor([&] { return t.shows(kPrinterMessage); }, 5000));
  const auto t0 = Clock::now();
  t.send(kEsc);  // a key that does nothing in the editor
  ASSERT_TRUE(t.waitFor([&] {
    return t.row(2).find("epsilon") != std::string::npos &&
           t.row(25).rfind("Printer /nonexistent/printer failed: ", 0) == 0;
  })) << t.row(2)
      << "\n"
      << t.row(25);
  EXPECT_LT(secondsSince(t0), 1.0) << "the document came back " << secondsSince(t0) << " s after the key";
  ASSERT_TRUE(t.waitFor([&] { return t.row(25).rfind("Job kept in ~/quilpen/printer/job-", 0) == 0; }, 6000))
      << t.row(25);
  EXPECT_NE(t.row(2).find("epsilon"), std::string::npos);
  EXPECT_TRUE(quitAfterNotes(t));
}

// F1, P and a key at "press any key when ready": the guide is printed and
// the editor comes back with the document as it was, in overwrite and in
// insert mode; the next key typed is the first to reach it. The envelope's
// "Press any key when ready!" key still begins its first address line.
TEST(PrintAnswers, TheKeyAtTheGuidesWaitIsNotTypedTheEnvelopesStillIs) {
  Folder dir;
  PtyTerminal t;
  const std::string printer = (dir.path / "printer.prn").string();
  ASSERT_TRUE(start(t, dir, printer));
  ASSERT_TRUE(writeWith(t, "A.TXT", "epsilon"));
  struct Step {
    const char* mode;
    std::string before;  // keys before F1
    const char* back;    // the document once the editor is back
    const char* typed;   // typed then
    const char* after;   // the document then
  };
  for (const Step& s :
       {Step{"overwrite", "", "epsilon", "Z", "Zpsilon"}, Step{"insert", kIns, "Zpsilon", "Y", "YZpsilon"}}) {
    SCOPED_TRACE(s.mode);
    t.send(s.before + kF1);
    ASSERT_TRUE(t.waitFor([&] { return t.shows("PROGRAM HELP"); }));
    t.send("P");
    ASSERT_TRUE(t.waitFor([&] { return t.shows("Turn the printer on and press any key when ready."); }));
    t.send("x");
    ASSERT_TRUE(t.waitFor([&] { return t.row(25).rfind("Printed to ", 0) == 0; }, 5000)) << t.row(25);
    ASSERT_TRUE(t.settle());
    EXPECT_EQ(t.row(2), std::string(10, ' ') + s.back + std::string(70 - std::string(s.back).size(), ' '));
    t.send(s.typed);
    ASSERT_TRUE(t.waitFor([&] { return t.row(2).find(s.after) == 10u; })) << t.row(2);
  }
  t.send(kAltE);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Press any key when ready!"); }));
  t.send("Q");
  ASSERT_TRUE(t.waitFor([&] { return t.at(16, 43) == U'Q'; })) << t.row(16);
  t.send("\r\r\r\r\r");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Address another envelope Y/N ?"); }));
  EXPECT_NE(dir.read("printer.prn").find(std::string(42, ' ') + "Q\r\n"), std::string::npos);
  t.send("n");
  EXPECT_TRUE(quitAfterNotes(t));
}

}  // namespace
}  // namespace qp::e2e
