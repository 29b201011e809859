// Recovery copies over the headless console: when a copy is written (and
// when nothing is), what it holds, and what a state folder that takes
// nothing shows.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <tuple>

#include "Harness.h"

namespace qp::test {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> liveCopies(const Harness& h) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(h.stateDir, ec))
    if (e.path().extension() == ".copy") out.push_back(e.path());
  return out;
}

// Typing a key every 200 ms: at every moment the copy holds everything
// typed 2 s before, and once typing stops it holds all of it within 1 s.
TEST(RecoveryCopy, KeepsUpWithSteadyTypingAndCatchesUpWithinASecondOfAPause) {
  Harness h;
  const std::string text = "abcdefghijklmnopqrstuvwxy";
  std::vector<std::pair<long long, size_t>> typedAt;  // virtual time, characters typed by then
  std::vector<std::string> failures;
  auto copyText = [&h]() -> std::string {
    auto copies = liveCopies(h);
    if (copies.empty()) return "";
    std::string all = h.readFile(copies.front());
    size_t lines = all.find("\nlines ");
    return lines == std::string::npos ? "" : all.substr(all.find('\n', lines + 1) + 1);
  };
  size_t typed = 0;
  h.probeOnF9([&] {
    const long long now = h.backend.nowMs();
    typedAt.push_back({now, ++typed});
    size_t due = 0;
    for (const auto& [at, n] : typedAt)
      if (now - at >= 2000) due = n;
    if (due > 0 && copyText().rfind(text.substr(0, due), 0) != 0)
      failures.push_back(std::to_string(now) + " ms: " + copyText());
  });
  for (char c : text) h.type(std::string(1, c) + "<F9>", 200);
  h.type("<F10>", 1000);
  bool caughtUp = false;
  h.con.keyTrap(10, [&] { caughtUp = copyText() == text + "\n"; });
  h.edit({}, "");
  EXPECT_TRUE(failures.empty()) << failures.front();
  EXPECT_TRUE(caughtUp) << copyText();
  EXPECT_EQ(typed, text.size());
}

// A document as its file holds it has no copy and asks for no wake-up; one
// changed back to it loses its copy; a save removes the copy.
TEST(RecoveryCopy, OnlyAChangedDocumentHasACopy) {
  Harness h;
  h.writeFile(h.drive('C') / "DOC.TXT", "one\r\n");
  std::vector<long long> dues;
  std::vector<size_t> copies;
  h.probeOnF9([&] {
    dues.push_back(recoveryIdle(h.p, h.backend.nowMs()));
    copies.push_back(liveCopies(h).size());
  });
  h.type("2DOC.TXT<Enter>");
  h.type("<F9>", 5000);       // loaded, untouched
  h.type("X<F9>", 10);        // changed: a copy is due
  h.type("<F9>", 2000);       // ... and written
  h.type("<Left>o<F9>", 10);  // changed back: no copy
  h.type("X<F9>", 10);
  h.type("<F9>", 2000);
  h.type("<F2>", 10);
  h.type("<F9>", 4000);  // saved
  h.run();
  ASSERT_EQ(dues.size(), 7u);
  EXPECT_EQ(dues[0], -1);
  EXPECT_EQ(copies[0], 0u);
  EXPECT_GT(dues[1], 0);
  EXPECT_EQ(copies[2], 1u);
  EXPECT_EQ(dues[3], -1);
  EXPECT_EQ(copies[3], 0u);
  EXPECT_EQ(copies[5], 1u);
  EXPECT_EQ(dues[6], -1);
  EXPECT_EQ(copies[6], 0u);
  EXPECT_EQ(h.readFile(h.drive('C') / "DOC.TXT"), "oXe\r\n");
}

