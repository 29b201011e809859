#include "console/terminal/ScreenWriter.h"

#include "console/Posix.h"
#include "console/terminal/Description.h"
#include "console/terminal/Signals.h"

#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace qp {

namespace {
// PC colour number -> terminal colour number.
// (The terminal's order is black, red, green, yellow, blue, magenta, cyan,
// white; the PC's has blue and red, cyan and brown swapped.)
constexpr int kTerminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A terminfo string without its padding marks ("$<5>"): we write raw bytes.
std::string unpadded(const char* s) {
  std::string out;
  if (!s) return out;
  for (const char* q = s; *q; ++q) {
    if (q[0] == '$' && q[1] == '<') {
      if (const char* close = std::strchr(q, '>')) {
        q = close;
        continue;
      }
    }
    out += *q;
  }
  return out;
}

std::string capability(const char* name) {
  const char* s = description::string(name);
  return s ? unpadded(s) : std::string();
}

bool flag(const char* name) { return description::flag(name); }

std::string param(const std::string& cap, int a, int b = 0) {
  if (cap.empty()) return {};
  return unpadded(tiparm(cap.c_str(), a, b));
}
}  // namespace

std::string ScreenWriter::cachedParam(const std::string& cap, int a, int b) const {
  // The moves are weighed against each other many times a draw: a string
  // is formatted again only when another one took its slot since.
  uint64_t key = (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&cap)) << 24) ^
                 (static_cast<uint64_t>(a & 0xFFF) << 12) ^ static_cast<uint64_t>(b & 0xFFF);
  CachedParam& slot =
      paramCache_[(key * 0x9E3779B97F4A7C15u) >> (64 - std::bit_width(unsigned{ParamSlots - 1}))];
  if (slot.key != key) {
    slot.bytes = param(cap, a, b);
    slot.key = key;
  }
  return slot.bytes;
}

void ScreenWriter::setUp(bool utf8) {
  paramCache_.fill(CachedParam{});
  glyphs_.setUp(utf8);
  // The terminal's strings, read in one loop (a call and an assignment
  // each would be kilobytes of code run once).
  static constexpr std::pair<const char*, std::string ScreenWriter::*> kStrings[] = {
      {"cup", &ScreenWriter::capCup_},     {"sgr0", &ScreenWriter::capSgr0_},
      {"bold", &ScreenWriter::capBold_},   {"rev", &ScreenWriter::capRev_},
      {"setaf", &ScreenWriter::capSetaf_}, {"setab", &ScreenWriter::capSetab_},
      {"smacs", &ScreenWriter::capSmacs_}, {"rmacs", &ScreenWriter::capRmacs_},
      {"clear", &ScreenWriter::capClear_}, {"civis", &ScreenWriter::capCivis_},
      {"cnorm", &ScreenWriter::capCnorm_}, {"cub1", &ScreenWriter::capCub1_},
      {"cr", &ScreenWriter::capCr_},       {"Ss", &ScreenWriter::capShape_},
      {"rmcup", &ScreenWriter::capRmcup_}, {"csr", &ScreenWriter::capCsr_},
      {"il", &ScreenWriter::capIl_},       {"il1", &ScreenWriter::capIl1_},
      {"dl", &ScreenWriter::capDl_},       {"dl1", &ScreenWriter::capDl1_},
      {"ri", &ScreenWriter::capRi_},       {"rin", &ScreenWriter::capRin_},
      {"ind", &ScreenWriter::capInd_},     {"indn", &ScreenWriter::capIndn_},
      {"el", &ScreenWriter::capEl_},       {"hpa", &ScreenWriter::capHpa_},
      {"vpa", &ScreenWriter::capVpa_},     {"cuf", &ScreenWriter::capCuf_},
      {"cuf1", &ScreenWriter::capCuf1_},   {"cub", &ScreenWriter::capCub_},
      {"cud", &ScreenWriter::capCud_},     {"cud1", &ScreenWriter::capCud1_},
      {"cuu", &ScreenWriter::capCuu_},     {"cuu1", &ScreenWriter::capCuu1_},
  };
  for (const auto& [name, member] : kStrings) this->*member = capability(name);
  if (capCr_.empty()) capCr_ = "\r";
  erasesInColour_ = flag("bce");
  // Tabs only where the stops are the ones the terminal starts with every
  // eight columns (a terminal that tabs strangely says so with xt).
  capHt_ = capability("ht");
  int tabs = description::number("it");
  tabWidth_ = tabs == 8 && !flag("xt") ? 8 : 0;
#ifdef TABDLY
  // A driver that turns tabs into blanks would write over the cells.
  termios modes{};
  if (tcgetattr(STDOUT_FILENO, &modes) == 0 && (modes.c_oflag & OPOST) && (modes.c_oflag & TABDLY) != 0)
    tabWidth_ = 0;
#endif
  autoMargin_ = flag("am");
  wrapGlitch_ = flag("xenl");
  moveInColour_ = flag("msgr");
  const char* term = std::getenv("TERM");
  linuxConsole_ = term && std::strncmp(term, "linux", 5) == 0;

  int colours = description::number("colors");
  colourMode_ = 0;
  if (!capSetaf_.empty() && !capSetab_.empty() && colours >= 8) colourMode_ = colours >= 16 ? 16 : 8;
  invalidate();
}

