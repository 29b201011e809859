// The paragraph rule of the export: which line breaks are the wrap's and
// which the writer's, and what each paragraph is (centred, indented,
// italic runs), as text alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print/export/Paragraphs.h"

namespace qp::test {
namespace {

using exporting::Paragraph;

// Widens byte by byte with no UTF-8 decoding, so a text here must stay within ASCII: a two-byte
// letter would become two characters and throw off the lengths that the paragraph rule counts.
std::u32string u(const std::string& s) { return {s.begin(), s.end()}; }

// A paragraph in a line of its own: "P text", "C text" centred, "I5 text"
// indented five, "E" empty; italic runs between < and >.
std::string shown(const Paragraph& p) {
  // Returns before the runs are read, so a case with "E" checks the flag alone.
  if (p.empty) return "E";
  // Centred is asked first: a centred paragraph shows "C" whatever its indent holds, so these
  // cases don't check that value. An indent of 0 gives "P".
  std::string s = p.centred ? "C " : p.indent > 0 ? "I" + std::to_string(p.indent) + " " : "P ";
  for (const auto& r : p.runs) {
    // The marks go round each italic run separately, so one stretch of italics cut into two runs
    // would show as "<a><b>" and fail, while plain runs side by side read as one text.
    if (r.italic) s += '<';
    // The cast keeps one byte of the character, enough for the ASCII that u() takes in.
    for (char32_t c : r.text) s += static_cast<char>(c);
    if (r.italic) s += '>';
  }
  return s;
}

// Margins 11 and 70: 60 columns of text.
constexpr int L = 11, R = 70;

// With 60 columns, a break is the wrap's when the line, a blank and the next line's first word
// come to more than 60. After 58 x's, " a" makes exactly 60, so the word would have fitted and the
// break is the writer's; after 60 x's it makes 62 and the lines are joined by a blank.
TEST(ExportParagraphs, JoinsTheWrapsLinesAndKeepsTheWritersBreaks) {
  struct Case {
    const char* what;
    // Lines as the document holds them, without the left margin: the first character stands at
    // column L, so 23 blanks put a text at column 34.
    std::vector<std::string> lines;
    // Expected paragraphs in the notation of shown().
    std::vector<std::string> paragraphs;
  } cases[] = {
      {"a wrapped paragraph: each line ended because the next word did not fit",
       {"Snow fell all night on the hills above the town, and in the",  // 59 + " morning"
        "morning the roads were white and still. Nobody went out at",   // 58 + " all."
        "all."},
       {"P Snow fell all night on the hills above the town, and in the morning the roads were white and "
        "still. Nobody went out at all."}},
      {"an address block: each next first word would have fitted",
       {"12 Acacia Avenue", "Leeds LS1 4AB", "England"},
       {"P 12 Acacia Avenue", "P Leeds LS1 4AB", "P England"}},
      {"a signature", {"Yours sincerely,", "Mary Smith"}, {"P Yours sincerely,", "P Mary Smith"}},
      {"a centred title (F6 puts 15 characters at column 34: 23 blanks), a column either way",
       {std::string(23, ' ') + "A Winter Letter", std::string(22, ' ') + "A Winter Letter",
        std::string(24, ' ') + "A Winter Letter"},
       {"C A Winter Letter", "C A Winter Letter", "C A Winter Letter"}},
      {"blanks two columns from the centre are an indent",
       {std::string(25, ' ') + "A Winter Letter"},
       {"I25 A Winter Letter"}},
      {"an indented first line, then the wrap's lines",
       {"     The garden is under a foot of snow and the birds come",  // 58 + " every"
        "every morning to the window."},
       {"I5 The garden is under a foot of snow and the birds come every morning to the window."}},
      {"an indented first line placed as F6 would place it is no centred line when the wrap ended it",
       {"     The garden lay under a foot of snow, and the birds",  // 5 blanks and 50: F6's place
        "flocked to the window."},                                  // 55 + " flocked"
       {"I5 The garden lay under a foot of snow, and the birds flocked to the window."}},
      {"the same line is centred where the next word would have fitted",
       {"     The garden lay under a foot of snow, and the birds", "to"},
       {"C The garden lay under a foot of snow, and the birds", "P to"}},
      {"two empty lines: two empty paragraphs",
       {"First.", "", "", "Second."},
       {"P First.", "E", "E", "P Second."}},
      {"a line exactly filling the margins is joined to the next",
       {std::string(60, 'x'), "a"},
       {"P " + std::string(60, 'x') + " a"}},
      {"a line two short of the margins takes a one-letter word: it ends there",
       {std::string(58, 'x'), "a"},
       {"P " + std::string(58, 'x'), "P a"}},
      {"a long word alone on a line (longer than the margins) stays in its paragraph",
       {"See the page at", "http://example.com/a/very/long/address/that/does/not/fit/on/one/line",
        "for more."},
       {"P See the page at http://example.com/a/very/long/address/that/does/not/fit/on/one/line for more."}},
      {"a line after blanks begins a paragraph even where its word would not fit",
       {std::string(60, 'x'), "   Next."},
       {"P " + std::string(60, 'x'), "I3 Next."}},
      {"empty lines at the end are dropped, blank-only lines are empty",
       {"Last.", "   ", "", ""},
       {"P Last."}},
      {"empty lines at the start are kept", {"", "Text."}, {"E", "P Text."}},
      {"bracketed italics by the printer's pairing: two pairs a line, brackets dropped",
       {"[a] b [c] d [e]"},
       {"P <a> b <c> d [e]"}},
      {"a run without its ] lasts to the end of its line, and no further",
       {"Snow fell all night on the [hills above the town, and in the", "morning it stopped."},
       {"P Snow fell all night on the <hills above the town, and in the> morning it stopped."}},
      {"a ] before the first [ is text", {"x ] y [z]"}, {"P x ] y <z>"}},
      {"brackets pair within a line, as the printer reads them: a pair the wrap split is two lines' text",
       {"The [Lighthouse] came on Tuesday; I have read half of it [by", "the stove]."},
       {"P The <Lighthouse> came on Tuesday; I have read half of it <by> the stove]."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::u32string> lines;
    for (const auto& l : c.lines) lines.push_back(u(l));
    std::vector<std::string> got;
    for (const Paragraph& p : exporting::paragraphsOf(lines, L, R)) got.push_back(shown(p));
    // Comparing the whole list also catches a paragraph too many or too few, which is how a
    // wrongly kept or wrongly joined break shows.
    EXPECT_EQ(got, c.paragraphs);
  }
}

// Where F6 puts a line depends on both margins and the half column: the
// rule finds each place it can put a text.
TEST(ExportParagraphs, EveryLineF6CentresIsCentredWhateverTheMargins) {
  // Right margins 34 and 35 past the left give an even and an odd sum, so both whole and half
  // columns come up from odd and even left margins. The longest text leaves one blank on either
  // side.
  for (int left : {3, 4, 11, 22})
    for (int right : {left + 34, left + 35, 77})
      for (int len = 1; len <= right - left - 1; ++len) {
        // centreColumn: (L + R - len + 1) / 2, a half to the even neighbour.
        const int twice = left + right - len + 1;
        int column = twice / 2;
        // An odd remainder means a half column, and the division has rounded it down; stepping up
        // from an odd column lands on the even one. With margins 11 and 46, 21 characters give
        // 18.5 and stay at 18, while 19 characters give 19.5 and go to 20.
        if (twice % 2 != 0 && column % 2 != 0) ++column;
        // Blanks count from the left margin: column 20 with margin 11 takes 9. The bound on len
        // keeps the difference from going negative, which the cast would turn into a huge size.
        const std::u32string line = std::u32string(static_cast<size_t>(column - left), U' ') +
                                    std::u32string(static_cast<size_t>(len), U'x');
        if (column == left) continue;  // no blanks before it: nothing tells it from a plain line
        // The line stands alone, so no following word can make it a line the wrap ended, which the
        // table above shows as indented instead of centred.
        EXPECT_TRUE(exporting::centredLine({line}, 0, left, right)) << left << " " << right << " " << len;
      }
}

}  // namespace
}  // namespace qp::test
