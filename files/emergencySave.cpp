// The emergency copy: when the terminal hangs up or the program is told to
// stop, the text on hand is written out before anything else, in the
// document file format, to a file that never replaces an existing one.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "console/Cp437.h"
#include "editor/Editor.h"
#include "files/Files.h"

namespace fs = std::filesystem;

namespace qp {

namespace {
// NAME, then NAME.1, NAME.2 ... in `folder`, the first that is free.
bool writeNumbered(const fs::path& folder, const std::string& name, const std::string& bytes, unsigned mode,
                   fs::path& written) {
  for (int n = 0; n < 1000; ++n) {
    fs::path candidate = folder / (n == 0 ? name : name + "." + std::to_string(n));
    bool exists = false;
    if (Disk::createFile(candidate, bytes, mode, exists)) {
      written = candidate;
      return true;
    }
    if (!exists) return false;  // the folder refuses us: try another one
  }
  return false;
}
}  // namespace

namespace {
constexpr unsigned long long DigestStart = 14695981039346656037ull;
constexpr unsigned long long mixed(unsigned long long h, unsigned long long v) {
  return (h ^ v) * 1099511628211ull;
}
}  // namespace

// The lines up to the last one that is not empty: lines below it come and
// go with the cursor and are nothing to keep.
unsigned long long documentDigest(Program& p) {
  // Read without marking the lines as written (the undo history compares
  // the lines marked so at every key).
  const auto& lines = std::as_const(p.lines);
  int count = p.lineCount < 0 ? 0 : (p.lineCount > LineSlots ? LineSlots : p.lineCount);
  while (count > 0 && lines[count].empty()) --count;
  unsigned long long h = DigestStart;
  auto mix = [&h](unsigned long long v) { h = mixed(h, v); };
  for (int i = 1; i <= count; ++i) {
    lines[i].visit([&mix](auto chars) {
      // Eight characters below U+0100 at a time, as one word: a line kept
      // in bytes and the same text in wide characters digest alike.
      size_t k = 0;
      for (; k + 8 <= chars.size(); k += 8) {
        unsigned long long word = 0;
        bool bytes = true;
        for (size_t j = 0; j < 8; ++j) {
          bytes = bytes && chars[k + j] <= 0xFF;
          word |= static_cast<unsigned long long>(chars[k + j] & 0xFF) << (8 * j);
        }
        if (bytes) {
          mix(word);
        } else {
          for (size_t j = 0; j < 8; ++j) mix(chars[k + j]);
        }
      }
      for (; k < chars.size(); ++k) mix(chars[k]);
    });
    mix(0x110000);  // the line's end, which no character equals
  }
  mix(static_cast<unsigned long long>(count));
  return h;
}

unsigned long long emptyDocumentDigest() { return mixed(DigestStart, 0); }

void keepDocumentState(Program& p) { p.keptDigest = documentDigest(p); }

bool documentChanged(Program& p) { return documentDigest(p) != p.keptDigest; }

std::string emergencySave(Program& p) {
  // A document as it was loaded or saved is on disk already: a copy of it
  // would only litter the folder.
  if (!documentChanged(p)) return {};
  // Only slots that exist: a bad count must not raise an error now. The
  // copy is what F2 would write.
  const int count = std::clamp(p.lineCount, 0, LineSlots);
  if (!holdsText(p)) return {};
  std::string bytes;
  for (const FileLine& record : documentRecords(p, count)) {
    bytes += record.bytes;
    bytes += lineEndBytes(record.end);
  }

  std::vector<std::pair<fs::path, std::string>> places;  // folder, file name
  unsigned mode = 0600;
  fs::path document;
  if (!p.fileName.empty() && p.con.disk().resolve(toUtf8(p.fileName), document) == 0 &&
      !document.filename().empty()) {
    if (auto own = Disk::regularFileMode(document)) mode = *own;
    places.push_back({document.parent_path().empty() ? fs::path(".") : document.parent_path(),
                      document.filename().string() + ".save"});
  }
  // With no name, or when the document's folder takes nothing, the current
  // folder; failing that, the home and temporary folders, so that the text
  // is not lost for want of a writable place.
  std::string own = "quilpen." + std::to_string(::getpid()) + ".save";
  std::error_code ec;
  fs::path here = fs::current_path(ec);
  places.push_back({ec ? fs::path(".") : here, own});
  if (const char* home = std::getenv("HOME"); home && *home) places.push_back({home, own});
  const char* tmp = std::getenv("TMPDIR");
  places.push_back({tmp && *tmp ? tmp : "/tmp", own});

  for (const auto& [folder, name] : places) {
    fs::path written;
    if (writeNumbered(folder, name, bytes, mode, written)) return written.string();
  }
  return {};
}

}  // namespace qp
