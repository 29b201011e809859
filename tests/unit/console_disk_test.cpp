// The drives and channel 1 under the file procedures: how typed names are
// found, which failures come back as which error numbers, and that an output
// file replaces its target only when it is whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "Harness.h"

namespace qp::test {
namespace {

namespace fs = std::filesystem;

// Each test builds a fresh Harness, whose temporary folder holds the roots of drives A to C, and
// calls the disk directly without running the program. Results are judged from outside: by the
// returned error number, by isOpen, and by what filesIn and readFile then find on the real file
// system. filesIn lists folders and hidden entries too, so a stray temporary shows up, and sorts
// them because a directory iterator promises no order. The last test leaves the drives and reads
// state files through StateFolder.
std::vector<std::string> filesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FilesDisk, NamesResolveOnTheirDrive) {
  Harness h;
  // Only DOCS is made. The folders in B:sub\deeper\y do not exist, and resolve must still return 0
  // with the path: a missing folder is an error of opening, not of naming.
  fs::create_directories(h.drive('C') / "DOCS");
  struct Case {
    std::string typed;
    fs::path expected;
  } cases[] = {
      {"A:X.TXT", h.drive('A') / "X.TXT"},
      {"a:\\x.txt", h.drive('A') / "x.txt"},
      {"b:sub\\deeper\\y", h.drive('B') / "sub/deeper/y"},
      {"C:\\DOCS\\X.TXT", h.drive('C') / "DOCS/X.TXT"},
      {"letter.txt", h.drive('C') / "letter.txt"},
      {"DOCS\\X.TXT", h.drive('C') / "DOCS/X.TXT"},
      {"  SPACED.TXT  ", h.drive('C') / "SPACED.TXT"},
  };
  for (const auto& c : cases) {
    fs::path out;
    EXPECT_EQ(h.disk.resolve(c.typed, out), 0) << c.typed;
    EXPECT_EQ(out.lexically_normal(), c.expected.lexically_normal()) << c.typed;
  }
}

TEST(FilesDisk, AnExistingNameIsFoundWhateverItsLetterCase) {
  Harness h;
  fs::create_directories(h.drive('B') / "Letters");
  h.writeFile(h.drive('B') / "Letters" / "Bank.Txt", "x");
  fs::path out;
  ASSERT_EQ(h.disk.resolve("B:\\LETTERS\\BANK.TXT", out), 0);
  // Compared without normalising: the folder and the file must both come back in their spelling on
  // disk, not as typed.
  EXPECT_EQ(out, h.drive('B') / "Letters" / "Bank.Txt");
}

// Some cases settle which check wins: "Z:" has no file name, as "A:" has none, yet gives
// DiskNotReady because the drive counts first. The control character's literal is in two pieces
// because \x would take the following B as another hex digit.
TEST(FilesDisk, NamesTheSystemCannotUse) {
  struct Case {
    std::string typed;
    int error;
  } cases[] = {
      {"D:X.TXT", err::DiskNotReady},  // mapped to nothing: no disk in it
      {"E:X.TXT", err::DiskNotReady},
      {"Z:", err::DiskNotReady},
      {"A*B.TXT", err::BadFileName},
      {"A?B", err::BadFileName},
      {"SAY\"HI\"", err::BadFileName},
      {"A<B", err::BadFileName},
      {"A>B", err::BadFileName},
      {"A|B", err::BadFileName},
      {std::string("A\x01"
                   "B"),
       err::BadFileName},
      {"A:", err::BadFileName},
      {"A:\\", err::BadFileName},
      {"A:B:C", err::BadFileName},
      {"   ", err::BadFileName},
      {std::string(256, 'n'), err::BadFileName},
      {"CON", err::DeviceUnavailable},
      {"PRN", err::DeviceUnavailable},
      {"AUX", err::DeviceUnavailable},
      {"NUL", err::DeviceUnavailable},
      {"COM1", err::DeviceUnavailable},
      {"com4", err::DeviceUnavailable},
      {"LPT1", err::DeviceUnavailable},
      {"LPT3", err::DeviceUnavailable},
      {"LPT1:", err::DeviceUnavailable},
      {"C:\\LPT2", err::DeviceUnavailable},
  };
  Harness h;
  for (const auto& c : cases) {
    fs::path out;
    EXPECT_EQ(h.disk.resolve(c.typed, out), c.error) << c.typed;
  }
  fs::path out;
  EXPECT_EQ(h.disk.resolve("COM5", out), 0) << "not a device name";
  // Begins with CON: a device name has to match whole, not as a prefix.
  EXPECT_EQ(h.disk.resolve("CONTRACT.TXT", out), 0);
}

// A device name with an extension names a file here, as does any name of an
// existing file: con.txt, aux.c, nul.txt and prn.log open and save as the
// files they are, new or not, and a file named like a bare device is that file.
TEST(FilesDisk, NamesThatAreNoDeviceHereAreFiles) {
  for (const char* name : {"con.txt", "aux.c", "nul.txt", "prn.log", "LPT1.TXT", "C:\\COM1.DOC"}) {
    Harness h;
    // Without a backslash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept;
    // "C:\COM1.DOC" gives "COM1.DOC".
    const std::string file = std::string(name).substr(std::string(name).rfind('\\') + 1);
    fs::path out;
    EXPECT_EQ(h.disk.resolve(name, out), 0) << name;
    EXPECT_EQ(out, h.drive('C') / file) << name;
  }
  Harness h;
  h.writeFile(h.drive('C') / "con", "a file named con\r\n");
  fs::path out;
  EXPECT_EQ(h.disk.resolve("CON", out), 0) << "an existing file, in other letter case";
  EXPECT_EQ(out, h.drive('C') / "con");
  EXPECT_EQ(h.disk.resolve("PRN", out), err::DeviceUnavailable) << "no file of that name";
  fs::create_directory(h.drive('C') / "aux");
  EXPECT_EQ(h.disk.resolve("AUX", out), err::DeviceUnavailable) << "a folder is no file";
}

TEST(FilesDisk, OpeningForInputFailsWithTheConsoleNumbers) {
  Harness h;
  fs::create_directories(h.drive('C') / "DIR");
  // Nothing ever opens the other end of this pipe, so an openInput that simply opened it for
  // reading would block and hang the test.
  mkfifo((h.drive('C') / "PIPE").c_str(), 0600);
  struct Case {
    std::string typed;
    int error;
  } cases[] = {
      {"MISSING.TXT", err::FileNotFound}, {"NOPE\\X.TXT", err::PathNotFound}, {"DIR", err::PathAccess},
      {"PIPE", err::DeviceUnavailable},   {"D:X.TXT", err::DiskNotReady},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.disk.openInput(c.typed), c.error) << c.typed;
    EXPECT_FALSE(h.disk.isOpen()) << c.typed;
  }
}

