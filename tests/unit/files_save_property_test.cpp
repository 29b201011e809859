// A save writes exactly the document, whatever was typed before it: random
// sessions through the real key loop on files of each line-end kind, with
// F2 at random moments. After each save the file, read back as a load reads
// it, holds one record for each of the document's lines with that line's
// text, and the lines a save had no reason to touch (those the document
// holds unchanged at its start and at its end, against the file as it was
// before the save) keep their bytes and line ends. At the end Ctrl+Z until
// nothing is left saves the file as loaded; and, from the newest step
// (what the keys left, with what they took back put back), Ctrl+Z and then
// Ctrl+Y once for each step save the file as it was saved there.
#include <random>
#include <sstream>

#include "Harness.h"
#include "tests/fuzz/FuzzProgram.h"

namespace qp::test {
namespace {

const std::string Undo = "<#26>", Redo = "<#25>";

// ---- the files

struct FileKind {
  const char* what;
  std::vector<std::string> ends;  // the line ends, chosen at random for each line
  bool utf8;
  bool finalLineEnd = true;
  bool endMark = false;
};

const FileKind kKinds[] = {
    {"CR LF", {"\r\n"}, false},
    {"LF", {"\n"}, true},
    {"CR", {"\r"}, false},
    {"CR LF first, then LF and CR", {"\r\n", "\n", "\r"}, false},
    {"LF, no final line end", {"\n"}, true, false},
    {"CR LF, ended by a Ctrl-Z", {"\r\n"}, false, true, true},
};

std::string randomText(std::mt19937& rng, bool utf8) {
  auto rnd = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  switch (rnd(0, 9)) {
    case 0: return "";
    case 1: return "    indented";
    case 2: return utf8 ? "Cafe\xCC\x81 au lait" : "caf\x82 cr\x8Ame";   // decomposed in UTF-8; PC bytes
    case 3: return std::string(static_cast<size_t>(rnd(76, 100)), 'w');  // wider than any margins
    default: break;
  }
  std::string s;
  const int target = rnd(1, 70);
  while (static_cast<int>(s.size()) < target) {
    if (!s.empty()) s += ' ';
    s += std::string(static_cast<size_t>(rnd(1, 8)), static_cast<char>('a' + rnd(0, 25)));
  }
  if (rnd(0, 5) == 0) s += "  ";
  return s;
}

std::string randomFile(std::mt19937& rng, const FileKind& kind, int lines) {
  auto rnd = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::string out;
  for (int i = 0; i < lines; ++i) {
    out += randomText(rng, kind.utf8);
    const bool last = i + 1 == lines;
    if (!last || kind.finalLineEnd) {
      const auto& ends = kind.ends;
      out += i == 0 ? ends[0] : ends[static_cast<size_t>(rnd(0, static_cast<int>(ends.size()) - 1))];
    }
  }
  // UTF-8 for sure, in the first line's text: a line more would take a
  // document of 392 lines past the limit, and its save would ask first.
  if (kind.utf8 && out.find("\xC3\xA9") == std::string::npos) out = "na\xC3\xAFve " + out;
  if (kind.endMark) out += '\x1a';
  return out;
}

// ---- the keys

const std::vector<std::string>& sessionKeys() {
  static const std::vector<std::string> keys = {
      "a",
      "b",
      "x",
      " ",
      "\xC3\xA9",
      "\xE2\x86\x92",  // the PC's glyphs for Ctrl-Z, CR and LF
      "\xE2\x99\xAA",
      "\xE2\x97\x99",
      "<Ins>",
      "<Enter>",
      "<Del>",
      "<BS>",
      "<Tab>",
      "<End>x",
      "<End> ",
      "<End><Del>",
      "<End><BS>",
      "<End><Enter>",
      "<Home><Del>",
      "<Home><BS>",
      "<C-End><Del>",
      "<C-End><BS>",
      "<C-End><Enter>",
      "<C-End><Enter><Enter>",
      "<C-End><Down><Down><Down>",  // the document reaches the cursor
      "<Up><Up><Up>",
      "<C-End>words typed past the margin",
      "<Up>",
      "<Down>",
      "<Left>",
      "<Right>",
      "<PgUp>",
      "<PgDn>",
      "<C-Home>",
      "<C-End>",
      "<F8>",
      "<A-u>",
      "<A-k>",
      "<A-p>",
      "<A-k><A-p>",
      "<F4>5<Enter>",
      "<F4><Enter>",
      Undo,
      Redo,
      Undo + Undo,
      "<#18>a<Enter>xy<Enter>",
      "<#18>e <Enter><Enter>"};
  return keys;
}

// `Newest` and `LastSave` type the keys that follow them, as many Ctrl+Z
// and Ctrl+Y as there are steps: one more would be a key of its own, and
// the key cycle goes on from the text it finds (a line left past the right
// margin with the cursor beyond it is wrapped once more, as by Esc).
enum class Look { Save, UndoneAll, RedoneAll, Newest, LastSave };

// Where two files part, for a failure message; empty when they hold the
// same lines, byte for byte and line end for line end. The empty lines at
// the end are not compared: those below the text are the document reaching
// down to the cursor, which undo and redo put where each change was.
std::string firstDifference(const std::string& got, const std::string& want) {
  fuzz::SavedFile a = fuzz::readBack(got), b = fuzz::readBack(want);
  for (auto* f : {&a, &b})
    while (!f->records.empty() && f->records.back().bytes.empty()) f->records.pop_back();
  auto shown = [](const std::vector<fuzz::SavedRecord>& v, size_t i) {
    if (i >= v.size()) return std::string("(none)");
    const std::string& e = v[i].end;
    return "\"" + v[i].bytes + "\" " +
           (e == "\r\n" ? "CR LF"
            : e == "\n" ? "LF"
            : e == "\r" ? "CR"
                        : "no end");
  };
  for (size_t i = 0; i < std::max(a.records.size(), b.records.size()); ++i)
    if (i >= a.records.size() || i >= b.records.size() || a.records[i].bytes != b.records[i].bytes ||
        (a.records[i].end != b.records[i].end && i + 1 < a.records.size()))
      return "record " + std::to_string(i + 1) + " of " + std::to_string(a.records.size()) + " is " +
             shown(a.records, i) + ", not " + shown(b.records, i) + " of " + std::to_string(b.records.size());
  return a.endMark != b.endMark ? "the Ctrl-Z" : "";
}

struct Session {
  explicit Session(Harness& harness) : h(harness) {}
  Harness& h;
  std::string loaded;       // the file before the first key
  fuzz::SavedFile before;   // the file as the save before this one left it
  std::string first, last;  // the bytes the first and the last save wrote
  std::vector<Look> looks;  // one for each <F9>, in order
  size_t next = 0;
  std::vector<std::string> failures;

