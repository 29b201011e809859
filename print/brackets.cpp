// Where a line's bracketed italics begin and end.
#include <algorithm>

#include "print/Brackets.h"

namespace qp {

namespace {

// Position (from 1) of the first `c` in `s` at or after `from`; 0 when none.
int findFrom(const std::u32string& s, char c, int from) {
  if (from < 1 || from > static_cast<int>(s.size())) return 0;
  size_t at = s.find(c, static_cast<size_t>(from - 1));
  return at == std::u32string::npos ? 0 : static_cast<int>(at) + 1;
}

// Characters `from` to `to` of `s` (positions from 1, both included).
std::u32string slice(const std::u32string& s, int from, int to) {
  from = std::max(from, 1);
  to = std::min(to, static_cast<int>(s.size()));
  if (to < from) return {};
  return s.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1));
}

}  // namespace

bool holdsBracket(const std::u32string& line) { return line.find(U'[') != std::u32string::npos; }

BracketPieces bracketPieces(const std::u32string& line, int length) {
  BracketPieces pc;
  const int p1 = findFrom(line, '[', 1);
  if (p1 == 0) {
    pc.lead = line;
    return pc;
  }
  // The first run closes at the first "]" after its "[". A "]" that stands
  // before the first "[" is ordinary text of the lead: pairing the "[" with it
  // would give the run a negative length and abandon the whole print job.
  int p2 = findFrom(line, ']', p1 + 1);
  if (p2 == 0) p2 = length + 1;
  pc.lead = slice(line, 1, p1 - 1);
  pc.firstRun = slice(line, p1 + 1, p2 - 1);
  int p3 = findFrom(line, '[', p2 + 1);
  if (p3 == 0) {
    pc.middle = slice(line, p2 + 1, static_cast<int>(line.size()));
    return pc;
  }
  pc.middle = slice(line, p2 + 1, p3 - 1);
  int p4 = findFrom(line, ']', p3 + 1);
  if (p4 == 0) p4 = length + 1;
  pc.secondRun = slice(line, p3 + 1, p4 - 1);
  pc.tail = slice(line, p4 + 1, static_cast<int>(line.size()));
  return pc;
}

}  // namespace qp
