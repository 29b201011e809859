// The questions that stand between a file and the document made of it, and
// what a save replaces, with the real program in a pseudo-terminal: nothing
// the user did not see goes over a file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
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
  for (const char* key : {kF2, kF5, kF7}) {
    SCOPED_TRACE(key + 1);
    const size_t rung = bells(t);
    t.send(key);
    ASSERT_TRUE(t.waitFor([&] { return bells(t) > rung; })) << t.row(25);
    if (key == kF7) t.send("1");  // what would quit with a save from the MISC MENU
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
  t.send(kF2);
  ASSERT_TRUE(t.waitFor([&] { return t.shows(ask); })) << t.row(25);
  t.send("n");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("F1 HELP") && !t.shows("Y/N"); })) << t.row(25);
  ASSERT_TRUE(t.settle());
  EXPECT_EQ(readAll(file), whole);
  t.send(kF2);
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
  t.send(kF2);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("SAVING YOUR FILE as DOC.TXT"); })) << t.row(25);
  EXPECT_EQ(readAll(file), "Mine\r\n");  // written as the message shows
  writeFile(file, "theirs\r\n");
  // The message stands its 3 seconds, and the other program's text stays.
  ASSERT_TRUE(t.waitFor([&] { return !t.shows("SAVING YOUR FILE"); }, 6000));
  EXPECT_EQ(readAll(file), "theirs\r\n");
  t.send(kF2);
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
    t.send(kF2);
    const std::string ask = "NEW.TXT was made by another program since Quilpen looked. Replace it Y/N ?";
    ASSERT_TRUE(t.waitFor([&] { return t.shows(ask); })) << t.row(25);
    t.send("n");
    ASSERT_TRUE(t.waitFor([&] { return t.shows("F1 HELP") && !t.shows("Y/N"); }));
    ASSERT_TRUE(t.settle());
    EXPECT_EQ(readAll(file), "made elsewhere\r\n");
    t.send(kF2);
    ASSERT_TRUE(t.waitFor([&] { return t.shows(ask); })) << t.row(25);
    t.send("y");
    ASSERT_TRUE(t.waitFor([&] { return readAll(file) == "Quilpen's words\r\n"; }));
    // Quilpen's own file now: the next F2 just saves.
    ASSERT_TRUE(save(t, file, "Quilpen's words"));
    EXPECT_FALSE(t.shows("Y/N"));
    ASSERT_TRUE(quit(t));
  }
}

// The real path of a folder, as a copy records it.
std::string realFolder(const fs::path& folder) { return fs::canonical(folder).string(); }

// Sets a file's time back by `days`.
void ageBy(const fs::path& file, int days) {
  fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24 * days));
}

