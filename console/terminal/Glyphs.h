#pragma once
// What the terminal is sent for each code page 437 byte. In a UTF-8 locale
// every byte has its Unicode glyph; in any other locale the terminal could
// not show what the locale cannot encode, so box drawing falls back to the
// terminal's line-drawing set and the rest to the nearest plain letter.
#include <array>
#include <string>

namespace qp {

class Glyphs {
 public:
  struct Glyph {
    std::string bytes;  // in the locale's encoding, or the line-drawing set's
    bool lineDrawing = false;  // needs the terminal's alternate character set
  };
  // Call once curses knows the terminal (its line-drawing set is known then).
  void setUp(bool utf8);
  const Glyph& operator[](unsigned char byte) const { return table_[byte]; }

 private:
  std::array<Glyph, 256> table_{};
};

}  // namespace qp
