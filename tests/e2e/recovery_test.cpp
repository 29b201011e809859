// Recovery copies, the changed-file question and one Quilpen per file, with
// the real program in a pseudo-terminal: killed with SIGKILL, stopped in the
// middle of a copy's write, beside a second Quilpen, over a state folder
// that is read-only or full.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Folder.h"
#include "PtyTerminal.h"
#include "Steps.h"

namespace qp::e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The copies in a state folder (live ones, or those set aside).
std::vector<fs::path> copiesIn(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".copy") out.push_back(e.path());
  return out;
}

std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// One folder with the document and a state folder of its own.
struct Desk {
  Folder dir;
  fs::path state = dir.path / "state";
  fs::path copies = state / "quilpen";
  std::vector<std::string> env() const {
    return {"XDG_STATE_HOME=" + state.string(), "XDG_DATA_HOME=" + dir.path.string()};
  }
  bool open(PtyTerminal& t, const std::string& file, std::vector<std::string> more = {}) const {
    t.args = {file};
    std::vector<std::string> e = env();
    e.insert(e.end(), more.begin(), more.end());
    return t.start("xterm-256color", dir.path.string(), e);
  }
};

bool inEditor(PtyTerminal& t, int ms = 5000) {
  return t.waitFor([&] { return t.shows("F1 HELP") && t.row(1).find('L') != std::string::npos; }, ms);
}

bool kill9(PtyTerminal& t) {
  t.signal(SIGKILL);
  int status = -1;
  return t.waitExit(status) && WIFSIGNALED(status);
}

// F2, and the save's 3-second message ended by a Left key, which End then
// takes back.
bool save(PtyTerminal& t, const fs::path& file, const std::string& expectPart) {
  t.send(kF2);
  if (!t.waitFor([&] { return t.shows("SAVING YOUR FILE as"); })) return false;
  t.send(kLeft);
  if (!t.waitFor([&] { return t.shows("F1 HELP") && !t.shows("SAVING YOUR FILE"); })) return false;
  t.send(kEnd);
  return t.waitFor([&] { return readAll(file).find(expectPart) != std::string::npos; });
}

// Killed at 20 moments while words are typed at a steady pace: each time
// the next start offers the copy, the file on disk is as last saved until
// F2, and every word typed 2 s or more before the kill comes back.
TEST(Recovery, KilledWhileTypingEveryWordTwoSecondsOldComesBack) {
  Desk desk;
  const fs::path file = desk.dir.path / "LETTER.TXT";
  { std::ofstream(file, std::ios::binary) << "Dear Ann,\r\n"; }
  std::mt19937 random(20);
  std::uniform_int_distribution<int> typingMs(2300, 4000);
  int word = 0;
  std::vector<std::string> mustHave;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string before = readAll(file);
    PtyTerminal t;
    ASSERT_TRUE(desk.open(t, "LETTER.TXT"));
    if (round > 0) {
      ASSERT_TRUE(t.waitFor([&] { return t.shows("Restore them Y/N ?"); })) << t.row(25);
      EXPECT_EQ(readAll(file), before);
      t.send("y");
    }
    ASSERT_TRUE(inEditor(t)) << t.row(25);
    if (round > 0) {
      EXPECT_EQ(readAll(file), before);  // nothing written before F2
      ASSERT_TRUE(save(t, file, mustHave.empty() ? "Dear" : mustHave.back()));
      before = readAll(file);
      for (const auto& w : mustHave) EXPECT_NE(before.find(w), std::string::npos) << w;
    }
    // A line of its own for this round's words (Enter moves the text after
    // the cursor down, so nothing typed before is overwritten).
    t.send(kEnd);
    t.send("\r");
    // Typing: a word of five keys every 250 ms, until the kill.
    std::vector<std::pair<std::string, Clock::time_point>> typed;
    const auto killAt = Clock::now() + std::chrono::milliseconds(typingMs(random));
    while (Clock::now() < killAt) {
      char w[16];
      std::snprintf(w, sizeof w, "w%03d ", ++word);
      for (const char* c = w; *c; ++c) {
        t.send(std::string(1, *c));
        t.waitFor([] { return false; }, 50);  // the steady pace: the screen read meanwhile
      }
      typed.push_back({std::string(w, 4), Clock::now()});
    }
    ASSERT_TRUE(kill9(t));
    const auto killed = Clock::now();
    mustHave.clear();
    for (const auto& [w, at] : typed)
      if (killed - at >= std::chrono::seconds(2)) mustHave.push_back(w);
    ASSERT_FALSE(mustHave.empty());
    EXPECT_EQ(readAll(file), before) << "the file changed without F2";
  }
  // The last round's words, restored and saved.
  PtyTerminal t;
  ASSERT_TRUE(desk.open(t, "LETTER.TXT"));
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Restore them Y/N ?"); })) << t.row(25);
  t.send("Y");
  ASSERT_TRUE(inEditor(t));
  ASSERT_TRUE(save(t, file, mustHave.back()));
  const std::string saved = readAll(file);
  for (const auto& w : mustHave) EXPECT_NE(saved.find(w), std::string::npos) << w;
  EXPECT_NE(saved.find("Dear Ann,\r\n"), std::string::npos);
  ASSERT_TRUE(quit(t));
}