void ScreenWriter::invalidate() {
  valid_ = false;
  penKnown_ = false;
  cursorKnown_ = false;
  cursorVisible_ = -1;
  shape_ = ShapeUnknown;
}

ScreenWriter::Pen ScreenWriter::penFor(const Cell& c, bool lineDrawing) const {
  Pen p;
  p.lineDrawing = lineDrawing;
  switch (colourMode_) {
    case 16:
      p.fg = kTerminalColour[c.fg & 7] + (c.fg & 8);
      p.bg = kTerminalColour[c.bg & 7];
      break;
    case 8:
      // Eight colours: the bright half is the base colour in bold.
      p.fg = kTerminalColour[c.fg & 7];
      p.bg = kTerminalColour[c.bg & 7];
      p.bold = (c.fg & 8) != 0;
      break;
    default:
      // No colours: bright text in bold, highlighted (white) backgrounds reversed.
      p.bold = (c.fg & 8) != 0;
      p.reverse = (c.bg & 7) == 7;
      break;
  }
  return p;
}

void ScreenWriter::resetPen() {
  out_ += capSgr0_;
  if (!penKnown_ || pen_.lineDrawing) out_ += capRmacs_;
  pen_ = Pen{};
  penKnown_ = true;
}

std::string ScreenWriter::penBytes(const Pen& p) const {
  std::string out;
  if (penKnown_ && p == pen_) return out;
  Pen now = pen_;
  // Bold and reverse can only be taken back all at once, colours with them.
  if (!penKnown_ || (now.bold && !p.bold) || (now.reverse && !p.reverse)) {
    out += capSgr0_;
    if (!penKnown_ || now.lineDrawing) out += capRmacs_;
    now = Pen{};
  }
  if (p.bold && !now.bold) out += capBold_;
  if (p.reverse && !now.reverse) out += capRev_;
  if (p.fg != now.fg && p.fg >= 0) out += cachedParam(capSetaf_, p.fg);
  if (p.bg != now.bg && p.bg >= 0) out += cachedParam(capSetab_, p.bg);
  if (p.lineDrawing != now.lineDrawing) out += p.lineDrawing ? capSmacs_ : capRmacs_;
  return out;
}

void ScreenWriter::setPen(const Pen& p) {
  out_ += penBytes(p);
  pen_ = p;
  penKnown_ = true;
}

namespace {
// What the shadow holds for a cell whose look is not known (blanks a scroll
// brought in where the terminal fills them in a colour of its own): it equals
// no cell of a screen (no character lies beyond U+10FFFF), so it is always
// drawn over.
constexpr Cell kUnknownCell{0x1FFFFF, 0, 0};

void keepShorter(std::string& best, bool& have, std::string candidate) {
  if (!have || candidate.size() < best.size()) {
    best = std::move(candidate);
    have = true;
  }
}

std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}
}  // namespace

// From column `from` to `to` on the cursor's row; empty when no way is known
// (and from != to).
std::string ScreenWriter::horizontalBytes(int row, int from, int to) const {
  std::string best;
  bool have = false;
  if (from == to) return best;
  if (!capHpa_.empty()) keepShorter(best, have, cachedParam(capHpa_, to));
  // Tabs to the last stop before the column, then the rest of the way.
  if (to > from && !capHt_.empty() && tabWidth_ > 0 && (from / tabWidth_ + 1) * tabWidth_ <= to) {
    std::string tabs;
    int at = from;
    while ((at / tabWidth_ + 1) * tabWidth_ <= to) {
      tabs += capHt_;
      at = (at / tabWidth_ + 1) * tabWidth_;
    }
    std::string rest = at == to ? std::string() : stepBytes(row, at, to);
    if (at == to || !rest.empty()) keepShorter(best, have, tabs + rest);
  }
  std::string step = stepBytes(row, from, to);
  if (!step.empty()) keepShorter(best, have, step);
  return best;
}

