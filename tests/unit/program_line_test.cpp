// The document's line type against std::u32string: every edit, copy and
// comparison gives the same characters, whatever width the line keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>

#include "console/Utf8.h"
#include "program/Line.h"

namespace qp::test {
namespace {

// U+00FF still counts as narrow and U+0100 is the first wide character; an empty string gives
// false. The tests use this as their own answer to what wide() should say.
bool anyWide(const std::u32string& s) {
  return std::any_of(s.begin(), s.end(), [](char32_t c) { return c > 0xFF; });
}

// Everything the line says about itself, against the model.
void expectSame(const Line& line, const std::u32string& model, const std::string& where) {
  // A fatal check, so the loop below never indexes a line shorter than the model. It leaves only
  // this helper, so a caller that must stop has to ask HasFatalFailure() itself.
  ASSERT_EQ(line.size(), model.size()) << where;
  EXPECT_EQ(line.empty(), model.empty()) << where;
  for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ(line[i], model[i]) << where << " at " << i;
  EXPECT_EQ(line.str(), model) << where;
  EXPECT_TRUE(line == std::u32string_view(model)) << where;
  // The right side is built afresh from the text, so the two may differ in width: a line still
  // wide after losing its last wide character must equal its narrow twin.
  EXPECT_TRUE(line == Line(model)) << where;
  EXPECT_EQ(line.visit([](auto chars) { return chars.size(); }), model.size()) << where;
  // A line holding a character above U+00FF cannot be narrow.
  if (anyWide(model)) {
    // Checked one way only, because a line may stay wide after its wide characters are erased.
    EXPECT_TRUE(line.wide()) << where;
  }
}

// Narrow and wide characters, NUL and the blank among them.
constexpr char32_t Alphabet[] = {U'a',      U' ',      U'\0',     U'\u00E9',
                                 U'\u00FF', U'\u0100', U'\u2500', U'\U0001F600'};

std::u32string randomText(std::mt19937& rng, size_t most, bool narrowOnly) {
  std::u32string s(std::uniform_int_distribution<size_t>(0, most)(rng), U'a');
  // The first five entries of Alphabet are the ones up to U+00FF, so the 5 here depends on their
  // order. A wide character placed among them would break narrowOnly.
  for (char32_t& c : s) c = Alphabet[rng() % (narrowOnly ? 5 : std::size(Alphabet))];
  return s;
}

// Each step makes the same edit on the line and on a std::u32string, then compares them in full.
// The seeds are fixed and named in the messages, so a failing step can be repeated.
TEST(DocumentLine, RandomEditsMatchAU32String) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    Line line;
    std::u32string model;
    for (int step = 0; step < 400; ++step) {
      const size_t n = model.size();
      // The range includes n itself, so inserts also happen at the very end and erases may start
      // there, where nothing is left to remove.
      const size_t at = std::uniform_int_distribution<size_t>(0, n)(rng);
      const char32_t c = Alphabet[rng() % std::size(Alphabet)];
      const bool narrowOnly = rng() % 3 == 0;
      std::string what;
      switch (rng() % 11) {
        case 0: {
          const std::u32string text = randomText(rng, 90, narrowOnly);
          line = std::u32string_view(text);
          model = text;
          what = "assign";
          // An assignment decides the width afresh.
          ASSERT_EQ(line.wide(), anyWide(model)) << "seed " << seed << " step " << step;
          break;
        }
        case 1:
          // An empty line has no character to set, and at % n would divide by zero.
          if (n == 0) continue;
          line.set(at % n, c);
          model[at % n] = c;
          what = "set";
          break;
        case 2:
        case 3: {
          const size_t count = rng() % 3 == 0 ? rng() % 6 : 1;
          line.insert(at, count, c);
          model.insert(at, count, c);
          what = "insert";
          break;
        }
        case 4: {
          // npos and counts past the end both stop at the end of the text: erasing 4 from position
          // 2 of a three-character line removes one.
          const size_t count = rng() % 4 == 0 ? Line::npos : rng() % 5;
          line.erase(at, count);
          model.erase(at, count);
          what = "erase";
          break;
        }
        case 5: {
          const size_t count = rng() % 4;
          line.append(count, c);
          model.append(count, c);
          what = "append characters";
          break;
        }
        case 6: {
          const std::u32string text = randomText(rng, 20, narrowOnly);
          line.append(text);
          model += text;
          what = "append text";
          break;
        }
        case 7: {
          Line copy(line);
          expectSame(copy, model, "copy");
          Line moved(std::move(copy));
          EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from line owns nothing
          // The text has gone through a copy and two moves by now; the comparison after the switch
          // shows whether it survived, since the model was not touched.
          line = std::move(moved);
          what = "copy and move";
          break;
        }
        case 8: {
          // Copied over a line of other text, width and room; and onto itself.
          const std::u32string text = randomText(rng, 200, narrowOnly);
          Line other{std::u32string_view(text)};
          other = line;
          EXPECT_TRUE(other == line);
          // The reference names the same object, so the next line assigns it to itself. Its text
          // must survive, because line is taken from it afterwards.
          const Line& same = other;
          other = same;
          line = std::move(other);
          what = "copy over another";
          break;
        }
        case 9: {
          // Equality tells a one-character difference from the same text.
          if (n == 0) continue;
          Line other = line;
          const size_t i = at % n;
          // Picked to differ from the character in place: an a becomes U+00E9, anything else
          // becomes an a.
          const char32_t d = model[i] == U'a' ? U'\u00E9' : U'a';
          other.set(i, d);
          EXPECT_FALSE(other == line) << "seed " << seed << " step " << step;
          other.set(i, model[i]);
          EXPECT_TRUE(other == line) << "seed " << seed << " step " << step;
          // Neither line nor model changed, so the comparison below is skipped.
          continue;
        }
        default:
          // Lets only about one step in 44 clear the line, so that text has time to build up
          // between clears.
          if (rng() % 4 != 0) continue;
          line.clear();
          model.clear();
          what = "clear";
      }
      expectSame(line, model, "seed " + std::to_string(seed) + " step " + std::to_string(step) + " " + what);
      // Without this the loop would go on editing a line and a model that no longer agree, and
      // bury the first failure under later ones.
      if (HasFatalFailure()) return;
    }
  }
}

