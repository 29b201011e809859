// The undo history's packed steps: packing a step, reading one back where it
// lies (editor/packedStep.h says how the bytes go).
#include "editor/packedStep.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace qp {

namespace {

// Turns an undo step into a byte string and back. The pack functions write through one Packer,
// which either appends or just counts, so a size and the bytes it stands for come from the same
// code. Nothing in the bytes names a field or marks a part, so each unpack function must read in
// exactly the order its pack function writes; change the two together. Reading parts copies no
// text: a PackedLine views the step's bytes, and unpackedLine or spliced later turns that view
// into a Line.
constexpr size_t Slot(int i) { return static_cast<size_t>(i); }

// ---- numbers and texts

constexpr size_t packedSize(uint64_t v) {
  // Starts at one because zero still takes a byte: 127 gives 1, 128 gives 2.
  size_t n = 1;
  for (; v >= 0x80; v >>= 7) ++n;
  return n;
}

// f(0) .. f(n - 1), eight at a time where it can: a loop the compiler
// turns into vector code, as the texts of whole lines go through these.
template <typename F>
void eachOf(size_t n, const F& f) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8)
    for (size_t k = 0; k < 8; ++k) f(i + k);
  for (; i < n; ++i) f(i);
}

// ORs the values together rather than stopping at the first large one, which keeps the loop free
// of branches. The result is below 0x80 exactly when each value is; an empty text counts as single
// bytes.
template <typename Char>
bool singleBytes(std::span<const Char> s) {
  uint32_t all = 0;
  eachOf(s.size(), [&](size_t i) { all |= static_cast<uint32_t>(s[i]); });
  return all < 0x80;
}

// The same test on packed bytes: with no top bit set there are no continued groups, so each byte
// is one whole character.
bool singleBytes(std::string_view s) {
  unsigned all = 0;
  eachOf(s.size(), [&](size_t i) { all |= static_cast<unsigned char>(s[i]); });
  return all < 0x80;
}

// `single` must be singleBytes(s), worked out once by the caller and shared with packCharacters,
// so that the size and the bytes written agree.
template <typename Char>
size_t packedSize(std::span<const Char> s, bool single) {
  if (single) return s.size();
  size_t n = 0;
  for (Char c : s) n += packedSize(static_cast<uint64_t>(c));
  return n;
}

// The characters of s packed at `to`, which has room for them.
template <typename Char>
void packCharacters(char* to, std::span<const Char> s, bool single) {
  if (single) {
    eachOf(s.size(), [&](size_t i) { to[i] = static_cast<char>(s[i]); });
    return;
  }
  // Works on an unsigned copy, so the shift brings in zeros and the loop ends. U+2500 becomes 0x80
  // then 0x4A: its low seven bits are 0, and 0x2500 >> 7 is 0x4A.
  for (char32_t c : s) {
    for (; c >= 0x80; c >>= 7) *to++ = static_cast<char>((c & 0x7f) | 0x80);
    *to++ = static_cast<char>(c);
  }
}

// Packed bytes added to the end of `out`; with no `out`, only counted, so
// that the string for a step can be made the size it needs at once (a long
// line's step would otherwise be copied as the string grows).
struct Packer {
  std::string* out;
  // Moves only while `out` is null; a Packer with a string leaves it at 0.
  size_t count = 0;

