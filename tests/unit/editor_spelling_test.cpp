// Ctrl+T: the words the dictionary does not know, one after the other, with
// the real helper (quilpen-spell) and a dictionary of these tests' own.
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "console/devices/Speller.h"
#include "editor_fixture.h"

namespace qp::test {
namespace {

const std::string Spell = "<#20>", Undo = "<#26>", Esc = "<Esc>";

// A variable set for the life of the object, then as it was.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~EnvVar() {
    if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
    else ::unsetenv(name_.c_str());
  }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Words with an apostrophe, accents, a ligature the PC's code page lacks,
// and "received", which Hunspell offers for "recieved" and "recived".
const char* const kAff = "SET UTF-8\nTRY esianrtolcdugmfphbyvkwœ'\nWORDCHARS '\n";
const char* const kDic =
    "17\nthe\ncat\nsat\non\nmat\nit\nwas\nreceived\nwell\ndon't\nl'"
    "été\ncafé\ncœur\ncould\nstop\nword\nthis\n";

// The dictionary in a folder of its own, the user's data in another, and the
// program started over them.
struct SpellCase {
  TempDir dict, data;
  EnvVar dictionary{"QUILPEN_DICTIONARY", (dict.path / "tiny").c_str()};
  EnvVar dataHome{"XDG_DATA_HOME", data.path.c_str()};
  EditCase c;

