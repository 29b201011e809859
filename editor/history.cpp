// Undo and redo. The history is kept at the key cycle: after each key (and
// whatever it set off, a wrap, a reflow, a join) the document is compared
// with what it was before the key, and what differs becomes one step. Only
// the slots the key reached for writing are compared, so a typed character
// costs the look at a line or two; what those slots held before the key the
// line table kept aside when they were first reached (Slots::before).
//
// A step that is done is packed into one byte string (editor/packedStep.h),
// read back where it lies when it is taken back or put back.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "editor/Editor.h"
#include "editor/packedStep.h"
#include "program/Scalars.h"

namespace qp {

namespace {

constexpr size_t Slot(int i) { return static_cast<size_t>(i); }

// ---- the document before the key

// A slot's record, its text copied or (`byRef`) read where it is.
LineRecord recordOf(const Program& p, int i, bool byRef = false) {
  if (byRef) return {Line(), p.lineLength.at(i), p.lineEnd.at(i), &p.lines.at(i)};
  return {p.lines.at(i), p.lineLength.at(i), p.lineEnd.at(i)};
}

LineRecord recordBefore(const Program& p, int i, bool byRef = false) {
  if (byRef) return {Line(), p.lineLength.before(i), p.lineEnd.before(i), &p.lines.before(i)};
  return {p.lines.before(i), p.lineLength.before(i), p.lineEnd.before(i)};
}

// Whether slot i holds what slot j held before the key.
bool sameAsBase(const Program& p, int i, int j) {
  return p.lineLength.at(i) == p.lineLength.before(j) && p.lineEnd.at(i) == p.lineEnd.before(j) &&
         p.lines.at(i) == p.lines.before(j);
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
  takeDocumentFields(p, s);
  s.erasedLine = p.erasedLine;
  s.copiedLine = p.copiedLine;
  cursorOf(p, s);
  return s;
}

// The scalars before the next key follow the document, the buffers copied
// only when they changed (they are compared at every key).
void baseScalarsFollow(Program& p) {
  DocumentScalars& s = p.history.baseScalars;
  takeDocumentFields(p, s);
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
  h.baseScalars = scalarsOf(p);
  h.haveBase = true;
  forgetTouched(p);
}

size_t bytesOf(const std::vector<LineRecord>& v) {
  size_t n = v.size() * sizeof(LineRecord);
  for (const auto& r : v)
    n += r.text.size() * (r.text.wide() ? sizeof(char32_t) : 1);  // a reference: nothing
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

// The change from the document before the key to the document, given that
// the slots that differ lie in first..last. When lines were added or taken
// out, the lines below moved: matching them from the top of the table down,
// shifted by the difference of the counts, keeps the part to the lines that
// really changed.
HistoryPart partFrom(const Program& p, int first, int last, bool byRef = false) {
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
        part.tail.push_back(d > 0 ? recordBefore(p, i, byRef) : recordOf(p, i, byRef));
    }
  }
  for (int i = first; i <= toBefore; ++i) part.before.push_back(recordBefore(p, i, byRef));
  for (int i = first; i <= toAfter; ++i) part.after.push_back(recordOf(p, i, byRef));
  return part;
}

// Two changes in a row that moved no lines as one: `next` (this key's) after
// `part`.
[[gnu::noinline]] void joinParts(const Program& p, HistoryPart& part, HistoryPart&& next) {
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
      // Not changed by the part before: what it held before this key is what was.
      joined.before.push_back(recordBefore(p, i));
    }
    joined.after.push_back(recordOf(p, i));
  }
  part = std::move(joined);
}

// What this key changed added to `step`; `byRef` for a new step packed
// before the key cycle ends, which reads the lines where they are.
void addChange(Program& p, HistoryStep& step, int first, int last, bool byRef = false) {
  if (first > last) return;
  if (!step.parts.empty() && p.lineCount == p.history.baseScalars.lineCount) {
    // The next character typed on the same line: the part's new text only.
    HistoryPart& part = step.parts.back();
    const int partLast = part.first + static_cast<int>(part.after.size()) - 1;
    if (!part.moves() && first >= part.first && last <= partLast) {
      for (int i = first; i <= last; ++i) {
        LineRecord& r = part.after[Slot(i - part.first)];
        r.text = p.lines.at(i);
        r.length = p.lineLength.at(i);
        r.end = p.lineEnd.at(i);
      }
      return;
    }
  }
  HistoryPart next = partFrom(p, first, last, byRef && step.parts.empty());
  if (!step.parts.empty() && !step.parts.back().moves() && !next.moves())
    joinParts(p, step.parts.back(), std::move(next));
  else step.parts.push_back(std::move(next));
}

// ---- taking back and putting back

