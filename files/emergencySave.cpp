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
