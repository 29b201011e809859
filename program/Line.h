#pragma once
// A document line at rest. Nearly every line a user writes is made of
// characters below U+0100, so a line keeps one byte a character while all of
// its characters are so and four bytes a character once one is not: it
// widens the moment a wider character goes in, and an assignment of text
// that fits in bytes makes it narrow again. Either way a character is found
// at its index at once. The line is one pointer: null for an empty line,
// which owns nothing, else one heap block holding the length, the room, the
// width and the characters. What an edit needs beyond the few operations
// here is done on `str()`, a copy as a std::u32string, assigned back.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qp {

class Line {
 public:
  static constexpr size_t npos = std::u32string::npos;

  Line() noexcept = default;
  explicit Line(std::u32string_view text) { assign(text); }
  Line(const Line& other);
  Line(Line&& other) noexcept : rep_(other.rep_) { other.rep_ = nullptr; }
  Line& operator=(const Line& other);
  Line& operator=(Line&& other) noexcept;
  Line& operator=(std::u32string_view text) {
    assign(text);
    return *this;
  }
  ~Line();

  size_t size() const noexcept { return rep_ == nullptr ? 0 : rep_->size; }
  bool empty() const noexcept { return rep_ == nullptr; }
  // Characters the block has room for at the line's width.
  size_t capacity() const noexcept { return rep_ == nullptr ? 0 : rep_->room / (rep_->wide != 0 ? 4 : 1); }
  // Four bytes a character (a character above U+00FF is in it, or was).
  bool wide() const noexcept { return rep_ != nullptr && rep_->wide != 0; }
  void clear() noexcept;
  // The character at i, below size().
  char32_t operator[](size_t i) const noexcept { return wide() ? chars32()[i] : chars8()[i]; }
  std::u32string str() const;
  // Calls f with the characters as a span of bytes or of char32_t, as they
  // are kept, for code that reads a whole line in one loop.
  template <typename F>
  auto visit(F&& f) const {
    if (rep_ == nullptr) return f(std::span<const uint8_t>());
    if (rep_->wide != 0) return f(std::span<const char32_t>(chars32(), size()));
    return f(std::span<const uint8_t>(chars8(), size()));
  }

  // The edits typing makes, in place. Positions are at most size().
  void set(size_t i, char32_t c);                // i below size()
  void insert(size_t at, size_t n, char32_t c);  // n copies of c before position at
  void erase(size_t at, size_t n = npos);        // up to n characters from at, if any
  void append(size_t n, char32_t c) { insert(size(), n, c); }
  void append(std::u32string_view text);
  // Characters below U+0100 given one a byte (each byte the character's
  // number), in up to three pieces one after the other.
  void assignBytes(std::string_view chars, std::string_view more = {}, std::string_view rest = {});

  friend bool operator==(const Line& a, const Line& b) noexcept;
  friend bool operator==(const Line& a, std::u32string_view b) noexcept;

 private:
  // The block's head; the characters follow it, `room` bytes of them.
  struct Rep {
    uint32_t size;  // characters
    uint32_t room;  // bytes for characters
    uint32_t wide;  // 1: four bytes a character
  };
  uint8_t* chars8() const noexcept { return reinterpret_cast<uint8_t*>(rep_ + 1); }
  char32_t* chars32() const noexcept { return reinterpret_cast<char32_t*>(rep_ + 1); }
  void assign(std::u32string_view text);
  // A block of at least `bytes` for characters, the present one while it is
  // not much larger (its characters are then overwritten).
  void roomFor(size_t bytes);
  // Room for `size` characters of the given width, the present ones kept
  // (widened when the line widens); growing doubles the room.
  void reserve(size_t size, bool wide);
  static Rep* allocate(size_t bytes);

  Rep* rep_ = nullptr;
};

}  // namespace qp
