#include "console/FileForm.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>

#include "console/Cp437.h"
#include "console/devices/Disk.h"

namespace qp {

bool canStore(const FileForm& form, char32_t c) {
  if (form.encoding == FileForm::Encoding::Utf8) return c <= 0x10FFFF && !(c >= 0xD800 && c < 0xE000);
  // The PC's glyphs for LF, CR and Ctrl-Z are those bytes, which a file
  // read back takes for a line end and the end of the file.
  const int b = unicodeToCp437(c);
  return b >= 0 && b != '\n' && b != '\r' && b != 0x1A;
}

std::string encodeLine(const FileForm& form, std::u32string_view text) {
  if (form.encoding == FileForm::Encoding::Cp437) return toCp437(text);
  return toUtf8(text);
}

std::u32string decodeLine(const FileForm& form, std::string_view bytes) {
  if (form.encoding == FileForm::Encoding::Cp437) return fromCp437(bytes);
  return fromUtf8(bytes);
}

namespace {
LineEnd firstEnd(const FileForm& form) {
  return form.lineEnds == LineEnd::None ? LineEnd::CrLf : form.lineEnds;
}
}  // namespace

std::string_view lineEndBytes(const FileForm& form) { return lineEndBytes(firstEnd(form)); }

std::string_view lineEndBytes(LineEnd end) {
  switch (end) {
    case LineEnd::None: return "";
    case LineEnd::CrLf: return "\r\n";
    case LineEnd::Lf: return "\n";
    case LineEnd::Cr: return "\r";
  }
  return "";
}

namespace {

// Lines compared by the hash and length of their bytes, and by the bytes
// themselves where both sides have them. A file line kept without its bytes
// is found by the first two alone: a document line taken for it writes its
// own bytes, so two lines that only hash alike can at worst trade line ends.
struct Keyed {
  const std::string* bytes;  // null for a file line kept without them
  size_t hash;
  uint32_t length;
  bool operator==(const Keyed& o) const {
    return hash == o.hash && length == o.length && (!bytes || !o.bytes || *bytes == *o.bytes);
  }
};

std::vector<Keyed> keyed(const std::vector<std::string>& lines, size_t n) {
  std::vector<Keyed> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i)
    out.push_back({&lines[i], FileLines::textHash(lines[i]), FileLines::lengthKey(lines[i].size())});
  return out;
}

std::vector<Keyed> keyed(const FileLines& lines, size_t n) {
  std::vector<Keyed> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const FileLine* own = lines.own(i);
    out.push_back({own ? &own->composed : nullptr, lines[i].hash, lines[i].length});
  }
  return out;
}

// Where each document line stands among the file's lines: the index of the
// file line it is, or -1 for a line of its own. The longest run of lines the
// two have in common, in order, counts as the same lines.
std::vector<long> matchLines(const std::vector<Keyed>& doc, const std::vector<Keyed>& file) {
  const size_t n = doc.size(), m = file.size();
  std::vector<long> match(n, -1);
  size_t head = 0, tail = 0;
  while (head < n && head < m && doc[head] == file[head]) {
    match[head] = static_cast<long>(head);
    ++head;
  }
  while (tail < n - head && tail < m - head && doc[n - 1 - tail] == file[m - 1 - tail]) {
    match[n - 1 - tail] = static_cast<long>(m - 1 - tail);
    ++tail;
  }
  // The lines between: the longest common subsequence, from the end.
  const size_t rows = n - head - tail, cols = m - head - tail;
  if (rows == 0 || cols == 0) return match;
  std::vector<unsigned short> len((rows + 1) * (cols + 1), 0);
  auto at = [&](size_t i, size_t j) -> unsigned short& { return len[i * (cols + 1) + j]; };
  for (size_t i = rows; i-- > 0;)
    for (size_t j = cols; j-- > 0;)
      at(i, j) = doc[head + i] == file[head + j] ? static_cast<unsigned short>(at(i + 1, j + 1) + 1)
                                                 : std::max(at(i + 1, j), at(i, j + 1));
  for (size_t i = 0, j = 0; i < rows && j < cols;) {
    if (doc[head + i] == file[head + j] && at(i, j) == at(i + 1, j + 1) + 1) {
      match[head + i] = static_cast<long>(head + j);
      ++i;
      ++j;
    } else if (at(i + 1, j) >= at(i, j + 1)) {
      ++i;
    } else {
      ++j;
    }
  }
  return match;
}

