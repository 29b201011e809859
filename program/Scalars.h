#pragma once
// The document's scalars (DocumentScalars, program/History.h), each with the
// field of the program it is taken from: a new one is a member of
// DocumentScalars and a row here, and both undo (editor/history.cpp) and
// the recovery copy (files/recovery.cpp) take it from the same snapshot.
// What each of them keeps of it:
//
//   field                   undo  copy
//   lineCount               yes   yes, as the count of lines that follow
//   leftMargin, rightMargin yes   yes
//   longestLine             yes   no: counted again from the lines a copy gives back
//   bookmarkCol             yes   no: a copy taken back has no bookmark, as a file loaded has none
//   erasedLine, copiedLine  yes   no: F8's line and Alt+K's copy are this run's, not the text's
//   topLine                 yes   yes (a copy given back opens its view there)
//   cursorRow, cursorCol    yes   yes, as the editor last noted them; undo takes the screen's cursor
//
// The copy also keeps insertMode (CopyHeader), so that typing goes on in
// the mode it was in; no change to the text sets it, and undo leaves it be.
// A field that the copy is to keep needs a place in the copy's text too
// (files/copyText.cpp), where copies left by earlier runs, without it, must
// still read.
#include <iterator>

#include "program/Program.h"

namespace qp {

struct ScalarField {
  int DocumentScalars::*kept;
  int Program::*field;
};

// Those an undo puts back as they were. bookmarkCol is one, since a change
// of the left margin moves it; bookmarkLine is not, since no change moves
// it (only the bookmark key sets it, and a load or a restart, which clear
// the history, drop it).
inline constexpr ScalarField DocumentFields[] = {
    {&DocumentScalars::lineCount, &Program::lineCount},
    {&DocumentScalars::leftMargin, &Program::leftMargin},
    {&DocumentScalars::rightMargin, &Program::rightMargin},
    {&DocumentScalars::longestLine, &Program::longestLine},
    {&DocumentScalars::bookmarkCol, &Program::bookmarkCol},
};
// Where the view and the cursor stood; in a step's head after the others.
inline constexpr ScalarField ViewFields[] = {
    {&DocumentScalars::topLine, &Program::topLine},
    {&DocumentScalars::cursorRow, &Program::cursorRow},
    {&DocumentScalars::cursorCol, &Program::cursorCol},
};

inline void takeDocumentFields(const Program& p, DocumentScalars& s) {
  for (const ScalarField& f : DocumentFields) s.*f.kept = p.*f.field;
}

// The document's scalars as the program holds them, the view and the cursor
// where the editor last noted them, without the buffers.
inline DocumentScalars notedScalars(const Program& p) {
  DocumentScalars s;
  takeDocumentFields(p, s);
  for (const ScalarField& f : ViewFields) s.*f.kept = p.*f.field;
  return s;
}

}  // namespace qp