void setLine(Program& p, int i, const PackedLine& r) {
  // The old text goes aside as it is, not copied.
  p.lines.set(i, unpackedLine(r.text));
  p.lineLength.set(i, r.length);
  p.lineEnd.set(i, r.end);
}

void moveLine(Program& p, int from, int to) {
  p.lines.move(from, to);
  p.lineLength.move(from, to);
  p.lineEnd.move(from, to);
}

// The part's lines of one side give way to those of the other: the lines
// both have are rebuilt from the document's, those below move, and `tail`
// fills the top of the table when they move up.
void replaceSlots(Program& p, const PackedPart& part, bool undo) {
  const auto& with = undo ? part.before : part.after;
  const auto pairs = static_cast<int>(part.pairs.size());
  const int oldCount = pairs + static_cast<int>(undo ? part.after.size() : part.before.size());
  const int newCount = pairs + static_cast<int>(with.size());
  const int first = part.first;
  if (first < 0 || first + std::max(oldCount, newCount) - 1 > LineSlots) return;
  for (int j = 0; j < pairs; ++j) {
    const PackedPair& q = part.pairs[Slot(j)];
    const PackedLine& to = undo ? q.before : q.after;
    p.lines.set(first + j, spliced(p.lines.at(first + j), q.head, q.tail, to.text));
    p.lineLength.set(first + j, to.length);
    p.lineEnd.set(first + j, to.end);
  }
  const int delta = newCount - oldCount;
  const int after = first + newCount;
  if (delta > 0) {
    for (int i = LineSlots; i >= after; --i) moveLine(p, i - delta, i);
  } else if (delta < 0) {
    for (int i = after; i <= LineSlots + delta; ++i) moveLine(p, i - delta, i);
    for (int j = 0; j < -delta && Slot(j) < part.tail.size(); ++j)
      setLine(p, LineSlots + delta + 1 + j, part.tail[Slot(j)]);
  }
  for (int j = pairs; j < newCount; ++j) setLine(p, first + j, with[Slot(j - pairs)]);
}

// The document as the step left it or found it, and the cursor where the
// change was: in the view as it stands when that line is on the screen,
// else in the view of the change.
void putBack(Program& p, const DocumentScalars& s, bool buffers) {
  for (const ScalarField& f : DocumentFields) p.*f.field = s.*f.kept;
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
  p.keepPutBack = true;
  p.history.baseScalars = scalarsOf(p);
  forgetTouched(p);
}

// What step i holds in memory, about.
size_t bytesAt(const History& h, size_t i) {
  return h.isOpen && i + 1 == h.steps.size() ? h.open.bytes : h.steps.bytes(i) + sizeof(size_t);
}

// The open step, done: packed in its place.
void closeOpen(History& h) {
  if (!h.isOpen) return;
  const size_t last = h.steps.size() - 1;
  // Packed where it is kept, in a string the size it needs (a long line's
  // step is not built elsewhere first, nor copied as it grows).
  h.steps.appendToLast(packedSize(h.open), [&h](std::string& out) { packStep(out, h.open); });
  h.bytes -= h.open.bytes;
  h.isOpen = false;
  h.open = {};
  h.bytes += bytesAt(h, last);
}

bool overBounds(const History& h) {
  return !h.steps.empty() &&
         (h.steps.size() > h.maxSteps || (h.bytes > History::MaxBytes && h.steps.size() > 1));
}

// The oldest steps dropped while the history is over its bounds. Out of
// line, as are the other paths a typed key seldom takes, so that the code
// each key runs stays together in as few pages as it can.
[[gnu::noinline]] void dropOldest(History& h) {
  while (overBounds(h)) {
    h.bytes -= bytesAt(h, 0);
    if (h.isOpen && h.steps.size() == 1) {
      h.isOpen = false;
      h.open = {};
    }
    h.steps.pop_front();
    if (h.done > 0) --h.done;
  }
}

void trim(History& h) {
  if (overBounds(h)) dropOldest(h);
}

[[gnu::noinline]] void dropRedoSteps(History& h) {
  while (h.steps.size() > h.done) {
    h.bytes -= bytesAt(h, h.steps.size() - 1);
    if (h.isOpen) {
      h.isOpen = false;
      h.open = {};
    }
    h.steps.pop_back();
  }
}

void dropRedo(History& h) {
  if (h.steps.size() > h.done) dropRedoSteps(h);
}

void resize(History& h, HistoryStep& s) {
  h.bytes -= s.bytes;
  s.bytes = bytesOf(s);
  h.bytes += s.bytes;
}