// The same without tabs or absolute moves.
std::string ScreenWriter::stepBytes(int row, int from, int to) const {
  std::string best;
  bool have = false;
  if (from == to) return best;
  if (to == 0) keepShorter(best, have, capCr_);
  if (to < from) {
    int n = from - to;
    if (!capCub1_.empty() && n <= 4) keepShorter(best, have, repeated(capCub1_, n));
    if (!capCub_.empty()) keepShorter(best, have, cachedParam(capCub_, n));
  } else {
    int n = to - from;
    if (!capCuf1_.empty() && n <= 4) keepShorter(best, have, repeated(capCuf1_, n));
    if (!capCuf_.empty()) keepShorter(best, have, cachedParam(capCuf_, n));
    // Writing again what the cells already show moves the cursor too, and a
    // blank or a letter in the colours already set is one byte.
    if (valid_ && penKnown_ && n <= 8) {
      std::string same;
      bool ok = true;
      for (int c = from; c < to && ok; ++c) {
        const Cell& cell = shadow_.cells[row][c];
        ok = !(cell == kUnknownCell) && penOf(cell) == pen_;
        if (ok) same += glyphs_[cell.ch].bytes;
      }
      if (ok) keepShorter(best, have, same);
    }
  }
  return best;
}

std::string ScreenWriter::moveBytes(int row, int col) const {
  std::string best = cachedParam(capCup_, row, col);
  if (!cursorKnown_) return best;
  if (row == row_) {
    if (col == col_) return {};
    std::string h = horizontalBytes(row, col_, col);
    if (!h.empty() && h.size() < best.size()) best = h;
    return best;
  }
  bool have = true;
  int n = row - row_;
  std::string vertical;  // keeps the column
  bool haveVertical = false;
  const bool relative = clearOfRegion(row_, row);
  if (!capVpa_.empty()) keepShorter(vertical, haveVertical, cachedParam(capVpa_, row));
  if (relative && n > 0 && !capCud_.empty()) keepShorter(vertical, haveVertical, cachedParam(capCud_, n));
  if (relative && n < 0 && !capCuu_.empty()) keepShorter(vertical, haveVertical, cachedParam(capCuu_, -n));
  if (relative && n < 0 && !capCuu1_.empty() && n >= -2)
    keepShorter(vertical, haveVertical, repeated(capCuu1_, -n));
  if (haveVertical) {
    std::string h = horizontalBytes(row, col_, col);
    if (col == col_ || !h.empty()) keepShorter(best, have, vertical + h);
  }
  // From the start of a line: a line feed goes down one whether or not the
  // terminal's driver adds a carriage return to it.
  std::string down = vertical;
  bool haveDown = haveVertical;
  if (relative && n > 0 && n <= 2 && capCud1_ == "\n") keepShorter(down, haveDown, repeated("\n", n));
  if (haveDown) {
    std::string h = horizontalBytes(row, 0, col);
    if (col == 0 || !h.empty()) keepShorter(best, have, capCr_ + down + h);
  }
  return best;
}

bool ScreenWriter::clearOfRegion(int from, int to) const {
  if (regionRows_ == 0) return true;
  auto side = [this](int r) { return r < regionTop_ ? -1 : r > regionBottom_ ? 1 : 0; };
  return side(from) == side(to);
}

void ScreenWriter::wholeRegion(int rowsAvailable) {
  if (regionRows_ == 0) return;
  out_ += param(capCsr_, 0, rowsAvailable - 1);
  regionRows_ = 0;
  cursorKnown_ = false;
}

void ScreenWriter::moveTo(int row, int col) {
  if (cursorKnown_ && row == row_ && col == col_) return;
  if (!moveInColour_ && penKnown_ && !(pen_ == Pen{})) resetPen();
  out_ += moveBytes(row, col);
  row_ = row;
  col_ = col;
  cursorKnown_ = true;
}