// Every line but the last ends in a line end; the last as the file's did,
// unless it is empty: an empty last line without one would be no line at all.
std::vector<FileLine>& finishRecords(const FileForm& form, LineEnd first, std::vector<FileLine>& out) {
  for (size_t i = 0; i + 1 < out.size(); ++i)
    if (out[i].end == LineEnd::None) out[i].end = first;
  if (!out.empty()) {
    LineEnd& last = out.back().end;
    if (!form.finalLineEnd && !out.back().bytes.empty()) last = LineEnd::None;
    else if (last == LineEnd::None) last = first;
  }
  // The file must read back as these lines, and its first line end says
  // how it is read. After a lone LF there only LF ends a line, so a later
  // lone CR would join two lines: the first line takes the file's first
  // kind instead (in a file of LF line ends, those CRs become LF). A lone CR
  // before an empty line ending in LF reads as one CR LF: that empty line
  // takes the first kind.
  const LineEnd other = first == LineEnd::Lf ? LineEnd::CrLf : first;
  if (!out.empty() && out[0].end == LineEnd::Lf &&
      std::any_of(out.begin() + 1, out.end(), [](const FileLine& r) { return r.end == LineEnd::Cr; })) {
    if (first != LineEnd::Lf) out[0].end = first;
    else
      for (FileLine& r : out)
        if (r.end == LineEnd::Cr) r.end = LineEnd::Lf;
  }
  if (!out.empty() && out[0].end != LineEnd::Lf)
    for (size_t i = 0; i + 1 < out.size(); ++i)
      if (out[i].end == LineEnd::Cr && out[i + 1].bytes.empty() && out[i + 1].end == LineEnd::Lf)
        out[i + 1].end = other;
  return out;
}

// A line composed (NFC) from other bytes when read, and now changed in
// place to `text`: the parts at its start and its end that are as they were
// keep their bytes on disk, and what lies between is written as typed. A
// part is a starter and the marks after it, so the line still composes to
// the text. Where the parts do not compose one by one to the line as read
// (Hangul syllables written as letters), the text as typed.
std::string keepUntouchedParts(const FileLine& was, const std::string& text) {
  struct Part {
    std::string_view bytes;
    std::string text;  // its NFC
  };
  std::vector<Part> parts;
  const std::string& bytes = was.bytes;
  auto addPart = [&](size_t from, size_t to) {
    const std::string_view piece(bytes.data() + from, to - from);
    utf8proc_uint8_t* nfc = nullptr;
    const utf8proc_ssize_t n = utf8proc_map(
        reinterpret_cast<const utf8proc_uint8_t*>(piece.data()), static_cast<utf8proc_ssize_t>(piece.size()),
        &nfc, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    std::string composed = n >= 0 && nfc
                               ? std::string(reinterpret_cast<const char*>(nfc), static_cast<size_t>(n))
                               : std::string();
    std::free(nfc);
    parts.push_back({piece, std::move(composed)});
  };
  size_t start = 0;
  for (size_t i = 0; i < bytes.size();) {
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(bytes.data() + i),
                                                static_cast<utf8proc_ssize_t>(bytes.size() - i), &cp);
    if (n <= 0) return text;
    if (i > start && utf8proc_get_property(cp)->combining_class == 0) {
      addPart(start, i);
      start = i;
    }
    i += static_cast<size_t>(n);
  }
  if (start < bytes.size()) addPart(start, bytes.size());
  std::string whole;
  for (const Part& part : parts) {
    if (part.text.empty()) return text;
    whole += part.text;
  }
  if (whole != was.composed) return text;

  size_t head = 0, before = 0;  // parts kept at the start, and their text's length
  while (head < parts.size() && text.compare(before, parts[head].text.size(), parts[head].text) == 0)
    before += parts[head++].text.size();
  size_t tail = 0, after = 0;  // the same at the end, not reaching into those
  while (tail < parts.size() - head) {
    const std::string& t = parts[parts.size() - 1 - tail].text;
    if (before + after + t.size() > text.size() ||
        text.compare(text.size() - after - t.size(), t.size(), t) != 0)
      break;
    after += t.size();
    ++tail;
  }
  std::string out;
  for (size_t k = 0; k < head; ++k) out += parts[k].bytes;
  out.append(text, before, text.size() - before - after);
  for (size_t k = parts.size() - tail; k < parts.size(); ++k) out += parts[k].bytes;
  return out;
}

