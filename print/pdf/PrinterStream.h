#pragma once
// What a dot-matrix printer would put on paper for a stream of ESC/P bytes:
// pages of character cells, each with its place, width and style. Kept apart
// from any drawing so that it can be tested (and fuzzed) on its own.
//
// Places are exact integers: across in 1/360 inch (a cell is 36 at 10 cpi,
// 30 at 12, 24 at 15, 21 condensed from pica, twice as wide in double width),
// down in 1/1080 inch (a line is 180 at 6 lines an inch, 135 at 8, and n/216
// inch steps are 5 each).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qp::pdf {

constexpr int AcrossPerInch = 360;
constexpr int DownPerInch = 1080;

struct Cell {
  int x = 0;         // left edge, from the left end of the printable line
  int y = 0;         // top of the printer line, from the top of the form
  int width = 0;     // across
  int height = 0;    // the line spacing in force when it was printed
  uint8_t ch = ' ';  // code page 437
  bool italic = false;
  bool bold = false;  // emphasized or double-strike
  bool underline = false;
  bool doubleWidth = false;
};

struct Page {
  std::vector<Cell> cells;
};

struct PrintedPages {
  std::vector<Page> pages;
  bool truncated = false;  // the stream asked for more than the limits below
  std::string limit;       // which limit, in words, when truncated
};

struct Limits {
  size_t maxPages = 2000;
  size_t maxCells = 1'000'000;  // some 200 full pages; a real job has a few thousand
  // On one page: text printed over and over on the same spot (carriage
  // returns and backspaces) never fills the memory.
  size_t maxCellsPerPage = 100'000;
};

// Where a stream's bytes come from, a piece at a time.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next piece (empty at the end, or when reading failed).
  virtual std::string_view read() = 0;
};

// What a streamed job came to.
struct StreamEnd {
  size_t pages = 0;
  bool truncated = false;
  std::string limit;  // which limit stopped it, in words
};

// Interprets the bytes as they come and hands over each page when it is
// ejected, so that only one page is ever held. `page` returns false to stop.
StreamEnd interpretStream(ByteSource& in, const Limits& limits, const std::function<bool(Page&)>& page);

// The printable line is 8 inches wide (80 columns at 10 cpi); a character
// that would pass its end goes to the start of the next line, as the
// printer's own wrap does. The form is 11 inches (66 lines) until the
// stream sets another length. A form feed ejects the page it is on; a last
// page that holds no character is never ejected.
PrintedPages interpret(std::string_view bytes, const Limits& limits = {});

}  // namespace qp::pdf
