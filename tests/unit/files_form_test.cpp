// A file keeps its own form: the encoding and the line ends a load finds are
// what the save writes, so the lines nobody touched come back byte for byte;
// what a form cannot hold is refused with a word; a file read only in part
// is said to be so, and is not cut on disk without a question.
#include <cstdlib>

#include "Harness.h"

namespace qp::test {
namespace {

namespace fs = std::filesystem;
using Enc = FileForm::Encoding;

// Loads `bytes` as C:\IN.TXT through GET A FILE, then types `keys`.
void load(Harness& h, const std::string& bytes, const std::string& keys) {
  h.writeFile(h.drive('C') / "IN.TXT", bytes);
  h.type("IN.TXT<Enter>" + keys);
  h.runFrom([&h] { loadFile(h.p); });
}

struct FormCase {
  const char* what;
  std::string bytes;   // the file as found
  Enc encoding;        // what the load takes it for
  std::string edited;  // the file after " end" is typed at the end of line 2 and saved
};

const FormCase kForms[] = {
    {"code page 437, CR LF", "Caf\x82 \xCD\xCD ok\r\nsecond line\r\nthird\r\n", Enc::Cp437,
     "Caf\x82 \xCD\xCD ok\r\nsecond line end\r\nthird\r\n"},
    {"UTF-8, LF", "Caf\xC3\xA9 \xE2\x80\x94 \xE2\x80\x9Cok\xE2\x80\x9D 5 \xE2\x82\xAC\nsecond line\nthird\n",
     Enc::Utf8,
     "Caf\xC3\xA9 \xE2\x80\x94 \xE2\x80\x9Cok\xE2\x80\x9D 5 \xE2\x82\xAC\nsecond line end\nthird\n"},
    {"UTF-8, CR LF", "na\xC3\xAFve\r\nsecond line\r\nthird\r\n", Enc::Utf8,
     "na\xC3\xAFve\r\nsecond line end\r\nthird\r\n"},
    {"CR only", "first\rsecond line\rthird\r", Enc::Cp437, "first\rsecond line end\rthird\r"},
    {"no final line end", "first\nsecond line\nthird", Enc::Utf8, "first\nsecond line end\nthird"},
    {"no final line end, on the typed line", "first\nsecond line", Enc::Utf8, "first\nsecond line end"},
    {"invalid UTF-8 read as code page 437", "Caf\xE9 x\x82\nsecond line\nthird\n", Enc::Cp437,
     "Caf\xE9 x\x82\nsecond line end\nthird\n"},
    {"ASCII only, LF", "plain\nsecond line\nthird\n", Enc::Utf8, "plain\nsecond line end\nthird\n"},
    {"ASCII only, CR LF", "plain\r\nsecond line\r\nthird\r\n", Enc::Cp437,
     "plain\r\nsecond line end\r\nthird\r\n"},
    {"UTF-8 not in NFC", "Cafe\xCC\x81 au lait\nsecond line\nthird\n", Enc::Utf8,
     "Cafe\xCC\x81 au lait\nsecond line end\nthird\n"},
    {"a line whose NFC is another line's text", "\xCA\xB9=\nsecond line\n\xCD\xB4=\n", Enc::Utf8,
     "\xCA\xB9=\nsecond line end\n\xCD\xB4=\n"},
    {"the Kelvin sign and a K", "K\nsecond line\n\xE2\x84\xAA\n", Enc::Utf8,
     "K\nsecond line end\n\xE2\x84\xAA\n"},
    {"a CR inside a line of an LF file", "ab\nsecond line\nc\rd\n", Enc::Utf8, "ab\nsecond line end\nc\rd\n"},
    {"ended by a Ctrl-Z", "one\r\nsecond line\r\n\x1a", Enc::Cp437, "one\r\nsecond line end\r\n\x1a"},
    {"tabs and a BOM", "\xEF\xBB\xBFtab\there\nsecond line\nthird\n", Enc::Utf8,
     "\xEF\xBB\xBFtab\there\nsecond line end\nthird\n"},
};

TEST(FileForms, SavedUntouchedTheFileComesBackByteForByte) {
  for (const FormCase& c : kForms) {
    Harness h;
    load(h, c.bytes, "<F2>");
    EXPECT_EQ(h.p.fileForm.encoding, c.encoding) << c.what;
    EXPECT_EQ(h.readFile(h.drive('C') / "IN.TXT"), c.bytes) << c.what;
  }
}

TEST(FileForms, AWordTypedChangesThatLineOnly) {
  for (const FormCase& c : kForms) {
    Harness h;
    load(h, c.bytes, "<Down><End> end<F2>");
    EXPECT_EQ(h.readFile(h.drive('C') / "IN.TXT"), c.edited) << c.what;
  }
}

TEST(FileForms, UnicodeTextShowsAsItsCharacters) {
  Harness h;
  load(h, "Caf\xC3\xA9 \xE2\x80\x94 \xE2\x80\x9Cok\xE2\x80\x9D 5 \xE2\x82\xAC\nCafe\xCC\x81\n", "");
  EXPECT_EQ(h.line(1), "Café — “ok” 5 €");
  EXPECT_EQ(h.line(2), "Café") << "decomposed text is composed: one character, one column";
  EXPECT_EQ(h.p.lineLength.at(1), 15);
  EXPECT_EQ(h.rowText(2).substr(h.rowText(2).find('C')), "Café — “ok” 5 €");
}

TEST(FileForms, WhatTheScreenCannotShowInOneCellIsKeptAndShownAsAPlaceholder) {
  Harness h;
  // A wide character, a combining mark with nothing to combine with, a tab.
  const std::string bytes =
      "a\xE6\xBC\xA2"
      "b\xCC\x81"
      "c\td\n";
  load(h, bytes, "<F2>");
  EXPECT_EQ(h.p.lines.at(1), U"a\u6F22b\u0301c\td");
  EXPECT_EQ(h.p.lineLength.at(1), 7);
  const int L = h.p.leftMargin;
  std::u32string shown;
  for (int c = L; c < L + 7; ++c) shown += h.con.screen().at(2, c).ch;
  EXPECT_EQ(shown, U"a\uFFFDb\uFFFDc\uFFFDd");
  EXPECT_EQ(h.readFile(h.drive('C') / "IN.TXT"), bytes);
}

// ---- characters a form cannot hold

TEST(FileForms, ATypedCharacterTheFileCannotHoldIsRefusedWithANotice) {
  Harness h;
  h.snapOnF10();
  load(h, "plain\r\n", "<End>\xE2\x80\x9C<F10>x<F2>");
  ASSERT_EQ(h.shots.size(), 1u);
  EXPECT_EQ(h.shots[0].rowText(25), "    \xE2\x80\x9C (U+201C) cannot be kept in a code page 437 file.");
  EXPECT_EQ(h.shots[0].fg[25][5], palette::Notice);
  ASSERT_EQ(h.backend.tones.size(), 2u);
  EXPECT_EQ(h.backend.tones[0].hz, 900);
  EXPECT_EQ(h.backend.tones[1].hz, 675);
  // Nothing was stored for it; the next key was read and typed as usual.
  EXPECT_EQ(h.line(1), "plainx");
  EXPECT_EQ(h.readFile(h.drive('C') / "IN.TXT"), "plainx\r\n");
  EXPECT_EQ(h.rowText(25), "  " + toUtf8(h.p.keyLine));
}

TEST(FileForms, TypedCharactersAreSavedInTheFilesOwnEncoding) {
  struct Case {
    const char* what;
    std::string file, typed, saved;
  } cases[] = {
      {"a quote into UTF-8", "Caf\xC3\xA9\n", "\xE2\x80\x9C", "Caf\xC3\xA9\xE2\x80\x9C\n"},
      {"é into ASCII with LF", "plain\n", "\xC3\xA9", "plain\xC3\xA9\n"},
      {"é into ASCII with CR LF", "plain\r\n", "\xC3\xA9", "plain\x82\r\n"},
      {"β into code page 437, as its sharp s", "plain\r\n", "\xCE\xB2", "plain\xE1\r\n"},
  };
  for (const Case& c : cases) {
    Harness h;
    load(h, c.file, "<End>" + c.typed + "<F2>");
    EXPECT_EQ(h.readFile(h.drive('C') / "IN.TXT"), c.saved) << c.what;
    EXPECT_TRUE(h.backend.tones.empty()) << c.what;
  }
}

TEST(FileForms, ALineCopiedFromAUtf8FileIsNotPutIntoACodePage437One) {
  // Alt+K in a UTF-8 file, then the MISC MENU's Get a NEW File, a code page
  // 437 file, and Alt+P there: the copy holds a character that file cannot.
  Harness h;
  h.snapOnF10();
  h.writeFile(h.drive('C') / "OLD.TXT", "plain\r\n");
  load(h, "\xE2\x80\x9Cquoted\xE2\x80\x9D\n", "<A-k><F7>2OLD.TXT<Enter><A-p><F10><F2>");
  ASSERT_EQ(h.shots.size(), 1u);
  EXPECT_EQ(h.shots[0].rowText(25), "    \xE2\x80\x9C (U+201C) cannot be kept in a code page 437 file.");
  EXPECT_EQ(h.document(), (std::vector<std::string>{"plain"}));
  EXPECT_EQ(h.readFile(h.drive('C') / "OLD.TXT"), "plain\r\n");
}

// ---- new files

TEST(FileForms, QuilpenFileFormatNamesTheFormOfNewFiles) {
  struct Case {
    const char* value;
    Enc encoding;
    const char* lineEnd;
    bool complaint;
  } cases[] = {
      {nullptr, Enc::Cp437, "\r\n", false},  {"cp437-crlf", Enc::Cp437, "\r\n", false},
      {"utf8-lf", Enc::Utf8, "\n", false},   {"utf8-crlf", Enc::Utf8, "\r\n", false},
      {"cp437-lf", Enc::Cp437, "\n", false}, {"UTF8-LF", Enc::Cp437, "\r\n", true},
      {"latin1", Enc::Cp437, "\r\n", true},
  };
  for (const Case& c : cases) {
    if (c.value) setenv("QUILPEN_FILE_FORMAT", c.value, 1);
    else unsetenv("QUILPEN_FILE_FORMAT");
    std::string complaint;
    FileForm form = newFileFormFromEnvironment(complaint);
    EXPECT_EQ(form.encoding, c.encoding) << (c.value ? c.value : "unset");
    EXPECT_EQ(lineEndBytes(form), c.lineEnd) << (c.value ? c.value : "unset");
    EXPECT_EQ(!complaint.empty(), c.complaint) << (c.value ? c.value : "unset");
    if (c.complaint) {
      EXPECT_NE(complaint.find(c.value), std::string::npos) << complaint;
      EXPECT_EQ(complaint.find('\n'), std::string::npos) << "one line";
    }
  }
  unsetenv("QUILPEN_FILE_FORMAT");
}

TEST(FileForms, ANewFileIsWrittenInTheFormForNewFiles) {
  struct Case {
    const char* format;
    std::string saved;
  } cases[] = {
      {"cp437-crlf", "Caf\x82\r\n\r\nok\r\n"},
      {"utf8-lf", "Caf\xC3\xA9\n\nok\n"},
      {"utf8-crlf", "Caf\xC3\xA9\r\n\r\nok\r\n"},
      {"cp437-lf", "Caf\x82\n\nok\n"},
  };
  for (const Case& c : cases) {
    Harness h;
    ASSERT_TRUE(parseFileForm(c.format, h.p.newFileForm));
    h.type("1NEW.TXT<Enter><Enter><Enter>Caf\xC3\xA9<Enter><Enter>ok<F2>");
    h.run();
    EXPECT_EQ(h.readFile(h.drive('C') / "NEW.TXT"), c.saved) << c.format;
  }
}

TEST(FileForms, RenamingADocumentWithNoNameGivesItANewFilesForm) {
  // A loaded UTF-8 file renamed keeps its form; the form for new files is
  // only for a document that had no file.
  Harness h;
  ASSERT_TRUE(parseFileForm("cp437-crlf", h.p.newFileForm));
  load(h, "Caf\xC3\xA9\n", "<F3>COPY.TXT<Enter><F2>");
  EXPECT_EQ(h.readFile(h.drive('C') / "COPY.TXT"), "Caf\xC3\xA9\n");
}

TEST(FileForms, FileNamesAreTheSystemsOwnCharacters) {
  // A name typed with é is the host's UTF-8 name, and the listing shows the
  // host's names as their characters.
  Harness h;
  h.type("1R\xC3\xA9sum\xC3\xA9.txt<Enter><Enter><Enter>ok<F2>");
  h.run();
  EXPECT_EQ(h.readFile(h.drive('C') / "R\xC3\xA9sum\xC3\xA9.txt"), "ok\r\n");
  Harness g;
  g.writeFile(g.drive('C') / "na\xC3\xAFve \xE2\x80\x94 notes.txt", "x\n");
  g.type("3C<Enter>");
  g.run();
  bool listed = false;
  for (int r = 1; r <= 24; ++r)
    listed = listed || g.row(r).find("na\xC3\xAFve \xE2\x80\x94 notes.txt") != std::string::npos;
  EXPECT_TRUE(listed);
}

// ---- a file read only in part

std::string numbered(int n, const char* end = "\r\n") {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + end;
  return s;
}

TEST(FileForms, AFileCutAt392LinesIsSaidToBeSoOnceShown) {
  Harness h;
  h.snapOnF10();
  load(h, numbered(500), "<F10>");
  ASSERT_EQ(h.shots.size(), 1u);
  EXPECT_EQ(h.shots[0].rowText(25), "    Only the first 392 lines of IN.TXT were read.");
  EXPECT_EQ(h.shots[0].rowText(2).find("line 1"), static_cast<size_t>(h.p.leftMargin - 1))
      << "the document shows";
  EXPECT_EQ(h.p.lineCount, 392);
  EXPECT_EQ(h.rowText(25), "  " + toUtf8(h.p.keyLine));
}

// A long name gave way only past 40 characters, which put the notice past
// the end of row 25 and left "ad." of it there.
TEST(FileForms, ALongNameInTheCutNoticeKeepsItOnRow25) {
  const std::string said = "    Only the first 392 lines of ", after = " were read.";
  struct Case {
    const char* what;
    std::string name;
    std::string shown;
  } cases[] = {
      {"a name that fits", std::string(32, 'A') + ".TXT", std::string(32, 'A') + ".TXT"},
      {"one over", std::string(33, 'B') + ".TXT", "..." + std::string(29, 'B') + ".TXT"},
      {"a long one", std::string(60, 'C') + ".TXT", "..." + std::string(29, 'C') + ".TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    h.snapOnF10();
    h.writeFile(h.drive('C') / c.name, numbered(400));
    h.type(c.name + "<Enter><F10>");
    h.runFrom([&h] { loadFile(h.p); });
    ASSERT_EQ(h.shots.size(), 1u);
    EXPECT_EQ(h.shots[0].rowText(25), said + c.shown + after);
  }
}

TEST(FileForms, WhatDoesNotCutAFileSaysNothing) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"exactly 392 lines", numbered(392)},
      {"392 lines and a Ctrl-Z", numbered(392) + "\x1a"},
      {"a short file", numbered(3)},
  };
  for (const Case& c : cases) {
    Harness h;
    h.snapOnF10();
    load(h, c.bytes, "<F10><F2>");
    ASSERT_EQ(h.shots.size(), 1u) << c.what;
    EXPECT_EQ(h.shots[0].rowText(25), "  " + toUtf8(h.p.keyLine)) << c.what;
    EXPECT_EQ(h.readFile(h.drive('C') / "IN.TXT"), c.bytes) << c.what << ": saved without a question";
  }
}

