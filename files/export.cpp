// Ctrl+E: the document written as a word processor's file (ODT, DOCX),
// HTML, Markdown or text, by quilpen-export, which the editor starts with
// the document on its standard input, so that none of what the forms need
// is in the editor.
#include <filesystem>
#include <string>
#include <vector>

#include "console/Colours.h"
#include "console/Errors.h"
#include "console/Shorten.h"
#include "console/Utf8.h"
#include "console/devices/Exporter.h"
#include "console/devices/PrinterSinks.h"
#include "editor/Editor.h"
#include "files/Files.h"

namespace qp {

namespace {

// How long quilpen-export may take (a 392-line document takes a few
// milliseconds).
constexpr int ExportTimeoutMs = 10000;

// Where a name's last part starts, after its drive and folders.
size_t lastPart(const std::u32string& name) {
  const size_t at = name.find_last_of(U"\\/:");
  return at == std::u32string::npos ? 0 : at + 1;
}

// The document's name with .odt for its extension.
std::u32string offeredName(const std::u32string& name) {
  if (name.empty()) return U"DOCUMENT.odt";
  const size_t part = lastPart(name);
  const size_t dot = name.find_last_of(U'.');
  return (dot != std::u32string::npos && dot > part ? name.substr(0, dot) : name) + U".odt";
}

// A text for row 25: blanks after it to 78 columns, a long path losing its
// middle.
std::u32string rowText(const std::u32string& text) {
  std::u32string s = fitNote(text, 78);
  s.resize(78, U' ');
  return s;
}

// The name in a question, cut from its front to leave room for the rest.
std::u32string question(const std::u32string& name, std::u32string_view rest) {
  const size_t room = 79 - rest.size();
  return shortened(name, room) + std::u32string(rest);
}

void showFailure(Program& p, const std::u32string& why) {
  Console& con = p.con;
  openMessageRow(p, colour::Error);
  con.write(rowText(U"    Not exported: " + why));
  {
    Console::PasteReader pastes(con);  // a paste that ends it is the editor's next key
    con.waitOnMessage(4);
  }
  closeMessageRow(p);
  con.locate(p.cursorRow, p.cursorCol, true);
}

}  // namespace

void exportDocument(Program& p) {
  Console& con = p.con;
  const std::optional<std::u32string> answer = askOnRow25(p, "Export to: ", offeredName(p.fileName), true);
  if (!answer || answer->empty()) return;
  const std::string name = toUtf8(*answer);
  std::filesystem::path path;
  if (const int e = con.disk().resolve(name, path)) {
    showFailure(p, fromUtf8(errorName(e)));
    return;
  }
  if (con.disk().identify(name).known &&
      !askOnMessageRow(p, question(*answer, U" exists. Replace it Y/N ?"))) {
    con.locate(p.cursorRow, p.cursorCol, true);
    return;
  }
  // The document as it stands, one line a line (a line read only: its slot
  // stays as it was for the undo history).
  std::string lines;
  for (int i = 1; i <= p.lineCount && i <= LineSlots; ++i) {
    lines += toUtf8(p.lines.at(i).str());
    lines += '\n';
  }
  const std::u32string title = p.fileName.substr(lastPart(p.fileName));
  const std::string why =
      runExporter({"--document", std::to_string(p.leftMargin), std::to_string(p.rightMargin), "--title",
                   toUtf8(title), "--", "-", path.string()},
                  lines, ExportTimeoutMs);
  if (!why.empty()) {
    // Its words, less what the row says already.
    std::string said = why;
    for (const std::string& known :
         {"quilpen-export: cannot write " + path.string() + ": ", std::string("quilpen-export: ")})
      if (said.compare(0, known.size(), known) == 0) {
        said.erase(0, known.size());
        break;
      }
    showFailure(p, fromUtf8(said));
    return;
  }
  const std::filesystem::path shown = std::filesystem::absolute(path).lexically_normal();
  showNotice(p, rowText(U"    Exported to " + fromUtf8(displayPath(shown)) + U"."), 2);
}

}  // namespace qp
