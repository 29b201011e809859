#pragma once
// A step of the undo history packed into one byte string, and read back
// where it lies. Every number is kept in groups of seven bits, the lowest
// first, the top bit set on every group but the last (a signed number
// folded first, so that -1 is as short as 1); a text is its length in bytes
// and then its characters, each such a number, so that a plain letter takes
// one byte and any character value comes back as it was. A line that a step
// changed is kept as the count of characters it has in common with its new
// text at the start and at the end and the two middles: undo rebuilds the
// old text from the new one the document holds, redo the other way round.
//
// The head: whether the step holds the buffers, the scalars before it, those
// after it that differ from them, and the buffers (only when the step set or
// used them: no other undo puts them back). Then each part: where it starts,
// the counts of lines before and after and of the tail, the lines both sides
// have as pairs, those only one side has, and the tail.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "program/History.h"
#include "program/Line.h"
#include "program/Program.h"
#include "program/Scalars.h"

namespace qp {

// What a packed step says of the rest of the document.
struct StepHead {
  DocumentScalars was, is;
  bool buffers = false;  // the buffers are kept (else they come back empty)
};

// A packed line: its text still packed, in the step's own bytes.
struct PackedLine {
  std::string_view text;
  int length = 0, end = 0;
};

struct PackedPair {
  size_t head = 0, tail = 0;
  PackedLine before, after;  // their texts: the middles only
};

struct PackedPart {
  int first = 1;
  std::vector<PackedPair> pairs;
  std::vector<PackedLine> before, after, tail;  // the lines only one side has; the tail
};

// The size of `s` packed, and `s` packed at the end of `out`.
size_t packedSize(const HistoryStep& s);
void packStep(std::string& out, const HistoryStep& s);

// A packed step given a new head and, with `more`, one more part after
// those it has.
std::string repacked(std::string_view step, const StepHead& head, const HistoryPart* more);

// A packed step's head, and its parts, read where the step lies: their
// texts point into `step` and are valid as long as it is.
StepHead headOf(std::string_view step);
std::vector<PackedPart> partsOf(std::string_view step, StepHead& head);

// A packed text as a line.
Line unpackedLine(std::string_view packedText);
// The line's characters between its first `head` and its last `tail` given
// way to a packed text, as a pair rebuilds one side from the other.
Line spliced(const Line& line, size_t head, size_t tail, std::string_view packedText);

}  // namespace qp