// The three saves that replace a file without asking what it held (WRITE
// under an existing name, F3 to one, Y to the changed-file question): each
// keeps the version it replaced aside, listed by --recover with its folder,
// and a save of this run's own file again keeps nothing more.
TEST(ReplacedVersion, EverySaveOverAnotherVersionKeepsItForRecover) {
  struct Case {
    const char* what;
    std::function<bool(PtyTerminal&, const fs::path&)> toTheSave;  // ends in the editor, ready for F2
  } cases[] = {
      {"WRITE over an existing file",
       [](PtyTerminal& t, const fs::path&) { return atMainMenu(t) && write(t, "OLD.TXT"); }},
      {"F3 to an existing file",
       [](PtyTerminal& t, const fs::path&) {
         if (!atMainMenu(t) || !write(t, "OTHER.TXT")) return false;
         t.send(kF3);
         if (!t.waitFor([&] { return t.shows("ENTER a new name"); })) return false;
         t.send("OLD.TXT\r");
         return inEditor(t);
       }},
      {"Y to the changed-file question",
       [](PtyTerminal& t, const fs::path& file) {
         t.send("2");
         if (!t.waitFor([&] { return t.shows("To get a File:"); })) return false;
         t.send("OLD.TXT\r");
         if (!inEditor(t)) return false;
         writeFile(file, "old words\r\n");  // another program's version, after the load
         return true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Desk desk;
    const fs::path file = desk.dir.path / "OLD.TXT";
    writeFile(file, "first words\r\n");
    PtyTerminal t;
    ASSERT_TRUE(desk.start(t, {}));
    ASSERT_TRUE(c.toTheSave(t, file));
    if (readAll(file) != "old words\r\n") writeFile(file, "old words\r\n");
    t.send("New");
    ASSERT_TRUE(t.waitFor([&] { return t.row(2).find("New") != std::string::npos; }));
    t.send(kF2);
    if (std::string(c.what).starts_with("Y")) {
      ASSERT_TRUE(t.waitFor([&] { return t.shows("Replace it Y/N ?"); })) << t.row(25);
      t.send("y");
    }
    ASSERT_TRUE(t.waitFor([&] { return readAll(file).starts_with("New"); })) << t.row(25);
    ASSERT_TRUE(save(t, file, "New"));  // this run's own file: nothing more kept
    ASSERT_TRUE(quit(t));
    EXPECT_NE(
        t.output().find("the file a save replaced is kept for 7 days: quilpen --recover 1 brings it back"),
        std::string::npos);
    const std::string listing = desk.runPlain("--recover");
    EXPECT_NE(listing.find("  1  "), std::string::npos) << listing;
    EXPECT_EQ(listing.find("  2  "), std::string::npos) << listing;
    EXPECT_NE(listing.find("OLD.TXT in " + realFolder(desk.dir.path)), std::string::npos) << listing;
    EXPECT_NE(listing.find("old words"), std::string::npos) << listing;
    EXPECT_NE(listing.find("(replaced by a save)"), std::string::npos) << listing;
  }
}

// The listing shows a copy's first line up to 40 characters, cut between
// characters: a line of two-byte characters is not split inside one.
TEST(ReplacedVersion, TheListingCutsAFirstLineBetweenCharacters) {
  Desk desk;
  const fs::path file = desk.dir.path / "OLD.TXT";
  std::string line;
  for (int i = 0; i < 50; ++i) line += "\u00e9";
  writeFile(file, line + "\n");
  PtyTerminal t;
  ASSERT_TRUE(desk.start(t, {}));
  ASSERT_TRUE(atMainMenu(t) && write(t, "OLD.TXT"));
  t.send("New");
  ASSERT_TRUE(t.waitFor([&] { return t.row(2).find("New") != std::string::npos; }));
  ASSERT_TRUE(save(t, file, "New"));
  ASSERT_TRUE(quit(t));
  const std::string listing = desk.runPlain("--recover");
  EXPECT_NE(listing.find("  " + line.substr(0, 80) + "...   (replaced by a save)"), std::string::npos)
      << listing;
  EXPECT_EQ(listing.find(line.substr(0, 82)), std::string::npos) << listing;
}

// --recover N brings a replaced version back as the document of its file:
// F2 writes it there, and the version it replaces is kept in turn. A file
// over 10 MB is not kept, and the line at exit says so.
TEST(ReplacedVersion, RecoverBringsItBackAndAFileOver10MBIsSaidNotKept) {
  Desk desk;
  const fs::path file = desk.dir.path / "OLD.TXT";
  writeFile(file, "old words\r\n");
  const fs::path big = desk.dir.path / "BIG.TXT";
  writeFile(big, std::string(11 << 20, 'b'));
  {
    PtyTerminal t;
    ASSERT_TRUE(desk.start(t, {}));
    ASSERT_TRUE(atMainMenu(t) && write(t, "OLD.TXT"));
    t.send("new words");
    ASSERT_TRUE(save(t, file, "new words"));
    t.send(kF3);
    ASSERT_TRUE(t.waitFor([&] { return t.shows("ENTER a new name"); }));
    t.send("BIG.TXT\r");
    ASSERT_TRUE(inEditor(t));
    ASSERT_TRUE(save(t, big, "new words"));
    ASSERT_TRUE(quit(t));
    EXPECT_NE(t.output().find("BIG.TXT was replaced and not kept: it is over 10 MB"), std::string::npos);
  }
  EXPECT_EQ(desk.runPlain("--recover").find("BIG.TXT"), std::string::npos);
  PtyTerminal t;
  ASSERT_TRUE(desk.start(t, {"--recover", "1"}));
  ASSERT_TRUE(inEditor(t));
  EXPECT_NE(t.row(2).find("old words"), std::string::npos) << t.row(2);
  ASSERT_TRUE(save(t, file, "old words"));
  EXPECT_EQ(readAll(file), "old words\r\n");
  ASSERT_TRUE(quit(t));
  const std::string listing = desk.runPlain("--recover");
  EXPECT_NE(listing.find("new words"), std::string::npos) << listing;
}

// A copy of letters/a.txt, brought back from another folder that holds an
// a.txt of its own: listed with its folder, and saved to its own file.
TEST(RecoverCopy, SavesToTheFilesOwnPathFromAnotherFolder) {
  Desk desk;
  const fs::path letters = desk.dir.path / "letters", home = desk.dir.path / "home";
  fs::create_directories(letters);
  fs::create_directories(home);
  writeFile(letters / "a.txt", "to Ann\r\n");
  writeFile(home / "a.txt", "unrelated\r\n");
  {
    PtyTerminal t;
    ASSERT_TRUE(desk.start(t, {"letters/a.txt"}));
    ASSERT_TRUE(inEditor(t));
    t.send("X");
    ASSERT_TRUE(copyHolds(t, desk, "Xo Ann"));
    ASSERT_TRUE(kill9(t));
  }
  const std::string listing = desk.runPlain("--recover", home);
  EXPECT_NE(listing.find("a.txt in " + realFolder(letters)), std::string::npos) << listing;
  PtyTerminal t;
  ASSERT_TRUE(desk.start(t, {"--recover", "1"}, home));
  ASSERT_TRUE(inEditor(t));
  EXPECT_NE(t.row(2).find("Xo Ann"), std::string::npos) << t.row(2);
  ASSERT_TRUE(save(t, letters / "a.txt", "Xo Ann")) << t.row(24) << "\n"
                                                    << t.row(25) << "\n"
                                                    << readAll(letters / "a.txt");
  EXPECT_EQ(readAll(letters / "a.txt"), "Xo Ann\r\n");
  EXPECT_EQ(readAll(home / "a.txt"), "unrelated\r\n");
  ASSERT_TRUE(quit(t));
}

// A copy left by a crash ten days ago and declined with N today is kept a
// week from today: still listed six days on, gone after eight.
TEST(SetAside, AWeekCountsFromWhenTheCopyWasSetAside) {
  Desk desk;
  const fs::path file = desk.dir.path / "DOC.TXT";
  writeFile(file, "on disk\r\n");
  {
    PtyTerminal t;
    ASSERT_TRUE(desk.open(t, "DOC.TXT"));
    ASSERT_TRUE(inEditor(t));
    t.send("typed ");
    ASSERT_TRUE(copyHolds(t, desk, "typed"));
    ASSERT_TRUE(kill9(t));
  }
  for (const auto& c : copiesIn(desk.copies)) ageBy(c, 10);
  auto startAndQuit = [&](bool declining) {
    PtyTerminal t;
    if (!desk.open(t, "DOC.TXT")) return false;
    if (declining) {
      if (!t.waitFor([&] { return t.shows("Restore them Y/N ?"); })) return false;
      t.send("n");
    }
    return inEditor(t) && quit(t);
  };
  ASSERT_TRUE(startAndQuit(true));
  const std::vector<fs::path> aside = copiesIn(desk.copies / "aside");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_NE(desk.runPlain("--recover").find("typed"), std::string::npos);
  ageBy(aside[0], 6);
  ASSERT_TRUE(startAndQuit(false));
  EXPECT_NE(desk.runPlain("--recover").find("typed"), std::string::npos) << "swept after 6 days";
  ageBy(aside[0], 8);
  ASSERT_TRUE(startAndQuit(false));
  EXPECT_NE(desk.runPlain("--recover").find("no recovery copies"), std::string::npos);
}

// The lock files in a state folder.
std::vector<std::string> fileLocks(const Desk& desk) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(desk.copies, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("file-", 0) == 0) out.push_back(name);
  }
  return out;
}

