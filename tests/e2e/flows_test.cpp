// Whole flows of the real program in a pseudo-terminal, as a user goes
// through them: writing and saving, loading, printing, an envelope, help.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Folder.h"
#include "PtyTerminal.h"
#include "Steps.h"

namespace qp::e2e {
namespace {

namespace fs = std::filesystem;

// Starts the program with the printer going to a file in the folder.
bool start(PtyTerminal& t, const Folder& dir) {
  // The printer file and the data directory both lie in the test's own folder, so each test starts
  // without leftovers and can read the job back with dir.read("printer.prn"). The menu is only
  // waited for once the program has started.
  return t.start("xterm-256color", dir.path.string(),
                 {"QUILPEN_PRINTER=" + (dir.path / "printer.prn").string(),
                  "XDG_DATA_HOME=" + dir.path.string()}) &&
         atMainMenu(t);
}

TEST(Flows, WriteTypeWrapAndSaveAFile) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(start(t, dir));
  ASSERT_TRUE(write(t, "LETTER.TXT"));
  // The sentence has 74 characters and no return, while columns 11 through 70 hold 60, so it can't
  // stay on one row.
  t.send("The quick brown fox jumps over the lazy dog and keeps on running far away.");
  // With margins 11 and 70 the last words wrap onto the second row.
  ASSERT_TRUE(t.waitFor([&] { return t.row(3).find("away.") != std::string::npos; })) << t.row(2) << "\n"
                                                                                      << t.row(3);
  t.send(kF2);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("SAVING YOUR FILE as LETTER.TXT"); }));
  // The saving message has to be seen first: an F2 SAVE still on the screen from before the key
  // would end this wait before the file is written.
  ASSERT_TRUE(t.waitFor([&] { return t.shows("F2 SAVE"); }, 6000));
  std::string bytes = dir.read("LETTER.TXT");
  EXPECT_EQ(bytes.substr(bytes.size() - 7), "away.\r\n");
  // The last "\r\n" starts at size - 2, so searching back from size - 3 skips it. The first and
  // the last but one are then the same only if there are two in all.
  EXPECT_EQ(bytes.find("\r\n"), bytes.rfind("\r\n", bytes.size() - 3));  // exactly two records
  EXPECT_TRUE(quit(t));
}

// Keys written to the terminal in one write (a paste, a slow link) act in
// the order typed: the letters before a function key are typed before it acts.
TEST(Flows, LettersWrittenWithAFunctionKeyInOneWriteComeFirst) {
  {
    Folder dir;
    PtyTerminal t;
    ASSERT_TRUE(start(t, dir));
    ASSERT_TRUE(write(t, "BURST.TXT"));
    t.send(std::string("GH") + kF2);
    ASSERT_TRUE(t.waitFor([&] { return t.shows("SAVING YOUR FILE as BURST.TXT"); }));
    ASSERT_TRUE(t.waitFor([&] { return t.shows("F2 SAVE"); }, 6000));
    EXPECT_EQ(dir.read("BURST.TXT"), "GH\r\n");
    EXPECT_NE(t.row(2).find("GH"), std::string::npos) << t.row(2);
    EXPECT_TRUE(quit(t));
  }
  {
    // A fresh folder, so the BURST.TXT saved above can't satisfy the check below.
    Folder dir;
    PtyTerminal t;
    ASSERT_TRUE(start(t, dir));
    ASSERT_TRUE(write(t, "BURST.TXT"));
    t.send(std::string("GH") + kF7);
    ASSERT_TRUE(t.waitFor([&] { return t.shows("SELECT 1 THROUGH 7"); }));
    t.send("1");  // SAVE File & QUIT
    ASSERT_TRUE(t.waitFor([&] { return t.shows("1) QUIT Quilpen."); }, 6000));
    EXPECT_EQ(dir.read("BURST.TXT"), "GH\r\n");
    t.send("1");
    int status = -1;
    EXPECT_TRUE(t.waitExit(status));
  }
}

