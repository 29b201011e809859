// The error trap, each case reached through a real failure of the disk,
// the printer or the program's own steps.
#include <sys/mount.h>

#include "Harness.h"

namespace qp::test {
namespace {

// A UTF-8 row text blank-filled to the 80 columns of a screen row.
const std::string kNotFound =
    "          File not found or disk not ready" + toUtf8("\xC4\xC4") + "check your entry or disk.";
// The leading blanks belong to each message and set the column where its text begins: ten blanks
// here put the first letter in column 11. The colour checks below look at such a first letter,
// never at a blank. Trailing blanks are left off, because the tests add them with pad().
const std::string kDiskFull = "          Disk Not Ready, or Disk Full.  Press any key, and try again!";
const std::string kDevice = "      The device you have indicated is unavailable.  Make another entry.";
const std::string kNoRoom = "                     There is insufficient space for the file...";
const std::string kPrinter = "       Check the printer or the paper/envelope supply-then press any key.";
const std::string kEnvelope = "         Envelope will be ejected after you press <ENTER> five times.";

// Lists everything directly in the folder, subfolders included, by bare name. Comparing the whole
// list, rather than asking for one file, is what lets a test notice a temporary file left behind
// by a failed save.
std::vector<std::string> filesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  // directory_iterator gives entries in no set order, so without the sort the comparisons with
  // fixed lists could fail from one run to the next.
  std::sort(names.begin(), names.end());
  return names;
}

// The empty line in the middle matters to the tests that count bytes and rows: the first record is
// 9 characters plus CR and LF, 11 bytes, and the third line shows on row 4.
const std::vector<std::string> kDoc = {"Dear Sir,", "", "The text stays."};

// F2 in the editor on kDoc named `name`; `keys` follow the F2. The pictures
// are taken by the <F10>s among the keys.
void saveInEditor(Harness& h, const std::string& name, const std::string& keys = "<F10>") {
  // Keys are queued before the run starts. The editor takes the F2 at its first wait, so the save
  // is already under way when the keys after it are read.
  h.type("<F2>" + keys);
  h.runFrom([&h, name] {
    h.snapOnF10();
    h.setDocument(kDoc);
    h.p.fileName = fromUtf8(name);
    h.p.activity = ActEditSetup;
    editSetup(h.p);
  });
}

// The editor is back on the document after a failed save.
void expectDocumentKept(Harness& h) {
  // These look at the harness once the run is over, so they describe the screen after the failure
  // message has gone. The pictures in h.shots show the screen while the message still stood.
  EXPECT_EQ(h.document(), kDoc);
  EXPECT_EQ(h.p.activity, ActEditor);
  EXPECT_EQ(h.rowText(2), "  Dear Sir,");
  EXPECT_EQ(h.rowText(4), "  The text stays.");
  EXPECT_EQ(h.rowText(25), "  " + toUtf8(h.p.keyLine));
  // A failed save must also close the file it was writing, or the next load or save would find the
  // channel in use.
  EXPECT_FALSE(h.con.channelOpen());
}

// ---- not found: an unmapped drive

TEST(FilesErrorTrap, ASaveToADriveWithNoDiskKeepsTheDocument) {
  Harness h;
  saveInEditor(h, "D:LETTER.TXT");
  ASSERT_EQ(h.shots.size(), 1u);
  EXPECT_EQ(h.shots[0].rows[25], pad(kNotFound));
  // Column 11 is the first letter of the message, after its ten blanks.
  EXPECT_EQ(h.shots[0].fg[25][11], palette::Error);
  EXPECT_FALSE(h.shots[0].cursorVisible);
  // Instead of the main menu, which would empty it, the document comes back.
  expectDocumentKept(h);
  EXPECT_EQ(h.p.fileName, U"D:LETTER.TXT");
}

TEST(FilesErrorTrap, SaveAndQuitToADriveWithNoDiskGoesBackToTheMiscMenuNotToQuitting) {
  Harness h;
  // The F7 opens the MISC MENU and the 1 picks its save-and-quit entry. Since the save fails, the
  // run must end in that menu with the text still in memory.
  h.type("<F7>1");
  h.runFrom([&h] {
    h.setDocument(kDoc);
    h.p.fileName = U"D:LETTER.TXT";
    h.p.activity = ActEditSetup;
    editSetup(h.p);
  });
  EXPECT_EQ(h.p.activity, ActMiscMenu);
  EXPECT_EQ(h.rowText(3), "                                    MISC MENU");
  EXPECT_EQ(h.document(), kDoc);
}

// ---- the waits of every message, and where each ends

TEST(FilesErrorTrap, EachMessageWaitsItsTime) {
  struct Case {
    const char* what;
    std::string name;
    long long ms;
  } cases[] = {
      {"not found", "D:X.TXT", 4000},
      {"bad name", "A*B.TXT", 5000},
      {"device", "CON", 4000},
      {"path not found", "C:\\NOPE\\X.TXT", 4000},
  };
  for (const auto& c : cases) {
    Harness h;
    saveInEditor(h, c.name, "");
    // No key follows the F2 here, so virtual time moves on only through the message's own wait.
    // The check is for equality, so a second wait anywhere on the way back to the editor would
    // fail it too. Each case needs a new Harness for a clock that starts at 0.
    EXPECT_EQ(h.backend.nowMs(), c.ms) << c.what;
  }
}

// ---- bad name

TEST(FilesErrorTrap, ARejectedNameIsShownAndTheEditorComesBack) {
  Harness h;
  saveInEditor(h, "A*B.TXT");
  ASSERT_EQ(h.shots.size(), 1u);
  EXPECT_EQ(h.shots[0].rows[25], pad("     Check your entry for correct syntax.  Your entry was: A*B.TXT"));
  EXPECT_EQ(h.shots[0].fg[25][6], palette::Error);
  expectDocumentKept(h);
  // The name is turned down before anything is created, so the drive stays empty.
  EXPECT_TRUE(filesIn(h.drive('C')).empty());
}

TEST(FilesErrorTrap, ALongRejectedNameRunsOntoANewRow25) {
  Harness h;
  const std::string name = "A:\\LETTERS\\TO-THE-BANK?.TXT";  // 27 characters
  saveInEditor(h, name);
  ASSERT_EQ(h.shots.size(), 1u);
  // The lead-in takes 59 columns with its closing blank, and 59 + 27 = 86 is more than the 80 of a
  // row. The name therefore goes whole onto a new row 25, and the lead-in scrolls up to row 24.
  // The 7 characters of A*B.TXT in the test before come to 66 and stay on one row.
  EXPECT_EQ(h.shots[0].rowText(24), "     Check your entry for correct syntax.  Your entry was:");
  EXPECT_EQ(h.shots[0].rowText(25), name);
  expectDocumentKept(h);
}

// ---- device unavailable

TEST(FilesErrorTrap, ADeviceNameEndsInTheMiscMenuWithNoName) {
  // The names cover a plain device, one in lower case, one behind a drive and folder, and one with
  // a colon. Unlike the other failed saves, this one clears the file name and ends in the menu
  // instead of the editor, though the document stays.
  for (const char* name : {"CON", "lpt1", "C:\\NUL", "PRN:"}) {
    Harness h;
    saveInEditor(h, name);
    ASSERT_EQ(h.shots.size(), 1u) << name;
    EXPECT_EQ(h.shots[0].rows[25], pad(kDevice)) << name;
    EXPECT_EQ(h.p.fileName, U"") << name;
    EXPECT_EQ(h.p.activity, ActMiscMenu) << name;
    EXPECT_EQ(h.rowText(3), "                                    MISC MENU") << name;
    EXPECT_EQ(h.document(), kDoc) << name;
  }
}

TEST(FilesErrorTrap, AHostDeviceFileIsAnUnavailableDevice) {
  Harness h;
  saveInEditor(h, "/dev/null");
  ASSERT_EQ(h.shots.size(), 1u);
  EXPECT_EQ(h.shots[0].rows[25], pad(kDevice));
}

// ---- disk full, and the save as a transaction

TEST(FilesErrorTrap, ADiskFullPartWayLeavesTheOldFileAndTheDocument) {
  Harness h;
  const auto path = h.drive('C') / "DOC.TXT";
  h.writeFile(path, "the old file\r\n");
  size_t calls = 0;
  // The fault is asked before each write, with the bytes written so far, and 0 lets the write go
  // on. The first call gets 0 and passes; "Dear Sir," with its line end makes 11, so the second
  // call returns DiskFull.
  h.disk.writeFault = [&calls](size_t written) {
    ++calls;
    return written >= 11 ? err::DiskFull : 0;  // the first record goes, the second fails
  };
  saveInEditor(h, "DOC.TXT");  // the message, before any SAVING line
  ASSERT_EQ(h.shots.size(), 1u);
  EXPECT_EQ(h.shots[0].rows[25], pad(kDiskFull));
  EXPECT_EQ(calls, 2u) << "nothing more is written after the failure";
  EXPECT_EQ(h.readFile(path), "the old file\r\n");
  // The old file can survive a failure half-way only if the new text goes to another file first
  // and takes the old one's place after the last write. That other file must be gone again after
  // the failure.
  EXPECT_EQ(filesIn(h.drive('C')), std::vector<std::string>{"DOC.TXT"}) << "no temporary file is left";
  expectDocumentKept(h);
}

TEST(FilesErrorTrap, ADiskFullWaitsForAKey) {
  Harness h;
  h.disk.writeFault = [](size_t) { return err::DiskFull; };
  // The Esc arrives at a virtual time of one minute, far beyond the 4 or 5 seconds of the timed
  // messages. Had this message a time limit, the run would have passed it long before the key
  // came.
  h.type("<F2>", 0);
  h.type("<Esc>", 60000);  // a minute later
  h.runFrom([&h] {
    h.setDocument(kDoc);
    h.p.fileName = U"DOC.TXT";
    h.p.activity = ActEditSetup;
    editSetup(h.p);
  });
  EXPECT_GE(h.backend.nowMs(), 60000) << "no time limit";
  expectDocumentKept(h);
}

// A small file system of its own, filled up, so that the disk itself says no.
struct FullFolder {
  std::filesystem::path at;
  bool mounted = false;
  explicit FullFolder(const std::filesystem::path& dir) : at(dir) {
    mounted = mount("quilpen-test", dir.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~FullFolder() {
    // MNT_DETACH takes the mount out of the tree even if something in it is still open. A test
    // must declare its FullFolder after its Harness, so that this runs before the harness and its
    // drive folders go.
    if (mounted) umount2(at.c_str(), MNT_DETACH);
  }
};

TEST(FilesErrorTrap, AReallyFullDiskLeavesTheOldFile) {
  Harness h;
  std::filesystem::path dir = h.drive('A');
  FullFolder full(dir);
  if (!full.mounted) GTEST_SKIP() << "mounting a small file system needs privileges";
  // The file has to be written after the mount, which hides whatever the folder held before, and
  // ahead of the filler, which leaves no room for it.
  h.writeFile(dir / "DOC.TXT", "the old file\r\n");
  {
    std::ofstream fill(dir / "FILLER", std::ios::binary);
    std::string block(512, 'f');
    // The flush after each block hands it to the file system at once. When the disk refuses one,
    // the stream goes into a failed state and the loop ends; an unflushed stream would keep the
    // refusal hidden in its buffer.
    while (fill.write(block.data(), block.size()) && fill.flush()) {
    }
  }
  h.type("<F2><F10>");
  h.runFrom([&h] {
    h.snapOnF10();
    // 300 lines of 70 characters with their line ends make 21600 bytes, which cannot fit beside
    // the filler.
    h.setDocument(std::vector<std::string>(300, std::string(70, 'z')));
    h.p.fileName = U"A:DOC.TXT";
    h.p.activity = ActEditSetup;
    editSetup(h.p);
  });
  ASSERT_EQ(h.shots.size(), 1u);
  EXPECT_EQ(h.shots[0].rows[25], pad(kDiskFull));
  EXPECT_EQ(h.readFile(dir / "DOC.TXT"), "the old file\r\n");
  EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"DOC.TXT", "FILLER"}));
  EXPECT_EQ(h.p.lineCount, 300);
}

