/*
 * Keeps a line's characters in a malloc block behind a small head, at one or four bytes each, and
 * edits them there. Replacing a text goes through roomFor, which drops the old characters, while
 * set, insert and append go through reserve, which carries them over. Either may put the line on
 * another block, so character pointers are taken only afterwards, and the caller records the new
 * length. An edit that leaves no characters frees the block, because empty() looks at the pointer
 * alone.
 */
#include "program/Line.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace qp {

namespace {

constexpr size_t MaxRoom = UINT32_MAX;

bool anyWide(std::u32string_view text) {
  return std::any_of(text.begin(), text.end(), [](char32_t c) { return c > 0xFF; });
}

// The cast drops high bits, so a byte target is only right once anyWide has ruled out characters
// above 0xFF.
template <typename Char>
void copyChars(Char* to, std::u32string_view text) {
  for (char32_t c : text) *to++ = static_cast<Char>(c);
}

}  // namespace

Line::Rep* Line::allocate(size_t bytes) {
  if (bytes > MaxRoom) throw std::length_error("line too long");
  // The allocator hands out blocks of 16k + 8 usable bytes (24 at least):
  // the room is what the block really has.
  size_t total = std::max<size_t>(sizeof(Rep) + bytes, 24);
  // For 20 bytes of characters, 12 + 20 = 32 is rounded to 40, which leaves a room of 28.
  total = ((total + 8 + 15) & ~size_t{15}) - 8;
  auto* r = static_cast<Rep*>(std::malloc(total));
  if (r == nullptr) throw std::bad_alloc();
  r->size = 0;
  r->room = static_cast<uint32_t>(std::min(total - sizeof(Rep), MaxRoom));
  r->wide = 0;
  return r;
}

void Line::roomFor(size_t bytes) {
  // A block kept for a shorter text must not go on holding a long line's memory.
  if (rep_ != nullptr && rep_->room >= bytes && rep_->room <= 2 * bytes + 64) return;
  // Allocating before freeing leaves the line as it was if allocate throws. The new block has
  // length 0 and is narrow, so the caller must set both.
  Rep* r = allocate(bytes);
  std::free(rep_);
  rep_ = r;
}

Line::Line(const Line& other) { *this = other; }

Line& Line::operator=(const Line& other) {
  if (this == &other) return *this;
  if (other.rep_ == nullptr) {
    clear();
    return *this;
  }
  const size_t bytes = size_t{other.rep_->size} * (other.wide() ? 4 : 1);
  roomFor(bytes);
  rep_->size = other.rep_->size;
  rep_->wide = other.rep_->wide;
  std::memcpy(rep_ + 1, other.rep_ + 1, bytes);
  return *this;
}

Line& Line::operator=(Line&& other) noexcept {
  if (this != &other) {
    std::free(rep_);
    rep_ = other.rep_;
    other.rep_ = nullptr;
  }
  return *this;
}

Line::~Line() { std::free(rep_); }

void Line::clear() noexcept {
  std::free(rep_);
  rep_ = nullptr;
}

void Line::assignBytes(std::string_view chars, std::string_view more, std::string_view rest) {
  const size_t n = chars.size() + more.size() + rest.size();
  if (n == 0) {
    clear();
    return;
  }
  if (n > MaxRoom) throw std::length_error("line too long");
  // A new block: the pieces may be parts of this line's own.
  Rep* r = allocate(n);
  auto* to = reinterpret_cast<uint8_t*>(r + 1);
  for (std::string_view piece : {chars, more, rest}) {
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!piece.empty()) std::memcpy(to, piece.data(), piece.size());
    to += piece.size();
  }
  r->size = static_cast<uint32_t>(n);
  std::free(rep_);
  rep_ = r;
}

void Line::assign(std::u32string_view text) {
  if (text.empty()) {
    clear();
    return;
  }
  const bool w = anyWide(text);
  // Dividing the limit, not multiplying the length, keeps the test itself from overflowing.
  if (text.size() > MaxRoom / (w ? 4 : 1)) throw std::length_error("line too long");
  roomFor(text.size() * (w ? 4 : 1));
  rep_->size = static_cast<uint32_t>(text.size());
  rep_->wide = w ? 1 : 0;
  if (w) copyChars(chars32(), text);
  else copyChars(chars8(), text);
}

