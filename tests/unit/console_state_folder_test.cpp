// The state folder's listings, as the recovery scan at start-up uses them:
// which entries count as copies, which ended runs' locks the sweep takes,
// and which set-aside texts have expired.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <tuple>

#include "Harness.h"
#include "console/devices/StateFolder.h"

namespace qp::test {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& p) { std::ofstream(p) << "x"; }

void ageBy(const fs::path& p, long long seconds) {
  const timespec when{static_cast<std::time_t>(std::time(nullptr) - seconds), 0};
  const timespec times[2] = {when, when};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

std::vector<std::string> listed(const StateFolder& sf) {
  std::vector<std::string> out;
  for (const auto& e : sf.copies()) out.push_back((e.aside ? "aside/" : "") + e.path.filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(StateFolderListing, CopiesAreTheRegularFilesNamedDotCopyHereAndAside) {
  TempDir tmp;
  StateFolder sf(tmp.path / "quilpen");
  EXPECT_TRUE(sf.copies().empty());  // no folder yet: nothing, and no failure
  ASSERT_EQ(sf.prepare(), "");
  const fs::path dir = sf.folder();
  touch(dir / "1-1.copy");
  touch(dir / ".copy");  // a hidden file, not a copy
  touch(dir / "1-2.copy.tmp");
  touch(dir / "notes.txt");
  fs::create_directory(dir / "folder.copy");
  touch(tmp.path / "elsewhere");
  fs::create_symlink(tmp.path / "elsewhere", dir / "link.copy");  // followed: a regular file
  fs::create_symlink(tmp.path / "nothing", dir / "dangling.copy");
  touch(sf.asideFolder() / "2-1.copy");
  touch(sf.asideFolder() / "2-1.txt");
  EXPECT_EQ(listed(sf), (std::vector<std::string>{"1-1.copy", "aside/2-1.copy", "link.copy"}));
  for (const auto& e : sf.copies()) EXPECT_TRUE(fs::exists(e.path)) << e.path;
}

TEST(StateFolderListing, TheSweepTakesOnlyTheLocksOfEndedRunsWithNothingToOffer) {
  TempDir tmp;
  StateFolder sf(tmp.path / "quilpen");
  ASSERT_TRUE(sf.holdRun());
  const fs::path dir = sf.folder();
  const fs::path mine = dir / ("run-" + sf.session() + ".lock");
  ASSERT_TRUE(fs::exists(mine));
  touch(dir / "run-100-1.lock");  // ended, no copy: goes
  touch(dir / "run-200-2.lock");  // ended, its copy still to be offered: stays
  touch(dir / "200-2-1.copy");
  touch(dir / "run-300-3.lock");  // ended, its copy set aside (never offered): goes
  touch(sf.asideFolder() / "300-3-1.copy");
  touch(dir / "run-400-4.lock");  // still running (held): stays
  const int held = ::open((dir / "run-400-4.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  touch(dir / "run-500-5.txt");     // not a lock
  touch(dir / "file-0123.lock");    // a file's lock that nobody holds (its run was killed): goes
  touch(dir / "file-4567-8.lock");  // a file's lock held by a run: stays
  const int fileHeld = ::open((dir / "file-4567-8.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fileHeld, 0);
  ASSERT_EQ(::flock(fileHeld, LOCK_EX | LOCK_NB), 0);

  sf.sweepEndedRuns();
  EXPECT_FALSE(fs::exists(dir / "run-100-1.lock"));
  EXPECT_TRUE(fs::exists(dir / "run-200-2.lock"));
  EXPECT_FALSE(fs::exists(dir / "run-300-3.lock"));
  EXPECT_TRUE(fs::exists(dir / "run-400-4.lock"));
  EXPECT_TRUE(fs::exists(dir / "run-500-5.txt"));
  EXPECT_FALSE(fs::exists(dir / "file-0123.lock"));
  EXPECT_TRUE(fs::exists(dir / "file-4567-8.lock"));
  EXPECT_TRUE(fs::exists(mine));
  ::close(held);
  ::close(fileHeld);
}

// A file written whole changes places with its temporary, which keeps the
// text before it until the next write goes over that in place, at the same
// size where it is shorter (blank lines after it), cut where it is much
// shorter. Removing the file removes its temporary too.
TEST(StateFolderWriting, EachWriteSwapsWithTheTemporaryHoldingTheTextBefore) {
  TempDir tmp;
  StateFolder sf(tmp.path / "quilpen");
  const fs::path file = sf.folder() / "1-1.copy", temp = sf.folder() / "1-1.copy.tmp";
  const std::string first = "first text\n", big(100 * 1024, 'b');
  auto blanked = [](std::string text, size_t size) { return text + std::string(size - text.size(), '\n'); };
  struct Step {
    std::string text, file, temp;
  };
  const std::vector<Step> steps = {
      {first, first, ""},
      {"second, longer text\n", "second, longer text\n", first},
      {"third\n", blanked("third\n", first.size()), "second, longer text\n"},  // over the first
      {big, big, blanked("third\n", first.size())},
      {"fifth\n", blanked("fifth\n", first.size()), big},
      {"sixth\n", "sixth\n", blanked("fifth\n", first.size())},  // over the big one: cut, not blanked
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("write " + std::to_string(i + 1));
    ASSERT_EQ(sf.writeWhole("1-1.copy", steps[i].text), "");
    std::string got;
    ASSERT_TRUE(StateFolder::read(file, got));
    EXPECT_EQ(got, steps[i].file);
    std::string before;
    EXPECT_EQ(StateFolder::read(temp, before), !steps[i].temp.empty());
    EXPECT_EQ(before, steps[i].temp);
  }
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  sf.remove("1-1.copy");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(fs::exists(temp));
}

TEST(StateFolderListing, TheSweepTakesTheTemporariesOfEndedRunsOnly) {
  TempDir tmp;
  StateFolder sf(tmp.path / "quilpen");
  ASSERT_TRUE(sf.holdRun());
  const fs::path dir = sf.folder();
  touch(dir / "100-1.copy");
  touch(dir / "100-1.copy.tmp");    // its run ended: goes, the copy stays to be offered
  touch(dir / "400-4-1.copy.tmp");  // its run is still going: stays
  touch(dir / "run-400-4.lock");
  const int held = ::open((dir / "run-400-4.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  sf.sweepEndedRuns();
  EXPECT_TRUE(fs::exists(dir / "100-1.copy"));
  EXPECT_FALSE(fs::exists(dir / "100-1.copy.tmp"));
  EXPECT_TRUE(fs::exists(dir / "400-4-1.copy.tmp"));
  ::close(held);
}

TEST(StateFolderListing, ExpiringTheAsideFolderDropsOnlyOldFiles) {
  TempDir tmp;
  StateFolder sf(tmp.path / "quilpen");
  ASSERT_EQ(sf.prepare(), "");
  const fs::path aside = sf.asideFolder();
  const long long week = 7 * 24 * 3600;
  touch(aside / "old.copy");
  ageBy(aside / "old.copy", week + 3600);
  touch(aside / "recent.copy");
  ageBy(aside / "recent.copy", week - 3600);
  fs::create_directory(aside / "old-folder");
  ageBy(aside / "old-folder", week + 3600);
  touch(sf.folder() / "live.copy");
  ageBy(sf.folder() / "live.copy", week + 3600);  // not aside: never expires

  sf.expireAside(week);
  EXPECT_FALSE(fs::exists(aside / "old.copy"));
  EXPECT_TRUE(fs::exists(aside / "recent.copy"));
  EXPECT_TRUE(fs::exists(aside / "old-folder"));
  EXPECT_TRUE(fs::exists(sf.folder() / "live.copy"));
}

// The versions kept together stay within their bytes: the oldest set aside
// go first, and what the limit does not count (dropped texts) stays.
TEST(StateFolderListing, LimitingTheKeptVersionsDropsTheOldestFirst) {
  struct Case {
    long long maxBytes;
    std::vector<std::string> left;
  } cases[] = {
      {100, {"run-1.copy", "run-v1.copy", "run-v2.copy", "run-v3.copy"}},
      {70, {"run-1.copy", "run-v2.copy", "run-v3.copy"}},
      {40, {"run-1.copy", "run-v3.copy"}},
      {10, {"run-1.copy"}},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    StateFolder sf(tmp.path / "quilpen");
    ASSERT_EQ(sf.prepare(), "");
    const fs::path aside = sf.asideFolder();
    // Bytes and days since each was set aside.
    const std::tuple<const char*, size_t, long long> files[] = {
        {"run-v1.copy", 40, 3}, {"run-v2.copy", 30, 2}, {"run-v3.copy", 20, 1}, {"run-1.copy", 500, 9}};
    for (const auto& [name, bytes, days] : files) {
      std::ofstream(aside / name) << std::string(bytes, 'x');
      ageBy(aside / name, days * 24 * 3600);
    }
    sf.limitAside([](const std::string& name) { return name.find("-v") != std::string::npos; }, c.maxBytes);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(aside)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.left) << c.maxBytes;
  }
}

// One reader over file after file gives each file's lines as a split at LF
// would, whatever falls at a block's edge: lines ending just before, on and
// after it, a line longer than a block, a last line with no LF, CRs kept.
TEST(StateFolderLineReader, GivesEachLineWhateverFallsAtABlocksEdge) {
  const size_t block = 16 * 1024;
  std::string manyShort;
  for (int i = 0; i < 5000; ++i) manyShort += "line " + std::to_string(i) + "\n";
  const std::string cases[] = {
      "",
      "one",
      "one\n",
      "\n\n\n",
      "one\r\ntwo\rthree\n",
      std::string(block - 1, 'a') + "\nb\n",
      std::string(block, 'a') + "\nb",
      std::string(block + 1, 'a') + "\n\nb\n",
      "x\n" + std::string(5 * block + 7, 'L') + "\ny\n",
      manyShort,
      "short\n",  // after the long ones, in the same reader
  };
  TempDir tmp;
  StateFolder::LineReader in;
  for (size_t k = 0; k < std::size(cases); ++k) {
    const std::string& text = cases[k];
    const fs::path file = tmp.path / ("f" + std::to_string(k));
    std::ofstream(file, std::ios::binary) << text;
    std::vector<std::string> want;
    for (size_t at = 0; at < text.size();) {
      const size_t nl = text.find('\n', at);
      want.push_back(text.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
      at = nl == std::string::npos ? text.size() : nl + 1;
    }
    ASSERT_TRUE(in.open(file)) << k;
    std::vector<std::string> got;
    std::string_view line;
    while (in.next(line)) got.emplace_back(line);
    EXPECT_EQ(got, want) << "case " << k;
    EXPECT_FALSE(in.next(line)) << k;  // and stays at the end
  }
  EXPECT_FALSE(in.open(tmp.path / "missing"));
  std::string_view line;
  EXPECT_FALSE(in.next(line));
  ASSERT_TRUE(in.open(tmp.path));  // a folder opens, and reads as nothing
  EXPECT_FALSE(in.next(line));
}

// The limit never drops the copy just set aside, even where it alone takes
// more than the limit; the others go oldest first as before.
TEST(StateFolderListing, LimitingTheSetAsideKeepsTheOneJustSetAside) {
  struct Case {
    long long maxBytes;
    const char* keep;
    std::vector<std::string> left;
  } cases[] = {
      {100, "new.copy", {"mid.copy", "new.copy", "old.copy"}},
      {70, "new.copy", {"mid.copy", "new.copy"}},
      {40, "new.copy", {"new.copy"}},
      {10, "new.copy", {"new.copy"}},
      {10, "old.copy", {"old.copy"}},  // kept though it is the oldest
      {10, "", {}},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    StateFolder sf(tmp.path / "quilpen");
    ASSERT_EQ(sf.prepare(), "");
    const fs::path aside = sf.asideFolder();
    const std::tuple<const char*, size_t, long long> files[] = {
        {"old.copy", 30, 3}, {"mid.copy", 20, 2}, {"new.copy", 45, 0}};
    for (const auto& [name, bytes, days] : files) {
      std::ofstream(aside / name) << std::string(bytes, 'x');
      ageBy(aside / name, days * 24 * 3600);
    }
    sf.limitAside([](const std::string&) { return true; }, c.maxBytes, c.keep);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(aside)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.left) << c.maxBytes << " " << c.keep;
  }
}

}  // namespace
}  // namespace qp::test