// Stopped while it writes a copy's temporary and before the temporary takes
// the copy's place (inotify sees the write; SIGSTOP holds the program
// there), then killed: the copy before it is whole, and it is what the next
// start offers.
TEST(Recovery, KilledInTheMiddleOfACopysWriteLeavesThePreviousCopyWhole) {
  Desk desk;
  const fs::path file = desk.dir.path / "NOTE.TXT";
  { std::ofstream(file, std::ios::binary) << "first\r\n"; }
  PtyTerminal t;
  ASSERT_TRUE(desk.open(t, "NOTE.TXT"));
  ASSERT_TRUE(inEditor(t));
  t.send("alpha ");
  ASSERT_TRUE(t.waitFor([&] { return copiesIn(desk.copies).size() == 1; }, 4000));
  const fs::path copy = copiesIn(desk.copies).front();
  ASSERT_TRUE(t.waitFor([&] { return readAll(copy).find("alpha") != std::string::npos; }, 4000));

  int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, desk.copies.c_str(), IN_MODIFY), 0);
  bool caught = false;
  for (int attempt = 0; attempt < 40 && !caught; ++attempt) {
    const std::string before = readAll(copy);
    t.send(attempt % 2 ? "b" : "c");
    // Wait for a write to the temporary, then stop the program at once.
    bool written = false;
    const auto until = Clock::now() + std::chrono::seconds(3);
    while (!written && Clock::now() < until) {
      alignas(inotify_event) char buf[4096];
      ssize_t n = read(watch, buf, sizeof buf);
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        if (e->len > 0 && std::string_view(e->name).ends_with(".tmp")) written = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
      if (written) t.signal(SIGSTOP);
      else t.waitFor([] { return false; }, 1);
    }
    // Stopped before the swap: the copy is still the one before the key.
    if (written && readAll(copy) == before) {
      caught = true;
      break;
    }
    t.signal(SIGCONT);
  }
  close(watch);
  ASSERT_TRUE(caught) << "never stopped in the middle of a copy's write";
  const std::string standing = readAll(copy);
  t.signal(SIGKILL);
  t.signal(SIGCONT);
  int status = -1;
  ASSERT_TRUE(t.waitExit(status));
  EXPECT_EQ(readAll(copy), standing);
  EXPECT_NE(standing.find("alpha"), std::string::npos);
  EXPECT_EQ(standing.back(), '\n');  // whole, to its last line
  EXPECT_EQ(standing.rfind("quilpen recovery copy 1\n", 0), 0u);

  PtyTerminal again;
  ASSERT_TRUE(desk.open(again, "NOTE.TXT"));
  ASSERT_TRUE(again.waitFor([&] { return again.shows("Restore them Y/N ?"); })) << again.row(25);
  again.send("y");
  ASSERT_TRUE(inEditor(again));
  EXPECT_NE(again.row(2).find("alpha"), std::string::npos) << again.row(2);
  EXPECT_EQ(readAll(file), "first\r\n");
}

