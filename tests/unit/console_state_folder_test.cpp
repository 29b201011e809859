// The state folder's listings, as the recovery scan at start-up uses them:
// which entries count as copies, which ended runs' locks the sweep takes,
// and which set-aside texts have expired.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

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
  touch(dir / "run-500-5.txt");   // not a lock
  touch(dir / "file-0123.lock");  // a file's lock, not a run's

  sf.sweepEndedRuns();
  EXPECT_FALSE(fs::exists(dir / "run-100-1.lock"));
  EXPECT_TRUE(fs::exists(dir / "run-200-2.lock"));
  EXPECT_FALSE(fs::exists(dir / "run-300-3.lock"));
  EXPECT_TRUE(fs::exists(dir / "run-400-4.lock"));
  EXPECT_TRUE(fs::exists(dir / "run-500-5.txt"));
  EXPECT_TRUE(fs::exists(dir / "file-0123.lock"));
  EXPECT_TRUE(fs::exists(mine));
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

}  // namespace
}  // namespace qp::test
