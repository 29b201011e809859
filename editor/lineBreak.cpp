// Line breaking as text alone: the word wrap of a line typed past the right
// margin and the push of a character into a full line.
#include "editor/lineBreak.h"

namespace qp {

namespace {

std::u32string withoutLeading(const std::u32string& s) {
  size_t b = s.find_first_not_of(' ');
  return b == std::u32string::npos ? std::u32string() : s.substr(b);
}

// The text from position `start` (from 1) on; nothing when it lies beyond the end.
std::u32string from(const std::u32string& s, int start) {
  return static_cast<size_t>(start) > s.size() ? std::u32string() : s.substr(static_cast<size_t>(start - 1));
}

// The first n characters (all of a shorter text).
std::u32string first(const std::u32string& s, int n) {
  return s.substr(0, static_cast<size_t>(std::max(n, 0)));
}

// The last blank at text positions `from` down to `to`, or 0.
int lastBlank(const std::u32string& s, int from, int to) {
  for (int pos = std::min(from, static_cast<int>(s.size())); pos >= std::max(to, 1); --pos)
    if (s[static_cast<size_t>(pos - 1)] == ' ') return pos;
  return 0;
}

}  // namespace

Wrapped wrapText(const std::u32string& line, int L, int R) {
  Wrapped w;
  if (int br = lastBlank(line, R + 2, L)) {
    w.head = first(line, br - 1);
    w.tail = withoutLeading(from(line, br + 1));
  } else {
    w.head = first(line, L - 1);
    w.tail = from(line, L);
  }
  w.cursorPos = static_cast<int>(w.tail.size()) + 1;
  return w;
}

PushedDown pushIntoFullLine(const std::u32string& line, const std::u32string& below, int pos, char32_t k,
                            int L, int R) {
  const int width = R - L + 1;
  // Joined in one buffer that then becomes the line below, so a long line
  // below is copied once, not once for every step.
  const size_t lineEnd = static_cast<size_t>(rtrimLength(line));
  const size_t belowEnd = static_cast<size_t>(rtrimLength(below));
  const size_t belowStart = std::min(below.find_first_not_of(' '), belowEnd);
  std::u32string joined;
  joined.reserve(lineEnd + 1 + (belowEnd - belowStart));
  joined.append(line, 0, lineEnd).push_back(' ');
  joined.append(below, belowStart, belowEnd - belowStart);
  int br = lastBlank(joined, width + 1, L);
  if (br == 0) br = L - 1;
  std::u32string kept = first(joined, br);
  joined.erase(0, std::min(joined.size(), static_cast<size_t>(br)));
  if (rtrimLength(joined) == 0) joined.clear();
  PushedDown out;
  out.line = first(kept, pos - 1) + k + U" " + from(kept, pos);
  out.below = std::move(joined);
  return out;
}

}  // namespace qp
