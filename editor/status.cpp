// The status keys that borrow row 25 (line and page counts, the clock, the
// word count) and the trip out to the command interpreter.
#include <optional>
#include <string>

#include "console/Shorten.h"
#include "console/Utf8.h"
#include "editor/Editor.h"

namespace qp {

namespace {

// "On line n of 392 lines in NAME         No more lines may be entered." has
// room for a name of 14 characters. A longer name first takes blanks out of
// the gap (two stay); a name that still does not fit keeps its end, where
// the file's own name stands, behind "...". So the message always fits on
// row 25 and never starts a new row there (which would land on row 24).
void writeBeyondLimit(Program& p) {
  Console& con = p.con;
  const std::string number = " " + std::to_string(p.currentLine) + " ";
  const std::string lead = "On line" + number + "of 392 lines in ";
  const std::string notice = "No more lines may be entered.";
  std::u32string name = p.fileName;
  const int room = 80 - static_cast<int>(lead.size() + notice.size());  // name plus gap
  name = shortened(name, static_cast<size_t>(room - 2));
  const int gap = std::min(9, room - static_cast<int>(name.size()));
  con.write("On line");
  con.writeNumber(p.currentLine);
  con.write("of 392 lines in ");
  con.write(name);
  con.write(std::string(static_cast<size_t>(gap), ' ') + notice);
}

}  // namespace

void showLineInfo(Program& p) {
  Console& con = p.con;
  p.currentLine = lineOnRow(p, p.cursorRow);
  const int row = p.cursorRow, col = p.cursorCol;
  // Row 25 is written with the viewport left on the text rows (the text
  // never reaches column 80, so nothing scrolls).
  con.locate(25, 1, false);
  con.write(p.blankLine);
  con.setColour(colour::Heading);
  con.locate(25, 1, false);
  // The key that ends the notice (or its tones), a paste too, is the
  // editor's next.
  std::optional<Console::PasteReader> pastes(std::in_place, con);
  if (p.currentLine <= MaxLines) {
    con.write("     Editing line");
    con.writeNumber(p.currentLine);
    con.write("of a total of");
    con.writeNumber(p.lineCount);
    con.write("lines.  There are");
    const int wholePages = p.lineCount / LinesPerPage;
    con.writeNumber(wholePages);
    con.write("complete pages.   ");
  } else {
    writeBeyondLimit(p);
    lineLimitTones(p);
  }
  con.wait(3);
  pastes.reset();
  closeMessageRow(p, RowBlank::InTextColour);
  setLineLength(p, p.currentLine, p.lineLength.at(p.currentLine));
  p.cursorRow = row;
  p.cursorCol = col;
  con.locate(p.cursorRow, p.cursorCol, true);
  p.currentLine = lineOnRow(p, p.cursorRow);
}

void showClock(Program& p) {
  Console& con = p.con;
  openMessageRow(p, colour::Notice);
  con.locate(25, 19, false);
  con.write("The Time is ");
  con.write(con.time());
  con.write(" and the Date is ");
  con.write(con.date());
  {
    Console::PasteReader pastes(con);
    con.wait(3);
  }
  // The legend covers columns 3 to 78 and so the whole time and date.
  closeMessageRow(p, RowBlank::None);
  con.locate(p.cursorRow, p.cursorCol, true);
}

WordCount countWords(const Program& p) {
  WordCount n;
  for (int i = 1; i <= std::min(p.lineCount, LineSlots); ++i) {
    const Line& line = p.lines.at(i);
    if (!line.empty()) n.lines = i;  // trailing empty lines are no lines of the text
    line.visit([&n](auto chars) {
      bool inWord = false;
      size_t length = 0;  // without the trailing blanks
      for (size_t k = 0; k < chars.size(); ++k) {
        const auto c = static_cast<char32_t>(chars[k]);
        const bool blank = c == U' ' || (c >= U'\t' && c <= U'\r');
        if (!blank) {
          if (!inWord) ++n.words;
          length = k + 1;
        }
        inWord = !blank;
      }
      n.characters += static_cast<long>(length);
    });
  }
  return n;
}

void showWordCount(Program& p) {
  const WordCount n = countWords(p);
  std::string text = "    The document holds " + std::to_string(n.words) + " words and " +
                     std::to_string(n.characters) + " characters in " + std::to_string(n.lines) + " lines.";
  text.resize(78, ' ');
  // Ended as Alt+C's notice ends: 3 seconds, or a key that is then read as
  // the next key.
  showNotice(p, fromUtf8(text), 3);
}

void shellOut(Program& p) {
  Console& con = p.con;
  con.resetViewport();
  con.clear();
  con.setColour(colour::Heading);
  con.locate(2, 1);
  con.write("                    Type EXIT and <ENTER> to Return to Quilpen.                ");
  con.shell();
  con.setColour(colour::Text);
  redrawScreen(p);
  // Column 1 for now: the next key cycle shows the cursor and moves it to
  // the left margin.
  con.locate(p.shellRow);
}

}  // namespace qp
