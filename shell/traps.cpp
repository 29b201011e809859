// The key table: every key the editor answers, what it does and its
// function, F1 to F8 among them as the traps they are (they act wherever
// their trap is armed: the main menu, the editor and the screens they hand
// over to); and the hand-overs through which the subsystems reach the
// screens above them.
#include "editor/Editor.h"
#include "files/Files.h"
#include "print/Print.h"
#include "program/Flow.h"
#include "shell/Shell.h"

namespace qp {

namespace {

constexpr Key alt(char letter) { return Key::ext(qp::alt(letter)); }
constexpr Key ext(uint8_t scan) { return Key::ext(scan); }
constexpr Key ch(char32_t code) { return Key::ch(code); }

constexpr KeyBinding trap(Key key, const char* what, void (*handler)(Program&)) {
  return {key, what, nullptr, handler};
}
// A trap whose work is a step of its own in the undo history.
constexpr KeyBinding stepTrap(Key key, const char* what, void (*handler)(Program&)) {
  return {key, what, nullptr, handler, true};
}

// A second key for the trap of `of`'s function key: its row under another key.
constexpr KeyBinding secondKey(Key key, KeyBinding of) {
  of.secondKeyOf = of.key;
  of.key = key;
  return of;
}

constexpr KeyBinding kSave = trap(ext(scan::F2), "save the file", saveFile);

// Laid out by the compiler: nothing of it is built at start-up.
constexpr KeyBinding kKeyTable[] = {
    trap(ext(scan::F1), "program help", programHelp),
    kSave,
    trap(ext(scan::F3), "give the file a new name", renameFile),
    stepTrap(ext(scan::F4), "set the margins again", resetMargins),
    trap(ext(scan::F5), "the printer menu", printerMenu),
    stepTrap(ext(scan::F6), "centre the line", centreLine),
    trap(ext(scan::F7), "the MISC MENU", miscMenu),
    stepTrap(ext(scan::F8), "erase the line", eraseLine),
    // A second key for F2's trap, acting wherever F2 does.
    secondKey(ch(ctrl::Save), kSave),
    {ch(ctrl::Backspace), "delete the character left of the cursor", full<deleteLeft>},
    {ch(ctrl::Tab), "to the next tab stop", full<typeTab>},
    {ch(ctrl::Enter), "split the line or open one", full<splitLine>},
    {ext(scan::Ins), "switch insert and overwrite", shortOrFullAfter<toggleInsert>},
    {ext(scan::Del), "delete the character under the cursor", full<deleteRight>},
    {ext(scan::Left), "one column left", full<cursorLeft>},
    {ext(scan::Right), "one column right", full<cursorRight>},
    {ext(scan::Home), "to the left margin", full<cursorHome>},
    {ext(scan::End), "to the end of the text", full<cursorEnd>},
    {ext(scan::Up), "one row up", full<cursorUp>},
    {ext(scan::Down), "one row down", full<cursorDown>},
    {ext(scan::PgUp), "one screen back", [](Program& p) { return pageUp(p) ? shortOrFull(p) : Cycle::Full; }},
    {ext(scan::PgDn), "one screen forward", full<pageDown>},
    {ext(scan::CtrlHome), "first screen", full<firstScreen>},
    {ext(scan::CtrlEnd), "last screen", full<lastScreen>},
    {ext(scan::CtrlLeft), "one word left", full<wordLeft>},
    {ext(scan::CtrlRight), "one word right", full<wordRight>},
    {alt('a'), "cursor to the top text row", full<topTextRow>},
    {alt('z'), "cursor to the last line's row", shortOrFullAfter<lastLineRow>},
    {alt('b'), "set the bookmark", full<setBookmark>},
    {alt('f'), "go to the bookmark", full<findBookmark>},
    {alt('c'), "line number, line count and pages", full<showLineInfo>},
    {alt('t'), "time and date", full<showClock>},
    {alt('d'), "word, character and line counts", full<showWordCount>},
    {alt('s'), "shell to the command interpreter",
     [](Program& p) {
       p.shellRow = p.cursorRow;
       shellOut(p);
       return Cycle::Full;
     }},
    {alt('e'), "address and print an envelope",
     [](Program& p) {
       toEnvelope(p);
       redrawScreen(p);
       return Cycle::Full;
     }},
    {alt('k'), "copy the line", full<copyLine>},
    {alt('p'), "put the copied line back", full<putCopiedLine>},
    {alt('u'), "put the erased line back", full<restoreErasedLine>},
    {alt('l'), "swap the letter case", full<changeCase>},
    {alt('m'), "right margin one column wider", full<widenRightMargin>},
    {alt('n'), "right margin one column narrower", full<narrowRightMargin>},
    {ch(ctrl::CutLine), "cut the line, after the lines cut just before", full<cutLine>},
    {ch(ctrl::PutCutLines), "put the cut lines in above the line", full<putCutLines>},
    {ch(ctrl::Find), "find a text", full<findText>},
    {ch(ctrl::Replace), "replace a text everywhere", full<replaceText>},
    {ch(ctrl::Spell), "check the spelling", full<checkSpelling>},
    {ch(ctrl::Export), "export the document as ODT, DOCX, HTML, Markdown or text", full<exportDocument>},
    {ch(ctrl::Undo), "take back the last change",
     [](Program& p) {
       undoChange(p);
       return shortOrFull(p);
     }},
    {ch(ctrl::Redo), "put back the change taken back last",
     [](Program& p) {
       redoChange(p);
       return shortOrFull(p);
     }},
};

}  // namespace

std::span<const KeyBinding> keyTable() { return kKeyTable; }

void connectShell(Program& p) {
  p.handOvers.miscMenu = miscMenu;
  p.handOvers.quitConfirm = quitConfirm;
  p.handOvers.envelope = printEnvelope;
  p.keyTable = kKeyTable;
  for (const KeyBinding& b : kKeyTable) {
    if (!b.trap) continue;
    if (b.secondKeyOf.extended()) {
      p.con.trapAlsoOn(b.key, b.secondKeyOf.functionKey());
      continue;
    }
    auto* handler = b.trap;
    if (b.ownUndoStep) {
      p.con.setTrapHandler(b.key.functionKey(), [&p, handler] {
        recordHistoryBeforeTrap(p);
        handler(p);
        recordHistoryAfterTrap(p);
      });
      continue;
    }
    p.con.setTrapHandler(b.key.functionKey(), [&p, handler] { handler(p); });
  }
}

}  // namespace qp
