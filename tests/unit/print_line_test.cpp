// printLine: bracketed italics, the three styles, the printer's column rules.
#include "Harness.h"

namespace qp::test {
namespace {

std::string esc(const char* s) { return std::string("\x1b") + s; }
const std::string I4 = esc("4"), I5 = esc("5"), CRLF = "\r\n";

struct LineCase {
  const char* name;
  std::string mode;
  int leftMargin;
  std::string text;
  std::string bytes;
};

std::string rep(char c, int n) { return std::string(static_cast<size_t>(n), c); }
std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class PrintLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(PrintLine, SendsExactlyTheseBytes) {
  const LineCase& c = GetParam();
  Harness h;
  initialise(h.p);
  h.setDocument({"first line", c.text});
  h.p.leftMargin = c.leftMargin;
  h.p.printMode = c.mode;
  h.p.currentLine = 2;
  printLine(h.p);
  EXPECT_EQ(h.printerBytes(), c.bytes);
  EXPECT_EQ(h.con.printerColumn(), 0);
  EXPECT_EQ(h.p.currentLine, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintLine,
    ::testing::Values(
        LineCase{"PlainOnePair", "", 3, "a [b] c", "  " + I5 + "a " + I4 + "b" + I5 + " c" + I4 + I5 + CRLF},
        LineCase{"PlainOnlyBrackets", "", 3, "[x]", "  " + I5 + I4 + "x" + I5 + I4 + I5 + CRLF},
        LineCase{"PlainUnclosed", "", 3, "ab [cd", "  " + I5 + "ab " + I4 + "cd" + I5 + I4 + I5 + CRLF},
        LineCase{"PlainThreePairs", "", 3, "[a] [b] [c]",
                 "  " + I5 + I4 + "a" + I5 + " " + I4 + "b" + I5 + " [c]" + CRLF},
        LineCase{"PlainNoBracketWideMargin", "", 10, "x ] y", rep(' ', 9) + I5 + "x ] y" + CRLF},
        LineCase{"ItalOnePair", "ITAL", 3, "x [y] z", "  " + I4 + "x y z" + CRLF},
        LineCase{"ItalNoOpeningBracket", "ITAL", 3, "x ] y", "  " + I4 + "x ] y" + CRLF},
        LineCase{"ItalThreePairs", "ITAL", 3, "[a] [b] [c]", "  " + I4 + "a b [c]" + CRLF},
        LineCase{"DblSpaceEmpty", "DblSpace", 3, "", "  " + I5 + CRLF + CRLF},
        LineCase{"DblSpaceOnePair", "DblSpace", 3, "a [b] c",
                 "  " + I5 + "a " + I4 + "b" + I5 + " c" + I4 + I5 + CRLF + CRLF},
        LineCase{"LowerCaseItalIsPlain", "ital", 3, "x [y] z",
                 "  " + I5 + "x " + I4 + "y" + I5 + " z" + I4 + I5 + CRLF},
        // L + length = 78 with one pair: the last ESC "5" finds one column
        // left, so a line end goes before it.
        LineCase{"SeventyEightColumnsBreakBeforeLastItalicOff", "", 3,
                 rep('a', 10) + "[" + rep('b', 10) + "]" + rep('c', 53),
                 "  " + I5 + rep('a', 10) + I4 + rep('b', 10) + I5 + rep('c', 53) + I4 + CRLF + I5 + CRLF},
        LineCase{"SeventySevenColumnsFit", "", 3, rep('a', 10) + "[" + rep('b', 10) + "]" + rep('c', 52),
                 "  " + I5 + rep('a', 10) + I4 + rep('b', 10) + I5 + rep('c', 52) + I4 + I5 + CRLF},
        // A "]" before the first "[" is ordinary text; the "[" pairs with
        // the next "]" after it.
        LineCase{"StrayClosingBracketIsText", "", 3, "a ] b [c] d",
                 "  " + I5 + "a ] b " + I4 + "c" + I5 + " d" + I4 + I5 + CRLF},
        LineCase{"StrayClosingBracketThenUnclosed", "", 3, "x] [y",
                 "  " + I5 + "x] " + I4 + "y" + I5 + I4 + I5 + CRLF},
        LineCase{"StrayClosingBracketTwoPairs", "", 3, "] [a] [b] c",
                 "  " + I5 + "] " + I4 + "a" + I5 + " " + I4 + "b" + I5 + " c" + CRLF},
        LineCase{"StrayClosingBracketItal", "ITAL", 3, "a ] b [c] d", "  " + I4 + "a ] b c d" + CRLF},
        // The printer gets code page 437: the PC's characters as their codes,
        // typographic ones as the nearest plain one, anything else as "?";
        // one byte each, so the columns stay as they were.
        LineCase{"CodePage437Characters", "", 3, "café ═ ½", "  " + I5 + "caf\x82 \xCD \xAB" + CRLF},
        LineCase{"TypographicFallbacks", "", 3, "“a” ‘b’ – — … € 漢",
                 "  " + I5 + "\"a\" 'b' - - . ? ?" + CRLF},
        LineCase{"FallbacksInItalicRuns", "", 3, "[“x”]", "  " + I5 + I4 + "\"x\"" + I5 + I4 + I5 + CRLF},
        LineCase{"FallbacksCountOneColumnEach", "", 3, repeated("—", 77),
                 "  " + I5 + rep('-', 77) + CRLF + CRLF}),
    [](const auto& info) { return std::string(info.param.name); });

// The mended line goes through without the error trap being called at all.
TEST(PrintLineMend, StrayClosingBracketRaisesNoError) {
  Harness h;
  initialise(h.p);
  std::vector<int> raised;
  h.con.setErrorHandler([&](int n) {
    raised.push_back(n);
    return ErrorAction::Continue;
  });
  h.setDocument({"x ] y [z]"});
  h.p.currentLine = 1;
  printLine(h.p);
  EXPECT_TRUE(raised.empty());
  EXPECT_EQ(h.printerBytes(), "  " + I5 + "x ] y " + I4 + "z" + I5 + I4 + I5 + CRLF);
}

}  // namespace
}  // namespace qp::test