// Save and quit leaves nothing in the state folder and nothing to ask.
TEST(Recovery, SaveAndQuitLeavesNoCopyAndTheNextStartAsksNothing) {
  Desk desk;
  const fs::path file = desk.dir.path / "DOC.TXT";
  { std::ofstream(file, std::ios::binary) << "one\r\n"; }
  {
    PtyTerminal t;
    ASSERT_TRUE(desk.open(t, "DOC.TXT"));
    ASSERT_TRUE(inEditor(t));
    t.send("two");
    ASSERT_TRUE(t.waitFor([&] { return copiesIn(desk.copies).size() == 1; }, 4000));
    t.send(kF7);
    ASSERT_TRUE(t.waitFor([&] { return t.shows("SELECT 1 THROUGH 7"); }));
    t.send("1");
    ASSERT_TRUE(t.waitFor([&] { return t.shows("1) QUIT Quilpen."); }, 6000));
    t.send("1");
    int status = -1;
    ASSERT_TRUE(t.waitExit(status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(readAll(file), "two\r\n");
  EXPECT_EQ(namesIn(desk.copies), (std::vector<std::string>{"aside"}));
  EXPECT_TRUE(namesIn(desk.copies / "aside").empty());

  PtyTerminal t;
  ASSERT_TRUE(desk.open(t, "DOC.TXT"));
  ASSERT_TRUE(inEditor(t));
  ASSERT_TRUE(t.settle());
  EXPECT_FALSE(t.shows("Y/N ?"));
  EXPECT_NE(t.row(2).find("two"), std::string::npos);
  ASSERT_TRUE(quit(t));
}

// The copy gives back every character as typed: the backslashes and the
// letters n and r after them that its own escapes use, a backslash at a
// line's end, and characters of two, three and four UTF-8 bytes.
TEST(Recovery, TheCopyGivesBackBackslashesAndEveryWidthOfCharacter) {
  Desk desk;
  const fs::path file = desk.dir.path / "ODD.TXT";
  const std::string lines[] = {"aC:\\new\\rain\\n", "\\\\ two \\r\\n\\",
                               "Gr\xC3\xBC\xC3\x9F"
                               "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9D\x84\x9E end"};
  { std::ofstream(file, std::ios::binary) << lines[0] << "\r\n" << lines[1] << "\r\n" << lines[2] << "\r\n"; }
  {
    PtyTerminal t;
    ASSERT_TRUE(desk.open(t, "ODD.TXT"));
    ASSERT_TRUE(inEditor(t));
    t.send("x");  // over the first character
    ASSERT_TRUE(t.waitFor([&] { return copiesIn(desk.copies).size() == 1; }, 4000));
    ASSERT_TRUE(kill9(t));
  }
  PtyTerminal t;
  ASSERT_TRUE(desk.open(t, "ODD.TXT"));
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Restore them Y/N ?"); })) << t.row(25);
  t.send("y");
  ASSERT_TRUE(inEditor(t));
  ASSERT_TRUE(save(t, file, "xC:"));
  EXPECT_EQ(readAll(file), "x" + lines[0].substr(1) + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n");
  ASSERT_TRUE(quit(t));
}

// N opens the file as it is on disk; the copy is kept where row 25 says.
TEST(Recovery, NoToTheRestoreQuestionOpensTheFileAndKeepsTheCopyAside) {
  Desk desk;
  const fs::path file = desk.dir.path / "DOC.TXT";
  { std::ofstream(file, std::ios::binary) << "as on disk\r\n"; }
  {
    PtyTerminal t;
    ASSERT_TRUE(desk.open(t, "DOC.TXT"));
    ASSERT_TRUE(inEditor(t));
    t.send("typed");
    ASSERT_TRUE(t.waitFor(
        [&] {
          auto c = copiesIn(desk.copies);
          return c.size() == 1 && readAll(c[0]).find("typed") != std::string::npos;
        },
        4000));
    ASSERT_TRUE(kill9(t));
  }
  PtyTerminal t;
  ASSERT_TRUE(desk.open(t, "DOC.TXT"));
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Restore them Y/N ?"); })) << t.row(25);
  EXPECT_EQ(t.row(25).rfind("Changes to DOC.TXT kept ", 0), 0u) << t.row(25);
  t.send("n");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("The changes are kept in "); })) << t.row(25);
  EXPECT_NE(t.row(2).find("as on disk"), std::string::npos) << t.row(2);
  const std::string said = t.row(25);
  std::vector<fs::path> aside = copiesIn(desk.copies / "aside");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_NE(said.find(aside[0].filename().string()), std::string::npos) << said;
  EXPECT_NE(readAll(aside[0]).find("typed"), std::string::npos);
  EXPECT_TRUE(copiesIn(desk.copies).empty());
  EXPECT_EQ(readAll(file), "as on disk\r\n");
  ASSERT_TRUE(quit(t));
  // Set aside, it is never offered again on open.
  PtyTerminal next;
  ASSERT_TRUE(desk.open(next, "DOC.TXT"));
  ASSERT_TRUE(inEditor(next));
  ASSERT_TRUE(next.settle());
  EXPECT_FALSE(next.shows("Y/N ?"));
  ASSERT_TRUE(quit(next));
}

// Runs `quilpen ARGS` with no terminal, in the desk's state folder: its
// standard output.
std::string runPlain(const Desk& desk, const std::string& args) {
  std::string command = "XDG_STATE_HOME='" + desk.state.string() + "' " QUILPEN_BINARY " " + args + " 2>&1";
  std::string out;
  if (FILE* f = popen(command.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    pclose(f);
  }
  return out;
}

// A file with a line of 3 MB: typing elsewhere keeps a copy that names that
// line by its place in the file (a copy of a few hundred bytes), and a kill
// then loses nothing: the next start offers the copy, and F2 writes exactly
// the bytes the same typing saves with no kill between. Once another program
// changed the file after the kill, the copy cannot be restored whole: the
// start says so on row 25 and opens the file as it is now, and the copy is
// kept, set aside, listed by --recover as one that cannot be restored.
TEST(Recovery, ACopyNamesALongLineByItsPlaceAndNeedsThatFileToRestore) {
  std::string longLine;
  for (int i = 0; longLine.size() < (3u << 20); ++i) longLine += "word" + std::to_string(i) + " ";
  longLine.pop_back();
  const std::string original = "top line\r\n" + longLine + "\r\nlast line\r\n";
  // The typing: over the first character, then a line of its own below the
  // long line.
  auto type = [](PtyTerminal& t) {
    t.send("X");
    t.send(std::string(kDownNormal) + kDownNormal);  // the last line
    t.send(kEnd);
    t.send("\rnew words");
    return t.waitFor([&] { return t.shows("new words"); });
  };
  std::string saved;
  {
    Desk desk;
    const fs::path file = desk.dir.path / "BIG.TXT";
    { std::ofstream(file, std::ios::binary) << original; }
    PtyTerminal t;
    ASSERT_TRUE(desk.open(t, "BIG.TXT"));
    ASSERT_TRUE(inEditor(t, 20000));
    ASSERT_TRUE(type(t));
    ASSERT_TRUE(save(t, file, "new words"));
    ASSERT_TRUE(quit(t));
    saved = readAll(file);
    ASSERT_EQ(saved, "Xop line\r\n" + longLine + "\r\nlast line\r\nnew words\r\n");
  }
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "the file changed after the kill" : "the file as it was");
    Desk desk;
    const fs::path file = desk.dir.path / "BIG.TXT";
    { std::ofstream(file, std::ios::binary) << original; }
    std::string copy;
    {
      PtyTerminal t;
      ASSERT_TRUE(desk.open(t, "BIG.TXT"));
      ASSERT_TRUE(inEditor(t, 20000));
      ASSERT_TRUE(type(t));
      ASSERT_TRUE(t.waitFor(
          [&] {
            auto c = copiesIn(desk.copies);
            return c.size() == 1 && readAll(c[0]).find("new words") != std::string::npos;
          },
          4000));
      const fs::path kept = copiesIn(desk.copies).front();
      copy = readAll(kept);
      EXPECT_LT(fs::file_size(kept), 1000u) << "the long line named, not written";
      ASSERT_TRUE(kill9(t));
    }
    if (changed) {
      std::ofstream(file, std::ios::binary) << "another program's\r\n" << longLine << "\r\n";
    }
    PtyTerminal t;
    ASSERT_TRUE(desk.open(t, "BIG.TXT"));
    if (!changed) {
      ASSERT_TRUE(t.waitFor([&] { return t.shows("Restore them Y/N ?"); }, 20000)) << t.row(25);
      t.send("y");
      ASSERT_TRUE(inEditor(t, 20000));
      ASSERT_TRUE(
          t.waitFor([&] { return t.shows("new words") && t.row(2).find("Xop line") != std::string::npos; }));
      ASSERT_TRUE(save(t, file, "new words"));
      ASSERT_TRUE(quit(t));
      EXPECT_EQ(readAll(file), saved);
      continue;
    }
    ASSERT_TRUE(t.waitFor([&] { return t.shows("cannot be restored: BIG.TXT changed since."); }, 20000))
        << t.row(25);
    EXPECT_EQ(t.row(25).rfind("Changes kept ", 0), 0u) << t.row(25);
    EXPECT_NE(t.row(2).find("another program's"), std::string::npos) << t.row(2);
    EXPECT_FALSE(t.shows("Y/N ?"));
    ASSERT_TRUE(quit(t));
    std::vector<fs::path> aside = copiesIn(desk.copies / "aside");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readAll(aside[0]), copy) << "kept as the run left it";
    const std::string listing = runPlain(desk, "--recover");
    EXPECT_NE(listing.find("(its file changed since: cannot be restored)"), std::string::npos) << listing;
    EXPECT_NE(
        runPlain(desk, "--recover 1").find("recovery copy 1 cannot be restored, its file changed since"),
        std::string::npos);
    EXPECT_EQ(copiesIn(desk.copies / "aside").size(), 1u);
    EXPECT_EQ(readAll(file), "another program's\r\n" + longLine + "\r\n");
  }
}