// From the main menu: QUIT, and the program ends.
bool quitFromMainMenu(PtyTerminal& t) {
  if (!atMainMenu(t)) return false;
  t.send("5");
  if (!t.waitFor([&] { return t.shows("1) QUIT Quilpen."); })) return false;
  t.send("1");
  int status = -1;
  return t.waitExit(status);
}

// Opening `name` asks that it is open in the Quilpen of `holder`; N goes
// back to the main menu, and that Quilpen quits.
void warnedAbout(const Desk& desk, const std::string& name, const PtyTerminal& holder) {
  PtyTerminal t;
  ASSERT_TRUE(desk.open(t, name));
  const std::string ask = name + " is open in another Quilpen (process " + std::to_string(holder.pid()) +
                          "). Open it anyway Y/N ?";
  ASSERT_TRUE(t.waitFor([&] { return t.shows(ask); })) << t.row(25);
  t.send("n");
  // Back where the open began: the main menu, or for a file not made yet
  // the name prompt of WRITE, which Enter leaves for the main menu.
  ASSERT_TRUE(t.waitFor(
      [&] { return t.shows("Name your file:") || t.row(2).find("MAIN MENU") != std::string::npos; }));
  if (t.shows("Name your file:")) t.send("\r");
  ASSERT_TRUE(quitFromMainMenu(t));
}

