#include "console/terminal/TerminalKeys.h"

#include <term.h>

#include "console/Cp437.h"

namespace qp {

namespace {
struct Named {
  const char* cap;  // extended terminfo name
  uint8_t scan;
};
const Named kModified[] = {
    {"kHOM5", scan::CtrlHome}, {"kEND5", scan::CtrlEnd}, {"kLFT5", scan::CtrlLeft},
    {"kRIT5", scan::CtrlRight}, {"kPRV5", scan::CtrlPgUp}, {"kNXT5", scan::CtrlPgDn},
};

struct Sequence {
  const char* bytes;
  uint8_t scan;
};
// What xterm, tmux, screen, rxvt and the Linux console send, whatever TERM
// claims: a user's TERM is often not quite the terminal in front of them.
const Sequence kSequences[] = {
    {"\033[1;5H", scan::CtrlHome}, {"\033[7^", scan::CtrlHome},  {"\033[1^", scan::CtrlHome},
    {"\033[1;5F", scan::CtrlEnd},  {"\033[8^", scan::CtrlEnd},   {"\033[4^", scan::CtrlEnd},
    {"\033[1;5D", scan::CtrlLeft}, {"\033[5D", scan::CtrlLeft},  {"\033Od", scan::CtrlLeft},
    {"\033[1;5C", scan::CtrlRight}, {"\033[5C", scan::CtrlRight}, {"\033Oc", scan::CtrlRight},
    {"\033[5;5~", scan::CtrlPgUp}, {"\033[5^", scan::CtrlPgUp},
    {"\033[6;5~", scan::CtrlPgDn}, {"\033[6^", scan::CtrlPgDn},
    {"\033[1~", scan::Home},  {"\033[H", scan::Home},  {"\033OH", scan::Home},  {"\033[7~", scan::Home},
    {"\033[4~", scan::End},   {"\033[F", scan::End},   {"\033OF", scan::End},   {"\033[8~", scan::End},
    {"\033[2~", scan::Ins},   {"\033[3~", scan::Del},  {"\033[5~", scan::PgUp}, {"\033[6~", scan::PgDn},
    {"\033[A", scan::Up},     {"\033[B", scan::Down},  {"\033[C", scan::Right}, {"\033[D", scan::Left},
    {"\033OA", scan::Up},     {"\033OB", scan::Down},  {"\033OC", scan::Right}, {"\033OD", scan::Left},
    {"\033OP", scan::F1},     {"\033OQ", scan::F2},    {"\033OR", scan::F3},    {"\033OS", scan::F4},
    {"\033[11~", scan::F1},   {"\033[12~", scan::F2},  {"\033[13~", scan::F3},  {"\033[14~", scan::F4},
    {"\033[[A", scan::F1},    {"\033[[B", scan::F2},   {"\033[[C", scan::F3},   {"\033[[D", scan::F4},
    {"\033[[E", scan::F5},    {"\033[15~", scan::F5},  {"\033[17~", scan::F6},  {"\033[18~", scan::F7},
    {"\033[19~", scan::F8},   {"\033[20~", scan::F9},  {"\033[21~", scan::F10}, {"\033[23~", scan::F11},
    {"\033[24~", scan::F12},
};
}  // namespace

void TerminalKeys::learn(int code, uint8_t scan) {
  if (code > 0) scanOf_.emplace(code, scan);  // the first meaning stays
}

void TerminalKeys::bind() {
  const std::pair<int, uint8_t> standard[] = {
      {KEY_UP, scan::Up},       {KEY_DOWN, scan::Down},   {KEY_LEFT, scan::Left},  {KEY_RIGHT, scan::Right},
      {KEY_HOME, scan::Home},   {KEY_END, scan::End},     {KEY_PPAGE, scan::PgUp}, {KEY_NPAGE, scan::PgDn},
      {KEY_IC, scan::Ins},      {KEY_DC, scan::Del},      {KEY_A1, scan::Home},    {KEY_A3, scan::PgUp},
      {KEY_C1, scan::End},      {KEY_C3, scan::PgDn},     {KEY_FIND, scan::Home},  {KEY_SELECT, scan::End},
      {KEY_F(11), scan::F11},   {KEY_F(12), scan::F12},
  };
  for (auto [code, s] : standard) learn(code, s);
  for (int n = 1; n <= 10; ++n) learn(KEY_F(n), static_cast<uint8_t>(scan::F1 + n - 1));

  // Extended key names are numbered differently by each terminal description.
  for (const Named& m : kModified) {
    const char* s = tigetstr(const_cast<char*>(m.cap));
    if (s && s != reinterpret_cast<char*>(-1)) learn(key_defined(s), m.scan);
  }
  for (const Sequence& q : kSequences) {
    int code = key_defined(q.bytes);
    if (code > 0) {
      learn(code, q.scan);
    } else if (code == 0 && define_key(q.bytes, nextCode_) == OK) {
      learn(nextCode_++, q.scan);
    }
    // -1: the sequence clashes with a prefix of another binding; leave it be.
  }
}

void TerminalKeys::decode(int rc, wint_t wc, std::deque<Key>& out) {
  if (rc == KEY_CODE_YES) {
    int code = static_cast<int>(wc);
    if (code == KEY_BACKSPACE) out.push_back(Key::ch(8));
    else if (code == KEY_ENTER) out.push_back(Key::ch(13));
    else if (auto it = scanOf_.find(code); it != scanOf_.end()) out.push_back(Key::ext(it->second));
    return;  // KEY_RESIZE and keys the PC has no code for
  }
  if (rc != OK) return;
  if (wc == 27) {
    wint_t next = 0;
    int rc2 = wget_wch(stdscr, &next);
    if (rc2 == OK && next < 128 && ((next | 0x20) >= 'a' && (next | 0x20) <= 'z')) {
      out.push_back(Key::ext(scan::AltLetter[(next | 0x20) - 'a']));
      return;
    }
    out.push_back(Key::ch(27));
    if (rc2 != ERR) decode(rc2, next, out);
    return;
  }
  if (wc == 127 || wc == 8) {
    out.push_back(Key::ch(8));
  } else if (wc == 0) {
    // Ctrl+Space: the PC has no character for it and 0 means "extended".
  } else if (wc < 32) {
    out.push_back(Key::ch(static_cast<char32_t>(wc)));
  } else {
    // Any other character is typed as itself; whether the document can
    // keep it is the editor's to say.
    out.push_back(Key::ch(static_cast<char32_t>(wc)));
  }
}

}  // namespace qp
