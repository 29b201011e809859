#include "console/terminal/TerminalKeys.h"

#include "console/terminal/Description.h"

#include <algorithm>
#include <cwchar>

namespace qp {

namespace {
struct Named {
  const char* cap;  // extended terminfo name
  uint8_t scan;
};
const Named kModified[] = {
    {"kHOM5", scan::CtrlHome},  {"kEND5", scan::CtrlEnd},  {"kLFT5", scan::CtrlLeft},
    {"kRIT5", scan::CtrlRight}, {"kPRV5", scan::CtrlPgUp}, {"kNXT5", scan::CtrlPgDn},
};

struct Sequence {
  const char* bytes;
  uint8_t scan;
};
// What xterm, tmux, screen, rxvt and the Linux console send, whatever TERM
// claims: a user's TERM is often not quite the terminal in front of them.
const Sequence kSequences[] = {
    {"\033[1;5H", scan::CtrlHome},  {"\033[7^", scan::CtrlHome},  {"\033[1^", scan::CtrlHome},
    {"\033[1;5F", scan::CtrlEnd},   {"\033[8^", scan::CtrlEnd},   {"\033[4^", scan::CtrlEnd},
    {"\033[1;5D", scan::CtrlLeft},  {"\033[5D", scan::CtrlLeft},  {"\033Od", scan::CtrlLeft},
    {"\033[1;5C", scan::CtrlRight}, {"\033[5C", scan::CtrlRight}, {"\033Oc", scan::CtrlRight},
    {"\033[5;5~", scan::CtrlPgUp},  {"\033[5^", scan::CtrlPgUp},  {"\033[6;5~", scan::CtrlPgDn},
    {"\033[6^", scan::CtrlPgDn},    {"\033[1~", scan::Home},      {"\033[H", scan::Home},
    {"\033OH", scan::Home},         {"\033[7~", scan::Home},      {"\033[4~", scan::End},
    {"\033[F", scan::End},          {"\033OF", scan::End},        {"\033[8~", scan::End},
    {"\033[2~", scan::Ins},         {"\033[3~", scan::Del},       {"\033[5~", scan::PgUp},
    {"\033[6~", scan::PgDn},        {"\033[A", scan::Up},         {"\033[B", scan::Down},
    {"\033[C", scan::Right},        {"\033[D", scan::Left},       {"\033OA", scan::Up},
    {"\033OB", scan::Down},         {"\033OC", scan::Right},      {"\033OD", scan::Left},
    {"\033OP", scan::F1},           {"\033OQ", scan::F2},         {"\033OR", scan::F3},
    {"\033OS", scan::F4},           {"\033[11~", scan::F1},       {"\033[12~", scan::F2},
    {"\033[13~", scan::F3},         {"\033[14~", scan::F4},       {"\033[[A", scan::F1},
    {"\033[[B", scan::F2},          {"\033[[C", scan::F3},        {"\033[[D", scan::F4},
    {"\033[[E", scan::F5},          {"\033[15~", scan::F5},       {"\033[17~", scan::F6},
    {"\033[18~", scan::F7},         {"\033[19~", scan::F8},       {"\033[20~", scan::F9},
    {"\033[21~", scan::F10},        {"\033[23~", scan::F11},      {"\033[24~", scan::F12},
};

// The terminal description's own strings for the keys, by terminfo name.
const Named kStandard[] = {
    {"kcuu1", scan::Up},   {"kcud1", scan::Down}, {"kcub1", scan::Left}, {"kcuf1", scan::Right},
    {"khome", scan::Home}, {"kend", scan::End},   {"kpp", scan::PgUp},   {"knp", scan::PgDn},
    {"kich1", scan::Ins},  {"kdch1", scan::Del},  {"ka1", scan::Home},   {"ka3", scan::PgUp},
    {"kc1", scan::End},    {"kc3", scan::PgDn},   {"kfnd", scan::Home},  {"kslt", scan::End},
    {"kf1", scan::F1},     {"kf2", scan::F2},     {"kf3", scan::F3},     {"kf4", scan::F4},
    {"kf5", scan::F5},     {"kf6", scan::F6},     {"kf7", scan::F7},     {"kf8", scan::F8},
    {"kf9", scan::F9},     {"kf10", scan::F10},   {"kf11", scan::F11},   {"kf12", scan::F12},
};

const char* terminfoString(const char* name) {
  const char* s = description::string(name);
  return s && *s ? s : nullptr;
}

bool isLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// How long the UTF-8 sequence that starts with `lead` is (0: not a lead byte).
size_t utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}
}  // namespace

void TerminalKeys::learn(const std::string& bytes, Key key) {
  // Only sequences that begin with Esc need matching: single bytes (the
  // Backspace a terminal sends, Enter) are decoded as characters.
  if (bytes.size() < 2 || bytes[0] != '\033') return;
  for (const Binding& b : bindings_)
    if (b.bytes == bytes) return;  // the first meaning stays
  bindings_.push_back({bytes, key});
}

void TerminalKeys::bind(bool utf8) {
  utf8_ = utf8;
  bindings_.clear();
  for (const Named& n : kStandard)
    if (const char* s = terminfoString(n.cap)) learn(s, Key::ext(n.scan));
  if (const char* s = terminfoString("kent")) learn(s, Key::ch(13));
  if (const char* s = terminfoString("kbs")) learn(s, Key::ch(8));
  // Extended names, where the description has them (tmux, xterm).
  for (const Named& m : kModified)
    if (const char* s = terminfoString(m.cap)) learn(s, Key::ext(m.scan));
  for (const Sequence& q : kSequences) learn(q.bytes, Key::ext(q.scan));
  // Longest first, so that the first match is the whole key; keys of one
  // length stay in the order learnt. (A pass for each length: keys are a
  // few bytes long, and this is far less code than a stable sort.)
  size_t longest = 0;
  for (const Binding& b : bindings_) longest = std::max(longest, b.bytes.size());
  std::vector<Binding> sorted;
  sorted.reserve(bindings_.size());
  for (size_t n = longest + 1; n-- > 0;)
    for (const Binding& b : bindings_)
      if (b.bytes.size() == n) sorted.push_back(b);
  bindings_ = std::move(sorted);
}