// ---- a key typed behind F2, before the save's failure shows

// Row 25 (and row 12) each time the program showed the screen and began to
// wait, with the virtual time.
struct Shown {
  long long at;
  std::string row25, row12;
};
std::vector<Shown>& recordShown(Harness& h, std::vector<Shown>& out) {
  // The callback keeps references to both the harness and the vector, so the vector must stay
  // alive, and must not be replaced, for as long as the harness runs.
  h.backend.onPresent = [&h, &out](const Screen& s) {
    auto text = [&s](int r) {
      std::u32string cells;
      // Screen columns count from 1. All 80 cells are taken, blanks included, so that the text can
      // be compared directly with what pad() gives.
      for (int c = 1; c <= 80; ++c) cells += s.at(r, c).ch;
      return toUtf8(cells);
    };
    out.push_back({h.backend.nowMs(), text(25), text(12)});
  };
  return out;
}

// How long `message` stood: from the first wait that showed it to the next
// wait that did not; -1 when it never showed.
long long shownFor(const std::vector<Shown>& shown, const std::string& message, bool onRow12 = false) {
  for (size_t i = 0; i < shown.size(); ++i) {
    if ((onRow12 ? shown[i].row12 : shown[i].row25) != pad(message)) continue;
    // Only the first showing is measured. With a message first seen at 0 and missing from the wait
    // at 60000, the result is 60000. If it left the screen at some wait in between and came back,
    // the result would be the shorter first stretch.
    for (size_t j = i + 1; j < shown.size(); ++j)
      if ((onRow12 ? shown[j].row12 : shown[j].row25) != pad(message)) return shown[j].at - shown[i].at;
    return -2;  // still showing at the end
  }
  return -1;
}