  void fail(const std::string& what) { failures.push_back(what); }

  void look() {
    if (next >= looks.size()) return fail("a look too many");
    const Look kind = looks[next++];
    const std::string bytes = h.readFile(h.drive('C') / "IN.TXT");
    if (kind == Look::UndoneAll) {
      const std::string differ = firstDifference(bytes, first);
      if (!differ.empty()) fail("Ctrl+Z until nothing is left, then F2: not the file as loaded: " + differ);
      return;
    }
    if (kind == Look::RedoneAll) {
      const std::string differ = firstDifference(bytes, last);
      if (!differ.empty())
        fail("Ctrl+Z and Ctrl+Y for each step, then F2: not the file the last save wrote: " + differ);
      return;
    }
    const History& history = h.p.history;
    if (kind == Look::Newest) {
      // The steps the keys took back put back, so that the last save is of
      // the newest step.
      h.type(times(Redo, static_cast<int>(history.steps.size() - history.done)) + "<F2><F9>");
      looks.push_back(Look::LastSave);
      return;
    }
    if (kind == Look::LastSave) {
      // No save between: a save rewrites the file that a later one matches
      // the document's lines with, and in a file of mixed line ends a line
      // changed in place takes the end of the line it stands in place of.
      const int steps = static_cast<int>(history.done);
      h.type(times(Undo, steps) + times(Redo, steps) + "<F2><F9>");
      looks.push_back(Look::RedoneAll);
    }
    const fuzz::SavedFile now = fuzz::readBack(bytes);
    const std::string why = fuzz::savedFileFaults(h.p, now, &before);
    if (!why.empty()) fail("save " + std::to_string(next) + ": " + why);
    // Saved at once, the file as loaded, but for an empty last line the
    // first key cycle leaves out (the cursor stands on the line above it).
    const bool trimmed = now.records.size() + 1 == before.records.size();
    if (next == 1 && bytes != loaded && !trimmed) fail("saved at once: not the file as loaded");
    before = now;
    if (next == 1) first = bytes;
    last = bytes;
  }
};

struct Plan {
  std::string file;
  std::vector<std::string> keys;
  bool full = false;
};

Plan planFor(unsigned seed, const FileKind& kind, int keys) {
  std::mt19937 rng(seed);
  auto rnd = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Plan plan;
  const int shape = rnd(0, 5);
  plan.full = shape == 0;
  const int lines = plan.full ? MaxLines : shape == 1 ? 1 : rnd(2, 30);
  plan.file = randomFile(rng, kind, lines);
  const auto& table = sessionKeys();
  for (int i = 0; i < keys; ++i) {
    if (rnd(0, 5) == 0) plan.keys.push_back("<F2>");
    else plan.keys.push_back(table[static_cast<size_t>(rnd(0, static_cast<int>(table.size()) - 1))]);
  }
  return plan;
}

// Runs one session; the failures it found, with what to replay them by.
std::vector<std::string> runSession(const Plan& plan, bool redoAll) {
  Harness h;
  h.writeFile(h.drive('C') / "IN.TXT", plan.file);
  Session s(h);
  s.loaded = plan.file;
  s.before = fuzz::readBack(plan.file);
  // The first save writes the document as loaded; each save is looked at.
  std::string keys = "IN.TXT<Enter><F2><F9>";
  s.looks.push_back(Look::Save);
  for (const std::string& k : plan.keys) {
    keys += k;
    if (k == "<F2>") {
      keys += "<F9>";
      s.looks.push_back(Look::Save);
    }
  }
  if (redoAll) {
    // The rest is typed by the looks, which count the steps.
    keys += "<F9>";
    s.looks.push_back(Look::Newest);
  } else {
    const int steps = 2 * static_cast<int>(plan.keys.size()) + 4;
    keys += "<F2><F9>" + times(Undo, steps) + "<F2><F9>";
    s.looks.push_back(Look::Save);
    s.looks.push_back(Look::UndoneAll);
  }
  h.probeOnF9([&s] { s.look(); });
  h.type(keys);
  h.runFrom([&h] { loadFile(h.p); });
  if (s.next != s.looks.size()) s.fail("the session ended after " + std::to_string(s.next) + " looks");
  return s.failures;
}

// 240 sessions of 60 keys: 40 for each kind of file, about one in six on a
// document of 392 lines and one in six on a single line.
void runSessions(bool redoAll) {
  int sessions = 0, full = 0;
  for (const FileKind& kind : kKinds) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
      const Plan plan = planFor(seed * 977u + static_cast<unsigned>(&kind - kKinds), kind, 60);
      const std::vector<std::string> failures = runSession(plan, redoAll);
      ++sessions;
      full += plan.full;
      if (failures.empty()) continue;
      std::string keys;
      for (const auto& k : plan.keys) keys += k;
      std::string all;
      for (const auto& f : failures) all += f + "\n";
      ADD_FAILURE() << kind.what << ", seed " << seed << ", "
                    << std::count(plan.file.begin(), plan.file.end(), '\n') << " lines; keys " << keys << "\n"
                    << all;
    }
  }
  EXPECT_GT(full, sessions / 10) << "sessions at 392 lines";
}

TEST(SaveProperty, EverySaveWritesExactlyTheDocumentAndUndoAllTheFileAsLoaded) { runSessions(false); }

TEST(SaveProperty, RedoAllThenSavesTheFileTheLastSaveWrote) { runSessions(true); }

}  // namespace
}  // namespace qp::test
