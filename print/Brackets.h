#pragma once
// Bracketed italics as a line of text alone: the first two bracket pairs of
// a line are its italic runs and the brackets themselves are not text. The
// printer line formatter prints the pieces; the export writes them as
// italics, so both read a line the same way.
#include <string>

namespace qp {

// The five pieces of a line that holds a "[": the text before the first
// "[", the first run, the text up to the next "[", the second run and the
// rest. A run without its "]" lasts to the end of the line's text (its
// first `length` characters: the line without its trailing blanks); only
// the first two pairs count, and any further bracket stays in the tail.
struct BracketPieces {
  std::u32string lead, firstRun, middle, secondRun, tail;
};

// Whether the line holds a "[" at all: without one it has no pieces.
bool holdsBracket(const std::u32string& line);
BracketPieces bracketPieces(const std::u32string& line, int length);

}  // namespace qp