// The copy names its file by its real path, links resolved, whether the
// file is there yet or not: the same file reached by another name is the
// same file to the next run.
TEST(RecoveryCopy, NamesTheFileByItsRealPath) {
  struct Case {
    const char* name;
    bool made;
  };
  for (const Case& c :
       {Case{"LINK/OLD.TXT", true}, Case{"LINK/NEW.TXT", false}, Case{"REAL/NEW.TXT", false}}) {
    SCOPED_TRACE(c.name);
    Harness h;
    fs::create_directory(h.drive('C') / "REAL");
    fs::create_directory_symlink("REAL", h.drive('C') / "LINK");
    const std::string file = fs::path(c.name).filename().string();
    if (c.made) h.writeFile(h.drive('C') / "REAL" / file, "old\r\n");
    std::string copy;
    h.probeOnF9([&] {
      auto copies = liveCopies(h);
      if (!copies.empty()) copy = h.readFile(copies.front());
    });
    h.type("x");
    h.type("<F9>", 2000);
    h.edit({"text"}, "", c.name);
    const size_t at = copy.find("\npath ");
    ASSERT_NE(at, std::string::npos) << copy;
    EXPECT_EQ(copy.substr(at + 6, copy.find('\n', at + 1) - at - 6),
              (fs::canonical(h.drive('C') / "REAL") / file).string());
  }
}

// Each copy is written over the one before last in place, so a text that
// got shorter leaves blank lines after it where the longer one ended: the
// file keeps its size, and the copy still reads back as the text it holds.
TEST(RecoveryCopy, ACopyShorterThanTheOneBeforeLastReadsBackAsItsText) {
  std::vector<std::string> taken;  // the copy's bytes at each F9
  std::vector<std::string> shown;  // the document then
  {
    Harness h;
    h.probeOnF9([&] {
      auto copies = liveCopies(h);
      taken.push_back(copies.empty() ? "" : h.readFile(copies.front()));
      std::string all;
      for (const auto& l : h.document()) all += l + "|";
      shown.push_back(all);
    });
    h.type("<End> and a good many more words after it", 10);
    h.type("<F9>", 2000);
    h.type("<End> and still more", 10);
    h.type("<F9>", 2000);
    h.type("<Up><F8><F8>", 10);
    h.type("<F9>", 2000);
    h.edit({"one line", "another line of text here", "last"}, "");
  }
  ASSERT_EQ(taken.size(), 3u);
  for (const auto& t : taken) ASSERT_FALSE(t.empty());
  EXPECT_EQ(taken[2].size(), taken[0].size());  // written over the first in place
  const std::string& last = taken[2];
  const size_t count = last.find("\nlines ");
  ASSERT_NE(count, std::string::npos);
  const size_t text = last.find('\n', count + 1) + 1;
  const size_t lines = std::stoul(last.substr(count + 7));
  size_t end = text;
  for (size_t i = 0; i < lines; ++i) end = last.find('\n', end) + 1;
  EXPECT_EQ(last.find_first_not_of('\n', end), std::string::npos) << "only blank lines after the text";
  EXPECT_GT(last.size(), end) << "the shorter text leaves blanks behind it";

  Harness again;
  const fs::path left = again.tmp.path / "left.copy";
  again.writeFile(left, last);
  std::string restored;
  again.probeOnF9([&] {
    ASSERT_TRUE(openRecoveryCopy(again.p, left.string()));
    for (const auto& l : again.document()) restored += l + "|";
  });
  again.type("<F9>");
  again.edit({}, "");
  EXPECT_EQ(restored, shown[2]);
}

TEST(RecoveryCopy, AFolderThatCannotBeMadeIsSaidOnceOnRow25) {
  Harness h;
  h.writeFile(h.stateTmp.path / "blocked", "a file where the folder should be");
  StateFolder blocked{h.stateTmp.path / "blocked" / "quilpen"};
  h.con.setStateFolder(&blocked);
  h.snapOnF10();
  h.type("x");
  h.type("<F10>", 1000);
  h.type("y", 5000);
  h.type("<F10>", 3000);
  h.edit({"one"}, "");
  ASSERT_EQ(h.shots.size(), 2u);
  EXPECT_EQ(h.shots[0].rowText(25).rfind("Recovery copies cannot be kept: Not a directory, in ", 0), 0u)
      << h.shots[0].rowText(25);
  EXPECT_EQ(h.shots[1].rowText(25), h.rowText(25));
}