// The document's text lines (the first of `doc`, as many as `docKeys`)
// against the file's: a line that is one of the file's is that line as read;
// a line of its own between two such takes the line end of the file line in
// its place there, if the file has one (a line changed in place), else the
// file's first kind. A line of its own that is one of the file's lines as
// loaded (`loaded`, where each document line stands among those) is that
// line as loaded: a line a save left out and undo put back.
void matchedRecords(const FileLines& file, const std::vector<Keyed>& fileKeys,
                    const std::vector<Keyed>& docKeys, std::vector<std::string>& doc, LineEnd first,
                    const FileLines* loaded, const std::vector<long>& inLoaded, std::vector<FileLine>& out) {
  const size_t docLines = docKeys.size(), fileLines = fileKeys.size();
  const std::vector<long> match = matchLines(docKeys, fileKeys);
  size_t nextFile = 0;  // the file line after the last one matched
  for (size_t i = 0; i < docLines;) {
    if (match[i] >= 0) {
      const size_t f = static_cast<size_t>(match[i]);
      if (const FileLine* own = file.own(f)) out.push_back(*own);
      else out.push_back({std::move(doc[i]), {}, file[f].end});  // the file line's bytes
      nextFile = f + 1;
      ++i;
      continue;
    }
    size_t end = i;
    while (end < docLines && match[end] < 0) ++end;
    const size_t until = end < docLines ? static_cast<size_t>(match[end]) : fileLines;
    for (size_t k = i; k < end; ++k) {
      if (loaded && inLoaded[k] >= 0) {
        const size_t f = static_cast<size_t>(inLoaded[k]);
        if (const FileLine* own = loaded->own(f)) out.push_back(*own);
        else out.push_back({std::move(doc[k]), {}, (*loaded)[f].end});
        continue;
      }
      const size_t inPlace = nextFile + (k - i);
      if (inPlace >= until) {
        out.push_back({std::move(doc[k]), {}, first});
        continue;
      }
      const FileLine* was = file.own(inPlace);
      const LineEnd end = file[inPlace].end;
      std::string bytes = was ? keepUntouchedParts(*was, doc[k]) : doc[k];
      if (bytes == doc[k]) out.push_back({std::move(bytes), {}, end});
      else out.push_back({std::move(bytes), std::move(doc[k]), end});
    }
    i = end;
  }
}

}  // namespace

std::vector<FileLine> fileRecords(const FileForm& form, const std::vector<std::u32string_view>& lines) {
  std::vector<std::string> doc;
  doc.reserve(lines.size());
  for (std::u32string_view line : lines) doc.push_back(encodeLine(form, line));
  return encodedRecords(form, std::move(doc));
}

std::vector<FileLine> encodedRecords(const FileForm& form, std::vector<std::string> doc) {
  const LineEnd first = firstEnd(form);
  std::vector<FileLine> out;
  if (!form.read) {
    for (std::string& bytes : doc) out.push_back({std::move(bytes), {}, first});
    return finishRecords(form, first, out);
  }

  // An empty file stays empty until a line is added or text typed (the
  // editor counts the empty line the cursor stands on).
  if (form.read->empty() && doc.size() <= 1 && (doc.empty() || doc[0].empty())) return out;
  size_t docLines = doc.size();
  while (docLines > 0 && doc[docLines - 1].empty()) --docLines;
  const std::vector<Keyed> docKeys = keyed(doc, docLines);
  // After a save, the file as loaded as well: a document whose text is the
  // file's as loaded (undo has taken back all that the saves between
  // wrote) is that file; any other is matched with the file as last
  // written, and the file as loaded finds the lines left over.
  const FileLines* file = form.read.get();
  const FileLines* other = form.loaded && form.loaded != form.read ? form.loaded.get() : nullptr;
  std::vector<long> inOther;
  auto textLines = [](const FileLines& lines) {
    size_t n = lines.size();
    while (n > 0 && lines[n - 1].length == 0) --n;
    return n;
  };
  if (other) {
    inOther = matchLines(docKeys, keyed(*other, textLines(*other)));
    std::vector<long> inFile = matchLines(docKeys, keyed(*file, textLines(*file)));
    auto found = [](const std::vector<long>& m) {
      return std::count_if(m.begin(), m.end(), [](long f) { return f >= 0; });
    };
    if (static_cast<size_t>(found(inOther)) == docKeys.size() && docKeys.size() == textLines(*other) &&
        found(inFile) < found(inOther)) {
      std::swap(file, other);
      std::swap(inOther, inFile);
    }
  }
  const size_t fileLines = textLines(*file);
  matchedRecords(*file, keyed(*file, fileLines), docKeys, doc, first, other, inOther, out);
  // The document's empty lines after its text (down to the cursor's line,
  // where it stands below the text), no more and no fewer: those the file
  // had there keep their line ends.
  const size_t docEmpty = doc.size() - docLines, fileEmpty = file->size() - fileLines;
  for (size_t k = 0; k < docEmpty; ++k)
    out.push_back(FileLine{{}, {}, k < fileEmpty ? (*file)[fileLines + k].end : first});
  return finishRecords(form, first, out);
}

