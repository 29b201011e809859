// The export: quilpen --export writing a letter in each form, read back by
// programs that are not ours (pandoc, xmllint, unzip), and the ways it fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Folder.h"
#include "PtyTerminal.h"
#include "Steps.h"

namespace qp::e2e {
namespace {

namespace fs = std::filesystem;

struct Ran {
  int status = -1;
  std::string out, err;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A program run to its end in `dir`, with `env` added to the environment.
Ran runIn(const fs::path& dir, std::vector<std::string> argv, const std::vector<std::string>& env = {}) {
  const fs::path out = dir / ".stdout", err = dir / ".stderr";
  Ran r;
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int n = ::open("/dev/null", O_RDONLY);
    dup2(n, 0);
    dup2(o, 1);
    dup2(e, 2);
    for (const auto& v : env) putenv(const_cast<char*>(v.c_str()));
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = slurp(out);
  r.err = slurp(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

Ran shell(const fs::path& dir, const std::string& command) { return runIn(dir, {"sh", "-c", command}); }

Ran exportFile(const fs::path& dir, const std::string& in, const std::string& out,
               const std::vector<std::string>& env = {}) {
  return runIn(dir, {QUILPEN_BINARY, "--export", in, out}, env);
}

const std::string kParagraphs = std::string(QUILPEN_SOURCE_DIR) + "/tests/e2e/pandoc_paragraphs.py";

// The letter as Quilpen leaves it in a file: code page 437 and CR LF, its
// paragraphs wrapped at 60 columns (the longest line fills them, so the
// file opens with margins 10 and 69), the title centred by F6 (17
// characters at column 32), the second paragraph indented, italics in
// brackets.
const std::vector<std::string> kLetter = {
    "12 Acacia Avenue",
    "Leeds LS1 4AB",
    "",
    "4 January 2027",
    "",
    std::string(22, ' ') + "A [Winter] Letter",
    "",
    "Dear Zo\x89,",  // code page 437: e with diaeresis
    "",
    "Thank you for the parcel of books, which came on Tuesday in",
    "the snow. [The Lighthouse] is the one I had hoped for, and I",
    "have read half of it already by the stove.",
    "",
    "     The garden is under a foot of snow and the birds come",  // a first-line indent
    "to the window each morning. We put out crumbs and a little",
    "fat, and the robin is the boldest of them all, as [always].",
    "",
    "I shall write again when the roads are clear. Until then",
    "keep warm, and give my love to everyone at [Hill House] and",
    "to the dog.",
    "",
    "Yours sincerely,",
    "Mary",
};

// What every reader must find in it.
const std::vector<std::string> kRead = {
    "P 12 Acacia Avenue",
    "P Leeds LS1 4AB",
    "P 4 January 2027",
    "C A <Winter> Letter",
    "P Dear Zoë,",
    "P Thank you for the parcel of books, which came on Tuesday in the snow. <The Lighthouse> is the one I "
    "had hoped for, and I have read half of it already by the stove.",
    "P The garden is under a foot of snow and the birds come to the window each morning. We put out crumbs "
    "and a little fat, and the robin is the boldest of them all, as <always>.",
    "P I shall write again when the roads are clear. Until then keep warm, and give my love to everyone at "
    "<Hill House> and to the dog.",
    "P Yours sincerely,",
    "P Mary",
};

void writeLetter(const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  for (const auto& line : kLetter) out << line << "\r\n";
}

std::vector<std::string> linesOf(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The paragraphs pandoc reads in a file, and the title it finds.
std::vector<std::string> pandocReads(const fs::path& dir, const std::string& reader, const std::string& file,
                                     std::string& title) {
  Ran r = shell(dir, "pandoc -f " + reader + " -t json '" + file + "' | python3 " + kParagraphs);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = linesOf(r.out);
  title.clear();
  if (!lines.empty() && lines[0].rfind("title: ", 0) == 0) {
    title = lines[0].substr(7);
    lines.erase(lines.begin());
  }
  return lines;
}

// Every XML part of an archive well formed, and the archive whole.
void archiveChecks(const fs::path& dir, const std::string& file) {
  Ran t = shell(dir, "unzip -t '" + file + "'");
  EXPECT_EQ(t.status, 0) << t.out;
  const fs::path parts = dir / (file + ".parts");
  Ran x = shell(dir, "mkdir -p '" + parts.string() + "' && cd '" + parts.string() + "' && unzip -q ../'" +
                         file + "' && find . -type f ! -name mimetype | sort");
  ASSERT_EQ(x.status, 0) << x.err;
  const std::vector<std::string> names = linesOf(x.out);
  EXPECT_GE(names.size(), 4u) << x.out;
  for (const auto& name : names) {
    Ran lint = shell(parts, "xmllint --noout '" + name + "'");
    EXPECT_EQ(lint.status, 0) << file << " " << name << ": " << lint.err;
  }
}

TEST(ExportCommand, TheLetterInEveryFormReadsBackWithItsParagraphsItalicsAndCentring) {
  Folder dir;
  writeLetter(dir.path / "LETTER.TXT");
  struct Case {
    const char* out;
    const char* reader;  // pandoc's
    bool titled;         // pandoc reads the title kept in this form
    bool centring;       // pandoc reads a paragraph's alignment in this form
  } cases[] = {
      {"letter.odt", "odt", false, false},  // LibreOffice reads its centring (export_office_test)
      {"letter.docx", "docx+styles", false, true},  {"letter.html", "html", true, true},
      {"letter.md", "markdown-smart", false, true}, {"letter.md", "commonmark", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.out) + " read as " + c.reader);
    Ran r = exportFile(dir.path, "LETTER.TXT", c.out);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string title;
    std::vector<std::string> expected = kRead;
    if (!c.centring) expected[3][0] = 'P';
    EXPECT_EQ(pandocReads(dir.path, c.reader, c.out, title), expected);
    if (c.titled) {
      EXPECT_EQ(title, "LETTER.TXT");
    }
  }
  archiveChecks(dir.path, "letter.odt");
  archiveChecks(dir.path, "letter.docx");
  Ran lint = shell(dir.path, "xmllint --noout letter.html");
  EXPECT_EQ(lint.status, 0) << lint.err;
  // The title in the archives' metadata, where pandoc does not look.
  for (const char* part : {"letter.odt meta.xml", "letter.docx docProps/core.xml"}) {
    Ran meta = shell(dir.path, std::string("unzip -p ") + part +
                                   " | xmllint --xpath 'string(//*[local-name()=\"title\"])' -");
    EXPECT_EQ(meta.out, "LETTER.TXT\n") << part;
  }

  // Text: one line a paragraph, UTF-8 and LF, the writer's empty lines kept.
  ASSERT_EQ(exportFile(dir.path, "LETTER.TXT", "letter.txt").status, 0);
  auto plain = [](std::string s) {
    s.erase(0, 2);
    for (char c : {'<', '>'}) s.erase(std::remove(s.begin(), s.end(), c), s.end());
    return s;
  };
  const std::vector<std::string> expected = {"12 Acacia Avenue",
                                             "Leeds LS1 4AB",
                                             "",
                                             "4 January 2027",
                                             "",
                                             "A Winter Letter",
                                             "",
                                             "Dear Zoë,",
                                             "",
                                             plain(kRead[5]),
                                             "",
                                             plain(kRead[6]),
                                             "",
                                             plain(kRead[7]),
                                             "",
                                             "Yours sincerely,",
                                             "Mary"};
  EXPECT_EQ(linesOf(slurp(dir.path / "letter.txt")), expected);
  EXPECT_EQ(slurp(dir.path / "letter.txt").find('\r'), std::string::npos);
}

// Standard output takes the text forms; the archives only go to files.
TEST(ExportCommand, DashWritesTextHtmlOrMarkdownToStandardOutput) {
  Folder dir;
  writeLetter(dir.path / "LETTER.TXT");
  Ran text = runIn(dir.path, {QUILPEN_BINARY, "--export", "LETTER.TXT", "-"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(linesOf(text.out).front(), "12 Acacia Avenue");
  Ran html = runIn(dir.path, {QUILPEN_BINARY, "--export", "--form", "html", "LETTER.TXT", "-"});
  EXPECT_EQ(html.status, 0) << html.err;
  EXPECT_EQ(html.out.rfind("<!DOCTYPE html>", 0), 0u) << html.out.substr(0, 40);
  Ran odt = runIn(dir.path, {QUILPEN_BINARY, "--export", "--form", "odt", "LETTER.TXT", "-"});
  EXPECT_EQ(odt.status, 2);
  EXPECT_EQ(odt.out, "");
  EXPECT_EQ(std::count(odt.err.begin(), odt.err.end(), '\n'), 1) << odt.err;
}

TEST(ExportCommand, AFailureSaysOneLineExitsTwoAndLeavesNoFileBehind) {
  Folder dir;
  writeLetter(dir.path / "LETTER.TXT");
  fs::create_directory(dir.path / "folder.odt");
  fs::create_directory(dir.path / "docs");
  struct Case {
    const char* what;
    std::string in, out;
    const char* says;
  } cases[] = {
      {"an extension no form has", "LETTER.TXT", "letter.doc",
       "quilpen: cannot write letter.doc: unknown extension"},
      {"no extension at all", "LETTER.TXT", "letter", "quilpen: cannot write letter: unknown extension"},
      {"an IN that is not there", "NOPE.TXT", "nope.odt", "quilpen: cannot read NOPE.TXT: File not found"},
      {"an IN that is a folder", "docs", "docs.odt", "quilpen: cannot read docs: "},
      {"an OUT in a folder that is not there", "LETTER.TXT", "none/letter.odt",
       "quilpen: cannot write none/"},
      {"an OUT that is a folder", "LETTER.TXT", "folder.odt",
       "quilpen: cannot write folder.odt: Is a directory"},
      {"no OUT", "LETTER.TXT", "", "quilpen: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = dir.files();
    Ran r = c.out.empty() ? runIn(dir.path, {QUILPEN_BINARY, "--export", c.in})
                          : exportFile(dir.path, c.in, c.out);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind(c.says, 0), 0u) << r.err;
    EXPECT_EQ(linesOf(r.err).size(), c.out.empty() ? 4u : 1u) << r.err;  // no OUT: the usage too
    EXPECT_EQ(dir.files(), before);
    EXPECT_TRUE(fs::is_directory(dir.path / "folder.odt"));
  }
}

// A disk that fills part-way: the old file stays as it was and nothing of
// the new one is left, in each form.
TEST(ExportCommand, AFullDiskLeavesTheOldFileAsItWasAndNoHalfFile) {
  Folder dir;
  writeLetter(dir.path / "LETTER.TXT");
  // A long document, so that the disk fills in the middle of it.
  {
    std::ofstream out(dir.path / "LONG.TXT", std::ios::binary);
    for (int i = 0; i < 300; ++i) out << "Line " << i << " of a long document that fills the small disk.\r\n";
  }
  const fs::path disk = dir.path / "disk";
  fs::create_directory(disk);
  if (mount("quilpen-e2e", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "mounting a small file system needs privileges";
  for (const char* name : {"old.odt", "old.docx", "old.html", "old.md", "old.txt"})
    std::ofstream(disk / name, std::ios::binary) << "the old file";
  {
    std::ofstream fill(disk / "FILLER", std::ios::binary);
    const std::string block(512, 'f');
    while (fill.write(block.data(), static_cast<std::streamsize>(block.size())) && fill.flush()) {
    }
  }
  for (const char* name : {"old.odt", "old.docx", "old.html", "old.md", "old.txt"}) {
    SCOPED_TRACE(name);
    Ran r = exportFile(dir.path, "LONG.TXT", (disk / name).string());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    EXPECT_EQ(linesOf(r.err).size(), 1u) << r.err;
    EXPECT_EQ(slurp(disk / name), "the old file");
  }
  std::vector<std::string> left;
  for (auto& e : fs::directory_iterator(disk)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left,
            (std::vector<std::string>{"FILLER", "old.docx", "old.html", "old.md", "old.odt", "old.txt"}));
  umount2(disk.c_str(), MNT_DETACH);
}

// IN is read as GET A FILE reads it: the first 392 lines, and it says so.
TEST(ExportCommand, AFileOfMoreThan392LinesIsCutAndSaysSo) {
  Folder dir;
  {
    std::ofstream out(dir.path / "LONG.TXT", std::ios::binary);
    for (int i = 1; i <= 400; ++i) out << "Line " << i << "\n\n";  // 800 lines, LF only
  }
  Ran r = exportFile(dir.path, "LONG.TXT", "long.txt");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "quilpen: only the first 392 lines of LONG.TXT were read\n");
  const auto lines = linesOf(slurp(dir.path / "long.txt"));
  ASSERT_EQ(lines.size(), 391u);  // the empty line 392 ends the document
  EXPECT_EQ(lines.back(), "Line 196");
}

// The page is the system's paper with one-inch margins.
TEST(ExportCommand, ThePageIsTheSystemsPaper) {
  Folder dir;
  writeLetter(dir.path / "LETTER.TXT");
  struct Case {
    const char* paper;
    const char* odtWidth;
    const char* docxWidth;
  } cases[] = {{"a4", "8.2677in", "11906"}, {"letter", "8.5in", "12240"}, {"legal", "8.5in", "12240"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paper);
    const std::string env = std::string("PAPERSIZE=") + c.paper;
    ASSERT_EQ(exportFile(dir.path, "LETTER.TXT", "p.odt", {env}).status, 0);
    ASSERT_EQ(exportFile(dir.path, "LETTER.TXT", "p.docx", {env}).status, 0);
    Ran odt = shell(
        dir.path,
        "unzip -p p.odt styles.xml | xmllint --xpath "
        "'concat(string(//*[local-name()=\"page-layout-properties\"]/@*[local-name()=\"page-width\"]),"
        "\" \",string(//*[local-name()=\"page-layout-properties\"]/@*[local-name()=\"margin-left\"]))' -");
    EXPECT_EQ(odt.out, std::string(c.odtWidth) + " 1in\n");
    Ran docx = shell(dir.path,
                     "unzip -p p.docx word/document.xml | xmllint --xpath "
                     "'concat(string(//*[local-name()=\"pgSz\"]/@*[local-name()=\"w\"]),"
                     "\" \",string(//*[local-name()=\"pgMar\"]/@*[local-name()=\"left\"]))' -");
    EXPECT_EQ(docx.out, std::string(c.docxWidth) + " 1440\n");
  }
}

// LibreOffice opens the ODT and the DOCX: the same paragraphs (the
// writer's empty lines among them), the title centred and its word in
// italics, the title kept, and the page the system's paper.
TEST(ExportOffice, LibreOfficeOpensTheOdtAndTheDocx) {
  Folder dir;
  writeLetter(dir.path / "LETTER.TXT");
  const std::vector<std::string> forms = {"odt", "docx"};
  for (const auto& form : forms)
    for (const char* paper : {"a4", "letter"})
      ASSERT_EQ(exportFile(dir.path, "LETTER.TXT", std::string(paper) + "-" + form + "." + form,
                           {std::string("PAPERSIZE=") + paper})
                    .status,
                0);
  // A profile of its own: nothing of the user's, and no other office running.
  const std::string office =
      "soffice -env:UserInstallation=file://" + (dir.path / "profile").string() + " --headless --convert-to ";
  for (const char* to : {"txt", "html", "pdf"}) {
    Ran r = shell(dir.path,
                  office + to + " --outdir out a4-odt.odt a4-docx.docx letter-odt.odt letter-docx.docx");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  std::vector<std::string> expected = {
      "12 Acacia Avenue", "Leeds LS1 4AB", "", "4 January 2027", "", "A Winter Letter", "", "Dear Zoë,", ""};
  for (size_t p : {5, 6, 7}) {
    std::string s = kRead[p].substr(2);
    for (char c : {'<', '>'}) s.erase(std::remove(s.begin(), s.end(), c), s.end());
    expected.insert(expected.end(), {s, ""});
  }
  expected.insert(expected.end(), {"Yours sincerely,", "Mary"});
  for (const auto& form : forms) {
    SCOPED_TRACE(form);
    const std::string stem = "out/a4-" + form;
    // Text: a paragraph a line (after a byte-order mark, CR LF).
    std::string text = slurp(dir.path / (stem + ".txt"));
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    EXPECT_EQ(linesOf(text), expected);
    // HTML: the title's paragraph centred (its own align, or its class's
    // rule), its word in italics, the title kept.
    const std::string html = slurp(dir.path / (stem + ".html"));
    const size_t word = html.find("<i>Winter</i> Letter");
    ASSERT_NE(word, std::string::npos) << html;
    const size_t tag = html.rfind("<p", word);
    const std::string p = html.substr(tag, html.find('>', tag) - tag);
    bool centred = p.find("align=\"center\"") != std::string::npos;
    if (const size_t c = p.find("class=\""); c != std::string::npos) {
      const std::string name = p.substr(c + 7, p.find('"', c + 7) - c - 7);
      const size_t rule = html.find("p." + name + " {");
      centred = centred || (rule != std::string::npos &&
                            html.substr(rule, html.find('}', rule) - rule).find("text-align: center") !=
                                std::string::npos);
    }
    EXPECT_TRUE(centred) << p;
    // The indented paragraph: five blanks, half an inch as printed.
    const size_t indented = html.rfind("<p", html.find("garden is under"));
    EXPECT_NE(html.substr(indented, html.find('>', indented) - indented).find("text-indent: 0.5in"),
              std::string::npos)
        << html.substr(indented, 80);
    EXPECT_NE(html.find("<title>LETTER.TXT</title>"), std::string::npos);
    // The page: A4 or Letter as the system's paper says.
    for (const auto& [paper, size] :
         {std::pair{"a4", "595.304 x 841.89 pts"}, std::pair{"letter", "612 x 792 pts"}}) {
      Ran info = shell(dir.path, "pdfinfo out/" + std::string(paper) + "-" + form + ".pdf");
      EXPECT_NE(info.out.find(size), std::string::npos) << paper << "\n" << info.out;
    }
  }
}

// Ctrl+E in the editor: a letter typed as a writer types it (the wrap
// breaking its paragraphs, F6 centring its title) comes out with its
// paragraphs whole; the name asked for, an existing file asked about, Esc
// leaving everything as it was.
TEST(ExportKey, CtrlEWritesTheTypedLetterAndAsksBeforeReplacing) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(t.start("xterm-256color", dir.path.string(), {"XDG_DATA_HOME=" + dir.path.string()}));
  ASSERT_TRUE(atMainMenu(t) && write(t, "LETTER.TXT"));  // margins 11 and 70
  t.send("12 Acacia Avenue\rLeeds LS1 4AB\r\r4 January 2027\r\rA [Winter] Letter");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("A [Winter] Letter"); }));
  t.send(kF6);
  // 17 characters between 11 and 70: column 32 (32.5, to the even side).
  ASSERT_TRUE(t.waitFor([&] { return t.row(7).find("A [Winter] Letter") == 31; })) << t.row(7);
  t.send("\rDear Ann,\r\r");
  for (size_t p = 5; p <= 7; ++p) {
    std::string typed = (p == 6 ? "     " : "") + kRead[p].substr(2);  // the second one indented
    for (const char* words : {"The Lighthouse", "always", "Hill House"})
      if (size_t at = typed.find(std::string("<") + words + ">"); at != std::string::npos)
        typed.replace(at, std::strlen(words) + 2, std::string("[") + words + "]");
    t.send(typed + "\r\r");
    const std::string last = typed.substr(typed.rfind(' ') + 1);
    ASSERT_TRUE(t.waitFor([&] { return t.shows(last) && t.cursorCol() == 11; })) << last;
  }
  t.send("Yours sincerely,\rMary");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Mary") && t.cursorCol() == 15; }));

  const std::string folder = "~";  // the terminal's HOME is the test's folder
  t.send(kExport);
  ASSERT_TRUE(t.waitForText(25, "Export to: LETTER.odt")) << t.row(25);
  t.send("\r");
  ASSERT_TRUE(t.waitForText(25, "    Exported to " + folder + "/LETTER.odt.")) << t.row(25);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("F1 HELP"); }, 4000));  // the notice goes after 2 s
  // The name is edited as at the Find prompt.
  t.send(kExport);
  ASSERT_TRUE(t.waitForText(25, "Export to: LETTER.odt"));
  t.send("\b\b\bdocx\r");
  ASSERT_TRUE(t.waitForText(25, "    Exported to " + folder + "/LETTER.docx.")) << t.row(25);