void ScreenWriter::put(const Cell& c, int row, int col, int colsAvailable, int rowsAvailable) {
  bool lastCell = row == rowsAvailable - 1 && col == colsAvailable - 1;
  // A terminal that wraps at once would scroll the whole screen for the
  // bottom right cell: that one cell stays as it is.
  if (lastCell && autoMargin_ && !wrapGlitch_) return;
  const Glyphs::Glyph& g = glyphs_[c.ch];
  moveTo(row, col);
  setPen(penFor(c, g.lineDrawing));
  out_ += g.bytes;
  if (col + 1 >= colsAvailable) {
    cursorKnown_ = false;  // at the margin: where it stands depends on the terminal
  } else {
    col_ = col + 1;
  }
}

bool ScreenWriter::erasesAs(const Cell& c, int colsAvailable) const {
  if (c.ch != ' ') return false;
  Pen p = penOf(c);
  if (p.bold || p.reverse || p.lineDrawing) return false;
  if (p.fg < 0 && p.bg < 0) return true;  // the terminal's own colours: what every terminal erases to
  // In colour only where the terminal erases so, and only where the screen
  // is as wide as the terminal (an erase runs to the terminal's margin).
  return erasesInColour_ && colsAvailable == Screen::Cols;
}

namespace {
int differing(const Cell* a, const Cell* b) {
  int n = 0;
  for (int c = 0; c < Screen::Cols; ++c) n += !(a[c] == b[c]);
  return n;
}
int differingFrom(const Cell* a, const Cell& b) {
  int n = 0;
  for (int c = 0; c < Screen::Cols; ++c) n += !(a[c] == b);
  return n;
}
// Only a first look (equal rows are compared cell by cell): a sum of the
// cells weighted by column, which the compiler computes many cells at a time.
size_t rowHash(const Cell* a) {
  uint64_t h = 0;
  for (int c = 0; c < Screen::Cols; ++c) h += uint64_t{std::bit_cast<uint32_t>(a[c])} * (2 * c + 1);
  return h;
}
// Setting the region, placing the cursor and setting it back cost some twenty
// bytes: a move must save more cells than that.
constexpr int kLeastGain = 24;
bool sameRow(const Cell* a, const Cell* b) {
  for (int c = 0; c < Screen::Cols; ++c)
    if (!(a[c] == b[c])) return false;
  return true;
}
}  // namespace

bool ScreenWriter::scrollOnce(const Screen& s, uint32_t rows, int rowsAvailable, int colsAvailable) {
  if (!valid_ || !moveInColour_ || capCsr_.empty() || capCup_.empty()) return false;
  bool canDown = !capIl_.empty() || !capIl1_.empty() || !capRin_.empty() || !capRi_.empty();
  bool canUp = !capDl_.empty() || !capDl1_.empty() || !capIndn_.empty() || !capInd_.empty();
  constexpr int R = Screen::Rows;
  // Rows outside `rows` are as the terminal shows them.
  int diff[R], total = 0;
  for (int r = 0; r < R; ++r) total += diff[r] = rows >> r & 1 ? differing(s.cells[r], shadow_.cells[r]) : 0;
  // Too little changed for a move to pay (a typed letter, the clock).
  if (total < kLeastGain) return false;
  size_t nowHash[R], wasHash[R];
  for (int r = 0; r < R; ++r) {
    nowHash[r] = rowHash(s.cells[r]);
    wasHash[r] = rowHash(shadow_.cells[r]);
  }
  auto moved = [&](int r, int src) {
    return nowHash[r] == wasHash[src] && sameRow(s.cells[r], shadow_.cells[src]);
  };

  // The region scrolled, the rows it moves by (down positive), what it brings
  // in, and what that saves in cells not drawn, less what the rows brought in
  // cost to draw.
  int bestTop = 0, bestBottom = 0, bestBy = 0, bestGain = 0;
  Cell bestExposed = kUnknownCell;
  for (int dir : {1, -1}) {
    if ((dir > 0 && !canDown) || (dir < 0 && !canUp)) continue;
    for (int k = 1; k < R - 1; ++k) {
      int r = 0;
      while (r < R) {
        int src = r - dir * k;
        if (src < 0 || src >= R || !moved(r, src)) {
          ++r;
          continue;
        }
        int a = r, gain = 0;
        while (r < R && r - dir * k >= 0 && r - dir * k < R && moved(r, r - dir * k)) gain += diff[r++];
        int b = r - 1;
        if (gain <= bestGain) continue;
        int top = dir > 0 ? a - k : a, bottom = dir > 0 ? b : b + k;
        int firstNew = dir > 0 ? top : b + 1;
        const Cell& edge = s.cells[firstNew][Screen::Cols - 1];
        Cell exposed = erasesAs(edge, colsAvailable) ? edge : kUnknownCell;
        for (int x = firstNew; x < firstNew + k; ++x) gain -= differingFrom(s.cells[x], exposed) - diff[x];
        if (gain > bestGain) {
          bestGain = gain;
          bestTop = top;
          bestBottom = bottom;
          bestBy = dir * k;
          bestExposed = exposed;
        }
      }
    }
  }
  if (bestGain < kLeastGain) return false;
  scrollRegion(bestTop, bestBottom, bestBy, bestExposed, rowsAvailable);
  return true;
}

