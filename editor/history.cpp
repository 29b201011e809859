// Undo and redo. The history is kept at the key cycle: after each key (and
// whatever it set off, a wrap, a reflow, a join) the document is compared
// with what it was before the key, and what differs becomes one step. Only
// the slots the key reached for writing are compared, so a typed character
// costs the look at a line or two.
#include <algorithm>
#include <utility>

#include "editor/Editor.h"

namespace qp {

namespace {

constexpr size_t Slot(int i) { return static_cast<size_t>(i); }

LineRecord recordOf(const Program& p, int i) { return {p.lines[i], p.lineLength[i], p.lineEnd[i]}; }

LineRecord baseRecord(const History& h, int i) {
  return {h.baseText[Slot(i)], h.baseLength[Slot(i)], h.baseEnd[Slot(i)]};
}

void setBase(History& h, int i, const LineRecord& r) {
  h.baseText[Slot(i)] = r.text;
  h.baseLength[Slot(i)] = r.length;
  h.baseEnd[Slot(i)] = r.end;
}

// The base takes slot i from the document, reusing the room it has.
void baseFollows(Program& p, int i) {
  History& h = p.history;
  h.baseText[Slot(i)] = std::as_const(p.lines)[i];
  h.baseLength[Slot(i)] = std::as_const(p.lineLength)[i];
  h.baseEnd[Slot(i)] = std::as_const(p.lineEnd)[i];
}

bool sameAsBase(const Program& p, int i, int j) {
  const History& h = p.history;
  return p.lineLength[i] == h.baseLength[Slot(j)] && p.lineEnd[i] == h.baseEnd[Slot(j)] &&
         p.lines[i] == h.baseText[Slot(j)];
}

// Where the cursor stands: in the editor the screen cursor is the position;
// elsewhere (F8 pressed over another screen) the position the editor left.
void cursorOf(const Program& p, DocumentScalars& s) {
  s.topLine = p.topLine;
  if (p.activity == ActEditor) {
    s.cursorRow = std::clamp(p.con.cursorRow(), EditTop, EditBottom);
    s.cursorCol = p.con.cursorColumn();
  } else {
    s.cursorRow = std::clamp(p.cursorRow, EditTop, EditBottom);
    s.cursorCol = p.cursorCol;
  }
}

DocumentScalars scalarsOf(const Program& p) {
  DocumentScalars s;
  s.lineCount = p.lineCount;
  s.leftMargin = p.leftMargin;
  s.rightMargin = p.rightMargin;
  s.longestLine = p.longestLine;
  s.bookmarkCol = p.bookmarkCol;
  s.erasedLine = p.erasedLine;
  s.copiedLine = p.copiedLine;
  cursorOf(p, s);
  return s;
}

// The base's scalars follow the document, the buffers copied only when
// they changed (they are compared at every key).
void baseScalarsFollow(Program& p) {
  DocumentScalars& s = p.history.baseScalars;
  s.lineCount = p.lineCount;
  s.leftMargin = p.leftMargin;
  s.rightMargin = p.rightMargin;
  s.longestLine = p.longestLine;
  s.bookmarkCol = p.bookmarkCol;
  if (s.erasedLine != p.erasedLine) s.erasedLine = p.erasedLine;
  if (s.copiedLine != p.copiedLine) s.copiedLine = p.copiedLine;
  cursorOf(p, s);
}

void forgetTouched(Program& p) {
  p.lines.forgetTouched();
  p.lineLength.forgetTouched();
  p.lineEnd.forgetTouched();
}

void takeBase(Program& p) {
  History& h = p.history;
  const auto n = Slot(LineSlots + 1);
  h.baseText.assign(p.lines.all().begin(), p.lines.all().end());
  h.baseLength.assign(p.lineLength.all().begin(), p.lineLength.all().end());
  h.baseEnd.assign(p.lineEnd.all().begin(), p.lineEnd.all().end());
  h.baseText.resize(n);
  h.baseScalars = scalarsOf(p);
  h.haveBase = true;
  forgetTouched(p);
}

size_t bytesOf(const std::vector<LineRecord>& v) {
  size_t n = v.size() * sizeof(LineRecord);
  for (const auto& r : v) n += r.text.size() * sizeof(char32_t);
  return n;
}

size_t bytesOf(const HistoryStep& s) {
  size_t n = sizeof(HistoryStep) + (s.was.erasedLine.size() + s.was.copiedLine.size() +
                                    s.is.erasedLine.size() + s.is.copiedLine.size()) *
                                       sizeof(char32_t);
  for (const auto& part : s.parts)
    n += sizeof(HistoryPart) + bytesOf(part.before) + bytesOf(part.after) + bytesOf(part.tail);
  return n;
}

// The change from the base to the document, given that the slots that
// differ lie in first..last. When lines were added or taken out, the lines
// below moved: matching them from the top of the table down, shifted by the
// difference of the counts, keeps the part to the lines that really changed.
HistoryPart partFrom(const Program& p, int first, int last) {
  const History& h = p.history;
  HistoryPart part;
  part.first = first;
  if (first > last) return part;  // the margins or the buffers alone
  int toBefore = last, toAfter = last;
  const int d = p.lineCount - h.baseScalars.lineCount;
  if (d != 0) {
    const int shift = d > 0 ? d : -d;
    // k runs down the longer side; k - shift is the same line on the other.
    int k = LineSlots;
    if (d > 0) {
      while (k - shift >= first && sameAsBase(p, k, k - shift)) --k;
    } else {
      while (k - shift >= first && sameAsBase(p, k - shift, k)) --k;
    }
    const int longer = k - first + 1, shorter = longer - shift;
    if (longer + shorter + shift < 2 * (last - first + 1)) {
      toAfter = d > 0 ? k : k - shift;
      toBefore = d > 0 ? k - shift : k;
      for (int i = LineSlots - shift + 1; i <= LineSlots; ++i)
        part.tail.push_back(d > 0 ? baseRecord(h, i) : recordOf(p, i));
    }
  }
  for (int i = first; i <= toBefore; ++i) part.before.push_back(baseRecord(h, i));
  for (int i = first; i <= toAfter; ++i) part.after.push_back(recordOf(p, i));
  return part;
}

// Two changes in a row that moved no lines as one: `next` (from the base to
// the document) after `part`.
void joinParts(const Program& p, HistoryPart& part, HistoryPart&& next) {
  if (next.before.empty()) return;
  if (part.before.empty()) {
    part = std::move(next);
    return;
  }
  const int aLast = part.first + static_cast<int>(part.before.size()) - 1;
  const int bLast = next.first + static_cast<int>(next.before.size()) - 1;
  if (next.first >= part.first && bLast <= aLast) {
    for (size_t j = 0; j < next.after.size(); ++j)
      part.after[Slot(next.first - part.first) + j] = std::move(next.after[j]);
    return;
  }
  const int from = std::min(part.first, next.first), to = std::max(aLast, bLast);
  HistoryPart joined;
  joined.first = from;
  for (int i = from; i <= to; ++i) {
    if (i >= part.first && i <= aLast) {
      joined.before.push_back(std::move(part.before[Slot(i - part.first)]));
    } else {
      // Not changed by the part before: what the base holds is what was.
      joined.before.push_back(baseRecord(p.history, i));
    }
    joined.after.push_back(recordOf(p, i));
  }
  part = std::move(joined);
}

// The change from the base to the document added to `step`.
void addChange(Program& p, HistoryStep& step, int first, int last) {
  if (first > last) return;
  if (!step.parts.empty() && p.lineCount == p.history.baseScalars.lineCount) {
    // The next character typed on the same line: the part's new text only.
    HistoryPart& part = step.parts.back();
    const int partLast = part.first + static_cast<int>(part.after.size()) - 1;
    if (!part.moves() && first >= part.first && last <= partLast) {
      for (int i = first; i <= last; ++i) {
        LineRecord& r = part.after[Slot(i - part.first)];
        r.text = std::as_const(p.lines)[i];
        r.length = std::as_const(p.lineLength)[i];
        r.end = std::as_const(p.lineEnd)[i];
      }
      return;
    }
  }
  HistoryPart next = partFrom(p, first, last);
  if (!step.parts.empty() && !step.parts.back().moves() && !next.moves())
    joinParts(p, step.parts.back(), std::move(next));
  else step.parts.push_back(std::move(next));
}

// Slots first .. first + oldCount - 1 give way to `with`; the slots below
// follow, and `tail` fills the top of the table when they move up.
void replaceSlots(Program& p, const HistoryPart& part, bool undo) {
  History& h = p.history;
  const auto& with = undo ? part.before : part.after;
  const size_t oldCount = undo ? part.after.size() : part.before.size();
  const int first = part.first;
  const int delta = static_cast<int>(with.size()) - static_cast<int>(oldCount);
  const int after = first + static_cast<int>(with.size());
  if (delta > 0) {
    for (int i = LineSlots; i >= after; --i) setBase(h, i, baseRecord(h, i - delta));
  } else if (delta < 0) {
    for (int i = after; i <= LineSlots + delta; ++i) setBase(h, i, baseRecord(h, i - delta));
    for (int j = 0; j < -delta; ++j) setBase(h, LineSlots + delta + 1 + j, part.tail[Slot(j)]);
  }
  for (size_t j = 0; j < with.size(); ++j) setBase(h, first + static_cast<int>(j), with[j]);
  const int top = delta == 0 ? after - 1 : LineSlots;
  for (int i = first; i <= top; ++i) {
    p.lines[i] = h.baseText[Slot(i)];
    p.lineLength[i] = h.baseLength[Slot(i)];
    p.lineEnd[i] = h.baseEnd[Slot(i)];
  }
}

// The document as the step left it or found it, and the cursor where the
// change was: in the view as it stands when that line is on the screen,
// else in the view of the change.
void putBack(Program& p, const DocumentScalars& s, bool buffers) {
  p.lineCount = s.lineCount;
  p.leftMargin = s.leftMargin;
  p.rightMargin = s.rightMargin;
  p.longestLine = s.longestLine;
  p.bookmarkCol = s.bookmarkCol;
  if (buffers) {
    // F8's line and Alt+K's copy go back only with the step that set or used them.
    p.erasedLine = s.erasedLine;
    p.copiedLine = s.copiedLine;
  }
  const int line = s.topLine + s.cursorRow - 2;
  int row = line - p.topLine + 2;
  if (row < EditTop || row > EditBottom) {
    p.topLine = s.topLine;
    row = s.cursorRow;
  }
  redrawScreen(p);
  p.cursorRow = row;
  p.cursorCol = s.cursorCol;
  p.currentLine = lineOnRow(p, row);
  p.con.locate(row, s.cursorCol, true);
  p.history.baseScalars = scalarsOf(p);
  forgetTouched(p);
}

void trim(History& h) {
  while (!h.steps.empty() &&
         (h.steps.size() > h.maxSteps || (h.bytes > History::MaxBytes && h.steps.size() > 1))) {
    h.bytes -= h.steps.front().bytes;
    h.steps.pop_front();
    if (h.done > 0) --h.done;
  }
}

void dropRedo(History& h) {
  while (h.steps.size() > h.done) {
    h.bytes -= h.steps.back().bytes;
    h.steps.pop_back();
  }
}

void resize(History& h, HistoryStep& s) {
  h.bytes -= s.bytes;
  s.bytes = bytesOf(s);
  h.bytes += s.bytes;
}

void keep(Program& p, HistoryKey key, int first, int last) {
  History& h = p.history;
  dropRedo(h);
  const bool typed = key == HistoryKey::Character || key == HistoryKey::Blank;
  if (!(typed && h.done > 0 && h.steps.back().typing)) {
    HistoryStep step;
    step.was = h.baseScalars;
    h.steps.push_back(std::move(step));
    h.done = h.steps.size();
  }
  // A new step, or the next character of a typed run: one step from before its first.
  HistoryStep& step = h.steps.back();
  addChange(p, step, first, last);
  step.is = scalarsOf(p);
  step.typing = key == HistoryKey::Character;
  step.buffers = step.was.erasedLine != step.is.erasedLine || step.was.copiedLine != step.is.copiedLine;
  resize(h, step);
  trim(h);
}

}  // namespace

void recordHistory(Program& p, HistoryKey key) {
  History& h = p.history;
  if (h.maxSteps == 0) return;
  if (!h.haveBase) {
    takeBase(p);
    return;
  }
  // Which slots differ, among those reached for writing.
  int first = LineSlots + 1, last = -1;
  bool textChanged = false;
  const auto& texts = p.lines.touched();
  const auto& lengths = p.lineLength.touched();
  const auto& ends = p.lineEnd.touched();
  for (size_t w = 0; w < texts.size(); ++w) {
    for (uint64_t bits = texts[w] | lengths[w] | ends[w]; bits != 0; bits &= bits - 1) {
      const int i = static_cast<int>(w * 64) + __builtin_ctzll(bits);
      if (i > LineSlots) break;
      const bool text = std::as_const(p.lines)[i] != h.baseText[Slot(i)];
      if (text || p.lineLength.all()[Slot(i)] != h.baseLength[Slot(i)] ||
          p.lineEnd.all()[Slot(i)] != h.baseEnd[Slot(i)]) {
        textChanged = textChanged || text;
        first = std::min(first, i);
        last = std::max(last, i);
      }
    }
  }
  const DocumentScalars& was = h.baseScalars;
  bool changed = textChanged || p.leftMargin != was.leftMargin || p.rightMargin != was.rightMargin;
  if (!changed && p.lineCount != was.lineCount) {
    // Lines that came or went at the end of the text with the cursor (the
    // document always reaches the cursor) are a change only if they hold text.
    for (int i = std::min(p.lineCount, was.lineCount) + 1; i <= std::max(p.lineCount, was.lineCount); ++i)
      if (i >= 0 && i <= LineSlots && !std::as_const(p.lines)[i].empty()) changed = true;
  }
  if (changed) {
    keep(p, key, first, last);
  } else {
    // A move, a redraw or a recount: no step of its own. The cached values
    // it renewed join the last step, so that taking that step back puts
    // them back as they were before it.
    if (h.done > 0 && (first <= last || p.longestLine != was.longestLine)) {
      HistoryStep& s = h.steps[h.done - 1];
      if (first <= last) addChange(p, s, first, last);
      s.is.longestLine = p.longestLine;
      resize(h, s);
    }
    if (key != HistoryKey::Character && h.done > 0) h.steps[h.done - 1].typing = false;
  }
  // The base follows the document: first..last are all the slots that differ.
  for (int i = first; i <= last; ++i) baseFollows(p, i);
  baseScalarsFollow(p);
  forgetTouched(p);
}

void recordHistoryAtTrap(Program& p) {
  recordHistory(p, HistoryKey::Other);
  // The key cycle that goes on may write through a line it took before the
  // trap ran: it compares every slot, not only those marked since.
  p.lines.touchAll();
  p.lineLength.touchAll();
  p.lineEnd.touchAll();
}

bool undoChange(Program& p) {
  History& h = p.history;
  if (h.maxSteps == 0 || h.done == 0) return false;
  const HistoryStep& s = h.steps[h.done - 1];
  for (auto part = s.parts.rbegin(); part != s.parts.rend(); ++part) replaceSlots(p, *part, true);
  --h.done;
  putBack(p, s.was, s.buffers);
  return true;
}

bool redoChange(Program& p) {
  History& h = p.history;
  if (h.maxSteps == 0 || h.done == h.steps.size()) return false;
  HistoryStep& s = h.steps[h.done];
  s.typing = false;
  for (const auto& part : s.parts) replaceSlots(p, part, false);
  ++h.done;
  putBack(p, s.is, s.buffers);
  return true;
}

}  // namespace qp
