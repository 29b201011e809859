// Faults the fuzzers found (tests/fuzz), each kept as the shortest case that
// showed it, in key notation where the input was a key stream.
#include "Harness.h"
#include "tests/fuzz/Targets.h"

namespace qp::test {
namespace {

// fuzz_keys: with the printer off, the key that ended the envelope's "Press
// any key when ready!" was still waiting when the printer message asked for
// a key, so that wait ended at once; the envelope started again, its own wait
// ended on the same key, the printer failed again, and so on without end:
// the program never read another key. Now every key pressed is one retry.
TEST(FuzzRegressions, EnvelopeWithThePrinterOffRetriesOncePerKey) {
  Harness h;
  int failures = 0;
  h.type("abc");
  h.runFrom([&] {
    h.con.setErrorHandler([&](int n) {
      if (++failures > 50) throw ScriptEnd{};  // going round: stop the run
      return errorTrap(h.p, n);
    });
    h.printer.failWith = 27;
    envelopeFlow(h.p);
  });
  EXPECT_EQ(failures, 3);
  EXPECT_TRUE(h.backend.scriptDone());
  EXPECT_EQ(h.rowText(25), "       Check the printer or the paper/envelope supply-then press any key.");
}

// The same, as the fuzzer's key stream met it: from the editor, Alt+E with
// the printer out of paper.
TEST(FuzzRegressions, EnvelopeFromTheEditorWithThePrinterOffEnds) {
  fuzz::Options opt;
  opt.abortOnFault = false;
  opt.printerFails = err::OutOfPaper;
  fuzz::sharedDrives().reset();
  fuzz::Driven d(fuzz::sharedDrives(), opt);
  d.type("<Down>1<Enter><A-e>a<Enter><F5><F5>1<Enter><A-e>a<Enter><F5>33");
  d.edit(fuzz::proseLines(30));
  EXPECT_TRUE(d.backend().scriptDone());
  EXPECT_EQ(d.faults(), std::vector<std::string>{});
}

}  // namespace
}  // namespace qp::test