// Cached values renewed after step i was packed join it: a part of their
// own after those it has, and the longest line it leaves.
[[gnu::noinline]] void amendPacked(Program& p, size_t i, int first, int last) {
  History& h = p.history;
  const std::string_view step = h.steps.at(i);
  StepHead head = headOf(step);
  head.is.longestLine = p.longestLine;
  HistoryPart more;
  if (first <= last) more = partFrom(p, first, last);
  const std::string amended = repacked(step, head, first <= last ? &more : nullptr);
  h.bytes -= bytesAt(h, i);
  h.steps.replace(i, amended);
  h.bytes += bytesAt(h, i);
}

void keep(Program& p, HistoryKey key, int first, int last) {
  History& h = p.history;
  dropRedo(h);
  const bool typed = key == HistoryKey::Character || key == HistoryKey::Blank;
  const bool joins = (typed && h.open.typing) || (key == HistoryKey::CutMore && h.open.cutting);
  if (!(h.isOpen && joins)) {
    closeOpen(h);
    h.steps.push_back({});
    h.open.was = h.baseScalars;
    h.isOpen = true;
    h.done = h.steps.size();
  }
  // A new step, or the next character of a typed run: one step from before its first.
  HistoryStep& step = h.open;
  const bool typing = key == HistoryKey::Character;
  const bool cutting = key == HistoryKey::CutFirst || key == HistoryKey::CutMore;
  // A step that no later key joins is packed before this cycle ends: it
  // reads the lines where they are.
  const bool closesNow = !typing && !cutting;
  addChange(p, step, first, last, closesNow && step.parts.empty());
  step.is = scalarsOf(p);
  step.typing = typing;
  step.cutting = cutting;
  step.buffers = step.was.erasedLine != step.is.erasedLine || step.was.copiedLine != step.is.copiedLine;
  resize(h, step);
  if (closesNow) closeOpen(h);
  trim(h);
}

void record(Program& p, HistoryKey key) {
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
      // A text not reached for writing is as it was.
      const bool text = (texts[w] >> (Slot(i) % 64) & 1) != 0 && p.lines.at(i) != p.lines.before(i);
      if (text || p.lineLength.at(i) != p.lineLength.before(i) || p.lineEnd.at(i) != p.lineEnd.before(i)) {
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
      if (i >= 0 && i <= LineSlots && !p.lines.at(i).empty()) changed = true;
  }
  if (changed) {
    keep(p, key, first, last);
  } else {
    // A move, a redraw or a recount: no step of its own. The cached values
    // it renewed join the last step, so that taking that step back puts
    // them back as they were before it.
    if (h.done > 0 && (first <= last || p.longestLine != was.longestLine)) {
      if (h.isOpen && h.done == h.steps.size()) {
        HistoryStep& s = h.open;
        if (first <= last) addChange(p, s, first, last);
        s.is.longestLine = p.longestLine;
        resize(h, s);
      } else {
        amendPacked(p, h.done - 1, first, last);
      }
    }
    // A run of typing or of cuts goes on past a key that changed nothing.
    if (key != HistoryKey::Character && key != HistoryKey::CutMore) closeOpen(h);
  }
  baseScalarsFollow(p);
  forgetTouched(p);
}
}  // namespace

void recordHistory(Program& p, HistoryKey key) {
  record(p, key);
  // The cycle is over: no reference taken before a trap lives on.
  p.lines.releaseHeld();
  p.lineLength.releaseHeld();
  p.lineEnd.releaseHeld();
}

void recordHistoryBeforeTrap(Program& p) {
  // The cycle the trap interrupts may go on to write through a line it took
  // before the trap ran.
  p.lines.holdTouched();
  p.lineLength.holdTouched();
  p.lineEnd.holdTouched();
  record(p, HistoryKey::Other);
}

void recordHistoryAfterTrap(Program& p) {
  record(p, HistoryKey::Other);
  // Those lines are compared again at the end of the cycle, with what they
  // hold now.
  p.lines.touchHeld();
  p.lineLength.touchHeld();
  p.lineEnd.touchHeld();
}

bool undoChange(Program& p) {
  History& h = p.history;
  if (h.maxSteps == 0 || h.done == 0) return false;
  closeOpen(h);
  StepHead head;
  const std::string_view step = h.steps.at(h.done - 1);
  const std::vector<PackedPart> parts = partsOf(step, head);
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) replaceSlots(p, *part, true);
  --h.done;
  putBack(p, head.was, head.buffers);
  return true;
}

bool redoChange(Program& p) {
  History& h = p.history;
  if (h.maxSteps == 0 || h.done == h.steps.size()) return false;
  closeOpen(h);
  StepHead head;
  const std::string_view step = h.steps.at(h.done);
  const std::vector<PackedPart> parts = partsOf(step, head);
  for (const PackedPart& part : parts) replaceSlots(p, part, false);
  ++h.done;
  putBack(p, head.is, head.buffers);
  return true;
}

}  // namespace qp