void ScreenWriter::scrollRegion(int top, int bottom, int by, const Cell& exposed, int rowsAvailable) {
  // The blanks brought in take the colours set now (on most terminals).
  if (exposed == kUnknownCell) resetPen();
  else setPen(penOf(exposed));
  int k = by > 0 ? by : -by;
  auto shorter = [&](const std::string& one, const std::string& many) {
    std::string ones = one.empty() ? std::string() : repeated(one, k);
    std::string n = many.empty() ? std::string() : param(many, k);
    if (ones.empty()) return n;
    if (n.empty()) return ones;
    return ones.size() <= n.size() ? ones : n;
  };
  // The region stays set while it serves: inserting and deleting lines move
  // the rows from the cursor's down to the region's bottom, so a region
  // serves every later move with its bottom that starts at or below its top;
  // a scroll (a line feed at its bottom, a reverse one at its top) needs the
  // region to be the rows moved. Not where the terminal wraps at once at the
  // margin, since writing the region's last cell would scroll it.
  const std::string byLines = by > 0 ? shorter(capIl1_, capIl_) : shorter(capDl1_, capDl_);
  const std::string byScroll = by > 0 ? shorter(capRi_, capRin_) : shorter(capInd_, capIndn_);
  if (autoMargin_ && !wrapGlitch_) {
    out_ += param(capCsr_, top, bottom);
    if (by > 0) {
      out_ += cachedParam(capCup_, top, 0);
      out_ += byLines.empty() ? byScroll : byLines;
    } else if (!byLines.empty()) {
      out_ += cachedParam(capCup_, top, 0);
      out_ += byLines;
    } else {
      out_ += cachedParam(capCup_, bottom, 0);
      out_ += byScroll;
    }
    out_ += param(capCsr_, 0, rowsAvailable - 1);
    regionRows_ = 0;
    cursorKnown_ = false;  // setting the region sends the cursor home on some terminals only
  } else {
    const bool sameBottom = regionRows_ == rowsAvailable && regionBottom_ == bottom;
    // Setting the region sends the cursor home on some terminals only: the
    // move after it is absolute.
    const std::string newRegion = param(capCsr_, top, bottom);
    std::string best;
    bool have = false, setsRegion = false;
    int row = top, col = 0;
    if (!byLines.empty()) {
      // From the row's first column, where the cursor is after the insertion
      // or deletion whether or not the terminal returns the carriage with it.
      if (sameBottom && regionTop_ <= top) keepShorter(best, have, moveBytes(top, 0) + byLines);
      else keepShorter(best, have, newRegion + cachedParam(capCup_, top, 0) + byLines);
      setsRegion = !(sameBottom && regionTop_ <= top);
    }
    if (!byScroll.empty()) {
      // The column stays where it is.
      const int at = by > 0 ? top : bottom;
      const bool exact = sameBottom && regionTop_ == top;
      const int stay = exact && cursorKnown_ ? col_ : 0;
      std::string scroll =
          exact ? moveBytes(at, stay) + byScroll : newRegion + cachedParam(capCup_, at, 0) + byScroll;
      if (!have || scroll.size() < best.size()) {
        best = std::move(scroll);
        have = true;
        setsRegion = !exact;
        row = at;
        col = stay;
      }
    }
    out_ += best;
    if (setsRegion) {
      regionTop_ = top;
      regionBottom_ = bottom;
      regionRows_ = rowsAvailable;
    }
    row_ = row;
    col_ = col;
    cursorKnown_ = true;
  }

  auto& rows = shadow_.cells;
  if (by > 0) {
    for (int r = bottom; r >= top + k; --r) std::copy(rows[r - k], rows[r - k] + Screen::Cols, rows[r]);
    for (int r = top; r < top + k; ++r) std::fill(rows[r], rows[r] + Screen::Cols, exposed);
  } else {
    for (int r = top; r <= bottom - k; ++r) std::copy(rows[r + k], rows[r + k] + Screen::Cols, rows[r]);
    for (int r = bottom - k + 1; r <= bottom; ++r) std::fill(rows[r], rows[r] + Screen::Cols, exposed);
  }
  // Every row of the region now shows something else than before: each is
  // compared with the screen again.
  for (int r = top; r <= bottom; ++r) moved_ |= 1u << r;
}

