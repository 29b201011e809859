#include "console/FileForm.h"

#include <utf8proc.h>

#include <cstdlib>

#include "console/Cp437.h"

namespace qp {

bool canStore(const FileForm& form, char32_t c) {
  if (form.encoding == FileForm::Encoding::Utf8) return c <= 0x10FFFF && !(c >= 0xD800 && c < 0xE000);
  return unicodeToCp437(c) >= 0;
}

std::string encodeLine(const FileForm& form, std::u32string_view text) {
  if (form.encoding == FileForm::Encoding::Cp437) return toCp437(text);
  if (form.verbatim) {
    auto it = form.verbatim->find(std::u32string(text));
    if (it != form.verbatim->end()) return it->second;
  }
  return toUtf8(text);
}

std::u32string decodeLine(const FileForm& form, std::string_view bytes) {
  if (form.encoding == FileForm::Encoding::Cp437) return fromCp437(bytes);
  return fromUtf8(bytes);
}

std::string_view lineEndBytes(const FileForm& form) {
  switch (form.lineEnds) {
    case FileForm::LineEnds::Lf: return "\n";
    case FileForm::LineEnds::Cr: return "\r";
    default: return "\r\n";
  }
}

const char* encodingName(const FileForm& form) {
  return form.encoding == FileForm::Encoding::Utf8 ? "UTF-8" : "code page 437";
}

FileForm newFileFormFromEnvironment(std::string& complaint) {
  complaint.clear();
  FileForm form;
  const char* v = std::getenv("QUILPEN_FILE_FORMAT");
  if (v && *v && !parseFileForm(v, form)) {
    complaint = std::string("QUILPEN_FILE_FORMAT=") + v +
                " is not cp437-crlf, utf8-lf, utf8-crlf or cp437-lf; new files are cp437-crlf";
    form = FileForm{};
  }
  return form;
}

bool parseFileForm(std::string_view name, FileForm& out) {
  static const struct {
    const char* name;
    FileForm::Encoding encoding;
    FileForm::LineEnds lineEnds;
  } forms[] = {
      {"cp437-crlf", FileForm::Encoding::Cp437, FileForm::LineEnds::CrLf},
      {"cp437-lf", FileForm::Encoding::Cp437, FileForm::LineEnds::Lf},
      {"utf8-lf", FileForm::Encoding::Utf8, FileForm::LineEnds::Lf},
      {"utf8-crlf", FileForm::Encoding::Utf8, FileForm::LineEnds::CrLf},
  };
  for (const auto& f : forms) {
    if (name == f.name) {
      out = FileForm{};
      out.encoding = f.encoding;
      out.lineEnds = f.lineEnds;
      return true;
    }
  }
  return false;
}

}  // namespace qp
