// A recovery copy's text, written and read (files/copyText.h).
#include "files/copyText.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <initializer_list>

#include "program/Program.h"

namespace qp {

// Writes a recovery copy as text and reads it back. A copy is a magic line, header fields as "key
// value" lines in a fixed order, then one line for each line of the document. copyHeaderText sets
// that order and readCopy walks it field by field, so a change to one needs the same change in the
// other. Only "cut" and "kept" may be absent, and the reader looks ahead for them. Names and text
// pass through escape and unescape, so a line break inside a value cannot split its line.
std::string escape(std::u32string_view text) {
  std::string out;
  appendEscaped(out, text);
  return out;
}

// Works on the UTF-8 bytes and decodes at the end, as a backslash byte never occurs inside a
// longer sequence. A backslash before anything but n or r yields that character, so a doubled one
// gives one; a lone one at the very end stays.
std::u32string unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return fromUtf8(out);
}

namespace {

std::string identityText(const FileIdentity& id) {
  return std::to_string(id.known) + " " + std::to_string(id.device) + " " + std::to_string(id.inode) + " " +
         std::to_string(id.size) + " " + std::to_string(id.mtimeNs);
}

// A new line's end as copies number it: 0 CR LF, 1 LF, 2 CR.
int endNumber(LineEnd end) { return end == LineEnd::Lf ? 1 : end == LineEnd::Cr ? 2 : 0; }
// Any number but 1 and 2 reads as CR LF.
LineEnd endOfNumber(long long n) { return n == 1 ? LineEnd::Lf : n == 2 ? LineEnd::Cr : LineEnd::CrLf; }

// "N HASH LENGTH" of a named line, into n: false for anything else.
bool namedOf(std::string_view v, CopyRecord::Named& n) {
  // strtoull needs a terminating NUL, which a string_view does not promise.
  const std::string s(v);
  const char* at = s.c_str();
  unsigned long long got[3] = {};
  for (size_t k = 0; k < 3; ++k) {
    if (k > 0 && *at++ != ' ') return false;
    // strtoull itself would skip blanks and take a sign, so "-1" or a second blank is refused
    // here.
    if (*at < '0' || *at > '9') return false;
    char* end = nullptr;
    errno = 0;
    got[k] = std::strtoull(at, &end, 10);
    // Only errno tells an overflow from a genuine largest value, and strtoull does not clear it on
    // success.
    if (errno != 0) return false;
    at = end;
  }
  // The ranges are checked before the casts below could cut a number short.
  if (*at != '\0' || got[0] < 1 || got[0] > static_cast<unsigned long long>(MaxLines) || got[2] > UINT32_MAX)
    return false;
  n.line = static_cast<int>(got[0]);
  n.hash = static_cast<size_t>(got[1]);
  n.length = static_cast<uint32_t>(got[2]);
  return true;
}

}  // namespace

std::string namedLineText(int line, const FileLines::Line& kept) {
  return std::string(NamedLineStart) + std::to_string(line) + " " + std::to_string(kept.hash) + " " +
         std::to_string(kept.length);
}

std::string copyHeaderText(const CopyHeader& h) {
  const FileForm& f = h.form;
  const DocumentScalars& d = h.scalars;
  std::string s(h.naming ? CopyMagicNaming : CopyMagic);
  s += "\nwritten " + std::to_string(h.written);
  s += "\nshown " + h.shown;
  s += "\nname " + escape(h.name);
  s += "\npath " + escape(fromUtf8(h.path));
  s += "\nfile " + identityText(h.identity);
  // The file the document was read from in part: a save over it asks first.
  if (h.cutFile.known) s += "\ncut " + identityText(h.cutFile);
  if (h.replaced) s += "\nkept replaced";
  // The encoding's enumerator value goes into the copy, and readCopy takes 1 for Utf8, so
  // renumbering the enum would misread existing copies.
  s += "\nform " + std::to_string(static_cast<int>(f.encoding)) + " " +
       std::to_string(endNumber(f.lineEnds)) + " " + std::to_string(f.finalLineEnd) + " " +
       std::to_string(f.endMark);
  s += "\nmargins " + std::to_string(d.leftMargin) + " " + std::to_string(d.rightMargin);
  s += "\ncursor " + std::to_string(d.topLine) + " " + std::to_string(d.cursorRow) + " " +
       std::to_string(d.cursorCol) + " " + std::to_string(h.insertMode);
  s += "\nlines " + std::to_string(d.lineCount) + "\n";
  return s;
}

std::string copyText(CopyHeader header, const std::vector<std::u32string>& lines) {
  // The count comes from the lines themselves, whatever the caller's header says, because readCopy
  // expects exactly that many.
  header.scalars.lineCount = static_cast<int>(lines.size());
  std::string s = copyHeaderText(header);
  for (const auto& line : lines) {
    appendEscaped(s, line);
    s += '\n';
  }
  return s;
}