// The copy keeps the margins, the view, the cursor and the typing mode as
// the document had them, and a copy taken back opens at that view with
// those margins and that mode, the cursor at the top row's left margin. A
// version a save replaced keeps the margins, its view at the top.
TEST(RecoveryCopy, KeepsTheMarginsTheViewAndTheTypingMode) {
  Harness h;
  std::string copy, cursor;
  fs::path path;
  h.probeOnF9([&] {
    auto copies = liveCopies(h);
    if (copies.empty()) return;
    path = copies.front();
    copy = h.readFile(path);
    cursor = "\ncursor " + std::to_string(h.p.topLine) + " " + std::to_string(h.p.cursorRow) + " " +
             std::to_string(h.p.cursorCol) + " -1\n";
  });
  h.type("<PgDn><Down><Down><Ins>xy");
  h.type("<F9>", 2000);
  h.editWith(numberedLines(100), "", [&h] {
    h.p.leftMargin = 11;
    h.p.rightMargin = 70;
  });
  ASSERT_FALSE(path.empty());
  EXPECT_NE(copy.find("\nmargins 11 70" + cursor + "lines 100\n"), std::string::npos) << copy << cursor;
  EXPECT_GT(h.p.topLine, 1);

  Harness back;
  ASSERT_TRUE(openRecoveryCopy(back.p, path.string()));
  EXPECT_EQ(back.p.leftMargin, 11);
  EXPECT_EQ(back.p.rightMargin, 70);
  EXPECT_EQ(back.p.topLine, h.p.topLine);
  EXPECT_EQ(back.p.insertMode, -1);
  EXPECT_EQ(back.p.cursorRow, EditTop);
  EXPECT_EQ(back.p.cursorCol, 11);
  EXPECT_EQ(back.line(h.p.currentLine), h.line(h.p.currentLine));

  h.writeFile(h.drive('C') / "OLD.TXT", "old\r\n");
  h.p.fileName = U"OLD.TXT";
  keepReplacedVersion(h.p);
  const auto kept = std::find_if(
      fs::directory_iterator(h.stateDir / "aside"), fs::directory_iterator(),
      [](const auto& e) { return e.path().filename().string().find("-v") != std::string::npos; });
  ASSERT_NE(kept, fs::directory_iterator());
  const std::string version = h.readFile(kept->path());
  EXPECT_NE(version.find("\nkept replaced\nform 0 0 1 0\nmargins 11 70\ncursor 1 2 11 0\nlines 1\nold\n"),
            std::string::npos)
      << version;
}

// A version a save replaces is kept as the loader would read it: its lines
// by the first line end's rule, its encoding, a Ctrl-Z ending the text.
TEST(ReplacedVersion, IsKeptAsTheLoaderReadsIt) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
    FileForm::Encoding encoding;
    LineEnd ends;
  } cases[] = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}, FileForm::Encoding::Cp437, LineEnd::CrLf},
      {"UTF-8, LF, a CR inside",
       "Gr\xC3\xBC\xC3\x9F"
       "e\nca\rt\n",
       {"Grüße", "ca\rt"},
       FileForm::Encoding::Utf8,
       LineEnd::Lf},
      {"code page 437", "caf\x82\rno end", {"café", "no end"}, FileForm::Encoding::Cp437, LineEnd::Cr},
      {"bad UTF-8 is 437", "\xE2\x82\n", {"Γé"}, FileForm::Encoding::Cp437, LineEnd::Lf},
      {"Ctrl-Z ends it", "kept\r\n\x1agone\r\n", {"kept"}, FileForm::Encoding::Cp437, LineEnd::CrLf},
  };
  for (const Case& c : cases) {
    Harness h;
    h.writeFile(h.drive('C') / "OLD.TXT", c.bytes);
    h.p.fileName = U"OLD.TXT";
    keepReplacedVersion(h.p);
    const std::vector<RecoveryListing> listed = listRecoveryCopies(h.state);
    ASSERT_EQ(listed.size(), 1u) << c.what;
    EXPECT_TRUE(listed[0].replaced) << c.what;
    EXPECT_EQ(listed[0].name, "OLD.TXT") << c.what;
    ASSERT_TRUE(openRecoveryCopy(h.p, listed[0].path)) << c.what;
    EXPECT_EQ(h.p.lineCount, static_cast<int>(c.lines.size())) << c.what;
    for (size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_EQ(h.line(static_cast<int>(i) + 1), c.lines[i]) << c.what;
    EXPECT_EQ(h.p.fileForm.encoding, c.encoding) << c.what;
    EXPECT_EQ(h.p.fileForm.lineEnds, c.ends) << c.what;
    EXPECT_TRUE(documentChanged(h.p)) << c.what;  // to be saved to bring it back
  }
}

