#pragma once
// What the terminal is sent for each character of a cell. In a UTF-8 locale
// every character is sent as itself; in any other locale the terminal could
// not show what the locale cannot encode, so box drawing falls back to the
// terminal's line-drawing set and the rest to the nearest plain letter.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qp {

class Glyphs {
 public:
  // A glyph's few bytes, kept in the glyph itself: one character in any
  // locale's encoding takes a handful at most.
  class Bytes {
   public:
    static constexpr size_t Room = 7;
    // False, and nothing kept, when the bytes do not fit.
    bool assign(std::string_view s) {
      if (s.size() > Room) return false;
      std::memcpy(data_, s.data(), s.size());
      size_ = static_cast<uint8_t>(s.size());
      return true;
    }
    void assign(char c) { assign(std::string_view(&c, 1)); }
    size_t size() const { return size_; }
    operator std::string_view() const { return {data_, size_}; }

   private:
    char data_[Room]{};
    uint8_t size_ = 0;
  };
  struct Glyph {
    Bytes bytes;               // in the locale's encoding, or the line-drawing set's
    bool lineDrawing = false;  // needs the terminal's alternate character set
  };
  // Call once the terminal description is loaded (setupterm).
  void setUp(bool utf8);
  const Glyph& operator[](char32_t c) const { return c < ascii_.size() ? ascii_[c] : beyondAscii(c); }

 private:
  const Glyph& beyondAscii(char32_t c) const;
  Glyph glyphFor(char32_t u) const;
  // What stands in for a character the terminal cannot show as itself.
  Glyph standIn(char32_t u) const;
  bool utf8_ = true;
  std::string acsc_, enterLineDrawing_;  // the terminal's line-drawing set
  std::array<Glyph, 128> ascii_{};
  // The PC's own characters beyond ASCII (box drawing, accents, its symbols
  // for the control codes), by their code page 437 code: what the screens
  // show most, without a node on the heap for each.
  std::array<Glyph, 256> pc_{};
  // Every other character, looked up the first time a cell shows it.
  mutable std::unordered_map<char32_t, Glyph> others_;
};

}  // namespace qp
