// The editor's entry and key cycle: where the cursor starts, the document
// reaching the cursor, the trimming rule, the pending rows, and the keys the
// editor ignores.
#include "Harness.h"

namespace qp::test {
namespace {

struct Position {
  int row, col, line, count;
  bool operator==(const Position&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Position& p) {
  return os << "row " << p.row << " col " << p.col << " line " << p.line << " count " << p.count;
}
Position where(Harness& h) { return {h.cursorRow(), h.cursorCol(), h.p.currentLine, h.p.lineCount}; }

TEST(EditorEntry, FirstEntryIntoAnEmptyDocument) {
  Harness h;
  h.edit({}, "");
  EXPECT_EQ(where(h), (Position{2, 3, 1, 1}));
  EXPECT_EQ(h.p.activity, ActEditor);  // the editor still has control
  EXPECT_TRUE(h.cursorVisible());
  EXPECT_EQ(h.cursorShape(), std::make_pair(5, 6));
}

TEST(EditorEntry, LoadedDocumentStartsAtTheTopOrOnTheLastLineOnceTheEditorHasRun) {
  // Not run before in this run: row 2. Run before: the row of the last line.
  struct Case {
    int bottomLine;
    Position at;
  } cases[] = {{0, {2, 3, 1, 10}}, {23, {11, 3, 10, 10}}};
  for (const auto& c : cases) {
    Harness h;
    h.editWith(numberedLines(10), "", [&] { h.p.bottomLine = c.bottomLine; });
    EXPECT_EQ(where(h), c.at) << "bottomLine " << c.bottomLine;
  }
}

TEST(EditorEntry, DocumentEndingAboveTheBottomRowWithTheViewScrolled) {
  // Lines 50 to 60 on rows 2 to 12: the edit set-up leaves the cursor on row
  // 13; the editor starts on the row of line 60.
  Harness h;
  h.editWith(numberedLines(60), "", [&] {
    h.p.topLine = 50;
    h.p.bottomLine = 72;
  });
  EXPECT_EQ(where(h), (Position{12, 3, 60, 60}));
  EXPECT_EQ(h.rowText(12), "  Line 60");
}

TEST(EditorEntry, ViewBeyondTheLastLineNeverShortensTheDocument) {
  Harness h;
  h.editWith(numberedLines(60), "", [&] {
    h.p.topLine = 70;
    h.p.bottomLine = 92;
  });
  EXPECT_EQ(h.cursorRow(), 2);
  EXPECT_EQ(h.p.currentLine, 70);
  EXPECT_EQ(h.p.lineCount, 70);  // extended to the cursor, text kept
  EXPECT_EQ(h.line(60), "Line 60");
}

// editorEntry called the way rename, the printer menu and the envelope
// screen call it: after a redraw, with the row their screen last used.
Position enterWith(Harness& h, int lines, int count, int topLine, int cursorRow) {
  h.runFrom([&] {
    h.setDocument(numberedLines(lines));
    h.p.lineCount = count;
    h.p.topLine = topLine;
    h.p.cursorRow = cursorRow;
    h.p.bottomLine = topLine + 22;  // as the last key cycle recorded it
    h.p.fileName = U"DOC.TXT";
    redrawScreen(h.p);
    editorEntry(h.p);
  });
  return where(h);
}

TEST(EditorEntry, CallersRowIsKeptDownToTheLastLine) {
  struct Case {
    int lines, count, topLine, cursorRow;
    Position at;
  } cases[] = {
      {5, 9, 1, 10, {10, 3, 9, 9}},  // below the text, the document extended to it
      {5, 5, 1, 20, {6, 3, 5, 5}},   // a menu's row far below: the last line's row
      {5, 5, 1, 4, {4, 3, 3, 5}},    // a row inside the text stays
      {40, 40, 30, 24, {12, 3, 40, 40}},
  };
  for (const auto& c : cases) {
    Harness h;
    EXPECT_EQ(enterWith(h, c.lines, c.count, c.topLine, c.cursorRow), c.at)
        << c.lines << " lines, topLine " << c.topLine << ", row " << c.cursorRow;
  }
}

TEST(EditorEntry, CallersRowBelowLineLimitDoesNotRaiseTheLimitMessage) {
  // Row 24 would be line 402; the cursor goes to line 392 on row 14, and
  // the first cycle has nothing to complain about.
  Harness h;
  Position at = enterWith(h, 392, 392, 380, 24);
  EXPECT_EQ(at, (Position{14, 3, 392, 392}));
  EXPECT_TRUE(h.backend.tones.empty());
  EXPECT_NE(h.row(25).find("F1 HELP"), std::string::npos);
}

TEST(EditorKeyCycle, DocumentReachesTheCursorAndShrinksBehindIt) {
  Harness h;
  h.edit(numberedLines(3), "<Down><Down><Down><Down><Down><Down><Down><Down>");
  EXPECT_EQ(where(h), (Position{10, 3, 9, 9}));
  Harness k;
  k.edit(numberedLines(3), "<Down><Down><Down><Down><Down><Down><Down><Down><Up>");
  EXPECT_EQ(where(k), (Position{9, 3, 8, 8}));
  EXPECT_EQ(k.document(), (std::vector<std::string>{"Line 1", "Line 2", "Line 3", "", "", "", "", ""}));
}

TEST(EditorKeyCycle, EmptyLastLineJustBelowTheCursorIsDroppedOnce) {
  struct Case {
    std::vector<std::string> doc;
    int count;
  } cases[] = {
      {{"a", ""}, 1},      // the line below the cursor is the empty last one
      {{"a", "", ""}, 3},  // two below: the rule drops only the line just below
      {{"a", "   "}, 2},   // blanks are not empty
      {{"a", "b"}, 2},
  };
  for (const auto& c : cases) {
    Harness h;
    h.edit(c.doc, "<Right>");
    EXPECT_EQ(h.p.lineCount, c.count) << c.doc.size() << " lines";
    EXPECT_EQ(h.p.currentLine, 1);
  }
}

TEST(EditorKeyCycle, PendingRowsTakeTheCursorBeforeTheNextKeyIsRead) {
  // A handler that resumes polling sets the pending row; the key after it is
  // dispatched first, then the next cycle moves the cursor.
  struct Case {
    bool margin;
    Position at;
  } cases[] = {{false, {9, 4, 8, 8}}, {true, {9, 3, 8, 8}}};
  for (const auto& c : cases) {
    Harness h;
    h.probeOnF9([&] { (c.margin ? h.p.pendingMarginRow : h.p.pendingRow) = 9; });
    h.edit(numberedLines(20), "<Right><Right><F9><Left>");
    EXPECT_EQ(where(h), (Position{c.at.row, c.at.col, c.at.line, 20})) << c.margin;
    EXPECT_EQ(h.p.pendingRow, 0);
    EXPECT_EQ(h.p.pendingMarginRow, 0);
  }
}

TEST(EditorKeyCycle, RowAndColumnComeBackFromTheScreenCursor) {
  // An operation that leaves the cursor left of the margin, or on row 25,
  // has it brought back by the next cycle.
  Harness h;
  h.probeOnF9([&] { h.con.locate(25, 1); });
  h.editWith(numberedLines(30), "<Down><F9><Right>", [&] { h.p.leftMargin = 10; });
  EXPECT_EQ(h.cursorRow(), 24);
  EXPECT_EQ(h.cursorCol(), 10);
  EXPECT_EQ(h.p.currentLine, 23);
  EXPECT_EQ(h.p.cursorCol, 10);
}

// What the screen and the state look like, to compare a run with another.
struct Snapshot {
  std::vector<std::string> rows;
  std::vector<std::string> doc;
  Position at;
  int topLine, insertMode;
  bool operator==(const Snapshot&) const = default;
};
Snapshot snapshot(Harness& h) {
  Snapshot s{{}, h.document(), where(h), h.p.topLine, h.p.insertMode};
  for (int r = 1; r <= 25; ++r) s.rows.push_back(h.row(r));
  return s;
}

TEST(EditorKeyCycle, IgnoredAndUnassignedKeysChangeNothing) {
  const std::vector<std::string> doc = {"first line", "second line", "third"};
  const std::string before = "<Down><Right><Right><Right>";
  Harness base;
  base.edit(doc, before);
  Snapshot expected = snapshot(base);
  for (const char* key : {"<Esc>", "<#1>", "<#7>", "<#2>", "<#10>", "<#12>", "<#14>", "<#31>", "<#255>",
                          "<F9>", "<F10>", "<F11>", "<F12>", "<A-q>", "<A-x>", "<C-PgDn>"}) {
    Harness h;
    h.edit(doc, before + key + key);
    EXPECT_EQ(snapshot(h), expected) << key;
    EXPECT_EQ(h.p.activity, ActEditor) << key;  // the editor kept control
  }
}

TEST(EditorKeyCycle, UnassignedKeyBelowTheTextExtendsTheDocument) {
  Harness h;
  h.edit(numberedLines(2), "<Down><Down><Down><Down><F9>");
  EXPECT_EQ(h.p.lineCount, 5);
  EXPECT_EQ(h.p.currentLine, 5);
  EXPECT_EQ(h.p.activity, ActEditor);
}

}  // namespace
}  // namespace qp::test

namespace qp::test {
namespace {

TEST(EditorKeyCycle, Code127And254AreTypedLikeAnyCharacter) {
  Harness h;
  h.edit({"abc"}, "<#127><#254>");
  EXPECT_EQ(h.p.lines.at(1),
            U"\u2302\u25A0"
            "c");
  EXPECT_EQ(h.cursorCol(), 5);
}

TEST(EditorKeyCycle, UnassignedKeyBeyondLine392GivesControlBack) {
  // A bookmark beyond the line limit shows lines past 392; an unassigned key
  // there ends the editor, and the edit set-up goes on to the MISC MENU.
  Harness h;
  h.editWith(numberedLines(MaxLines), "<A-f><F10>", [&] {
    h.p.bookmarkLine = 395;
    h.p.bookmarkCol = 3;
  });
  // The editor gave control back: the edit set-up went on to the MISC MENU.
  EXPECT_EQ(h.p.activity, ActMiscMenu);
  EXPECT_NE(h.row(3).find("MISC MENU"), std::string::npos);
  EXPECT_EQ(h.line(392), "Line 392");
}

}  // namespace
}  // namespace qp::test
