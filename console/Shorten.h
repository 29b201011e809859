#pragma once
// A text cut to the room it has on a row, "..." standing where characters
// were taken out.
#include <cstddef>
#include <string>
#include <string_view>

namespace qp {

// Which end of a text gives way when it is cut: its start, so that its end
// shows (a file's name, a path, a question's name ends in what tells it), or
// its own end.
enum class CutAt { Start, End };

// `text` when it fits in `room` characters; else `room` characters of it,
// of which "..." are the first (CutAt::Start) or the last. A room of three
// or less holds as much of "..." as fits.
std::u32string shortened(std::u32string_view text, size_t room, CutAt cut = CutAt::Start);

}  // namespace qp
