// A paste: its text goes in at the cursor as insert-mode typing would put
// it, whatever the mode, and as one change drawn once at its end.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "console/Cp437.h"
#include "editor/Editor.h"
#include "editor/lineBreak.h"

namespace qp {

namespace {

constexpr char32_t LineEnd = U'\n';

// The paste's characters as typing takes them: each line end (CR LF, LF or
// CR) one LineEnd, a tab the four blanks of the Tab key, the other control
// codes left out, and characters the file cannot hold set aside (counted,
// the first kept for the note).
struct Typed {
  std::u32string text;
  char32_t firstRefused = 0;
  long refused = 0;
};

Typed typedFrom(const Program& p, std::u32string_view pasted) {
  const bool cp437 = p.fileForm.encoding == FileForm::Encoding::Cp437;
  Typed out;
  out.text.reserve(pasted.size());
  for (size_t i = 0; i < pasted.size(); ++i) {
    char32_t c = pasted[i];
    if (c == U'\r' || c == U'\n') {
      if (c == U'\r' && i + 1 < pasted.size() && pasted[i + 1] == U'\n') ++i;
      out.text += LineEnd;
    } else if (c == U'\t') {
      out.text.append(4, U' ');
    } else if (c < 32 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
      // a control code: nothing typed
    } else if (!canStore(p.fileForm, c)) {
      if (out.refused++ == 0) out.firstRefused = c;
    } else {
      // In a code page 437 document a character is the PC's own, as typed.
      out.text += cp437 ? cp437Char(static_cast<uint8_t>(unicodeToCp437(c))) : c;
    }
  }
  return out;
}

// The lines that take the place of the cursor's line: its text before the
// cursor, the paste typed after it (a line end ending the line, a line that
// passes the right margin wrapped as typing wraps it), and the rest of the
// line after that. At most `room` lines: what of the paste would need more
// is not put in, and the rest of the line then runs on past the margin.
struct Block {
  std::vector<std::u32string> lines;
  int cursorLine = 0;  // index in lines of the line the cursor ends on
  int cursorPos = 1;   // its text position there, just after the paste
  bool cut = false;    // part of the paste did not fit in the lines left
};

Block blockOf(std::u32string head, std::u32string_view typed, std::u32string_view rest, int L, int R,
              int room) {
  const size_t width = static_cast<size_t>(R - L) + 1;
  Block b;
  std::u32string line = std::move(head);
  auto full = [&] { return static_cast<int>(b.lines.size()) + 1 >= room; };
  auto wrap = [&] {
    Wrapped w = wrapText(line, L, R);
    const size_t moved = line.size() - w.tail.size();  // the head and the blanks dropped at the break
    if (b.cursorLine == static_cast<int>(b.lines.size()) &&
        static_cast<size_t>(b.cursorPos) > w.head.size() + 1) {
      ++b.cursorLine;
      b.cursorPos = static_cast<size_t>(b.cursorPos - 1) >= moved ? b.cursorPos - static_cast<int>(moved) : 1;
    }
    b.lines.push_back(std::move(w.head));
    line = std::move(w.tail);
  };
  for (char32_t c : typed) {
    if (c == LineEnd) {
      if (full()) {
        b.cut = true;
        break;
      }
      b.lines.push_back(std::move(line));
      line.clear();
      continue;
    }
    if (line.size() >= width && full()) {  // it would wrap, and no line is left for that
      b.cut = true;
      break;
    }
    line += c;
    if (line.size() > width) wrap();
  }
  b.cursorLine = static_cast<int>(b.lines.size());
  b.cursorPos = static_cast<int>(line.size()) + 1;
  // The rest of the line follows as if typed too; its blanks alone open no line.
  for (char32_t c : rest) {
    line += c;
    if (c != U' ' && line.size() > width && !full()) wrap();
  }
  b.lines.push_back(std::move(line));
  return b;
}

// One note for every character left out: the first, and how many.
void showRefused(Program& p, char32_t first, long count) {
  if (count == 1) {
    showCannotStore(p, first);
    return;
  }
  Console& con = p.con;
  const int row = con.cursorRow(), col = con.cursorColumn();
  char code[48];
  std::snprintf(code, sizeof code, " (U+%04X) first,", static_cast<unsigned>(first));
  const std::u32string text = U"    " + fromUtf8(std::to_string(count)) + U" characters, " +
                              std::u32string(1, first) + fromUtf8(code) + U" cannot be kept in a " +
                              fromUtf8(encodingName(p.fileForm)) + U" file.";
  writeNoticeRow(p, text);
  {
    Console::PasteReader pastes(con);  // a paste that ends it is pasted next
    lineLimitTones(p);
    con.wait(2);
  }
  closeMessageRow(p, RowBlank::InLegendColour, true);
  con.locate(std::clamp(row, EditTop, EditBottom), col);
}

}  // namespace

void pasteText(Program& p, std::u32string_view pasted) {
  Console& con = p.con;
  const Typed typed = typedFrom(p, pasted);
  if (!typed.text.empty()) {
    const int L = p.leftMargin, R = p.rightMargin;
    const int c = std::max(1, p.currentLine), r = std::clamp(p.cursorRow, EditTop, EditBottom);
    const size_t pos = static_cast<size_t>(std::max(1, textPos(p, p.cursorCol)));
    std::u32string line = p.lines.at(c).str();
    // Past the end of the line blanks fill the gap, as typing fills it.
    if (line.size() < pos - 1) line.resize(pos - 1, U' ');
    const std::u32string rest = line.substr(pos - 1);
    line.resize(pos - 1);
    const int room = MaxLines - (std::max(p.lineCount, c) - 1);
    Block b = blockOf(std::move(line), typed.text, rest, L, R, room);

    const int added = static_cast<int>(b.lines.size()) - 1;
    openLinesBelow(p, c, added);
    for (int k = 0; k <= added; ++k) {
      p.lines.set(c + k, b.lines[static_cast<size_t>(k)]);
      refreshLine(p, c + k);
    }
    p.lineCount = std::max(p.lineCount, c) + added;
    int row = r + b.cursorLine;
    if (row > EditBottom) {
      p.topLine += row - EditBottom;
      row = EditBottom;
    }
    const int col = std::min(L + b.cursorPos - 1, 80);
    redrawScreen(p);
    refreshAllLines(p);
    con.locate(row, col, true);
    settlePosition(p, row, col);
    if (b.cut) showLineLimit(p);
  }
  if (typed.refused > 0) showRefused(p, typed.firstRefused, typed.refused);
}

}  // namespace qp
