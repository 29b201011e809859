// Ctrl+F finds a text from just after the cursor, round to the top, letter
// case aside; Ctrl+R replaces every occurrence, case and all, as one step.
#include "editor_fixture.h"

namespace qp::test {
namespace {

// Control codes as a key script writes them: 6 is Ctrl+F, 18 is Ctrl+R and 26 is Ctrl+Z.
const std::string Find = "<#6>", Replace = "<#18>", Undo = "<#26>";

std::vector<std::string> animals() {
  return {"The cat sat.", "A dog, a Cat and a bird.", "", "Concatenate the cats."};
}

TEST(Find, AsksOnRow25OfferingTheLastSearch) {
  EditCase first;
  first.run(animals(), Find + "do");  // the entry still waits
  EXPECT_EQ(first.h.rowText(25), "Find: do");
  EXPECT_EQ(first.h.fg(25, 1), palette::Heading);
  // The prompt takes six characters and "do" two more, which leaves the cursor in column 9.
  EXPECT_EQ(first.cursor(), std::make_pair(25, 9));

  // The second Ctrl+F is left unanswered, so the row shows what the prompt offers before anything
  // is typed into it.
  EditCase again;
  again.run(animals(), Find + "dog<Enter>" + Find);
  EXPECT_EQ(again.h.rowText(25), "Find: dog");
}

TEST(Find, GoesToTheNextOccurrenceLetterCaseAsideAndRoundToTheTop) {
  struct Case {
    const char* what;
    std::string keys;
    std::pair<int, int> cursor;
  };
  const Case cases[] = {
      {"from the top", "<@2,3>" + Find + "CAT<Enter>", {2, 7}},
      {"just after the cursor, not under it", "<@2,7>" + Find + "cat<Enter>", {3, 12}},
      {"again with Enter alone", "<@2,3>" + Find + "cat<Enter>" + Find + "<Enter>", {3, 12}},
      {"inside a word", "<@3,12>" + Find + "cat<Enter>", {5, 6}},
      {"round to the top", "<@5,19>" + Find + "cat<Enter>", {2, 7}},
      {"the only one is under the cursor", "<@3,5>" + Find + "dog<Enter>", {3, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditCase e;
    e.run(animals(), c.keys);
    EXPECT_EQ(e.cursor(), c.cursor);
    EXPECT_EQ(e.doc(), animals());
    EXPECT_EQ(e.h.rowText(25),
              "  ═════F1 HELP═══F2 SAVE═══F4 MARGIN═══F5 PRINT═══F6 CENTER═══F7 MISC MENU════");
  }
}

TEST(Find, LetterCaseAsideInEveryAlphabetToTheLastCharacterOfALine) {
  struct Case {
    const char* what;
    std::vector<std::string> doc;
    std::string keys;
    std::pair<int, int> cursor;
  };
  // ǩ is U+01E9 and é is U+00E9, so their low bytes agree: a comparison that cut the typed
  // character to a byte would match "aé" and move the cursor to row 2. That case and the last one
  // expect no match, hence a cursor that stays where it was put.
  const Case cases[] = {
      {"Latin-1 letters", {"x", "Un CAFÉ noir"}, Find + "café<Enter>", {3, 6}},
      {"Greek in a line of wide characters", {"x", "ΑΛΦΑ βήτα"}, Find + "αλφα<Enter>", {3, 3}},
      {"Latin letters in a line of wide characters", {"x", "→ find ME"}, Find + "me<Enter>", {3, 10}},
      {"the match ends the line", {"the end"}, Find + "END<Enter>", {2, 7}},
      {"a start of the text at a line's end is no match", {"xx ab", "abc"}, Find + "abc<Enter>", {3, 3}},
      {"a character beyond U+00FF against a line of bytes",
       {"aé", "x"},
       "<@3,3>" + Find + "aǩ<Enter>",
       {3, 3}},
      {"longer than any line", {"ab", "abc"}, "<@3,3>" + Find + "abcd<Enter>", {3, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditCase e;
    e.run(c.doc, c.keys, [](Program& p) { p.fileForm.encoding = FileForm::Encoding::Utf8; });
    EXPECT_EQ(e.cursor(), c.cursor);
    EXPECT_EQ(e.doc(), c.doc);
  }
}

TEST(Find, ALineOffTheScreenComesToTheTopRow) {
  auto doc = numberedLines(392);
  doc[299] = "Here is the needle at last";
  EditCase e;
  e.run(doc, Find + "needle<Enter>");
  EXPECT_EQ(e.p().topLine, 300);
  EXPECT_EQ(e.cursor(), std::make_pair(2, 15));
  EXPECT_EQ(e.h.rowText(2), "  Here is the needle at last");
  EXPECT_EQ(e.h.rowText(3), "  Line 301");
}

TEST(Find, NotFoundSaysSoForTwoSecondsAndNothingMoves) {
  EditCase e;
  // F10 takes the screen while the message is still up; the checks on the cursor and topLine read
  // the state after the run.
  e.run(animals(), "<@3,5>" + Find + "horse<Enter><F10>");
  ASSERT_EQ(e.h.shots.size(), 1u);
  EXPECT_EQ(e.h.shots[0].rowText(25), "    Not found: horse");
  EXPECT_EQ(e.h.shots[0].fg[25][5], palette::Notice);
  EXPECT_EQ(e.cursor(), std::make_pair(3, 5));
  EXPECT_EQ(e.p().topLine, 1);

  // A key pressed while it shows ends it and is then read.
  EditCase key;
  key.run(animals(), "<@3,5>" + Find + "horse<Enter>X");
  EXPECT_EQ(key.line(2), "A Xog, a Cat and a bird.");
  EXPECT_EQ(key.h.rowText(25),
            "  ═════F1 HELP═══F2 SAVE═══F4 MARGIN═══F5 PRINT═══F6 CENTER═══F7 MISC MENU════");
}

TEST(Replace, EveryOccurrenceCaseAndAllAsOneStep) {
  EditCase e;
  e.run(animals(), "<@4,3>" + Replace + "cat<Enter>lion<Enter><F10>");
  EXPECT_EQ(e.doc(), (std::vector<std::string>{"The lion sat.", "A dog, a Cat and a bird.", "",
                                               "Conlionenate the lions."}));
  ASSERT_EQ(e.h.shots.size(), 1u);
  EXPECT_EQ(e.h.shots[0].rowText(25), "    Replaced 3 times.");
  EXPECT_EQ(e.h.rowText(2), "  The lion sat.");
  EXPECT_EQ(e.cursor(), std::make_pair(4, 3));

  // A single Ctrl+Z has to bring back all three places, and the screen row with them.
  EditCase undone;
  undone.run(animals(), "<@4,3>" + Replace + "cat<Enter>lion<Enter>" + Undo);
  EXPECT_EQ(undone.doc(), animals());
  EXPECT_EQ(undone.h.rowText(2), "  The cat sat.");
}

TEST(Replace, ALineGrownPastTheMarginsKeepsItsWholeText) {
  EditCase e;
  // The 25 blanks between 26 letters become 75 dashes, so the line grows from 51 to 101
  // characters. It must stay one line with its full length recorded, while the row shows the 78
  // characters that fit in columns 3 to 80.
  e.run({"a b c d e f g h i j k l m n o p q r s t u v w x y z"}, Replace + " <Enter>---<Enter>");
  const std::string expected =
      "a---b---c---d---e---f---g---h---i---j---k---l---m---n---o---p---q---r---s---t---u---v---w---x---y---z";
  EXPECT_EQ(e.line(1), expected);
  EXPECT_EQ(e.p().lineCount, 1);
  EXPECT_EQ(e.p().lineLength.at(1), static_cast<int>(expected.size()));
  EXPECT_EQ(e.h.rowText(2), "  " + expected.substr(0, 78));
}

TEST(Replace, ACharacterTheFileCannotHoldIsRefused) {
  EditCase e;
  e.run(animals(), Replace + "cat<Enter>猫<Enter><F10>");
  EXPECT_EQ(e.doc(), animals());
  ASSERT_EQ(e.h.shots.size(), 1u);
  EXPECT_NE(e.h.shots[0].rowText(25).find("cannot be kept"), std::string::npos) << e.h.shots[0].rowText(25);
}

TEST(Replace, NothingToReplaceChangesNothing) {
  EditCase e;
  // Enter on the empty entry leaves the command at once, so X is typed into the document over the
  // T. The replacement that finds no horse must add no undo step: if it did, the one Ctrl+Z would
  // take that back and leave the X standing.
  e.run(animals(), Replace + "<Enter>X" + Replace + "horse<Enter>cow<Enter><F10>" + Undo);
  EXPECT_EQ(e.line(1), "The cat sat.") << "X was the one change";
  ASSERT_EQ(e.h.shots.size(), 1u);
  EXPECT_EQ(e.h.shots[0].rowText(25), "    Replaced 0 times.");
}

}  // namespace
}  // namespace qp::test
