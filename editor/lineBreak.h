#pragma once
// Line breaking as text alone: whether a line must wrap, where a line typed
// past the right margin breaks, how a character put into a full line pushes
// words down, and how the text flows on through the lines below. Each takes
// lines and the margins L and R (screen columns) and gives back lines; the
// editor draws the rows and places the cursor.
#include <algorithm>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "program/Line.h"

namespace qp {

// Length without trailing blanks.
int rtrimLength(std::u32string_view s);
int rtrimLength(const Line& line);

// The margins a loaded file's lines get, from `longestLine`, the length of
// its longest line (without trailing blanks) less one: that line centred in
// the 80 columns, a half column going to the even side, the left margin from
// 3 to 22 and the text area never narrower than 35 columns.
struct LoadedMargins {
  int left, right;
};
// Inlined into the load, which a session runs on its way to typing: no
// function of its own among the code kept resident (app/hot-path.ld).
[[gnu::always_inline]] inline LoadedMargins loadedMargins(int longestLine) {
  const long long room = 80LL - longestLine;
  long long half = room >= 0 ? room / 2 : -((-room + 1) / 2);  // half the room, rounded down
  if (room % 2 != 0 && half % 2 != 0) ++half;                  // x.5 goes to the even neighbour
  const int left = static_cast<int>(std::clamp(half, 3LL, 22LL));
  return {left, std::max(left + longestLine, left + 34)};
}

// A cursor beyond column R + 1 has been pushed past the right margin: its
// line wraps at the start of the next key cycle.
inline bool pastRightMargin(int col, int R) { return col > R + 1; }
// A line whose text reaches column R + 1 is full: a character put into it
// pushes words on to the line below.
inline bool lineFull(int lineEnd, int R) { return lineEnd >= R + 1; }
// A character typed in column 80 with the right margin at 79 or 80 wraps at
// once: the cursor cannot stand beyond the screen to wait for the cycle.
inline bool wrapsAtScreenEdge(int col, int R) { return col == 80 && R + 1 >= 80; }

// A line typed past the right margin, broken in two: `head` stays, `tail`
// (without its leading blanks) goes to a new line below, with the cursor
// after it at text position `cursorPos`. The break is the last blank up to
// text position R + 2 and from L; with none, after text position L - 1.
struct Wrapped {
  std::u32string head, tail;
  int cursorPos;
};
Wrapped wrapText(const std::u32string& line, int L, int R);

// A character k put at text position pos of a full line: the line and the
// one below are joined with one blank, broken again at the last blank that
// fits the margins (with none, after text position L - 1), and k goes in at
// pos with a blank after it. Gives the two lines' new texts; the cursor goes
// on one position, after k.
struct PushedDown {
  std::u32string line, below;
};
PushedDown pushIntoFullLine(const std::u32string& line, const std::u32string& below, int pos, char32_t k,
                            int L, int R);

namespace reflow {

// A slot given a new text keeps no more room than that text needs: a slot
// that once held a long line must not go on holding its memory.
inline void putLine(std::u32string& slot, std::u32string&& text) {
  slot = std::move(text);
  if (slot.capacity() > 2 * slot.size() + 64) slot.shrink_to_fit();
}

// A slot's text taken out to be pushed down, the slot left empty: for a
// Line, as characters or, where all the lines it passes through are kept in
// bytes, as those bytes.
template <typename Text>
Text taken(std::u32string& slot) {
  return std::move(slot);
}
template <typename Text>
Text taken(Line& slot) {
  Text text;
  if constexpr (std::is_same_v<Text, std::string>) {
    slot.visit([&text](auto chars) { text.assign(chars.begin(), chars.end()); });
  } else {
    text = slot.str();
  }
  slot.clear();
  return text;
}
// A line kept as a Line takes exactly the room its text needs.
inline void putLine(Line& slot, std::u32string&& text) { slot = text; }
inline void putLine(Line& slot, std::string&& text) { slot.assignBytes(text); }

// Where a text ends without its trailing blanks.
template <typename Text>
size_t trimmed(const Text& text) {
  size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return n;
}

// A table of Lines, as the program's; the tests' are of std::u32string.
template <typename Lines>
constexpr bool holdsLines = std::is_same_v<std::decay_t<decltype(std::declval<const Lines&>().at(0))>, Line>;

// Line i to write: the program's table is told (`edit`), a vector indexed.
template <typename Lines>
auto& toWrite(Lines& lines, int i) {
  if constexpr (requires { lines.edit(i); }) return lines.edit(i);
  else return lines[static_cast<size_t>(i)];
}

// Whether lines first..last are each kept a byte a character.
template <typename Lines>
bool allInBytes(const Lines& lines, int first, int last) {
  for (int i = std::max(first, 0); i <= last; ++i)
    if (lines.at(i).wide()) return false;
  return true;
}

// The text the reflow pushes down the lines: the lines it has taken in, in
// order, each read from `from` on. Lines are moved in whole and a line's
// worth is taken off the front at each pass, so no line is ever copied but
// for the part that stays on a row.
template <typename Text>
class Carry {
 public:
  using Char = typename Text::value_type;
  static constexpr Char Blank = ' ';

