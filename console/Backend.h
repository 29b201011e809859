#pragma once
// What a console backend does: move bytes and time in and out. Every rule of
// the console services lives in Console; a backend never interprets them.
#include <bit>
#include <cstdint>
#include <ctime>
#include <deque>
#include <string>
#include <type_traits>

#include "console/Key.h"

namespace qp {

// Four bytes, so that drawing and scrolling move no more than they must.
struct Cell {
  char32_t ch : 21 = U' ';  // the character shown (Console::putChar makes it showable)
  unsigned fg : 4 = 7;      // 0..15
  unsigned bg : 3 = 0;      // 0..7
  unsigned unused : 4 = 0;  // always 0: every bit of the word is a value bit
  // One compare of the whole word, not three of the fields: the screen
  // writer compares every cell of each changed row.
  bool operator==(const Cell& o) const {
    return std::bit_cast<uint32_t>(*this) == std::bit_cast<uint32_t>(o);
  }
};
static_assert(sizeof(Cell) == 4);
static_assert(std::has_unique_object_representations_v<Cell>);  // no padding: equal words, equal cells

struct Screen {
  static constexpr int Rows = 25, Cols = 80;
  Cell cells[Rows][Cols];
  int cursorRow = 1, cursorCol = 1;  // 1-based
  bool cursorVisible = false;
  int shapeStart = 5, shapeEnd = 6;  // scan lines of an 8-line cell
  // Bit r - 1 is set when row r may have changed since the screen was last
  // presented: a backend need look only at those rows.
  uint32_t changedRows = (1u << Rows) - 1;
  Cell& at(int row, int col) {
    changedRows |= 1u << (row - 1);
    return cells[row - 1][col - 1];
  }
  const Cell& at(int row, int col) const { return cells[row - 1][col - 1]; }
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Move the keys that have been typed into `queue`. Waits until at least one
  // key arrives or the monotonic clock reaches `deadlineMs` (a deadline at or
  // before now: do not wait; a negative one: no time limit).
  virtual void readKeys(std::deque<Key>& queue, long long deadlineMs) = 0;
  // Move every key typed so far into `queue`, without waiting. A backend
  // whose keys come only when the program asks for one has none.
  virtual void takeTyped(std::deque<Key>& queue) { (void)queue; }
  // The program has nothing to do until a key comes (or the deadline, when a
  // clock is on screen). The headless backend ends its script here when no
  // key is left to come.
  virtual void idle(std::deque<Key>& queue, long long deadlineMs) { readKeys(queue, deadlineMs); }
  // Monotonic milliseconds.
  virtual long long nowMs() = 0;
  // Milliseconds past the wall clock's current second (to wake on its tick).
  virtual int wallMsWithinSecond() = 0;
  // Local wall-clock time, for the date and time services.
  virtual std::tm localTime() = 0;
  // Show the screen model; called before the program waits for anything,
  // always with the console's own model, which outlives the backend's use.
  virtual void present(const Screen& screen) = 0;
  // The speaker: the backend sounds it; the console keeps the duration.
  virtual void beep(int hz, int ms) = 0;
  // Pause for a time that no key cuts short (the length of a tone).
  virtual void pause(int ms) = 0;
  // Pause as long, unless a key is typed meanwhile: it goes into `queue`
  // and the pause ends there.
  virtual void pauseUntilKey(std::deque<Key>& queue, int ms) {
    const long long end = nowMs() + ms;
    while (queue.empty() && nowMs() < end && !hangupRequested()) readKeys(queue, end);
  }
  // Run the command interpreter interactively; the terminal is handed over and
  // taken back. Returns false when it could not be started.
  virtual bool runShell(const std::string& program) = 0;
  // Set when the program must save what it holds and stop (hangup, terminate).
  virtual bool hangupRequested() { return false; }
};

}  // namespace qp