  std::vector<std::string> expected = kRead;
  expected[4] = "P Dear Ann,";
  std::string title;
  EXPECT_EQ(pandocReads(dir.path, "docx+styles", "LETTER.docx", title), expected);
  expected[3][0] = 'P';  // pandoc reads no alignment in ODT
  EXPECT_EQ(pandocReads(dir.path, "odt", "LETTER.odt", title), expected);
  archiveChecks(dir.path, "LETTER.odt");

  // Over a file that exists: asked first; N leaves it, Y puts a new file in
  // its place.
  struct stat before {
  }, after{};
  ASSERT_EQ(::stat((dir.path / "LETTER.odt").c_str(), &before), 0);
  t.send(kExport);
  ASSERT_TRUE(t.waitForText(25, "Export to: LETTER.odt"));
  t.send("\r");
  ASSERT_TRUE(t.waitForText(25, "LETTER.odt exists. Replace it Y/N ?")) << t.row(25);
  t.send("n");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("F1 HELP"); }));
  ASSERT_EQ(::stat((dir.path / "LETTER.odt").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  t.send(kExport);
  ASSERT_TRUE(t.waitForText(25, "Export to: LETTER.odt"));
  t.send("\r");
  ASSERT_TRUE(t.waitForText(25, "LETTER.odt exists. Replace it Y/N ?"));
  t.send("y");
  ASSERT_TRUE(t.waitForText(25, "    Exported to " + folder + "/LETTER.odt.")) << t.row(25);
  ASSERT_EQ(::stat((dir.path / "LETTER.odt").c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);

  // Esc at the prompt, before or after editing the name: nothing written.
  ASSERT_TRUE(t.waitFor([&] { return t.shows("F1 HELP"); }, 4000));
  const auto files = dir.files();
  for (const std::string& keys : {std::string(kEsc), "\b\b\bhtml" + std::string(kEsc)}) {
    t.send(kExport);
    ASSERT_TRUE(t.waitForText(25, "Export to: LETTER.odt"));
    t.send(keys);
    ASSERT_TRUE(t.waitFor([&] { return t.shows("F1 HELP"); }));
    EXPECT_EQ(dir.files(), files);
  }
  // The document is as typed, the cursor where it was.
  EXPECT_NE(t.row(t.cursorRow()).find("Mary"), std::string::npos);
  EXPECT_EQ(t.cursorCol(), 15);
}

// A failure is said on row 25 and nothing is left behind.
TEST(ExportKey, AFailureIsSaidOnRow25) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(t.start("xterm-256color", dir.path.string(), {"XDG_DATA_HOME=" + dir.path.string()}));
  ASSERT_TRUE(atMainMenu(t) && write(t, "NOTE.TXT"));
  t.send("A short note.");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("A short note."); }));
  struct Case {
    const char* keys;
    const char* says;
  } cases[] = {
      {"\b\b\bdoc\r", "    Not exported: unknown extension (.odt, .docx, .html, .md or .txt)"},
      {"\b\b\b\b\b\b\b\bnone/NOTE.odt\r", "    Not exported: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    t.send(kExport);
    ASSERT_TRUE(t.waitForText(25, "Export to: NOTE.odt"));
    t.send(c.keys);
    ASSERT_TRUE(t.waitForText(25, c.says)) << t.row(25);
    EXPECT_EQ(t.fg(25, 5), palette::Error);
    t.send(" ");  // a key pressed while it shows ends it
    ASSERT_TRUE(t.waitFor([&] { return t.shows("F1 HELP"); }));
    EXPECT_EQ(dir.files(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace qp::e2e
