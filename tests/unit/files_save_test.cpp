// Saving (F2, MISC MENU choice 1), renaming (F3) and the name prompt of WRITE.
#include <sys/stat.h>

#include "Harness.h"

namespace qp::test {
namespace {

// The names of the files in a folder, sorted.
std::vector<std::string> filesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  // The iterator lists names that begin with a dot as well, so a hidden temporary that a save left
  // behind would show up in the lists compared below.
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  // A directory is read in no fixed order; sorting is what lets a test compare the whole list with
  // ==.
  std::sort(names.begin(), names.end());
  return names;
}

// Runs the save from the editor's point of view with `lines` as the document.
void saveFrom(Harness& h, const std::vector<std::string>& lines, const std::string& name = "OUT.TXT") {
  h.runFrom([&h, lines, name] {
    h.setDocument(lines);
    // The name arrives as UTF-8, while p.fileName holds UTF-32.
    h.p.fileName = fromUtf8(name);
    h.p.activity = ActEditor;
    saveFile(h.p);
  });
}

// Spaces at the end of a line are kept. A document of no lines gives an empty file, but one empty
// line gives a CR LF. Text leaves in code page 437, one byte for each character: the two UTF-8
// bytes of é become 0x82, and the three of the double bar become 0xCD.
TEST(FilesSave, WritesEachLineAsStoredWithCarriageReturnAndLineFeed) {
  struct Case {
    std::vector<std::string> lines;
    std::string bytes;
  } cases[] = {
      {{"A", "", "B  "}, "A\r\n\r\nB  \r\n"},
      {{""}, "\r\n"},
      {{}, ""},
      {{"  indented", "caf\xC3\xA9 \xE2\x95\x90"}, "  indented\r\ncaf\x82 \xCD\r\n"},
  };
  for (const auto& c : cases) {
    // A fresh harness for each case, so that the folder holds only what this save wrote.
    Harness h;
    saveFrom(h, c.lines);
    EXPECT_EQ(h.readFile(h.drive('C') / "OUT.TXT"), c.bytes) << "lines: " << c.lines.size();
    EXPECT_EQ(filesIn(h.drive('C')), std::vector<std::string>{"OUT.TXT"}) << "no temporary file stays";
  }
}

// Each line saved has its lengths recomputed, the end held to column 79
// (Left at the left margin of the line below goes there); the last line
// written is recomputed again afterwards without that bound.
TEST(FilesSave, LeavesEachLineEndWithinTheRowButTheLast) {
  const std::vector<std::string> lines = {"",
                                          "ten chars.",
                                          std::string(76, 'a'),
                                          std::string(77, 'b') + "   ",
                                          std::string(100, 'c'),
                                          std::string(100, 'd')};
  // Spaces at the end of a line do not count towards its length: the fourth line stores 80
  // characters, 77 letters and 3 spaces, and has length 77.
  const std::vector<int> wantedLengths = {0, 10, 76, 77, 100, 100};
  // An end is the left margin, 3, plus the length, held to 79. So 3 + 0 = 3, 3 + 10 = 13 and 3 +
  // 76 = 79 are as they come, 3 + 77 = 80 and 3 + 100 = 103 are cut to 79, and the last line, also
  // of length 100, keeps its 103.
  const std::vector<int> wantedEnds = {3, 13, 79, 79, 79, 103};
  Harness h;
  std::vector<int> lengths, ends;
  h.runFrom([&] {
    h.setDocument(lines);
    // Zero is none of the wanted ends, so a line that the save passed over would be noticed.
    for (int i = 1; i <= 6; ++i) h.p.lineEnd.set(i, 0);  // as if never drawn
    h.p.fileName = U"OUT.TXT";
    h.p.activity = ActEditor;
    saveFile(h.p);
    for (int i = 1; i <= 6; ++i) {
      lengths.push_back(h.p.lineLength.at(i));
      ends.push_back(h.p.lineEnd.at(i));
    }
  });
  // The wanted ends above are worked out for this margin and hold for no other.
  EXPECT_EQ(h.p.leftMargin, 3);
  EXPECT_EQ(lengths, wantedLengths);
  EXPECT_EQ(ends, wantedEnds);
}

TEST(FilesSave, ControlBytesAndNulGoOutUnchanged) {
  Harness h;
  h.runFrom([&h] {
    h.setDocument({"x"});
    // The line goes straight into p.lines, once setDocument has made a document of one line. The
    // count of 5 is needed: built from the bare pointer, the string would stop at the NUL and hold
    // just "a".
    h.p.lines.set(1, std::u32string(U"a\0b\x1b\x1a", 5));
    h.p.fileName = U"RAW.TXT";
    h.p.activity = ActEditor;
    saveFile(h.p);
  });
  // Seven bytes: the five characters of the line and its CR LF. Here too the count carries the
  // string past the NUL.
  EXPECT_EQ(h.readFile(h.drive('C') / "RAW.TXT"), std::string("a\0b\x1b\x1a\r\n", 7));
}

TEST(FilesSave, ReplacesAnExistingFileKeepingItsPermissions) {
  Harness h;
  auto path = h.drive('A') / "LETTER.TXT";
  // The old text is longer than the new, so a save that wrote over it without cutting the file
  // would leave a tail behind.
  h.writeFile(path, "old text that is longer\r\n");
  // Under the common umask of 022 a new file would get 0644, so 0640 shows that the mode was
  // carried over from the old file.
  chmod(path.c_str(), 0640);
  saveFrom(h, {"new"}, "A:\\LETTER.TXT");
  EXPECT_EQ(h.readFile(path), "new\r\n");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file type, which st_mode holds in its upper bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(filesIn(h.drive('A')), std::vector<std::string>{"LETTER.TXT"});
}

TEST(FilesSave, SavingThroughALinkUpdatesTheFileItPointsTo) {
  Harness h;
  h.writeFile(h.drive('B') / "REAL.TXT", "old\r\n");
  std::filesystem::create_symlink(h.drive('B') / "REAL.TXT", h.drive('C') / "LINK.TXT");
  saveFrom(h, {"through"}, "LINK.TXT");
  // A save that put a new file in place of the name itself would turn the link into a plain file
  // and leave REAL.TXT with its old text.
  EXPECT_TRUE(std::filesystem::is_symlink(h.drive('C') / "LINK.TXT"));
  EXPECT_EQ(h.readFile(h.drive('B') / "REAL.TXT"), "through\r\n");
}

TEST(FilesSave, NameMatchesAnExistingFileRegardlessOfCase) {
  Harness h;
  h.writeFile(h.drive('C') / "Letter.txt", "old\r\n");
  saveFrom(h, {"new"}, "LETTER.TXT");
  // One name, in its old spelling: had the typed name been taken literally on a file system that
  // tells case apart, LETTER.TXT would stand beside Letter.txt.
  EXPECT_EQ(filesIn(h.drive('C')), std::vector<std::string>{"Letter.txt"});
  EXPECT_EQ(h.readFile(h.drive('C') / "Letter.txt"), "new\r\n");
}

TEST(FilesSave, F2InTheEditorShowsTheSavingLineAndGoesOnWhereItWas) {
  Harness h;
  h.snapOnF10();
  // The second F10 acts while the save's message is up, so the first shot is the screen before the
  // save and the second the screen in the middle of it. What is read from h afterwards is the
  // screen once the save is over.
  h.edit({"Hello", "world"}, "<F10><F2><F10>");
  ASSERT_EQ(h.shots.size(), 2u);
  const auto& before = h.shots[0];
  const auto& saving = h.shots[1];
  EXPECT_EQ(saving.rows[25], pad("                         SAVING YOUR FILE as DOC.TXT"));
  // Columns count from 1: after 25 spaces the message starts in column 26.
  EXPECT_EQ(saving.fg[25][26], palette::Notice);
  EXPECT_FALSE(saving.cursorVisible);
  // The view is moved to row 25 for the message and must be back at rows 2 to 24 afterwards, or
  // the editor would go on writing in the wrong rows.
  EXPECT_EQ(saving.viewTop, 25);
  EXPECT_EQ(saving.rows[2], before.rows[2]) << "text rows are not touched";

  EXPECT_EQ(h.readFile(h.drive('C') / "DOC.TXT"), "Hello\r\nworld\r\n");
  // With a named document the legend stands two spaces in, so its colour is looked up in column 3;
  // after the message for a missing name it starts in column 1.
  EXPECT_EQ(h.row(25), pad("  " + toUtf8(h.p.keyLine)));
  EXPECT_EQ(h.fg(25, 3), palette::Legend);
  EXPECT_EQ(h.row(2), before.rows[2]);
  EXPECT_EQ(h.row(3), before.rows[3]);
  EXPECT_EQ(h.cursorRow(), before.cursorRow);
  EXPECT_EQ(h.cursorCol(), before.cursorCol);
  EXPECT_TRUE(h.cursorVisible());
  EXPECT_EQ(h.con.viewTop(), 2);
  EXPECT_EQ(h.con.viewBottom(), 24);
  EXPECT_EQ(h.p.activity, ActEditor);
  // Text starts on screen row 2, which shows topLine. With topLine 1 and the cursor on row 2 the
  // current line is 2 + 1 - 2 = 1.
  EXPECT_EQ(h.p.currentLine, h.p.cursorRow + h.p.topLine - 2);
}

TEST(FilesSave, F2WithNoNameAtTheMainMenuShowsTheMessageAndTheMenuWaitsOn) {
  Harness h;
  h.snapOnF10();
  h.type("<F2><F10>");
  h.run();
  ASSERT_EQ(h.shots.size(), 1u);
  EXPECT_EQ(h.shots[0].rows[25], pad("                           There is no file to save now."));
  EXPECT_EQ(h.shots[0].fg[25][28], palette::Notice);
  EXPECT_FALSE(h.shots[0].cursorVisible);

  // The legend starts the row afresh, from column 1.
  EXPECT_EQ(h.row(25), pad(toUtf8(h.p.keyLine)));
  EXPECT_EQ(h.fg(25, 1), palette::Legend);
  EXPECT_EQ(h.con.viewTop(), 2);
  EXPECT_EQ(h.con.viewBottom(), 24);
  EXPECT_NE(h.row(2).find("MAIN MENU"), std::string::npos);
  EXPECT_EQ(h.p.activity, ActMainMenu);
  EXPECT_TRUE(filesIn(h.drive('C')).empty());
}

TEST(FilesSave, F2WithNoNameLeavesTheCursorAtRow2AndTheLeftMargin) {
  Harness h;
  h.runFrom([&h] {
    // A margin other than the usual 3, so that column 10 can come from nowhere but p.leftMargin.
    h.p.leftMargin = 10;
    h.p.fileName.clear();
    h.p.activity = ActMiscMenu;
    // No menu is running here, so the F2 handler is installed by hand; the poll below then calls
    // it.
    h.con.keyTrap(2, [&h] { saveFile(h.p); });
    h.type("<F2>");
    h.con.pollKey();  // F2 acts here and returns into the poll
    h.shots.push_back(h.shot());
    h.con.wait(0);
  });
  ASSERT_EQ(h.shots.size(), 1u);
  EXPECT_EQ(h.shots[0].cursorRow, 2);
  EXPECT_EQ(h.shots[0].cursorCol, 10);
  EXPECT_TRUE(h.shots[0].cursorVisible);
}

TEST(FilesSave, F2WithNoNameInTheMiscMenuLeavesTheMenuWaiting) {
  Harness h;
  h.type("<F7><F2>");
  h.run();
  EXPECT_EQ(h.p.activity, ActMiscMenu);
  EXPECT_EQ(h.rowText(3), "                                    MISC MENU");
  EXPECT_EQ(h.rowText(9), "                                SELECT 1 THROUGH 7");
  EXPECT_EQ(h.row(25), pad(toUtf8(h.p.keyLine)));
}

TEST(FilesSave, MiscMenuChoice1WithNoNameReturnsToWhereF7WasPressed) {
  Harness h;
  h.type("<F7>1");
  h.run();
  // Back in the main menu's poll; nothing redrew the screen.
  EXPECT_EQ(h.rowText(3), "                                    MISC MENU");
  EXPECT_EQ(h.row(25), pad(toUtf8(h.p.keyLine)));
  // The activity stays as choice 1 set it, since going back into the main menu's poll does not set
  // it again. Neither it nor the rows of the MISC MENU tell which poll is running; the clock on
  // row 8 does.
  EXPECT_EQ(h.p.activity, ActSaveQuit);
  EXPECT_EQ(h.rowText(8), std::string(31, ' ') + "The Time is 14:05:12") << "the main menu's clock runs on";
}

TEST(FilesSave, MiscMenuChoice1WithNoNameAndNoF7PendingShowsTheMenuAgain) {
  Harness h;
  h.type("1");
  // Called directly, the menu has no F7 to return from, so it starts over instead of going back,
  // and row 25 ends up empty, without message or legend.
  h.runFrom([&h] { miscMenu(h.p); });
  EXPECT_EQ(h.p.activity, ActMiscMenu);
  EXPECT_EQ(h.rowText(3), "                                    MISC MENU");
  EXPECT_EQ(h.rowText(25), "") << "the menu was drawn afresh over the message";
}

TEST(FilesSave, F2InTheMiscMenuSavesAndTheMenuWaitsOnWithTheCursorHidden) {
  Harness h;
  h.edit({"one", "two"}, "<F7><F2>");
  EXPECT_EQ(h.readFile(h.drive('C') / "DOC.TXT"), "one\r\ntwo\r\n");
  EXPECT_EQ(h.p.activity, ActMiscMenu);
  EXPECT_EQ(h.rowText(3), "                                    MISC MENU");
  EXPECT_EQ(h.row(25), pad("  " + toUtf8(h.p.keyLine)));
  // In the editor the same save leaves the cursor visible; here it must stay as the menu had it.
  EXPECT_FALSE(h.cursorVisible());
}

TEST(FilesSave, MiscMenuChoice1SavesAndAsksWhetherToQuitOverTheTextRows) {
  Harness h;
  h.edit({"keep me"}, "<F7>1");
  EXPECT_EQ(h.readFile(h.drive('C') / "DOC.TXT"), "keep me\r\n");
  EXPECT_EQ(h.rowText(12), "                    SELECT:    1) QUIT Quilpen.");
  EXPECT_EQ(h.rowText(13), "                               2) CONTINUE Quilpen.");
  EXPECT_EQ(h.row(25), pad("  " + toUtf8(h.p.keyLine))) << "only rows 2 to 24 were cleared";
}

TEST(FilesSave, ASavedFileLoadsBackToTheSameDocumentAndBytes) {
  const std::vector<std::string> doc = {"First line", "", "  indented  ", "caf\xC3\xA9", "last"};
  Harness h;
  saveFrom(h, doc, "B:ROUND.TXT");
  const std::string bytes = h.readFile(h.drive('B') / "ROUND.TXT");

  // A second harness with its own folders: the document it ends up with can come only from the
  // bytes copied in.
  Harness g;
  std::filesystem::copy_file(h.drive('B') / "ROUND.TXT", g.drive('B') / "ROUND.TXT");
  g.type("B:ROUND.TXT<Enter>");
  g.runFrom([&g] { loadFile(g.p); });
  EXPECT_EQ(g.document(), doc);
  EXPECT_EQ(g.p.fileName, U"B:ROUND.TXT");

  // And saved again, byte for byte the same file.
  Harness k;
  k.runFrom([&k, &g] {
    // The lines are copied as they are held, without a turn through UTF-8, and lineCount must be
    // set along with them, as it says how many lines are written.
    for (int i = 1; i <= g.p.lineCount; ++i) k.p.lines.set(i, g.p.lines.at(i));
    k.p.lineCount = g.p.lineCount;
    k.p.fileName = U"AGAIN.TXT";
    k.p.activity = ActEditor;
    saveFile(k.p);
  });
  EXPECT_EQ(k.readFile(k.drive('C') / "AGAIN.TXT"), bytes);
}

// ---- the whole WRITE flow, through the editor

TEST(FilesSave, F2RightAfterWriteSavesOneEmptyLine) {
  Harness h;
  // The 1 chooses WRITE and the first Enter ends the name. The other two pass over the questions
  // that follow it, which the next test answers with 3 and 77.
  h.type("1NEW.TXT<Enter><Enter><Enter><F2>");
  h.run();
  EXPECT_EQ(h.p.fileName, U"NEW.TXT");
  EXPECT_EQ(h.readFile(h.drive('C') / "NEW.TXT"), "\r\n");
}

TEST(FilesSave, TypedTextSavedAndLoadedAgain) {
  Harness h;
  h.type("1A:NOTE.TXT<Enter>3<Enter>77<Enter>Dear Ann,<Enter><Enter>  see you.  <F2>");
  h.run();
  // The spaces typed before and after the text are kept, and the left margin is not written to the
  // file.
  EXPECT_EQ(h.readFile(h.drive('A') / "NOTE.TXT"), "Dear Ann,\r\n\r\n  see you.  \r\n");
  // MISC MENU, Get a NEW File: the same text comes back.
  h.type("<F7>2A:NOTE.TXT<Enter>");
  // The first run is over, so the editor is started again, on the document still held in h.p, to
  // take the new keys.
  h.runFrom([&h] { editSetup(h.p); });
  EXPECT_EQ(h.document(), (std::vector<std::string>{"Dear Ann,", "", "  see you.  "}));
}

// ---- keys pressed while a save runs

// A function key pressed after F2, in the same burst or while the message
// shows, acts once the file holds the document as it was at F2.
TEST(FilesSave, AFunctionKeyDuringTheSaveActsOnlyOnceTheFileIsWritten) {
  struct Case {
    const char* keys;  // after Z and F2
    std::function<void(Harness&)> after;
  };
  const Case cases[] = {
      {"<F8>", [](Harness& h) { EXPECT_EQ(h.line(1), ""); }},                          // erased afterwards
      {"<F6>", [](Harness& h) { EXPECT_EQ(h.line(1), std::string(37, ' ') + "Z"); }},  // centred afterwards
      {"<F1>x", [](Harness& h) { EXPECT_EQ(h.p.activity, ActEditor); }},               // help, and back
      {"<F7>3", [](Harness& h) { EXPECT_EQ(h.p.activity, ActEditor); }},
      {"<F3><Enter>", [](Harness& h) { EXPECT_EQ(h.p.fileName, U"DOC.TXT"); }},
      {"<F5>7", [](Harness& h) { EXPECT_EQ(h.p.activity, ActEditor); }},
      {"<F7>61", [](Harness& h) { EXPECT_TRUE(h.ended); }},  // quits, with the file saved
  };
  for (const Case& c : cases) {
    // In a burst the key is already waiting when the save starts; otherwise it arrives during the
    // message.
    for (bool burst : {true, false}) {
      Harness h;
      const auto file = h.drive('C') / "DOC.TXT";
      if (burst) {
        h.backend.typeBurst(std::string("Z<F2>") + c.keys);
      } else {
        h.type("Z<F2>");
        h.type(c.keys, 500);  // while the message shows
      }
      h.runFrom([&h] {
        h.setDocument({""});
        h.p.fileName = U"DOC.TXT";
        h.p.activity = ActEditSetup;
        editSetup(h.p);
      });
      const std::string how = std::string(c.keys) + (burst ? " in one burst" : " during the message");
      // The same bytes are wanted for each key. Had F8 acted before the write, the line would have
      // gone out empty, and with F6 it would have had 37 spaces before the Z.
      EXPECT_EQ(h.readFile(file), "Z\r\n") << how;
      // The keys were all taken, so the key after F2 was held back and not dropped.
      EXPECT_TRUE(h.backend.scriptDone()) << how;
      c.after(h);
    }
  }
}

// Keys typed after F2 keep their order: a second F2 typed behind more text
// saves that text too.
TEST(FilesSave, ASecondF2TypedDuringTheFirstSaveActsAfterTheTextBeforeIt) {
  for (bool burst : {true, false}) {
    Harness h;
    const auto file = h.drive('C') / "DOC.TXT";
    std::vector<std::string> saves;  // the file as each save began
    if (burst) {
      h.backend.typeBurst("abc<F2>def<F2>");
    } else {
      h.type("abc<F2>");
      h.type("def<F2>", 500);
    }
    h.runFrom([&h, &file, &saves] {
      // Takes the place of the F2 handler: it notes what the file holds at that moment, then saves
      // as usual.
      h.con.setTrapHandler(2, [&h, &file, &saves] {
        saves.push_back(std::filesystem::exists(file) ? h.readFile(file) : "(none)");
        saveFile(h.p);
      });
      h.setDocument({""});
      h.p.fileName = U"DOC.TXT";
      h.p.activity = ActEditSetup;
      editSetup(h.p);
    });
    // The second save begins once the first has written "abc".
    EXPECT_EQ(saves, (std::vector<std::string>{"(none)", "abc\r\n"})) << burst;
    // If the second F2 overtook the text typed before it, "def" would be missing here.
    EXPECT_EQ(h.readFile(file), "abcdef\r\n") << burst;
  }
}

// Ctrl+S is F2's second key: wherever it is pressed, the screen, the file
// and the program's state come out as F2 leaves them.
TEST(FilesSave, CtrlSSavesWhereverF2Saves) {
  struct Case {
    const char* where;
    bool named;        // a document under a name in the editor, else the main menu
    const char* keys;  // SAVE stands for the key
  };
  const Case cases[] = {
      {"in the editor", true, "ab<Down>SAVEc"},
      {"in the MISC MENU", true, "x<F7>SAVE"},
      {"at the main menu", false, "SAVE"},
      {"in the MISC MENU from the main menu", false, "<F7>SAVE"},
      {"typed in the Find prompt, acting after it", true, "<#6>abSAVE<Enter>"},
      {"during the save's own message", true, "aSAVESAVEb"},
  };
  for (const Case& c : cases) {
    auto outcome = [&c](const std::string& key) {
      // Returned by pointer, so that both outcomes can be kept and compared without copying or
      // moving a Harness.
      auto h = std::make_unique<Harness>();
      std::string keys = c.keys;
      // Replaces each SAVE in turn, so "aSAVESAVEb" becomes "a<F2><F2>b". The loop ends because
      // neither key's own text contains SAVE.
      for (size_t at; (at = keys.find("SAVE")) != std::string::npos;) keys.replace(at, 4, key);
      if (c.named) {
        h->edit({"one", "two"}, keys);
      } else {
        h->type(keys);
        h->run();
      }
      return h;
    };
    auto f2 = outcome("<F2>");
    // Character code 19 is Ctrl+S.
    auto ctrlS = outcome("<#19>");
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(ctrlS->row(r), f2->row(r)) << c.where << ", row " << r;
    EXPECT_EQ(ctrlS->cursorRow(), f2->cursorRow()) << c.where;
    EXPECT_EQ(ctrlS->cursorCol(), f2->cursorCol()) << c.where;
    EXPECT_EQ(ctrlS->cursorVisible(), f2->cursorVisible()) << c.where;
    EXPECT_EQ(ctrlS->p.activity, f2->p.activity) << c.where;
    EXPECT_EQ(filesIn(ctrlS->drive('C')), filesIn(f2->drive('C'))) << c.where;
    if (c.named) {
      EXPECT_EQ(ctrlS->readFile(ctrlS->drive('C') / "DOC.TXT"), f2->readFile(f2->drive('C') / "DOC.TXT"))
          << c.where;
      // Two files that are both empty would pass the comparison above, so one of them is also
      // checked for text.
      EXPECT_NE(ctrlS->readFile(ctrlS->drive('C') / "DOC.TXT"), "") << c.where << ": a file was written";
    }
  }
}

// ---- F3

TEST(FilesRename, PromptsOnRow1WithTheOldName) {
  Harness h;
  // No Enter follows, so the run ends with the prompt still open and the screen can be read as it
  // stands.
  h.edit({"text"}, "<F3>NEW");
  EXPECT_EQ(h.row(1), pad("File is DOC.TXT   ENTER a new name... NEW"));
  EXPECT_EQ(h.fg(1, 1), palette::Heading);
  EXPECT_EQ(h.con.viewTop(), 1);
  EXPECT_EQ(h.con.viewBottom(), 1);
  EXPECT_EQ(h.rowText(2), "  text") << "only row 1 is used";
}

TEST(FilesRename, EnterAloneKeepsTheNameAndEditingGoesOn) {
  Harness h;
  h.snapOnF10();
  h.edit({"text", "more"}, "<F10><F3><Enter>");
  EXPECT_EQ(h.p.fileName, U"DOC.TXT");
  EXPECT_EQ(h.p.activity, ActEditor);
  // Searching backwards from position 0 can match only there, so this asks whether the row starts
  // with the ruler's first four characters.
  EXPECT_EQ(h.row(1).rfind(toUtf8("\xC4\xC4L-"), 0), 0u) << "the ruler is back";
  EXPECT_EQ(h.rowText(2), "  text");
  EXPECT_EQ(h.rowText(3), "  more");
  ASSERT_EQ(h.shots.size(), 1u);
  EXPECT_EQ(h.cursorRow(), h.shots[0].cursorRow);
  EXPECT_EQ(h.cursorCol(), h.shots[0].cursorCol);
}

TEST(FilesRename, SavingAfterARenameLeavesTheOldFileAsItWas) {
  Harness h;
  h.writeFile(h.drive('C') / "DOC.TXT", "saved before\r\n");
  h.edit({"changed"}, "<F3>A:NEW.TXT<Enter><F2>");
  EXPECT_EQ(h.p.fileName, U"A:NEW.TXT");
  EXPECT_EQ(h.readFile(h.drive('A') / "NEW.TXT"), "changed\r\n");
  // F3 changes just the name that the next save uses; the file under the old name is neither moved
  // nor rewritten.
  EXPECT_EQ(h.readFile(h.drive('C') / "DOC.TXT"), "saved before\r\n");
}

TEST(FilesRename, AtTheMainMenuStartsTheEditorOnTheEmptyDocumentUnderTheName) {
  Harness h;
  h.type("<F3>X.TXT<Enter>");
  h.run();
  EXPECT_EQ(h.p.fileName, U"X.TXT");
  EXPECT_EQ(h.p.activity, ActEditor);
  // The empty document has one empty line, not none.
  EXPECT_EQ(h.p.lineCount, 1);
  EXPECT_EQ(h.line(1), "");
  EXPECT_EQ(h.row(1).rfind(toUtf8("\xC4\xC4L-"), 0), 0u);
}

// ---- the name prompt of WRITE

TEST(FilesNamePrompt, DrawsTheHintsAroundThePromptRow) {
  Harness h;
  h.type("1MY");
  h.run();
  EXPECT_EQ(h.p.activity, ActNamePrompt);
  EXPECT_EQ(h.row(25), pad("      To change the saving DRIVE you must provide letter for drive above.   "));
  // Column 60 is the end of "for", 62 the start of "drive" and 68 the start of "above.", so the
  // word "drive" alone has the heading colour.
  EXPECT_EQ(h.fg(25, 60), palette::Notice);
  EXPECT_EQ(h.fg(25, 62), palette::Heading);
  EXPECT_EQ(h.fg(25, 68), palette::Notice);
  EXPECT_EQ(h.row(10), pad("                  To return to MAIN MENU, Just Press <ENTER>...               "));
  EXPECT_EQ(h.row(11), pad("                 Name your file:  <ENTER> (drive:) filename> MY"));
  EXPECT_EQ(h.row(12), pad("                 To correct your typing press Backspace or Esc...             "));
  EXPECT_EQ(h.fg(10, 19), palette::Notice);
  EXPECT_EQ(h.fg(11, 18), palette::Heading);
  EXPECT_EQ(h.fg(12, 18), palette::Notice);
  for (int r : {1, 2, 8, 9, 13, 24}) EXPECT_EQ(h.rowText(r), "") << "row " << r;
  EXPECT_EQ(h.con.viewTop(), 8);
  EXPECT_EQ(h.con.viewBottom(), 25);
  EXPECT_EQ(h.cursorRow(), 11);
  // The prompt has 17 spaces and 44 characters up to the answer; MY fills columns 62 and 63, and
  // the cursor waits in 64.
  EXPECT_EQ(h.cursorCol(), 64);
}

TEST(FilesNamePrompt, AnEmptyAnswerGoesBackToTheMainMenu) {
  Harness h;
  // An answer of nothing but spaces counts as empty.
  h.type("1   <Enter>");
  h.run();
  EXPECT_EQ(h.p.activity, ActMainMenu);
  EXPECT_EQ(h.p.fileName, U"");
  EXPECT_NE(h.row(2).find("MAIN MENU"), std::string::npos);
}

TEST(FilesNamePrompt, ANameEmptiesTheDocumentAndGoesOnInTheWriteFlow) {
  Harness h;
  bool returned = false;
  // The spaces around the name are dropped before it is stored.
  h.type(" C:MY.TXT <Enter>");
  h.runFrom([&] {
    h.setDocument({"left", "over"});
    namePrompt(h.p);
    // Set only if namePrompt comes back by itself, which tells that apart from a script that ran
    // out inside the prompt. The throw then ends the run.
    returned = true;
    throw ScriptEnd{};
  });
  EXPECT_TRUE(returned);
  EXPECT_EQ(h.p.fileName, U"C:MY.TXT");
  EXPECT_EQ(h.line(1), "");
  // The second line is checked too: the old text must be cleared from it, not merely left out of
  // the line count.
  EXPECT_EQ(h.line(2), "");
}

}  // namespace
}  // namespace qp::test