// The key typed behind F2 waits for the editor; the failure message stands
// its full time, or until a key pressed while it shows.
TEST(FilesErrorTrap, AKeyPressedWhileSavingDoesNotHideTheFailure) {
  Harness h;
  std::filesystem::path dir = h.drive('A');
  FullFolder full(dir);
  if (!full.mounted) GTEST_SKIP() << "mounting a small file system needs privileges";
  h.writeFile(dir / "DOC.TXT", "the old file\r\n");
  {
    std::ofstream fill(dir / "FILLER", std::ios::binary);
    std::string block(512, 'f');
    while (fill.write(block.data(), block.size()) && fill.flush()) {
    }
  }
  std::vector<Shown> shown;
  recordShown(h, shown);
  // The burst puts the x in the queue together with the F2, so it is already waiting when the
  // message appears. If the message took any waiting key as its answer, it would vanish at once
  // and shownFor would give 0 instead of 60000.
  h.backend.typeBurst("<F2>x");  // x typed with F2, before the message shows
  h.type("y", 60000);            // a minute into the message
  h.runFrom([&h] {
    h.setDocument(std::vector<std::string>(300, std::string(70, 'z')));
    h.p.fileName = U"A:DOC.TXT";
    h.p.activity = ActEditSetup;
    editSetup(h.p);
  });
  EXPECT_EQ(shownFor(shown, kDiskFull), 60000);
  EXPECT_EQ(h.readFile(dir / "DOC.TXT"), "the old file\r\n");
  EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"DOC.TXT", "FILLER"}));
  // Both keys reach the editor afterwards, in the order typed.
  EXPECT_EQ(h.line(1), "xy" + std::string(68, 'z'));
  // The two letters typed over the first two z's, and the line kept its 70 characters; the number
  // of lines must not have changed either.
  EXPECT_EQ(h.p.lineCount, 300);
}