  void byte(uint64_t v) {
    if (out) out->push_back(static_cast<char>(v));
    else ++count;
  }
  void number(uint64_t v) {
    for (; v >= 0x80; v >>= 7) byte((v & 0x7f) | 0x80);
    byte(v);
  }
  // The sign moves to the lowest bit, and a negative number has its other bits flipped: 0, -1, 1,
  // -2 become 0, 1, 2, 3. One byte thus covers -64 to 63.
  void integer(int v) {
    const auto u = static_cast<uint32_t>(v);
    number((u << 1) ^ (0U - (u >> 31)));
  }
  template <typename Char>
  void text(std::span<const Char> s) {
    const bool single = singleBytes(s);
    const size_t n = packedSize(s, single);
    // The length goes first so that a reader can step over the text without decoding it.
    number(n);
    // When counting, the size is already known and no character needs encoding.
    if (!out) {
      count += n;
      return;
    }
    const size_t at = out->size();
    out->resize(at + n);
    packCharacters(out->data() + at, s, single);
  }
  void text(std::u32string_view s) { text(std::span<const char32_t>(s.data(), s.size())); }
  // Characters from..from + n of a line.
  void text(const Line& line, size_t from, size_t n) {
    // from + n must lie within the line, as subspan does not check it.
    line.visit([&](auto chars) { text(chars.subspan(from, n)); });
  }
  void text(const Line& line) { text(line, 0, line.size()); }
  void bytes(std::string_view s) {
    if (out) out->append(s);
    else count += s.size();
  }
};

// `write` runs twice, first to count and then to fill, so it must put out the same bytes both
// times and change nothing that it reads.
template <typename Write>
std::string packed(const Write& write) {
  Packer size{nullptr};
  write(size);
  std::string out;
  out.reserve(size.count);
  Packer to{&out};
  write(to);
  return out;
}

// A read position moving over bytes owned by someone else; the views it hands out last only as
// long as those bytes.
struct Unpacker {
  std::string_view in;
  size_t at = 0;

  bool more() const { return at < in.size(); }
  uint64_t number() {
    uint64_t v = 0;
    // Stops at the end of the input or after ten groups, so a number cut short gives the bits read
    // so far, and 0 when no bytes are left. 0x80 0x4A gives 0 | 0x4A << 7, which is 0x2500.
    for (int shift = 0; at < in.size() && shift < 64; shift += 7) {
      const auto b = static_cast<unsigned char>(in[at++]);
      v |= uint64_t{b & 0x7fU} << shift;
      if (b < 0x80) break;
    }
    return v;
  }
  int integer() {
    // Undoes the folding: 3 has its low bit set, so 3 >> 1 = 1 is flipped to -2; 2 simply becomes
    // 1.
    const auto z = static_cast<uint32_t>(number());
    return static_cast<int>((z >> 1) ^ (0U - (z & 1)));
  }
  std::string_view text() {
    const size_t n = std::min<uint64_t>(number(), in.size() - at);
    const std::string_view t = in.substr(at, n);
    at += n;
    return t;
  }
  std::string_view rest() const { return in.substr(at); }
};

void unpackText(std::u32string& out, std::string_view packedText) {
  out.clear();
  if (singleBytes(packedText)) {
    out.resize(packedText.size());
    char32_t* to = out.data();
    eachOf(packedText.size(), [&](size_t i) { to[i] = static_cast<unsigned char>(packedText[i]); });
    return;
  }
  // A character takes at least one byte, so the packed size is enough room.
  out.reserve(packedText.size());
  for (Unpacker in{packedText}; in.more();) out.push_back(static_cast<char32_t>(in.number()));
}

std::u32string unpackText(std::string_view packedText) {
  std::u32string out;
  unpackText(out, packedText);
  return out;
}

// ---- the head

constexpr int Fields = static_cast<int>(std::size(DocumentFields) + std::size(ViewFields));
static_assert(Fields <= 32, "a step's head marks the fields that differ in one word");

// Inline, as a braced list of the fields would be: it is on the typing path.
[[gnu::always_inline]] inline std::array<int, Fields> fieldsOf(const DocumentScalars& s) {
  std::array<int, Fields> out{};
  size_t k = 0;
  for (const ScalarField& f : DocumentFields) out[k++] = s.*f.kept;
  for (const ScalarField& f : ViewFields) out[k++] = s.*f.kept;
  return out;
}

void setFields(DocumentScalars& s, const std::array<int, Fields>& in) {
  size_t k = 0;
  for (const ScalarField& f : DocumentFields) s.*f.kept = in[k++];
  for (const ScalarField& f : ViewFields) s.*f.kept = in[k++];
}

