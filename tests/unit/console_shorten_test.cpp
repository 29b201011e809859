// A text cut to its room on a row: whole when it fits, else exactly the
// room with "..." on the side that gave way.
#include <gtest/gtest.h>

#include <string>

#include "console/Shorten.h"
#include "console/Utf8.h"

namespace qp::test {
namespace {

TEST(Shortened, FitsTheRoomWithTheDotsWhereItWasCut) {
  struct Case {
    const char* what;
    std::string text;
    size_t room;
    std::string start, end;  // cut at its start, at its end
  } cases[] = {
      {"shorter than the room", "abc", 5, "abc", "abc"},
      {"exactly the room", "abcde", 5, "abcde", "abcde"},
      {"one over", "abcdef", 5, "...ef", "ab..."},
      {"far over", "C:\\LETTERS\\2027\\ANN.TXT", 10, "...ANN.TXT", "C:\\LETT..."},
      {"a room of four keeps one character", "abcde", 4, "...e", "a..."},
      {"a room of three is the dots alone", "abcd", 3, "...", "..."},
      {"three characters in a room of three", "abc", 3, "abc", "abc"},
      {"a room of two", "abcd", 2, "..", ".."},
      {"a room of one", "ab", 1, ".", "."},
      {"no room", "a", 0, "", ""},
      {"nothing in no room", "", 0, "", ""},
      {"wide characters count one each", "\u4e2d\u6587 caf\u00e9 \u20ac", 7, "...f\u00e9 \u20ac",
       "\u4e2d\u6587 c..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u32string text = fromUtf8(c.text);
    EXPECT_EQ(toUtf8(shortened(text, c.room)), c.start);
    EXPECT_EQ(toUtf8(shortened(text, c.room, CutAt::Start)), c.start);
    EXPECT_EQ(toUtf8(shortened(text, c.room, CutAt::End)), c.end);
  }
}

}  // namespace
}  // namespace qp::test