// Every message of the trap that a save can end in, with a key typed behind
// F2: the message shows for its own time, or until the next key.
TEST(FilesErrorTrap, EveryFailureAfterAKeyTypedWhileSavingIsShown) {
  struct Case {
    int number;
    std::string message;
    long long lasts;
    bool onRow12 = false;
  } cases[] = {
      {err::DiskFull, kDiskFull, 20000},
      {err::FileNotFound, kNotFound, 4000},
      {err::BadFileName, "     Check your entry for correct syntax.  Your entry was: DOC.TXT", 5000},
      {err::DeviceUnavailable, kDevice, 4000},
      {err::DeviceIO, "     Not saved.  Disk read/write error: DOC.TXT", 4000},
      {err::OutOfMemory, kNoRoom, 12000, true},  // tried three times, 4 seconds each
  };
  for (const Case& c : cases) {
    Harness h;
    std::vector<Shown> shown;
    recordShown(h, shown);
    const int number = c.number;
    // The number is raised from the first write whatever the file name is, so a good name like
    // DOC.TXT can bring up even the messages about names and devices.
    h.disk.writeFault = [number](size_t) { return number; };
    h.backend.typeBurst("<F2>x");
    h.type("y", 20000);
    h.runFrom([&h] {
      h.setDocument(kDoc);
      h.p.fileName = U"DOC.TXT";
      h.p.activity = ActEditSetup;
      editSetup(h.p);
    });
    // For OutOfMemory the figure is the sum of three tries of 4000. It comes out as 12000 only if
    // the message is still on row 12 at each wait between one try and the next.
    EXPECT_EQ(shownFor(shown, c.message, c.onRow12), c.lasts) << c.number;
    EXPECT_EQ(filesIn(h.drive('C')), std::vector<std::string>{}) << c.number;
  }
}

// ---- the failures the messages do not name

