// Where a print job's note ("Printed to ...") is said: never on the screens
// of the envelope or the guide, whose rows stay as they are, but on the
// editor's row 25 once it shows again; and how a long note is shortened.
#include "Harness.h"

namespace qp::test {
namespace {

const std::string kNote = "Printed to /tmp/spool/job-1.pdf";

TEST(PrintNotes, ALongNoteLosesTheMiddleOfItsPathNeverItsStart) {
  struct Case {
    std::string note, shown;
  };
  const std::string why = " failed: cannot open it: No such file or directory";
  for (const Case& c : std::vector<Case>{
           {kNote, kNote},
           {"Printer /nonexistent/printer" + why, "Printer /nonexistent/printer" + why},
           {"Printer /home/someone/a/very/long/folder/name/for/printers/lp0" + why,
            "Printer /home/.../printers/lp0" + why},
           {"Job kept in ~/quilpen/printer/with/a/rather/long/folder/name/that/goes/on/and/on/job-12.prn",
            "Job kept in ~/quilpen/printer/wit...g/folder/name/that/goes/on/and/on/job-12.prn"},
           // No path to shorten, or one too short to take it all: the end goes.
           {"Printer command failed: lp: " + std::string(70, 'x'),
            "Printer command failed: lp: " + std::string(49, 'x') + "..."},
           {"Printed to /a/b " + std::string(80, 'w'), "Printed to /a/b " + std::string(61, 'w') + "..."},
       }) {
    SCOPED_TRACE(c.note);
    const std::string shown = toUtf8(fitNote(fromUtf8(c.note)));
    EXPECT_EQ(shown, c.shown);
    EXPECT_LE(shown.size(), 80u);
  }
}

// Alt+E with a printer that names where each job went: the question after
// the envelope is the screen as drawn, its row 25 blank, and the note comes
// on the editor's row 25 afterwards, for a while, then the key legend.
TEST(PrintNotes, AfterAnEnvelopeTheNoteWaitsForTheEditor) {
  Harness h;
  h.printer.note = kNote;
  h.snapOnF10();
  h.type("<A-e>x<Enter><Enter><Enter><Enter><Enter><F10>n");
  h.type("<F10>", 2000);  // while the note shows in the editor
  h.editWith({"Ann Smith", "12 High Street"}, "", [] {});
  ASSERT_EQ(h.shots.size(), 2u);
  const auto& question = h.shots[0];
  EXPECT_EQ(question.rowText(2), "  Ann Smith") << "the rows above the envelope stay";
  for (int r = 11; r <= 25; ++r) {
    if (r == 23) {
      EXPECT_EQ(question.rows[23], pad("                         Address another envelope Y/N ?"));
      for (int c = 1; c <= 78; ++c) EXPECT_EQ(question.fg[23][c], palette::Heading) << c;
    } else {
      EXPECT_EQ(question.rows[r], std::string(80, ' ')) << "row " << r;
    }
  }
  const auto& editor = h.shots[1];
  EXPECT_EQ(editor.rows[25], pad(kNote));
  EXPECT_EQ(editor.fg[25][1], palette::Notice);
  EXPECT_EQ(editor.rowText(2), "  Ann Smith");
  EXPECT_EQ(h.rowText(25), "  " + toUtf8(h.p.keyLine)) << "the legend is back";
  EXPECT_EQ(h.p.activity, ActEditor);
  EXPECT_TRUE(h.p.notes.empty());
}

// The guide's note is said over the editor's document as soon as it is
// back, not on the screen that said the guide was printing.
TEST(PrintNotes, AfterTheGuideTheEditorComesBackAtOnceWithTheNote) {
  Harness h;
  h.printer.note = kNote;
  h.snapOnF10();
  long long editorBack = -1;
  h.backend.onPresent = [&](const Screen& s) {
    if (editorBack < 0 && s.at(2, 3).ch == U'A' && h.p.activity == ActEditor && h.printer.jobs == 1)
      editorBack = h.backend.nowMs();
  };
  h.type("<F1>Px");
  h.type("<F10>", 1500);
  h.editWith({"Ann Smith"}, "", [] {});
  EXPECT_EQ(editorBack, 1000) << "right after the one-second wait of the printing screen";
  ASSERT_EQ(h.shots.size(), 1u);
  EXPECT_EQ(h.shots[0].rows[25], pad(kNote));
  EXPECT_EQ(h.shots[0].rowText(2), "  Ann Smith");
  EXPECT_EQ(h.document(), std::vector<std::string>{"Ann Smith"});
}

// A note stands its four seconds even when keys were typed ahead of it;
// they are read afterwards, in their order.
TEST(PrintNotes, KeysTypedAheadOfANoteAreReadAfterIt) {
  Harness h;
  h.printer.note = kNote;
  std::vector<std::pair<long long, std::string>> row25;
  h.backend.onPresent = [&](const Screen& s) {
    std::u32string r;
    for (int c = 1; c <= 80; ++c) r += s.at(25, c).ch;
    if (row25.empty() || row25.back().second != toUtf8(r)) row25.emplace_back(h.backend.nowMs(), toUtf8(r));
  };
  h.backend.typeBurst("<F1>Pxyab");  // x and y answer the guide's waits; a and b are typed ahead
  h.editWith({"Ann Smith"}, "", [] {});
  long long shown = -1, gone = -1;
  for (const auto& [when, r] : row25) {
    if (r == pad(kNote) && shown < 0) shown = when;
    if (shown >= 0 && gone < 0 && r != pad(kNote)) gone = when;
  }
  ASSERT_GE(shown, 0);
  EXPECT_EQ(gone - shown, 4000);
  EXPECT_EQ(h.document(), std::vector<std::string>{"abn Smith"});
}

}  // namespace
}  // namespace qp::test