// A copy as a run that ended left it: `written` orders it among the others.
std::string copyOf(const fs::path& file, long long written, const std::string& shown,
                   const std::vector<std::string>& lines) {
  std::string s = "quilpen recovery copy 1\nwritten " + std::to_string(written) + "\nshown " + shown +
                  "\nname DOC.TXT\npath " + file.string() +
                  "\nfile 0 0 0 0 0\nform 0 0 1 0\nmargins 3 77\ncursor 1 2 3 0\nlines " +
                  std::to_string(lines.size()) + "\n";
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// ---- copies that name long lines by their place in the file

const std::string kLongLine(6000, 'w');
const std::string kWithLongLine = "first\r\n" + kLongLine + "\r\nthird\r\nfourth\r\n";

// The named lines of a copy ("\=N HASH LENGTH"), by their N.
std::vector<int> namedLines(const std::string& copy) {
  std::vector<int> out;
  for (size_t at = copy.find("\n\\="); at != std::string::npos; at = copy.find("\n\\=", at + 1))
    out.push_back(std::stoi(copy.substr(at + 3)));
  return out;
}

// A file with a long line loaded, then edited: the copy names the long line
// by its place in the file while it is as the file holds it (moved by lines
// put in or taken out above it too), and writes it out once it changed or
// the file is no longer the version read. Restored, the copy is the
// document; saved, the restored document writes the bytes the same edit
// saves with no copy in between.
TEST(RecoveryCopy, NamesALongLineAsItsFileHoldsItByItsPlace) {
  struct Case {
    const char* what;
    std::string keys;
    std::vector<int> named;  // the lines of the file the copy names
  } cases[] = {
      {"typing elsewhere", "X", {2}},
      {"Enter above it", "<Enter>", {2}},
      {"a line taken out above it", "<F8>", {2}},
      {"two lines put in above it", "<End><Enter><Enter>z", {2}},
      {"typing in it", "<Down>Y", {}},
      {"the file changed by another program", "X<F9>Z", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string saved[2];  // with and without a copy taken back between
    for (const bool restore : {false, true}) {
      Harness h;
      const fs::path file = h.drive('C') / "IN.TXT";
      h.writeFile(file, kWithLongLine);
      std::string copy;
      std::vector<std::string> document, restored;
      bool opened = false;
      int probes = 0;
      h.probeOnF9([&] {
        if (++probes == 1 && c.keys.find("<F9>") != std::string::npos) {
          h.writeFile(file, "another program's\r\n" + kLongLine + "\r\n");
          return;
        }
        auto copies = liveCopies(h);
        ASSERT_EQ(copies.size(), 1u);
        copy = h.readFile(copies.front());
        if (!restore) return;
        document = h.document();
        opened = openRecoveryCopy(h.p, copies.front().string());
        restored = h.document();
      });
      h.type("2IN.TXT<Enter>");
      h.type(c.keys, 10);
      if (restore) h.type("<F9>", 2000);
      h.type("<F2>", 10);
      h.run();
      saved[restore] = h.readFile(file);
      if (!restore) continue;
      EXPECT_EQ(copy.substr(0, copy.find('\n')),
                c.named.empty() ? "quilpen recovery copy 1" : "quilpen recovery copy 2");
      EXPECT_EQ(namedLines(copy), c.named);
      if (!c.named.empty()) {
        EXPECT_LT(copy.size(), 1000u);
      } else {
        EXPECT_GT(copy.size(), kLongLine.size());
      }
      EXPECT_TRUE(opened);
      EXPECT_EQ(restored, document);
    }
    EXPECT_EQ(saved[1], saved[0]);
  }
}

// A copy that names lines of its file needs the file as it was: once the
// file changed it is never restored in part. Opening the file says so on
// row 25 (and the file loads as it is now); the copy is set aside and
// listed as one its file changed under, and opening it from the listing
// fails and leaves it there.
TEST(RecoveryCopy, ACopyNamingLinesOfAFileChangedSinceIsNotRestored) {
  Harness h;
  const fs::path file = h.drive('C') / "IN.TXT";
  h.writeFile(file, kWithLongLine);
  bool guarded = true, opened = true;
  std::string named, notice;
  std::vector<RecoveryListing> listed;
  h.probeOnF9([&] {
    auto copies = liveCopies(h);
    ASSERT_EQ(copies.size(), 1u);
    named = h.readFile(copies.front());
    // Left by a run that ended, over a file another program then changed.
    fs::copy_file(copies.front(), h.stateDir / "999-1.copy");
    h.writeFile(file, "changed\r\n" + kLongLine + "\r\n");
    guarded = openGuard(h.p);
    notice = toUtf8(h.p.loadNotice);
    listed = listRecoveryCopies(h.state);
    for (const auto& l : listed)
      if (l.fileChanged) opened = openRecoveryCopy(h.p, l.path);
  });
  h.type("2IN.TXT<Enter>");
  h.type("X", 10);
  h.type("<F9>", 2000);
  h.run();
  ASSERT_EQ(namedLines(named), std::vector<int>{2});
  EXPECT_FALSE(guarded);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(notice, "Changes kept " + listed[0].shown + " cannot be restored: IN.TXT changed since.");
  EXPECT_TRUE(listed[0].fileChanged);
  EXPECT_TRUE(listed[0].aside);
  EXPECT_FALSE(opened);
  EXPECT_EQ(h.readFile(listed[0].path), named) << "kept as it was";
  EXPECT_EQ(h.line(1), "Xirst") << "the document is left as it was";
}

// What outlasts the run is written whole, whatever becomes of the file
// after: the text a closing sets aside, and the copy a hangup keeps.
TEST(RecoveryCopy, ACopyKeptBeyondTheRunWritesEveryLine) {
  for (const bool hangup : {false, true}) {
    SCOPED_TRACE(hangup ? "a hangup" : "a closing");
    Harness h;
    h.writeFile(h.drive('C') / "IN.TXT", kWithLongLine);
    std::string live, kept;
    h.probeOnF9([&] {
      auto copies = liveCopies(h);
      ASSERT_EQ(copies.size(), 1u);
      live = h.readFile(copies.front());
      std::string why;
      if (hangup) {
        ASSERT_TRUE(keepForNextOpen(h.p, why)) << why;
        kept = h.readFile(liveCopies(h).front());
        return;
      }
      documentClosing(h.p);
      for (const auto& l : listRecoveryCopies(h.state)) kept = h.readFile(l.path);
    });
    h.type("2IN.TXT<Enter>");
    h.type("X", 10);
    h.type("<F9>", 2000);
    h.run();
    EXPECT_EQ(namedLines(live), std::vector<int>{2});
    EXPECT_EQ(kept.substr(0, kept.find('\n')), "quilpen recovery copy 1");
    EXPECT_NE(kept.find("\n" + kLongLine + "\n"), std::string::npos);
  }
}

// Opening a file offers the newest of its copies that reads whole, found by
// the copies' headers: a newer one cut short is passed over and stays to be
// listed as damaged, an older whole one is set aside, and copies of other
// files and those set aside are never offered.
TEST(RecoveryCopy, OpeningOffersTheNewestWholeCopyOfTheFile) {
  Harness h;
  h.writeFile(h.drive('C') / "DOC.TXT", "on disk\r\n");
  const fs::path file = fs::canonical(h.drive('C') / "DOC.TXT");
  ASSERT_EQ(h.state.prepare(), "");
  const std::string cut = copyOf(file, 500, "12:05 on 01-04-2027", {"newest", "cut short"});
  h.writeFile(h.stateDir / "500-1.copy", cut.substr(0, cut.size() - 10));
  h.writeFile(h.stateDir / "400-1.copy", copyOf(file, 400, "12:04 on 01-04-2027", {"whole", "text"}));
  h.writeFile(h.stateDir / "300-1.copy", copyOf(file, 300, "12:03 on 01-04-2027", {"older"}));
  h.writeFile(h.stateDir / "600-1.copy",
              copyOf(h.drive('C') / "OTHER.TXT", 600, "12:06 on 01-04-2027", {"x"}));
  h.writeFile(h.stateDir / "aside" / "700-1.copy", copyOf(file, 700, "12:07 on 01-04-2027", {"aside"}));
  h.snapOnF10();
  h.type("2DOC.TXT<Enter><F10>y");
  h.run();
  ASSERT_EQ(h.shots.size(), 1u);
  const std::string asked = h.shots[0].rows[25];
  EXPECT_NE(asked.find("kept 12:04 on 01-04-2027. Restore them Y/N ?"), std::string::npos) << asked;
  EXPECT_EQ(h.p.lineCount, 2);
  EXPECT_EQ(h.line(1), "whole");
  EXPECT_EQ(h.line(2), "text");
  EXPECT_TRUE(fs::exists(h.stateDir / "500-1.copy"));
  EXPECT_TRUE(fs::exists(h.stateDir / "aside" / "300-1.copy"));
  EXPECT_TRUE(fs::exists(h.stateDir / "600-1.copy"));
  EXPECT_TRUE(fs::exists(h.stateDir / "aside" / "700-1.copy"));
  std::vector<std::string> damaged;
  for (const auto& l : listRecoveryCopies(h.state))
    if (l.damaged) damaged.push_back(fs::path(l.path).filename().string());
  EXPECT_EQ(damaged, std::vector<std::string>{"500-1.copy"});
}

// Texts dropped and versions a save replaced count together against the
// folder's 50 MB: whichever adds one, the oldest set aside go first, of
// either kind, and the one just set aside stays.
TEST(SetAside, TextsAndVersionsTogetherStayWithinFiftyMegabytes) {
  struct Case {
    const char* what;
    bool replace;  // a save replacing a file, else a changed document dropped
  } cases[] = {{"a text dropped", false}, {"a version replaced", true}};
  for (const Case& c : cases) {
    Harness h;
    ASSERT_EQ(h.state.prepare(), "");
    const fs::path aside = h.stateDir / "aside";
    // Sparse: their sizes count, and they take no room on the disk.
    const std::tuple<const char*, long long, long long> before[] = {
        {"100-1.copy", 20, 5}, {"100-v1.copy", 20, 4}, {"100-2.copy", 14, 3}};
    for (const auto& [name, mb, days] : before) {
      std::ofstream(aside / name).put('x');
      fs::resize_file(aside / name, static_cast<uintmax_t>(mb) << 20);
      const timespec when{static_cast<std::time_t>(std::time(nullptr) - days * 24 * 3600), 0};
      const timespec times[2] = {when, when};
      ASSERT_EQ(::utimensat(AT_FDCWD, (aside / name).c_str(), times, 0), 0);
    }
    if (c.replace) {
      h.writeFile(h.drive('C') / "OLD.TXT", "old\r\n");
      h.p.fileName = U"OLD.TXT";
      keepReplacedVersion(h.p);
    } else {
      h.edit({"text"}, "x");
      documentClosing(h.p);
    }
    std::vector<std::string> left;
    uintmax_t total = 0;
    for (const auto& e : fs::directory_iterator(aside)) {
      left.push_back(e.path().filename().string());
      total += e.file_size();
    }
    std::sort(left.begin(), left.end());
    ASSERT_EQ(left.size(), 3u) << c.what;
    EXPECT_EQ(left[0], "100-2.copy") << c.what;
    EXPECT_EQ(left[1], "100-v1.copy") << c.what;
    EXPECT_EQ(left[2].rfind(h.state.session() + (c.replace ? "-v1.copy" : "-1.copy"), 0), 0u) << left[2];
    EXPECT_LE(total, 50u << 20) << c.what;
  }
}

}  // namespace
}  // namespace qp::test