TEST(FilesErrorTrap, UnnamedSaveFailuresAreSaidAndNothingIsWritten) {
  struct Case {
    const char* what;
    std::string name;
    std::string message;
    std::function<void(Harness&)> arrange;
    std::string keys = "<F10>";  // a picture of the message
  } cases[] = {
      {"missing folder", "C:\\NOPE\\X.TXT", "     Not saved.  Path not found: C:\\NOPE\\X.TXT",
       [](Harness&) {}},
      {"folder as file", "SUB", "     Not saved.  That is a folder, not a file: SUB",
       [](Harness& h) { std::filesystem::create_directory(h.drive('C') / "SUB"); }},
      {"permission", "X.TXT", "     Not saved.  Permission denied: X.TXT",
       [](Harness& h) {
         h.disk.openFault = [](const std::filesystem::path&) { return err::PermissionDenied; };
       }},
      {"I/O error part-way", "X.TXT", "     Not saved.  Disk read/write error: X.TXT",
       [](Harness& h) { h.disk.writeFault = [](size_t n) { return n > 0 ? err::DeviceIO : 0; }; }},
  };
  for (const auto& c : cases) {
    Harness h;
    // The arranging comes before the listing, so a folder that a case creates is part of `before`.
    // OTHER.TXT makes sure that the list is never empty and that an unrelated file is left alone.
    c.arrange(h);
    h.writeFile(h.drive('C') / "OTHER.TXT", "o");
    auto before = filesIn(h.drive('C'));
    saveInEditor(h, c.name, c.keys);
    ASSERT_FALSE(h.shots.empty()) << c.what;
    EXPECT_EQ(h.shots.back().rows[25], pad(c.message)) << c.what;
    EXPECT_EQ(h.shots.back().fg[25][6], palette::Error) << c.what;
    EXPECT_EQ(filesIn(h.drive('C')), before) << c.what;
    expectDocumentKept(h);
  }
}

TEST(FilesErrorTrap, ALongEntryInAnUnnamedFailureKeepsItsEnd) {
  Harness h;
  const std::string name = "C:\\NO-SUCH-FOLDER-AT-ALL\\AND-NOT-THIS-ONE\\LETTER-TO-THE-BANK.TXT";
  saveInEditor(h, name);
  ASSERT_EQ(h.shots.size(), 1u);
  const std::string shown = h.shots[0].rows[25];
  // The lead-in is 33 columns and the name 64, 97 together, too many for one row. Instead of
  // running onto a new row as a rejected name does, the name loses its front: "..." stands in for
  // it, and the file name at the end fills the row to column 80.
  EXPECT_EQ(shown.rfind("     Not saved.  Path not found: ...", 0), 0u);
  EXPECT_EQ(shown.substr(shown.size() - 22), "LETTER-TO-THE-BANK.TXT");
  EXPECT_EQ(h.shots[0].rowText(2), "  Dear Sir,") << "nothing scrolled";
}

TEST(FilesErrorTrap, AnUnreadableFileLeavesNoDocumentAndNoName) {
  struct Case {
    const char* what;
    std::string message;
    std::function<void(Harness&)> arrange;
  } cases[] = {
      {"permission", "     Not loaded.  Permission denied: IN.TXT",
       [](Harness& h) {
         h.disk.openFault = [](const std::filesystem::path&) { return err::PermissionDenied; };
       }},
      {"I/O error part-way", "     Not loaded.  Disk read/write error: IN.TXT",
       [](Harness& h) { h.disk.readFault = [](size_t n) { return n > 20 ? err::DeviceIO : 0; }; }},
  };
  for (const auto& c : cases) {
    Harness h;
    c.arrange(h);
    std::string file;
    // Nine lines of 8 bytes and 31 of 9 make 351 bytes, well beyond the 20 after which the read
    // fault strikes.
    for (int i = 1; i <= 40; ++i) file += "line " + std::to_string(i) + "\r\n";
    h.writeFile(h.drive('C') / "IN.TXT", file);
    // From the MISC MENU, which is where the failure brings the user back.
    h.type("<F7>2IN.TXT<Enter><F10>");
    h.runFrom([&h] {
      h.snapOnF10();
      // The old document has five lines, so any line that a failed load left standing would turn
      // up in the slot check below.
      h.setDocument({"old 1", "old 2", "old 3", "old 4", "old 5"});
      h.p.fileName = U"OLD.TXT";
      h.p.activity = ActEditSetup;
      editSetup(h.p);
    });
    ASSERT_EQ(h.shots.size(), 1u) << c.what;
    EXPECT_EQ(h.shots[0].rows[25], pad(c.message)) << c.what;
    EXPECT_EQ(h.p.activity, ActMiscMenu) << c.what;
    EXPECT_EQ(h.rowText(3), "                                    MISC MENU") << c.what;
    EXPECT_EQ(h.p.fileName, U"") << c.what;
    EXPECT_EQ(h.p.lineCount, 1) << c.what;
    // Every slot is checked and not just the one line counted, because text left beyond lineCount
    // would not show in the document. The ASSERT stops at the first bad slot instead of reporting
    // hundreds.
    for (int i = 1; i <= LineSlots; ++i) ASSERT_EQ(h.p.lines.at(i), U"") << c.what << " slot " << i;
    EXPECT_FALSE(h.con.channelOpen()) << c.what;
    EXPECT_EQ(h.readFile(h.drive('C') / "IN.TXT"), file) << c.what;
  }
}