// AFILE\X.TXT uses a plain file as a folder. /dev/null must reach the system's own device: looked
// for under drive C, its missing dev folder would give PathNotFound instead.
TEST(FilesDisk, OpeningForOutputFailsWithTheConsoleNumbers) {
  Harness h;
  fs::create_directories(h.drive('C') / "DIR");
  h.writeFile(h.drive('C') / "AFILE", "x");
  struct Case {
    std::string typed;
    int error;
  } cases[] = {
      {"NOPE\\X.TXT", err::PathNotFound},
      {"AFILE\\X.TXT", err::PathNotFound},
      {"DIR", err::PathAccess},
      {"/dev/null", err::DeviceUnavailable},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.disk.openOutput(c.typed), c.error) << c.typed;
    EXPECT_FALSE(h.disk.isOpen()) << c.typed;
  }
  // The failed openings left no temporary behind and made no folder.
  EXPECT_EQ(filesIn(h.drive('C')), (std::vector<std::string>{"AFILE", "DIR"}));
}

TEST(FilesDisk, AReadOnlyFileIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  Harness h;
  auto path = h.drive('C') / "RO.TXT";
  h.writeFile(path, "keep");
  // Putting a new file in an old one's place needs write permission on the folder only, so this
  // mode protects the file only if openOutput checks it.
  chmod(path.c_str(), 0444);
  EXPECT_EQ(h.disk.openOutput("RO.TXT"), err::PermissionDenied);
  EXPECT_EQ(h.readFile(path), "keep");
}

TEST(FilesDisk, OutputReplacesTheTargetOnlyWhenClosed) {
  for (bool named : {false, true}) {
    Harness h;
    h.disk.namedTemporaries = named;
    auto path = h.drive('C') / "T.TXT";
    h.writeFile(path, "old");
    ASSERT_EQ(h.disk.openOutput("T.TXT"), 0);
    ASSERT_EQ(h.disk.writeLine("new"), 0);
    EXPECT_EQ(h.readFile(path), "old") << "not yet";
    // The new text waits in a file with no name, or in a hidden one beside.
    EXPECT_EQ(filesIn(h.drive('C')).size(), named ? 2u : 1u);
    ASSERT_EQ(h.disk.close(), 0);
    // writeLine ends each line with CR LF.
    EXPECT_EQ(h.readFile(path), "new\r\n");
    EXPECT_EQ(filesIn(h.drive('C')), std::vector<std::string>{"T.TXT"});
  }
}