// A document that loses its name (a save to a device), dropped at the main
// menu: kept aside, said on leaving, listed by --recover, and opened by
// --recover N without a name.
TEST(Recovery, ATextWithNoNameIsListedAndOpenedByRecover) {
  Desk desk;
  {
    PtyTerminal t;
    ASSERT_TRUE(desk.open(t, "NOTES.TXT"));
    ASSERT_TRUE(t.waitFor([&] { return t.shows("LEFT margin"); }));
    t.send("\r");
    ASSERT_TRUE(t.waitFor([&] { return t.shows("RIGHT margin, from"); }));
    t.send("\r");
    ASSERT_TRUE(inEditor(t));
    t.send("Nameless words");
    ASSERT_TRUE(t.waitForText(2, "          Nameless words"));
    t.send(kF3);  // a name that is a device
    ASSERT_TRUE(t.waitFor([&] { return t.shows("ENTER a new name"); }));
    t.send("NUL\r");
    ASSERT_TRUE(inEditor(t));
    t.send(kF2);
    ASSERT_TRUE(t.waitFor([&] { return t.shows("The device you have indicated is unavailable."); }))
        << t.row(25);
    ASSERT_TRUE(t.waitFor([&] { return t.shows("SELECT 1 THROUGH 7"); }, 8000));
    t.send("3");  // EDIT with no name: the main menu, which drops the text
    ASSERT_TRUE(t.waitFor([&] { return t.row(2).find("MAIN MENU") != std::string::npos; }));
    t.send("5");
    ASSERT_TRUE(t.waitFor([&] { return t.shows("1) QUIT Quilpen."); }));
    t.send("1");
    int status = -1;
    ASSERT_TRUE(t.waitExit(status));
    // Said after the screen was left.
    const std::string& out = t.output();
    const size_t said = out.find("quilpen --recover 1");
    ASSERT_NE(said, std::string::npos) << out.substr(out.size() > 400 ? out.size() - 400 : 0);
    EXPECT_GT(said, out.rfind("\033[?1049l"));
  }
  const std::string listing = runPlain(desk, "--recover");
  EXPECT_NE(listing.find("  1  "), std::string::npos) << listing;
  EXPECT_NE(listing.find("(no name)"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Nameless words"), std::string::npos) << listing;
  EXPECT_NE(runPlain(desk, "--recover 2").find("no recovery copy 2"), std::string::npos);

  PtyTerminal t;
  t.args = {"--recover", "1"};
  ASSERT_TRUE(t.start("xterm-256color", desk.dir.path.string(), desk.env()));
  ASSERT_TRUE(inEditor(t));
  EXPECT_NE(t.row(2).find("Nameless words"), std::string::npos) << t.row(2);
  t.send(kF2);  // no name: as for any document without one
  ASSERT_TRUE(t.waitFor([&] { return t.shows("There is no file to save now."); })) << t.row(25);
  t.send(kF3);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("ENTER a new name"); }));
  t.send("FOUND.TXT\r");
  ASSERT_TRUE(inEditor(t));
  ASSERT_TRUE(save(t, desk.dir.path / "FOUND.TXT", "Nameless words"));
  ASSERT_TRUE(quit(t));
  EXPECT_EQ(readAll(desk.dir.path / "FOUND.TXT"), "Nameless words\r\n");
  EXPECT_NE(runPlain(desk, "--recover").find("no recovery copies"), std::string::npos);
}

