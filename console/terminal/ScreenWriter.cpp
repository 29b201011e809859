#include "console/terminal/ScreenWriter.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qp {

namespace {
// PC colour number -> terminal colour number.
constexpr int kTerminalColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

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
  const char* s = tigetstr(const_cast<char*>(name));
  if (!s || s == reinterpret_cast<const char*>(-1)) return {};
  return unpadded(s);
}

bool flag(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

std::string param(const std::string& cap, int a, int b = 0) {
  if (cap.empty()) return {};
  return unpadded(tiparm(cap.c_str(), a, b));
}
}  // namespace

void ScreenWriter::setUp(bool utf8) {
  glyphs_.setUp(utf8);
  capCup_ = capability("cup");
  capSgr0_ = capability("sgr0");
  capBold_ = capability("bold");
  capRev_ = capability("rev");
  capSetaf_ = capability("setaf");
  capSetab_ = capability("setab");
  capSmacs_ = capability("smacs");
  capRmacs_ = capability("rmacs");
  capClear_ = capability("clear");
  capCivis_ = capability("civis");
  capCnorm_ = capability("cnorm");
  capCub1_ = capability("cub1");
  capCr_ = capability("cr");
  capShape_ = capability("Ss");
  capRmcup_ = capability("rmcup");
  if (capCr_.empty()) capCr_ = "\r";
  autoMargin_ = flag("am");
  wrapGlitch_ = flag("xenl");
  moveInColour_ = flag("msgr");
  const char* term = std::getenv("TERM");
  linuxConsole_ = term && std::strncmp(term, "linux", 5) == 0;

  int colours = tigetnum(const_cast<char*>("colors"));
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

void ScreenWriter::setPen(const Pen& p) {
  if (penKnown_ && p == pen_) return;
  // Bold and reverse can only be taken back all at once, colours with them.
  if (!penKnown_ || (pen_.bold && !p.bold) || (pen_.reverse && !p.reverse)) resetPen();
  if (p.bold && !pen_.bold) out_ += capBold_;
  if (p.reverse && !pen_.reverse) out_ += capRev_;
  if (p.fg != pen_.fg && p.fg >= 0) out_ += param(capSetaf_, p.fg);
  if (p.bg != pen_.bg && p.bg >= 0) out_ += param(capSetab_, p.bg);
  if (p.lineDrawing != pen_.lineDrawing) out_ += p.lineDrawing ? capSmacs_ : capRmacs_;
  pen_ = p;
}

void ScreenWriter::moveTo(int row, int col) {
  if (cursorKnown_ && row == row_) {
    if (col == col_) return;
    if (col == col_ - 1 && !capCub1_.empty()) {
      out_ += capCub1_;
      col_ = col;
      return;
    }
    if (col == 0) {
      out_ += capCr_;
      col_ = 0;
      return;
    }
  }
  if (!moveInColour_ && penKnown_ && !(pen_ == Pen{})) resetPen();
  out_ += param(capCup_, row, col);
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

void ScreenWriter::draw(const Screen& s, int rowsAvailable, int colsAvailable) {
  if (!valid_) {
    resetPen();
    out_ += capClear_;
    row_ = col_ = 0;
    cursorKnown_ = !capClear_.empty();
  }
  for (int r = 0; r < Screen::Rows; ++r) {
    auto changed = [&](int c) { return !valid_ || !(s.cells[r][c] == shadow_.cells[r][c]); };
    for (int c = 0; c < Screen::Cols;) {
      if (!changed(c)) {
        ++c;
        continue;
      }
      // A run of changes; a gap of a few unchanged cells is cheaper written
      // again than jumped over.
      int end = c + 1;
      for (int k = end; k < Screen::Cols && k < end + 4; ++k)
        if (changed(k)) end = k + 1;
      for (int k = c; k < end; ++k) {
        put(s.cells[r][k], r, k, colsAvailable, rowsAvailable);
        shadow_.cells[r][k] = s.cells[r][k];
      }
      c = end;
    }
  }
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
      out_ += param(capCup_, row++, 0);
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

std::string ScreenWriter::shapeBytes(Shape shape) const {
  int n = shape == ShapeUnknown ? 0 : static_cast<int>(shape);
  if (linuxConsole_) {
    // The Linux console has its own: 0 default, 2 underline, 6 block.
    return std::string("\033[?") + (n == 0 ? "0" : n == ShapeBlock ? "6" : "2") + "c";
  }
  if (!capShape_.empty()) return param(capShape_, n);
  return "\033[" + std::to_string(n) + " q";
}

void ScreenWriter::setShape(Shape shape) {
  if (shape == shape_) return;
  shape_ = shape;
  out_ += shapeBytes(shape);
}

void ScreenWriter::leave() {
  resetPen();
  out_ += capCnorm_;
  out_ += shapeBytes(ShapeDefault);
  invalidate();
}

std::string ScreenWriter::restoreBytes() const {
  return capSgr0_ + capRmacs_ + capability("rmkx") + capRmcup_ + capCnorm_ + shapeBytes(ShapeDefault);
}

std::string ScreenWriter::plainText(const Screen& s, int lastRow) const {
  std::string text;
  for (int r = 0; r < lastRow && r < Screen::Rows; ++r) {
    std::string line;
    size_t keep = 0;
    for (int c = 0; c < Screen::Cols; ++c) {
      const Glyphs::Glyph& g = glyphs_[s.cells[r][c].ch];
      line += g.lineDrawing ? std::string("+") : g.bytes;
      if (s.cells[r][c].ch != ' ' && s.cells[r][c].ch != 0 && s.cells[r][c].ch != 255) keep = line.size();
    }
    line.resize(keep);
    text += line + "\r\n";
  }
  return text;
}

size_t ScreenWriter::flush() {
  size_t n = out_.size();
  const char* p = out_.data();
  size_t left = n;
  while (left > 0) {
    ssize_t w = ::write(STDOUT_FILENO, p, left);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;  // the terminal is gone; the reader notices
    p += w;
    left -= static_cast<size_t>(w);
  }
  out_.clear();
  return n;
}

}  // namespace qp