TEST(FileForms, SavingOverACutFileAsksFirst) {
  const std::string file = numbered(500);
  {
    // N writes nothing: all 500 lines stay, and editing goes on.
    Harness h;
    h.snapOnF10();
    load(h, file, "<Down><F2><F10>nx");
    ASSERT_EQ(h.shots.size(), 1u);
    EXPECT_EQ(h.shots[0].rowText(25),
              "IN.TXT holds more than these 392 lines. Replace it and lose the rest Y/N ?");
    EXPECT_EQ(h.shots[0].fg[25][1], palette::Heading);
    EXPECT_EQ(h.readFile(h.drive('C') / "IN.TXT"), file);
    EXPECT_EQ(h.line(2), "xine 2") << "the key after N is typed where the cursor was";
    EXPECT_EQ(h.rowText(25), "  " + toUtf8(h.p.keyLine));
  }
  {
    // Esc is N.
    Harness h;
    load(h, file, "<F2><Esc>");
    EXPECT_EQ(h.readFile(h.drive('C') / "IN.TXT"), file);
  }
  {
    // SAVE File & QUIT in the MISC MENU: N goes back to the MISC MENU, with
    // no quit confirmation and nothing written.
    Harness h;
    load(h, file, "<F7>1n");
    EXPECT_EQ(h.readFile(h.drive('C') / "IN.TXT"), file);
    EXPECT_EQ(h.p.activity, ActMiscMenu);
    bool menu = false;
    for (int r = 1; r <= 25; ++r) menu = menu || h.row(r).find("SELECT 1 THROUGH 7") != std::string::npos;
    EXPECT_TRUE(menu);
  }
  {
    // Y saves as ever: 392 lines; the next save asks no more.
    Harness h;
    load(h, file, "<F2>y<Down>x<F2>");
    EXPECT_EQ(h.readFile(h.drive('C') / "IN.TXT"), "line 1\r\nxine 2\r\n" + numbered(392).substr(16));
  }
  {
    // Under another name nothing is asked, and the cut file stays whole.
    Harness h;
    load(h, file, "<F3>PART.TXT<Enter><F2>");
    EXPECT_EQ(h.readFile(h.drive('C') / "PART.TXT"), numbered(392));
    EXPECT_EQ(h.readFile(h.drive('C') / "IN.TXT"), file);
  }
}