// QUIT drops the document with no new question; the text is kept aside for
// --recover and is never offered when the file is opened.
TEST(Recovery, QuitKeepsTheDroppedTextAsideButNeverOffersIt) {
  Desk desk;
  { std::ofstream(desk.dir.path / "DOC.TXT", std::ios::binary) << "kept\r\n"; }
  {
    PtyTerminal t;
    ASSERT_TRUE(desk.open(t, "DOC.TXT"));
    ASSERT_TRUE(inEditor(t));
    t.send("Dropped");
    ASSERT_TRUE(t.waitFor([&] { return t.row(2).find("Dropped") != std::string::npos; }));
    ASSERT_TRUE(quit(t));
    EXPECT_NE(t.output().find("quilpen --recover 1 brings it back"), std::string::npos);
  }
  EXPECT_EQ(readAll(desk.dir.path / "DOC.TXT"), "kept\r\n");
  const std::string listing = runPlain(desk, "--recover");
  EXPECT_NE(listing.find("DOC.TXT"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Dropped"), std::string::npos) << listing;
  PtyTerminal t;
  ASSERT_TRUE(desk.open(t, "DOC.TXT"));
  ASSERT_TRUE(inEditor(t));
  ASSERT_TRUE(t.settle());
  EXPECT_FALSE(t.shows("Y/N ?"));
  ASSERT_TRUE(quit(t));
}

// Rewrites `file` as another editor does: a new file renamed over it.
void rewriteElsewhere(const fs::path& file, const std::string& bytes) {
  { std::ofstream(file.string() + ".new", std::ios::binary) << bytes; }
  fs::rename(file.string() + ".new", file);
}

TEST(ChangedFile, F2AsksBeforeReplacingAFileAnotherProgramChanged) {
  Desk desk;
  const fs::path file = desk.dir.path / "DOC.TXT";
  { std::ofstream(file, std::ios::binary) << "mine\r\n"; }
  PtyTerminal t;
  ASSERT_TRUE(desk.open(t, "DOC.TXT"));
  ASSERT_TRUE(inEditor(t));
  t.send("M");
  ASSERT_TRUE(t.waitFor([&] { return t.row(2).find("Mine") != std::string::npos; }));
  rewriteElsewhere(file, "theirs\r\n");
  t.send(kF2);
  const std::string ask = "DOC.TXT changed by another program since Quilpen read it. Replace it Y/N ?";
  ASSERT_TRUE(t.waitFor([&] { return t.shows(ask); })) << t.row(25);
  t.send("n");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("F1 HELP") && !t.shows("Y/N"); }));
  EXPECT_EQ(readAll(file), "theirs\r\n");
  // Changed in place (same inode, another size) asks too; Esc is N.
  { std::ofstream(file, std::ios::binary) << "theirs again\r\n"; }
  t.send(kF2);
  ASSERT_TRUE(t.waitFor([&] { return t.shows(ask); })) << t.row(25);
  t.send(kEsc);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("F1 HELP") && !t.shows("Y/N"); }));
  EXPECT_EQ(readAll(file), "theirs again\r\n");
  t.send(kF2);
  ASSERT_TRUE(t.waitFor([&] { return t.shows(ask); })) << t.row(25);
  t.send("y");
  ASSERT_TRUE(t.waitFor([&] { return readAll(file) == "Mine\r\n"; }, 6000));
  // Saved: the file is Quilpen's own version again, and F2 just saves.
  ASSERT_TRUE(save(t, file, "Mine"));
  EXPECT_FALSE(t.shows("Y/N"));
  // Deleted meanwhile: saved without a question.
  fs::remove(file);
  t.send("!");
  ASSERT_TRUE(save(t, file, "!"));
  ASSERT_TRUE(quit(t));
}