TEST(FilesErrorTrap, AFailedLoadFromTheMainMenuEndsThere) {
  Harness h;
  h.writeFile(h.drive('C') / "IN.TXT", "x\r\n");
  h.disk.openFault = [](const std::filesystem::path&) { return err::PermissionDenied; };
  h.type("2IN.TXT<Enter>");
  h.run();
  EXPECT_EQ(h.p.activity, ActMainMenu);
  EXPECT_NE(h.row(2).find("MAIN MENU"), std::string::npos);
  // No key follows the Enter, so the message has to run out by itself before the menu comes back.
  EXPECT_EQ(h.backend.nowMs() >= 4000, true);
}

// ---- no room

TEST(FilesErrorTrap, NoRoomRetriesTheStepThatFailed) {
  Harness h;
  int opens = 0;
  // Only the first open fails. The second one succeeds, which shows that the trap repeats the
  // failed step itself and the save goes on to its end without another F2.
  h.disk.openFault = [&opens](const std::filesystem::path&) { return ++opens == 1 ? err::OutOfMemory : 0; };
  saveInEditor(h, "DOC.TXT", "<F10>");
  ASSERT_EQ(h.shots.size(), 1u);
  EXPECT_EQ(h.shots[0].rows[12], pad(kNoRoom));
  EXPECT_EQ(h.shots[0].fg[12][22], palette::Error);
  EXPECT_EQ(opens, 2);
  EXPECT_EQ(h.readFile(h.drive('C') / "DOC.TXT"), "Dear Sir,\r\n\r\nThe text stays.\r\n");
  EXPECT_EQ(h.p.activity, ActEditor);
}

TEST(FilesErrorTrap, NoRoomGivesUpAfterThreeTriesInARow) {
  Harness h;
  int opens = 0;
  h.disk.openFault = [&opens](const std::filesystem::path&) {
    ++opens;
    return err::OutOfMemory;
  };
  saveInEditor(h, "DOC.TXT", "");
  // The tries are counted in all, the first one included: three opens, each followed by a wait of
  // 4 seconds, and no fourth.
  EXPECT_EQ(opens, 3);
  EXPECT_EQ(h.backend.nowMs(), 3 * 4000);
  EXPECT_TRUE(filesIn(h.drive('C')).empty());
  expectDocumentKept(h);
}

TEST(FilesErrorTrap, NoRoomWhileLoadingGivesUpWithAnEmptyDocument) {
  Harness h;
  // With the limit at 100 bytes the line of 500 counts as no room. "first" has been read by then,
  // and the checks below see that it does not stay behind as a document of one line.
  h.disk.maxLineBytes = 100;
  h.writeFile(h.drive('C') / "WIDE.TXT", "first\r\n" + std::string(500, 'w') + "\r\nlast\r\n");
  h.type("2WIDE.TXT<Enter>");
  h.run();
  EXPECT_EQ(h.p.activity, ActMainMenu);
  EXPECT_EQ(h.backend.nowMs() >= 3 * 4000, true);
  EXPECT_EQ(h.p.lineCount, 1);
  EXPECT_EQ(h.p.lines.at(1), U"");
  EXPECT_EQ(h.p.lines.at(2), U"");
}

// ---- repair

TEST(FilesErrorTrap, AFileWithAn80CharacterLineIsEditedWithMargins3And77) {
  Harness h;
  const std::string wide(80, 'w');
  h.writeFile(h.drive('C') / "WIDE.TXT", "short\r\n" + wide + "\r\n");
  h.type("WIDE.TXT<Enter>");
  h.runFrom([&h] { loadFile(h.p); });
  EXPECT_EQ(h.p.leftMargin, 3);
  EXPECT_EQ(h.p.rightMargin, 77);
  EXPECT_EQ(h.p.activity, ActEditor);
  EXPECT_EQ(h.line(2), wide);
  EXPECT_EQ(h.rowText(2), "  short");
  // Text begins in column 3, so only 78 of the 80 characters fit on the row. The check of
  // h.line(2) shows that the other two are still in the document.
  EXPECT_EQ(h.rowText(3), "  " + std::string(78, 'w'));
  EXPECT_EQ(h.rowText(25), "  " + toUtf8(h.p.keyLine)) << "no message";
  EXPECT_EQ(h.con.screen().at(1, 77).ch, 'R') << "the right margin marker";
}