void ScreenWriter::drawRow(const Screen& s, int r, int rowsAvailable, int colsAvailable) {
  const Cell* now = s.cells[r];
  Cell* was = shadow_.cells[r];
  auto changed = [&](int c) { return !valid_ || !(now[c] == was[c]); };
  constexpr int W = Screen::Cols;
  int c = 0;
  while (c < W && !changed(c)) ++c;
  if (c == W) return;  // rewritten as it was
  // Where the row ends in blanks that an erase to the end of the line makes.
  int tail = W;
  if (!capEl_.empty() && erasesAs(now[W - 1], colsAvailable)) {
    tail = W - 1;
    while (tail > 0 && now[tail - 1] == now[W - 1]) --tail;
  }
  while (c < W) {
    if (c >= tail) {
      int last = W - 1;
      while (last > c && !changed(last)) --last;
      if (last - c + 1 > 3) {
        moveTo(r, c);
        setPen(penOf(now[c]));
        out_ += capEl_;
        std::copy(now + c, now + W, was + c);
        return;
      }
    }
    put(now[c], r, c, colsAvailable, rowsAvailable);
    was[c] = now[c];
    int next = c + 1;
    while (next < W && !changed(next)) ++next;
    if (next >= W) return;
    if (next > c + 1 && cursorKnown_) {
      // A few unchanged cells between two changes may be cheaper written
      // again than jumped over.
      size_t rewrite = 0;
      Pen pen = pen_;
      bool known = penKnown_;
      for (int k = c + 1; k < next && rewrite < 64; ++k) {
        Pen p = penOf(now[k]);
        if (!known || !(p == pen)) rewrite += 6;  // about what a colour change costs
        pen = p;
        known = true;
        rewrite += glyphs_[now[k].ch].bytes.size();
      }
      if (rewrite <= moveBytes(r, next).size())
        for (int k = c + 1; k < next; ++k) put(now[k], r, k, colsAvailable, rowsAvailable);
    }
    c = next;
  }
}

void ScreenWriter::draw(const Screen& s, int rowsAvailable, int colsAvailable) {
  if (!valid_) {
    wholeRegion(rowsAvailable);
    resetPen();
    out_ += capClear_;
    row_ = col_ = 0;
    cursorKnown_ = !capClear_.empty();
  }
  // Only the rows the console changed since the last draw can differ from
  // what the terminal shows; moving rows as a block can pay only when
  // several changed (a typed letter or the clock changes one).
  constexpr uint32_t all = (1u << Screen::Rows) - 1;
  uint32_t rows = valid_ ? s.changedRows & all : all;
  moved_ = 0;
  if (valid_ && std::popcount(rows) >= 3)
    for (int i = 0; i < 4 && scrollOnce(s, rows | moved_, rowsAvailable, colsAvailable); ++i) {
    }
  rows |= moved_;
  for (int r = 0; r < Screen::Rows; ++r)
    if (rows >> r & 1) drawRow(s, r, rowsAvailable, colsAvailable);
  valid_ = true;

  bool visible = s.cursorVisible;
  if (visible) {
    int row = s.cursorRow < 1 ? 1 : (s.cursorRow > Screen::Rows ? Screen::Rows : s.cursorRow);
    int col = s.cursorCol < 1 ? 1 : (s.cursorCol > Screen::Cols ? Screen::Cols : s.cursorCol);
    moveTo(row - 1, col - 1);
  }
  showCursor(visible);
  // Scan lines 4..7 of an 8-line cell (or more) are the insert block, 5..6
  // and other thin ones the overwrite underline.
  int height = s.shapeEnd - s.shapeStart + 1;
  setShape(s.shapeStart > s.shapeEnd || height >= 3 ? ShapeBlock : ShapeUnderline);
}

