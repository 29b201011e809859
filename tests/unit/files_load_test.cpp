// GET A FILE: the prompt, the reading of a document file and the margins
// chosen from its longest line.
#include "Harness.h"

namespace qp::test {
namespace {

// A UTF-8 row text blank-filled to the 80 columns of a screen row.
// Loads `bytes` as C:\IN.TXT through the prompt and runs until the editor waits.
void load(Harness& h, const std::string& bytes, const std::string& extraKeys = "") {
  // The file must be on the drive before the keys run. runFrom starts directly in loadFile, so no
  // main menu key comes before the name.
  h.writeFile(h.drive('C') / "IN.TXT", bytes);
  h.type("IN.TXT<Enter>" + extraKeys);
  h.runFrom([&h] { loadFile(h.p); });
}

std::string numberedLines(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\r\n";
  return s;
}

// Files named like a device with an extension are files here: they load,
// keep their name, and save over themselves.
TEST(FilesLoad, AFileNamedLikeADeviceLoadsAndSaves) {
  for (const char* name : {"con.txt", "aux.c", "nul.txt", "prn.log"}) {
    Harness h;
    h.writeFile(h.drive('C') / name, "first line\n");
    // The X typed at the start replaces the f instead of pushing it along, so the saved text shows
    // that the editor had the file open and F2 wrote back to the same name.
    h.type(std::string(name) + "<Enter>X<F2>");
    h.runFrom([&h] { loadFile(h.p); });
    EXPECT_EQ(toUtf8(h.p.fileName), name);
    EXPECT_EQ(h.p.activity, ActEditor) << name;
    EXPECT_EQ(h.readFile(h.drive('C') / name), "Xirst line\n") << name;
  }
}

TEST(FilesLoad, PromptSitsBetweenItsHints) {
  Harness h;
  // Without an Enter the prompt is still waiting when the keys run out, so the hints and the
  // partly typed name stay on screen.
  h.type("LET");
  h.runFrom([&h] { loadFile(h.p); });
  EXPECT_EQ(h.row(25), pad("        You may need to type a DRIVE letter and path for drive: above.      "));
  // Only the word "drive:" is in the heading colour. It fills columns 58 to 63, so the samples are
  // the end of "for", the d, and the blank after the colon.
  EXPECT_EQ(h.fg(25, 56), palette::Notice);
  EXPECT_EQ(h.fg(25, 58), palette::Heading);
  EXPECT_EQ(h.fg(25, 64), palette::Notice);
  EXPECT_EQ(h.row(10), pad("             To return to MAIN MENU, Just Press <ENTER>...               "));
  EXPECT_EQ(h.row(11), pad("          To get a File:  <ENTER> (drive:) filename> LET"));
  EXPECT_EQ(h.row(12), pad("            To correct your typing press Backspace or Esc...             "));
  EXPECT_EQ(h.fg(10, 14), palette::Notice);
  EXPECT_EQ(h.fg(11, 11), palette::Heading);
  EXPECT_EQ(h.fg(12, 13), palette::Notice);
  for (int r : {1, 2, 9, 13, 24}) EXPECT_EQ(h.rowText(r), "") << "row " << r;
  EXPECT_EQ(h.cursorRow(), 11);
  // Ten blanks, the prompt and "LET" fill 56 columns, so the cursor waits in column 57.
  EXPECT_EQ(h.cursorCol(), 57);
}

TEST(FilesLoad, ReadsTheLinesAndHandsOverToTheEditor) {
  Harness h;
  h.writeFile(h.drive('A') / "LETTER.TXT", "Dear Sir,\r\n\r\nThanks.\r\n");
  // The name is typed in lower case while the file on disk is in capitals: the lookup ignores
  // case, but fileName keeps what was typed.
  h.type("a:letter.txt<Enter>");
  h.runFrom([&h] {
    // The old document is longer than the new one and has a bookmark and a scrolled view, so
    // anything the load fails to reset shows up in the checks below.
    h.setDocument({"old 1", "old 2", "old 3", "old 4"});
    h.p.bookmarkLine = 3;
    h.p.topLine = 2;
    loadFile(h.p);
  });
  EXPECT_EQ(h.document(), (std::vector<std::string>{"Dear Sir,", "", "Thanks."}));
  for (int i = 4; i <= 6; ++i) EXPECT_EQ(h.line(i), "") << "no line of the old document is left";
  EXPECT_EQ(h.p.fileName, U"a:letter.txt");
  EXPECT_EQ(h.p.bookmarkLine, 0);
  EXPECT_EQ(h.p.topLine, 1);
  EXPECT_EQ(h.p.activity, ActEditor);
  EXPECT_EQ(h.rowText(2), std::string(h.p.leftMargin - 1, ' ') + "Dear Sir,");
  EXPECT_EQ(h.rowText(4), std::string(h.p.leftMargin - 1, ' ') + "Thanks.");
}

TEST(FilesLoad, MarginsCentreTheLongestLine) {
  struct Case {
    int longest, left, right;
  } cases[] = {
      {0, 22, 56},  {1, 22, 56},  {35, 22, 56}, {36, 22, 57}, {38, 22, 59}, {39, 21, 59},
      {40, 20, 59}, {50, 16, 65}, {60, 10, 69}, {62, 10, 71}, {64, 8, 71},  {70, 6, 75},
      {74, 4, 77},  {75, 3, 77},  {76, 3, 78},  {77, 3, 79},  {78, 3, 80},
  };
  for (const auto& c : cases) {
    Harness h;
    // "short" and "end" are below the 35-column minimum, so they cannot move the margins.
    std::string file = "short\r\n" + std::string(static_cast<size_t>(c.longest), 'x') + "\r\nend\r\n";
    if (c.longest == 0) file = "   \r\n\r\n";  // blank lines only
    load(h, file);
    EXPECT_EQ(h.p.leftMargin, c.left) << "longest " << c.longest;
    EXPECT_EQ(h.p.rightMargin, c.right) << "longest " << c.longest;
  }
}

TEST(FilesLoad, AnEmptyFileGivesNoLinesAndTheWidestLeftMargin) {
  Harness h;
  load(h, "");
  EXPECT_EQ(h.p.leftMargin, 22);
  EXPECT_EQ(h.p.rightMargin, 56);
  // Either 0 or 1 is accepted, because the editor may have added an empty line of its own to type
  // on.
  EXPECT_LE(h.p.lineCount, 1);
  EXPECT_EQ(h.line(1), "");
  EXPECT_EQ(h.p.currentLine, 1);
  EXPECT_EQ(h.cursorRow(), 2);
  EXPECT_EQ(h.p.activity, ActEditor);
}

TEST(FilesLoad, AtMost392LinesAreRead) {
  for (int n : {391, 392, 393, 500}) {
    Harness h;
    load(h, numberedLines(n));
    EXPECT_EQ(h.p.lineCount, std::min(n, 392)) << n;
    EXPECT_EQ(h.line(std::min(n, 392)), "line " + std::to_string(std::min(n, 392))) << n;
    EXPECT_EQ(h.line(393), "") << n;
  }
}

TEST(FilesLoad, LineEndsAndTheEndOfFileMark) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"LF alone", "one\ntwo\n\nfour", {"one", "two", "", "four"}},
      {"CR alone", "one\rtwo\r", {"one", "two"}},
      {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"no end on the last line", "only", {"only"}},
      {"Ctrl-Z ends the file", "a\r\nb\x1a\r\nc\r\n", {"a", "b"}},
      {"Ctrl-Z alone on a line", "a\r\n\x1a", {"a"}},
      {"Ctrl-Z first",
       "\x1a"
       "after\r\n",
       {}},
  };
  for (const auto& c : cases) {
    Harness h;
    load(h, c.bytes);
    std::vector<std::string> got;
    for (int i = 1; i <= h.p.lineCount; ++i) got.push_back(h.line(i));
    if (c.lines.empty() && got == std::vector<std::string>{""}) got.clear();  // the editor's own empty line
    EXPECT_EQ(got, c.lines) << c.what;
  }
}