// One Quilpen per file, whatever reaches it: through a hard link; a second
// Quilpen that answered Y holds a lock of its own once the first has quit;
// F3 takes the lock to the new name and lets go of the old one.
TEST(OneQuilpenPerFile, AHardLinkASecondQuilpenAndARenameAreEachWarned) {
  Desk desk;
  writeFile(desk.dir.path / "a.txt", "shared\r\n");
  fs::create_hard_link(desk.dir.path / "a.txt", desk.dir.path / "b.txt");
  PtyTerminal first;
  ASSERT_TRUE(desk.open(first, "a.txt"));
  ASSERT_TRUE(inEditor(first));
  PtyTerminal second;
  ASSERT_TRUE(desk.open(second, "b.txt"));
  const std::string ask = "b.txt is open in another Quilpen (process " + std::to_string(first.pid()) + ")";
  ASSERT_TRUE(second.waitFor([&] { return second.shows(ask); })) << second.row(25);
  second.send("y");
  ASSERT_TRUE(inEditor(second));
  ASSERT_TRUE(quit(first));
  warnedAbout(desk, "a.txt", second);
  second.send(kF3);
  ASSERT_TRUE(second.waitFor([&] { return second.shows("ENTER a new name"); }));
  second.send("c.txt\r");
  ASSERT_TRUE(inEditor(second));
  warnedAbout(desk, "c.txt", second);
  ASSERT_TRUE(save(second, desk.dir.path / "c.txt", "shared"));
  warnedAbout(desk, "c.txt", second);  // saved: the file it made
  {
    PtyTerminal free;
    ASSERT_TRUE(desk.open(free, "a.txt"));
    ASSERT_TRUE(inEditor(free));
    ASSERT_TRUE(free.settle());
    EXPECT_FALSE(free.shows("Y/N ?")) << free.row(25);
    ASSERT_TRUE(quit(free));
  }
  ASSERT_TRUE(quit(second));
  EXPECT_TRUE(fileLocks(desk).empty());
}

// The lock of a Quilpen that was killed, and an old one nobody holds, are
// swept by the next start.
TEST(OneQuilpenPerFile, LocksOfKilledQuilpensAreSwept) {
  Desk desk;
  writeFile(desk.dir.path / "a.txt", "text\r\n");
  {
    PtyTerminal t;
    ASSERT_TRUE(desk.open(t, "a.txt"));
    ASSERT_TRUE(inEditor(t));
    ASSERT_TRUE(kill9(t));
  }
  writeFile(desk.copies / "file-0123456789abcdef.lock", "4242\n/gone/a.txt\n");
  ASSERT_EQ(fileLocks(desk).size(), 2u);
  PtyTerminal t;
  ASSERT_TRUE(desk.start(t, {}));
  ASSERT_TRUE(quitFromMainMenu(t));
  EXPECT_TRUE(fileLocks(desk).empty()) << fileLocks(desk).front();
}