// Widening and narrowing, and equality across the two widths.
TEST(DocumentLine, WidensForAWideCharacterAndNarrowsOnAssignment) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*edit)(Line&);
    std::u32string after;
    bool wide;
  };
  const Case cases[] = {
      {"Latin-1 typed over", [](Line& l) { l.set(1, U'\u00E9'); }, U"a\u00E9c", false},
      {"a box line typed over", [](Line& l) { l.set(1, U'\u2500'); }, U"a\u2500c", true},
      {"an emoji inserted", [](Line& l) { l.insert(3, 1, U'\U0001F600'); }, U"abc\U0001F600", true},
      {"NUL appended", [](Line& l) { l.append(2, U'\0'); }, std::u32string(U"abc\0\0", 5), false},
      {"wide text appended", [](Line& l) { l.append(U"\u2500x"); }, U"abc\u2500x", true},
      {"the wide character erased",
       [](Line& l) {
         // Widens the line, then removes the only wide character. What is left, bc, would fit a
         // narrow line, yet the line is expected to stay wide: erasing does not narrow.
         l.set(0, U'\u2500');
         l.erase(0, 1);
       },
       U"bc", true},
      {"narrow text assigned to a wide line",
       [](Line& l) {
         l.set(0, U'\u2500');
         l = std::u32string_view(U"\u00FFz");
       },
       U"\u00FFz", false},
      {"everything erased", [](Line& l) { l.erase(0); }, U"", false},
  };
  for (const Case& c : cases) {
    Line line{std::u32string_view(U"abc")};
    // Every row starts from a narrow abc, so a wide result can only come from the row's edit.
    ASSERT_FALSE(line.wide());
    c.edit(line);
    expectSame(line, c.after, c.what);
    EXPECT_EQ(line.wide(), c.wide) << c.what;
    // The same text kept in the other width is the same line.
    EXPECT_TRUE(line == Line(c.after)) << c.what;
    EXPECT_EQ(toUtf8(line.str()), toUtf8(c.after)) << c.what;
  }
}

}  // namespace
}  // namespace qp::test
