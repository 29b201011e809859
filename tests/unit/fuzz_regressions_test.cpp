// Faults the fuzzers found (tests/fuzz), each kept as the shortest case that
// showed it, in key notation where the input was a key stream.
#include <fstream>
#include <iterator>
#include <map>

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

// fuzz_keys' burst runs: letters and F2 arriving in one read while the editor
// polls. F2 must act only once the letters before it are typed, so the file
// it saves holds them; the run checks that at every such burst.
TEST(FuzzInvariants, LettersThatArriveWithF2AreInTheFileItSaves) {
  auto token = [](const char* name) {
    const auto& t = fuzz::allTokens();
    size_t i = 0;
    while (i < t.size() && std::string(name) != t[i]) ++i;
    return static_cast<char>(i);
  };
  // 128: a burst run on 30 lines of prose; a byte with bit 7 set is a burst.
  std::string input = {static_cast<char>(128),
                       static_cast<char>(128 | 0),
                       token("<End>"),
                       static_cast<char>(128 | 1),
                       token("<Down>"),
                       token("<Ins>"),
                       static_cast<char>(128 | 2)};
  fuzz::KeysRun run = fuzz::decodeKeys(reinterpret_cast<const uint8_t*>(input.data()), input.size(), false);
  EXPECT_EQ(fuzz::describeKeys(run), "{QZA<F2>}<End>{QZB<F2>}<Down><Ins>{QZC<F2>}");
  EXPECT_EQ(fuzz::runKeys(run), std::vector<std::string>{});
  std::ifstream in(fuzz::sharedDrives().root() / "C" / "DOC.TXT", std::ios::binary);
  std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* word : {"QZA", "QZB", "QZC"}) EXPECT_NE(saved.find(word), std::string::npos) << word;
}

// bench_soak: F6 on a line wider than the margins (a loaded file's long
// line, after the right margin was brought back to 77) asked for a negative
// number of blanks before the text and threw. The line has no centred place;
// it must keep its text.
TEST(FuzzRegressions, CentringALineWiderThanTheMarginsKeepsIt) {
  Harness h;
  const std::string wide = std::string(100, 'x') + " end";
  h.writeFile(h.drive('C') / "WIDE.TXT", wide + "\r\nnext\r\n");
  h.type("2WIDE.TXT<Enter><F6><Down>");
  h.run();
  EXPECT_EQ(h.p.activity, ActEditor);
  EXPECT_EQ(h.line(1), wide);
  EXPECT_EQ(h.line(2), "next");
}

// Counts the failures raised while `h` runs, each passed on to the error trap.
std::map<int, int>& countErrors(Harness& h) {
  static std::map<int, int> seen;
  seen.clear();
  h.con.setErrorHandler([&h](int n) {
    ++seen[n];
    return errorTrap(h.p, n);
  });
  return seen;
}

// bench_soak: PgUp drops the trailing empty lines and takes currentLine down
// with them; on a document of empty lines only it went below 1, and the next
// key cycle refreshed that stale line: slot -5, error 9.
TEST(FuzzRegressions, PageUpOverEmptyLinesUsesNoSlotBelowZero) {
  Harness h;
  std::map<int, int>* errors = nullptr;
  h.editWith({"", "", "", "", "", ""}, "<PgUp>x", [&] { errors = &countErrors(h); });
  ASSERT_NE(errors, nullptr);
  EXPECT_EQ(errors->count(err::Subscript), 0u);
  EXPECT_EQ(h.p.activity, ActEditor);
  EXPECT_EQ(h.line(1), "x");
}

// fuzz_keys (keep-text run on 392 numbered lines): a bookmark jump puts the
// view past line 392, F4 asks for a margin and the F6 presses typed during
// its entry centre one line after another once it ends, each adding an empty
// line below; F4 then puts the cursor back on its row. The document is left
// longer than the cursor's line (395, cursor on 393) until the next full key
// cycle: still within the lines on screen and the table, and no character
// changes. (The fuzzer's first invariant said lineCount could pass 392 only
// as far as the cursor's line; this is the case that showed it too narrow.)
TEST(FuzzRegressions, CentringPastTheLimitBehindAMarginEntryStaysOnScreen) {
  fuzz::sharedDrives().reset();
  fuzz::Options opt;
  opt.abortOnFault = false;
  opt.keepText = true;
  fuzz::Driven d(fuzz::sharedDrives(), opt);
  d.type("<C-End><A-b><C-Home><A-f>");
  for (int i = 0; i < 4; ++i) d.type(parseKeys("<C-Left>"), 5000);
  d.type("<F6><F4><F6><F6><Down><F6><Right><F6><End><A-b><Enter><C-Left><F4><Enter><F9>");
  d.edit(fuzz::numberedLines(MaxLines));
  EXPECT_TRUE(d.backend().scriptDone());
  EXPECT_EQ(d.faults(), std::vector<std::string>{});
}

// fuzz_load's own rules, over the file forms that broke them: a load and an
// untouched save give back the file as it was read (the lone CRs, the mixed
// line ends and the UTF-16 file lost their own line ends; the line too wide
// for the screen gained an empty line; the empty file gained a line end).
TEST(FuzzRegressions, TheLoadTargetsRulesHoldForEachFileForm) {
  using namespace std::string_literals;
  std::string many;
  for (int i = 1; i <= 400; ++i) many += "line " + std::to_string(i) + (i % 2 ? "\r\n" : "\n");
  const std::string inputs[] = {
      "one\r\ntwo\nthree\r\n",
      "one\rtwo\nthree\r",
      "two\r\r\n",
      "\xFF\xFEo\0n\0e\0\r\0\n\0"s,
      "",
      "no end",
      "short\n" + std::string(120, 'w') + "\nend",
      "one\r\ntwo\x1a",
      "one\r\n\x1athe rest",
      "cafe\xCC\x81\n\n\n",
      many,
  };
  for (const std::string& input : inputs)
    EXPECT_EQ(fuzz::runLoad(reinterpret_cast<const uint8_t*>(input.data()), input.size(), false),
              std::vector<std::string>{})
        << input.substr(0, 40);
}

}  // namespace
}  // namespace qp::test
