// The questions that stand between a file and the document made of it, and
// what a save replaces, with the real program in a pseudo-terminal: nothing
// the user did not see goes over a file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Desk.h"
#include "PtyTerminal.h"
#include "Steps.h"

namespace qp::e2e {
namespace {

using namespace desk;

// F2, F5, and F7 then 1 (SAVE File & QUIT) at a question asked before the
// document is in place: each is refused with the bells, nothing is written
// or printed, and the question still stands.
void functionKeysRefused(PtyTerminal& t, const fs::path& file, const std::string& before,
                         const fs::path& printed, const std::string& question) {
  for (const char* key : {F2, F5, F7}) {
    SCOPED_TRACE(key + 1);
    const size_t rung = bells(t);
    t.send(key);
    ASSERT_TRUE(t.waitFor([&] { return bells(t) > rung; })) << t.row(25);
    if (key == F7) t.send("1");  // what would quit with a save from the MISC MENU
    ASSERT_TRUE(t.settle());
    EXPECT_TRUE(t.shows(question)) << t.row(25);
    EXPECT_FALSE(t.shows("SAVING YOUR FILE")) << t.row(25);
    EXPECT_FALSE(t.shows("SELECT 1 THROUGH 7"));
    EXPECT_EQ(readAll(file), before);
    EXPECT_FALSE(fs::exists(printed));
    EXPECT_TRUE(t.running());
  }
}

TEST(QuestionBeforeTheDocument, RestoreQuestionTakesOnlyItsAnswer) {
  Desk desk;
  const fs::path printed = desk.dir.path / "printed.prn";
  desk.extra = {"QUILPEN_PRINTER=" + printed.string()};
  const fs::path file = desk.dir.path / "A.TXT";
  writeFile(file, "fifteen bytes\r\n");
  {
    PtyTerminal t;
    ASSERT_TRUE(desk.open(t, "A.TXT"));
    ASSERT_TRUE(inEditor(t));
    t.send("X");
    ASSERT_TRUE(copyHolds(t, desk, "Xifteen"));
    ASSERT_TRUE(kill9(t));
  }
  PtyTerminal t;
  ASSERT_TRUE(desk.open(t, "A.TXT"));
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Restore them Y/N ?"); })) << t.row(25);
  functionKeysRefused(t, file, "fifteen bytes\r\n", printed, "Restore them Y/N ?");
  t.send("y");
  ASSERT_TRUE(inEditor(t));
  ASSERT_TRUE(t.waitFor([&] { return t.row(2).find("Xifteen bytes") != std::string::npos; })) << t.row(2);
  EXPECT_EQ(readAll(file), "fifteen bytes\r\n");
  ASSERT_TRUE(save(t, file, "Xifteen"));
  EXPECT_EQ(readAll(file), "Xifteen bytes\r\n");
  ASSERT_TRUE(quit(t));
}

TEST(QuestionBeforeTheDocument, OtherQuilpenQuestionTakesOnlyItsAnswer) {
  Desk desk;
  const fs::path printed = desk.dir.path / "printed.prn";
  desk.extra = {"QUILPEN_PRINTER=" + printed.string()};
  const fs::path file = desk.dir.path / "A.TXT";
  writeFile(file, "fifteen bytes\r\n");
  PtyTerminal first;
  ASSERT_TRUE(desk.open(first, "A.TXT"));
  ASSERT_TRUE(inEditor(first));
  PtyTerminal second;
  ASSERT_TRUE(desk.open(second, "A.TXT"));
  const std::string ask = "Open it anyway Y/N ?";
  ASSERT_TRUE(second.waitFor([&] { return second.shows(ask); })) << second.row(25);
  functionKeysRefused(second, file, "fifteen bytes\r\n", printed, ask);
  second.send("y");
  ASSERT_TRUE(inEditor(second));
  EXPECT_NE(second.row(2).find("fifteen bytes"), std::string::npos) << second.row(2);
  EXPECT_EQ(readAll(file), "fifteen bytes\r\n");
  ASSERT_TRUE(quit(second));
  ASSERT_TRUE(quit(first));
}

// A file of 400 lines, read in part, changed, killed and restored: the
// restored document is as cut as the loaded one, and F2 asks the same
// question; N writes nothing, Y cuts the file to the document.
TEST(RestoredCopy, OfAFileReadInPartAsksBeforeCuttingIt) {
  Desk desk;
  const fs::path file = desk.dir.path / "LONG.TXT";
  std::string whole;
  for (int i = 1; i <= 400; ++i) whole += "line " + std::to_string(i) + "\r\n";
  writeFile(file, whole);
  {
    PtyTerminal t;
    ASSERT_TRUE(desk.open(t, "LONG.TXT"));
    ASSERT_TRUE(inEditor(t));
    t.send("X");
    ASSERT_TRUE(copyHolds(t, desk, "Xine 1\n"));
    ASSERT_TRUE(kill9(t));
  }
  PtyTerminal t;
  ASSERT_TRUE(desk.open(t, "LONG.TXT"));
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Restore them Y/N ?"); })) << t.row(25);
  t.send("y");
  ASSERT_TRUE(inEditor(t));
  ASSERT_TRUE(t.waitFor([&] { return t.row(2).find("Xine 1") != std::string::npos; })) << t.row(2);
  const std::string ask = "LONG.TXT holds more than these 392 lines. Replace it and lose the rest Y/N ?";
  t.send(F2);
  ASSERT_TRUE(t.waitFor([&] { return t.shows(ask); })) << t.row(25);
  t.send("n");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("F1 HELP") && !t.shows("Y/N"); })) << t.row(25);
  ASSERT_TRUE(t.settle());
  EXPECT_EQ(readAll(file), whole);
  t.send(F2);
  ASSERT_TRUE(t.waitFor([&] { return t.shows(ask); })) << t.row(25);
  t.send("y");
  ASSERT_TRUE(t.waitFor([&] { return readAll(file).rfind("Xine 1\r\n", 0) == 0; }, 6000));
  EXPECT_EQ(readAll(file).find("line 393"), std::string::npos);
  EXPECT_NE(readAll(file).find("line 392\r\n"), std::string::npos);
  ASSERT_TRUE(quit(t));
}

