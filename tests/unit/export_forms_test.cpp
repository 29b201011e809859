// The export forms read by programs that are not ours: pandoc for the text
// of each form, xmllint for every XML part, unzip for the archives.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "print/export/Export.h"

namespace qp::test {
namespace {

using namespace exporting;

struct Ran {
  int status = -1;
  std::string out;
};

// A shell command with `input` on its standard input.
Ran run(const std::string& command, const std::string& input, const TempDir& dir) {
  const std::string in = (dir.path / "stdin").string();
  std::ofstream(in, std::ios::binary) << input;
  Ran r;
  std::FILE* f = ::popen((command + " < '" + in + "' 2>&1").c_str(), "r");
  if (!f) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) r.out.append(buf, n);
  const int st = ::pclose(f);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::u32string u(const std::string& utf8) { return fromUtf8(utf8); }

Document oneParagraph(std::vector<exporting::Run> runs) {
  Document doc;
  doc.title = "T";
  doc.paragraphs.push_back(Paragraph{false, false, 0, std::move(runs)});
  return doc;
}

// Text that means something to a Markdown reader comes back as the same
// text, from CommonMark and from pandoc's richer Markdown alike.
TEST(ExportForms, MarkdownSpecialCharactersReadBackAsTheText) {
  const char* const texts[] = {
      "1984. It was a cold year.",  // an ordered list
      "3) three",                   // another
      "A. Smith and B. Jones",      // pandoc's lettered list
      "(a) first, (b) second",      // and its bracketed one
      "- not a list",
      "+ nor this",
      "* nor this",
      "# not a heading",
      "> not a quotation",
      "= not a rule",
      ": not a definition",
      "% not a title block",
      "--- not a rule either",
      "a *b* _c_ `d` <e> &amp; f|g ~h~ ^i^ $j$ @k \\l [m](n) ![o](p)",
  };
  TempDir dir;
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    const std::string md = markdown(oneParagraph({{u(t), false}}));
    for (const char* reader : {"commonmark", "markdown-smart"}) {
      Ran r = run(std::string("pandoc -f ") + reader + " -t plain --wrap=none", md, dir);
      ASSERT_EQ(r.status, 0) << r.out;
      EXPECT_EQ(r.out, std::string(t) + "\n") << reader << "\n" << md;
    }
  }
}

// An italic run is emphasis however its text starts or ends; blanks at its
// ends stand outside the marks.
TEST(ExportForms, MarkdownItalicRunsAreEmphasis) {
  struct Case {
    std::vector<exporting::Run> runs;
    const char* json;  // the paragraph pandoc reads
  } cases[] = {
      {{{U"a ", false}, {U"b", true}, {U" c", false}},
       R"([{"t":"Str","c":"a"},{"t":"Space"},{"t":"Emph","c":[{"t":"Str","c":"b"}]},{"t":"Space"},{"t":"Str","c":"c"}])"},
      {{{U"a", false}, {U" b ", true}, {U"c", false}},
       R"([{"t":"Str","c":"a"},{"t":"Space"},{"t":"Emph","c":[{"t":"Str","c":"b"}]},{"t":"Space"},{"t":"Str","c":"c"}])"},
      {{{U"x*y_z", true}}, R"([{"t":"Emph","c":[{"t":"Str","c":"x*y_z"}]}])"},
      {{{U"1.", true}, {U" no list", false}},
       R"([{"t":"Emph","c":[{"t":"Str","c":"1."}]},{"t":"Space"},{"t":"Str","c":"no"},{"t":"Space"},{"t":"Str","c":"list"}])"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string md = markdown(oneParagraph(c.runs));
    SCOPED_TRACE(md);
    Ran r = run("pandoc -f commonmark -t json", md, dir);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(std::string(R"("blocks":[{"t":"Para","c":)") + c.json + "}]"), std::string::npos)
        << r.out;
  }
}

// Whatever a line holds (markup, quotes, control characters, characters
// XML has no room for), every XML part is well formed and the text reads
// back, markup as text.
TEST(ExportForms, EveryXmlPartIsWellFormedWhateverTheText) {
  const std::u32string text = U"<b>&amp; \"q\" 'a' \x01\x1F tab\there \uFFFF end";
  Document doc = oneParagraph({{text, false}, {U" <i>", true}});
  doc.title = "<Title> & \x01";
  std::vector<Member> parts = odtParts(doc);
  for (Member& m : docxParts(doc)) parts.push_back(std::move(m));
  parts.push_back({"index.html", html(doc)});
  TempDir dir;
  int xmlParts = 0;
  for (const Member& m : parts) {
    if (m.name == "mimetype") continue;
    SCOPED_TRACE(m.name);
    Ran r = run("xmllint --noout -", m.bytes, dir);
    EXPECT_EQ(r.status, 0) << r.out << m.bytes;
    ++xmlParts;
  }
  EXPECT_EQ(xmlParts, 4 + 6 + 1);
  Ran r = run("pandoc -f html -t plain --wrap=none", html(doc), dir);
  EXPECT_EQ(r.out, "<b>&amp; \"q\" 'a' \uFFFD\uFFFD tab here \uFFFD end <i>\n");
}

// The archives: each part whole, and an ODT's mimetype first and stored,
// so that a reader can tell the form from the file's first bytes.
TEST(ExportForms, ArchivesTestWholeAndOdtNamesItsFormFirst) {
  TempDir dir;
  Document doc = oneParagraph({{U"Text", false}});
  for (const char* name : {"a.odt", "a.docx"}) {
    SCOPED_TRACE(name);
    const std::string path = (dir.path / name).string();
    std::string error;
    ASSERT_TRUE(writeArchive(path, std::string(name) == "a.odt" ? odtParts(doc) : docxParts(doc), error))
        << error;
    Ran t = run("unzip -t '" + path + "'", "", dir);
    EXPECT_EQ(t.status, 0) << t.out;
  }
  std::ifstream odt(dir.path / "a.odt", std::ios::binary);
  std::string head(38 + 30 + 39, '\0');
  odt.read(head.data(), static_cast<std::streamsize>(head.size()));
  // A local header: method 0 (stored) at byte 8, the name at 30, the bytes after it.
  EXPECT_EQ(head.substr(0, 4), std::string("PK\x03\x04", 4));
  EXPECT_EQ(head[8], 0);
  EXPECT_EQ(head.substr(30, 8), "mimetype");
  EXPECT_EQ(head.substr(38, 39), "application/vnd.oasis.opendocument.text");
}

// What a form's name says, in any letter case; nothing for the rest.
TEST(ExportForms, TheExtensionNamesTheForm) {
  struct Case {
    const char* path;
    std::optional<Form> form;
  } cases[] = {
      {"a.odt", Form::Odt},        {"A.ODT", Form::Odt},        {"b/c.docx", Form::Docx},
      {"x.html", Form::Html},      {"x.htm", Form::Html},       {"notes.md", Form::Markdown},
      {"LETTER.TXT", Form::Text},  {"a.doc", std::nullopt},     {"odt", std::nullopt},
      {"dir.odt/x", std::nullopt}, {"a.odt.bak", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(formOf(c.path), c.form) << c.path;
}

}  // namespace
}  // namespace qp::test
