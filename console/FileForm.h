#pragma once
// The form a document file takes on disk: its encoding, its line ends and
// whether its last line has one. A loaded file keeps the form it was found
// in, and what finds each of its lines again with its line end, so that
// saving it changes only the lines the user changed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qp {

// A line's text as read: one byte a character (`narrow`, each byte the
// character's number) while every character is below U+0100, else `wide`.
struct ReadText {
  bool isWide = false;
  std::string narrow;
  std::u32string wide;
  std::u32string str() const { return isWide ? wide : std::u32string(narrow.begin(), narrow.end()); }
};

// How one line of a file ends (None only for the last line of a file), and
// the end a file's form gives a new line.
enum class LineEnd : unsigned char { None, CrLf, Lf, Cr };

// One line of a file as it was read.
struct FileLine {
  std::string bytes;  // as on disk, without the line end
  // Where the text was composed (NFC) from other bytes: the bytes the text
  // itself encodes to. Empty otherwise.
  std::string composed;
  LineEnd end = LineEnd::None;
  // The bytes a document line holding this line's text encodes to.
  const std::string& textBytes() const { return composed.empty() ? bytes : composed; }
};

// The lines of a file as a save needs them, kept for as long as the file is
// the document's. A line whose bytes are the ones its text encodes to (all
// but the composed) is kept as the hash and length of those bytes and its
// line end: a document line with that text is found by them, and writes its
// own bytes, which are that line's. Only a composed line keeps its bytes.
class FileLines {
 public:
  struct Line {
    size_t hash = 0;      // textHash of the bytes the line's text encodes to
    uint32_t length = 0;  // their length (at most UINT32_MAX)
    LineEnd end = LineEnd::None;
  };
  FileLines() = default;
  explicit FileLines(const std::vector<FileLine>& lines);

  void reserve(size_t n) { lines_.reserve(n); }
  // A line as read: its bytes, the bytes its text encodes to where they
  // differ (composed), and its line end.
  void add(std::string_view bytes, std::string composed, LineEnd end);
  size_t size() const { return lines_.size(); }
  bool empty() const { return lines_.empty(); }
  const Line& operator[](size_t i) const { return lines_[i]; }
  // The composed line's own bytes and its text's; null for any other line.
  const FileLine* own(size_t i) const;

  static size_t textHash(std::string_view bytes) { return std::hash<std::string_view>{}(bytes); }
  static uint32_t lengthKey(size_t n) { return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n); }

 private:
  std::vector<Line> lines_;
  std::vector<size_t> ownAt_;  // the lines that keep their bytes, in order
  std::vector<FileLine> own_;  // and those bytes
};
static_assert(sizeof(FileLines::Line) <= 16, "a line kept without its bytes takes 16 bytes");

struct FileForm {
  enum class Encoding { Cp437, Utf8 };
  Encoding encoding = Encoding::Cp437;
  LineEnd lineEnds = LineEnd::CrLf;  // the file's first line end: a new line takes it (never None)
  bool finalLineEnd = true;          // the last record ends in a line end too
  bool endMark = false;              // a Ctrl-Z follows the last record
  // The file's lines as they were read, or as the last save wrote them; none
  // for a file the program creates.
  std::shared_ptr<const FileLines> read;
  // The file's lines as they were loaded, kept through the saves: a line a
  // save left out and undo put back is written as it was loaded.
  std::shared_ptr<const FileLines> loaded;

  bool operator==(const FileForm& o) const {
    return encoding == o.encoding && lineEnds == o.lineEnds && finalLineEnd == o.finalLineEnd;
  }
};

struct InputShape;
// The form a file was found in (Disk::inspect): valid UTF-8 with a character
// beyond ASCII is UTF-8; so is plain ASCII with LF line ends (or none), a
// file of today's systems. Anything else is code page 437, byte for byte.
// The line ends are the first line's; a file with none takes its encoding's.
FileForm formFound(const InputShape& shape);
// A UTF-8 line's text composed (NFC), as bytes, where composing changes it:
// none for a text all below U+0300 (in NFC already), one holding a NUL or a
// character that stands for bytes that are not UTF-8, or one NFC leaves as
// it is.
std::optional<std::string> composedBytes(const std::string& bytes, std::u32string_view text);

// True when a file of this form can hold the character, and read it back as
// that character (in code page 437 not the glyphs whose bytes are LF, CR
// and Ctrl-Z).
bool canStore(const FileForm& form, char32_t c);
// The bytes of one line's text in the form (without its line end); a
// character the form cannot hold becomes '?'.
std::string encodeLine(const FileForm& form, std::u32string_view text);
// A line's bytes read back in the form.
std::u32string decodeLine(const FileForm& form, std::string_view bytes);
// The bytes of the form's line end (the one a new line takes), and of a line end.
std::string_view lineEndBytes(const FileForm& form);
std::string_view lineEndBytes(LineEnd end);

// The lines of a file of this form that holds `lines` (a Ctrl-Z mark aside).
// Each line that is one of the file's, in the file's order (the longest run
// the two have in common), is that line as read, its own bytes and line end;
// a line changed in place keeps the line end it had (and, where it was
// composed from decomposed text, the bytes of the parts left as they were),
// and a new line takes the file's first kind. After the text come the
// document's empty lines (down to the cursor's line, where it stands below
// the text), as many as it has: there is one record for each line given,
// never one the document no longer holds. Only the last line lacks a line
// end, and only where the file's last line had none and it holds text. So a
// document whose text is the file's is the file as read, and an empty file
// stays empty while the document is the one empty line the cursor stands on.
std::vector<FileLine> fileRecords(const FileForm& form, const std::vector<std::u32string_view>& lines);
// The same for the lines each already encoded by encodeLine.
std::vector<FileLine> encodedRecords(const FileForm& form, std::vector<std::string> doc);
// "code page 437" or "UTF-8", for the user.
const char* encodingName(const FileForm& form);

// The form of the files the program creates: QUILPEN_FILE_FORMAT, else
// code page 437 with CR LF. A value it does not know is named in
// `complaint` and the default is used.
FileForm newFileFormFromEnvironment(std::string& complaint);

// A file form named as QUILPEN_FILE_FORMAT names it: cp437-crlf, utf8-lf,
// utf8-crlf or cp437-lf. False for anything else.
bool parseFileForm(std::string_view name, FileForm& out);

}  // namespace qp