TEST(ChangedFile, SaveAndQuitAnsweredNReturnsToTheMiscMenuWritingNothing) {
  Desk desk;
  const fs::path file = desk.dir.path / "DOC.TXT";
  { std::ofstream(file, std::ios::binary) << "mine\r\n"; }
  PtyTerminal t;
  ASSERT_TRUE(desk.open(t, "DOC.TXT"));
  ASSERT_TRUE(inEditor(t));
  t.send("M");
  ASSERT_TRUE(t.waitFor([&] { return t.row(2).find("Mine") != std::string::npos; }));
  rewriteElsewhere(file, "theirs\r\n");
  t.send(kF7);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("SELECT 1 THROUGH 7"); }));
  t.send("1");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Replace it Y/N ?"); })) << t.row(25);
  t.send("N");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("SELECT 1 THROUGH 7") && !t.shows("Y/N"); })) << t.row(25);
  EXPECT_EQ(readAll(file), "theirs\r\n");
  t.send("1");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Replace it Y/N ?"); })) << t.row(25);
  t.send("Y");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("1) QUIT Quilpen."); }, 6000));
  EXPECT_EQ(readAll(file), "Mine\r\n");
  t.send("1");
  int status = -1;
  ASSERT_TRUE(t.waitExit(status));
}

// The pid in a file's lock, as the state folder holds it.
std::string lockHolder(const Desk& desk) {
  for (const auto& name : namesIn(desk.copies))
    if (name.rfind("file-", 0) == 0) {
      std::string text = readAll(desk.copies / name);
      return text.substr(0, text.find('\n'));
    }
  return {};
}

