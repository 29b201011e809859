// The edit screen: the ruler with its margin markers on row 1, the text rows
// 2 to 24, the key legend on row 25, and the notices that borrow row 25.
#include <algorithm>
#include <array>

#include "console/Cp437.h"
#include "console/Shorten.h"
#include "editor/Editor.h"

namespace qp {

void drawRuler(Program& p) {
  Console& con = p.con;
  const int L = p.leftMargin, R = p.rightMargin;
  con.setColour(colour::Legend);
  con.locate(1, 1, false);
  con.write(p.rulerLine);
  con.setColour(colour::Error);
  con.locate(1, 1);
  con.write(std::u32string(static_cast<size_t>(std::max(L - 1, 0)), U'─') + U"L");
  // A right margin beyond the screen cannot be placed: the locate fails with
  // "Illegal function call" and the error trap brings the margin back to 77.
  con.locate(1, R);
  con.write(U"R" + std::u32string(static_cast<size_t>(std::max(80 - R, 0)), U'─'));
  con.setColour(colour::Text);
}

void drawKeyLegend(Program& p) {
  Console& con = p.con;
  con.setColour(colour::Legend);
  con.locate(25, 1, false);
  con.write(p.blankLine);
  con.locate(25, 3, false);
  con.write(p.keyLine);
  con.setColour(colour::Text);
}

// Writes a line's text on its row from column L. A text longer than the room
// to column 80 (only a loaded file can hold one) shows as far as it goes, so
// it never spills onto the next row or scrolls the text area.
void drawTextRow(Program& p, int row, std::u32string_view text) {
  Console& con = p.con;
  con.locate(row, p.leftMargin);
  con.write(text.substr(0, static_cast<size_t>(81 - p.leftMargin)));
}

void drawTextRow(Program& p, int row, const Line& text) {
  // No more than a row's worth of the line is widened, on the stack.
  std::array<char32_t, 80> shown;
  const size_t n = std::min(text.size(), static_cast<size_t>(81 - p.leftMargin));
  if (n > shown.size()) {
    drawTextRow(p, row, text.str());
    return;
  }
  text.visit([&](auto chars) { std::copy_n(chars.begin(), n, shown.begin()); });
  drawTextRow(p, row, std::u32string_view(shown.data(), n));
}

void blankRow(Program& p, int row) {
  p.con.locate(row, 1);
  p.con.write(p.blankLine);
}

void writeClipped(Program& p, int row, int col, const std::u32string& text) {
  p.con.locate(row, col);
  const size_t room = static_cast<size_t>(std::max(0, 81 - col));
  p.con.write(text.size() > room ? std::u32string_view(text).substr(0, room) : std::u32string_view(text));
}

void redrawScreen(Program& p) {
  Console& con = p.con;
  con.setViewport(EditTop, EditBottom);
  // Text rows are white whatever colour the caller left current.
  con.setColour(colour::Text);
  con.clear();
  int i = p.topLine < 1 ? 1 : p.topLine;
  for (int r = EditTop; r <= EditBottom; ++r, ++i)
    if (i <= LineSlots) drawTextRow(p, r, p.lines.at(i));
  con.setViewport(25, 25);
  con.setColour(colour::Legend);
  con.locate(25, 3);
  con.write(p.keyLine);
  con.setViewport(1, 1);
  drawRuler(p);
  con.setColour(colour::Text);
  con.setViewport(EditTop, EditBottom);
}

void openMessageRow(Program& p, int colour) {
  Console& con = p.con;
  con.setViewport(25, 25);
  con.locate(25, 1, false);
  con.write(p.blankLine);
  con.setColour(colour);
  con.locate(25, 1);
}

void closeMessageRow(Program& p, RowBlank blank, bool cursorVisible, int legendColumn) {
  Console& con = p.con;
  if (blank != RowBlank::None) {
    if (blank == RowBlank::InLegendColour) con.setColour(colour::Legend);
    if (blank == RowBlank::InTextColour) con.setColour(colour::Text);
    con.locate(25, 1, false);
    con.write(p.blankLine);
  }
  con.setColour(colour::Legend);
  con.locate(25, legendColumn, cursorVisible);
  con.write(p.keyLine);
  con.setColour(colour::Text);
  con.setViewport(EditTop, EditBottom);
}

void writeNoticeRow(Program& p, std::u32string_view text) {
  openMessageRow(p, colour::Notice);
  p.con.write(text);
}

void showNotice(Program& p, std::u32string_view text, int seconds, ReadNext next) {
  Console& con = p.con;
  writeNoticeRow(p, text);
  std::optional<Console::PasteReader> pastes;
  if (next == ReadNext::Editor) pastes.emplace(con);
  con.wait(seconds);
  pastes.reset();
  closeMessageRow(p);
  con.locate(p.cursorRow, p.cursorCol, true);
}

bool askOnMessageRow(Program& p, std::u32string_view question, bool beforeDocument) {
  Console& con = p.con;
  openMessageRow(p, colour::Heading);
  con.write(question);
  std::optional<Console::TrapsOff> trapsOff;
  if (beforeDocument) trapsOff.emplace(con);
  auto answer = [&con, &p] {
    for (;;) {
      std::optional<Key> k = con.poll();
      if (k && k->functionKey() > 0) {
        lineLimitTones(p);
        continue;
      }
      if (!k || k->extended()) continue;
      switch (k->code) {
        case U'y':
        case U'Y': return true;
        case U'n':
        case U'N':
        case ctrl::Esc: return false;
        default: break;
      }
    }
  };
  const bool yes = answer();
  trapsOff.reset();
  closeMessageRow(p);
  return yes;
}

void keepNote(Program& p, std::string_view note) {
  size_t from = 0;
  while (from < note.size()) {
    size_t end = note.find('\n', from);
    if (end == std::string_view::npos) end = note.size();
    if (end > from) p.notes.push_back(fromUtf8(note.substr(from, end - from)));
    from = end + 1;
  }
}

void showKeptNotes(Program& p) {
  Console& con = p.con;
  while (!p.notes.empty()) {
    const std::u32string text = fitNote(p.notes.front());
    p.notes.pop_front();
    writeNoticeRow(p, text);
    {
      Console::PasteReader pastes(con);  // a paste that ends it is the editor's next key
      con.waitOnMessage(4);
    }
    closeMessageRow(p);
    con.locate(p.cursorRow, p.cursorCol, true);
  }
}

std::u32string fitNote(std::u32string_view note, size_t width) {
  if (note.size() <= width) return std::u32string(note);
  const std::u32string_view dots = U"...";
  // The path is the first word that starts with / or ~.
  size_t start = 0;
  while (start < note.size() &&
         !((note[start] == U'/' || note[start] == U'~') && (start == 0 || note[start - 1] == U' ')))
    ++start;
  const size_t end = std::min(note.find(U' ', start), note.size());
  const size_t over = note.size() - width + dots.size();  // characters to take out
  if (start < note.size() && end - start >= over + 2) {
    // A third of what is kept of the path before the dots, the rest (the
    // file's name) after them.
    const size_t kept = end - start - over;
    const size_t head = std::max<size_t>(1, kept / 3);
    return std::u32string(note.substr(0, start + head)) + std::u32string(dots) +
           std::u32string(note.substr(start + head + over));
  }
  return shortened(note, width, CutAt::End);
}

void showInsertCursor(Program& p) { p.con.setCursorShape(CursorShape::Insert); }

}  // namespace qp
