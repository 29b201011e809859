#pragma once
// Sends the screen model to the terminal: only the cells that changed since
// the last time, in the terminal's own terms (its terminfo strings).
//
// The colours stay set between updates, so that a changed character costs a
// cursor step and the character. Only the rows the console marks as changed
// are compared with what the terminal shows.
#include <array>
#include <cstdint>
#include <string>

#include "console/Backend.h"
#include "console/terminal/Glyphs.h"

namespace qp {

class ScreenWriter {
 public:
  // Reads the terminal's description; call once setupterm has loaded it.
  void setUp(bool utf8);
  // What the terminal shows is unknown (start, resize, back from the shell):
  // the next draw clears it and paints every cell.
  void invalidate();
  // Appends the bytes that bring the terminal from what it shows to `s`.
  // `rowsAvailable` x `colsAvailable` is the terminal's size (at least 25x80).
  void draw(const Screen& s, int rowsAvailable, int colsAvailable);
  // The terminal is smaller than the screen: say so instead.
  void drawTooSmall(int rowsAvailable, int colsAvailable);
  // Plain colours, the cursor shown in its usual shape: before the terminal
  // is handed back. Appended to the pending bytes.
  void leave();
  // What a crash handler writes to give the terminal back (no state needed),
  // the scrolling region aside.
  std::string restoreBytes() const;
  // Rows 1..`lastRow` of the screen as plain lines of text, without colours
  // and trailing blanks, for the terminal's normal screen.
  std::string plainText(const Screen& s, int lastRow) const;
  // Bytes of the caller's own (modes of the terminal) to go out with the next flush.
  void append(const std::string& bytes) { out_ += bytes; }
  // Writes the pending bytes; returns how many.
  size_t flush();
  size_t pending() const { return out_.size(); }

 private:
  enum Shape { ShapeUnknown = -1, ShapeDefault = 0, ShapeBlock = 2, ShapeUnderline = 4 };
  struct Pen {
    int fg = -1, bg = -1;  // terminal colour numbers; -1 the terminal's default
    bool bold = false, reverse = false, lineDrawing = false;
    bool operator==(const Pen&) const = default;
  };

  Pen penFor(const Cell& c, bool lineDrawing) const;
  Pen penOf(const Cell& c) const { return penFor(c, glyphs_[c.ch].lineDrawing); }
  std::string penBytes(const Pen& p) const;  // from the pen set now
  void setPen(const Pen& p);
  void resetPen();
  // The shortest bytes that take the cursor from where it is to (row, col).
  std::string moveBytes(int row, int col) const;
  std::string horizontalBytes(int row, int from, int to) const;
  std::string stepBytes(int row, int from, int to) const;
  std::string cachedParam(const std::string& cap, int a, int b = 0) const;
  void moveTo(int row, int col);
  void put(const Cell& c, int row, int col, int colsAvailable, int rowsAvailable);
  // Erasing (clearing to the end of a line, or the lines a scroll brings in)
  // leaves blanks in cell `c`'s colours.
  bool erasesAs(const Cell& c, int colsAvailable) const;
  // Rows that moved as a block since the last draw are moved on the
  // terminal; true when it did.
  bool scrollOnce(const Screen& s, uint32_t rows, int rowsAvailable, int colsAvailable);
  void scrollRegion(int top, int bottom, int by, const Cell& exposed, int rowsAvailable);
  // The scrolling region back to the whole terminal, where it is not.
  void wholeRegion(int rowsAvailable);
  // Whether a relative move between the two rows keeps clear of the margins
  // of the region set now (a move across one stops at it, or scrolls).
  bool clearOfRegion(int from, int to) const;
  void drawRow(const Screen& s, int r, int rowsAvailable, int colsAvailable);
  void showCursor(bool visible);
  void setShape(Shape shape);
  std::string shapeBytes(Shape shape) const;

  Glyphs glyphs_;
  int colourMode_ = 0;  // 0 none, 8 base colours + bold, 16 real bright colours
  bool autoMargin_ = true, wrapGlitch_ = true, moveInColour_ = true;
  bool linuxConsole_ = false;
  bool erasesInColour_ = false;  // bce: erased cells take the background colour set
  std::string capCsr_, capIl_, capIl1_, capDl_, capDl1_, capRi_, capRin_, capInd_, capIndn_, capEl_, capHpa_,
      capVpa_, capCuf_, capCuf1_, capCub_, capCud_, capCud1_, capCuu_, capCuu1_, capHt_;
  // The strings formatted last, each in the slot its key hashes to: a few
  // kilobytes however many cells the cursor visits.
  struct CachedParam {
    uint64_t key = ~uint64_t{0};
    std::string bytes;
  };
  static constexpr int ParamSlots = 128;
  mutable std::array<CachedParam, ParamSlots> paramCache_{};
  int tabWidth_ = 0;  // where a tab goes: the next multiple of this column; 0: tabs are not used
  std::string capCup_, capSgr0_, capBold_, capRev_, capSetaf_, capSetab_, capSmacs_, capRmacs_, capClear_,
      capCivis_, capCnorm_, capCub1_, capCr_, capShape_, capRmcup_;

  std::string out_;
  bool valid_ = false;  // shadow_ is what the terminal shows
  uint32_t moved_ = 0;  // rows a block move changed on the terminal this draw
  Screen shadow_;
  Pen pen_;
  bool penKnown_ = false;
  int row_ = 0, col_ = 0;  // where the terminal's cursor is (0-based)
  // The scrolling region the terminal has while it serves line insertions
  // and deletions (rows, 0-based); regionRows_ 0: the whole terminal.
  int regionTop_ = 0, regionBottom_ = 0, regionRows_ = 0;
  bool cursorKnown_ = false;
  int cursorVisible_ = -1;
  Shape shape_ = ShapeUnknown;
};

}  // namespace qp