  void append(Text&& text) {
    size_ += text.size();
    if (text.empty()) return;
    if (!pieces_.empty() && text.size() <= 64 &&
        pieces_.back().text.size() + text.size() <= pieces_.back().text.capacity())
      pieces_.back().text += text;
    else pieces_.push_back({std::move(text), 0});
  }
  void appendBlank() { append(Text(1, Blank)); }
  // Drops the blanks at the end.
  void trimEnd() {
    while (!pieces_.empty()) {
      Piece& b = pieces_.back();
      size_t n = b.text.size();
      while (n > b.from && b.text[n - 1] == Blank) --n;
      size_ -= b.text.size() - n;
      b.text.resize(n);
      if (n > b.from) return;
      pieces_.pop_back();
    }
  }
  size_t size() const { return size_; }
  // The length without the blanks at the end.
  size_t trimmedSize() const {
    size_t blanks = 0;
    for (auto it = pieces_.rbegin(); it != pieces_.rend(); ++it) {
      size_t n = it->text.size();
      while (n > it->from && it->text[n - 1] == Blank) --n, ++blanks;
      if (n > it->from) break;
    }
    return size_ - blanks;
  }
  // The character at index i (from 0), which must lie near the front.
  Char at(size_t i) const {
    for (const Piece& piece : pieces_) {
      size_t n = piece.text.size() - piece.from;
      if (i < n) return piece.text[piece.from + i];
      i -= n;
    }
    return Blank;
  }
  // The first n characters, left in place.
  Text front(size_t n) const {
    Text out;
    for (const Piece& piece : pieces_) {
      if (out.size() >= n) break;
      size_t take = std::min(n - out.size(), piece.text.size() - piece.from);
      out.append(piece.text, piece.from, take);
    }
    return out;
  }
  // The first n characters, taken off.
  Text take(size_t n) {
    Text out = front(n);
    size_ -= out.size();
    for (size_t left = out.size(); left > 0;) {
      Piece& f = pieces_.front();
      size_t step = std::min(left, f.text.size() - f.from);
      f.from += step;
      left -= step;
      if (f.from == f.text.size()) pieces_.pop_front();
    }
    return out;
  }
  // Everything, as one text (in place when it is all one line's buffer).
  Text release() {
    Text out;
    if (pieces_.size() == 1) {
      out = std::move(pieces_.front().text);
      out.erase(0, pieces_.front().from);
    } else {
      out.reserve(size_);
      for (const Piece& piece : pieces_) out.append(piece.text, piece.from, Text::npos);
    }
    pieces_.clear();
    size_ = 0;
    return out;
  }

