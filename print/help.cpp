// F1: the PROGRAM HELP screen, and the two-page User's Guide it prints.
// Both end by restarting the screen the activity code names, so the work F1
// interrupted is shown afresh rather than resumed in the middle.
#include <initializer_list>
#include <vector>

#include "console/Cp437.h"
#include "editor/Editor.h"
#include "print/Print.h"
#include "print/Printing.h"
#include "program/Flow.h"

namespace qp {

namespace {

// ------------------------------------------------------------ help screen --

// The paragraph of rows 4 to 14. Each row is one piece, padded to 80 or 79
// columns so that the next piece starts the next row; the last is the start
// of row 14, which the margins sentence completes.
const char* const HelpParagraph[] = {
    " Quilpen lets you compose a new document or edit an old one of up to seven",
    " pages of text.  When you print a file, DOUBLE SIZE prints up to 12¼ pages,",
    " DOUBLE SPACE up to 14 pages, and the other fonts up to seven pages.  Besides",
    " the quick keys shown at the foot of the editing screen, Page Up, Page Down,",
    " F3 (rename the file) and F8 (erase a line) work whenever they are needed.",
    " The Ctrl and Alt keys are described in the User's Guide, which you can print",
    " as the last lines of this screen tell.  After printing a file you can change",
    " the font while the screen shows \"Printing─want another copy?\": press N, then",
    " choose \"5. PRINT the File\" in the MISC MENU to make a new selection, or set",
    " it at the printer's own panel.  Margins can be changed with F4, anywhere from",
    " 3 to 77.",  // the start of row 14
};
// The count follows the table, so a row added there is drawn without further change. It also
// pushes the text below it down by a row, and the screen has only 25.
constexpr int ParagraphRows = sizeof HelpParagraph / sizeof HelpParagraph[0];

// Only the title on row 2 and the paragraph from row 4 are placed. Whatever follows starts where
// the write before it ended, so string lengths and line ends decide the rows, and a change in one
// shifts the text below it.
void drawHelp(Console& con) {
  con.setColour(colour::Heading);
  con.locate(2, 1, false);
  con.write("                                  PROGRAM HELP                                ",
            Ending::LineEnd);
  con.setColour(colour::Notice);
  con.locate(4, 1, false);
  for (int i = 0; i < ParagraphRows; ++i) {
    // The text is decoded before it is measured: ¼ and ─ take two and three bytes in UTF-8 but one
    // column on the screen, so padding the bytes would leave their rows short.
    std::u32string piece = fromUtf8(HelpParagraph[i]);
    // Pieces 0, 2, 4 and so on are brought to 80 columns, the odd ones to 79; a longer piece would
    // be cut. The last keeps its nine characters, so that the next write goes on in the same row.
    if (i + 1 < ParagraphRows) piece.resize(i % 2 == 0 ? 80 : 79, U' ');
    con.write(piece);
  }
  con.setColour(colour::Heading);
  con.write("  When editing it is better to set the margins before you begin.   ", Ending::LineEnd);
  con.write("      Centered margins are best for Pica, ALL Italics, and Double Space Pica.  ");
  con.write("           For 8.5 CPI (Characters Per Inch), set margins L=3 and R=64.        ");
  con.write("              For DOUBLE SIZE (5 CPI) type, set margins L=3 and R=37.          ");
  con.setColour(colour::Notice);
  // The sentence is split so that just the two brackets are bright. A colour holds until the next
  // setColour(), hence the return to Notice after each bracket.
  con.write("    To Italicize a word or phrase, type ");
  con.setColour(colour::Bright);
  con.write("[");
  con.setColour(colour::Notice);
  con.write(" to begin Italics and ");
  con.setColour(colour::Bright);
  con.write("]");
  con.setColour(colour::Notice);
  con.write(" to end Italics.", Ending::LineEnd);
  con.write(" Use BOTH brackets only twice on the same line. Brackets will not appear in the");
  con.write(" printout.  Note that Quilpen files are saved in plain text (ASCII) format.    ");
  con.setColour(colour::Heading);
  con.write("                 Print the two page User's Guide by pressing P.                 ");
  con.write("             To continue the program, press any NON-shifting key...             ");
}

// ---------------------------------------------------------- user's guide --

const char* const GuideIntroduction[] = {
    "  Quilpen is a word processor for a text terminal of 80 columns by 25 rows.",
    "  To start it, type  quilpen  at the shell prompt of a terminal window; on a",
    "  desktop, open a terminal first.  It holds seven pages of text, 392 lines.",
    "  When you get or name a file, type its name as the system spells it; for a",
    "  file on another drive type (drive):filename, for example A:LETTER.TXT.  The",
    "  drives A: to D: are folders set up for Quilpen; C: is the current folder.",
    "  The quick keys are shown on the bottom line of the screen.  F1 gives help,",
    "  and a key pressed there takes you back to your word processing.",
    "  Files are saved as plain text (ASCII), and only plain-text files can be",
    "  edited.  Each line holds at most 75 characters, spaces included.",
    "  Printed pages hold up to 56 lines of text, and you can have the pages",
    "  numbered.  With no printer set up, each print job is kept as a PDF file in",
    "  your data folder (~/.local/share/quilpen/printer).  After printing, answer",
    "  Y to \"want another copy.\" to print it again, or N to change the font:",
    "  choose \"5. PRINT the File\" in the MISC MENU, then a font in the PRINTER",
    "  MENU, or set one at the printer itself.  Fonts other than Pica and Italic",
    "  need their own margins, given on the help screen and below.  Margins are",
    "  changed with F4, between 3 and 77; the text then moves to the new margin",
    "  on the screen and on the printed page.  To print a word or phrase in",
    "  italics, type [ before it and ] after it.  Use the brackets at most twice",
    "  on a line, and always in pairs: [ then ].  The brackets never print, not",
    "  even with \"ALL text in ITALICS.\".",
    "",
    "                 You may hide your work immediately with F1.",
};

// A key name with its description, one string for each printed line; addEntries() puts the name
// before the first line only. Copying an entry copies a view of the list, not its strings, which
// works because the tables last as long as the program.
struct KeyEntry {
  const char* key;
  std::initializer_list<const char*> lines;  // the compiler lays them out: nothing is built at start-up
};

// Page 1: the editing keys.
const KeyEntry EditingKeys[] = {
    {"CURSOR", {"Travels the editing screen, from line 2 to 24."}},
    {"PAGE UP and PAGE DOWN", {"One screen back or forward."}},
    {"HOME", {"To the left margin."}},
    {"END", {"To the end of the line's text."}},
    {"BACKSPACE", {"Erases the character left of the cursor."}},
    {"DEL",
     {"Erases the character under the cursor or an empty line.",
      "With only blanks to its right, DEL joins the next lines",
      "on and breaks them again: this reformats a paragraph."}},
    {"INS", {"Switches between overwrite and insert (thick cursor)."}},
    {"TAB", {"To the next tab stop, every four columns from L."}},
    {"INS/TAB", {"In insert mode TAB puts four blanks in at the cursor."}},
    {"SPACE",
     {"Types a blank over the character under the cursor;",
      "typing past the right margin wraps the last word."}},
    {"INS/SPACE", {"In insert mode SPACE pushes the rest of the line on."}},
    {"<ENTER>",
     {"At the left margin: opens an empty line above.", "At the end of a line: opens a new line below.",
      "Within a line: splits the line at the cursor."}},
    {"CTRL + HOME", {"To the first screen of the document."}},
    {"CTRL + END", {"To the last screen of the document."}},
    {"CTRL + LEFT ARROW or RIGHT ARROW", {"One word left or right."}},
    {"ALT + A", {"Cursor to the top text row."}},
    {"ALT + Z", {"Cursor to the row of the last line of text."}},
    {"ALT + B", {"Sets the bookmark at the cursor."}},
    {"ALT + F", {"Goes back to the bookmark."}},
    {"ALT + C", {"Cursor LINE Nr, LINE COUNT, single-space PAGE COUNT."}},
    {"ALT + E",
     {"Prints an envelope of up to five address lines.",
      "The upper half of the edit screen stays in view, so", "an address there can be copied as you type it.",
      "Some printers must load envelopes horizontally."}},
};

// Page 2: the editing keys continued.
const KeyEntry MoreEditingKeys[] = {
    {"ALT + K", {"Copies the current line."}},
    {"ALT + L", {"Swaps the case of the letter under the cursor."}},
    {"ALT + M", {"Right margin one column wider, up to column 77."}},
    {"ALT + N", {"Right margin a column narrower, as the text allows."}},
    {"ALT + P",
     {"Puts the line copied with ALT + K in front of the", "cursor's line; the copy can be put back once."}},
    {"ALT + S", {"Runs the system shell; type EXIT there to return."}},
    {"ALT + T", {"Shows the time and the date."}},
    {"ALT + U",
     {"Puts the line erased with F8 back in front of the", "cursor's line; it can be put back once."}},
};

// Printed with the descriptions after eight columns, which leaves 70 of the 78 that guideLine()
// keeps. A longer description line would lose its end on paper without any message. The two lists
// of editing keys start after 22 columns and so have room for 56.
const KeyEntry FunctionKeys[] = {
    {"F1", {"Program help; P there prints this User's Guide."}},
    {"F2", {"Saves the file under its name; your work goes on."}},
    {"F3",
     {"Renames the file.  Save it with F2 afterwards; a file saved under",
      "the old name stays on the disk as it was."}},
    {"F4",
     {"Resets the margins.  It asks for a new left margin, from 3 to 22,",
      "and fits the right margin to the longest line; the text moves to",
      "the new margin on the screen and on the printed page.  ALT + M and",
      "ALT + N then move the right margin one column at a time.",
      "Centred margins are best for Pica, ALL Italics and Double Space Pica.",
      "For 8.5 CPI (Characters Per Inch) set L=3 and R=64: 68 characters",
      "fit across the page at that pitch.",
      "For DOUBLE SIZE (5 CPI) set L=3 and R=37: 40 characters fit across", "the page.",
      "Set the margins before you type a long text: the right margin never",
      "comes closer than the end of the longest line."}},
    {"F5",
     {"The PRINTER MENU: PICA, ALL text in ITALICS, DOUBLE SPACE PICA,",
      "DOUBLE SIZE and 8.5 CPI, and the pages the file fills in each",
      "spacing.  It asks whether to number the pages, and after printing",
      "\"want another copy?\": Y prints the file again, N goes to the",
      "MISC MENU.  With no printer set up, each job is kept as a PDF."}},
    {"F6", {"Centres the current line between the margins."}},
    {"F7",
     {"The MISC MENU:  1. SAVE File & QUIT   2. Get a NEW File",
      "3. EDIT the File   4. MAIN MENU (Restart)   5. PRINT the File", "6. QUIT   7. PRINT ENVELOPE.",
      "MAIN MENU and Get a NEW File drop the text in memory: save it",
      "first with F2.  QUIT asks once more before Quilpen ends, and",
      "SAVE File & QUIT saves the file before it asks."}},
    {"F8", {"Erases the current line; ALT + U puts it back."}},
};

// Descriptions start in one column for each list; a longer key name has two
// blanks after it instead.
void addEntries(std::vector<std::string>& out, const KeyEntry* first, const KeyEntry* last, size_t column) {
  for (const KeyEntry* e = first; e != last; ++e) {
    std::string head = std::string("  ") + e->key + "  ";
    // "  HOME  " has 8 characters and is filled up to column 22; "  PAGE UP and PAGE DOWN  " has
    // 25 and keeps them, so its description starts further right instead of running into the name.
    size_t indent = std::max(head.size(), column);
    // The width is counted in bytes here, which equals columns as long as the key names are plain
    // ASCII.
    head.resize(indent, ' ');
    bool firstLine = true;
    for (const char* text : e->lines) {
      // Further lines of an entry get blanks to that entry's own indent, so they stand under its
      // first line even where a long name has moved it.
      out.push_back((firstLine ? head : std::string(indent, ' ')) + text);
      firstLine = false;
    }
  }
}

// Brings a line to exactly 78 characters: a short one is filled with blanks, a long one is cut,
// and an empty one becomes a blank line of full width. Decoding comes first so that characters are
// counted and not bytes.
std::u32string guideLine(const std::string& utf8) {
  std::u32string text = fromUtf8(utf8);
  text.resize(78, U' ');
  return text;
}

// Half of the free width goes in front, and guideLine() fills the rest behind: the title of 24
// characters gets 27 blanks on each side. The text must be ASCII, since bytes are counted, and at
// most 78 long, since the subtraction is unsigned and would wrap to a huge count.
std::u32string centred(const std::string& text) {
  return guideLine(std::string((78 - text.size()) / 2, ' ') + text);
}

// The body lines of the guide: 0 the introduction, 1 the editing keys of
// page 1, 2 those of page 2, 3 the function keys.
std::vector<std::u32string> guideLines(int part) {
  // The part is gathered as UTF-8 first and brought to its width in one place at the end, so that
  // table lines and plain sentences get the same treatment.
  std::vector<std::string> out;
  switch (part) {
    case 0:
      for (const char* l : GuideIntroduction) out.push_back(l);
      break;
    case 1: addEntries(out, std::begin(EditingKeys), std::end(EditingKeys), 22); break;
    case 2: addEntries(out, std::begin(MoreEditingKeys), std::end(MoreEditingKeys), 22); break;
    // Any number other than 0, 1 or 2 gives the function keys.
    default:
      addEntries(out, std::begin(FunctionKeys), std::end(FunctionKeys), 8);
      // A plain sentence rather than a table entry, so guideKeyNames() does not list these four
      // keys.
      out.push_back("  F9, F10, F11 and F12 are unassigned in Quilpen.");
  }
  std::vector<std::u32string> lines;
  lines.reserve(out.size());
  for (const auto& l : out) lines.push_back(guideLine(l));
  return lines;
}

// A wait of the guide's printing, ended by a key or its time. The key is an
// answer: it is taken, and never reaches the screen that comes back after
// the printing as typed text.
void waitForAnswer(Console& con, int seconds) {
  con.wait(seconds);
  // The count is looked at first because a wait that ran out its time leaves no key to take.
  if (con.keysWaiting() > 0) con.poll();
}

}  // namespace

// The key names as the guide prints them, in printing order. A name is a heading and may cover two
// keys, as "PAGE UP and PAGE DOWN" does. Since the names come from the tables themselves, a new
// entry shows up here as well; a new table would have to be added both here and in guideLines().
std::vector<std::string> guideKeyNames() {
  std::vector<std::string> names;
  names.reserve(std::size(EditingKeys) + std::size(MoreEditingKeys) + std::size(FunctionKeys));
  for (const KeyEntry& e : EditingKeys) names.emplace_back(e.key);
  for (const KeyEntry& e : MoreEditingKeys) names.emplace_back(e.key);
  for (const KeyEntry& e : FunctionKeys) names.emplace_back(e.key);
  return names;
}

void programHelp(Program& p) {
  Console& con = p.con;
  p.keyIn.clear();
  // Other screens narrow the viewport, as the envelope screen does to rows 11 to 25. It is reset
  // before the clearing because the help text starts at row 2.
  con.resetViewport();
  con.clear();
  drawHelp(con);
  con.setColour(colour::Text, colour::Background);
  con.locate(std::nullopt, std::nullopt, false);
  con.write("", Ending::LineEnd);
  // pollKey() gives an empty string while no key has come, so this loop is the wait for the
  // reader's answer.
  do {
    p.keyIn = con.pollKey();
  } while (p.keyIn.empty());
  // P is accepted in either case; with any other key the help screen just ends.
  if (p.keyIn == U"P" || p.keyIn == U"p") printGuide(p);
  reenter(p);
}

// Asks for the printer, shows a notice, then sends both pages as one print job. The pages are put
// together line by line from guideLines(), with the headings and printer codes written in between.
void printGuide(Program& p) {
  Console& con = p.con;
  con.clear();
  con.locate(20, 1);
  con.write("                Turn the printer on and press any key when ready.             ");
  waitForAnswer(con, 0);
  con.clear();
  con.locate(22, 1);
  con.write("                     Printing the two page User's Guide.                      ",
            Ending::LineEnd);
  con.setColour(colour::Text);
  // The notice stays for a second at most; a key pressed meanwhile cuts it short and is used up.
  waitForAnswer(con, 1);

  const std::u32string title = centred("User's Guide for Quilpen");
  auto line = [&con](const std::u32string& text) { con.printerWrite(text, Ending::LineEnd); };
  // Both helpers hold references to locals of this function and must not outlive it. The vector
  // that guideLines() returns lasts until its loop is done.
  auto lines = [&](int part) {
    for (const auto& l : guideLines(part)) line(l);
  };

  // Opened only after both waits, so that the job covers nothing but the guide's output, from the
  // reset code to the last form feed.
  PrintJob job(p, {"User's Guide for Quilpen", false});
  // Page 1.
  con.printerWrite(p.escChar + U"@");
  line(U"");
  line(U"");
  // ESC E switches bold print on and ESC F switches it off again; without the second the rest of
  // the page would be bold. ESC F has a line to itself, which also leaves a blank line under the
  // title.
  line(p.escChar + U"E" + title);
  line(p.escChar + U"F");
  lines(0);
  line(U"");
  line(U"                              ***EDITING KEYS***                              ");
  // With these 29 lines page 1 comes to 59. A sheet of 11 inches holds 66 at six lines to the
  // inch, so there is little room for more entries before the guide runs on to a third sheet.
  lines(1);
  // Sent without a line end, so that the blank lines of page 2 are counted from the very top of
  // its sheet.
  con.printerWrite(p.formFeed);
  // Page 2.
  for (int i = 0; i < 5; ++i) line(U"");
  line(U"                                       2.                                     ");
  line(U"");
  line(p.escChar + U"E" + title);
  line(p.escChar + U"F");
  lines(2);
  line(U"");
  line(U"                              ***FUNCTION KEYS***                             ");
  // The 29 lines of this part bring page 2 to 50, and the two after it to 52.
  lines(3);
  line(U"");
  line(U"      Start by entering QUILPEN at Windows START/RUN, or at a DOS prompt.     ");
  con.printerWrite(p.formFeed, Ending::LineEnd);
  // Said on the editor's row 25: the screens of the guide are its own.
  keepNote(p, job.finish());
  // Comes last: the job is finished and its note kept before the interrupted screen is started
  // again, so that the note is there for it to show.
  reenter(p);
}

}  // namespace qp
