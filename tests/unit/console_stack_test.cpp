// Giving back the stack's pages that a deep call left behind: what lies far
// below the caller goes, the caller's own frame and the margin below it stay.
#include <alloca.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "console/Posix.h"

namespace qp {
namespace {

uintptr_t pageOf(uintptr_t a) { return a & ~(static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)) - 1); }

bool resident(uintptr_t a) {
  unsigned char v = 0;
  if (mincore(reinterpret_cast<void*>(pageOf(a)), 1, &v) != 0) return false;
  return (v & 1) != 0;
}

// Writes `bytes` of stack below the caller's frame, as a deep call does, and
// says where the deepest and the highest of them were.
[[gnu::noinline]] void touchStack(size_t bytes, uintptr_t& deepest, uintptr_t& highest) {
  auto* p = static_cast<volatile char*>(alloca(bytes));
  for (size_t i = 0; i < bytes; i += 256) p[i] = 1;
  p[bytes - 1] = 1;
  deepest = reinterpret_cast<uintptr_t>(p);
  highest = reinterpret_cast<uintptr_t>(p + bytes - 1);
}

TEST(ReleaseStackBelow, PagesFarBelowGoBackAndTheCallersFrameStays) {
  struct Case {
    size_t deep;  // how far the deep call went
    size_t keep;  // the margin kept below the caller's frame
  };
  const Case cases[] = {{96 * 1024, 8 * 1024}, {160 * 1024, 16 * 1024}, {48 * 1024, 32 * 1024}};
  for (const Case& c : cases) {
    char mine[2048];
    std::memset(mine, 0x5A, sizeof mine);
    uintptr_t deepest = 0, highest = 0;
    touchStack(c.deep, deepest, highest);
    ASSERT_TRUE(resident(deepest)) << c.deep;
    ASSERT_TRUE(resident(highest)) << c.deep;

    posix::releaseStackBelow(c.keep);

    EXPECT_FALSE(resident(deepest)) << "a page " << c.deep << " bytes down stayed";
    // Just below the caller, inside the margin: kept.
    EXPECT_TRUE(resident(highest)) << c.keep;
    char expected[sizeof mine];
    std::memset(expected, 0x5A, sizeof expected);
    EXPECT_EQ(std::memcmp(mine, expected, sizeof mine), 0);
    EXPECT_TRUE(resident(reinterpret_cast<uintptr_t>(mine)));
  }
}

}  // namespace
}  // namespace qp
