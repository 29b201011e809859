/*
 * Shortens text by counting code points, not screen columns, in one pass without shared state.
 */
#include "console/Shorten.h"

namespace qp {

std::u32string shortened(std::u32string_view text, size_t room, CutAt cut) {
  if (text.size() <= room) return std::u32string(text);
  const std::u32string_view dots = U"...";
  if (room <= dots.size()) return std::u32string(dots.substr(0, room));
  // Cannot wrap below zero, as room exceeds three here; a room of 8 keeps 5.
  const size_t kept = room - dots.size();
  if (cut == CutAt::Start) return std::u32string(dots) + std::u32string(text.substr(text.size() - kept));
  return std::u32string(text.substr(0, kept)) + std::u32string(dots);
}

}  // namespace qp