  SpellCase() {
    std::ofstream(dict.path / "tiny.aff") << kAff;
    std::ofstream(dict.path / "tiny.dic") << kDic;
    c.h.p.spelling.helper = QUILPEN_SPELL_BINARY;
  }
  Harness& h() { return c.h; }
  std::filesystem::path words() const { return data.path / "quilpen" / "words"; }
  // Row 25, the word's colours and the cursor each time F9 is pressed.
  struct Look {
    std::string row25;
    int fg, bg;
    std::pair<int, int> cursor;
  };
  std::vector<Look> looks;
  void lookOnF9() {
    h().probeOnF9([this] {
      const int r = h().cursorRow(), col = h().cursorCol();
      looks.push_back({h().rowText(25), h().fg(r, col), h().bg(r, col), {r, col}});
    });
  }
};

const std::string Tail = "  A add  I ignore  N next  Esc stop";

TEST(SpellingDictionary, FollowsTheLocaleUnlessNamed) {
  struct Case {
    const char *named, *messages, *lang, *wanted;
  } cases[] = {
      {nullptr, nullptr, "de_DE.UTF-8", "de_DE"},
      {nullptr, "fr_FR@euro", "de_DE.UTF-8", "fr_FR"},  // LC_MESSAGES first
      {nullptr, "", "en_GB.UTF-8", "en_GB"},            // empty is unset
      {nullptr, nullptr, "C", "en_US"},
      {nullptr, "POSIX", "de_DE.UTF-8", "en_US"},
      {nullptr, "C.UTF-8", nullptr, "en_US"},
      {nullptr, nullptr, nullptr, "en_US"},
      {"de_CH", "fr_FR.UTF-8", "de_DE.UTF-8", "de_CH"},
      {"/home/ann/dict/medical", nullptr, "C", "/home/ann/dict/medical"},
      {"", nullptr, "it_IT.UTF-8", "it_IT"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dictionaryWanted(c.named, c.messages, c.lang), c.wanted)
        << (c.named ? c.named : "-") << " " << (c.messages ? c.messages : "-") << " "
        << (c.lang ? c.lang : "-");
  EXPECT_EQ(noDictionaryNotice("en_US"),
            "    No dictionary for en_US: install hunspell-en-us, or set QUILPEN_DICTIONARY.");
  EXPECT_EQ(noDictionaryNotice("de_CH"),
            "    No dictionary for de_CH: install hunspell-de-ch, or set QUILPEN_DICTIONARY.");
}

TEST(SpellingWords, LettersWithInnerApostrophes) {
  struct Case {
    std::string line;
    std::vector<std::string> words;
  } cases[] = {
      {"don't stop", {"don't", "stop"}},
      {"l'été, café", {"l'été", "café"}},
      {"'quoted' and rock'n'roll", {"quoted", "and", "rock'n'roll"}},
      {"the ’90s were Ann’s", {"the", "were", "Ann’s"}},
      {"1999 2nd A4 abc", {"abc"}},
      {"[italic] words", {"italic", "words"}},
      {"well-known (text)", {"well", "known", "text"}},
      {"naïve Ελλάδα Москва", {"naïve", "Ελλάδα", "Москва"}},
      {"   ' -- ", {}},
  };
  for (const Case& c : cases) {
    const std::u32string line = fromUtf8(c.line);
    std::vector<std::string> got;
    for (const WordAt& w : qp::wordsOf(line)) got.push_back(toUtf8(line.substr(w.at, w.length)));
    EXPECT_EQ(got, c.words) << c.line;
  }
}

TEST(Spelling, ShowsEachUnknownWordInReverseWithItsSuggestions) {
  SpellCase s;
  s.lookOnF9();
  s.c.run({"The cat sat on teh mat.", "It was recieved well."}, Spell + "<F9>n<F9>n<F9>");
  ASSERT_EQ(s.looks.size(), 3u);
  EXPECT_EQ(s.looks[0].row25.substr(0, 20), "Unknown word: teh  1");
  EXPECT_NE(s.looks[0].row25.find(" the  "), std::string::npos) << s.looks[0].row25;
  EXPECT_TRUE(s.looks[0].row25.ends_with(Tail)) << s.looks[0].row25;
  EXPECT_EQ(s.looks[0].cursor, std::make_pair(2, 18));  // on its first letter
  EXPECT_EQ(s.looks[0].fg, palette::ReverseFg);
  EXPECT_EQ(s.looks[0].bg, palette::ReverseBg);
  EXPECT_EQ(s.looks[1].row25, "Unknown word: recieved  1 received" + Tail);
  EXPECT_EQ(s.looks[1].cursor, std::make_pair(3, 10));
  // After the last: the notice, as "Not found" shows, and the cursor on the
  // last word, which is plain again.
  EXPECT_EQ(s.looks[2].row25, "    No more unknown words.");
  EXPECT_EQ(s.c.h.fg(25, 5), palette::Legend);  // the legend back after it
  EXPECT_EQ(s.c.cursor(), std::make_pair(3, 10));
  EXPECT_EQ(s.c.h.fg(3, 10), palette::Text);
  EXPECT_EQ(s.c.h.bg(3, 10), palette::Background);
  EXPECT_EQ(s.c.h.fg(2, 18), palette::Text);
  EXPECT_EQ(s.c.doc(), (std::vector<std::string>{"The cat sat on teh mat.", "It was recieved well."}));
}

TEST(Spelling, FromTheCursorToTheEndThenRoundFromTheTop) {
  SpellCase s;
  s.lookOnF9();
  // The cursor inside "bbb": from it on, then the top, then the line's own
  // start, and no word twice.
  s.c.run({"aaa the", "ccc bbb ddd", "eee"},
          "<Down>" + times("<Right>", 6) + Spell + times("<F9>n", 5) + "<F9>");
  std::vector<std::string> seen;
  for (const auto& l : s.looks) seen.push_back(l.row25.substr(0, l.row25.find("  ", 4)));
  EXPECT_EQ(seen, (std::vector<std::string>{"Unknown word: bbb", "Unknown word: ddd", "Unknown word: eee",
                                            "Unknown word: aaa", "Unknown word: ccc",
                                            "    No more unknown words."}));
}

TEST(Spelling, ADigitReplacesAsOneChangeForCtrlZ) {
  SpellCase s;
  s.c.run({"The cat sat on teh mat.", "It was recieved well."}, Spell + "1" + "1<Esc>");
  // The first suggestion of each; the walk ended by the key after the last.
  EXPECT_EQ(s.c.line(2), "It was received well.");
  const std::string first = s.c.line(1);
  EXPECT_NE(first, "The cat sat on teh mat.");

  SpellCase u;
  u.c.run({"The cat sat on teh mat.", "It was recieved well."},
          Spell + "n1<Esc>" + Undo + "<F10>" + Undo + "<F10>");
  ASSERT_EQ(u.h().shots.size(), 2u);
  EXPECT_EQ(u.c.doc(), (std::vector<std::string>{"The cat sat on teh mat.", "It was recieved well."}));
  // One Ctrl+Z took the replacement back, the cursor on the word again; the
  // second had nothing more to take.
  EXPECT_EQ(u.h().shots[0].rowText(3), "  It was recieved well.");
  EXPECT_EQ(std::make_pair(u.h().shots[0].cursorRow, u.h().shots[0].cursorCol), std::make_pair(3, 10));
  EXPECT_EQ(u.h().shots[1].rows, u.h().shots[0].rows);
}

// A function key's handler that returns (F2's save, F6, F8) draws over row
// 25 while a word is asked about: the question comes back, for the word
// where it now stands, or for the next one where the handler took the
// line away, and the answer typed after it is taken for that word.
TEST(Spelling, AFunctionKeyDuringTheQuestionGivesItBack) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::string keys, row25;
  };
  const std::vector<Case> cases = {
      {"F2 saves", {"teh cat", "recieved"}, "<F2>", "Unknown word: teh"},
      {"F6 moves the word", {"teh cat"}, "<F6>", "Unknown word: teh"},
      {"F8 takes the line", {"teh cat", "recieved"}, "<F8>", "Unknown word: recieved"},
      {"F8 then an answer", {"teh cat", "recieved", "wrod"}, "<F8>n", "Unknown word: wrod"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SpellCase s;
    s.c.run(k.lines, Spell + k.keys);
    EXPECT_TRUE(s.h().rowText(25).starts_with(k.row25)) << s.h().rowText(25);
    if (k.row25.starts_with("Unknown")) {
      // The cursor on the word asked about, drawn in reverse.
      const int r = s.h().cursorRow(), col = s.h().cursorCol();
      EXPECT_EQ(s.h().bg(r, col), palette::ReverseBg);
      const std::string word = k.row25.substr(14);
      EXPECT_EQ(s.h().rowText(r).substr(static_cast<size_t>(col - 1), word.size()), word);
    }
  }
}

TEST(Spelling, TwoReplacementsAreTwoChanges) {
  SpellCase s;
  s.c.run({"teh cat", "recieved"}, Spell + "11" + Undo);
  EXPECT_EQ(s.c.line(2), "recieved");
  EXPECT_NE(s.c.line(1), "teh cat");
}

// L 3, R 37: a line of 35 characters. The replacement makes it 36, and the
// line wraps as typing into it wraps it: it is joined with the next and
// broken again at the last blank that fits. The walk goes on after the
// replacement, wherever the reflow put it.
TEST(Spelling, ALineThatGrowsPastTheMarginWraps) {
  SpellCase s;
  s.lookOnF9();
  s.c.run({"cat cat cat cat cat cat cat recived", "well teh", "the end"}, Spell + "1<F9>" + Esc,
          [](Program& p) { p.rightMargin = 37; });
  EXPECT_EQ(s.c.doc(),
            (std::vector<std::string>{"cat cat cat cat cat cat cat ", "received well teh", "the end"}));
  ASSERT_EQ(s.looks.size(), 1u);
  EXPECT_EQ(s.looks[0].row25.substr(0, 18), "Unknown word: teh ");
  EXPECT_EQ(s.looks[0].cursor, std::make_pair(3, 17));
  EXPECT_EQ(s.c.h.rowText(2), "  cat cat cat cat cat cat cat");
  EXPECT_EQ(s.c.h.rowText(3), "  received well teh");

  SpellCase u;
  u.c.run({"cat cat cat cat cat cat cat recived", "well teh", "the end"}, Spell + "1" + Esc + Undo,
          [](Program& p) { p.rightMargin = 37; });
  EXPECT_EQ(u.c.doc(),
            (std::vector<std::string>{"cat cat cat cat cat cat cat recived", "well teh", "the end"}));
}

TEST(Spelling, AKeepsTheWordInTheUsersListForTheNextRun) {
  SpellCase s;
  s.lookOnF9();
  s.c.run({"Quilpen sat on teh mat.", "Quilpen could stop."}, Spell + "a<F9>" + Esc);
  ASSERT_EQ(s.looks.size(), 1u);
  EXPECT_EQ(s.looks[0].row25.substr(0, 18), "Unknown word: teh ") << "the second Quilpen is known";
  EXPECT_EQ(s.h().readFile(s.words()), "Quilpen\n");
  struct stat st {};
  ASSERT_EQ(stat(s.words().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A new run reads the list. A word added by hand, on a last line without
  // a line end, counts too, and the next word added goes on a line of its own.
  s.h().writeFile(s.words(), "Quilpen\nname");
  EditCase next;
  next.h.p.spelling.helper = QUILPEN_SPELL_BINARY;
  std::vector<std::string> seen;
  next.h.probeOnF9([&] { seen.push_back(next.h.rowText(25)); });
  next.run({"Quilpen sat on the name, zork teh."}, Spell + "<F9>a" + "<F9>" + Esc);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].substr(0, 19), "Unknown word: zork ");
  EXPECT_EQ(seen[1].substr(0, 18), "Unknown word: teh ");
  EXPECT_EQ(next.h.readFile(s.words()), "Quilpen\nname\nzork\n");
}

TEST(Spelling, AListThatCannotBeWrittenIsSaidAndTheWordKnownForTheRun) {
  SpellCase s;
  std::filesystem::create_directories(s.words());  // a folder where the file should be
  s.lookOnF9();
  s.c.run({"Quilpen teh Quilpen"}, Spell + "a<F9><Down>" + "<F9>");
  ASSERT_EQ(s.looks.size(), 2u);
  EXPECT_EQ(s.looks[0].row25, "    Not kept in " + s.words().string() + ": Is a directory");
  EXPECT_EQ(s.looks[1].row25.substr(0, 18), "Unknown word: teh ");
}

TEST(Spelling, IIgnoresTheWordForTheRestOfTheRun) {
  SpellCase s;
  s.lookOnF9();
  s.c.run({"zork the zork teh"}, Spell + "i<F9>" + Esc + "<Home>" + Spell + "<F9>");
  ASSERT_EQ(s.looks.size(), 2u);
  EXPECT_EQ(s.looks[0].row25.substr(0, 18), "Unknown word: teh ");
  EXPECT_EQ(s.looks[1].row25.substr(0, 18), "Unknown word: teh ");
  EXPECT_FALSE(std::filesystem::exists(s.words()));
}

TEST(Spelling, EscEndsWithTheLegendBackAndTheCursorOnTheWord) {
  SpellCase s;
  s.c.run({"the cat", "teh mat"}, Spell + Esc);
  EXPECT_EQ(s.c.h.rowText(25).find("F1 HELP") != std::string::npos, true);
  EXPECT_EQ(s.c.cursor(), std::make_pair(3, 3));
  EXPECT_EQ(s.c.h.bg(3, 3), palette::Background);
  EXPECT_EQ(s.c.doc(), (std::vector<std::string>{"the cat", "teh mat"}));
}

// Suggestions the document's file could not hold are not offered: the
// ligature is in Unicode, not in the PC's code page.
TEST(Spelling, OffersOnlyWhatTheFileCanHold) {
  struct Case {
    FileForm::Encoding encoding;
    bool offered;
  } cases[] = {{FileForm::Encoding::Utf8, true}, {FileForm::Encoding::Cp437, false}};
  for (const Case& k : cases) {
    SpellCase s;
    s.lookOnF9();
    s.c.run({"cour"}, Spell + "<F9>" + Esc, [&](Program& p) { p.fileForm.encoding = k.encoding; });
    ASSERT_EQ(s.looks.size(), 1u);
    EXPECT_EQ(s.looks[0].row25.find("cœur") != std::string::npos, k.offered) << s.looks[0].row25;
  }
}

// A code page 437 file is looked up through its characters: the é of café
// is the byte 0x82 in the file.
TEST(Spelling, ACodePage437FileIsLookedUpThroughItsCharacters) {
  SpellCase s;
  s.lookOnF9();
  s.h().writeFile(s.h().drive('C') / "IN.TXT", "caf\x82 teh\r\n");
  s.h().type("IN.TXT<Enter>" + Spell + "<F9>" + Esc);
  s.h().runFrom([&s] { loadFile(s.h().p); });
  ASSERT_EQ(s.looks.size(), 1u);
  EXPECT_EQ(s.h().p.fileForm.encoding, FileForm::Encoding::Cp437);
  EXPECT_EQ(s.looks[0].row25.substr(0, 18), "Unknown word: teh ");
}

TEST(Spelling, NoDictionarySaysWhichAndChangesNothing) {
  struct Case {
    const char *named, *lang;
    std::string notice;
  } cases[] = {
      {nullptr, "zz_ZZ.UTF-8",
       "    No dictionary for zz_ZZ: install hunspell-zz-zz, or set QUILPEN_DICTIONARY."},
      {"/nonexistent/medical", "C",
       "    No dictionary /nonexistent/medical.aff/.dic: check QUILPEN_DICTIONARY."},
  };
  for (const Case& k : cases) {
    SpellCase s;
    EnvVar named("QUILPEN_DICTIONARY", k.named), lang("LANG", k.lang), messages("LC_MESSAGES", nullptr);
    s.lookOnF9();
    s.c.run({"teh cat"}, "<Right>" + Spell + "<F9>");
    ASSERT_EQ(s.looks.size(), 1u);
    EXPECT_EQ(s.looks[0].row25, k.notice);
    EXPECT_EQ(s.c.h.rowText(25).find("F1 HELP") != std::string::npos, true);
    EXPECT_EQ(s.c.cursor(), std::make_pair(2, 4));
    EXPECT_EQ(s.c.doc(), std::vector<std::string>{"teh cat"});
  }
}

// The helper's failures, each through the real thing: a program that is not
// there, one that never answers, one that ends in the middle of the walk.
TEST(Spelling, AHelperThatFailsIsSaidAndStartedAgainAtTheNextCtrlT) {
  struct Case {
    const char* what;
    std::string script;  // "" : no such program
    std::string notice;
  } cases[] = {
      {"missing", "", "    Spelling cannot be checked: quilpen-spell not found."},
      {"silent", "#!/bin/sh\necho ready\nexec sleep 30\n",
       "    Spelling cannot be checked: helper did not answer."},
      {"ends", "#!/bin/sh\necho ready\nread line\nexit 0\n",
       "    Spelling cannot be checked: helper stopped."},
  };
  for (const Case& k : cases) {
    SpellCase s;
    const auto program = s.dict.path / (k.script.empty() ? "quilpen-spell" : "helper");
    if (!k.script.empty()) {
      s.h().writeFile(program, k.script);
      std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }
    s.h().p.spelling.speller = std::make_unique<Speller>(program.string());
    s.h().p.spelling.speller->answerMs = 300;
    s.lookOnF9();
    s.c.run({"teh cat"}, Spell + "<F9>" + Spell + "<F9>" + Esc);
    ASSERT_EQ(s.looks.size(), 2u) << k.what;
    EXPECT_EQ(s.looks[0].row25, k.notice) << k.what;
    EXPECT_EQ(s.c.doc(), std::vector<std::string>{"teh cat"}) << k.what;
    // The next Ctrl+T starts the helper afresh (the one the program finds).
    EXPECT_EQ(s.looks[1].row25.substr(0, 18), "Unknown word: teh ") << k.what;
  }
}

}  // namespace
}  // namespace qp::test