TEST(Flows, GetAFileShowsItInTheEditor) {
  Folder dir;
  // The second line ends in a bare "\n" and the others in "\r\n"; both must split lines. The name
  // is typed below in lower case, though the file on disk is in capitals.
  std::ofstream(dir.path / "NOTES.TXT", std::ios::binary) << "first line\r\nsecond line\nthird\r\n";
  PtyTerminal t;
  ASSERT_TRUE(start(t, dir));
  t.send("2");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("To get a File:"); }));
  t.send("notes.txt\r");
  // Short lines load with margins 22 and 56: the text starts in column 22.
  ASSERT_TRUE(t.waitFor([&] { return t.row(2).find("first line") != std::string::npos; }));
  // Columns count from 1 and find counts from 0, so column 22 is index 21.
  EXPECT_EQ(t.row(2).find("first line"), 21u);
  EXPECT_NE(t.row(3).find("second line"), std::string::npos);
  EXPECT_NE(t.row(4).find("third"), std::string::npos);
  EXPECT_TRUE(quit(t));
}

TEST(Flows, PrintTheDocumentToTheNamedPrinter) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(start(t, dir));
  ASSERT_TRUE(write(t, "P.TXT"));
  t.send("Hello [there] reader");
  ASSERT_TRUE(t.waitFor([&] { return t.row(2).find("reader") != std::string::npos; }));
  t.send(kF5);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("PRINTER MENU") && t.shows("SELECT 1 TO 7"); }));
  t.send("1");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Number the pages"); }));
  t.send("n");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Printing\u2500want another copy?"); }, 8000));
  // The job is read while the prompt still waits for an answer, so the whole copy must have
  // reached the file by then.
  std::string job = dir.read("printer.prn");
  EXPECT_EQ(job.substr(0, 2), "\033@");
  // An octal escape takes at most three digits, so "\0334" is ESC followed by the character 4. The
  // brackets themselves don't print: they become ESC 4 and ESC 5, italics on and off in ESC/P.
  EXPECT_NE(job.find("Hello \0334there\0335 reader"), std::string::npos);
  EXPECT_NE(job.find('\f'), std::string::npos);
  t.send("n");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("SELECT 1 THROUGH 7"); }, 6000));
  t.send("6");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("1) QUIT Quilpen."); }));
  t.send("1");
  int status = -1;
  EXPECT_TRUE(t.waitExit(status));
}

TEST(Flows, AddressAnEnvelopeFromTheMainMenu) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(start(t, dir));
  t.send("4");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Press any key when ready!"); }));
  t.send(" ");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("ENVELOPE RULER:"); }));
  // The first return after the street ends that line; the other three pass over empty ones to
  // reach the prompt.
  t.send("Ann Smith\r12 High Street\r\r\r\r");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Address another envelope Y/N ?"); }));
  std::string job = dir.read("printer.prn");
  std::string feed;
  for (int i = 0; i < 13; ++i) feed += "\r\n";
  // ESC @ is 2 bytes and thirteen "\r\n" are 26, so the address starts only after these 28.
  EXPECT_EQ(job.substr(0, 2 + 26), "\033@" + feed);
  EXPECT_NE(job.find(std::string(42, ' ') + "Ann Smith\r\n"), std::string::npos);
  // One space more than the name has: each address line starts a column further right.
  EXPECT_NE(job.find(std::string(43, ' ') + "12 High Street\r\n"), std::string::npos);
  EXPECT_EQ(job.find('\f'), std::string::npos);
  t.send("n");
  ASSERT_TRUE(
      t.waitFor([&] { return t.shows("SELECT 1 THROUGH 7"); }, 4000));  // MISC MENU with no file named
}

TEST(Flows, HelpFromTheMainMenuAndBack) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(start(t, dir));
  t.send(kF1);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("PROGRAM HELP") && t.shows("press any NON-shifting key"); }));
  EXPECT_EQ(t.fg(2, 35), palette::Heading);
  t.send("x");
  EXPECT_TRUE(atMainMenu(t));
  // No document is open here, so 5 on the main menu leads straight to the quit prompt, without the
  // seven-choice menu.
  t.send("5");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("1) QUIT Quilpen."); }));
  t.send("1");
  int status = -1;
  EXPECT_TRUE(t.waitExit(status));
}

}  // namespace
}  // namespace qp::e2e