// The question follows the file, not the name typed at the load: every name
// that leads to the same file asks, and a save to another file does not make
// the one read in part whole.
TEST(FileForms, EveryNameOfACutFileAsksBeforeASave) {
  const std::string file = numbered(400);
  struct Case {
    const char* what;
    std::string name;  // given to F3 after the load of d.txt
  } cases[] = {
      {"the name itself", "d.txt"},           {"through the current folder", "./d.txt"},
      {"in other letter case", "D.TXT"},      {"on its drive", "C:d.txt"},
      {"from the drive's root", "C:\\d.txt"}, {"by its absolute path", ""},
      {"through a link", "link.txt"},
  };
  for (const Case& c : cases) {
    Harness h;
    h.writeFile(h.drive('C') / "d.txt", file);
    fs::create_symlink("d.txt", h.drive('C') / "link.txt");
    const std::string name = c.name.empty() ? (h.drive('C') / "d.txt").string() : c.name;
    h.snapOnF10();
    h.type("d.txt<Enter>X<F3>" + name + "<Enter><F2><F10>n");
    h.runFrom([&h] { loadFile(h.p); });
    ASSERT_EQ(h.shots.size(), 1u) << c.what;
    EXPECT_NE(h.shots[0].rowText(25).find("holds more than these 392 lines"), std::string::npos)
        << c.what << ": " << h.shots[0].rowText(25);
    EXPECT_EQ(h.readFile(h.drive('C') / "d.txt"), file) << c.what << ": N leaves the file whole";
  }
  {
    // Saved elsewhere first: the file read in part still holds more than the
    // document, and a save back over it still asks.
    Harness h;
    h.writeFile(h.drive('C') / "d.txt", file);
    h.snapOnF10();
    h.type("d.txt<Enter>X<F3>OTHER.TXT<Enter><F2>");
    h.type("<F3>D.TXT<Enter><F2><F10>n", 4000);  // once the first save is done
    h.runFrom([&h] { loadFile(h.p); });
    EXPECT_EQ(h.readFile(h.drive('C') / "OTHER.TXT").substr(0, 6), "Xine 1");
    ASSERT_EQ(h.shots.size(), 1u);
    EXPECT_NE(h.shots[0].rowText(25).find("holds more than these 392 lines"), std::string::npos)
        << h.shots[0].rowText(25);
    EXPECT_EQ(h.readFile(h.drive('C') / "d.txt"), file);
  }
}