 private:
  struct Piece {
    Text text;
    size_t from;
  };
  std::deque<Piece> pieces_;
  size_t size_ = 0;
};

}  // namespace reflow

// One pass of the reflow: line `line` was joined with the one below and
// broken again; `nextShown` is what of the line below then shows on its row
// (at most 81 - L characters), `nextSize` that line's length with its
// trailing blanks and `nextLength` without.
struct ReflowStep {
  int line;
  std::u32string nextShown;
  size_t nextSize;
  int nextLength;
};

struct Reflowed {
  std::vector<ReflowStep> steps;
  bool atLimit = false;  // the text reached line `lastLine`, which passes no words on
};

// The text flows on from line `first`: each line, joined with the one below
// by a blank, keeps what fits the margins and passes the rest on, until a
// line fits. lines[i] is line i (lines[0] unused) for i up to `lastSlot`;
// line `lastLine` keeps whatever reaches it. Lines are moved, never copied
// but for the part that stays on a line; a line given a new text keeps no
// more memory than it needs.
namespace reflow {
template <typename Text, typename Lines>
Reflowed reflowIn(Lines& lines, int first, int L, int R, int lastLine, int lastSlot) {
  const int width = R - L + 1;
  const size_t room = static_cast<size_t>(81 - L);
  Reflowed out;
  int holder = first;  // the line whose text the carry holds
  Carry<Text> carry;
  if (first >= 1 && first <= lastSlot) carry.append(taken<Text>(toWrite(lines, first)));
  for (int c = first;; ++c) {
    // The last line cannot pass words on: there is no line after it to take them.
    if (c >= lastLine || c < 1) {
      out.atLimit = c >= lastLine;
      break;
    }
    // Line c becomes its text without trailing blanks, a blank and the line
    // below without its own (which is left empty).
    carry.trimEnd();
    carry.appendBlank();
    Text below = taken<Text>(toWrite(lines, c + 1));
    below.resize(trimmed(below));
    carry.append(std::move(below));

    // Too long for the margins: break at the last blank that fits (or, with
    // none, after text position L - 1), the rest going to the line below.
    size_t keep = carry.size();
    if (carry.trimmedSize() > static_cast<size_t>(width)) {
      size_t br = 0;
      for (size_t pos = std::min(static_cast<size_t>(width) + 1, carry.size());
           pos >= static_cast<size_t>(std::max(L, 1)); --pos)
        if (carry.at(pos - 1) == Carry<Text>::Blank) {
          br = pos;
          break;
        }
      keep = std::min(br == 0 ? static_cast<size_t>(L - 1) : br, carry.size());
    }
    putLine(toWrite(lines, c), carry.take(keep));
    holder = c + 1;
    const int nextLength = static_cast<int>(carry.trimmedSize());
    std::u32string shown;
    for (auto ch : carry.front(room)) shown.push_back(static_cast<std::make_unsigned_t<decltype(ch)>>(ch));
    out.steps.push_back({c, std::move(shown), carry.size(), nextLength});
    if (nextLength <= width) break;
  }
  // What is left is the text of the last line reached.
  if (holder >= 1 && holder <= lastSlot) putLine(toWrite(lines, holder), carry.release());
  return out;
}
}  // namespace reflow

// The carry holds the lines' bytes where every line it can reach keeps its
// text in bytes: a long line then costs its own size, not four times it.
template <typename Lines>
Reflowed reflowText(Lines& lines, int first, int L, int R, int lastLine, int lastSlot) {
  if constexpr (reflow::holdsLines<Lines>)
    if (reflow::allInBytes(lines, first, std::min(lastLine, lastSlot)))
      return reflow::reflowIn<std::string>(lines, first, L, R, lastLine, lastSlot);
  return reflow::reflowIn<std::u32string>(lines, first, L, R, lastLine, lastSlot);
}

}  // namespace qp