TEST(FilesDisk, AFailedWriteSpoilsTheFileAndCloseDropsIt) {
  Harness h;
  auto path = h.drive('C') / "T.TXT";
  h.writeFile(path, "old");
  // The count is of bytes already written: 0 at "one", which passes, and 5 after "one" and its CR
  // LF, so "two" meets DiskFull.
  h.disk.writeFault = [](size_t written) { return written >= 5 ? err::DiskFull : 0; };
  ASSERT_EQ(h.disk.openOutput("T.TXT"), 0);
  EXPECT_EQ(h.disk.writeLine("one"), 0);
  EXPECT_EQ(h.disk.writeLine("two"), err::DiskFull);
  h.disk.writeFault = nullptr;  // the disk has room again, but the file has a hole
  EXPECT_EQ(h.disk.writeLine("three"), err::DiskFull);
  // close has to repeat the error, since it is the last chance to tell the caller that the old
  // text is still in place.
  EXPECT_EQ(h.disk.close(), err::DiskFull);
  EXPECT_EQ(h.readFile(path), "old");
  EXPECT_EQ(filesIn(h.drive('C')), std::vector<std::string>{"T.TXT"});
}

TEST(FilesDisk, AbortLeavesNothingBehind) {
  Harness h;
  ASSERT_EQ(h.disk.openOutput("NEW.TXT"), 0);
  ASSERT_EQ(h.disk.writeLine("text"), 0);
  h.disk.abort();
  EXPECT_FALSE(h.disk.isOpen());
  // The Harness keeps its state folder outside the drives, so drive C must be quite empty here.
  EXPECT_TRUE(filesIn(h.drive('C')).empty());
}

TEST(FilesDisk, ALineBeyondTheLimitIsOutOfMemoryAndStaysSo) {
  Harness h;
  h.writeFile(h.drive('C') / "W.TXT", "ok\r\n" + std::string(50, 'w') + "\r\nafter\r\n");
  h.disk.maxLineBytes = 20;
  ASSERT_EQ(h.disk.openInput("W.TXT"), 0);
  std::string line;
  EXPECT_EQ(h.disk.readLine(line), 0);
  EXPECT_EQ(line, "ok");
  EXPECT_EQ(h.disk.readLine(line), err::OutOfMemory);
  EXPECT_EQ(h.disk.readLine(line), err::OutOfMemory) << "the rest of the line is not taken for a line";
  // "after" is still unread, so the error is not passed off as the end of the file; a reading loop
  // has to stop on the error itself.
  EXPECT_FALSE(h.disk.endOfFile());
}

// The input is read a block at a time (16 kB): a line end, a CR LF or a
// Ctrl-Z that falls on a block's edge, and lines longer than a block, read
// as they do anywhere else, and the look ahead hashes each line as a read
// of it whole would.
TEST(FilesDisk, LinesAcrossTheReadBlocksComeWholeWithTheirEnds) {
  struct Case {
    const char* what;
    size_t first;     // bytes of the first line
    std::string end;  // the line end after it
    LineEnd read;     // as readLine reports it
  };
  const size_t block = 16384;
  const Case cases[] = {
      {"CR LF across the edge", block - 1, "\r\n", LineEnd::CrLf},
      {"CR LF just before the edge", block - 2, "\r\n", LineEnd::CrLf},
      {"CR LF just after the edge", block, "\r\n", LineEnd::CrLf},
      {"CR alone at the edge", block - 1, "\r", LineEnd::Cr},
      {"LF first in a block", block, "\n", LineEnd::Lf},
      {"a line of three blocks", 3 * block + 5, "\r\n", LineEnd::CrLf},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    std::string first(c.first, 'a');
    for (size_t i = 0; i < first.size(); i += 7) first[i] = static_cast<char>('b' + i % 20);
    const std::string second(block + 3, 'x');
    h.writeFile(h.drive('C') / "B.TXT", first + c.end + second + c.end + "last" + c.end + "\x1A");
    ASSERT_EQ(h.disk.openInput("B.TXT"), 0);
    InputShape shape;
    ASSERT_EQ(h.disk.inspect(0, shape), 0);
    EXPECT_EQ(shape.lines, 3);
    EXPECT_TRUE(shape.endMark);
    std::vector<size_t> hashes = {LineHash::of(first), LineHash::of(second), LineHash::of("last")};
    std::sort(hashes.begin(), hashes.end());
    EXPECT_EQ(shape.lineHashes, hashes);
    std::string line;
    for (const std::string& want : {first, second, std::string("last")}) {
      ASSERT_FALSE(h.disk.endOfFile());
      ASSERT_EQ(h.disk.readLine(line), 0);
      EXPECT_EQ(line.size(), want.size());
      EXPECT_TRUE(line == want) << "the bytes as written";
      EXPECT_EQ(h.disk.lineEndRead(), c.read);
    }
    EXPECT_TRUE(h.disk.endOfFile()) << "the Ctrl-Z ends the file";
  }
}