TEST(FileForms, TextAfterACtrlZIsACutToo) {
  Harness h;
  const std::string file = "one\r\ntwo\r\n\x1athe rest\r\n";
  load(h, file, "<F2>n");
  EXPECT_EQ(h.document(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(h.readFile(h.drive('C') / "IN.TXT"), file);
}

// ---- emergency copies

TEST(FileForms, AHangupLeavesACopyOnlyOfAChangedDocument) {
  struct Case {
    const char* what;
    std::string keys;  // after the load; <F9> hangs up
    int copies;
  } cases[] = {
      {"only loaded", "<F9>", 0},
      {"paged through", "<PgDn><C-End><C-Home><F9>", 0},
      {"saved, then hung up", "x<F2><F9>", 0},
      {"a character typed", "x<F9>", 1},
      {"typed after a save", "<F2>x<F9>", 1},
  };
  for (const Case& c : cases) {
    Harness h;
    h.con.hangupHandler = [&h] { emergencySave(h.p); };
    h.probeOnF9([&h] { h.backend.hangup = true; });
    load(h, "Caf\xC3\xA9\nsecond\n", c.keys);
    int copies = 0;
    for (const auto& e : fs::directory_iterator(h.drive('C')))
      copies += e.path().filename().string().find(".save") != std::string::npos;
    EXPECT_EQ(copies, c.copies) << c.what;
    if (c.copies == 1) {
      EXPECT_EQ(h.readFile(h.drive('C') / "IN.TXT.save"), "xaf\xC3\xA9\nsecond\n") << c.what;
    }
  }
}

}  // namespace
}  // namespace qp::test
