// The emergency copy written when the terminal hangs up or the program is
// told to stop.
#include <sys/stat.h>
#include <unistd.h>

#include "Harness.h"

namespace qp::test {
namespace {

namespace fs = std::filesystem;

// The fixture sets the text and the file name directly in the program's state, without loading
// anything. A test that needs the document's file on disk must write it itself, and then calls
// emergencySave(h.p) and checks the path it returns.
struct EmergencySave : ::testing::Test {
  Harness h;
  void document(const std::vector<std::string>& lines, const std::string& name) {
    h.setDocument(lines);
    h.p.fileName = fromUtf8(name);
  }
};

TEST_F(EmergencySave, WritesTheDocumentBesideItsFileInTheFileFormat) {
  document({"Dear Sir,", "", "  caf\xC3\xA9 ═ ok   "}, "LETTER.TXT");
  std::string path = emergencySave(h.p);
  // The suffix goes after the whole name, extension included: LETTER.TXT gives LETTER.TXT.save.
  EXPECT_EQ(fs::path(path), h.drive('C') / "LETTER.TXT.save");
  // Each line as it stands (CP437 bytes, blanks kept) with CR LF.
  EXPECT_EQ(h.readFile(path), "Dear Sir,\r\n\r\n" + cp437("  café ═ ok   ") + "\r\n");
}

TEST_F(EmergencySave, FollowsTheDriveAndTheLetterCaseOfAnExistingFile) {
  h.writeFile(h.drive('A') / "Notes.txt", "old\r\n");
  document({"new text"}, "a:NOTES.TXT");
  std::string path = emergencySave(h.p);
  // The name was entered as NOTES.TXT, but the copy takes the spelling found on the disk,
  // Notes.txt.
  EXPECT_EQ(fs::path(path), h.drive('A') / "Notes.txt.save");
  EXPECT_EQ(h.readFile(h.drive('A') / "Notes.txt"), "old\r\n");  // the document itself untouched
}

TEST_F(EmergencySave, NeverOverwritesAnEarlierCopy) {
  // These two files occupy the plain suffix and number 1, so the first free name is
  // LETTER.TXT.save.2.
  h.writeFile(h.drive('C') / "LETTER.TXT.save", "first");
  h.writeFile(h.drive('C') / "LETTER.TXT.save.1", "second");
  document({"third"}, "LETTER.TXT");
  std::string path = emergencySave(h.p);
  EXPECT_EQ(fs::path(path), h.drive('C') / "LETTER.TXT.save.2");
  EXPECT_EQ(h.readFile(path), "third\r\n");
  EXPECT_EQ(h.readFile(h.drive('C') / "LETTER.TXT.save"), "first");
  EXPECT_EQ(h.readFile(h.drive('C') / "LETTER.TXT.save.1"), "second");
  // A second emergency goes to the next free number again.
  EXPECT_EQ(fs::path(emergencySave(h.p)), h.drive('C') / "LETTER.TXT.save.3");
}

TEST_F(EmergencySave, KeepsTheDocumentFilesPermissions) {
  fs::path doc = h.drive('C') / "PRIVATE.TXT";
  h.writeFile(doc, "x\r\n");
  // 0640 differs from the 0600 that the copy of a new document gets, so a copy made with that
  // default would fail here.
  ASSERT_EQ(chmod(doc.c_str(), 0640), 0);
  document({"secret"}, "PRIVATE.TXT");
  std::string path = emergencySave(h.p);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(EmergencySave, ANewDocumentsCopyIsTheUsersAlone) {
  document({"draft"}, "NEW.TXT");
  std::string path = emergencySave(h.p);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Runs `body` with the process in `dir`, and comes back.
template <typename F>
void inFolder(const fs::path& dir, F body) {
  // The current folder belongs to the whole process, so the old one is put back for the tests that
  // follow. The body must return normally for that to happen.
  fs::path before = fs::current_path();
  fs::current_path(dir);
  body();
  fs::current_path(before);
}

TEST_F(EmergencySave, WithNoNameGoesToTheCurrentFolderUnderTheProcessNumber) {
  document({"untitled text"}, "");
  fs::path here = h.tmp.path / "here";
  fs::create_directories(here);
  std::string path, second;
  inFolder(here, [&] {
    // Both calls run inside the folder because the destination depends on the current folder at
    // the moment of the call. The second finds the first copy there and adds .1.
    path = emergencySave(h.p);
    second = emergencySave(h.p);
  });
  std::string own = "quilpen." + std::to_string(getpid()) + ".save";
  EXPECT_EQ(fs::path(path), here / own);
  EXPECT_EQ(h.readFile(path), "untitled text\r\n");
  EXPECT_EQ(fs::path(second), here / (own + ".1"));
}

TEST_F(EmergencySave, ANameThatLeadsNowhereFallsBackToTheCurrentFolder) {
  fs::path here = h.tmp.path / "here";
  fs::create_directories(here);
  // In turn: a drive with no disk, a device name, a character not allowed in names, and a folder
  // that does not exist.
  for (const char* name : {"D:LETTER.TXT", "LPT1", "BAD?NAME", "C:\\NO\\SUCH\\DIR\\X.TXT"}) {
    SCOPED_TRACE(name);
    document({"text"}, name);
    std::string path;
    inFolder(here, [&] { path = emergencySave(h.p); });
    EXPECT_EQ(fs::path(path).parent_path(), here);
    EXPECT_EQ(h.readFile(path), "text\r\n");
    // The copy is removed so that the next name finds the folder empty again.
    fs::remove(path);
  }
}

TEST_F(EmergencySave, WritesNothingWhenTheDocumentHoldsNoText) {
  fs::path here = h.tmp.path / "here";
  fs::create_directories(here);
  // No lines at all, one empty line, and three empty lines all count as no text.
  struct Case {
    std::vector<std::string> lines;
  } cases[] = {{{}}, {{""}}, {{"", "", ""}}};
  for (const auto& c : cases) {
    document(c.lines, "EMPTY.TXT");
    std::string path;
    inFolder(here, [&] { path = emergencySave(h.p); });
    EXPECT_EQ(path, "");
  }
  // Both possible destinations are checked: the fallback folder and the place beside the
  // document's file.
  EXPECT_TRUE(fs::is_empty(here));
  EXPECT_FALSE(fs::exists(h.drive('C') / "EMPTY.TXT.save"));
}

TEST_F(EmergencySave, ABadLineCountNeitherRaisesAnErrorNorLosesText) {
  document({"kept"}, "COUNT.TXT");
  int raised = 0;
  h.con.setErrorHandler([&](int) {
    ++raised;
    return ErrorAction::Continue;
  });
  // Only one line was set, so the count is far too high. The check below compares just the 6 bytes
  // of "kept" with its CR LF and leaves open what may follow them.
  h.p.lineCount = 5000;
  std::string path = emergencySave(h.p);
  EXPECT_EQ(raised, 0);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(h.readFile(path).substr(0, 6), "kept\r\n");
  // A negative count gives no lines to write, which ends like an empty document: no path is
  // returned.
  h.p.lineCount = -3;
  EXPECT_EQ(emergencySave(h.p), "");
}

}  // namespace
}  // namespace qp::test
