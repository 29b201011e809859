// Saves that leave nothing behind and refuse nothing the system allows:
// a writer killed part-way, the longest names, a folder the user may not
// write to, links of both kinds, and drive names that try to climb out.
#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Harness.h"

namespace qp::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> filesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// F2 from the editor with `lines` as the document, saved as `name`; a picture
// of row 25 is taken whenever a message waits.
std::vector<std::string> saveFrom(Harness& h, const std::vector<std::string>& lines,
                                  const std::string& name) {
  std::vector<std::string> row25;
  h.backend.onPresent = [&row25](const Screen& s) {
    std::string r;
    for (int c = 1; c <= 80; ++c) r += static_cast<char>(s.at(25, c).ch);
    while (!r.empty() && r.back() == ' ') r.pop_back();
    row25.push_back(r);
  };
  h.runFrom([&h, lines, name] {
    h.setDocument(lines);
    h.p.fileName = fromUtf8(name);
    h.p.activity = ActEditor;
    saveFile(h.p);
  });
  h.backend.onPresent = nullptr;
  return row25;
}

bool showed(const std::vector<std::string>& row25, const std::string& message) {
  return std::find(row25.begin(), row25.end(), message) != row25.end();
}

ino_t inode(const fs::path& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// ---- a writer killed part-way

// A save of a large document killed with SIGKILL half-way: the old file is
// whole, and once the name is saved again nothing but the file is left. An
// unnamed file leaves nothing even before that; a named temporary (where the
// system keeps no unnamed files) is swept by the next save.
TEST(FilesSaveSafety, AWriterKilledPartWayLeavesNoTemporaryOnceSavedAgain) {
  for (bool named : {false, true}) {
    Harness h;
    h.disk.namedTemporaries = named;
    const fs::path dir = h.drive('C');
    h.writeFile(dir / "BIG.TXT", "old\r\n");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      if (h.disk.openOutput("BIG.TXT") != 0) _exit(1);
      const std::string line(1000, 'x');
      for (int i = 1;; ++i) {
        if (h.disk.writeLine(line) != 0) _exit(2);
        if (i == 20000 && ::write(ready[1], "w", 1) != 1) _exit(3);  // 20 MB on its way
        if (i >= 40000) pause();
      }
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1) << "the child saves";
    ::close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(h.readFile(dir / "BIG.TXT"), "old\r\n") << named;
    EXPECT_EQ(filesIn(dir).size(), named ? 2u : 1u) << named << ": what the killed writer left";

    saveFrom(h, {"new"}, "BIG.TXT");
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"BIG.TXT"}) << named;
    EXPECT_EQ(h.readFile(dir / "BIG.TXT"), "new\r\n") << named;
  }
}

// The sweep takes only temporaries of the name being saved whose writer is
// gone: one that another save is still writing stays, and so do other files.
TEST(FilesSaveSafety, TheSweepTakesOnlyTheTemporariesOfAWriterThatIsGone) {
  Harness h;
  const fs::path dir = h.drive('C');
  h.writeFile(dir / ".DOC.TXT.qp-Ab12Cd", "left by a writer long gone");
  h.writeFile(dir / ".OTHER.TXT.qp-Ab12Cd", "another name's");
  h.writeFile(dir / ".DOC.TXT.qp-toolong", "not of this pattern");
  h.writeFile(dir / "DOC.TXT.qp-Ab12Cd", "not hidden");
  auto has = [](const std::vector<std::string>& names, const std::string& n) {
    return std::find(names.begin(), names.end(), n) != names.end();
  };
  // Another save of the name is under way (it sweeps the one long gone).
  Disk other(drivesIn(h.tmp.path));
  other.namedTemporaries = true;
  ASSERT_EQ(other.openOutput("DOC.TXT"), 0);
  ASSERT_EQ(other.writeLine("the other save"), 0);
  auto during = filesIn(dir);
  EXPECT_FALSE(has(during, ".DOC.TXT.qp-Ab12Cd"));
  ASSERT_EQ(during.size(), 4u);

  // This save leaves the other's temporary alone and adds its own.
  h.disk.namedTemporaries = true;
  ASSERT_EQ(h.disk.openOutput("DOC.TXT"), 0);
  auto swept = filesIn(dir);
  EXPECT_EQ(swept.size(), 5u);
  for (const auto& n : during) EXPECT_TRUE(has(swept, n)) << n;
  ASSERT_EQ(h.disk.writeLine("this save"), 0);
  ASSERT_EQ(h.disk.close(), 0);
  ASSERT_EQ(other.close(), 0) << "the other save was left to finish";
  EXPECT_EQ(h.readFile(dir / "DOC.TXT"), "the other save\r\n");
  EXPECT_EQ(filesIn(dir), (std::vector<std::string>{".DOC.TXT.qp-toolong", ".OTHER.TXT.qp-Ab12Cd", "DOC.TXT",
                                                    "DOC.TXT.qp-Ab12Cd"}));
}