// On false, c may be partly filled. CopyLines::None stops after the header; First and All both
// read to the last counted line, so they also notice a copy cut short.
bool readCopy(StateFolder::LineReader& in, const std::filesystem::path& path, CopyRecord& c, CopyLines keep) {
  c = CopyRecord();
  if (!in.open(path)) return false;
  // The field `key` from the line in hand, else the next: its value in `v`.
  // Both stand in the reader's memory until the next line is read.
  std::string_view line, v;
  bool inHand = false;
  auto field = [&](std::string_view key) {
    if (!inHand && !in.next(line)) return false;
    inHand = false;
    if (line.substr(0, key.size()) != key) return false;
    v = line.substr(key.size());
    // One blank is the separator; further ones belong to the value.
    if (!v.empty() && v[0] == ' ') v.remove_prefix(1);
    return true;
  };
  // The next line starts with `start` (it stays in hand for `field`).
  auto comes = [&](std::string_view start) {
    if (!inHand) inHand = in.next(line);
    return inHand && line.substr(0, start.size()) == start;
  };
  auto numbers = [](std::string_view v, std::initializer_list<long long*> out) {
    std::string s(v);
    const char* at = s.c_str();
    for (long long* n : out) {
      char* end = nullptr;
      *n = std::strtoll(at, &end, 10);
      // Too few numbers fail here, while anything after the last one wanted is ignored.
      if (end == at) return false;
      at = end;
    }
    return true;
  };
  if (!in.next(line) || (line != CopyMagic && line != CopyMagicNaming)) return false;
  c.naming = line == CopyMagicNaming;
  long long a[6] = {};
  if (!field("written") || !numbers(v, {&a[0]})) return false;
  c.written = a[0];
  if (!field("shown")) return false;
  c.shown = v;
  if (!field("name")) return false;
  c.name = unescape(v);
  if (!field("path")) return false;
  c.path = toUtf8(unescape(v));
  auto identity = [&](std::string_view value, FileIdentity& id) {
    if (!numbers(value, {&a[0], &a[1], &a[2], &a[3], &a[4]})) return false;
    id.known = a[0] != 0;
    id.device = static_cast<unsigned long long>(a[1]);
    id.inode = static_cast<unsigned long long>(a[2]);
    id.size = a[3];
    id.mtimeNs = a[4];
    return true;
  };
  if (!field("file") || !identity(v, c.identity)) return false;
  if (comes("cut ") && (!field("cut") || !identity(v, c.cutFile))) return false;
  if (comes("kept ")) {
    if (!field("kept")) return false;
    c.replaced = v == "replaced";
  }
  if (!field("form") || !numbers(v, {&a[0], &a[1], &a[2], &a[3]})) return false;
  c.form.encoding = a[0] == 1 ? FileForm::Encoding::Utf8 : FileForm::Encoding::Cp437;
  c.form.lineEnds = endOfNumber(a[1]);
  c.form.finalLineEnd = a[2] != 0;
  c.form.endMark = a[3] != 0;
  DocumentScalars& d = c.scalars;
  if (!field("margins") || !numbers(v, {&a[0], &a[1]})) return false;
  d.leftMargin = static_cast<int>(std::clamp(a[0], 3LL, 22LL));
  // The right margin stays beyond the left one already clamped: margins "30 10" become 22 and 23.
  d.rightMargin = static_cast<int>(std::clamp(a[1], d.leftMargin + 1LL, 255LL));
  if (!field("cursor") || !numbers(v, {&a[0], &a[1], &a[2], &a[3]})) return false;
  d.topLine = static_cast<int>(std::clamp(a[0], 1LL, static_cast<long long>(MaxLines)));
  d.cursorRow = static_cast<int>(std::clamp(a[1], 2LL, 24LL));
  d.cursorCol = static_cast<int>(std::clamp(a[2], 1LL, 80LL));
  // toggleInsert flips the mode with ~, which swaps 0 and -1; a 1 would become -2 and never switch
  // off.
  c.insertMode = a[3] != 0 ? -1 : 0;
  // A bad count is refused, not clamped, since it decides how many lines follow.
  if (!field("lines") || !numbers(v, {&a[0]}) || a[0] < 0 || a[0] > MaxLines) return false;
  d.lineCount = static_cast<int>(a[0]);
  if (keep == CopyLines::None) return true;
  for (long long i = 0; i < a[0]; ++i) {
    if (!in.next(line)) return false;  // cut short: not a copy to trust
    // In a copy without the naming magic, a line with this start is ordinary text.
    if (c.naming && line.starts_with(NamedLineStart)) {
      CopyRecord::Named n;
      if (!namedOf(line.substr(NamedLineStart.size()), n)) return false;
      if (keep == CopyLines::All) {
        // The empty line added below keeps the place, so later lines keep their numbers and index
        // finds the gap.
        n.index = c.lines.size();
        c.named.push_back(n);
        c.lines.emplace_back();
      }
      continue;
    }
    if (keep == CopyLines::All) {
      c.lines.push_back(unescape(line));
    } else if (keep == CopyLines::First && c.firstLine.empty()) {
      // Lines of blanks alone are passed over until one with text turns up.
      if (const size_t text = line.find_first_not_of(' '); text != std::string_view::npos)
        c.firstLine = unescape(line.substr(text));
    }
  }
  return true;
}

bool readCopy(const std::filesystem::path& path, CopyRecord& c) {
  StateFolder::LineReader in;
  return readCopy(in, path, c, CopyLines::All);
}

}  // namespace qp