void ScreenWriter::drawTooSmall(int rowsAvailable, int colsAvailable) {
  invalidate();
  wholeRegion(rowsAvailable);
  resetPen();
  out_ += capClear_;
  const char* message[] = {"Quilpen needs a terminal of at least 80 columns and 25 rows.",
                           "Please make this window larger.", nullptr};
  int row = 0;
  for (int i = 0; message[i] && row < rowsAvailable; ++i) {
    std::string text = message[i];
    // Wrapped at blanks so that it reads whole in a very narrow window.
    while (!text.empty() && row < rowsAvailable) {
      size_t take = text.size();
      if (static_cast<int>(take) > colsAvailable) {
        take = static_cast<size_t>(colsAvailable);
        while (take > 0 && text[take] != ' ') --take;
        if (take == 0) take = static_cast<size_t>(colsAvailable);
      }
      out_ += cachedParam(capCup_, row++, 0);
      out_ += text.substr(0, take);
      text.erase(0, take);
      while (!text.empty() && text[0] == ' ') text.erase(0, 1);
    }
    ++row;
  }
  cursorKnown_ = false;
  showCursor(false);
}

void ScreenWriter::showCursor(bool visible) {
  int v = visible ? 1 : 0;
  if (v == cursorVisible_) return;
  out_ += visible ? capCnorm_ : capCivis_;
  cursorVisible_ = v;
  shape_ = ShapeUnknown;  // some terminals (the Linux console) reset the shape with it
}

namespace {

// The shape as terminals without a description's string for it take it.
// Out of line, with the rest of what few terminals need, so that it stays
// off the pages a session touches.
[[gnu::noinline]] std::string shapeWithoutCapability(int n, bool block, bool linuxConsole) {
  if (linuxConsole) {
    // The Linux console has its own: 0 default, 2 underline, 6 block.
    return std::string("\033[?") + (n == 0 ? "0" : block ? "6" : "2") + "c";
  }
  return "\033[" + std::to_string(n) + " q";
}

}  // namespace

std::string ScreenWriter::shapeBytes(Shape shape) const {
  int n = shape == ShapeUnknown ? 0 : static_cast<int>(shape);
  if (!linuxConsole_ && !capShape_.empty()) return param(capShape_, n);
  return shapeWithoutCapability(n, n == ShapeBlock, linuxConsole_);
}

void ScreenWriter::setShape(Shape shape) {
  if (shape == shape_) return;
  shape_ = shape;
  out_ += shapeBytes(shape);
}

void ScreenWriter::leave() {
  wholeRegion(regionRows_);
  resetPen();
  out_ += capCnorm_;
  out_ += shapeBytes(ShapeDefault);
  invalidate();
}

std::string ScreenWriter::restoreBytes() const {
  std::string out = capSgr0_;
  out += capRmacs_;
  out += capability("rmkx");
  out += capRmcup_;
  out += capCnorm_;
  out += shapeBytes(ShapeDefault);
  return out;
}

std::string ScreenWriter::plainText(const Screen& s, int lastRow) const {
  std::string text;
  for (int r = 0; r < lastRow && r < Screen::Rows; ++r) {
    std::string line;
    size_t keep = 0;
    for (int c = 0; c < Screen::Cols; ++c) {
      const Glyphs::Glyph& g = glyphs_[s.cells[r][c].ch];
      line += g.lineDrawing ? std::string_view("+") : std::string_view(g.bytes);
      if (s.cells[r][c].ch != U' ' && s.cells[r][c].ch != 0 && s.cells[r][c].ch != 0xA0) keep = line.size();
    }
    line.resize(keep);
    text += line + "\r\n";
  }
  return text;
}

size_t ScreenWriter::flush() {
  size_t n = out_.size();
  // A terminal that does not read must not keep us from a stop that was
  // asked for: the program ends, the screen no longer matters. A terminal
  // that is gone is noticed by the key reader.
  (void)posix::writeAll(STDOUT_FILENO, out_, signals::stopRequested);
  out_.clear();
  return n;
}

}  // namespace qp