TEST(SecondQuilpen, AFileOpenInAnotherQuilpenAsksFirst) {
  Desk desk;
  { std::ofstream(desk.dir.path / "DOC.TXT", std::ios::binary) << "shared\r\n"; }
  PtyTerminal first;
  ASSERT_TRUE(desk.open(first, "DOC.TXT"));
  ASSERT_TRUE(inEditor(first));
  const std::string pid = lockHolder(desk);
  ASSERT_FALSE(pid.empty());
  {
    PtyTerminal second;
    ASSERT_TRUE(desk.open(second, "DOC.TXT"));
    const std::string ask = "DOC.TXT is open in another Quilpen (process " + pid + "). Open it anyway Y/N ?";
    ASSERT_TRUE(second.waitFor([&] { return second.shows(ask); })) << second.row(25);
    second.send("n");  // back where the open began: the main menu
    ASSERT_TRUE(second.waitFor([&] { return second.row(2).find("MAIN MENU") != std::string::npos; }));
    second.send("2");  // GET A FILE asks the same
    ASSERT_TRUE(second.waitFor([&] { return second.shows("To get a File:"); }));
    second.send("DOC.TXT\r");
    ASSERT_TRUE(second.waitFor([&] { return second.shows(ask); })) << second.row(25);
    second.send("y");
    ASSERT_TRUE(inEditor(second));
    EXPECT_NE(second.row(2).find("shared"), std::string::npos);
    ASSERT_TRUE(quit(second));
  }
  EXPECT_EQ(lockHolder(desk), pid);  // the first still holds it
  ASSERT_TRUE(quit(first));
  EXPECT_EQ(lockHolder(desk), "");
  // Once the first has quit, or was killed, nothing is asked.
  for (bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed" : "quit");
    PtyTerminal again;
    ASSERT_TRUE(desk.open(again, "DOC.TXT"));
    ASSERT_TRUE(inEditor(again));
    ASSERT_TRUE(again.settle());
    EXPECT_FALSE(again.shows("Y/N ?"));
    if (killed) {
      ASSERT_TRUE(kill9(again));
      PtyTerminal after;
      ASSERT_TRUE(desk.open(after, "DOC.TXT"));
      ASSERT_TRUE(inEditor(after));
      ASSERT_TRUE(after.settle());
      EXPECT_FALSE(after.shows("Y/N ?"));
      ASSERT_TRUE(quit(after));
    } else {
      ASSERT_TRUE(quit(again));
    }
  }
}