FileLines::FileLines(const std::vector<FileLine>& lines) {
  lines_.reserve(lines.size());
  for (const FileLine& line : lines) add(line.bytes, line.composed, line.end);
}

void FileLines::add(std::string_view bytes, std::string composed, LineEnd end) {
  Line line;
  line.end = end;
  if (composed.empty()) {
    line.hash = textHash(bytes);
    line.length = lengthKey(bytes.size());
  } else {
    line.hash = textHash(composed);
    line.length = lengthKey(composed.size());
    ownAt_.push_back(lines_.size());
    own_.push_back({std::string(bytes), std::move(composed), end});
  }
  lines_.push_back(line);
}

const FileLine* FileLines::own(size_t i) const {
  auto at = std::lower_bound(ownAt_.begin(), ownAt_.end(), i);
  return at != ownAt_.end() && *at == i ? &own_[static_cast<size_t>(at - ownAt_.begin())] : nullptr;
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
    LineEnd lineEnds;
  } forms[] = {
      {"cp437-crlf", FileForm::Encoding::Cp437, LineEnd::CrLf},
      {"cp437-lf", FileForm::Encoding::Cp437, LineEnd::Lf},
      {"utf8-lf", FileForm::Encoding::Utf8, LineEnd::Lf},
      {"utf8-crlf", FileForm::Encoding::Utf8, LineEnd::CrLf},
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

FileForm formFound(const InputShape& shape) {
  FileForm form;
  using Ends = InputShape::Ends;
  const bool linuxEnds = shape.firstEnd == Ends::Lf || shape.firstEnd == Ends::None;
  const bool utf8 = shape.utf8 && (shape.multibyte || (shape.ascii && linuxEnds));
  form.encoding = utf8 ? FileForm::Encoding::Utf8 : FileForm::Encoding::Cp437;
  form.lineEnds = shape.firstEnd == Ends::Lf     ? LineEnd::Lf
                  : shape.firstEnd == Ends::Cr   ? LineEnd::Cr
                  : shape.firstEnd == Ends::CrLf ? LineEnd::CrLf
                  : utf8                         ? LineEnd::Lf
                                                 : LineEnd::CrLf;
  form.finalLineEnd = shape.finalLineEnd;
  form.endMark = shape.endMark;
  return form;
}

std::optional<std::string> composedBytes(const std::string& bytes, std::u32string_view text) {
  bool plain = true;  // below U+0300 every text is in NFC already
  for (char32_t c : text) plain = plain && c < 0x300;
  if (plain || bytes.find('\0') != std::string::npos || text.find(Placeholder) != std::u32string_view::npos)
    return std::nullopt;
  utf8proc_uint8_t* nfc = nullptr;
  utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(bytes.data()),
                                    static_cast<utf8proc_ssize_t>(bytes.size()), &nfc,
                                    static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  std::string composed;
  const bool mapped = n >= 0 && nfc;
  if (mapped) composed.assign(reinterpret_cast<const char*>(nfc), static_cast<size_t>(n));
  std::free(nfc);
  if (!mapped || composed == bytes) return std::nullopt;
  return composed;
}

}  // namespace qp
