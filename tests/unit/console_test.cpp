// The console's own rules: writing, wrapping, fitting, scrolling, numbers,
// keys and traps, waits, entries, the printer stream and channel 1.
#include <cstring>

#include "Harness.h"

namespace qp::test {
namespace {

struct ConsoleTest : ::testing::Test {
  Harness h;
  Console& con = h.con;
};

TEST_F(ConsoleTest, EightyCharactersWithLineEndAdvanceExactlyOneRow) {
  con.locate(3, 1);
  con.write(std::string(80, 'x'), Ending::LineEnd);
  EXPECT_EQ(h.cursorRow(), 4);
  EXPECT_EQ(h.cursorCol(), 1);
  EXPECT_EQ(h.row(3), std::string(80, 'x'));
  EXPECT_EQ(h.rowText(4), "");
}

TEST_F(ConsoleTest, PendingWrapReportsWhereTheNextCharacterGoes) {
  con.locate(5, 75);
  con.write("abcdef");  // f lands in column 80
  EXPECT_TRUE(con.wrapPending());
  EXPECT_EQ(h.cursorRow(), 6);
  EXPECT_EQ(h.cursorCol(), 1);
  con.write("g");
  EXPECT_EQ(h.rowText(6), "g");
  EXPECT_EQ(h.row(5).substr(74), "abcdef");
}

TEST_F(ConsoleTest, LocateWithOnlyARowKeepsThePendingWrap) {
  con.locate(5, 80);
  con.write("x");
  con.locate(9);
  con.write("y");
  EXPECT_EQ(h.rowText(10), "y");
}

TEST_F(ConsoleTest, TextThatDoesNotFitStartsOnTheNextRow) {
  con.locate(9, 1);
  con.write(std::string(79, 'a'));
  con.write(std::string(78, 'b'));
  EXPECT_EQ(h.rowText(9), std::string(79, 'a'));
  EXPECT_EQ(h.rowText(10), std::string(78, 'b'));
  // From column 1 even a text longer than a row starts in place and wraps.
  con.locate(12, 1);
  con.write(std::string(85, 'c'));
  EXPECT_EQ(h.row(12), std::string(80, 'c'));
  EXPECT_EQ(h.rowText(13), "ccccc");
}

TEST_F(ConsoleTest, TextPastTheViewportBottomScrollsAndGoesOnInItsColours) {
  con.setViewport(2, 24);
  con.locate(23, 1);
  con.write("above");
  con.setColour(14, 1);
  con.locate(24, 1);
  con.write(std::string(80, 'a') + std::string(80, 'b') + "cc");  // fills 24, then two more rows
  EXPECT_EQ(h.rowText(21), "above");
  EXPECT_EQ(h.row(22), std::string(80, 'a'));
  EXPECT_EQ(h.row(23), std::string(80, 'b'));
  EXPECT_EQ(h.rowText(24), "cc");
  EXPECT_EQ(h.fg(24, 2), 14);
  EXPECT_EQ(h.bg(23, 80), 1);
  EXPECT_EQ(h.cursorRow(), 24);
  EXPECT_EQ(h.cursorCol(), 3);
}

TEST_F(ConsoleTest, LineEndOnTheViewportBottomScrollsOnlyTheViewport) {
  for (int r = 1; r <= 25; ++r) {
    con.locate(r, 1);
    con.write("row" + std::to_string(r));
  }
  con.setViewport(2, 24);
  con.locate(24, 1);
  con.write("", Ending::LineEnd);
  EXPECT_EQ(h.rowText(1), "row1");
  EXPECT_EQ(h.rowText(2), "row3");
  EXPECT_EQ(h.rowText(23), "row24");
  EXPECT_EQ(h.rowText(24), "");
  EXPECT_EQ(h.rowText(25), "row25");
  EXPECT_EQ(h.cursorRow(), 24);
}

TEST_F(ConsoleTest, ClearAndScrollTakeTheCurrentColours) {
  con.setColour(7, 1);
  con.clear();
  EXPECT_EQ(h.bg(10, 10), 1);
  con.setColour(14);
  con.write("hi");
  EXPECT_EQ(h.fg(1, 1), 14);
  EXPECT_EQ(h.bg(1, 1), 1);
  con.setColour(3, 4);
  con.setViewport(20, 21);
  con.locate(21, 1);
  con.write("", Ending::LineEnd);
  EXPECT_EQ(h.bg(21, 5), 4);
  EXPECT_EQ(h.bg(19, 5), 1);
}

TEST_F(ConsoleTest, SettingTheViewportMovesTheCursorToItsTop) {
  con.locate(10, 10);
  con.setViewport(2, 24);
  EXPECT_EQ(h.cursorRow(), 2);
  EXPECT_EQ(h.cursorCol(), 1);
  con.resetViewport();
  EXPECT_EQ(h.cursorRow(), 1);
}

TEST_F(ConsoleTest, LocateOutsideTheViewportOrScreenIsIllegalFunctionCall) {
  std::vector<int> raised;
  con.setErrorHandler([&](int n) {
    raised.push_back(n);
    return ErrorAction::Continue;
  });
  con.setViewport(2, 24);
  con.locate(25, 1);  // row 25 is always allowed
  EXPECT_TRUE(raised.empty());
  con.locate(1, 1);
  con.locate(5, 81);
  con.locate(5, 0);
  EXPECT_EQ(raised, (std::vector<int>{5, 5, 5}));
  EXPECT_EQ(h.cursorRow(), 25);
}

TEST_F(ConsoleTest, ZoneMovesToTheNextFourteenColumnZone) {
  con.locate(3, 1);
  con.write("ab", Ending::Zone);
  EXPECT_EQ(h.cursorCol(), 15);
  con.write(std::string(78 - 14, 'z'), Ending::Zone);  // ends in column 78
  EXPECT_EQ(h.cursorRow(), 4);
  EXPECT_EQ(h.cursorCol(), 1);
}

TEST(ConsoleNumbers, NumbersAndPictures) {
  struct Case {
    double value;
    bool picture;
    const char* shown;
  } cases[] = {
      {7, false, " 7 "}, {-3, false, "-3 "}, {0, false, " 0 "}, {392, false, " 392 "}, {12, true, "12"},
      {3, true, " 3"},   {5, true, " 5"},    {2.5, true, " 3"}, {0, true, " 0"},       {123, true, "%123"},
  };
  for (const auto& c : cases) {
    Harness h;
    h.con.locate(1, 1);
    if (c.picture) h.con.writeFormatted(c.value);
    else h.con.writeNumber(c.value);
    EXPECT_EQ(h.row(1).substr(0, std::strlen(c.shown)), c.shown) << c.value;
    EXPECT_EQ(h.cursorCol(), 1 + static_cast<int>(std::strlen(c.shown))) << c.value;
  }
}

TEST_F(ConsoleTest, PollReturnsCharactersAndScanCodes) {
  h.type("a<F9><Del>");
  EXPECT_EQ(con.pollKey(), U"a");
  EXPECT_EQ(con.pollKey(), std::u32string(U"\0C", 2));
  EXPECT_EQ(con.pollKey(), std::u32string(U"\0S", 2));
}

TEST_F(ConsoleTest, WaitEndedByAKeyLeavesItForTheNextRead) {
  h.type("x", 500);
  long long t0 = h.backend.nowMs();
  con.wait(3);
  EXPECT_EQ(h.backend.nowMs() - t0, 500);
  EXPECT_EQ(con.pollKey(), U"x");
  // A wait with no key runs its whole time.
  t0 = h.backend.nowMs();
  con.wait(3);
  EXPECT_EQ(h.backend.nowMs() - t0, 3000);
}

// A message that must be seen is not ended by keys typed before it: they
// stay waiting, in order, ahead of the key pressed while it shows.
TEST(ConsoleMessageWait, OnlyAKeyPressedWhileItShowsEndsIt) {
  struct Case {
    int seconds, nextKeyMs;
    long long lasts;
  } cases[] = {
      {0, 60000, 60000},  // no limit: until the key
      {4, 1500, 1500},    // a key before the time is up
      {4, 9000, 4000},    // the time is up first
  };
  for (const Case& c : cases) {
    Harness h;
    h.type("a");
    h.type("b", 100);
    h.type("c", c.nextKeyMs);
    h.con.wait(0);           // a, typed before anything shows
    h.con.waitOnMessage(0);  // b, while a first message shows
    ASSERT_EQ(h.con.keysWaiting(), 2u);
    long long t0 = h.backend.nowMs();
    h.con.waitOnMessage(c.seconds);
    EXPECT_EQ(h.backend.nowMs() - t0, c.lasts) << c.seconds << " " << c.nextKeyMs;
    EXPECT_EQ(h.con.pollKey(), U"a");
    EXPECT_EQ(h.con.pollKey(), U"b");
    EXPECT_EQ(h.con.pollKey(), U"c");
  }
}

TEST_F(ConsoleTest, WaitEndedByAKeyFeedsTheNextEntry) {
  h.type("y", 100);
  h.type("es<Enter>");
  con.wait(3);
  EXPECT_EQ(con.readEntry("? "), U"yes");
}

TEST_F(ConsoleTest, TrapHandlerRunsBeforeTheNextPollReturns) {
  std::vector<std::string> log;
  con.keyTrap(2, [&] { log.push_back("F2"); });
  h.type("<F2>a");
  log.push_back("poll:" + toUtf8(con.pollKey()));
  log.push_back("poll:" + toUtf8(con.pollKey()));
  EXPECT_EQ(log, (std::vector<std::string>{"F2", "poll:", "poll:a"}));
}

// Keys that arrive in one read (a paste, a slow link) act in the order typed:
// a trapped key is pressed once the keys before it have been read and acted
// on, whether the program polls or waits.
TEST_F(ConsoleTest, ATrappedKeyInABurstActsAfterTheKeysTypedBeforeIt) {
  struct Case {
    const char* burst;
    const char* steps;  // p: poll and act on the key (a write); w: wait 3 s
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"GH<F2>x", "ppp", {"G", "H", "F2", "x"}},
      {"<F2>GH", "ppp", {"F2", "", "G", "H"}},
      {"a<F2>b", "wpwp", {"wait", "a", "F2", "wait", "b"}},
      {"<F2>a", "wp", {"F2", "wait", "a"}},
  };
  for (const Case& c : cases) {
    Harness fresh;
    Console& con = fresh.con;
    std::vector<std::string> log;
    con.keyTrap(2, [&] { log.push_back("F2"); });
    fresh.backend.typeBurst(c.burst);
    for (const char* s = c.steps; *s; ++s) {
      if (*s == 'w') {
        con.wait(3);
        log.push_back("wait");
        continue;
      }
      std::u32string k = con.pollKey();
      // Acting on a key takes console services: none of them may let the
      // trapped key in ahead of the key being acted on.
      con.write(k);
      con.locate(1, 1);
      log.push_back(toUtf8(k));
    }
    // Every wait ended at once: a key was waiting each time.
    EXPECT_EQ(fresh.backend.nowMs(), 0) << c.burst;
    EXPECT_EQ(log, c.log) << c.burst;
  }
}

TEST_F(ConsoleTest, TrappedKeyEndsAWaitAndItsHandlerRunsNext) {
  int runs = 0;
  con.keyTrap(6, [&] { ++runs; });
  h.type("<F6>", 200);
  long long t0 = h.backend.nowMs();
  con.wait(5);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(h.backend.nowMs() - t0, 200);
}

TEST_F(ConsoleTest, AHandlersOwnKeyIsHeldUntilItEnds) {
  std::vector<std::string> log;
  con.keyTrap(3, [&] {
    log.push_back("F3 start");
    if (log.size() == 1) {
      h.type("<F3>");
      con.wait(1);                         // F3 pressed while its handler runs: held
      EXPECT_EQ(h.backend.nowMs(), 1000);  // ...so it did not end the wait
    }
    log.push_back("F3 end");
  });
  h.type("<F3>");
  con.pollKey();
  EXPECT_EQ(log, (std::vector<std::string>{"F3 start", "F3 end", "F3 start", "F3 end"}));
}

TEST_F(ConsoleTest, ArmingAgainEndsTheHoldAndAHeldPressActsAtOnce) {
  std::vector<std::string> log;
  con.keyTrap(7, [&] {
    log.push_back("F7");
    if (log.size() == 1) {
      h.type("<F7>");
      con.wait(1);
      log.push_back("re-arm");
      con.armTrap(7);  // as a screen the handler hands over to does
      con.setColour(7);
      log.push_back("after");
    }
  });
  h.type("<F7>");
  con.pollKey();
  EXPECT_EQ(log, (std::vector<std::string>{"F7", "re-arm", "F7", "after"}));
}

// A press of a trap whose handler runs keeps its place among the keys:
// the key typed before it is read first, then it acts.
TEST_F(ConsoleTest, AHeldPressActsInItsTurnAfterTheKeysTypedBeforeIt) {
  std::vector<std::string> log;
  con.keyTrap(3, [&] {
    log.push_back("F3");
    if (log.size() == 1) {
      h.backend.typeBurst("x<F3>");
      con.wait(3);  // ended by the x
    }
  });
  h.type("<F3>");
  for (int i = 0; i < 2; ++i) log.push_back("poll:" + toUtf8(con.pollKey()));
  con.wait(1);  // asks for the next key
  EXPECT_EQ(log, (std::vector<std::string>{"F3", "poll:", "poll:x", "F3"}));
}

// While the traps are held a trapped key ends a wait and a poll reads past
// it; it acts once the hold ends.
TEST_F(ConsoleTest, WhileTheTrapsAreHeldATrappedKeyWaitsForTheHoldToEnd) {
  std::vector<std::string> log;
  con.keyTrap(6, [&] { log.push_back("F6"); });
  h.type("<F6>", 200);
  h.backend.typeBurst("<F7>y");
  con.keyTrap(7, [&] { log.push_back("F7"); });
  {
    Console::TrapHold hold(con);
    con.wait(5);
    EXPECT_EQ(h.backend.nowMs(), 200);
    con.setColour(7);  // a step boundary
    log.push_back("poll:" + toUtf8(con.pollKey()));
  }
  con.wait(1);  // asks for the next key
  EXPECT_EQ(log, (std::vector<std::string>{"poll:y", "F6", "F7"}));
}

TEST_F(ConsoleTest, UntrappedFunctionKeysAreOrdinaryExtendedKeys) {
  h.type("<F10>");
  EXPECT_EQ(con.pollKey(), std::u32string(U"\0D", 2));
}

TEST_F(ConsoleTest, ReadEntryTrimsAndCorrects) {
  h.type("  ab<BS>c  <Enter>");
  EXPECT_EQ(con.readEntry("Name: "), U"ac");
  h.type("junk<Esc>fine<Enter>");
  EXPECT_EQ(con.readEntry(""), U"fine");
}

TEST_F(ConsoleTest, ReadEntryAsksAgainAfterACommaOrANonNumber) {
  con.locate(10, 1);
  h.type("a,b<Enter>ok<Enter>");
  EXPECT_EQ(con.readEntry("Q: "), U"ok");
  EXPECT_EQ(h.rowText(10), "Q: a,b");
  EXPECT_EQ(h.rowText(11), "Redo from start");
  EXPECT_EQ(h.rowText(12), "Q: ok");

  struct Case {
    const char* typed;
    int value;
  } cases[] = {{"<Enter>", 0},          {"12<Enter>", 12},           {" -7 <Enter>", -7},
               {"x<Enter>5<Enter>", 5}, {"99999<Enter>3<Enter>", 3}, {"+4<Enter>", 4}};
  for (const auto& c : cases) {
    Harness k;
    k.con.locate(5, 1);
    k.type(c.typed);
    EXPECT_EQ(k.con.readEntryInt("N? "), c.value) << c.typed;
  }
}

// A refusal's tone: sounded in full with no key about, cut where a key
// comes while it sounds, not sounded at all with a key already waiting; the
// key stays for the next poll in every case.
TEST(ConsoleTone, AToneUntilKeyEndsWhereAKeyComes) {
  struct Case {
    const char* name;
    int keyAtMs;  // -1: no key; 0: waiting before the tone
    long long lastsMs;
    size_t beeps;
  };
  for (const Case& k :
       {Case{"no key", -1, 549, 1}, Case{"a key during it", 100, 100, 1}, Case{"a key waiting", 0, 0, 0}}) {
    SCOPED_TRACE(k.name);
    Harness h;
    if (k.keyAtMs == 0) {
      h.type("x");
      h.con.wait(1);  // the key is now waiting
    } else if (k.keyAtMs > 0) {
      h.type("x", k.keyAtMs);
    }
    const long long t0 = h.backend.nowMs();
    h.con.toneUntilKey(675, 10);
    EXPECT_EQ(h.backend.nowMs() - t0, k.lastsMs);
    EXPECT_EQ(h.backend.tones.size(), k.beeps);
    if (k.keyAtMs >= 0) {
      EXPECT_EQ(h.con.pollKey(), U"x");
    }
  }
}

TEST_F(ConsoleTest, ReadLineKeepsBlanksAndCommas) {
  h.type(" a, b <Enter>");
  EXPECT_EQ(con.readLine(""), U" a, b ");
}

TEST_F(ConsoleTest, ToneSoundsForItsTicks) {
  long long t0 = h.backend.nowMs();
  con.tone(900, 5);
  con.tone(675, 10);
  ASSERT_EQ(h.backend.tones.size(), 2u);
  EXPECT_EQ(h.backend.tones[0].hz, 900);
  EXPECT_EQ(h.backend.tones[1].hz, 675);
  EXPECT_EQ(h.backend.nowMs() - t0, 275 + 549);
}

TEST_F(ConsoleTest, DateAndTime) {
  EXPECT_EQ(con.date(), "12-21-2026");
  EXPECT_EQ(con.time(), "14:05:09");
  h.backend.advance(61000);
  EXPECT_EQ(con.time(), "14:06:10");
}

TEST_F(ConsoleTest, PrinterCountsColumnsBreaksAtEightyAndFits) {
  con.printerWrite("abc", Ending::LineEnd);
  EXPECT_EQ(h.printerBytes(), "abc\r\n");
  h.printer.clear();
  // Escape counts only its second byte; a counted byte reaching 80 breaks.
  con.printerWrite(
      "\x1b"
      "4" +
      std::string(79, 'x'));
  EXPECT_EQ(h.printerBytes(),
            "\x1b"
            "4" +
                std::string(79, 'x') + "\r\n");
  EXPECT_EQ(con.printerColumn(), 0);
  h.printer.clear();
  // An item that does not fit in the columns left starts a new line.
  con.printerWrite(std::string(70, 'a'));
  con.printerWrite(std::string(20, 'b'));
  EXPECT_EQ(h.printerBytes(), std::string(70, 'a') + "\r\n" + std::string(20, 'b'));
  h.printer.clear();
  con.printerWrite("", Ending::LineEnd);
  // Backspace takes a column back; CR sets the count to 0.
  con.printerWrite("ab\b");
  EXPECT_EQ(con.printerColumn(), 1);
  con.printerWrite("\r");
  EXPECT_EQ(con.printerColumn(), 0);
}

TEST_F(ConsoleTest, PrinterTab) {
  con.printerTab(43);
  con.printerWrite("x");
  EXPECT_EQ(h.printerBytes(), std::string(42, ' ') + "x");
  h.printer.clear();
  con.printerTab(10);  // already beyond: a line end first
  EXPECT_EQ(h.printerBytes(), "\r\n" + std::string(9, ' '));
}

TEST_F(ConsoleTest, PrinterFailureGoesToTheErrorHandler) {
  std::vector<int> raised;
  con.setErrorHandler([&](int n) {
    raised.push_back(n);
    return ErrorAction::Continue;
  });
  h.printer.failWith = 27;
  con.printerWrite("x", Ending::LineEnd);
  EXPECT_EQ(raised, (std::vector<int>{27, 27}));
}

TEST_F(ConsoleTest, ChannelOneReadsCrLfLoneCrLoneLfAndStopsAtCtrlZ) {
  h.writeFile(h.drive('C') / "in.txt", std::string("one\r\ntwo\rthree\nfour\x1a"
                                                   "five\r\n",
                                                   26));
  con.openInput(U"in.txt");
  std::vector<std::u32string> got;
  while (!con.endOfFile()) got.push_back(con.fileReadLine());
  con.close();
  EXPECT_EQ(got, (std::vector<std::u32string>{U"one", U"two", U"three", U"four"}));
}

TEST_F(ConsoleTest, ChannelOneKeepsNulAndControlBytes) {
  h.writeFile(h.drive('C') / "bytes.txt", std::string("a\0b\x01\r\n", 6));
  con.openInput(U"bytes.txt");
  // Each byte is its code page 437 character (1 is the smiling face), the
  // byte 0 a character of its own: none is lost or merged with another.
  EXPECT_EQ(con.fileReadLine(), std::u32string(U"a\0b\u263A", 4));
  EXPECT_TRUE(con.endOfFile());
  con.close();
}

TEST_F(ConsoleTest, ChannelOneWritesCrLfAndReplacesOnlyOnClose) {
  h.writeFile(h.drive('A') / "OUT.TXT", "old");
  con.openOutput(U"A:OUT.TXT");
  con.fileWriteLine(U"new");
  EXPECT_EQ(h.readFile(h.drive('A') / "OUT.TXT"), "old");
  con.close();
  EXPECT_EQ(h.readFile(h.drive('A') / "OUT.TXT"), "new\r\n");
}

TEST(DiskNames, TypedNamesResolveOrRaiseTheirErrors) {
  TempDir tmp;
  Disk disk(drivesIn(tmp.path));
  std::filesystem::create_directories(tmp.path / "C" / "DOCS");
  std::ofstream(tmp.path / "C" / "DOCS" / "x.txt") << "x";
  struct Case {
    const char* name;
    int error;
    const char* resolvesTo;  // relative to the temp folder
  } cases[] = {
      {"A:LETTER.TXT", 0, "A/LETTER.TXT"},
      {"a:letter.txt", 0, "A/letter.txt"},
      {"C:\\DOCS\\X.TXT", 0, "C/DOCS/x.txt"},  // found without regard to case
      {"letter.txt", 0, "C/letter.txt"},
      {"D:LETTER.TXT", err::DiskNotReady, nullptr},
      {"E:X", err::DiskNotReady, nullptr},
      {"A:", err::BadFileName, nullptr},
      {"", err::BadFileName, nullptr},
      {"BAD*.TXT", err::BadFileName, nullptr},
      {"what?", err::BadFileName, nullptr},
      {"a<b", err::BadFileName, nullptr},
      {"tab\there", err::BadFileName, nullptr},
      {"CON", err::DeviceUnavailable, nullptr},
      {"lpt1:", err::DeviceUnavailable, nullptr},
      {"C:\\PRN.TXT", 0, "C/PRN.TXT"},  // a device name with an extension is a file's
      {"COM3", err::DeviceUnavailable, nullptr},
  };
  for (const auto& c : cases) {
    std::filesystem::path out;
    EXPECT_EQ(disk.resolve(c.name, out), c.error) << c.name;
    if (c.resolvesTo) {
      EXPECT_EQ(out, tmp.path / c.resolvesTo) << c.name;
    }
  }
}

TEST(DiskNames, SystemFailuresMapToTheConsoleNumbers) {
  TempDir tmp;
  Disk disk(drivesIn(tmp.path));
  std::filesystem::create_directories(tmp.path / "C" / "folder");
  EXPECT_EQ(disk.openInput("missing.txt"), err::FileNotFound);
  EXPECT_EQ(disk.openInput("nowhere\\x.txt"), err::PathNotFound);
  EXPECT_EQ(disk.openOutput("nowhere\\x.txt"), err::PathNotFound);
  EXPECT_EQ(disk.openInput("folder"), err::PathAccess);
  EXPECT_EQ(disk.openOutput("folder"), err::PathAccess);
  EXPECT_EQ(disk.openOutput(std::string(300, 'n')), err::BadFileName);
}

TEST_F(ConsoleTest, DirectoryListingShowsNamesFoldersAndFreeSpace) {
  std::filesystem::create_directories(h.drive('B') / "SUB");
  h.writeFile(h.drive('B') / "LETTER.TXT", "x");
  con.setColour(11);
  con.locate(1, 1);
  con.listDirectory('b');
  EXPECT_NE(h.row(1).find("LETTER.TXT"), std::string::npos);
  EXPECT_NE(h.row(1).find("SUB <DIR>"), std::string::npos);
  EXPECT_NE(h.row(2).find(" Bytes free"), std::string::npos);
  EXPECT_EQ(h.fg(1, 1), 11);
  EXPECT_EQ(h.cursorRow(), 3);
}

TEST_F(ConsoleTest, ListingAnEmptyOrMissingDriveFails) {
  std::vector<int> raised;
  con.setErrorHandler([&](int n) {
    raised.push_back(n);
    return ErrorAction::Continue;
  });
  con.listDirectory('A');  // empty
  con.listDirectory('D');  // unmapped
  EXPECT_EQ(raised, (std::vector<int>{err::FileNotFound, err::DiskNotReady}));
}

TEST(KeyNotation, NamesParseAndPrintBothWays) {
  for (const char* name :
       {"<F2>", "<A-b>", "<C-Home>", "<Enter>", "<Del>", "<#255>", "x", "<F10>", "<X100>"}) {
    auto keys = parseKeys(name);
    ASSERT_EQ(keys.size(), 1u) << name;
    EXPECT_EQ(keyName(keys[0]), name);
  }
  EXPECT_EQ(parseKeys("<A-z>")[0].scan, 44);
  EXPECT_EQ(parseKeys("<F1>")[0].scan, 59);
  EXPECT_THROW(parseKeys("<Nope>"), std::invalid_argument);
}

TEST(CodePage, BoxAndShadeCharactersRoundTrip) {
  EXPECT_EQ(cp437("┌─┐│└┘═║▓"), "\xDA\xC4\xBF\xB3\xC0\xD9\xCD\xBA\xB2");
  EXPECT_EQ(toUtf8("\xC9\xCD\xBB"), "╔═╗");
  EXPECT_EQ(unicodeToCp437(U'é'), 0x82);
  EXPECT_EQ(unicodeToCp437(U'€'), -1);
}

}  // namespace
}  // namespace qp::test