// The file is written at F2, before "SAVING YOUR FILE" shows: another
// program's change while the message stands is kept, and the next F2 asks.
TEST(AnotherProgramsVersion, ChangedWhileSavingShowsIsAskedAbout) {
  Desk desk;
  const fs::path file = desk.dir.path / "DOC.TXT";
  writeFile(file, "mine\r\n");
  PtyTerminal t;
  ASSERT_TRUE(desk.open(t, "DOC.TXT"));
  ASSERT_TRUE(inEditor(t));
  t.send("M");
  ASSERT_TRUE(t.waitFor([&] { return t.row(2).find("Mine") != std::string::npos; }));
  t.send(F2);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("SAVING YOUR FILE as DOC.TXT"); })) << t.row(25);
  EXPECT_EQ(readAll(file), "Mine\r\n");  // written as the message shows
  writeFile(file, "theirs\r\n");
  // The message stands its 3 seconds, and the other program's text stays.
  ASSERT_TRUE(t.waitFor([&] { return !t.shows("SAVING YOUR FILE"); }, 6000));
  EXPECT_EQ(readAll(file), "theirs\r\n");
  t.send(F2);
  const std::string ask = "DOC.TXT changed by another program since Quilpen read it. Replace it Y/N ?";
  ASSERT_TRUE(t.waitFor([&] { return t.shows(ask); })) << t.row(25);
  t.send("n");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("F1 HELP") && !t.shows("Y/N"); }));
  ASSERT_TRUE(t.settle());
  EXPECT_EQ(readAll(file), "theirs\r\n");
  ASSERT_TRUE(quit(t));
}

// A new document's name, taken by a file another program makes after
// Quilpen looked (WRITE, and a name on the command line): F2 asks, N writes
// nothing, Y replaces it.
TEST(AnotherProgramsVersion, AFileMadeUnderANewDocumentsNameIsAskedAbout) {
  for (bool commandLine : {false, true}) {
    SCOPED_TRACE(commandLine ? "quilpen NEW.TXT" : "WRITE");
    Desk desk;
    const fs::path file = desk.dir.path / "NEW.TXT";
    PtyTerminal t;
    if (commandLine) {
      ASSERT_TRUE(desk.open(t, "NEW.TXT"));
      ASSERT_TRUE(t.waitFor([&] { return t.shows("LEFT margin"); }));
      t.send("\r");
      ASSERT_TRUE(t.waitFor([&] { return t.shows("RIGHT margin, from"); }));
      t.send("\r");
      ASSERT_TRUE(inEditor(t));
    } else {
      ASSERT_TRUE(desk.start(t, {}));
      ASSERT_TRUE(atMainMenu(t));
      ASSERT_TRUE(write(t, "NEW.TXT"));
    }
    t.send("Quilpen's words");
    ASSERT_TRUE(t.waitFor([&] { return t.row(2).find("Quilpen's words") != std::string::npos; }));
    writeFile(file, "made elsewhere\r\n");
    t.send(F2);
    const std::string ask = "NEW.TXT was made by another program since Quilpen looked. Replace it Y/N ?";
    ASSERT_TRUE(t.waitFor([&] { return t.shows(ask); })) << t.row(25);
    t.send("n");
    ASSERT_TRUE(t.waitFor([&] { return t.shows("F1 HELP") && !t.shows("Y/N"); }));
    ASSERT_TRUE(t.settle());
    EXPECT_EQ(readAll(file), "made elsewhere\r\n");
    t.send(F2);
    ASSERT_TRUE(t.waitFor([&] { return t.shows(ask); })) << t.row(25);
    t.send("y");
    ASSERT_TRUE(t.waitFor([&] { return readAll(file) == "Quilpen's words\r\n"; }));
    // Quilpen's own file now: the next F2 just saves.
    ASSERT_TRUE(save(t, file, "Quilpen's words"));
    EXPECT_FALSE(t.shows("Y/N"));
    ASSERT_TRUE(quit(t));
  }
}

}  // namespace
}  // namespace qp::e2e