void packHead(Packer& out, const StepHead& head) {
  out.number(head.buffers ? 1 : 0);
  const auto was = fieldsOf(head.was), is = fieldsOf(head.is);
  // Bit k is set when field k changed. If field 3 alone differs, the mask is 8 and one integer
  // follows it.
  unsigned differ = 0;
  for (int k = 0; k < Fields; ++k) {
    out.integer(was[Slot(k)]);
    if (is[Slot(k)] != was[Slot(k)]) differ |= 1U << k;
  }
  out.number(differ);
  for (int k = 0; k < Fields; ++k)
    if ((differ & (1U << k)) != 0) out.integer(is[Slot(k)]);
  if (head.buffers) {
    out.text(head.was.erasedLine);
    out.text(head.was.copiedLine);
    out.text(head.is.erasedLine);
    out.text(head.is.copiedLine);
  }
}

StepHead unpackHead(Unpacker& in) {
  StepHead head;
  head.buffers = in.number() != 0;
  std::array<int, Fields> was{}, is{};
  for (int& v : was) v = in.integer();
  const auto differ = static_cast<unsigned>(in.number());
  // Runs through the fields in ascending order, as packHead wrote them, because each set bit takes
  // the next integer from the input.
  for (int k = 0; k < Fields; ++k) is[Slot(k)] = (differ & (1U << k)) != 0 ? in.integer() : was[Slot(k)];
  setFields(head.was, was);
  setFields(head.is, is);
  if (head.buffers) {
    head.was.erasedLine = unpackText(in.text());
    head.was.copiedLine = unpackText(in.text());
    head.is.erasedLine = unpackText(in.text());
    head.is.copiedLine = unpackText(in.text());
  }
  return head;
}

// ---- the parts

void packLine(Packer& out, const LineRecord& r) {
  out.text(r.line());
  out.integer(r.length);
  out.integer(r.end);
}

// A line before and after the change: the characters the two share at the
// start and at the end, then each one's middle and its cached values.
void packPair(Packer& out, const LineRecord& before, const LineRecord& after) {
  const Line &a = before.line(), &b = after.line();
  // The head is matched first and the tail may use only what it leaves, so the two never overlap
  // in the shorter line. From "aaa" to "aaaa" the head is 3 and the tail 0, leaving the middles ""
  // and "a".
  size_t head = 0, tail = 0;
  // The two lines may store their characters in different widths, hence the nested visits and the
  // comparison as char32_t.
  a.visit([&](auto x) {
    b.visit([&](auto y) {
      const size_t most = std::min(x.size(), y.size());
      while (head < most && static_cast<char32_t>(x[head]) == static_cast<char32_t>(y[head])) ++head;
      while (tail < most - head &&
             static_cast<char32_t>(x[x.size() - 1 - tail]) == static_cast<char32_t>(y[y.size() - 1 - tail]))
        ++tail;
    });
  });
  out.number(head);
  out.number(tail);
  out.text(a, head, a.size() - head - tail);
  out.text(b, head, b.size() - head - tail);
  out.integer(before.length);
  out.integer(before.end);
  out.integer(after.length);
  out.integer(after.end);
}

// Lines are paired by index. With 2 before and 3 after there are 2 pairs and one after line alone;
// the pair count is not written, as unpackPart gets it from the two counts.
void packPart(Packer& out, const HistoryPart& part) {
  const size_t pairs = std::min(part.before.size(), part.after.size());
  out.integer(part.first);
  out.number(part.before.size());
  out.number(part.after.size());
  out.number(part.tail.size());
  for (size_t j = 0; j < pairs; ++j) packPair(out, part.before[j], part.after[j]);
  for (size_t j = pairs; j < part.before.size(); ++j) packLine(out, part.before[j]);
  for (size_t j = pairs; j < part.after.size(); ++j) packLine(out, part.after[j]);
  for (const LineRecord& r : part.tail) packLine(out, r);
}

