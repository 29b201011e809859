// What the terminal is sent for a cell's character: in a UTF-8 locale the
// character itself, the PC's own characters and any other alike; in a
// locale without UTF-8 the terminal's line-drawing set for the boxes and a
// plain letter for the rest.
#include <gtest/gtest.h>
#include <term.h>

#include <clocale>
#include <string>
#include <string_view>

#include "console/Utf8.h"
#include "console/terminal/Glyphs.h"

namespace qp {
namespace {

class GlyphsIn : public ::testing::Test {
 protected:
  void load(const char* locale, const char* term) {
    const char* was = std::setlocale(LC_CTYPE, nullptr);
    saved_ = was ? was : "C";
    ASSERT_NE(std::setlocale(LC_CTYPE, locale), nullptr) << locale;
    int status = 0;
    ASSERT_EQ(setupterm(const_cast<char*>(term), -1, &status), 0) << term;
  }
  void TearDown() override {
    if (cur_term) del_curterm(cur_term);
    std::setlocale(LC_CTYPE, saved_.c_str());
  }
  std::string saved_;
};

TEST_F(GlyphsIn, AUtf8LocaleSendsEveryCharacterAsItself) {
  load("C.UTF-8", "xterm-256color");
  Glyphs g;
  g.setUp(true);
  // ASCII, box drawing, accents, the PC's symbols for control codes and for
  // 0x7F, beta (which shares the sharp s's PC code), and characters the PC
  // never had, asked for twice.
  for (char32_t c : {U'A', U'\u2500', U'\u2554', U'\u00E9', U'\u00DF', U'\u03B2', U'\u263A', U'\u2302',
                     U'\u0101', U'\u20AC', U'\u0101', U'\u03B2'}) {
    const Glyphs::Glyph& glyph = g[c];
    EXPECT_EQ(std::string_view(glyph.bytes), toUtf8(std::u32string(1, c))) << static_cast<unsigned>(c);
    EXPECT_FALSE(glyph.lineDrawing) << static_cast<unsigned>(c);
  }
}

TEST_F(GlyphsIn, PlainAsciiDrawsBoxesWithTheTerminalsLineSet) {
  load("C", "xterm");
  Glyphs g;
  g.setUp(false);
  struct Case {
    char32_t c;
    const char* bytes;
    bool lineDrawing;
  };
  // xterm's acsc maps each VT100 line character to itself.
  const Case cases[] = {{U'A', "A", false},      {U'\u2500', "q", true},  {U'\u2502', "x", true},
                        {U'\u250C', "l", true},  {U'\u00E9', "e", false}, {U'\u00DF', "s", false},
                        {U'\u0101', "?", false}, {U'\u2554', "l", true}};
  for (const Case& k : cases) {
    const Glyphs::Glyph& glyph = g[k.c];
    EXPECT_EQ(std::string_view(glyph.bytes), k.bytes) << static_cast<unsigned>(k.c);
    EXPECT_EQ(glyph.lineDrawing, k.lineDrawing) << static_cast<unsigned>(k.c);
  }
}

}  // namespace
}  // namespace qp
