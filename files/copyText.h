#pragma once
// A recovery copy's text: a header of fields, one a line, then the
// document's lines, one a line with backslash, CR and LF escaped. Copies
// left by earlier runs are read as they were written: a field keeps its
// name, its place and the form of its value. files/recovery.cpp says when
// copies are written and what becomes of them.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "console/FileForm.h"
#include "console/Utf8.h"
#include "console/devices/Disk.h"
#include "console/devices/StateFolder.h"
#include "program/History.h"

namespace qp {

// The first line of every copy.
inline constexpr std::string_view CopyMagic = "quilpen recovery copy 1";
// ... of a copy that names some lines by their place in its file, each as a
// line "\\=N HASH LENGTH" (no line of escaped text starts so: an escaping
// backslash is always followed by another, n or r): line N of the file,
// known by the hash and length FileLines keeps of it. Such a copy is whole
// only with the version of the file it was written over.
inline constexpr std::string_view CopyMagicNaming = "quilpen recovery copy 2";
inline constexpr std::string_view NamedLineStart = "\\=";

// Appends text to out, escaped. The three bytes escaped are ASCII, which no
// byte of a longer UTF-8 sequence equals, so each character can be escaped
// as it is encoded. Gathered in a buffer of its own and appended a block at
// a time: the copies' code is compiled for size, and the string's own
// operations, called for each character, would cost a copy three times the
// work.
template <typename Out, typename Chars>
void appendEscaped(Out& out, const Chars& text) {
  char block[512];
  size_t n = 0;
  for (char32_t c : text) {
    if (n > sizeof block - 4) {
      out.append(block, n);
      n = 0;
    }
    const char escaped = c == '\\' ? '\\' : c == '\n' ? 'n' : c == '\r' ? 'r' : 0;
    if (escaped) {
      block[n++] = '\\';
      block[n++] = escaped;
    } else {
      n += static_cast<size_t>(encodeUtf8(c, block + n));
    }
  }
  out.append(block, n);
}

std::string escape(std::u32string_view text);
// A backslash last stands for itself; before a byte other than n and r,
// that byte stands for itself (no copy written holds one).
std::u32string unescape(std::string_view s);

// What a copy's header says.
struct CopyHeader {
  long long written = 0;  // wall-clock seconds
  std::string shown;      // the time as the restore question says it
  std::u32string name;    // the document's name as it was typed
  std::string path;       // the real path of its file ("" for a text with no name)
  FileIdentity identity;  // the version of the file the document stands over
  FileIdentity cutFile;   // the file read in part, when it was
  bool replaced = false;  // a version of the file that a save replaced
  FileForm form;          // its encoding and line ends (not the lines as read)
  // The document's scalars as undo keeps them, of which a copy keeps the
  // lines that follow (lineCount), the margins and where the view and the
  // cursor stood (program/Scalars.h says which and why).
  DocumentScalars scalars;
  int insertMode = 0;
  bool naming = false;  // some lines are named by their place in the file (CopyMagicNaming)
};

struct CopyRecord : CopyHeader {
  std::vector<std::u32string> lines;
  std::u32string firstLine;  // the first with more than blanks, those before it left out (for the listing)
  // A line named by its place in the file; in `lines` it stands empty until
  // it is read from the file.
  struct Named {
    size_t index = 0;  // in lines
    int line = 0;      // of the file, from 1
    size_t hash = 0;   // FileLines::Line's
    uint32_t length = 0;
  };
  std::vector<Named> named;  // in the document's order
};

// The line that names line `line` of the file, as FileLines keeps it.
std::string namedLineText(int line, const FileLines::Line& kept);

// The header, its last line the count of lines that follow
// (scalars.lineCount).
std::string copyHeaderText(const CopyHeader& header);
// A whole copy: the header, with lines.size() as its count, then the lines.
std::string copyText(CopyHeader header, const std::vector<std::u32string>& lines);

// How much of a copy a reading takes in: its header alone; the header and
// a look that every line is there; that and the first line with more than
// blanks (for the listing); or every line.
enum class CopyLines { None, Check, First, All };

// Reads the copy at `path` with `in` into `c`: false when it cannot be read,
// its header is broken or it is cut short (as far as `keep` reads). Values
// out of range are brought within it.
bool readCopy(StateFolder::LineReader& in, const std::filesystem::path& path, CopyRecord& c, CopyLines keep);
bool readCopy(const std::filesystem::path& path, CopyRecord& c);

}  // namespace qp
