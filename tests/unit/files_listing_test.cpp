// LIST FILES (DIR): the drive prompt, the listing and the way on into GET A FILE.
#include "Harness.h"

namespace qp::test {
namespace {

// A UTF-8 row text blank-filled to the 80 columns of a screen row.
const std::string kPrompt = "         Type and <ENTER>  A   B   C  or  D  for Directory desired > ";
const std::string kPressAnyKey =
    "                     Press any key when ready to continue.                     ";

TEST(FilesListing, PromptRows) {
  // The run ends when the typed keys are used up, so with only the 3 typed it stops at the waiting
  // drive prompt and the screen can be checked there.
  Harness h;
  h.type("3");
  h.run();
  EXPECT_EQ(h.row(10), pad("                To return to MAIN MENU, Just Press <ENTER>...              "));
  EXPECT_EQ(h.row(11), pad(kPrompt));
  EXPECT_EQ(h.row(12), pad("                 To correct your typing press Bs or Esc...                 "));
  // The colours are sampled at each row's first letter: row 10 starts with 16 blanks, so its text
  // begins in column 17.
  EXPECT_EQ(h.fg(10, 17), palette::Notice);
  EXPECT_EQ(h.fg(11, 10), palette::Heading);
  EXPECT_EQ(h.fg(12, 18), palette::Notice);
  for (int r : {1, 2, 8, 9, 13, 25})
    EXPECT_EQ(h.rowText(r), "") << "row " << r << ": the main menu was cleared";
  EXPECT_EQ(h.cursorRow(), 11);
  // kPrompt is 69 characters long, so the entry starts in column 70; a change of its wording moves
  // this number.
  EXPECT_EQ(h.cursorCol(), 70);
}

TEST(FilesListing, EnterAloneGoesBackToTheMainMenu) {
  Harness h;
  h.type("3<Enter>");
  h.run();
  EXPECT_EQ(h.p.activity, ActMainMenu);
  EXPECT_NE(h.row(2).find("MAIN MENU"), std::string::npos);
}

TEST(FilesListing, ListsTheDriveFromRow1ThenWaitsForAKey) {
  for (const char* letter : {"c", "C"}) {
    Harness h;
    h.writeFile(h.drive('C') / "LETTER.TXT", "x\r\n");
    h.writeFile(h.drive('C') / "memo.txt", "y\r\n");
    std::filesystem::create_directory(h.drive('C') / "DOCS");
    h.type(std::string("3") + letter + "<Enter>");
    h.run();
    // Names stand in fields of 20 columns: "DOCS <DIR>" and "LETTER.TXT" take 10 each, and 10
    // blanks follow. The folder's mark counts as part of its field.
    EXPECT_EQ(h.rowText(1), "DOCS <DIR>          LETTER.TXT          memo.txt") << letter;
    EXPECT_EQ(h.fg(1, 1), palette::Notice);
    // Only the label is checked, not the number of bytes before it.
    EXPECT_NE(h.rowText(2).find(" Bytes free"), std::string::npos) << letter;
    EXPECT_EQ(h.row(3), pad(kPressAnyKey)) << letter;
    EXPECT_EQ(h.fg(3, 22), palette::Heading);
    EXPECT_EQ(h.rowText(4), "");
    EXPECT_EQ(h.p.activity, ActMainMenu);
  }
}

TEST(FilesListing, AnythingButALetterAToDIsRefusedAndThePromptDrawnAgain) {
  // The prompt takes one letter and nothing more, so even "C:" is refused although drive C is
  // there. "AB" shows that a valid first letter is not enough, and "E" is just past the range.
  for (const char* entry : {"C:", "c:\\", "AB", "E", "1"}) {
    Harness h;
    h.writeFile(h.drive('C') / "LETTER.TXT", "x\r\n");
    h.type(std::string("3") + entry + "<Enter>");
    h.run();
    EXPECT_EQ(h.row(11), pad(kPrompt)) << entry;
    for (int r = 1; r <= 25; ++r) {
      // Rows 10 to 12 hold the prompt and its hints; blank rows elsewhere show that neither a
      // listing nor a message was left behind.
      if (r < 10 || r > 12) {
        EXPECT_EQ(h.rowText(r), "") << entry << " row " << r;
      }
    }
    EXPECT_EQ(h.cursorRow(), 11) << entry;
  }
}

TEST(FilesListing, ALongListingScrollsAndThePressAnyKeyLineIsTheLastWritten) {
  Harness h;
  for (int i = 0; i < 150; ++i) {
    char name[16];
    // The number is padded with zeros to three digits, so sorting by name gives the numeric order
    // that the row checks below count on.
    std::snprintf(name, sizeof name, "F%03d.TXT", i);
    h.writeFile(h.drive('C') / name, "x\r\n");
  }
  h.type("3c<Enter>");
  h.run();
  // 150 names, four to a row: 38 rows, the free space and the line: the
  // last line written stands on row 24, and row 25 is the blank one the
  // final line end scrolled in.
  EXPECT_EQ(h.row(24), pad(kPressAnyKey));
  EXPECT_EQ(h.rowText(25), "");
  EXPECT_NE(h.rowText(23).find(" Bytes free"), std::string::npos);
  // 37 full rows hold F000 to F147, so the 38th starts with F148. It stands on row 22, which means
  // 16 rows have scrolled off; 16 times 4 is 64, hence F064 on row 1.
  EXPECT_EQ(h.rowText(22).substr(0, 8), "F148.TXT");
  EXPECT_EQ(h.rowText(1).substr(0, 8), "F064.TXT") << "the first rows scrolled away";
}

TEST(FilesListing, ADriveWithNoDiskOrNoFilesShowsNotFoundAndTheMainMenu) {
  for (const char* letter : {"d", "B"}) {  // D: is not mapped; B: is empty
    Harness h;
    // F10 takes a picture of the screen while the notice is up. By the end of the run the main
    // menu has replaced it, so the notice can be checked only in the shot.
    h.type(std::string("3") + letter + "<Enter><F10>");
    h.runFrom([&h] {
      h.snapOnF10();
      mainMenu(h.p);
    });
    ASSERT_EQ(h.shots.size(), 1u) << letter;
    EXPECT_EQ(h.shots[0].rowText(25),
              "          File not found or disk not ready" + toUtf8("\xC4\xC4") + "check your entry or disk.")
        << letter;
    EXPECT_EQ(h.p.activity, ActMainMenu);
    EXPECT_NE(h.row(2).find("MAIN MENU"), std::string::npos);
  }
}

TEST(FilesListing, TheKeyThatEndsTheListingStartsTheFileName) {
  Harness h;
  h.writeFile(h.drive('C') / "X.TXT", "from the listing\r\n");
  // No separate key is typed to continue: the X ends the wait and must also arrive as the first
  // letter of the name, or the load would look for ".TXT".
  h.type("3c<Enter>X.TXT<Enter>");
  h.run();
  EXPECT_EQ(h.p.fileName, U"X.TXT");
  EXPECT_EQ(h.document(), std::vector<std::string>{"from the listing"});
}

TEST(FilesListing, EnterToContinueLeavesGetAFileAtOnce) {
  Harness h;
  h.writeFile(h.drive('C') / "X.TXT", "x\r\n");
  // The second Enter does two jobs: it ends the wait, then counts as an empty entry in GET A FILE,
  // which leads back to the main menu.
  h.type("3c<Enter><Enter>");
  h.run();
  EXPECT_EQ(h.p.activity, ActMainMenu);
  EXPECT_NE(h.row(2).find("MAIN MENU"), std::string::npos);
  EXPECT_EQ(h.backend.keysLeft(), 0u);
}

TEST(FilesListing, AFolderThatCannotBeReadIsSaidSoAndTheMainMenuFollows) {
  Harness h;
  h.writeFile(h.drive('C') / "X.TXT", "x\r\n");
  // The failure is injected at the open, so the test does not depend on the rights of the user
  // running it. It must give its own message with the folder's name, not the "File not found"
  // notice.
  h.disk.openFault = [](const std::filesystem::path&) { return err::PermissionDenied; };
  h.type("3c<Enter><F10>");
  h.runFrom([&h] {
    h.snapOnF10();
    mainMenu(h.p);
  });
  ASSERT_EQ(h.shots.size(), 1u);
  EXPECT_EQ(h.shots[0].rowText(25), "     No listing.  Permission denied: C:\\");
  EXPECT_EQ(h.shots[0].fg[25][6], palette::Error);
  EXPECT_EQ(h.p.activity, ActMainMenu);
  EXPECT_NE(h.row(2).find("MAIN MENU"), std::string::npos);
}

}  // namespace
}  // namespace qp::test