void Line::reserve(size_t n, bool w) {
  // A wide line stays wide here whatever is asked; only replacing the text can make it narrow.
  const bool was = wide(), to = w || was;
  const size_t width = to ? 4 : 1;
  if (n > MaxRoom / width) throw std::length_error("line too long");
  const size_t bytes = n * width;
  if (rep_ != nullptr && was == to && bytes <= rep_->room) return;
  const size_t have = size();
  // Ten narrow characters being widened need 40 bytes but ask for 80, and get a room of 92, or 23
  // characters. The cap lets a line near the limit still grow when doubling would pass it.
  Rep* r = allocate(std::min(std::max(bytes, 2 * have * width), MaxRoom));
  r->size = static_cast<uint32_t>(have);
  r->wide = to ? 1 : 0;
  if (have > 0) {
    if (to && !was) std::copy(chars8(), chars8() + have, reinterpret_cast<char32_t*>(r + 1));
    else std::memcpy(r + 1, rep_ + 1, have * width);
  }
  std::free(rep_);
  rep_ = r;
}

std::u32string Line::str() const {
  return visit([](auto chars) { return std::u32string(chars.begin(), chars.end()); });
}

void Line::set(size_t i, char32_t c) {
  if (c > 0xFF && !wide()) reserve(size(), true);
  if (wide()) chars32()[i] = c;
  else chars8()[i] = static_cast<uint8_t>(c);
}

void Line::insert(size_t at, size_t n, char32_t c) {
  if (n == 0) return;
  const size_t s = size();
  if (n > MaxRoom - s) throw std::length_error("line too long");
  reserve(s + n, c > 0xFF);
  // The width is asked again after reserve: the line may be wide although c fits in a byte.
  if (wide()) {
    char32_t* d = chars32();
    std::memmove(d + at + n, d + at, (s - at) * 4);
    std::fill(d + at, d + at + n, c);
  } else {
    uint8_t* d = chars8();
    std::memmove(d + at + n, d + at, s - at);
    std::fill(d + at, d + at + n, static_cast<uint8_t>(c));
  }
  rep_->size = static_cast<uint32_t>(s + n);
}

void Line::erase(size_t at, size_t n) {
  const size_t s = size();
  if (at >= s) return;
  // Clipping first keeps at + n from overflowing when n is npos.
  n = std::min(n, s - at);
  if (n == s) {
    clear();
    return;
  }
  const size_t width = wide() ? 4 : 1;
  auto* d = reinterpret_cast<uint8_t*>(rep_ + 1);
  std::memmove(d + at * width, d + (at + n) * width, (s - at - n) * width);
  rep_->size = static_cast<uint32_t>(s - n);
}

void Line::append(std::u32string_view text) {
  if (text.empty()) return;
  const size_t s = size();
  if (text.size() > MaxRoom - s) throw std::length_error("line too long");
  reserve(s + text.size(), anyWide(text));
  if (wide()) copyChars(chars32() + s, text);
  else copyChars(chars8() + s, text);
  rep_->size = static_cast<uint32_t>(s + text.size());
}

bool operator==(const Line& a, const Line& b) noexcept {
  const size_t n = a.size();
  if (n != b.size()) return false;
  if (n == 0) return true;
  if (a.wide() == b.wide()) return std::memcmp(a.rep_ + 1, b.rep_ + 1, n * (a.wide() ? 4 : 1)) == 0;
  // Widths can differ for equal texts, since erase and set leave a line wide after its last wide
  // character is gone.
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

bool operator==(const Line& a, std::u32string_view b) noexcept {
  if (a.size() != b.size()) return false;
  // std::equal gets no end for b, so the length test above must come first.
  return a.visit([b](auto chars) { return std::equal(chars.begin(), chars.end(), b.begin()); });
}

}  // namespace qp
