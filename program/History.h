#pragma once
// The undo history: what each change did to the document, kept as the
// lines before and after it, so that Ctrl+Z and Ctrl+Y can walk back and
// forth. The editor records it (editor/history.cpp); a load, WRITE and the
// restart start it afresh with clear(). A finished step is kept packed, one
// byte string of small numbers (editor/history.cpp says how), and unpacked
// only when it is taken back or put back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "program/Line.h"

namespace qp {

// One slot of the line table with its cached values, the text kept as the
// line table keeps it (a byte a character where it can). A step packed in
// the key cycle that made it reads the line table's own text instead
// (`ref`), as it stands until the cycle ends.
struct LineRecord {
  Line text;
  int length = 0;  // lineLength
  int end = 0;     // lineEnd
  const Line* ref = nullptr;
  const Line& line() const { return ref ? *ref : text; }
};

// Everything but the lines that an undo puts back, and where the cursor and
// the view stood (the fields each is taken from are listed once, in
// program/Scalars.h, which says what undo and the recovery copy keep of them).
struct DocumentScalars {
  int lineCount = 1;
  int leftMargin = 3, rightMargin = 77;
  int longestLine = 0;
  int bookmarkCol = 0;
  std::u32string erasedLine, copiedLine;
  int topLine = 1, cursorRow = 2, cursorCol = 3;
};

// One change to the line table: from slot `first` on, the slots `before`
// held became the slots `after` holds; the slots that followed moved with
// them by the difference of the two counts. `tail` keeps the slots pushed
// off the top of the table by that move: the old top when lines were added,
// the new top when lines were taken out.
struct HistoryPart {
  int first = 1;
  std::vector<LineRecord> before, after, tail;
  bool moves() const { return before.size() != after.size(); }
};

// One step: what one key did, in the order it was done (a typed run keeps
// adding to its last part; a wrap in the middle of it adds one that moves
// lines), and the rest of the document before and after it. This is the
// form of the step being made; once it is done it is packed.
struct HistoryStep {
  std::vector<HistoryPart> parts;
  DocumentScalars was, is;
  bool typing = false;   // a typed run still open: the next character joins it
  bool cutting = false;  // a run of Ctrl+K still open: the next Ctrl+K of it joins it
  bool buffers = false;  // it set or used F8's erased line or Alt+K's copy
  size_t bytes = 0;      // about what the step holds in memory
};

// The packed steps end to end in one run of bytes, oldest first, so that a
// step of a few dozen bytes costs those bytes and no more. The run is one
// string read where it is (a step taken back is not copied first); the
// oldest steps dropped leave their bytes at its front until they are half
// of it.
class PackedSteps {
 public:
  size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  size_t bytes(size_t i) const { return end(i) - start(i); }
  // Step i, valid until the steps change.
  std::string_view at(size_t i) const { return std::string_view(bytes_).substr(start(i), bytes(i)); }

  void push_back(std::string_view s) {
    bytes_.append(s);
    ends_.push_back(bytes_.size());
  }
  // The newest step grows by `n` bytes that `write` appends to the string.
  template <typename Write>
  void appendToLast(size_t n, const Write& write) {
    if (bytes_.capacity() - bytes_.size() < n) bytes_.reserve(bytes_.size() + std::max(n, bytes_.size() / 2));
    write(bytes_);
    ends_.back() = bytes_.size();
  }
  void pop_back() {
    bytes_.resize(start(size() - 1));
    ends_.pop_back();
    if (ends_.empty()) clear();
  }
  void pop_front() {
    front_ = end(0);
    ends_.pop_front();
    if (ends_.empty()) {
      clear();
    } else if (front_ > bytes_.size() / 2) {
      bytes_.erase(0, front_);
      for (size_t& e : ends_) e -= front_;
      front_ = 0;
    }
  }
  // Step i becomes s; the steps after it follow.
  void replace(size_t i, std::string_view s) {
    const size_t from = start(i), to = end(i);
    bytes_.replace(from, to - from, s);
    for (size_t j = i; j < ends_.size(); ++j) ends_[j] = ends_[j] - (to - from) + s.size();
  }
  void clear() {
    bytes_ = std::string();
    ends_.clear();
    front_ = 0;
  }

 private:
  // Where step i starts and ends in the string.
  size_t start(size_t i) const { return i == 0 ? front_ : ends_[i - 1]; }
  size_t end(size_t i) const { return ends_[i]; }

  std::string bytes_;
  std::deque<size_t> ends_;
  size_t front_ = 0;  // where the oldest step kept starts
};

struct History {
  static constexpr size_t DefaultSteps = 1000;
  static constexpr size_t MaxBytes = size_t{8} << 20;

  size_t maxSteps = DefaultSteps;  // 0: no history is kept (QUILPEN_UNDO_STEPS=0)
  PackedSteps steps;               // oldest first, each packed, but for `open`
  size_t done = 0;                 // steps[0 .. done) are undoable, the rest redoable
  size_t bytes = 0;                // what the steps hold, about

  // The newest step while a typed run goes on, unpacked (its entry in
  // `steps` stays empty until it is packed).
  bool isOpen = false;
  HistoryStep open;

  // Whether the document as of the last key cycle is known, to compare the
  // next one with: while it is, the line table keeps aside what the slots a
  // key reaches for writing held before it (program/Program.h, Slots), and
  // these are the rest of the document as it was then.
  bool haveBase = false;
  DocumentScalars baseScalars;

  // A new document: no steps, and the next look takes the document as it is.
  void clear() {
    steps.clear();
    done = 0;
    bytes = 0;
    isOpen = false;
    open = {};
    haveBase = false;
  }
};

}  // namespace qp
