// A short soak (bench/soak.cpp runs the long one): random keys through the
// whole program, as a user moves between its screens, with the document's
// invariants checked at every key (tests/fuzz/FuzzProgram.h says which).
#include <gtest/gtest.h>

#include "tests/fuzz/Soak.h"

namespace qp::test {
namespace {

TEST(Soak, TwentyThousandKeysBreakNoInvariant) {
  for (uint64_t seed : {1u, 2u}) {
    fuzz::SoakReport rep = fuzz::soak(20000, seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    EXPECT_EQ(rep.keys, 20000);
    EXPECT_EQ(rep.faults, std::vector<std::string>{});
    EXPECT_EQ(rep.errors.count(err::Subscript), 0u);
    // The run went round the program, not into one corner of it.
    for (int screen : {ActMainMenu, ActMiscMenu, ActEditor, ActPrinterMenu})
      EXPECT_GT(rep.screens[screen], 0) << fuzz::screenName(screen);
    EXPECT_GT(rep.printJobs, 0);
  }
}

}  // namespace
}  // namespace qp::test
