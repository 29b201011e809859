// Word wrap: the last word of a line typed past the right margin goes to a
// new line below; a character inserted into a full line pushes words down
// through the following lines; Del at a line's end pulls the next line up
// and breaks it again (the reflow both share).
#include <algorithm>
#include <deque>
#include <type_traits>
#include <vector>

#include "editor/Editor.h"

namespace qp {

namespace {

std::u32string withoutLeading(const std::u32string& s) {
  size_t b = s.find_first_not_of(' ');
  return b == std::u32string::npos ? std::u32string() : s.substr(b);
}

// The last blank at text positions `from` down to `to`, or 0.
int lastBlank(const std::u32string& s, int from, int to) {
  for (int pos = std::min(from, static_cast<int>(s.size())); pos >= std::max(to, 1); --pos)
    if (s[static_cast<size_t>(pos - 1)] == ' ') return pos;
  return 0;
}

// Writes a line's text on a row from column L and puts the cursor just after it.
void writeLineAndStay(Program& p, int row, const std::u32string& text) {
  drawTextRow(p, row, text);
  p.con.locate(row, std::min(screenCol(p, static_cast<int>(text.size()) + 1), 80), true);
}

}  // namespace

void wrapLine(Program& p) {
  Console& con = p.con;
  const int L = p.leftMargin, R = p.rightMargin;
  const int c = p.currentLine, row = p.cursorRow;
  if (p.currentLine >= MaxLines || p.lineCount >= MaxLines) {
    showLineLimit(p);
    return;
  }

  const std::u32string line = p.lines[c];
  std::u32string head, tail;
  if (int br = lastBlank(line, R + 2, L)) {
    head = left(p, line, br - 1);
    tail = withoutLeading(mid(p, line, br + 1));
  } else {
    head = left(p, line, L - 1);
    tail = mid(p, line, L);
  }

  int newRow = row;
  if (c >= p.lineCount) {
    p.lines[c] = head;
    p.lines[c + 1] = tail;
    p.lineCount = c + 1;
    blankRow(p, row);
    drawTextRow(p, row, head);
    if (row < EditBottom) {
      newRow = row + 1;
    } else {
      con.write("", Ending::LineEnd);
    }
    con.locate(newRow, L, false);
  } else {
    openLinesBelow(p, c, 1);
    p.lines[c] = head;
    p.lines[c + 1] = tail;
    ++p.lineCount;
    con.clear();
    for (int r = EditTop, i = std::max(p.topLine, 1); r <= EditBottom && i <= LineSlots; ++r, ++i)
      drawTextRow(p, r, p.lines[i]);
    if (row < EditBottom) {
      newRow = row + 1;
    } else {
      con.locate(EditBottom);
      con.write("", Ending::LineEnd);
    }
  }
  writeLineAndStay(p, newRow, tail);
  refreshLine(p, c);
  refreshLine(p, c + 1);

  // The tail's line shows on the cursor's row. The key cycle goes on to read
  // the next key with this position, so it must describe the new cursor.
  p.currentLine = c + 1;
  p.cursorRow = newRow;
  p.topLine = p.currentLine - p.cursorRow + 2;
  p.cursorCol = con.cursorColumn();
  p.textCol = std::max(1, textPos(p, p.cursorCol));
}

void insertIntoFullLine(Program& p, char32_t k) {
  Console& con = p.con;
  const int L = p.leftMargin, R = p.rightMargin, width = R - L + 1;
  const int c = p.currentLine;
  if (p.lineCount >= MaxLines) {
    showLineLimit(p);
    return;
  }
  const int row = p.cursorRow, col = p.cursorCol, pos = std::max(1, textPos(p, col));

  // Joined in one buffer that then becomes the line below, so a long line
  // below is copied once, not once for every step.
  const std::u32string& below = p.lines[c + 1];
  const size_t belowEnd = static_cast<size_t>(rtrimLength(below));
  const size_t belowStart = std::min(below.find_first_not_of(' '), belowEnd);
  std::u32string joined;
  joined.reserve(static_cast<size_t>(rtrimLength(p.lines[c])) + 1 + (belowEnd - belowStart));
  joined.append(p.lines[c], 0, static_cast<size_t>(rtrimLength(p.lines[c]))).push_back(' ');
  joined.append(below, belowStart, belowEnd - belowStart);
  int br = lastBlank(joined, width + 1, L);
  if (br == 0) br = L - 1;
  std::u32string kept = left(p, joined, br);
  joined.erase(0, std::min(joined.size(), static_cast<size_t>(br)));
  if (rtrimLength(joined) == 0) joined.clear();
  p.lines[c + 1] = std::move(joined);
  p.lines[c] = left(p, kept, pos - 1) + k + U" " + mid(p, kept, pos);
  refreshLine(p, c);
  refreshLine(p, c + 1);
  if (p.lineLength[c + 1] > 0 && c + 1 > p.lineCount) p.lineCount = c + 1;

  if (row == EditBottom) {
    con.locate(EditBottom);
    con.write("", Ending::LineEnd);
    ++p.topLine;
  }
  if (p.lineLength[c] > width) {
    con.locate(c - p.topLine + 2, L);
    reflowLines(p);
  }
  // A long cascade can scroll line c off the top: bring it back into view.
  if (c - p.topLine + 2 < EditTop) p.topLine = c;
  redrawScreen(p);
  con.locate(c - p.topLine + 2, std::min(col + 1, 80), true);
  refreshAllLines(p);
}

namespace {

// A slot given a new text keeps no more room than that text needs: a slot
// that once held a long line must not go on holding its memory.
template <typename Text>
void putLine(Text& slot, Text&& text) {
  slot = std::move(text);
  if (slot.capacity() > 2 * slot.size() + 64) slot.shrink_to_fit();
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

// One pass of the reflow, as worked out before anything is drawn.
template <typename Text>
struct ReflowStep {
  int line;         // the line joined with the one below
  Text nextShown;   // what of the line below shows on its row
  size_t nextSize;  // that line's raw length
};

}  // namespace

// The document is whole again before the first row is drawn, so whatever
// runs between two steps of the drawing (a function key's handler) finds
// every word in its line.
void reflowLines(Program& p) {
  using Text = std::decay_t<decltype(p.lines[1])>;
  Console& con = p.con;
  const int L = p.leftMargin, R = p.rightMargin, width = R - L + 1;
  const size_t room = static_cast<size_t>(81 - L);
  int row = std::clamp(con.cursorRow(), EditTop, EditBottom);
  const int first = lineOnRow(p, row);

  std::vector<ReflowStep<Text>> steps;
  bool atLimit = false;
  int holder = first;  // the line whose text the carry holds
  Carry<Text> carry;
  if (first >= 1 && first <= LineSlots) carry.append(std::move(p.lines[first]));
  for (int c = first;; ++c) {
    // Line 392 cannot pass words on: there is no line 393 to take them.
    if (c >= MaxLines || c < 1) {
      atLimit = c >= MaxLines;
      break;
    }
    // Line c becomes its text without trailing blanks, a blank and the line
    // below without its own (which is left empty).
    carry.trimEnd();
    carry.appendBlank();
    Text below = std::move(p.lines[c + 1]);
    below.resize(static_cast<size_t>(rtrimLength(below)));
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
    putLine(p.lines[c], carry.take(keep));
    holder = c + 1;
    refreshLine(p, c);
    const int nextLength = static_cast<int>(carry.trimmedSize());
    p.lineLength[c + 1] = nextLength;
    p.lineEnd[c + 1] = nextLength + L;
    if (nextLength > 0 && c + 1 > p.lineCount) p.lineCount = c + 1;
    steps.push_back({c, carry.front(room), carry.size()});
    if (nextLength <= width) break;
  }
  // What is left is the text of the last line reached.
  if (holder >= 1 && holder <= LineSlots) putLine(p.lines[holder], carry.release());

  // The rows, pass by pass.
  for (const auto& step : steps) {
    if (row < EditBottom) {
      blankRow(p, row);
      drawTextRow(p, row, p.lines[step.line]);
      ++row;
      blankRow(p, row);
      drawTextRow(p, row, step.nextShown);
      con.locate(row, static_cast<int>(std::min<size_t>(static_cast<size_t>(L) + step.nextSize, 80)), true);
    } else {
      blankRow(p, EditBottom);
      drawTextRow(p, EditBottom, p.lines[step.line]);
      con.write("", Ending::LineEnd);
      ++p.topLine;
      redrawScreen(p);
      con.locate(EditBottom, std::min(R + 1, 80), true);
    }
  }
  if (atLimit) showLineLimit(p);
  refreshAllLines(p);
}

}  // namespace qp