// ---- names

// Every name the file system takes can be saved, over an existing file too,
// whichever way the new text waits for its close.
TEST(FilesSaveSafety, NamesUpToTheLongestTheSystemTakesSave) {
  for (bool named : {false, true}) {
    for (size_t length : {245u, 250u, 254u, 255u}) {
      Harness h;
      h.disk.namedTemporaries = named;
      const std::string name = std::string(length - 4, 'n') + ".TXT";
      saveFrom(h, {"first"}, name);
      EXPECT_EQ(h.readFile(h.drive('C') / name), "first\r\n") << length << " " << named;
      saveFrom(h, {"second"}, name);
      EXPECT_EQ(h.readFile(h.drive('C') / name), "second\r\n") << length << " " << named;
      EXPECT_EQ(filesIn(h.drive('C')), std::vector<std::string>{name}) << length << " " << named;
    }
  }
}

// A drive's name never reaches above the drive's folder; a host path typed
// as such goes where it says.
TEST(FilesSaveSafety, ADriveNameNeverClimbsOutOfItsFolder) {
  Harness h;
  fs::create_directories(h.drive('C') / "DOCS");
  struct Case {
    std::string typed;
    int error;
    fs::path lands;  // where the file is written when there is no error
  } cases[] = {
      {"C:..\\X.TXT", err::PathNotFound, {}},
      {"C:\\..\\X.TXT", err::PathNotFound, {}},
      {"A:DOCS\\..\\..\\X.TXT", err::PathNotFound, {}},
      {"C:DOCS\\..\\X.TXT", 0, h.drive('C') / "X.TXT"},
      {"C:\\DOCS\\.\\Y.TXT", 0, h.drive('C') / "DOCS" / "Y.TXT"},
      {"..\\HOST.TXT", 0, h.tmp.path / "HOST.TXT"},
      {(h.tmp.path / "ABS.TXT").string(), 0, h.tmp.path / "ABS.TXT"},
  };
  for (const Case& c : cases) {
    auto row25 = saveFrom(h, {"text"}, c.typed);
    if (c.error) {
      EXPECT_TRUE(showed(row25, "     Not saved.  Path not found: " + c.typed)) << c.typed;
    } else {
      EXPECT_EQ(h.readFile(c.lands), "text\r\n") << c.typed;
    }
  }
  EXPECT_EQ(filesIn(h.tmp.path), (std::vector<std::string>{"A", "ABS.TXT", "B", "C", "HOST.TXT"}))
      << "nothing else beside the drives";
}

// ---- links

TEST(FilesSaveSafety, ADanglingLinkGetsItsFileAndStaysALink) {
  Harness h;
  const fs::path dir = h.drive('C');
  fs::create_symlink("NOTES/TODAY.TXT", dir / "TODAY.TXT");  // relative, to a folder that is there
  fs::create_directories(dir / "NOTES");
  saveFrom(h, {"through the link"}, "TODAY.TXT");
  EXPECT_TRUE(fs::is_symlink(dir / "TODAY.TXT"));
  EXPECT_EQ(h.readFile(dir / "NOTES" / "TODAY.TXT"), "through the link\r\n");
  EXPECT_EQ(filesIn(dir / "NOTES"), std::vector<std::string>{"TODAY.TXT"});
  // Saved again, it goes on writing the same file.
  saveFrom(h, {"again"}, "TODAY.TXT");
  EXPECT_TRUE(fs::is_symlink(dir / "TODAY.TXT"));
  EXPECT_EQ(h.readFile(dir / "NOTES" / "TODAY.TXT"), "again\r\n");
}