// A state folder that is not the user's own (another user's, or a link to
// another user's) is not trusted: the copy planted there is neither offered
// nor listed nor removed, none is kept, and that is said once. One's own
// that others could write to is made 0700 and used.
TEST(StateFolderTrust, AnotherUsersFolderIsRefusedAndALooserOwnIsTightened) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  for (bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link to another user's folder" : "another user's folder");
    Desk desk;
    const fs::path file = desk.dir.path / "DOC.TXT";
    writeFile(file, "on disk\r\n");
    {
      PtyTerminal t;
      ASSERT_TRUE(desk.open(t, "DOC.TXT"));
      ASSERT_TRUE(inEditor(t));
      t.send("Planted ");
      ASSERT_TRUE(copyHolds(t, desk, "Planted"));
      ASSERT_TRUE(kill9(t));
    }
    fs::path theirs = desk.copies;
    if (link) {
      theirs = desk.dir.path / "theirs";
      fs::rename(desk.copies, theirs);
      fs::create_directory_symlink(theirs, desk.copies);
    }
    for (const auto& e : fs::recursive_directory_iterator(theirs))
      ASSERT_EQ(::lchown(e.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::lchown(theirs.c_str(), 65534, 65534), 0);
    const size_t planted = copiesIn(theirs).size();
    ASSERT_EQ(planted, 1u);

    PtyTerminal t;
    ASSERT_TRUE(desk.open(t, "DOC.TXT"));
    ASSERT_TRUE(inEditor(t));
    ASSERT_TRUE(t.settle());
    EXPECT_FALSE(t.shows("Restore them")) << t.row(25);
    EXPECT_NE(t.row(2).find("on disk"), std::string::npos) << t.row(2);
    t.send("T");
    ASSERT_TRUE(t.waitFor(
        [&] { return t.shows("Recovery copies cannot be kept: the folder belongs to another user"); }, 4000))
        << t.row(25);
    ASSERT_TRUE(quit(t));
    EXPECT_NE(
        desk.runPlain("--recover").find("recovery copies are not kept: the folder belongs to another user"),
        std::string::npos);
    EXPECT_EQ(copiesIn(theirs).size(), planted);
    EXPECT_TRUE(fs::is_empty(theirs / "aside"));
  }
  Desk desk;
  fs::create_directories(desk.copies);
  fs::permissions(desk.copies, fs::perms::all);
  writeFile(desk.dir.path / "DOC.TXT", "on disk\r\n");
  PtyTerminal t;
  ASSERT_TRUE(desk.open(t, "DOC.TXT"));
  ASSERT_TRUE(inEditor(t));
  t.send("Mine ");
  ASSERT_TRUE(copyHolds(t, desk, "Mine"));
  EXPECT_EQ(fs::status(desk.copies).permissions() & fs::perms::all, fs::perms::owner_all);
  ASSERT_TRUE(quit(t));
}

// Damaged copies (cut short, emptied, a broken header) are listed as
// damaged with their paths; --recover N says it cannot open one; a week
// after one was last written the next start sweeps it.
TEST(DamagedCopy, IsListedWithItsPathAndSweptAfterAWeek) {
  Desk desk;
  writeFile(desk.dir.path / "DOC.TXT", "on disk\r\n");
  {
    PtyTerminal t;
    ASSERT_TRUE(desk.open(t, "DOC.TXT"));
    ASSERT_TRUE(inEditor(t));
    t.send("Whole ");
    ASSERT_TRUE(copyHolds(t, desk, "Whole"));
    ASSERT_TRUE(kill9(t));
  }
  const std::string whole = readAll(copiesIn(desk.copies).front());
  const fs::path damaged[] = {desk.copies / "100-1.copy", desk.copies / "aside" / "200-1.copy",
                              desk.copies / "300-1.copy"};
  writeFile(damaged[0], whole.substr(0, whole.rfind("Whole")));      // cut short
  writeFile(damaged[1], "");                                         // emptied
  writeFile(damaged[2], "quilpen recovery copy 1\nwritten soon\n");  // a broken header
  const std::string listing = desk.runPlain("--recover");
  EXPECT_NE(listing.find("DOC.TXT in "), std::string::npos) << listing;  // the whole one, as ever
  for (const fs::path& d : damaged)
    EXPECT_NE(listing.find("damaged, cannot be read: " + d.string()), std::string::npos) << listing;
  const size_t at = listing.find("damaged, cannot be read: ");
  ASSERT_NE(at, std::string::npos);
  const std::string number = listing.substr(listing.rfind('\n', at) + 1, at - listing.rfind('\n', at) - 1);
  EXPECT_NE(
      desk.runPlain("--recover " + std::to_string(std::stoi(number))).find("is damaged and cannot be opened"),
      std::string::npos);
  for (const fs::path& d : damaged) ageBy(d, 6);
  PtyTerminal t;
  ASSERT_TRUE(desk.start(t, {}));
  ASSERT_TRUE(quitFromMainMenu(t));
  EXPECT_NE(desk.runPlain("--recover").find("damaged"), std::string::npos) << "swept before its week";
  for (const fs::path& d : damaged) ageBy(d, 8);
  PtyTerminal again;
  ASSERT_TRUE(desk.start(again, {}));
  ASSERT_TRUE(quitFromMainMenu(again));
  const std::string after = desk.runPlain("--recover");
  EXPECT_EQ(after.find("damaged"), std::string::npos) << after;
  EXPECT_NE(after.find("DOC.TXT in "), std::string::npos) << after;
}

