// Typing at the end of a line when the document holds 392 lines, the most
// it may: the line cannot wrap, so the text runs on past the right margin
// up to the last column the cursor can stand after, and a key that would
// need the wrap is refused with every line left as it was.
#include "Harness.h"

namespace qp::test {
namespace {

TEST(FullDocument, TypingPastTheMarginOfAFullDocumentLosesNoLine) {
  struct Case {
    const char* what;
    int L, R;
    bool insert;
    bool typesNothing;  // insert mode in a line whose text passes the margin already
  } cases[] = {
      {"margins 3 and 77, overwrite", 3, 77, false, false},
      {"margins 3 and 77, insert", 3, 77, true, false},
      {"margins 22 and 56, overwrite", 22, 56, false, false},
      {"margins 22 and 56, insert", 22, 56, true, true},
      {"right margin 80, overwrite", 3, 80, false, false},
      {"right margin 80, insert", 3, 80, true, false},
  };
  const std::string typed = " and here are more words typed and here are more words typed";
  for (const Case& c : cases) {
    std::vector<std::string> doc = numberedLines(MaxLines);
    doc[0] = "Dear Ann, the first line of the letter";
    doc[1] = "IMPORTANT SECOND LINE";
    Harness h;
    h.editWith(doc, "<End>" + typed + "<F2>", [&h, &c] {
      h.p.leftMargin = c.L;
      h.p.rightMargin = c.R;
      h.p.insertMode = c.insert ? -1 : 0;
    });
    // What was typed lands in columns up to 79; the rest is refused.
    std::vector<std::string> want = doc;
    if (!c.typesNothing) want[0] += typed.substr(0, static_cast<size_t>(80 - c.L) - doc[0].size());
    const std::vector<std::string> got = h.document();
    ASSERT_EQ(got.size(), want.size()) << c.what;
    EXPECT_EQ(got[0], want[0]) << c.what;
    EXPECT_EQ(got[1], want[1]) << c.what;
    EXPECT_TRUE(got == want) << c.what;
    std::string file;
    for (const std::string& line : want) file += line + "\r\n";
    EXPECT_TRUE(h.readFile(h.drive('C') / "DOC.TXT") == file)
        << c.what << ": the saved file is not the document";
    EXPECT_EQ(h.rowText(3), std::string(static_cast<size_t>(c.L - 1), ' ') + doc[1]) << c.what;
    EXPECT_EQ(h.cursorRow(), 2) << c.what;
  }
}

}  // namespace
}  // namespace qp::test