TEST(FilesErrorTrap, AfterTheRepairTheWideFileCanBeEdited) {
  Harness h;
  h.writeFile(h.drive('C') / "WIDE.TXT", "short\r\n" + std::string(80, 'w') + "\r\n");
  // Ctrl-Home goes to the start of the first line, where the Z replaces the s of "short". The F2
  // then saves with the repaired margins in force.
  h.type("WIDE.TXT<Enter><C-Home>Z<F2>");
  h.runFrom([&h] { loadFile(h.p); });
  EXPECT_EQ(h.p.leftMargin, 3);
  EXPECT_EQ(h.p.rightMargin, 77);
  EXPECT_EQ(h.line(1), "Zhort");
  // The repair found the position on the empty line below the last, where
  // the edit set-up leaves it: the document keeps the file's two lines, and
  // the long line is saved whole.
  EXPECT_EQ(h.p.lineCount, 2);
  EXPECT_EQ(h.readFile(h.drive('C') / "WIDE.TXT"), "Zhort\r\n" + std::string(80, 'w') + "\r\n");
}

TEST(FilesErrorTrap, RepairBringsThePositionBackInRange) {
  Harness h;
  h.runFrom([&h] {
    h.setDocument({"a", "b"});
    h.p.fileName = U"DOC.TXT";
    h.p.activity = ActEditor;
    h.p.cursorRow = 30;
    h.p.topLine = -4;
    h.p.rightMargin = 90;
    h.p.leftMargin = 1;
    h.p.currentLine = 5;
    h.p.cursorCol = 95;
    h.p.lineEnd.set(5, 200);
    try {
      h.p.lines.set(LineSlots + 1, U"x");  // an index beyond the table
    } catch (Transfer& t) {
      EXPECT_EQ(t.kind, Transfer::Reenter);
      // ScriptEnd ends the run before the program acts on the re-entry, so the checks below see
      // what the trap itself left behind.
      throw ScriptEnd{};
    }
    ADD_FAILURE() << "the trap did not re-enter";
  });
  EXPECT_EQ(h.p.cursorRow, 24);
  EXPECT_EQ(h.p.topLine, 1);
  EXPECT_EQ(h.p.rightMargin, 77);
  EXPECT_EQ(h.p.leftMargin, 3);
  EXPECT_EQ(h.p.lineCount, 5);
  // One column past the repaired right margin of 77 is the furthest that the cursor and a line's
  // end may stand, so 95 and 200 both come down to 78.
  EXPECT_EQ(h.p.cursorCol, 78);
  EXPECT_EQ(h.p.lineEnd.at(5), 78);
  EXPECT_EQ(h.rowText(25), "") << "no message";
  EXPECT_EQ(h.con.viewTop(), 2);
  EXPECT_EQ(h.con.viewBottom(), 24);
}

// Every access to the line table outside slots 0..420, a read or a write
// of any of its three tables, is error 9 through the trap, which re-enters
// the editor before anything is written.
TEST(FilesErrorTrap, AnAccessOutsideTheLineTableIsError9AndWritesNothing) {
  struct Case {
    const char* what;
    void (*access)(Program&);
  };
  const Case cases[] = {
      {"read a text below the table", [](Program& p) { (void)p.lines.at(-1).size(); }},
      {"read a length beyond it", [](Program& p) { (void)p.lineLength.at(LineSlots + 1); }},
      {"read a line end beyond it", [](Program& p) { (void)p.lineEnd.at(LineSlots + 1); }},
      {"edit a text beyond it", [](Program& p) { p.lines.edit(LineSlots + 1).append(1, U'x'); }},
      {"edit a line end below it", [](Program& p) { p.lineEnd.edit(-1) = 9; }},
      {"set a length beyond it", [](Program& p) { p.lineLength.set(LineSlots + 1, 9); }},
      {"move a text from beyond it", [](Program& p) { p.lines.move(LineSlots + 1, 2); }},
      {"move a length to below it", [](Program& p) { p.lineLength.move(2, -1); }},
  };
  const std::vector<std::string> doc = {"one", "two", "three"};
  for (const Case& c : cases) {
    Harness h;
    std::vector<int> raised;
    h.runFrom([&h, &c, &raised, &doc] {
      h.setDocument(doc);
      h.p.fileName = U"DOC.TXT";
      h.p.activity = ActEditor;
      // The handler notes the number and then hands it to the real trap, so the program behaves as
      // usual while the test learns which errors were raised.
      h.con.setErrorHandler([&h, &raised](int n) {
        raised.push_back(n);
        return errorTrap(h.p, n);
      });
      try {
        c.access(h.p);
      } catch (Transfer& t) {
        EXPECT_EQ(t.kind, Transfer::Reenter) << c.what;
        throw ScriptEnd{};
      }
      ADD_FAILURE() << c.what << ": the trap did not re-enter";
    });
    EXPECT_EQ(raised, std::vector<int>{9}) << c.what;
    for (int i = 1; i <= 3; ++i) {
      const std::string& text = doc[static_cast<size_t>(i - 1)];
      EXPECT_EQ(h.line(i), text) << c.what;
      EXPECT_EQ(h.p.lineLength.at(i), static_cast<int>(text.size())) << c.what;
      // A line's end is the column after its last character. With text starting in column 3, "one"
      // fills columns 3 to 5 and ends at 6, which is 3 + 3.
      EXPECT_EQ(h.p.lineEnd.at(i), static_cast<int>(text.size()) + 3) << c.what;
    }
  }
}

