// Ctrl+T walks the words the dictionary does not know, from the cursor to
// the end of the document and round from the top to where it started: each
// is shown in reverse with what the dictionary offers instead on row 25.
// The dictionary lives in a helper process (console/devices/Speller.h),
// started at the first Ctrl+T and kept for the rest of the run.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "console/Cp437.h"
#include "console/Shorten.h"
#include "console/Utf8.h"
#include "console/devices/Speller.h"
#include "editor/Editor.h"

namespace qp {

namespace {

// A notice as wide as row 25, as the program's own text.
void notice(Program& p, const std::string& text, int seconds, ReadNext next = ReadNext::Editor) {
  std::u32string shown = fitNote(fromUtf8(text), Console::Cols);
  shown.resize(Console::Cols, U' ');
  showNotice(p, shown, seconds, next);
}

// A text as a line of this document would hold it, or nothing when the
// document's file cannot hold one of its characters.
std::optional<std::u32string> storable(const Program& p, std::u32string s) {
  for (char32_t& c : s) {
    if (!canStore(p.fileForm, c)) return std::nullopt;
    if (p.fileForm.encoding == FileForm::Encoding::Cp437)
      c = cp437Char(static_cast<uint8_t>(unicodeToCp437(c)));
  }
  return s;
}

struct Found {
  int line = 0;
  size_t at = 0, length = 0;
  std::u32string word;
};

class Walk {
 public:
  explicit Walk(Program& p)
      : p_(p),
        speller_(*p.spelling.speller),
        startLine_(std::clamp(p.currentLine, 1, std::max(p.lineCount, 1))),
        startAt_(static_cast<size_t>(std::max(p.textCol, 1) - 1)),
        line_(startLine_),
        from_(startAt_) {}

  // The next word the dictionary does not know, from where the walk stands;
  // nothing at the end of the round (or when the helper failed).
  std::optional<Found> next() {
    for (;;) {
      if (line_ > std::min(p_.lineCount, MaxLines)) {
        if (wrapped_) return std::nullopt;
        wrapped_ = true;
        line_ = 1;
        from_ = 0;
      }
      if (wrapped_ && line_ > startLine_) return std::nullopt;
      if (std::optional<Found> f = unknownIn(line_)) return f;
      if (failed_) return std::nullopt;
      ++line_;
      from_ = 0;
    }
  }

  // The walk goes on from character `at` of `line`.
  void goOnFrom(int line, size_t at) {
    line_ = line;
    from_ = at;
  }
  // A word now known (added or ignored): so for the rest of the walk.
  void know(const std::u32string& word) { known_[word] = true; }
  bool failed() const { return failed_; }

 private:
  std::optional<Found> unknownIn(int line) {
    const std::u32string text = p_.lines.at(line).str();
    std::vector<WordAt> words;
    for (const WordAt& w : wordsOf(text)) {
      if (w.at + w.length <= from_) continue;
      // The last line of the round ends where the walk started.
      if (wrapped_ && line == startLine_ && w.at + w.length > startAt_) break;
      words.push_back(w);
    }
    // The words not looked up yet, in one batch.
    std::vector<std::string> ask;
    std::vector<std::u32string> asked;
    for (const WordAt& w : words) {
      std::u32string word = text.substr(w.at, w.length);
      if (known_.contains(word) || std::find(asked.begin(), asked.end(), word) != asked.end()) continue;
      ask.push_back(toUtf8(word));
      asked.push_back(std::move(word));
    }
    if (!ask.empty()) {
      const std::vector<bool> answers = speller_.known(ask);
      if (answers.size() != ask.size()) {
        failed_ = true;
        return std::nullopt;
      }
      for (size_t i = 0; i < asked.size(); ++i) known_[asked[i]] = answers[i];
    }
    const auto& ignored = p_.spelling.ignored;
    for (const WordAt& w : words) {
      std::u32string word = text.substr(w.at, w.length);
      if (known_[word] || std::find(ignored.begin(), ignored.end(), word) != ignored.end()) continue;
      return Found{line, w.at, w.length, std::move(word)};
    }
    return std::nullopt;
  }

