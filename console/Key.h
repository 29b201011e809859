#pragma once
// A key as the PC keyboard reports it: an ordinary key is one character
// (a control code below 32, or a typed Unicode character); an extended key
// is code 0 followed by its scan code.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qp {

namespace scan {
constexpr uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66, F9 = 67, F10 = 68,
                  F11 = 133, F12 = 134;
constexpr uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80, PgDn = 81,
                  Ins = 82, Del = 83;
constexpr uint8_t CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117, CtrlPgDn = 118, CtrlHome = 119,
                  CtrlPgUp = 132;
// Not keys of the PC: a backend brackets a paste's characters between
// PasteBegin and PasteEnd, and the console makes them one Paste, whose text
// it keeps (the key's code tells which).
constexpr uint8_t PasteBegin = 240, PasteEnd = 241, Paste = 242;
// Alt + letter, indexed by letter - 'a'.
constexpr uint8_t AltLetter[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                   49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
}  // namespace scan

// The scan code of Alt + a letter: alt('e') for Alt+E.
constexpr uint8_t alt(char letter) { return scan::AltLetter[letter - 'a']; }

// The control codes an ordinary key may carry.
namespace ctrl {
constexpr char32_t Backspace = 8, Tab = 9, Enter = 13, Esc = 27;
// The editor's Ctrl+F, Ctrl+R, Ctrl+Y and Ctrl+Z.
constexpr char32_t Find = 6, Replace = 18, Redo = 25, Undo = 26;
// Ctrl+E.
constexpr char32_t Export = 5;
// Ctrl+K and Ctrl+U cut lines and put them back; Ctrl+S saves as F2 does.
constexpr char32_t CutLine = 11, PutCutLines = 21, Save = 19;
// Ctrl+T: the spelling check.
constexpr char32_t Spell = 20;
}  // namespace ctrl

struct Key {
  char32_t code = 0;  // the character of an ordinary key; 0 for an extended key
  uint8_t scan = 0;   // scan code of an extended key; 0 for an ordinary key

  static constexpr Key ch(char32_t c) { return Key{c, 0}; }
  static constexpr Key ext(uint8_t s) { return Key{0, s}; }

  bool extended() const { return scan != 0; }
  bool paste() const { return scan == scan::Paste; }
  // 1..12 for F1..F12, else 0.
  int functionKey() const;
  // What the poll service returns for this key: one character, or NUL + scan code.
  std::u32string pollString() const;
  bool operator==(const Key&) const = default;
};

// Test and script notation: plain characters stand for themselves; named keys
// go in angle brackets: <Enter> <Esc> <BS> <Tab> <Del> <Ins> <Home> <End>
// <Up> <Down> <Left> <Right> <PgUp> <PgDn> <C-Home> <C-End> <C-Left> <C-Right>
// <F1>..<F12> <A-a>..<A-z> <lt> (a literal '<') and <#nnn> (code page 437 code
// nnn: below 32 the control code, above 126 the PC character). The script is
// UTF-8: any other character is typed as itself.
std::vector<Key> parseKeys(std::string_view script);
std::string keyName(Key k);

}  // namespace qp