TEST(FilesErrorTrap, RepairRaisesALineEndBelowTheLeftMargin) {
  Harness h;
  h.runFrom([&h] {
    h.setDocument({"a"});
    h.p.currentLine = 1;
    h.p.lineEnd.set(1, 0);
    h.p.cursorCol = 1;
    try {
      // The screen has 80 columns, so column 81 raises an error that brings on the repair without
      // touching the line table.
      h.con.locate(1, 81);
    } catch (Transfer&) {
      throw ScriptEnd{};
    }
  });
  EXPECT_EQ(h.p.lineEnd.at(1), 3);
  EXPECT_EQ(h.p.cursorCol, 3);
}

// ---- printer

TEST(FilesErrorTrap, APrinterThatIsOffShowsItsMessageUntilAKey) {
  Harness h;
  h.printer.failWith = 27;
  h.type("<F10>");
  // It starts as End so that a transfer that never came could not be mistaken for the Reenter
  // expected below.
  Transfer::Kind ending = Transfer::End;
  h.runFrom([&h, &ending] {
    h.snapOnF10();
    h.p.activity = ActEditor;
    try {
      h.con.printerWrite("text", Ending::LineEnd);
    } catch (Transfer& t) {
      ending = t.kind;
      throw ScriptEnd{};
    }
  });
  ASSERT_EQ(h.shots.size(), 1u);
  EXPECT_EQ(h.shots[0].rows[25], pad(kPrinter));
  // The trap narrows the scrolling window to rows 11 to 24, and that window is still in force when
  // it re-enters.
  EXPECT_EQ(h.shots[0].viewTop, 11);
  EXPECT_EQ(ending, Transfer::Reenter);
  EXPECT_EQ(h.row(25), pad(kPrinter)) << "no envelope line outside envelope addressing";
  EXPECT_EQ(h.con.viewTop(), 11);
  EXPECT_EQ(h.con.viewBottom(), 24);
}

TEST(FilesErrorTrap, APrinterFailureDuringAnEnvelopeAddsTheEjectLine) {
  Harness h;
  h.printer.failWith = 24;
  h.type(" ");
  h.runFrom([&h] {
    h.p.activity = ActEnvelope;
    try {
      h.con.printerWrite("text", Ending::LineEnd);
    } catch (Transfer& t) {
      EXPECT_EQ(t.kind, Transfer::Reenter);
      throw ScriptEnd{};
    }
  });
  // The eject line is written after the printer message and pushes it up a row, so the message
  // stands on 24 here and not on 25 as in the test before.
  EXPECT_EQ(h.row(24), pad(kPrinter));
  EXPECT_EQ(h.row(25), pad(kEnvelope));
  EXPECT_EQ(h.fg(25, 10), palette::Text);
  EXPECT_EQ(h.fg(24, 8), palette::Error);
  EXPECT_EQ(h.rowText(10), "") << "only rows 11 to 25 scrolled";
}

// ---- the default case

TEST(FilesErrorTrap, AnyOtherFailureOnlyRedrawsTheLegendAndGoesOn) {
  Harness h;
  // The trap has to return here instead of throwing a Transfer. The flag is set only if control
  // comes back to the line after the failed call.
  bool wentOn = false;
  h.runFrom([&h, &wentOn] {
    h.p.activity = ActEditor;
    h.con.locate(25, 1);
    h.con.write("something on row 25");
    h.con.endOfFile();  // channel 1 is not open: "Bad file name or number"
    wentOn = true;
    throw ScriptEnd{};
  });
  EXPECT_TRUE(wentOn);
  EXPECT_EQ(h.rowText(25), "  " + toUtf8(h.p.keyLine));
  EXPECT_EQ(h.fg(25, 3), palette::Legend);
  EXPECT_EQ(h.con.viewTop(), 2);
  EXPECT_EQ(h.con.viewBottom(), 24);
  // The legend is drawn in a colour of its own, so the trap must put the usual foreground back or
  // the text written next would take on the legend's.
  EXPECT_EQ(h.con.foreground(), 7);
}

}  // namespace
}  // namespace qp::test