// A hash taken a piece at a time is the hash of the whole.
TEST(FilesDisk, ALineHashIsTheSameHoweverTheBytesCameInPieces) {
  const std::string text = "The quick brown fox jumps over the lazy dog, twice: the quick brown fox.";
  for (size_t a = 0; a <= text.size(); a += 3)
    for (size_t b = a; b <= text.size(); b += 5) {
      LineHash h;
      h.add(std::string_view(text).substr(0, a));
      h.add(std::string_view(text).substr(a, b - a));
      h.add(std::string_view(text).substr(b));
      EXPECT_EQ(h.value(), LineHash::of(text)) << a << " " << b;
    }
  EXPECT_NE(LineHash::of("abc"), LineHash::of(std::string("abc\0", 4))) << "the length counts";
  EXPECT_NE(LineHash::of("abcdefgh"), LineHash::of("abcdefgi"));
}

// Where the look ahead found a line too long for a read, the read refuses
// it before keeping a byte of it; a line of just the limit is read.
TEST(FilesDisk, ALineBeyondTheLimitIsRefusedAfterTheLookAheadFoundIt) {
  for (size_t length : {19u, 20u, 21u, 60u}) {
    SCOPED_TRACE(length);
    Harness h;
    h.writeFile(h.drive('C') / "W.TXT", "ok\r\n" + std::string(length, 'w') + "\r\nafter\r\n");
    h.disk.maxLineBytes = 20;
    ASSERT_EQ(h.disk.openInput("W.TXT"), 0);
    InputShape shape;
    ASSERT_EQ(h.disk.inspect(0, shape), 0);
    std::string line;
    EXPECT_EQ(h.disk.readLine(line), 0);
    EXPECT_EQ(line, "ok");
    if (length <= 20) {
      EXPECT_EQ(h.disk.readLine(line), 0);
      EXPECT_EQ(line, std::string(length, 'w'));
      EXPECT_EQ(h.disk.readLine(line), 0);
      EXPECT_EQ(line, "after");
    } else {
      EXPECT_EQ(h.disk.readLine(line), err::OutOfMemory);
      EXPECT_EQ(line.capacity(), std::string().capacity()) << "nothing of it kept";
      EXPECT_EQ(h.disk.readLine(line), err::OutOfMemory);
    }
  }
}

// A state file comes back whole and byte for byte whatever its length,
// including lengths about the sizes a reader grows by and a pipe, whose
// length is not known beforehand; what cannot be read says so.
TEST(StateFolderRead, GivesBackEveryByteOfAFileOrSaysItCannot) {
  Harness h;
  fs::create_directories(h.stateDir);
  for (size_t length : {0, 1, 4095, 4096, 4097, 65536, 65537, 300001}) {
    std::string bytes(length, '\0');
    // i * 7 alone repeats every 256 bytes; i / 251 breaks the rhythm. Byte 4096 is 16 where byte 0
    // is 0, so a block dropped or read twice cannot go unnoticed.
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    const fs::path file = h.stateDir / ("f" + std::to_string(length));
    h.writeFile(file, bytes);
    // Not empty, so that a read which appends, or leaves the string alone for the empty file,
    // fails.
    std::string got = "left over";
    EXPECT_TRUE(StateFolder::read(file, got)) << length;
    EXPECT_EQ(got.size(), length);
    // A plain comparison, so that a failure does not print up to 300001 bytes.
    EXPECT_TRUE(got == bytes) << length;
  }

  const fs::path fifo = h.stateDir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string sent;
  for (int i = 0; i < 20000; ++i) sent += static_cast<char>('a' + i % 26);
  // Opening a pipe for writing blocks until a reader opens it, so the writer needs its own thread
  // while read runs in this one.
  std::thread writer([&] {
    int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    for (size_t at = 0; fd >= 0 && at < sent.size(); at += 1000)
      if (::write(fd, sent.data() + at, 1000) != 1000) break;
    // The reader sees the end of the data only once the writing end is closed.
    if (fd >= 0) ::close(fd);
  });
  std::string fromPipe;
  // EXPECT, not ASSERT: returning before the join would destroy a running thread object, which
  // ends the whole test program.
  EXPECT_TRUE(StateFolder::read(fifo, fromPipe));
  writer.join();
  EXPECT_TRUE(fromPipe == sent) << fromPipe.size();

  std::string none;
  EXPECT_FALSE(StateFolder::read(h.stateDir / "missing", none));
  // A folder can be opened for reading on Linux but not read, so a failure after the opening must
  // be reported too.
  EXPECT_FALSE(StateFolder::read(h.stateDir, none));
}

}  // namespace
}  // namespace qp::test
