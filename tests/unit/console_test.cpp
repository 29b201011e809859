#include "Harness.h"

namespace qp::test {
namespace {

TEST(ConsoleBasics, EightyCharactersWithLineEndAdvanceOneRow) {
  Harness h;
  h.con.locate(3, 1);
  h.con.write(std::string(80, 'x'), Ending::LineEnd);
  EXPECT_EQ(h.cursorRow(), 4);
  EXPECT_EQ(h.cursorCol(), 1);
}

}  // namespace
}  // namespace qp::test
