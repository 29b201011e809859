// The undo history's packed steps: a step packed and read back is the step
// it was, each pair's side rebuilt from the other as undo and redo rebuild
// it from the document; and the bytes are those the format says.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "editor/packedStep.h"

namespace qp::test {
namespace {

// Steps built by hand go through packing and reading, and both sides are compared as lists of
// printed strings, so a failed case names the record or scalar that differs. The round trip needs
// the original step as well as the bytes, because a packed pair holds just the middles that differ
// and takes the rest from the opposite side's line. Two further tests compare bytes directly: one
// holds an amended step to what packing the amended step afresh gives, the other holds one small
// step to a literal string.
LineRecord rec(const std::u32string& text, int length, int end) { return {Line(text), length, end}; }

// A record of a common kind: the text as typed, its length and its end at L = 3.
LineRecord rec(const std::u32string& text) {
  // Counts UTF-32 units, trailing blanks included, so U"ab" gives length 2 and end 5, and a
  // character beyond U+FFFF still counts as one.
  const auto n = static_cast<int>(text.size());
  return rec(text, n, n + 3);
}

// A text with every character outside printable ASCII as its value.
std::string show(std::u32string_view text) {
  std::string out = "\"";
  for (char32_t c : text) {
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      // The longest escape, \x{ffffffff}, takes 12 characters and a terminator, so 16 bytes hold
      // any char32_t.
      char hex[16];
      std::snprintf(hex, sizeof hex, "\\x{%x}", static_cast<unsigned>(c));
      out += hex;
    }
  }
  return out + "\"";
}

// Goes through line() rather than a stored text, so a record that points at a Line elsewhere
// prints the same as one that holds its own copy.
std::string show(const LineRecord& r) {
  return show(r.line().str()) + " " + std::to_string(r.length) + " " + std::to_string(r.end);
}

std::string show(const DocumentScalars& s) {
  return "lines " + std::to_string(s.lineCount) + " margins " + std::to_string(s.leftMargin) + "," +
         std::to_string(s.rightMargin) + " longest " + std::to_string(s.longestLine) + " bookmark " +
         std::to_string(s.bookmarkCol) + " erased " + show(s.erasedLine) + " copied " + show(s.copiedLine) +
         " view " + std::to_string(s.topLine) + "," + std::to_string(s.cursorRow) + "," +
         std::to_string(s.cursorCol);
}

// One string for each record, labelled with the list it came from, so a line that slips from
// before to tail shows up even when its text is unchanged.
std::vector<std::string> show(const HistoryStep& s) {
  std::vector<std::string> out = {"was " + show(s.was), "is " + show(s.is),
                                  s.buffers ? "buffers" : "no buffers"};
  for (const HistoryPart& part : s.parts) {
    out.push_back("part at " + std::to_string(part.first));
    for (const LineRecord& r : part.before) out.push_back("before " + show(r));
    for (const LineRecord& r : part.after) out.push_back("after " + show(r));
    for (const LineRecord& r : part.tail) out.push_back("tail " + show(r));
  }
  return out;
}

// What a reading of the step can give back: the buffers only where the step
// keeps them.
HistoryStep kept(HistoryStep s) {
  // Only the four buffer texts are emptied; the numbers in both scalars must survive whether or
  // not the buffers are kept.
  if (!s.buffers) s.was.erasedLine = s.was.copiedLine = s.is.erasedLine = s.is.copiedLine = U"";
  return s;
}

// An empty view passes wherever it points, since it reads no bytes; any other must lie inside the
// string from its first byte to its last.
bool within(std::string_view text, const std::string& bytes) {
  return text.empty() ||
         (text.data() >= bytes.data() && text.data() + text.size() <= bytes.data() + bytes.size());
}

// `s` packed, then read back: each side of a pair rebuilt from the other
// side's line in `s`, the way undo rebuilds it from the line the document
// holds; every text read where it lies in the packed bytes.
HistoryStep roundTrip(const HistoryStep& s, const std::string& where) {
  // Text already in the string shows that packStep appends: the size is measured from the old end,
  // not from zero.
  std::string bytes = "kept before it";
  const size_t from = bytes.size();
  packStep(bytes, s);
  EXPECT_EQ(bytes.size() - from, packedSize(s)) << where << ": the size counted is the size written";
  // The prefix goes before the reading, because partsOf expects the step at the start. From here
  // on the string must stay unchanged: the texts in the parts are views into it.
  bytes.erase(0, from);
  StepHead head;
  const std::vector<PackedPart> parts = partsOf(bytes, head);
  HistoryStep out;
  out.was = head.was;
  out.is = head.is;
  out.buffers = head.buffers;
  EXPECT_EQ(parts.size(), s.parts.size()) << where;
  // Bounded by both counts, so a wrong number of parts is reported by the check above instead of
  // being read past the end.
  for (size_t k = 0; k < parts.size() && k < s.parts.size(); ++k) {
    const PackedPart& q = parts[k];
    const HistoryPart& was = s.parts[k];
    HistoryPart part;
    part.first = q.first;
    // Lines are paired from the top as far as the shorter side reaches, and the surplus is kept
    // whole: three before and one after make one pair and two separate before lines.
    EXPECT_EQ(q.pairs.size(), std::min(was.before.size(), was.after.size())) << where;
    for (size_t j = 0; j < q.pairs.size() && j < was.before.size() && j < was.after.size(); ++j) {
      const PackedPair& pair = q.pairs[j];
      EXPECT_TRUE(within(pair.before.text, bytes) && within(pair.after.text, bytes)) << where;
      part.before.push_back({spliced(was.after[j].line(), pair.head, pair.tail, pair.before.text),
                             pair.before.length, pair.before.end});
      part.after.push_back({spliced(was.before[j].line(), pair.head, pair.tail, pair.after.text),
                            pair.after.length, pair.after.end});
    }
    // Appends, so it must run after the pairs are rebuilt: the unpaired lines follow the paired
    // ones in the original order.
    auto lines = [&](const std::vector<PackedLine>& from, std::vector<LineRecord>& to) {
      for (const PackedLine& r : from) {
        EXPECT_TRUE(within(r.text, bytes)) << where;
        to.push_back({unpackedLine(r.text), r.length, r.end});
      }
    };
    lines(q.before, part.before);
    lines(q.after, part.after);
    lines(q.tail, part.tail);
    out.parts.push_back(std::move(part));
  }
  return out;
}

// The bookmark, top line and cursor row keep their defaults, which the byte test below shows as 0,
// 1 and 2.
DocumentScalars scalars(int lineCount, int left, int right, int longest, int cursorCol) {
  DocumentScalars s;
  s.lineCount = lineCount;
  s.leftMargin = left;
  s.rightMargin = right;
  s.longestLine = longest;
  s.cursorCol = cursorCol;
  return s;
}

TEST(PackedStep, PackedThenReadBackIsTheStep) {
  const std::u32string wide = U"caf\u00e9 \u20ac5 \u4e2d\u6587 \U0001F600";
  const std::u32string latin = U"\u00e0\u00e9\u00ee\u00f5\u00fc\u00ff\u0080";
  // The last Unicode code point, then a value no Unicode character has: the packing must carry all
  // 32 bits of a char32_t, not just valid text.
  const std::u32string highest = std::u32string(1, U'\U0010FFFF') + std::u32string(1, char32_t{0xFFFFFFFF});
  // 392 is 3 * 128 + 8, so the text's byte length no longer fits in one group of seven bits.
  const std::u32string longLine(392, U'x');

  // The line count, left margin and cursor column go from one end of int to the other between the
  // two sides, so their difference would not fit in an int. Folding also needs its full range
  // here: INT_MIN becomes 4294967295.
  DocumentScalars extremes = scalars(INT_MAX, INT_MIN, -1, 0, INT_MAX);
  extremes.bookmarkCol = INT_MIN;
  extremes.topLine = -2;
  extremes.cursorRow = 1 << 30;
  DocumentScalars extremesAfter = scalars(INT_MIN, INT_MAX, 1, -1, INT_MIN);
  extremesAfter.bookmarkCol = INT_MAX;

  DocumentScalars withBuffers = scalars(3, 3, 77, 10, 5);
  withBuffers.erasedLine = U"erased " + wide;
  withBuffers.copiedLine = U"copied";
  // One buffer goes from text to empty and the other from ASCII to characters above U+007F, so
  // neither side can be recovered by copying the other.
  DocumentScalars buffersAfter = withBuffers;
  buffersAfter.erasedLine = U"";
  buffersAfter.copiedLine = latin;

  // The last case stores this line's address, so it must outlive the table of cases.
  const Line referenced(U"read where it lies " + wide);

  struct Case {
    const char* what;
    HistoryStep step;
  };
  const auto step = [](DocumentScalars was, DocumentScalars is, std::vector<HistoryPart> parts,
                       bool buffers = false) {
    HistoryStep s;
    s.was = std::move(was);
    s.is = std::move(is);
    s.parts = std::move(parts);
    s.buffers = buffers;
    return s;
  };
  const auto part = [](int first, std::vector<LineRecord> before, std::vector<LineRecord> after,
                       std::vector<LineRecord> tail = {}) {
    HistoryPart p;
    p.first = first;
    p.before = std::move(before);
    p.after = std::move(after);
    p.tail = std::move(tail);
    return p;
  };
  // A pair of scalars as one typed character leaves them: the longest line goes from 0 to 1 and
  // the cursor column from 3 to 4.
  const DocumentScalars plain = scalars(1, 3, 77, 0, 3);
  const DocumentScalars typed = scalars(1, 3, 77, 1, 4);
  const Case cases[] = {
      {"no parts, the margins alone", step(plain, scalars(1, 10, 60, 0, 10), {})},
      {"no parts, nothing differs", step(plain, plain, {})},
      {"no parts, the buffers kept", step(withBuffers, buffersAfter, {}, true)},
      {"the buffers not kept come back empty", step(withBuffers, buffersAfter, {}, false)},
      {"one part, one character typed", step(plain, typed, {part(1, {rec(U"")}, {rec(U"a")})})},
      {"one part, a character in the middle", step(plain, typed, {part(4, {rec(U"abcd")}, {rec(U"abXcd")})})},
      {"one part, the line emptied", step(typed, plain, {part(2, {rec(U"abc")}, {rec(U"")})})},
      {"both sides empty, the caches changed",
       step(plain, plain, {part(2, {rec(U"", 0, 3)}, {rec(U"", 0, 0)})})},
      {"a pair sharing all but repeated characters",
       step(plain, typed, {part(1, {rec(U"aaa")}, {rec(U"aaaa")})})},
      {"lines added: two after for one before, the old top in the tail",
       step(scalars(2, 3, 77, 8, 3), scalars(3, 3, 77, 8, 3),
            {part(5, {rec(U"one two")}, {rec(U"one"), rec(U"two")}, {rec(U"top")})})},
      {"lines taken out: three before for one after, the new top in the tail",
       step(scalars(5, 3, 77, 8, 3), scalars(3, 3, 77, 8, 3),
            {part(1, {rec(U"a"), rec(U""), rec(U"c")}, {rec(U"ac")}, {rec(U""), rec(wide)})})},
      {"lines added with nothing on one side", step(plain, plain, {part(1, {}, {rec(U"new"), rec(U"")})})},
      {"lines taken out with nothing on the other side", step(plain, plain, {part(1, {rec(U"gone")}, {})})},
      {"narrow to wide and back, several parts",
       step(plain, typed,
            {part(1, {rec(U"cafe")}, {rec(wide)}), part(3, {rec(wide)}, {rec(U"plain")}),
             part(7, {rec(latin)}, {rec(latin + U"\u20ac")})})},
      {"characters below U+0100 kept narrow, above U+007F",
       step(plain, plain, {part(1, {rec(U"")}, {rec(latin)})})},
      {"the highest character values", step(plain, plain, {part(1, {rec(U"a")}, {rec(highest), rec(U"b")})})},
      {"a long line", step(plain, scalars(1, 3, 77, 391, 3), {part(1, {rec(U"")}, {rec(longLine)})})},
      {"large numbers in the scalars, the caches and the start",
       step(extremes, extremesAfter,
            {part(LineSlots, {rec(U"x", INT_MAX, INT_MIN)}, {rec(U"y", INT_MIN, INT_MAX)}),
             part(INT_MIN, {}, {rec(U"z", -1, 1)})})},
      {"a line read where the table holds it",
       step(plain, typed, {part(1, {LineRecord{Line(), 5, 8, &referenced}}, {rec(U"new")})})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The expected side passes through kept, so the case with unkept buffers demands that their
    // texts come back empty, not merely that they are ignored.
    EXPECT_EQ(show(roundTrip(c.step, c.what)), show(kept(c.step)));
  }
}

// A step amended after it was packed keeps its parts and gains the one
// given, under the new head.
TEST(PackedStep, RepackedTakesTheNewHeadAndAddsThePart) {
  HistoryStep s;
  s.was = scalars(2, 3, 77, 4, 3);
  s.is = scalars(2, 3, 77, 5, 8);
  HistoryPart first;
  first.first = 2;
  first.before = {rec(U"word")};
  first.after = {rec(U"words \u20ac")};
  s.parts = {first};
  std::string bytes;
  packStep(bytes, s);

  StepHead head = headOf(bytes);
  EXPECT_EQ(show(head.was), show(s.was));
  EXPECT_EQ(show(head.is), show(s.is));
  // The same change is made in the head and in the step, so packing the step afresh gives the
  // bytes that repacking must match.
  head.is.longestLine = 40;
  s.is.longestLine = 40;

  std::string renewed;
  packStep(renewed, s);
  // A null part changes the head alone; the parts already packed must come through byte for byte.
  EXPECT_EQ(repacked(bytes, head, nullptr), renewed);

  HistoryPart more;
  more.first = 9;
  more.before = {rec(U"old")};
  more.after = {rec(U"older"), rec(U"")};
  more.tail = {rec(U"t")};
  // Starts again from the first bytes, not from the renewed ones, so a new head and a new part are
  // taken in one call. The added part goes last, as push_back puts it in the step.
  const std::string amended = repacked(bytes, head, &more);
  s.parts.push_back(more);
  std::string expected;
  packStep(expected, s);
  EXPECT_EQ(amended, expected);
}

// The bytes themselves: numbers in groups of seven bits, lowest first,
// signed ones folded; texts by their byte length, a character below U+0080
// a byte.
TEST(PackedStep, BytesAreTheFormatsOwn) {
  HistoryStep s;
  s.was = scalars(1, 3, 77, 0, 3);
  // Only the cursor column differs between the two sides, so just one changed value should be
  // written, and -1 shows the folding of a negative number.
  s.is = scalars(1, 3, 77, 0, -1);
  HistoryPart part;
  part.first = 1;
  part.before = {rec(U"ab")};
  part.after = {rec(U"a\u20acb")};
  s.parts = {part};
  std::string bytes;
  packStep(bytes, s);
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes, where a plain literal would end at the first. Signed values
  // are doubled when folded: 77 becomes 154, which is 26 + 128, hence 9a 01, and -1 becomes 1.
  // Counts of lines and of shared characters are not folded. The eighth field is bit 7 of the
  // mask, value 128, which spills into a second byte. U+20AC is 8364, or 65 * 128 + 44, hence ac
  // 41 with a byte length of 2.
  const std::string expected = "\x00"s +                      // no buffers
                               "\x02\x06\x9a\x01\x00\x00"s +  // 1, 3, 77, 0, 0
                               "\x02\x04\x06"s +              // the view: 1, 2, 3
                               "\x80\x01"s +                  // the eighth field differs
                               "\x01"s +                      // -1
                               "\x02\x01\x01\x00"s +          // at 1: one line before, one after, no tail
                               "\x01\x01"s +                  // one character in common at each end
                               "\x00"s +                      // the old middle: nothing
                               "\x02\xac\x41"s +              // the new: U+20AC
                               "\x04\x0a\x06\x0c"s;           // lengths and ends 2, 5, 3, 6
  EXPECT_EQ(bytes, expected);
}

}  // namespace
}  // namespace qp::test
