// The console's screen: text mode, colours, the cursor, writing with the
// pending wrap and the fitting rule, numbers, clearing and the viewport.
#include <algorithm>
#include <cstdio>

#include "console/Console.h"
#include "console/Cp437.h"
#include "console/Rounding.h"

namespace qp {

// ---------------------------------------------------------------- screen --

void Console::textMode() {
  viewTop_ = 1;
  viewBottom_ = Rows;
  for (auto& r : screen_.cells)
    std::fill(std::begin(r), std::end(r), Cell{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)});
  screen_.changedRows = (1u << Rows) - 1;
  row_ = col_ = 1;
  pendingWrap_ = false;
  stepBoundary();
}

void Console::setColour(int fg, std::optional<int> bg) {
  if (fg < 0 || fg > 31 || (bg && (*bg < 0 || *bg > 15))) {
    raise(err::IllegalFunction);
  } else {
    fg_ = fg & 15;
    if (bg) bg_ = *bg & 7;
  }
  stepBoundary();
}

void Console::locate(std::optional<int> row, std::optional<int> col, std::optional<bool> visible,
                     std::optional<int> start, std::optional<int> end) {
  for (;;) {
    bool ok = true;
    if (row && !((*row >= viewTop_ && *row <= viewBottom_) || *row == Rows)) ok = false;
    if (col && (*col < 1 || *col > Cols)) ok = false;
    if ((start && (*start < 0 || *start > 31)) || (end && (*end < 0 || *end > 31))) ok = false;
    if (ok) break;
    if (raise(err::IllegalFunction) == ErrorAction::Continue) {
      stepBoundary();
      return;
    }
  }
  if (row) row_ = *row;
  if (col) {
    col_ = *col;
    pendingWrap_ = false;
  }
  if (visible) screen_.cursorVisible = *visible;
  if (start) screen_.shapeStart = *start;
  if (end) screen_.shapeEnd = *end;
  stepBoundary();
}

void Console::scrollUp() {
  for (int r = viewTop_; r < viewBottom_; ++r) std::copy_n(&screen_.at(r + 1, 1), Cols, &screen_.at(r, 1));
  const Cell blank{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
  std::fill_n(&screen_.at(viewBottom_, 1), Cols, blank);
}

void Console::lineEnd() {
  pendingWrap_ = false;
  col_ = 1;
  if (row_ == viewBottom_) {
    scrollUp();
  } else if (row_ > viewBottom_ || row_ < viewTop_) {
    // Row 25 outside the viewport: the next line is the viewport's bottom row.
    // Nothing scrolls, so no row of the viewport moves under the user.
    row_ = viewBottom_;
  } else {
    ++row_;
  }
}

void Console::putChar(char32_t c) {
  if (pendingWrap_) lineEnd();
  screen_.at(row_, col_) = Cell{shownAs(c), static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
  if (col_ == Cols) pendingWrap_ = true;
  else ++col_;
}

void Console::fit(size_t n) {
  if (pendingWrap_ || col_ == 1) return;
  if (n > static_cast<size_t>(Cols) - static_cast<size_t>(col_) + 1) lineEnd();
}

void Console::writeRaw(std::u32string_view text, Ending ending) {
  fit(text.size());
  // As putChar does character by character, a row's worth at a time: the
  // editor writes whole rows of text.
  const Cell colours{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
  for (size_t i = 0; i < text.size();) {
    if (pendingWrap_) lineEnd();
    const size_t n = std::min(text.size() - i, static_cast<size_t>(Cols - col_ + 1));
    Cell* cells = &screen_.at(row_, col_);
    for (size_t k = 0; k < n; ++k) {
      Cell cell = colours;
      cell.ch = shownAs(text[i + k]);
      cells[k] = cell;
    }
    i += n;
    col_ += static_cast<int>(n);
    if (col_ > Cols) {  // the last column was written: the cursor stays there, a wrap pending
      col_ = Cols;
      pendingWrap_ = true;
    }
  }
  switch (ending) {
    case Ending::None: break;
    case Ending::LineEnd: lineEnd(); break;
    case Ending::Zone: {
      int c = pendingWrap_ ? Cols + 1 : col_;
      int zone = 1;
      while (zone < c) zone += 14;
      if (zone > Cols - 14 + 1) {  // no whole zone left on this row
        lineEnd();
      } else {
        while (col_ < zone) putChar(' ');
      }
      break;
    }
  }
}

void Console::write(std::u32string_view text, Ending ending) {
  writeRaw(text, ending);
  stepBoundary();
}

void Console::write(std::string_view text, Ending ending) {
  writeRaw(fromUtf8(text), ending);
  stepBoundary();
}

std::string Console::formatNumber(double v) const {
  char buf[40];
  double a = v < 0 ? -v : v;
  if (a < 1e7 && a == static_cast<double>(static_cast<long long>(a)))
    std::snprintf(buf, sizeof buf, "%.0f", a);
  else std::snprintf(buf, sizeof buf, "%.7G", a);
  return std::string(v < 0 ? "-" : " ") + buf + " ";
}

void Console::setCursorShape(CursorShape shape, std::optional<bool> visible) {
  if (shape == CursorShape::Insert) locate(std::nullopt, std::nullopt, visible, 4, 7);
  else locate(std::nullopt, std::nullopt, visible, 5, 6);
}

void Console::writeNumber(double value, Ending ending) {
  writeRaw(fromUtf8(formatNumber(value)), ending);
  stepBoundary();
}

void Console::writeFormatted(double value) {
  double r = roundHalfAway(value);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.0f", r);
  std::string s = buf;
  if (s == "-0") s = "0";
  if (s.size() < 2) s.insert(0, 2 - s.size(), ' ');
  else if (s.size() > 2) s.insert(0, "%");
  writeRaw(fromUtf8(s), Ending::None);
  stepBoundary();
}

void Console::clear() {
  // One blank made once: a store to a cell could otherwise be taken to
  // change the colours, and each cell would read them again.
  const Cell blank{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
  for (int r = viewTop_; r <= viewBottom_; ++r) std::fill_n(&screen_.at(r, 1), Cols, blank);
  row_ = viewTop_;
  col_ = 1;
  pendingWrap_ = false;
  stepBoundary();
}

void Console::setViewport(int top, int bottom) {
  if (top < 1 || bottom > Rows || top > bottom) {
    raise(err::IllegalFunction);
  } else {
    viewTop_ = top;
    viewBottom_ = bottom;
    row_ = top;
    col_ = 1;
    pendingWrap_ = false;
  }
  stepBoundary();
}

void Console::resetViewport() { setViewport(1, Rows); }

int Console::cursorRow() const {
  if (!pendingWrap_) return row_;
  return row_ >= viewBottom_ ? viewBottom_ : row_ + 1;
}

int Console::cursorColumn() const { return pendingWrap_ ? 1 : col_; }

void Console::present() {
  screen_.cursorRow = row_;
  screen_.cursorCol = col_;
  backend_.present(screen_);
  screen_.changedRows = 0;
}

}  // namespace qp
