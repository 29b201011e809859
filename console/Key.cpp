/*
 * Turns key scripts such as ab<Enter><F3> into keys, and keys back into that notation. parseKeys
 * splits the script and hands what stands between the angle brackets to parseName, which tries the
 * kNamed table first and then the spelled forms; keyName goes the other way, through the same
 * table first. A form changed on one side needs the same change on the other, or a key's name no
 * longer reads back as that key.
 */
#include "console/Key.h"

#include <cctype>
#include <stdexcept>

#include "console/Cp437.h"

namespace qp {

namespace {
struct Named {
  const char* name;
  Key key;
};
// keyName takes the first entry whose key matches, so a second spelling of a key must stand below
// the preferred one.
const Named kNamed[] = {
    {"Enter", Key::ch(13)},
    {"Esc", Key::ch(27)},
    {"BS", Key::ch(8)},
    {"Tab", Key::ch(9)},
    {"lt", Key::ch('<')},
    {"Del", Key::ext(scan::Del)},
    {"Ins", Key::ext(scan::Ins)},
    {"Home", Key::ext(scan::Home)},
    {"End", Key::ext(scan::End)},
    {"Up", Key::ext(scan::Up)},
    {"Down", Key::ext(scan::Down)},
    {"Left", Key::ext(scan::Left)},
    {"Right", Key::ext(scan::Right)},
    {"PgUp", Key::ext(scan::PgUp)},
    {"PgDn", Key::ext(scan::PgDn)},
    {"C-Home", Key::ext(scan::CtrlHome)},
    {"C-End", Key::ext(scan::CtrlEnd)},
    {"C-Left", Key::ext(scan::CtrlLeft)},
    {"C-Right", Key::ext(scan::CtrlRight)},
    {"C-PgUp", Key::ext(scan::CtrlPgUp)},
    {"C-PgDn", Key::ext(scan::CtrlPgDn)},
};
}  // namespace

int Key::functionKey() const {
  if (!extended()) return 0;
  if (scan >= scan::F1 && scan <= scan::F10) return scan - scan::F1 + 1;
  if (scan == scan::F11) return 11;
  if (scan == scan::F12) return 12;
  return 0;
}

// An extended key gives two characters, NUL and its scan code, so the length tells it from a typed
// character.
std::u32string Key::pollString() const {
  if (extended()) return std::u32string{U'\0', static_cast<char32_t>(scan)};
  return std::u32string(1, code);
}

static Key parseName(std::string_view name) {
  for (const auto& n : kNamed)
    if (name == n.name) return n.key;
  // Either case of the letter gives the same key: <A-Q> and <A-q> both look up index 16.
  if (name.size() == 3 && name.substr(0, 2) == "A-" && std::isalpha(static_cast<unsigned char>(name[2])))
    return Key::ext(scan::AltLetter[std::tolower(static_cast<unsigned char>(name[2])) - 'a']);
  if (name.size() >= 2 && name[0] == 'F') {
    int n = std::stoi(std::string(name.substr(1)));
    if (n >= 1 && n <= 10) return Key::ext(static_cast<uint8_t>(scan::F1 + n - 1));
    if (n == 11) return Key::ext(scan::F11);
    if (n == 12) return Key::ext(scan::F12);
  }
  if (name.size() >= 2 && name[0] == '#') {
    int c = std::stoi(std::string(name.substr(1)));
    // Codes below 127 skip cp437ToUnicode, which would turn control codes into their PC symbols;
    // 130 goes through it and becomes é.
    if (c >= 0 && c < 127) return Key::ch(static_cast<char32_t>(c));
    if (c >= 127 && c <= 255) return Key::ch(cp437ToUnicode(static_cast<uint8_t>(c)));
  }
  if (name.size() >= 2 && name[0] == 'X') {  // <X83>: any extended key by scan code
    int s = std::stoi(std::string(name.substr(1)));
    if (s > 0 && s <= 255) return Key::ext(static_cast<uint8_t>(s));
  }
  throw std::invalid_argument("unknown key name <" + std::string(name) + ">");
}

std::vector<Key> parseKeys(std::string_view script) {
  std::vector<Key> keys;
  for (size_t i = 0; i < script.size(); ++i) {
    char c = script[i];
    if (c == '<') {
      size_t close = script.find('>', i + 1);
      if (close == std::string_view::npos) throw std::invalid_argument("unclosed < in key script");
      keys.push_back(parseName(script.substr(i + 1, close - i - 1)));
      // Stops on the closing bracket, which the loop's own step then passes.
      i = close;
    } else {
      // One UTF-8 character.
      size_t n = 1;
      while (i + n < script.size() && (static_cast<unsigned char>(script[i + n]) & 0xC0) == 0x80) ++n;
      for (char32_t k : fromUtf8(script.substr(i, n))) keys.push_back(Key::ch(k));
      i += n - 1;
    }
  }
  return keys;
}

std::string keyName(Key k) {
  for (const auto& n : kNamed)
    if (n.key == k) return std::string("<") + n.name + ">";
  if (int f = k.functionKey()) return "<F" + std::to_string(f) + ">";
  if (k.extended()) {
    for (int i = 0; i < 26; ++i)
      if (scan::AltLetter[i] == k.scan) return std::string("<A-") + static_cast<char>('a' + i) + ">";
    return "<X" + std::to_string(k.scan) + ">";
  }
  if (k.code >= 32 && k.code < 127) return std::string(1, static_cast<char>(k.code));
  if (k.code < 32) return "<#" + std::to_string(k.code) + ">";
  // Only codes from 127 up are written as numbers here: the symbol ☺ has code 1, but <#1> would
  // read back as the control code, so it goes out as UTF-8.
  if (int b = unicodeToCp437(k.code); b >= 127) return "<#" + std::to_string(b) + ">";
  return toUtf8(std::u32string(1, k.code));
}

}  // namespace qp
