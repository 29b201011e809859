#pragma once
// The form a document file takes on disk: its encoding, its line ends and
// whether its last line has one. A loaded file keeps the form it was found
// in, so that saving it changes only the lines the user changed.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qp {

struct FileForm {
  enum class Encoding { Cp437, Utf8 };
  enum class LineEnds { CrLf, Lf, Cr };
  Encoding encoding = Encoding::Cp437;
  LineEnds lineEnds = LineEnds::CrLf;
  bool finalLineEnd = true;  // the last record ends in a line end too
  bool endMark = false;      // a Ctrl-Z follows the last record
  // Lines whose bytes on disk differ from their characters' UTF-8 (text
  // that was not in NFC when loaded): the bytes to write back for each
  // text, so that a line nobody touched is written as it was read.
  std::shared_ptr<const std::unordered_map<std::u32string, std::string>> verbatim;

  bool operator==(const FileForm& o) const {
    return encoding == o.encoding && lineEnds == o.lineEnds && finalLineEnd == o.finalLineEnd;
  }
};

// True when a file of this form can hold the character.
bool canStore(const FileForm& form, char32_t c);
// The bytes of one line's text in the form (without its line end); a
// character the form cannot hold becomes '?'.
std::string encodeLine(const FileForm& form, std::u32string_view text);
// A line's bytes read back in the form.
std::u32string decodeLine(const FileForm& form, std::string_view bytes);
// The bytes of the form's line end.
std::string_view lineEndBytes(const FileForm& form);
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