// A link that leads round in a circle, or into a folder that is not there,
// cannot be saved through; it is said, and the links stay as they were.
TEST(FilesSaveSafety, ALinkThatLeadsNowhereIsSaidAndLeftAlone) {
  Harness h;
  const fs::path dir = h.drive('C');
  fs::create_symlink("LOOP2.TXT", dir / "LOOP1.TXT");
  fs::create_symlink("LOOP1.TXT", dir / "LOOP2.TXT");
  fs::create_symlink("SELF.TXT", dir / "SELF.TXT");
  fs::create_symlink("NOFOLDER/X.TXT", dir / "AWAY.TXT");
  for (const std::string name : {"LOOP1.TXT", "SELF.TXT", "AWAY.TXT"}) {
    auto row25 = saveFrom(h, {"text"}, name);
    EXPECT_TRUE(showed(row25, "     Not saved.  Path not found: " + name)) << name;
    EXPECT_FALSE(h.con.channelOpen());
  }
  EXPECT_EQ(fs::read_symlink(dir / "LOOP1.TXT"), "LOOP2.TXT");
  EXPECT_EQ(fs::read_symlink(dir / "SELF.TXT"), "SELF.TXT");
  EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"AWAY.TXT", "LOOP1.TXT", "LOOP2.TXT", "SELF.TXT"}));
  // Loading through the loop says the same.
  EXPECT_EQ(h.disk.openInput("LOOP1.TXT"), err::PathNotFound);
}

// A file with two names is written in place: both names see the new text.
TEST(FilesSaveSafety, AFileWithTwoNamesIsWrittenInPlace) {
  Harness h;
  const fs::path a = h.drive('A') / "MINE.TXT", b = h.drive('B') / "SHARED.TXT";
  h.writeFile(a, "the old text, longer than the new one\r\n");
  chmod(a.c_str(), 0640);
  fs::create_hard_link(a, b);
  const ino_t before = inode(a);
  saveFrom(h, {"new"}, "B:SHARED.TXT");
  EXPECT_EQ(h.readFile(a), "new\r\n");
  EXPECT_EQ(h.readFile(b), "new\r\n");
  EXPECT_EQ(inode(a), before);
  EXPECT_EQ(inode(b), before);
  EXPECT_EQ(fs::hard_link_count(a), 2u);
  EXPECT_EQ(fs::status(a).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(filesIn(h.drive('B')), std::vector<std::string>{"SHARED.TXT"});
}

// In place on a disk with no room: the room is asked for before the old
// text is touched, so a full disk leaves it whole and says so.
TEST(FilesSaveSafety, InPlaceOnAFullDiskLeavesTheOldText) {
  Harness h;
  const fs::path dir = h.drive('A');
  struct Mounted {
    fs::path at;
    bool ok;
    explicit Mounted(const fs::path& d)
        : at(d), ok(mount("quilpen-test", d.c_str(), "tmpfs", 0, "size=64k") == 0) {}
    ~Mounted() {
      if (ok) umount2(at.c_str(), MNT_DETACH);
    }
  } disk(dir);
  if (!disk.ok) GTEST_SKIP() << "mounting a small file system needs privileges";
  const std::string old = "the old text\r\n";
  h.writeFile(dir / "DOC.TXT", old);
  fs::create_hard_link(dir / "DOC.TXT", dir / "LINK.TXT");
  {
    std::ofstream fill(dir / "FILLER", std::ios::binary);
    std::string block(512, 'f');
    while (fill.write(block.data(), block.size()) && fill.flush()) {
    }
  }
  auto row25 = saveFrom(h, std::vector<std::string>(300, std::string(70, 'z')), "A:DOC.TXT");
  EXPECT_TRUE(showed(row25, "          Disk Not Ready, or Disk Full.  Press any key, and try again!"));
  EXPECT_EQ(h.readFile(dir / "DOC.TXT"), old);
  EXPECT_EQ(h.readFile(dir / "LINK.TXT"), old);
  EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"DOC.TXT", "FILLER", "LINK.TXT"}));
}

// ---- a folder the user may not write to

