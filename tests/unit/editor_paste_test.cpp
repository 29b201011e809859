// A paste from the terminal: text typed in at the cursor as insert-mode
// typing types it, whatever the mode, as one change; never read as keys.
#include "editor_fixture.h"

namespace qp::test {
namespace {

using Lines = std::vector<std::string>;
using Pos = std::pair<int, int>;

std::string at(int row, int col) { return "<@" + std::to_string(row) + "," + std::to_string(col) + ">"; }

// " word" n times, and a blank.
std::string words(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += " word";
  return s + " ";
}

// The document in the editor, the cursor put at (row, col), then `text`
// pasted, then `after` typed.
struct Pasted {
  EditCase e;
  Pasted(const Lines& doc, Pos cursor, const std::string& text, bool insert = false,
         const std::string& after = "") {
    e.h.type(e.expand(at(cursor.first, cursor.second)));
    e.h.backend.typePaste(text);
    e.h.type(after);
    e.run(doc, "", [insert](Program& p) { p.insertMode = insert ? -1 : 0; });
  }
};

TEST(Paste, GoesInAtTheCursorAsTypingPutsIt) {
  struct Case {
    const char* what;
    Lines doc;
    Pos cursor;
    std::string text;
    Lines result;
    Pos after;
  } cases[] = {
      {"two lines at the start of a line",
       {"first", "second"},
       {3, 3},
       "alpha\nbeta\n",
       {"first", "alpha", "beta", "second"},
       {5, 3}},
      {"inside a line", {"hello world"}, {2, 9}, "big ", {"hello big world"}, {2, 13}},
      {"CR LF, CR and LF each end a line", {"xy"}, {2, 4}, "a\r\nb\rc\nd", {"xa", "b", "c", "dy"}, {5, 4}},
      {"a tab is four blanks, other control codes and keys are no keys",
       {""},
       {2, 3},
       "x\ty\x01\x1b[Az",
       {"x    y[Az"},
       {2, 12}},
      {"past the end of a line blanks fill the gap", {"abc"}, {2, 10}, "x", {"abc    x"}, {2, 11}},
      {"at the end of the last line a line end opens a line", {"end"}, {2, 6}, "\n", {"end", ""}, {3, 3}},
      {"the rest of the line follows the paste, wrapped with it",
       {"head tail end"},
       {2, 7},
       words(14),
       {"head" + words(14), "tail end"},
       {2, 78}},
  };
  for (bool insert : {false, true}) {
    for (const Case& c : cases) {
      Pasted t(c.doc, c.cursor, c.text, insert);
      const std::string how = std::string(c.what) + (insert ? ", insert mode" : ", overwrite mode");
      EXPECT_EQ(t.e.doc(), c.result) << how;
      EXPECT_EQ(t.e.cursor(), c.after) << how;
      EXPECT_EQ(t.e.p().insertMode, insert ? -1 : 0) << how << ": the mode stays";
      for (int r = 2; r <= 2 + static_cast<int>(c.result.size()) - 1; ++r)
        EXPECT_EQ(t.e.h.rowText(r), trimmed("  " + c.result[static_cast<size_t>(r - 2)]))
            << how << ", row " << r;
    }
  }
}

// A pasted text breaks where word wrap breaks the same text typed key by
// key at the end of the document, Enter for each line end: no blank added
// or dropped but where the wrap drops one, the cursor where typing leaves it.
TEST(Paste, BreaksLinesAsTypingTheSameTextWould) {
  const std::string words = "The quick brown fox jumps over the lazy dog, and then some more words ";
  const std::string cases[] = {
      words + words + words,
      words + "\n" + words + words,
      std::string(120, 'x') + " tail",          // a word longer than the line
      std::string(74, 'a') + "  b  c" + words,  // blanks at and around the margin
      "short\n\nlines\nwith an empty one between\n",
  };
  for (int margins : {0, 1}) {
    for (const std::string& text : cases) {
      auto prep = [margins](Program& p) {
        if (margins) p.leftMargin = 11, p.rightMargin = 50;
      };
      const int L = margins ? 11 : 3;
      EditCase typed;
      std::string keys;
      for (char ch : text) keys += ch == '\n' ? std::string("<Enter>") : std::string(1, ch);
      typed.run({"start "}, at(2, L + 6) + keys, prep);

      EditCase pasted;
      pasted.h.type(pasted.expand(at(2, L + 6)));
      pasted.h.backend.typePaste(text);
      pasted.run({"start "}, "", prep);
      EXPECT_EQ(pasted.doc(), typed.doc()) << text.substr(0, 30);
      EXPECT_EQ(pasted.cursor(), typed.cursor()) << text.substr(0, 30);
      EXPECT_EQ(pasted.p().topLine, typed.p().topLine) << text.substr(0, 30);
    }
  }
}

// The whole paste is one change: one Ctrl+Z gives the document back, and
// Ctrl+Y the paste again.
TEST(Paste, IsOneChange) {
  const Lines doc = {"first", "second line here", "third"};
  const std::string text = std::string("many words ") + std::string(200, 'z') + "\nand more\n\tthen";
  Pasted once(doc, {3, 10}, text);
  const Lines after = once.e.doc();
  ASSERT_NE(after, doc);
  Pasted undone(doc, {3, 10}, text, false, "<#26>");
  EXPECT_EQ(undone.e.doc(), doc);
  Pasted redone(doc, {3, 10}, text, false, "<#26><#25>");
  EXPECT_EQ(redone.e.doc(), after);
}

// Past 392 lines the rest of the paste is not put in, the line-limit
// message shows once, and the text after the cursor stays.
TEST(Paste, StopsAtTheLineLimit) {
  Lines doc = numberedLines(389);
  doc[4] = "head tail";
  Pasted t(doc, {6, 8}, "one\ntwo\nthree\nfour\nfive\n");
  EXPECT_EQ(t.e.p().lineCount, 392);
  EXPECT_EQ(t.e.line(5), "head one");
  EXPECT_EQ(t.e.line(6), "two");
  EXPECT_EQ(t.e.line(7), "three");
  EXPECT_EQ(t.e.line(8), "fourtail") << "the rest of the line is kept";
  EXPECT_EQ(t.e.line(9), "Line 6");
  EXPECT_EQ(t.e.h.backend.tones.size(), 2u) << "the message once";
}

// Characters the file cannot hold are left out with one note, naming the
// first and how many.
TEST(Paste, CharactersTheFileCannotHoldAreLeftOutWithOneNote) {
  struct Case {
    std::string text, line, note;
  } cases[] = {
      {"a\xE2\x80\x9C"
       "b\xE2\x80\x9D"
       "c\xE2\x80\x9C",
       "abc", "    3 characters, \xE2\x80\x9C (U+201C) first, cannot be kept in a code page 437 file."},
      {"x\xE2\x80\x94y", "xy", "    \xE2\x80\x94 (U+2014) cannot be kept in a code page 437 file."},
      {"caf\xC3\xA9", "caf\xC3\xA9", ""},
  };
  for (const Case& c : cases) {
    Pasted t({""}, {2, 3}, c.text, false, "<F10>");
    EXPECT_EQ(t.e.line(1), c.line) << c.text;
    if (c.note.empty()) {
      EXPECT_TRUE(t.e.h.backend.tones.empty()) << c.text;
      continue;
    }
    ASSERT_EQ(t.e.h.shots.size(), 1u) << c.text;
    EXPECT_EQ(t.e.h.shots[0].rowText(25), c.note);
    EXPECT_EQ(t.e.h.backend.tones.size(), 2u) << c.text << ": one note";
  }
}

// Keys typed before and after a paste in the same read keep their order.
TEST(Paste, KeysAroundItKeepTheirOrder) {
  EditCase e;
  e.h.backend.typeBurstKeys({Key::ch('x'), Key::ext(scan::PasteBegin), Key::ch('P'), Key::ch('\n'),
                             Key::ch('Q'), Key::ext(scan::PasteEnd), Key::ch('y')});
  e.run({""}, "");
  EXPECT_EQ(e.doc(), (Lines{"xP", "Qy"}));
}

// In a prompt a paste types its first line; Enter is the user's to press.
TEST(Paste, InAPromptTypesItsFirstLine) {
  Harness h;
  h.type("<#6>");
  h.backend.typePaste("thi\nrd line");
  h.type("<Enter>");
  h.edit({"first", "second", "the third"}, "");
  EXPECT_EQ(h.p.lastFind, U"thi");
  EXPECT_EQ(h.cursorRow(), 4);
  EXPECT_EQ(h.document(), (Lines{"first", "second", "the third"}));
}

// A paste that comes while the editor waits on a message a key ends ends it
// as that key would and is then pasted, once, at the cursor: where it was,
// or, after a failed save, where the editor entered again puts it (row 3, as
// for a typed key).
TEST(Paste, DuringAMessageTheEditorWaitsOnIsPastedOnce) {
  struct Case {
    const char* wait;
    const char* keys;  // typed in the editor; the paste comes 500 ms after the last
    std::string name = "DOC.TXT";
    int row = 2;
    std::function<void(Program&)> prep = nullptr;
  } cases[] = {
      {"the save's message with no file named", "<Home><F2>", ""},
      {"a note kept for the editor", ""},
      {"a character the file cannot hold", "\xE2\x80\x94"},
      {"the save's message, F2 pressed during a notice", "<A-d><F2>"},
      {"a name the save cannot use", "<F2>", "A*B.TXT", 3},
      {"a folder that is not there", "<F2>", "C:\\NOPE\\X.TXT", 3},
  };
  cases[1].prep = [](Program& p) { keepNote(p, "    Printed to ~/DOC.pdf."); };
  for (const Case& c : cases) {
    Harness h;
    h.type(c.keys);
    h.backend.typePaste("PASTED ", 500);
    h.editWith(
        {"the cat sat", "on the mat"}, "",
        [&] {
          if (c.prep) c.prep(h.p);
        },
        c.name);
    Lines pasted = {"the cat sat", "on the mat"};
    pasted[static_cast<size_t>(c.row - 2)].insert(0, "PASTED ");
    EXPECT_EQ(h.document(), pasted) << c.wait;
    EXPECT_EQ(h.cursorRow(), c.row) << c.wait;
    EXPECT_EQ(h.cursorCol(), 10) << c.wait;
    EXPECT_NE(h.row(25).find("F1 HELP"), std::string::npos) << c.wait << ": the message has ended";
    EXPECT_TRUE(h.backend.scriptDone()) << c.wait;
  }
}

// WRITE's margins, said for a second before the editor starts: a paste
// that comes then is the new document's first text.
TEST(Paste, DuringTheMarginsJustChosenIsTheNewDocumentsText) {
  Harness h;
  h.type("1DOC.TXT<Enter><Enter><Enter>");
  h.backend.typePaste("first words", 300);
  h.run();
  EXPECT_EQ(h.p.activity, ActEditor);
  EXPECT_EQ(h.document(), (Lines{"first words"}));
  EXPECT_EQ(h.cursorCol(), 22);
}

// A paste that comes while a screen other than the editor waits (the save
// on its way to the quit question, a save over the help screen) is no key
// there: it answers nothing and never reaches the document.
TEST(Paste, DuringAMessageAnotherScreenWaitsOnIsDropped) {
  struct Case {
    const char* where;
    const char* keys;  // the paste comes 500 ms after them
    const char* after;
    std::function<void(Harness&)> check;
  } cases[] = {
      {"SAVE & QUIT's message, then the quit question", "<F7>1", "2",
       [](Harness& h) {
         EXPECT_FALSE(h.ended) << "2 (continue) was the answer, not the pasted 1";
         EXPECT_EQ(h.readFile(h.drive('C') / "DOC.TXT"), "the cat sat\r\non the mat\r\n");
       }},
      {"a save over the help screen", "<F1><F2>", "",
       [](Harness& h) {
         bool shown = false;
         for (int r = 1; r <= 25; ++r) shown = shown || h.row(r).find("PROGRAM HELP") != std::string::npos;
         EXPECT_TRUE(shown) << "the help stays";
       }},
  };
  for (const Case& c : cases) {
    Harness h;
    h.type(c.keys);
    h.backend.typePaste("1", 500);
    h.type(c.after);
    h.edit({"the cat sat", "on the mat"}, "");
    c.check(h);
    EXPECT_EQ(h.document(), (Lines{"the cat sat", "on the mat"})) << c.where;
    EXPECT_TRUE(h.backend.scriptDone()) << c.where;
  }
}

// Anywhere but the editor and a prompt a paste is no keys: it starts
// nothing, answers nothing and ends no screen.
TEST(Paste, ElsewhereItIsIgnored) {
  struct Case {
    const char* where;
    const char* before;  // keys from the main menu
    const char* paste;
    const char* after;  // typed after the paste
    std::function<void(Harness&)> check;
  } cases[] = {
      {"the main menu", "", "1\r2\r5\r", "",
       [](Harness& h) {
         EXPECT_EQ(h.p.activity, ActMainMenu);
         EXPECT_NE(h.row(2).find("MAIN MENU"), std::string::npos);
       }},
      {"the MISC MENU", "<F7>", "6\r1", "",
       [](Harness& h) {
         EXPECT_FALSE(h.ended);
         EXPECT_EQ(h.rowText(9), "                                SELECT 1 THROUGH 7");
       }},
      {"the help screen", "<F1>", "x", "",
       [](Harness& h) {
         bool shown = false;
         for (int r = 1; r <= 25; ++r) shown = shown || h.row(r).find("PROGRAM HELP") != std::string::npos;
         EXPECT_TRUE(shown) << "the help stays";
       }},
      {"the quit question", "5", "1", "2",
       [](Harness& h) { EXPECT_FALSE(h.ended) << "2 (continue) was the answer, not the pasted 1"; }},
  };
  for (const Case& c : cases) {
    Harness h;
    h.type(c.before);
    h.backend.typePaste(c.paste);
    h.type(c.after);
    h.run();
    c.check(h);
    EXPECT_TRUE(h.backend.scriptDone()) << c.where;
  }
}

}  // namespace
}  // namespace qp::test