size_t TerminalKeys::escape(std::string_view in, bool final, std::deque<Key>& out) const {
  // A key the terminal description or the table knows.
  bool prefix = false;
  for (const Binding& b : bindings_) {
    if (in.size() >= b.bytes.size()) {
      if (in.compare(0, b.bytes.size(), b.bytes) == 0) {
        out.push_back(b.key);
        return b.bytes.size();
      }
    } else if (b.bytes.compare(0, in.size(), in) == 0) {
      prefix = true;
    }
  }
  if (prefix && !final) return 0;  // the rest of the key is on its way
  // A control sequence no binding names (Shift+arrows, keys the PC lacks):
  // swallowed whole, so that none of it is typed as text.
  if (in.size() >= 2 && (in[1] == '[' || in[1] == 'O')) {
    size_t i = 2;
    if (in[1] == '[') {
      while (i < in.size() && static_cast<unsigned char>(in[i]) >= 0x20 &&
             static_cast<unsigned char>(in[i]) <= 0x3F)
        ++i;
    }
    if (i < in.size() && static_cast<unsigned char>(in[i]) >= 0x40 &&
        static_cast<unsigned char>(in[i]) <= 0x7E && (in[1] == '[' || i == 2))
      return i + 1;
    if (i >= in.size() && !final) return 0;
  }
  if (in.size() < 2) {
    if (!final) return 0;  // Esc alone, or the first byte of something more
    out.push_back(Key::ch(27));
    return 1;
  }
  unsigned char next = static_cast<unsigned char>(in[1]);
  if (isLetter(next)) {
    out.push_back(Key::ext(scan::AltLetter[(next | 0x20) - 'a']));
    return 2;
  }
  out.push_back(Key::ch(27));  // Esc, then whatever follows it as itself
  return 1;
}

void TerminalKeys::bindPaste(std::string start, std::string end) {
  pasteStart_ = std::move(start);
  pasteEnd_ = std::move(end);
}

bool TerminalKeys::inPaste(std::string_view bytes) const {
  return !pasteStart_.empty() && bytes.starts_with(pasteStart_);
}

size_t TerminalKeys::paste(std::string_view in, bool final, std::deque<Key>& out) const {
  size_t end = in.find(pasteEnd_, pasteStart_.size());
  // The paste goes on: wait for its end (a terminal that never sends one
  // has its paste taken as it stands once it falls quiet).
  if (end == std::string_view::npos && !final) return 0;
  const size_t stop = end == std::string_view::npos ? in.size() : end;
  out.push_back(Key::ext(scan::PasteBegin));
  for (size_t i = pasteStart_.size(); i < stop;) {
    const size_t used = character(in.substr(0, stop), i, true, out);
    i += used == 0 ? 1 : used;
  }
  out.push_back(Key::ext(scan::PasteEnd));
  return end == std::string_view::npos ? in.size() : end + pasteEnd_.size();
}

size_t TerminalKeys::character(std::string_view in, size_t i, bool final, std::deque<Key>& out) const {
  unsigned char c = static_cast<unsigned char>(in[i]);
  if (c < 128) {
    if (c != 0) out.push_back(Key::ch(c));  // NUL: the PC has no character for it
    return 1;
  }
  if (utf8_) {
    size_t n = utf8Length(c);
    if (n == 0) return 1;  // not UTF-8: dropped
    if (i + n > in.size()) return final ? in.size() - i : 0;
    char32_t cp = c & (0xFF >> (n + 1));
    bool ok = true;
    for (size_t k = 1; k < n && ok; ++k) {
      unsigned char t = static_cast<unsigned char>(in[i + k]);
      ok = (t & 0xC0) == 0x80;
      cp = (cp << 6) | (t & 0x3F);
    }
    if (!ok || cp < 0x80 || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return 1;  // a broken sequence: its first byte is dropped, the rest read afresh
    // Any other character is typed as itself; whether the document can
    // keep it is the editor's to say.
    out.push_back(Key::ch(cp));
    return n;
  }
  // A locale of single bytes (Latin-1 and the like), or none at all (C):
  // what the locale cannot read is not typed.
  std::mbstate_t st{};
  wchar_t wc = 0;
  char b = static_cast<char>(c);
  size_t r = std::mbrtowc(&wc, &b, 1, &st);
  if (r == 1 && wc >= 0x80) out.push_back(Key::ch(static_cast<char32_t>(wc)));
  return 1;
}

size_t TerminalKeys::decode(std::string_view in, bool final, std::deque<Key>& out) {
  size_t i = 0;
  while (i < in.size()) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    if (c == 27) {
      size_t used = 0;
      if (inPaste(in.substr(i))) {
        used = paste(in.substr(i), final, out);
      } else if (!pasteStart_.empty() && !final && pasteStart_.starts_with(in.substr(i))) {
        break;  // perhaps the start of a paste: wait for the rest
      } else {
        used = escape(in.substr(i), final, out);
      }
      if (used == 0) break;
      i += used;
      continue;
    }
    if (c == 127 || c == 8) {
      out.push_back(Key::ch(8));
      ++i;
      continue;
    }
    size_t used = character(in, i, final, out);
    if (used == 0) break;  // the rest of the character is on its way
    i += used;
  }
  return i;
}

}  // namespace qp
