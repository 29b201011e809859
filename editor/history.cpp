// Undo and redo. The history is kept at the key cycle: after each key (and
// whatever it set off, a wrap, a reflow, a join) the document is compared
// with what it was before the key, and what differs becomes one step. Only
// the slots the key reached for writing are compared, so a typed character
// costs the look at a line or two.
#include <utility>

#include "editor/Editor.h"

namespace qp {

namespace {

LineRecord recordOf(const Program& p, int i) { return {p.lines[i], p.lineLength[i], p.lineEnd[i]}; }

bool sameSlot(const Program& p, int i, const LineRecord& r) {
  return p.lineLength[i] == r.length && p.lineEnd[i] == r.end && p.lines[i] == r.text;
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
  s.topLine = p.topLine;
  // In the editor the screen cursor is the position; elsewhere (F8 pressed
  // over another screen) the position the editor left.
  if (p.activity == ActEditor) {
    s.cursorRow = std::clamp(p.con.cursorRow(), EditTop, EditBottom);
    s.cursorCol = p.con.cursorColumn();
  } else {
    s.cursorRow = std::clamp(p.cursorRow, EditTop, EditBottom);
    s.cursorCol = p.cursorCol;
  }
  return s;
}

void forgetTouched(Program& p) {
  p.lines.forgetTouched();
  p.lineLength.forgetTouched();
  p.lineEnd.forgetTouched();
}

void takeBase(Program& p) {
  History& h = p.history;
  h.base.resize(LineSlots + 1);
  for (int i = 0; i <= LineSlots; ++i) h.base[static_cast<size_t>(i)] = recordOf(p, i);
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
  return sizeof(HistoryStep) + bytesOf(s.before) + bytesOf(s.after) + bytesOf(s.tail) +
         (s.was.erasedLine.size() + s.was.copiedLine.size() + s.is.erasedLine.size() +
          s.is.copiedLine.size()) *
             sizeof(char32_t);
}

// The step from the table `before` (with its scalars) to the document as it
// stands, given that the slots that differ lie in first..last. When lines
// were added or taken out, the lines below moved: matching them from the top
// of the table down, shifted by the difference of the counts, keeps the step
// to the lines that really changed.
HistoryStep stepFrom(const Program& p, const std::vector<LineRecord>& before, const DocumentScalars& was,
                     int first, int last) {
  HistoryStep s;
  s.was = was;
  s.is = scalarsOf(p);
  if (first > last) return s;  // the margins or the buffers alone
  int from = first, toBefore = last, toAfter = last;
  const int d = s.is.lineCount - was.lineCount;
  if (d != 0) {
    const int shift = d > 0 ? d : -d;
    // k runs down the longer side; k - shift is the same line on the other.
    int k = LineSlots;
    if (d > 0) {
      while (k - shift >= first && sameSlot(p, k, before[static_cast<size_t>(k - shift)])) --k;
    } else {
      while (k - shift >= first && sameSlot(p, k - shift, before[static_cast<size_t>(k)])) --k;
    }
    const int longer = k - first + 1, shorter = longer - shift;
    if (longer + shorter + shift < 2 * (last - first + 1)) {
      toAfter = d > 0 ? k : k - shift;
      toBefore = d > 0 ? k - shift : k;
      for (int i = LineSlots - shift + 1; i <= LineSlots; ++i)
        s.tail.push_back(d > 0 ? before[static_cast<size_t>(i)] : recordOf(p, i));
    }
  }
  s.first = from;
  for (int i = from; i <= toBefore; ++i) s.before.push_back(before[static_cast<size_t>(i)]);
  for (int i = from; i <= toAfter; ++i) s.after.push_back(recordOf(p, i));
  return s;
}

// Slots first .. first + oldCount - 1 of `slots` give way to `with`; the
// slots below follow, and `tail` fills the top of the table when they move up.
template <typename Put, typename Get>
void replaceSlots(int first, size_t oldCount, const std::vector<LineRecord>& with,
                  const std::vector<LineRecord>& tail, Put put, Get get) {
  const int delta = static_cast<int>(with.size()) - static_cast<int>(oldCount);
  const int after = first + static_cast<int>(with.size());
  if (delta > 0) {
    for (int i = LineSlots; i >= after; --i) put(i, get(i - delta));
  } else if (delta < 0) {
    for (int i = after; i <= LineSlots + delta; ++i) put(i, get(i - delta));
    for (int j = 0; j < -delta; ++j) put(LineSlots + delta + 1 + j, tail[static_cast<size_t>(j)]);
  }
  for (size_t j = 0; j < with.size(); ++j) put(first + static_cast<int>(j), with[j]);
}

void applyTable(Program& p, int first, size_t oldCount, const std::vector<LineRecord>& with,
                const std::vector<LineRecord>& tail) {
  auto& base = p.history.base;
  replaceSlots(
      first, oldCount, with, tail,
      [&base](int i, LineRecord r) { base[static_cast<size_t>(i)] = std::move(r); },
      [&base](int i) { return base[static_cast<size_t>(i)]; });
  const int top = with.size() == oldCount ? first + static_cast<int>(with.size()) - 1 : LineSlots;
  for (int i = first; i <= top; ++i) {
    const LineRecord& r = base[static_cast<size_t>(i)];
    p.lines[i] = r.text;
    p.lineLength[i] = r.length;
    p.lineEnd[i] = r.end;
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
  p.currentLine = row + p.topLine - 2;
  p.con.locate(row, s.cursorCol, true);
  History& h = p.history;
  h.baseScalars = scalarsOf(p);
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

// The table as it was before `s`, from the table after it.
std::vector<LineRecord> tableBefore(const std::vector<LineRecord>& after, const HistoryStep& s) {
  std::vector<LineRecord> t = after;
  replaceSlots(
      s.first, s.after.size(), s.before, s.tail,
      [&t](int i, LineRecord r) { t[static_cast<size_t>(i)] = std::move(r); },
      [&t](int i) { return t[static_cast<size_t>(i)]; });
  return t;
}

// A typed run's step grown by one more key whose own change lies in
// first..last of the table before it (the base). While neither moved lines
// the two join slot by slot; otherwise the run's start is rebuilt and
// compared whole, which only a wrap in the middle of the text asks for.
HistoryStep joinRun(const Program& p, const HistoryStep& run, int first, int last) {
  const History& h = p.history;
  const bool plain = run.before.size() == run.after.size();
  if (!plain) {
    const std::vector<LineRecord> start = tableBefore(h.base, run);
    int from = LineSlots + 1, to = -1;
    for (int i = std::min(run.first, first); i <= LineSlots; ++i)
      if (!sameSlot(p, i, start[static_cast<size_t>(i)])) {
        from = std::min(from, i);
        to = i;
      }
    return stepFrom(p, start, run.was, from, to);
  }
  HistoryStep s;
  s.was = run.was;
  s.is = scalarsOf(p);
  const int runLast = run.first + static_cast<int>(run.before.size()) - 1;
  const int from = run.before.empty() ? first : std::min(run.first, first);
  const int to = run.before.empty() ? last : std::max(runLast, last);
  s.first = from;
  for (int i = from; i <= to; ++i) {
    const bool inRun = !run.before.empty() && i >= run.first && i <= runLast;
    s.before.push_back(inRun ? run.before[static_cast<size_t>(i - run.first)]
                             : h.base[static_cast<size_t>(i)]);
    s.after.push_back(recordOf(p, i));
  }
  return s;
}

void keep(Program& p, HistoryStep step, HistoryKey key, int first, int last) {
  History& h = p.history;
  dropRedo(h);
  const bool typed = key == HistoryKey::Character || key == HistoryKey::Blank;
  if (typed && h.done > 0 && h.steps.back().typing) {
    // The next character of a typed run: one step from before its first.
    HistoryStep& run = h.steps.back();
    HistoryStep joined = joinRun(p, run, first, last);
    step = std::move(joined);
    h.bytes -= run.bytes;
    h.steps.pop_back();
    --h.done;
  }
  step.typing = key == HistoryKey::Character;
  step.buffers = step.was.erasedLine != step.is.erasedLine || step.was.copiedLine != step.is.copiedLine;
  step.bytes = bytesOf(step);
  h.bytes += step.bytes;
  h.steps.push_back(std::move(step));
  h.done = h.steps.size();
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
  // Which slots differ: the text only where a slot was reached for writing,
  // the cached values everywhere (they are only numbers).
  int first = LineSlots + 1, last = -1;
  bool textChanged = false;
  const auto& touched = p.lines.touched();
  for (size_t w = 0; w < touched.size(); ++w) {
    for (uint64_t bits = touched[w]; bits != 0; bits &= bits - 1) {
      const int i = static_cast<int>(w * 64) + __builtin_ctzll(bits);
      if (i > LineSlots) break;
      if (std::as_const(p.lines)[i] != h.base[static_cast<size_t>(i)].text) {
        textChanged = true;
        first = std::min(first, i);
        last = std::max(last, i);
      }
    }
  }
  const auto& lengths = std::as_const(p.lineLength);
  const auto& ends = std::as_const(p.lineEnd);
  for (int i = 0; i <= LineSlots; ++i) {
    const LineRecord& r = h.base[static_cast<size_t>(i)];
    if (lengths[i] != r.length || ends[i] != r.end) {
      first = std::min(first, i);
      last = std::max(last, i);
    }
  }
  const DocumentScalars now = scalarsOf(p);
  const DocumentScalars& was = h.baseScalars;
  bool changed = textChanged || now.leftMargin != was.leftMargin || now.rightMargin != was.rightMargin;
  if (!changed && now.lineCount != was.lineCount) {
    // Lines that came or went at the end of the text with the cursor (the
    // document always reaches the cursor) are a change only if they hold text.
    for (int i = std::min(now.lineCount, was.lineCount) + 1; i <= std::max(now.lineCount, was.lineCount); ++i)
      if (i >= 0 && i <= LineSlots && !std::as_const(p.lines)[i].empty()) changed = true;
  }
  if (!changed) {
    // A move, a redraw or a recount: no step of its own. The cached values
    // it renewed join the last step, so that taking that step back puts
    // them back as they were before it.
    if (h.done > 0 && (first <= last || now.longestLine != was.longestLine)) {
      HistoryStep& s = h.steps[h.done - 1];
      const DocumentScalars is = s.is;
      if (first <= last) {
        HistoryStep joined = joinRun(p, s, first, last);
        joined.typing = s.typing;
        joined.buffers = s.buffers;
        h.bytes -= s.bytes;
        s = std::move(joined);
        s.bytes = bytesOf(s);
        h.bytes += s.bytes;
      }
      s.is = is;
      s.is.longestLine = now.longestLine;
    }
    for (int i = first; i <= last; ++i) {
      LineRecord& r = h.base[static_cast<size_t>(i)];
      r.length = lengths[i];
      r.end = ends[i];
    }
    h.baseScalars = now;
    forgetTouched(p);
    if (key != HistoryKey::Character && h.done > 0) h.steps[h.done - 1].typing = false;
    return;
  }
  keep(p, stepFrom(p, h.base, was, first, last), key, first, last);
  // The base follows the document: first..last are all the slots that differ.
  for (int i = first; i <= last; ++i) h.base[static_cast<size_t>(i)] = recordOf(p, i);
  h.baseScalars = now;
  forgetTouched(p);
}

void recordHistoryAtTrap(Program& p) {
  recordHistory(p, HistoryKey::Other);
  // The key cycle that goes on may write through a line it took before the
  // trap ran: it compares every slot, not only those marked since.
  p.lines.touchAll();
}

bool undoChange(Program& p) {
  History& h = p.history;
  if (h.maxSteps == 0 || h.done == 0) return false;
  const HistoryStep& s = h.steps[h.done - 1];
  applyTable(p, s.first, s.after.size(), s.before, s.tail);
  --h.done;
  putBack(p, s.was, s.buffers);
  return true;
}

bool redoChange(Program& p) {
  History& h = p.history;
  if (h.maxSteps == 0 || h.done == h.steps.size()) return false;
  HistoryStep& s = h.steps[h.done];
  s.typing = false;
  applyTable(p, s.first, s.before.size(), s.after, s.tail);
  ++h.done;
  putBack(p, s.is, s.buffers);
  return true;
}

}  // namespace qp
