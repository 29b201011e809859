// A paste that comes while the editor shows a message a key ends (the save's
// message, a notice on row 25): it ends the message as a key would and is
// then pasted as a paste at rest is, whole and once, where the cursor was.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Folder.h"
#include "PtyTerminal.h"

namespace qp::e2e {
namespace {

// What the terminal sends for a paste of `text` once the program has asked
// for bracketed paste.
std::string pasteOf(const std::string& text) { return "\033[200~" + text + "\033[201~"; }

bool rowHas(const PtyTerminal& t, int r, const std::string& text) {
  return t.row(r).find(text) != std::string::npos;
}

TEST(PasteDuringAWait, EndsTheWaitAndIsPastedOnceWhereTheCursorWas) {
  struct Step {
    std::string keys;
    std::string shown;  // on row 25 once the keys have acted
  };
  struct Case {
    const char* wait;
    std::vector<Step> steps;
  } cases[] = {
      {"F2's save", {{kF2, "SAVING YOUR FILE as DOC.TXT"}}},
      {"Ctrl+S's save", {{kCtrlS, "SAVING YOUR FILE as DOC.TXT"}}},
      {"a find that finds nothing", {{kFind, "Find: "}, {"zzz\r", "Not found: zzz"}}},
      {"a replace's count", {{kReplace, "Replace: "}, {"zzz\r", "With: "}, {"y\r", "Replaced 0 times."}}},
      {"the spelling check's end", {{kSpell, "No more unknown words."}}},
      {"an export's notice", {{kExport, "Export to: DOC.odt"}, {"\r", "Exported to "}}},
      {"the word count", {{kAltD, "The document holds 6 words"}}},
      {"the line count", {{kAltC, "Editing line 1 of a total of 2 lines."}}},
      {"the time and date", {{"\033t", "The Time is "}}},
  };
  // Each case on its own: one that fails leaves the others to run.
  auto check = [](const Case& c) {
    SCOPED_TRACE(c.wait);
    Folder dir;
    std::ofstream(dir.path / "DOC.TXT", std::ios::binary) << "the cat sat\r\non the mat\r\n";
    PtyTerminal t;
    t.args = {"DOC.TXT"};
    ASSERT_TRUE(t.start("xterm-256color", dir.path.string(), {"XDG_DATA_HOME=" + dir.path.string()}));
    ASSERT_TRUE(t.waitFor([&] { return rowHas(t, 2, "the cat sat") && t.shows("F1 HELP"); }));
    const int row = t.cursorRow(), col = t.cursorCol();
    for (const Step& s : c.steps) {
      t.send(s.keys);
      ASSERT_TRUE(t.waitForText(25, s.shown)) << t.row(25);
    }
    t.send(pasteOf("PASTED "));
    // The message is gone and the text is in, at the cursor, the cursor
    // after it.
    ASSERT_TRUE(t.waitFor([&] {
      return rowHas(t, 2, "PASTED the cat sat") && rowHas(t, 25, "F1 HELP") && t.cursorRow() == row &&
             t.cursorCol() == col + 7;
    })) << t.row(2)
        << "\n"
        << t.row(25);
    t.send(kF2);
    // The file is written before the message shows.
    ASSERT_TRUE(t.waitForText(25, "SAVING YOUR FILE as DOC.TXT")) << t.row(25);
    EXPECT_EQ(dir.read("DOC.TXT"), "PASTED the cat sat\r\non the mat\r\n");
  };
  for (const Case& c : cases) check(c);
}

}  // namespace
}  // namespace qp::e2e