  Program& p_;
  Speller& speller_;
  const int startLine_;
  const size_t startAt_;
  int line_;
  size_t from_;
  bool wrapped_ = false;
  bool failed_ = false;
  std::unordered_map<std::u32string, bool> known_;
};

// Row 25 for a word: "Unknown word: WORD  1 first  2 second ...  A add
// I ignore  N next  Esc stop", with as many suggestions as fit in 80 columns.
std::u32string promptFor(const std::u32string& word, const std::vector<std::u32string>& offered,
                         size_t& shown) {
  const std::u32string head = U"Unknown word: ", tail = U"  A add  I ignore  N next  Esc stop";
  std::u32string named = word;
  const size_t room = Console::Cols - head.size() - tail.size();
  named = shortened(named, room, CutAt::End);
  std::u32string text = head + named;
  shown = 0;
  for (const std::u32string& s : offered) {
    const std::u32string item = U"  " + std::u32string(1, static_cast<char32_t>(U'1' + shown)) + U" " + s;
    if (text.size() + item.size() + tail.size() > static_cast<size_t>(Console::Cols)) break;
    text += item;
    ++shown;
  }
  return text + tail;
}

// The word's row on the screen, the word in reverse (or plain again).
// Whether the word found still stands where it was found: a function key's
// handler (F6, F8) may have changed the line, or shortened it, meanwhile.
bool stillThere(const Program& p, const Found& f) {
  const std::u32string text = p.lines.at(f.line).str();
  return f.at + f.length <= text.size() && text.compare(f.at, f.length, f.word) == 0;
}

void drawWord(Program& p, const Found& f, bool reverse) {
  Console& con = p.con;
  const int row = f.line - p.topLine + 2, col = screenCol(p, static_cast<int>(f.at) + 1);
  if (row < EditTop || row > EditBottom || col > Console::Cols) return;
  con.setColour(colour::Text, colour::Background);
  drawTextRow(p, row, p.lines.at(f.line));
  if (reverse) {
    con.setColour(colour::Background, colour::Text);
    writeClipped(p, row, col, f.word);
    con.setColour(colour::Text, colour::Background);
  }
}

// Replaces the word found with `with` as one change for Ctrl+Z; a line that
// grows past the right margin wraps as typing into it would. False, with
// the line-limit message, when that would need a line past 392.
bool replaceWord(Program& p, const Found& f, const std::u32string& with, Walk& walk) {
  Console& con = p.con;
  const int L = p.leftMargin, R = p.rightMargin, width = R - L + 1;
  std::u32string text = p.lines.at(f.line).str();
  const bool fitted = p.lineLength.at(f.line) <= width;
  text.replace(f.at, f.length, with);
  const bool wraps = fitted && rtrimLength(text) > width;
  if (wraps && p.lineCount >= MaxLines) {
    showLineLimit(p);
    return false;
  }
  // What was before the replacement is one step of the history, the
  // replacement the next.
  recordHistory(p, HistoryKey::Other);
  p.lines.set(f.line, text);
  refreshLine(p, f.line);
  const int row = f.line - p.topLine + 2;
  if (wraps) {
    con.locate(row, L);
    reflowLines(p);
    if (f.line - p.topLine + 2 < EditTop) p.topLine = f.line;
    redrawScreen(p);
  } else {
    blankRow(p, row);
    drawTextRow(p, row, p.lines.at(f.line));
  }
  refreshAllLines(p);
  p.bottomLine = p.topLine + 22;
  // Where the text after the replacement now stands: the reflow keeps the
  // characters in order, each line taking its share from the front.
  int line = f.line;
  size_t at = f.at + with.size();
  while (line < p.lineCount && at > p.lines.at(line).size()) {
    at -= p.lines.at(line).size();
    ++line;
  }
  con.locate(std::clamp(line - p.topLine + 2, EditTop, EditBottom),
             std::min({screenCol(p, static_cast<int>(at) + 1), R + 1, Console::Cols}), true);
  recordHistory(p, HistoryKey::Other);
  walk.goOnFrom(line, at);
  return true;
}

// The user's word list as the helper should know it: what was added to the
// file since the last walk is added, what was taken out is forgotten.
bool takeUserWords(Program& p) {
  Spelling& s = p.spelling;
  std::vector<std::string> now = readUserWords();
  std::vector<std::string> added, gone;
  for (const std::string& w : now)
    if (std::find(s.userWords.begin(), s.userWords.end(), w) == s.userWords.end()) added.push_back(w);
  for (const std::string& w : s.userWords)
    if (std::find(now.begin(), now.end(), w) == now.end()) gone.push_back(w);
  if ((!added.empty() && !s.speller->add(added)) || (!gone.empty() && !s.speller->remove(gone))) return false;
  s.userWords = std::move(now);
  return true;
}

void helperFailed(Program& p) {
  const std::string why = p.spelling.speller->why();
  p.spelling.speller.reset();
  p.spelling.userWords.clear();
  notice(p, "    Spelling cannot be checked: " + why + ".", 4);
}

}  // namespace

void checkSpelling(Program& p) {
  Console& con = p.con;
  Spelling& s = p.spelling;
  p.cursorRow = std::clamp(con.cursorRow(), EditTop, EditBottom);
  p.cursorCol = con.cursorColumn();
  if (!s.speller) s.speller = std::make_unique<Speller>(s.helper);
  const std::string wanted = dictionaryWanted();
  switch (s.speller->start(wanted)) {
    case Speller::State::Ready: break;
    case Speller::State::NoDictionary: notice(p, noDictionaryNotice(wanted), 4); return;
    default: helperFailed(p); return;
  }
  if (!takeUserWords(p)) {
    helperFailed(p);
    return;
  }

  Walk walk(p);
  p.bottomLine = p.topLine + 22;
  // Where the cursor is left: the first letter of the last word shown (the
  // line, as the view may move under it).
  int endLine = lineOnRow(p, p.cursorRow), endCol = p.cursorCol;
  bool stopped = false;
  for (std::optional<Found> f = walk.next(); f && !stopped; f = walk.next()) {
    // The word in view, the cursor on its first letter.
    const int col = std::min(screenCol(p, static_cast<int>(f->at) + 1), Console::Cols);
    goToLine(p, f->line, col);
    p.bottomLine = p.topLine + 22;
    endLine = f->line;
    endCol = col;
    std::vector<std::u32string> offered;
    for (const std::string& u : s.speller->suggestions(toUtf8(f->word))) {
      std::optional<std::u32string> stored = storable(p, fromUtf8(u));
      if (stored && *stored != f->word && std::find(offered.begin(), offered.end(), *stored) == offered.end())
        offered.push_back(std::move(*stored));
    }
    if (s.speller->state() != Speller::State::Ready) break;
    size_t shown = 0;
    const std::u32string prompt = promptFor(f->word, offered, shown);
    for (bool asking = true, draw = true; asking;) {
      const int row = f->line - p.topLine + 2;
      if (draw) {
        drawWord(p, *f, true);
        openMessageRow(p, colour::Heading);
        con.write(prompt);
        con.setViewport(EditTop, EditBottom);
        con.locate(row, col, true);
        draw = false;
      }
      const unsigned long trapsBefore = con.trapsEnded();
      std::optional<Key> k = con.poll();
      if (con.trapsEnded() != trapsBefore) {
        // A function key's handler ran (F2's save, F6, F8) and drew over
        // row 25: the question again, where the word still stands, or the
        // walk goes on from its place where the handler changed the line.
        draw = true;
        if (!stillThere(p, *f)) {
          walk.goOnFrom(f->line, f->at);
          break;
        }
        if (!k) continue;
      }
      if (!k || k->extended()) continue;
      const char32_t c = k->code;
      asking = false;
      if (c >= U'1' && c < U'1' + shown) {
        closeMessageRow(p);
        drawWord(p, *f, false);
        con.locate(row, std::min(col, p.rightMargin + 1), true);
        // A function key's handler (F8, say) may have changed the line meanwhile.
        if (!stillThere(p, *f)) {
          walk.goOnFrom(f->line, f->at);
        } else if (!replaceWord(p, *f, offered[c - U'1'], walk)) {
          asking = draw = true;  // refused at the line limit: the same word again
        }
      } else if (c == U'a' || c == U'A') {
        const std::string word = toUtf8(f->word);
        if (std::find(s.userWords.begin(), s.userWords.end(), word) == s.userWords.end()) {
          if (!s.speller->add({word})) break;
          s.userWords.push_back(word);
          if (const int e = keepUserWord(word)) {
            closeMessageRow(p);
            drawWord(p, *f, false);
            p.cursorRow = row;
            p.cursorCol = col;
            // The walk goes on: its question reads the key that ends this.
            notice(p, "    Not kept in " + userWordsPath().string() + ": " + std::strerror(e), 4,
                   ReadNext::Question);
          }
        }
        walk.know(f->word);
        walk.goOnFrom(f->line, f->at + f->length);
      } else if (c == U'i' || c == U'I') {
        s.ignored.push_back(f->word);
        walk.know(f->word);
        walk.goOnFrom(f->line, f->at + f->length);
      } else if (c == U'n' || c == U'N' || c == U' ') {
        walk.goOnFrom(f->line, f->at + f->length);
      } else if (c == ctrl::Esc) {
        stopped = true;
      } else {
        asking = true;  // no answer: the question stands
      }
    }
    closeMessageRow(p);
    drawWord(p, *f, false);
    if (s.speller->state() != Speller::State::Ready) break;
  }
  if (walk.failed() || s.speller->state() != Speller::State::Ready) {
    helperFailed(p);
    return;
  }
  // Never beyond the column after the right margin, where standing would
  // wrap the line.
  p.cursorRow = std::clamp(endLine - p.topLine + 2, EditTop, EditBottom);
  p.cursorCol = std::min(endCol, p.rightMargin + 1);
  con.locate(p.cursorRow, p.cursorCol, true);
  if (!stopped) notice(p, "    No more unknown words.", 2);
}

}  // namespace qp