// Runs `body` in a child process as a user without privileges (nobody when
// this is root, this user otherwise) and returns its exit status.
int asUnprivileged(const std::function<int()>& body) {
  pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
    _exit(body());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file the user may write, in a folder the user may not: it cannot be
// replaced, so it is written where it stands. A new file there is refused.
TEST(FilesSaveSafety, AWritableFileInAFolderTheUserMayNotWriteToIsWrittenInPlace) {
  Harness h;
  const fs::path dir = h.drive('C');
  h.writeFile(dir / "DOC.TXT", "the old text\r\n");
  chmod(h.tmp.path.c_str(), 0755);
  if (geteuid() == 0) {
    ASSERT_EQ(chown((dir / "DOC.TXT").c_str(), 65534, 65534), 0);
  } else {
    chmod(dir.c_str(), 0555);
  }
  const ino_t before = inode(dir / "DOC.TXT");
  const fs::path folder = dir;
  int status = asUnprivileged([&h, folder] {
    if (access(folder.c_str(), W_OK) == 0) return 98;  // this user may write there after all
    saveFrom(h, {"the new text"}, "DOC.TXT");
    if (h.con.channelOpen()) return 1;
    if (h.disk.openOutput("NEW.TXT") != err::PermissionDenied) return 2;
    return 0;
  });
  chmod(dir.c_str(), 0755);
  if (status == 98 || status == 99) GTEST_SKIP() << "no user without the right to write that folder";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(h.readFile(dir / "DOC.TXT"), "the new text\r\n");
  EXPECT_EQ(inode(dir / "DOC.TXT"), before);
  EXPECT_EQ(filesIn(dir), std::vector<std::string>{"DOC.TXT"});
}

// In a folder with the sticky bit, as /tmp has, only a file's owner may
// replace it: another's file that the user may write is written in place.
TEST(FilesSaveSafety, AnothersWritableFileInAStickyFolderIsWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs a second user to own the file";
  Harness h;
  const fs::path dir = h.drive('C');
  h.writeFile(dir / "SHARED.TXT", "the old text\r\n");
  chmod(h.tmp.path.c_str(), 0755);
  chmod(dir.c_str(), 01777);
  chmod((dir / "SHARED.TXT").c_str(), 0666);
  const ino_t before = inode(dir / "SHARED.TXT");
  int status = asUnprivileged([&h] {
    saveFrom(h, {"the new text"}, "SHARED.TXT");
    return h.con.channelOpen() ? 1 : 0;
  });
  chmod(dir.c_str(), 0755);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(h.readFile(dir / "SHARED.TXT"), "the new text\r\n");
  EXPECT_EQ(inode(dir / "SHARED.TXT"), before);
  EXPECT_EQ(filesIn(dir), std::vector<std::string>{"SHARED.TXT"});
}

// A file the user may write in a folder the user may write too, without the
// sticky bit: a new file in its place would belong to this user, so where
// the owner or the group cannot be kept the file is written where it stands.
// The user's own file is replaced as ever, its owner and group kept.
TEST(FilesSaveSafety, ASaveKeepsTheOwnerAndGroupOfAnothersFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make the files of another user and to become nobody";
  struct Case {
    const char* what;
    uid_t owner;
    gid_t group;
    bool inPlace;
  } cases[] = {
      {"root:root", 0, 0, true},
      {"nobody:root, a group nobody is not in", 65534, 0, true},
      {"nobody:nogroup, nobody's own", 65534, 65534, false},
  };
  for (const Case& c : cases) {
    Harness h;
    const fs::path dir = h.drive('C');
    const fs::path file = dir / "DOC.TXT";
    h.writeFile(file, "the old text\r\n");
    chmod(h.tmp.path.c_str(), 0755);
    chmod(dir.c_str(), 0777);
    ASSERT_EQ(chown(file.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(file.c_str(), 0666), 0);
    const ino_t before = inode(file);
    int status = asUnprivileged([&h] {
      if (geteuid() != 65534) return 98;
      saveFrom(h, {"the new text"}, "DOC.TXT");
      return h.con.channelOpen() ? 1 : 0;
    });
    chmod(dir.c_str(), 0755);
    ASSERT_EQ(status, 0) << c.what;
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.owner) << c.what;
    EXPECT_EQ(st.st_gid, c.group) << c.what;
    EXPECT_EQ(st.st_mode & 07777, 0666u) << c.what;
    EXPECT_EQ(h.readFile(file), "the new text\r\n") << c.what;
    EXPECT_EQ(inode(file) == before, c.inPlace) << c.what;
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"DOC.TXT"}) << c.what;
  }
}

// A file the user may not write stays as it is, though its folder would let
// the user replace it.
TEST(FilesSaveSafety, AFileTheUserMayNotWriteIsLeftAsItIs) {
  Harness h;
  const fs::path dir = h.drive('C');
  h.writeFile(dir / "RO.TXT", "keep\r\n");
  chmod(h.tmp.path.c_str(), 0755);
  chmod(dir.c_str(), 0777);
  chmod((dir / "RO.TXT").c_str(), 0444);
  const fs::path file = dir / "RO.TXT";
  int status = asUnprivileged([&h, file] {
    if (access(file.c_str(), W_OK) == 0) return 98;  // this user may write it after all
    auto row25 = saveFrom(h, {"new"}, "RO.TXT");
    return showed(row25, "     Not saved.  Permission denied: RO.TXT") ? 0 : 1;
  });
  chmod(dir.c_str(), 0755);
  if (status == 98 || status == 99) GTEST_SKIP() << "no user without the right to write that file";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(h.readFile(file), "keep\r\n");
  EXPECT_EQ(filesIn(dir), std::vector<std::string>{"RO.TXT"});
}

}  // namespace
}  // namespace qp::test