// A state folder that takes nothing: one note on row 25, then editing and
// saving go on as ever.
TEST(Recovery, AStateFolderThatIsReadOnlyOrFullIsSaidOnceAndEditingGoesOn) {
  for (bool full : {false, true}) {
    SCOPED_TRACE(full ? "full" : "read-only");
    Desk desk;
    fs::create_directories(desk.state);
    if (mount("quilpen-e2e", desk.state.c_str(), "tmpfs", 0, "size=64k") != 0)
      GTEST_SKIP() << "mounting a small file system needs privileges";
    struct Unmount {
      fs::path at;
      ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{desk.state};
    std::string why;
    if (full) {
      fs::create_directories(desk.copies / "aside");
      std::ofstream out(desk.state / "FILLER", std::ios::binary);
      std::string block(512, 'f');
      while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {
      }
      why = "No space left on device";
    } else {
      ASSERT_EQ(mount(nullptr, desk.state.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
      why = "Read-only file system";
    }
    const fs::path file = desk.dir.path / "DOC.TXT";
    { std::ofstream(file, std::ios::binary) << "text\r\n"; }
    PtyTerminal t;
    ASSERT_TRUE(desk.open(t, "DOC.TXT"));
    ASSERT_TRUE(inEditor(t));
    t.send("T");
    const std::string note = "Recovery copies cannot be kept: " + why;
    ASSERT_TRUE(t.waitFor([&] { return t.shows(note); }, 4000)) << t.row(25);
    t.send("ext and more");
    ASSERT_TRUE(t.waitFor([&] { return t.row(2).find("Text and more") != std::string::npos; }));
    ASSERT_TRUE(t.waitFor([&] { return t.shows("F1 HELP"); }, 6000));
    // More changes, more waits: the note is not said again.
    for (const char* more : {" x", " y"}) {
      t.send(more);
      EXPECT_FALSE(t.waitFor([&] { return t.shows(note); }, 2500)) << t.row(25);
    }
    ASSERT_TRUE(save(t, file, "Text and more x y"));
    ASSERT_TRUE(quit(t));
    EXPECT_EQ(readAll(file), "Text and more x y\r\n");
  }
}

}  // namespace
}  // namespace qp::e2e