TEST(FilesLoad, NulAndControlBytesAreKeptAsBytes) {
  Harness h;
  // The length of 8 must be given, or the string would stop at the NUL. The literal is split
  // before the c because c is a hex digit and would be read as part of \x1b.
  load(h, std::string("a\0b\x01\x1b"
                      "c\r\n",
                      8));
  // Each byte is its own code page 437 character: NUL, the smiling face
  // (1) and the left arrow (27).
  EXPECT_EQ(h.p.lines.at(1), std::u32string(U"a\0b\u263A\u2190"
                                            "c",
                                            6));
}

// Each line is built once in the form the line table keeps: in bytes while
// every character is below U+0100, whichever way the file's bytes got there.
TEST(FilesLoad, EachLineIsKeptInBytesWhileItsCharactersAllFit) {
  struct Case {
    const char* what;
    std::string bytes;  // the file
    std::string text;   // line 1 as UTF-8
    bool wide;
  };
  const Case cases[] = {
      {"code page 437, printable ASCII", "Dear Sir,\r\n", "Dear Sir,", false},
      {"code page 437, a letter above 127", "Caf\x82 \x80\r\n", "Café Ç", false},
      {"code page 437, a box corner", "\xC9\xCD\r\n", "╔═", true},
      {"code page 437, a tab shows as its picture", "a\tb\r\n", "a○b", true},
      {"code page 437, DEL shows as a house", "a\x7F\r\n", "a⌂", true},
      {"UTF-8, ASCII", "plain text\n", "plain text", false},
      {"UTF-8, Latin-1 letters", "na\xC3\xAFve caf\xC3\xA9\n", "naïve café", false},
      {"UTF-8, an arrow", "go \xE2\x86\x92 here\n", "go → here", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    // The second line gets the same line end as the first. For plain ASCII the line end decides
    // the encoding, CR LF giving code page 437 and LF giving UTF-8, and with it whether a tab
    // becomes a picture character.
    const bool crLf = c.bytes.ends_with("\r\n");
    load(h, c.bytes + (crLf ? "second\r\n" : "second\n"));
    EXPECT_EQ(h.line(1), c.text);
    EXPECT_EQ(h.p.lines.at(1).wide(), c.wide);
    EXPECT_EQ(h.line(2), "second");
    EXPECT_FALSE(documentChanged(h.p)) << "the document is the file as read";
  }
}

// The document's digest (what tells a changed document) is the text's,
// whether a line keeps it in bytes or in wide characters.
TEST(FilesLoad, ALineKeptWideAfterAnEditDigestsAsTheSameTextInBytes) {
  Harness h;
  load(h, "abcdefghijklmnopqrs\r\nxyz\r\n");
  ASSERT_FALSE(h.p.lines.at(1).wide());
  // The arrow is above U+0100, so inserting it forces the line into wide characters; erasing it
  // restores the text but not the storage. That gives the same text in the other form, which the
  // digest must not tell apart.
  h.p.lines.edit(1).insert(3, 1, U'→');
  h.p.lines.edit(1).erase(3, 1);
  ASSERT_TRUE(h.p.lines.at(1).wide()) << "erasing the arrow keeps the line wide";
  EXPECT_FALSE(documentChanged(h.p));
  // The counter-check: changing one letter to a capital must alter the digest, so the equality
  // above does not come from a digest that misses edits.
  h.p.lines.edit(1).set(17, U'R');
  EXPECT_TRUE(documentChanged(h.p));
}

TEST(FilesLoad, TrailingBlanksStayButDoNotCountTowardsTheMargins) {
  Harness h;
  load(h, "short" + std::string(60, ' ') + "\r\n" + std::string(40, 'x') + "   \r\n");
  EXPECT_EQ(h.line(1), "short" + std::string(60, ' '));
  EXPECT_EQ(h.line(2), std::string(40, 'x') + "   ");
  EXPECT_EQ(h.p.lineLength.at(1), 5);
  EXPECT_EQ(h.p.leftMargin, 20);
  EXPECT_EQ(h.p.rightMargin, 59);
}

TEST(FilesLoad, ALongLineKeepsItsWholeText) {
  Harness h;
  // 200 characters are far more than the 80 columns of the screen: loading neither cuts nor wraps
  // a line.
  const std::string longLine(200, 'w');
  load(h, "x\r\n" + longLine + "\r\n");
  EXPECT_EQ(h.line(2), longLine);
}

TEST(FilesLoad, AnEmptyEntryOrABareDriveGoesBackToTheMainMenu) {
  // Blanks alone count as an empty entry. A bare drive from A to D is also taken as no file name,
  // in either letter case.
  for (const char* entry : {"", "   ", "A:", "a:", "B:", "b:", "C:", "c:", "D:", "d:"}) {
    Harness h;
    h.type(std::string(entry) + "<Enter>");
    h.runFrom([&h] {
      h.setDocument({"old"});
      loadFile(h.p);
    });
    EXPECT_EQ(h.p.activity, ActMainMenu) << entry;
    EXPECT_NE(h.row(2).find("MAIN MENU"), std::string::npos) << entry;
    EXPECT_EQ(h.p.fileName, U"") << entry;
    // The document held before is gone too: going back to the menu from here does not keep the old
    // text.
    EXPECT_EQ(h.line(1), "") << entry;
  }
}

TEST(FilesLoad, ADriveThatDoesNotExistFailsAtTheOpen) {
  // E is outside A to D, so "E:" is not taken as a bare drive but goes on to the open and fails
  // there. "D:X.TXT" names a drive letter in the range with no disk behind it. All three must give
  // the same notice.
  for (const char* entry : {"E:", "e:x.txt", "D:X.TXT"}) {
    Harness h;
    h.type(std::string(entry) + "<Enter><F10>");
    h.runFrom([&h] {
      h.snapOnF10();
      loadFile(h.p);
    });
    ASSERT_EQ(h.shots.size(), 1u) << entry;
    EXPECT_EQ(h.shots[0].rowText(25),
              "          File not found or disk not ready" + toUtf8("\xC4\xC4") + "check your entry or disk.")
        << entry;
    EXPECT_EQ(h.p.activity, ActMainMenu) << entry;
  }
}

TEST(FilesLoad, AFileThatIsNotThereShowsNotFoundAndTheMainMenu) {
  Harness h;
  h.type("NOSUCH.TXT<Enter>");
  h.runFrom([&h] {
    h.setDocument({"old"});
    // The load starts as if called from the MISC MENU, so the check for ActMainMenu shows that a
    // failure leads to the main menu and not back to the caller.
    h.p.activity = ActMiscMenu;
    loadFile(h.p);
  });
  EXPECT_EQ(h.p.activity, ActMainMenu);
  EXPECT_EQ(h.p.fileName, U"");
  // The notice is temporary: by the end of the run row 25 shows the key line again.
  EXPECT_EQ(h.rowText(25), "  " + toUtf8(h.p.keyLine));
}

TEST(FilesLoad, FromTheMiscMenu) {
  Harness h;
  h.writeFile(h.drive('C') / "NEXT.TXT", "next\r\n");
  // F7 opens the MISC MENU and 2 picks its Get a NEW File, so the load runs on top of an open
  // document and must replace it.
  h.edit({"current"}, "<F7>2NEXT.TXT<Enter>");
  EXPECT_EQ(h.document(), std::vector<std::string>{"next"});
  EXPECT_EQ(h.p.fileName, U"NEXT.TXT");
  EXPECT_EQ(h.p.activity, ActEditor);
}

TEST(FilesLoad, A1GigabyteFileOpensReadingOnlyWhatItKeeps) {
  Harness h;
  const auto path = h.drive('C') / "BIG.TXT";
  // 400 lines are more than the 392 kept, so the reader has all it needs within the first 4 KB and
  // should never come to the NULs that fill the rest.
  h.writeFile(path, numberedLines(400));
  std::filesystem::resize_file(path, 1ull << 30);  // sparse: the rest reads as NULs
  // The limit is 1 MB against a file of 1 GB, leaving ample room for reading in blocks but none
  // for reading the whole file.
  h.disk.maxReadBytes = 1u << 20;                  // reading far would fail loudly
  h.type("BIG.TXT<Enter>");
  h.runFrom([&h] { loadFile(h.p); });
  EXPECT_EQ(h.p.lineCount, 392);
  EXPECT_EQ(h.line(392), "line 392");
  EXPECT_EQ(h.p.activity, ActEditor);
}

}  // namespace
}  // namespace qp::test
