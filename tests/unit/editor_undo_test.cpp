// Ctrl+Z and Ctrl+Y for each kind of change: one Ctrl+Z takes back all that
// the key did (and what it set off), with the cursor and the view where the
// change was; Ctrl+Y puts it back.
#include <random>
#include <tuple>

#include "editor_fixture.h"
#include "files/Files.h"
#include "undo_harness.h"

namespace qp::test {
namespace {

// What a case ends with: the document, the margins, the caches, the view,
// the cursor and the screen.
struct Outcome {
  std::vector<std::string> doc;
  std::vector<int> lengths, ends;
  int L = 0, R = 0, longestLine = 0, topLine = 0, lineCount = 0;
  std::pair<int, int> cursor;
  std::vector<std::string> rows;  // 1..24
  std::string erased, copied;

  static Outcome of(EditCase& e) {
    Outcome o;
    Program& p = e.p();
    o.doc = e.doc();
    for (int i = 1; i <= p.lineCount; ++i) {
      o.lengths.push_back(p.lineLength.at(i));
      o.ends.push_back(p.lineEnd.at(i));
    }
    o.L = p.leftMargin;
    o.R = p.rightMargin;
    o.longestLine = p.longestLine;
    o.topLine = p.topLine;
    o.lineCount = p.lineCount;
    o.cursor = e.cursor();
    for (int r = 1; r <= 24; ++r) o.rows.push_back(e.h.row(r));
    o.erased = toUtf8(p.erasedLine);
    o.copied = toUtf8(p.copiedLine);
    return o;
  }
};

struct ChangeCase {
  const char* what;
  std::vector<std::string> doc;
  std::string setup;   // puts the cursor where the change is made (and fills a buffer)
  std::string change;  // the keys of one step
  std::function<void(Program&)> prep;
};

Outcome runCase(const ChangeCase& c, const std::string& keys) {
  EditCase e;
  e.run(c.doc, keys, c.prep);
  EXPECT_EQ(e.errors, std::vector<int>{}) << c.what;
  return Outcome::of(e);
}

std::vector<std::string> fullParagraph() {
  return {fullLine(75, 'a'), fullLine(75, 'b', 3), fullLine(60, 'c', 7), "", "end"};
}

TEST(Undo, OneStepTakesBackAllAKeyDidAndPutsItBack) {
  auto insertMode = [](Program& p) { p.insertMode = -1; };
  auto margins = [](Program& p) {
    p.leftMargin = 11;
    p.rightMargin = 70;
  };
  const std::vector<ChangeCase> cases = {
      {"a typed run over a word", {"the quick brown fox", "jumps"}, "<@2,7>", "QUICK", {}},
      {"a typed run wraps at the margin", {fullLine(74, 'a'), "next"}, "<@2,77>", "xyz", {}},
      {"an insert into a full line reflows the lines below", fullParagraph(), "<@2,10>", "Q", insertMode},
      {"Tab inserts four blanks", {"abc", "def"}, "<@2,3>", "<Tab>", insertMode},
      {"Del joins the next line", {"one two", "three four", "five"}, "<@2,10>", "<Del>", {}},
      {"Del reflows a paragraph", fullParagraph(), "<@3,78>", "<Del>", {}},
      {"Del erases a character", {"abcdef"}, "<@2,5>", "<Del>", {}},
      {"Backspace removes an empty line", {"one", "", "three"}, "<@3,4>", "<BS>", {}},
      {"Backspace erases a character", {"abcdef"}, "<@2,6>", "<BS>", {}},
      {"Enter moves a line down", {"one", "two", "three"}, "<@3,3>", "<Enter>", {}},
      {"Enter splits a line", {"hello world", "next"}, "<@2,9>", "<Enter>", {}},
      {"Enter on row 24 scrolls", numberedLines(40), "<@24,9>", "<Enter>", {}},
      {"F8 erases a line", numberedLines(10), "<@5,3>", "<F8>", {}},
      {"Alt+U puts the erased line back", numberedLines(10), "<@5,3><F8><@3,3>", "<A-u>", {}},
      {"Alt+P puts the copied line back", numberedLines(10), "<@4,3><A-k><@7,3>", "<A-p>", {}},
      {"Alt+L swaps a letter's case", {"cat"}, "<@2,3>", "<A-l>", {}},
      {"F6 centres a line", {"  abc ", "next"}, "<@2,3>", "<F6>", {}},
      {"F6 on the last line adds one", {"title"}, "<@2,3>", "<F6>", {}},
      {"F4 sets the margins again", {"a short line", "another"}, "<@3,5>", "<F4>20<Enter>", margins},
      {"Alt+M widens the right margin", {"abc"}, "<@2,4>", "<A-m>", margins},
      {"Alt+N narrows the right margin", {"abc"}, "<@2,4>", "<A-n>", margins},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome before = runCase(c, c.setup);
    const Outcome after = runCase(c, c.setup + c.change);
    const Outcome undone = runCase(c, c.setup + c.change + Undo);
    const Outcome redone = runCase(c, c.setup + c.change + Undo + Redo);
    ASSERT_TRUE(after.doc != before.doc || after.L != before.L || after.R != before.R) << "nothing changed";
    EXPECT_EQ(undone.doc, before.doc);
    EXPECT_EQ(undone.lineCount, before.lineCount);
    EXPECT_EQ(undone.lengths, before.lengths);
    EXPECT_EQ(undone.ends, before.ends);
    EXPECT_EQ(undone.longestLine, before.longestLine);
    EXPECT_EQ(undone.L, before.L);
    EXPECT_EQ(undone.R, before.R);
    EXPECT_EQ(undone.erased, before.erased);
    EXPECT_EQ(undone.copied, before.copied);
    EXPECT_EQ(undone.cursor.second, before.cursor.second);
    EXPECT_EQ(undone.cursor.first + undone.topLine, before.cursor.first + before.topLine) << "the line";
    if (undone.topLine == before.topLine) {
      EXPECT_EQ(undone.rows, before.rows);  // the ruler and the text as they were
    } else {
      EXPECT_EQ(undone.topLine, after.topLine) << "the view moves only to show the line";
    }
    EXPECT_EQ(redone.doc, after.doc);
    EXPECT_EQ(redone.L, after.L);
    EXPECT_EQ(redone.R, after.R);
  }
}

// The history keeps each change in a short form of its own (what a line
// shares with its new text at both ends, characters as small numbers):
// every kind of text it must give back exactly, through several steps, all
// taken back and all put back again.
std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(Undo, EveryCharacterAndLineComesBackExactly) {
  const std::string astral =
      "\U0001D11E \U0001F389 \u65E5\u672C\u8A9E";  // a clef, a party popper, three wide
  const std::string thousands(3000, 'k');
  auto insertMode = [](Program& p) { p.insertMode = -1; };
  auto utf8 = [](Program& p) { p.fileForm.encoding = FileForm::Encoding::Utf8; };
  auto utf8Insert = [](Program& p) {
    p.fileForm.encoding = FileForm::Encoding::Utf8;
    p.insertMode = -1;
  };
  auto oddValues = [](Program& p) {
    // Characters far apart in value, side by side in one line.
    p.lines.set(2, std::u32string{U'a', U'\u00FF', U'\u0100', U'\u3FFF', U'\u4000', U'\U0001FFFF',
                                  U'\U00010000', U'\U0010FFFF', U'z'});
    p.lineLength.set(2, 9);
    p.lineEnd.set(2, 9 + p.leftMargin);
  };
  struct Case {
    const char* what;
    std::vector<std::string> doc;
    std::string keys;  // several steps
    int steps;         // at least
    std::function<void(Program&)> prep;
  };
  const std::vector<Case> cases = {
      {"astral and wide characters typed over and into",
       {astral + " end", "next"},
       "<@2,5>\u00E9\U0001F600x <@2,11>\u4E2D\u6587 <@3,3>\U0001D11E",
       3,
       utf8},
      {"astral characters inserted, a line split and joined",
       {astral, "b"},
       "<@2,6>\U0001F600\U0001F600 <@2,8><Enter><@2,40><Del>",
       3,
       utf8Insert},
      {"empty lines taken out and made", {"", "", "x", ""}, "<@3,3><BS><@2,3><Enter><Enter><@4,3>y", 3, {}},
      {"a line of thousands of characters typed into, erased and put back",
       {thousands, "after"},
       "<@2,40>QQ <@2,3><F8><@3,3><A-u>",
       3,
       {}},
      {"a line of thousands taken apart at Enter", {"a", thousands}, "<@3,60><Enter>", 1, insertMode},
      {"an erased line of 0 characters", {"one", "", "three"}, "<@3,3><F8><F8>", 2, {}},
      {"lines moved from the top of a full table",
       numberedLines(MaxLines - 1),
       "<@2,3><F8><@2,3><Enter><@2,3><F8>",
       3,
       {}},
      {"characters far apart in value", {"first", "", "last"}, "<@3,6>MN <@3,4><Del>", 2, oddValues},
      // Del at the end of the first line pulls the paragraph up and reflows
      // it down the lines: kept in bytes, with letters above U+007F, and
      // with a wide character at its end.
      {"a long paragraph joined and reflowed",
       {"Dear Ann,", repeated("the quick fox ", 400)},
       "<@2,12><Del>",
       1,
       {}},
      {"a long paragraph of letters above U+007F joined and reflowed",
       {"Dear Ann,", repeated("café crème ", 400)},
       "<@2,12><Del>",
       1,
       {}},
      {"a long paragraph ending in a wide character joined and reflowed",
       {"Dear Ann,", repeated("the quick fox ", 400) + "\u2192"},
       "<@2,12><Del>",
       1,
       utf8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string undo = times(Undo, c.steps + 1), redo = times(Redo, c.steps + 1);
    EditCase before, after, undone, redone;
    before.run(c.doc, "<@2,3>", c.prep);
    after.run(c.doc, c.keys, c.prep);
    undone.run(c.doc, c.keys + undo, c.prep);
    redone.run(c.doc, c.keys + undo + redo, c.prep);
    const DocumentState start = DocumentState::of(before.h), end = DocumentState::of(after.h);
    ASSERT_NE(end.texts, start.texts) << "nothing changed";
    EXPECT_GE(after.p().history.steps.size(), static_cast<size_t>(c.steps));
    const DocumentState back = DocumentState::of(undone.h), again = DocumentState::of(redone.h);
    EXPECT_EQ(back.texts, start.texts);
    EXPECT_EQ(back.lengths, start.lengths);
    EXPECT_EQ(back.ends, start.ends);
    EXPECT_EQ(back.lineCount, start.lineCount);
    EXPECT_EQ(back.longestLine, start.longestLine);
    EXPECT_EQ(std::make_pair(back.L, back.R), std::make_pair(start.L, start.R));
    EXPECT_EQ(again.texts, end.texts);
    EXPECT_EQ(again.lengths, end.lengths);
    EXPECT_EQ(again.ends, end.ends);
    EXPECT_EQ(again.lineCount, end.lineCount);
    EXPECT_EQ(again.longestLine, end.longestLine);
    EXPECT_EQ(toUtf8(undone.p().erasedLine), toUtf8(before.p().erasedLine));
    EXPECT_EQ(toUtf8(redone.p().copiedLine), toUtf8(after.p().copiedLine));
  }
}

// Typed characters are one step up to a blank; the blank ends the step.
TEST(Undo, ATypedRunEndsAtABlankOrAMove) {
  EditCase e;
  e.run({"old text here"}, "new wo" + Undo);
  EXPECT_EQ(e.line(1), "new text here");
  EXPECT_EQ(e.cursor(), std::make_pair(2, 7));

  EditCase moved;
  moved.run({"old text here"}, "ne<Right>w" + Undo);
  EXPECT_EQ(moved.line(1), "ned text here");
  EditCase both;
  both.run({"old text here"}, "ne<Right>w" + Undo + Undo);
  EXPECT_EQ(both.line(1), "old text here");
}

// A change made off the screen brings the view back to it.
TEST(Undo, AChangeOffTheScreenComesBackIntoView) {
  EditCase e;
  e.run(numberedLines(100), "<@6,3>XY<PgDn><PgDn>" + Undo);
  EXPECT_EQ(e.line(5), "Line 5");
  EXPECT_EQ(e.p().topLine, 1);
  EXPECT_EQ(e.cursor(), std::make_pair(6, 3));
  EXPECT_EQ(e.h.rowText(6), "  Line 5");
  EXPECT_EQ(e.h.rowText(24), "  Line 23");
}

TEST(Undo, WithNoHistoryCtrlZAndCtrlYChangeNoCell) {
  EditCase e;
  e.run(numberedLines(30), "<@5,7><F10>" + Undo + Redo + "<F10>");
  ASSERT_EQ(e.h.shots.size(), 2u);
  EXPECT_EQ(e.h.shots[0].rows, e.h.shots[1].rows);
  EXPECT_EQ(e.h.shots[0].fg, e.h.shots[1].fg);
  EXPECT_EQ(e.h.shots[0].cursorRow, e.h.shots[1].cursorRow);
  EXPECT_EQ(e.h.shots[0].cursorCol, e.h.shots[1].cursorCol);
}

TEST(Undo, ANewChangeAfterUndoDropsTheRedoSteps) {
  EditCase e;
  e.run({"abc"}, "x" + Undo + "<Right>y" + Redo);
  EXPECT_EQ(e.line(1), "ayc");
}

TEST(Undo, WalksBackAndForthThroughSeveralSteps) {
  EditCase e;
  e.run(numberedLines(5), "<@3,3><F8><F8>" + Undo + Undo + Redo);
  EXPECT_EQ(e.doc(), (std::vector<std::string>{"Line 1", "Line 3", "Line 4", "Line 5"}));
  EditCase back;
  back.run(numberedLines(5), "<@3,3><F8><F8>" + Undo + Undo);
  EXPECT_EQ(back.doc(), numberedLines(5));
  EXPECT_EQ(back.cursor(), std::make_pair(3, 3));
}

TEST(Undo, TheHistoryKeepsAtMostItsStepsDroppingTheOldest) {
  EditCase e;
  e.run({"a b c d e f g h"}, "1 2 3 4 5 6 7 " + times(Undo, 10), [](Program& p) { p.history.maxSteps = 5; });
  EXPECT_EQ(e.line(1), "1 2 c d e f g h");
  EXPECT_EQ(e.p().history.steps.size(), 5u);
}

TEST(Undo, TheHistoryKeepsToItsBytesDroppingTheOldest) {
  // Each F8 and Alt+U keeps a line of 500,000 characters twice over (the
  // line and F8's buffer, a byte a character), 12 MB in all.
  const std::string huge(500000, 'w');
  EditCase e;
  e.run({huge, "end"}, times("<F8><A-u>", 6));
  const History& h = e.p().history;
  EXPECT_LE(h.bytes, History::MaxBytes + 3 * 4 * huge.size());
  EXPECT_LT(h.steps.size(), 12u);
  EXPECT_GE(h.steps.size(), 2u);
  EXPECT_EQ(e.line(1), huge);
}

TEST(Undo, QuilpenUndoStepsZeroKeepsNoHistory) {
  EditCase e;
  e.run({"abc"}, "xyz" + Undo, [](Program& p) { p.history.maxSteps = 0; });
  EXPECT_EQ(e.line(1), "xyz");
}

// Back at the text as saved, the program knows it holds no change.
TEST(Undo, BackToTheSavedTextIsUnchanged) {
  EditCase e;
  e.run({"abc"}, "x<F2><#1>yz" + Undo);
  EXPECT_EQ(e.line(1), "xbc");
  EXPECT_FALSE(documentChanged(e.p()));
}

// A file loaded starts a new history: Ctrl+Z does not reach the document before.
TEST(Undo, TheHistoryStartsAfreshAtALoad) {
  Harness h;
  h.writeFile(h.drive('C') / "OTHER.TXT", "other\r\n");
  h.type("1NEW.TXT<Enter><Enter><Enter>typed<F7>2OTHER.TXT<Enter>" + Undo);
  h.run();
  EXPECT_EQ(h.line(1), "other");
  EXPECT_TRUE(h.p.history.steps.empty());
}

// An operation that holds a line while it waits for a key, with F6 waiting:
// the trap's handler centres the line at the wait, and the operation then
// writes through the reference it took before. That write is a step of its
// own, taken back and put back with the others exactly. (F9 is the
// operation here: a probe that holds the line and waits.)
TEST(Undo, AWriteThroughALineHeldAcrossATrapIsKept) {
  struct Case {
    const char* what;
    std::vector<std::string> doc;
    std::function<void(std::u32string&)> write;
    std::string expect;
  };
  const std::vector<Case> cases = {
      {"a character changed", {"  abc", "next"}, [](std::u32string& l) { l.back() = U'Q'; }, "abQ"},
      {"the text replaced",
       {"to be centred", "next"},
       [](std::u32string& l) { l.replace(l.find(U'b'), 2, U"XY"); },
       "to XY centred"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto slotsAfter = [&](const std::string& keys, std::string* first = nullptr) {
      EditCase e;
      e.h.probeOnF9([&e, &c] {
        Program& p = e.h.p;
        Line& line = p.lines.edit(p.currentLine);
        p.con.wait(0);
        std::u32string text = line.str();
        c.write(text);
        line = text;
      });
      e.run(c.doc, keys);
      EXPECT_EQ(e.errors, std::vector<int>{});
      if (first) *first = e.line(1);
      DocumentState s = DocumentState::of(e.h);
      s.cursor = {};
      s.topLine = 0;
      return s;
    };
    const std::string change = "<F9><F6><#1>";
    std::string firstLine;
    const DocumentState start = slotsAfter("");
    const DocumentState end = slotsAfter(change, &firstLine);
    // Centred first, then written through the line held.
    const size_t text = firstLine.find_first_not_of(' ');
    ASSERT_NE(text, 0u) << firstLine;
    ASSERT_NE(text, std::string::npos) << firstLine;
    ASSERT_EQ(firstLine.substr(text), c.expect);
    std::string back, forth;
    for (int k = 0; k < 6; ++k) {
      back += Undo;
      forth += Redo;
    }
    EXPECT_EQ(slotsAfter(change + Undo), slotsAfter("<F6>")) << "the write alone taken back";
    EXPECT_EQ(slotsAfter(change + back), start);
    EXPECT_EQ(slotsAfter(change + back + forth), end);
  }
}

// Random runs of editing keys over a text of every character width: taking
// back every step gives the text before the first key, and putting them all
// back gives the text after the last, slot for slot. (Alt+K alone changes no
// text and is no step; the line count may differ by the empty lines the
// cursor stood on below the text, which the slots show as empty.)
TEST(Undo, RandomEditingAllTakenBackAndPutBack) {
  const std::vector<std::string> keys = {
      "a",     "b",      " ",       " ",     "\u00E9", "\u65E5", "\U0001F600", "<Enter>", "<BS>",
      "<Del>", "<Left>", "<Right>", "<Up>",  "<Down>", "<Home>", "<End>",      "<F8>",    "<A-u>",
      "<A-k>", "<A-p>",  "<A-l>",   "<Ins>", "<A-m>",  "<A-n>",  "<PgDn>",     "<PgUp>"};
  const std::vector<std::string> doc = {"Dear Ann, \u00FC\u00DF \u65E5\u672C \U0001D11E",
                                        "",
                                        fullLine(75, 'q'),
                                        "\\ back \\",
                                        "x",
                                        "",
                                        "end of it"};
  auto utf8 = [](Program& p) { p.fileForm.encoding = FileForm::Encoding::Utf8; };
  for (unsigned seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::string typed = "<@2,3>";
    for (const std::string& key : randomKeys(random, keys, 120)) typed += key;
    EditCase before, after, undone, redone;
    before.run(doc, "<@2,3>", utf8);
    after.run(doc, typed, utf8);
    undone.run(doc, typed + times(Undo, 130), utf8);
    redone.run(doc, typed + times(Undo, 130) + times(Redo, 130), utf8);
    const DocumentState start = DocumentState::of(before.h), end = DocumentState::of(after.h);
    const DocumentState back = DocumentState::of(undone.h), again = DocumentState::of(redone.h);
    EXPECT_EQ(back.texts, start.texts);
    EXPECT_EQ(back.lengths, start.lengths);
    EXPECT_EQ(back.ends, start.ends);
    EXPECT_EQ(std::make_tuple(back.longestLine, back.L, back.R),
              std::make_tuple(start.longestLine, start.L, start.R));
    EXPECT_EQ(again.texts, end.texts);
    EXPECT_EQ(again.lengths, end.lengths);
    EXPECT_EQ(again.ends, end.ends);
    EXPECT_EQ(std::make_tuple(again.longestLine, again.L, again.R),
              std::make_tuple(end.longestLine, end.L, end.R));
    EXPECT_EQ(toUtf8(undone.p().erasedLine), toUtf8(before.p().erasedLine));
    EXPECT_EQ(toUtf8(redone.p().erasedLine), toUtf8(after.p().erasedLine));
  }
}
}  // namespace
}  // namespace qp::test