// No count of parts is written: partsOf reads until the bytes run out, which lets repacked add a
// part simply by appending it.
void packStep(Packer& out, const HistoryStep& s) {
  packHead(out, {s.was, s.is, s.buffers});
  for (const HistoryPart& part : s.parts) packPart(out, part);
}

PackedLine unpackLine(Unpacker& in) {
  PackedLine r;
  r.text = in.text();
  r.length = in.integer();
  r.end = in.integer();
  return r;
}

PackedPart unpackPart(Unpacker& in) {
  PackedPart part;
  part.first = in.integer();
  // Declarators are initialised from left to right, so the three counts are read in the order
  // written.
  const uint64_t before = in.number(), after = in.number(), tail = in.number();
  const uint64_t pairs = std::min(before, after);
  // The more() tests here and below end the loops when the bytes run out, whatever the counts say.
  for (uint64_t j = 0; j < pairs && in.more(); ++j) {
    PackedPair q;
    q.head = in.number();
    // Both middles come before the four cached values, so a pair cannot be read as two calls of
    // unpackLine.
    q.tail = in.number();
    q.before.text = in.text();
    q.after.text = in.text();
    q.before.length = in.integer();
    q.before.end = in.integer();
    q.after.length = in.integer();
    q.after.end = in.integer();
    part.pairs.push_back(q);
  }
  for (uint64_t j = pairs; j < before && in.more(); ++j) part.before.push_back(unpackLine(in));
  for (uint64_t j = pairs; j < after && in.more(); ++j) part.after.push_back(unpackLine(in));
  for (uint64_t j = 0; j < tail && in.more(); ++j) part.tail.push_back(unpackLine(in));
  return part;
}

}  // namespace

size_t packedSize(const HistoryStep& s) {
  Packer size{nullptr};
  packStep(size, s);
  return size.count;
}

void packStep(std::string& out, const HistoryStep& s) {
  Packer to{&out};
  packStep(to, s);
}

std::string repacked(std::string_view step, const StepHead& head, const HistoryPart* more) {
  Unpacker in{step};
  // Decoded just to move past the old head, whose length varies; the parts after it are then
  // copied as bytes, without unpacking.
  unpackHead(in);
  const std::string_view parts = in.rest();
  return packed([&](Packer& out) {
    packHead(out, head);
    out.bytes(parts);
    if (more) packPart(out, *more);
  });
}

StepHead headOf(std::string_view step) {
  Unpacker in{step};
  return unpackHead(in);
}

std::vector<PackedPart> partsOf(std::string_view step, StepHead& head) {
  Unpacker in{step};
  head = unpackHead(in);
  std::vector<PackedPart> parts;
  while (in.more()) parts.push_back(unpackPart(in));
  return parts;
}

// Straight from its bytes where each is a character (a long line taken back
// costs its own size, not four times it).
Line unpackedLine(std::string_view packedText) {
  Line line;
  if (singleBytes(packedText)) line.assignBytes(packedText);
  else line = unpackText(packedText);
  return line;
}

// In bytes where the line and that text both are.
Line spliced(const Line& line, size_t head, size_t tail, std::string_view packedText) {
  // Clamped so that head + tail never exceeds the line and keepEnd is never before head. With
  // "cot", head 1, tail 1 and the text "a", keepEnd is 2 and the result is "cat".
  head = std::min(head, line.size());
  tail = std::min(tail, line.size() - head);
  const size_t keepEnd = line.size() - tail;
  Line out;
  if (!line.wide() && singleBytes(packedText)) {
    line.visit([&](auto chars) {
      // wide() has ruled out wide storage, so the characters can be viewed as plain bytes and
      // joined without a UTF-32 copy.
      const auto* bytes = reinterpret_cast<const char*>(chars.data());
      out.assignBytes(std::string_view(bytes, head), packedText, std::string_view(bytes + keepEnd, tail));
    });
    return out;
  }
  std::u32string text = line.str();
  text.replace(head, keepEnd - head, unpackText(packedText));
  out = text;
  return out;
}

}  // namespace qp