// A terminal that closes (SIGHUP) or a stop asked for (SIGTERM): the text
// goes to the recovery copy the next open offers, and no NAME.save is made.
// Only when the state folder cannot be made is there a NAME.save, and
// standard error says why.
TEST(Hangup, LeavesTheCopyTheNextOpenOffersAndNoSaveFile) {
  for (int sig : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(sig);
    Desk desk;
    const fs::path file = desk.dir.path / "DOC.TXT";
    writeFile(file, "on disk\r\n");
    {
      PtyTerminal t;
      ASSERT_TRUE(desk.open(t, "DOC.TXT"));
      ASSERT_TRUE(inEditor(t));
      t.send(kEnd);
      t.send(" more");
      ASSERT_TRUE(t.waitFor([&] { return t.row(2).find("on disk more") != std::string::npos; }));
      t.signal(sig);
      int status = -1;
      ASSERT_TRUE(t.waitExit(status));
      EXPECT_NE(t.output().find("your unsaved changes are kept: opening DOC.TXT again offers them"),
                std::string::npos);
    }
    EXPECT_EQ(desk.dir.files().size(), 2u);  // DOC.TXT and the state folder, nothing beside
    EXPECT_FALSE(fs::exists(desk.dir.path / "DOC.TXT.save"));
    EXPECT_EQ(readAll(file), "on disk\r\n");
    PtyTerminal t;
    ASSERT_TRUE(desk.open(t, "DOC.TXT"));
    ASSERT_TRUE(t.waitFor([&] { return t.shows("Restore them Y/N ?"); })) << t.row(25);
    t.send("y");
    ASSERT_TRUE(inEditor(t));
    EXPECT_NE(t.row(2).find("on disk more"), std::string::npos) << t.row(2);
    ASSERT_TRUE(save(t, file, "more"));
    ASSERT_TRUE(quit(t));
  }
  Desk desk;
  writeFile(desk.state, "a file where the state folder would be");
  const fs::path file = desk.dir.path / "DOC.TXT";
  writeFile(file, "on disk\r\n");
  PtyTerminal t;
  ASSERT_TRUE(desk.open(t, "DOC.TXT"));
  ASSERT_TRUE(inEditor(t));
  t.send(kEnd);
  t.send(" more");
  ASSERT_TRUE(t.waitFor([&] { return t.row(2).find("on disk more") != std::string::npos; }));
  t.signal(SIGHUP);
  int status = -1;
  ASSERT_TRUE(t.waitExit(status));
  EXPECT_EQ(readAll(desk.dir.path / "DOC.TXT.save"), "on disk more\r\n");
  EXPECT_NE(t.output().find("recovery copies cannot be kept: Not a directory"), std::string::npos);
  EXPECT_NE(t.output().find("your document was saved to "), std::string::npos);
}

}  // namespace
}  // namespace qp::e2e
