// Recovery copies: while the document differs from its file, a copy of it
// stands in the state folder, brought up to date while the program waits
// for keys, so that a program that dies (killed, crashed, the machine
// stopped) loses nothing but the last second's typing. The copy is offered
// when that file is opened again; a document dropped on purpose is kept
// aside for a week. Here too: the question before a save over a file that
// another program changed, and the lock that keeps one Quilpen to a file.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "console/Cp437.h"
#include "console/Shorten.h"
#include "editor/Editor.h"
#include "files/Files.h"
#include "files/copyText.h"
#include "program/Flow.h"
#include "program/Scalars.h"

namespace fs = std::filesystem;

namespace qp {

namespace {

constexpr long long PauseMs = 500;    // a pause in typing this long brings the copy up to date
constexpr long long MaxLagMs = 1500;  // while typing goes on, the copy is never further behind
constexpr long long KeepAsideSeconds = 7LL * 24 * 3600;
constexpr long long KeepVersionAtMost = 10LL << 20;  // a file replaced that is larger is not kept
constexpr long long KeptAtMost = 50LL << 20;         // the texts and versions set aside, together
// A line this long that is as the file holds it is named in the copy by its
// place in the file, not written out: only lines read from a file are ever
// so long, and a copy then costs what changed.
constexpr size_t NamedAtLeast = 4096;

std::string shownNow(Program& p) {
  std::tm t = p.con.backend().localTime();
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d:%02d on %02d-%02d-%04d", t.tm_hour, t.tm_min, t.tm_mon + 1, t.tm_mday,
                t.tm_year + 1900);
  return buf;
}

int clampedCount(const Program& p) { return std::clamp(p.lineCount, 0, LineSlots); }

std::string realPathOf(Program& p, const std::u32string& name) {
  fs::path path;
  if (name.empty() || p.con.disk().resolve(toUtf8(name), path) != 0) return {};
  std::error_code ec;
  const fs::path whole = fs::absolute(path, ec);
  if (ec) return fs::absolute(path).lexically_normal().string();
  // The file's links resolved; for a file not made yet, its folder's and
  // then its name. realpath rather than the library's canonical forms, whose
  // code is large for what they do here.
  auto real = [](const fs::path& p) {
    std::unique_ptr<char, decltype(&std::free)> r(::realpath(p.c_str(), nullptr), &std::free);
    return r ? std::optional<fs::path>(r.get()) : std::nullopt;
  };
  if (auto r = real(whole)) return r->string();
  if (errno == ENOENT)
    if (auto folder = real(whole.parent_path()))
      return (*folder / whole.filename()).lexically_normal().string();
  return whole.lexically_normal().string();
}

// The header's fields a copy and a kept version take alike.
CopyHeader headerFor(Program& p, std::string real) {
  CopyHeader h;
  h.written = static_cast<long long>(StateFolder::wallSeconds());
  h.shown = shownNow(p);
  h.name = p.fileName;
  h.path = std::move(real);
  h.scalars = notedScalars(p);
  return h;
}

// Whether the copy may name lines by their place in the document's file:
// the file at the document's name is the version read or saved last, and
// the slots' origins number its lines.
bool linesNameable(Program& p, const std::string& real) {
  const Recovery& r = p.recovery;
  return r.originLines && r.originLines == p.fileForm.read && p.fileOnDisk.known && !real.empty() &&
         real == r.identityPath && p.con.disk().identify(toUtf8(p.fileName)).sameVersion(p.fileOnDisk);
}

// The line of the file that the copy names in place of line i, or 0 where
// the line is written out.
int namedLine(const Program& p, const FileLines* from, int i) {
  if (!from) return 0;
  const Line& line = p.lines.at(i);
  const int o = p.lines.origin(i);
  if (o < 1 || static_cast<size_t>(o) > from->size() || line.size() < NamedAtLeast) return 0;
  return (*from)[static_cast<size_t>(o - 1)].length >= line.size() ? o : 0;  // a byte a character at least
}

// The copy's text, handed to `out` a piece at a time as it is made. Long
// lines as the file holds them are named by their place, unless `whole`.
void writeCopyText(Program& p, StateFolder::Pieces& out, bool whole) {
  CopyHeader h = headerFor(p, realPathOf(p, p.fileName));
  // The lines first (a document of short lines has none to name), then the
  // file.
  const FileLines* from = whole ? nullptr : p.fileForm.read.get();
  for (int i = 1, n = clampedCount(p); i <= n && from && !h.naming; ++i)
    h.naming = namedLine(p, from, i) != 0;
  if (h.naming && !linesNameable(p, h.path)) h.naming = false;
  if (!h.naming) from = nullptr;
  p.recovery.copyNamesLines = h.naming;
  h.identity = p.fileOnDisk;
  h.cutFile = p.cutFile;
  h.form = p.fileForm;
  const int count = clampedCount(p);
  h.scalars.lineCount = count;  // no more than the table has slots
  h.insertMode = p.insertMode;
  out.append(copyHeaderText(h));
  for (int i = 1; i <= count; ++i) {
    if (const int o = h.naming ? namedLine(p, from, i) : 0; o != 0) {
      out.append(namedLineText(o, (*from)[static_cast<size_t>(o - 1)]) + "\n");
      continue;
    }
    p.lines.at(i).visit([&out](auto chars) { appendEscaped(out, chars); });
    out.append("\n", 1);
  }
}

// The lines the copy names by their place in its file, read from the file
// as a load reads them, with that file's lines (as FileForm::read keeps
// them) in `read`. False, with no line taken in, when the file is no
// longer the version the copy was written over or those lines are not as
// they were: such a copy cannot be restored whole.
bool linesFromFile(Program& p, CopyRecord& c, std::shared_ptr<const FileLines>& read) {
  if (c.named.empty()) return true;
  Disk& disk = p.con.disk();
  if (c.path.empty() || !c.identity.known || !disk.identify(c.path).sameVersion(c.identity)) return false;
  std::vector<size_t> order(c.named.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(),
                   [&c](size_t a, size_t b) { return c.named[a].line < c.named[b].line; });
  std::vector<int> wanted;
  wanted.reserve(order.size());
  for (const size_t k : order) wanted.push_back(c.named[k].line);
  std::vector<std::u32string> texts;
  read = p.con.linesOnDisk(fromUtf8(c.path), MaxLines, c.form, &wanted, &texts);
  // Changed while it was read, or not as named.
  if (!read || texts.size() != wanted.size() || !disk.identify(c.path).sameVersion(c.identity)) return false;
  for (const CopyRecord::Named& n : c.named) {
    const FileLines::Line& l = (*read)[static_cast<size_t>(n.line - 1)];
    if (l.hash != n.hash || l.length != n.length) return false;
  }
  for (size_t j = 0; j < order.size(); ++j) c.lines[c.named[order[j]].index] = std::move(texts[j]);
  return true;
}

// The document becomes the copy's text, as unsaved changes; its lines named
// by their place in the file read (linesFromFile) into `read`.
void takeCopy(Program& p, const CopyRecord& c, std::shared_ptr<const FileLines> read = nullptr) {
  emptyDocument(p);
  int n = 0;
  for (const auto& l : c.lines) p.lines.set(++n, l);
  p.lineCount = n;
  p.fileName = c.name;
  p.fileForm = c.form;
  // The lines it holds unchanged from the file on disk keep that file's
  // bytes and line ends when saved, as after a load of the file.
  if (read) p.fileForm.read = std::move(read);
  else if (!c.name.empty()) p.fileForm.read = p.con.linesOnDisk(c.name, MaxLines, c.form);
  p.fileForm.loaded = p.fileForm.read;
  // The lines named are those of the file: the next copy names them again.
  for (const CopyRecord::Named& named : c.named)
    p.lines.setOrigin(static_cast<int>(named.index) + 1, named.line);
  p.recovery.originLines = c.named.empty() ? nullptr : p.fileForm.read;
  p.leftMargin = c.scalars.leftMargin;
  p.rightMargin = c.scalars.rightMargin;
  p.topLine = std::min(c.scalars.topLine, std::max(1, n));
  p.cursorRow = EditTop;
  p.cursorCol = p.leftMargin;
  p.insertMode = c.insertMode;
  dropBookmark(p);
  p.cutFile = c.cutFile;  // as cut as the loaded document was
  p.history.clear();      // a document of its own: nothing to take back
  refreshAllLines(p);
  for (int i = 1; i <= n; ++i) refreshLine(p, i);
  // Never what the file holds: a save is still to come.
  p.keptDigest = ~documentDigest(p);
  p.fileOnDisk = c.identity;
  p.recovery.identityPath = c.path;
}

// A question or notice about a file on row 25: `before`, the name, `rest`,
// the name cut from the front to leave room for the rest.
std::u32string aboutFile(std::u32string_view before, const std::u32string& name, std::u32string_view rest) {
  const size_t around = before.size() + rest.size();
  std::u32string said(before);
  said += shortened(name, around < 70 ? 79 - around : 9);
  said += rest;
  return shortened(said, 79);
}

std::string copyName(Program& p) {
  Recovery& r = p.recovery;
  if (r.copyName.empty())
    r.copyName = p.con.stateFolder()->session() + "-" + std::to_string(++r.documents) + ".copy";
  return r.copyName;
}

void sayFailure(Program& p, const std::string& why) {
  Recovery& r = p.recovery;
  if (r.failureSaid) return;
  r.failureSaid = true;
  r.wakeForNotice = true;
  // The folder as much of it as row 25 has room for, none when the reason
  // takes the row.
  const std::u32string said = U"Recovery copies cannot be kept: " + fromUtf8(why);
  const size_t room = said.size() + 5 < 79 ? 79 - said.size() - 5 : 0;
  p.idleNotice = room < 12
                     ? shortened(said, 79)
                     : said + U", in " + shortened(fromUtf8(p.con.stateFolder()->folder().string()), room);
}

// Writes the copy now, with every line written out when `whole` (a copy
// meant to outlast the file's present version). False when it could not be
// written (said once).
bool writeCopy(Program& p, unsigned long long digest, bool whole = false) {
  StateFolder& sf = *p.con.stateFolder();
  Recovery& r = p.recovery;
  r.copyDigest = digest;  // tried: not again before the text changes once more
  r.unkeptSince = -1;
  if (!sf.holdRun()) {
    std::string why = sf.prepare();
    sayFailure(p, why.empty() ? "cannot lock the state folder" : why);
    return false;
  }
  const bool had = !r.copyName.empty();
  std::string why =
      sf.writeWhole(copyName(p), [&p, whole](StateFolder::Pieces& out) { writeCopyText(p, out, whole); });
  if (why.empty()) return true;
  if (!had) r.copyName.clear();
  sayFailure(p, why);
  return false;
}

struct Found {
  fs::path path;
  CopyRecord record;
  bool aside = false;
};

// The copies in the state folder that no running Quilpen holds (those set
// aside too, withAside), read as far as `keep` says: those that read, newest first;
// those that do not (cut short, emptied, a header broken) in `damaged`, in
// order. One reader reads them all, so that what is held at once is one
// block and one line, never the folder's texts.
std::vector<Found> copiesLeft(StateFolder& sf, CopyLines keep, std::vector<fs::path>* damaged = nullptr,
                              bool withAside = true) {
  std::vector<Found> out;
  StateFolder::LineReader in;
  for (const auto& e : sf.copies(withAside)) {
    if (!e.aside && sf.runAlive(e.path)) continue;
    Found f{e.path, {}, e.aside};
    if (readCopy(in, e.path, f.record, keep)) out.push_back(std::move(f));
    else if (damaged) damaged->push_back(e.path);
  }
  std::stable_sort(out.begin(), out.end(), [](const Found& a, const Found& b) {
    return a.record.written != b.record.written ? a.record.written > b.record.written : a.path > b.path;
  });
  if (damaged) std::sort(damaged->begin(), damaged->end());
  return out;
}

void forgetCopy(Program& p) {
  Recovery& r = p.recovery;
  r.copyName.clear();
  r.copyNamesLines = false;
  r.unkeptSince = -1;
  r.changedAt = -1;
  r.copyDigest = p.keptDigest;
}

// ---- versions a save replaced, kept as copies set aside

// Everything set aside (texts dropped, versions a save replaced) stays
// within its bytes, the oldest dropped first; never `justKept`, the one
// set aside a moment ago.
void boundAside(StateFolder& sf, const fs::path& justKept) {
  sf.limitAside([](const std::string& name) { return name.size() > 5 && name.ends_with(".copy"); },
                KeptAtMost, justKept.filename().string());
}

bool validUtf8(std::string_view s, bool& multibyte) {
  auto byte = [&s](size_t i) { return static_cast<unsigned char>(s[i]); };
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = byte(i);
    if (c < 0x80) {
      ++i;
      continue;
    }
    const size_t n = c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xF0 && c < 0xF5 ? 3 : 0;
    if (n == 0 || i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k)
      if ((byte(i + k) & 0xC0) != 0x80) return false;
    const unsigned char d = byte(i + 1);
    if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0) || (c == 0xF0 && d < 0x90) ||
        (c == 0xF4 && d >= 0x90))
      return false;  // too long a form, a surrogate, beyond U+10FFFF
    multibyte = true;
    i += n + 1;
  }
  return true;
}

// A file's lines as a load reads them, and the form it is found in: a
// Ctrl-Z ends the text; in a file whose first line end is LF only LF ends a
// line, in any other CR, CR LF and LF do.
std::vector<std::u32string> linesOfFile(std::string_view bytes, FileForm& form) {
  InputShape shape;
  if (const size_t z = bytes.find('\x1a'); z != std::string_view::npos) {
    shape.endMark = z + 1 == bytes.size();
    bytes = bytes.substr(0, z);
  }
  if (const size_t e = bytes.find_first_of("\r\n"); e != std::string_view::npos)
    shape.firstEnd = bytes[e] == '\n'                               ? LineEnd::Lf
                     : e + 1 < bytes.size() && bytes[e + 1] == '\n' ? LineEnd::CrLf
                                                                    : LineEnd::Cr;
  shape.ascii =
      std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  shape.utf8 = validUtf8(bytes, shape.multibyte);
  shape.finalLineEnd = bytes.empty() || bytes.back() == '\n' || bytes.back() == '\r';
  form = formFound(shape);
  const bool lfOnly = shape.firstEnd == LineEnd::Lf;
  std::vector<std::u32string> lines;
  for (size_t at = 0; at < bytes.size();) {
    size_t end = lfOnly ? bytes.find('\n', at) : bytes.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = bytes.size();
    lines.push_back(decodeLine(form, bytes.substr(at, end - at)));
    at = end + (end < bytes.size() && !lfOnly && bytes[end] == '\r' && end + 1 < bytes.size() &&
                        bytes[end + 1] == '\n'
                    ? 2
                    : 1);
  }
  return lines;
}

void takeLock(Program& p, const std::string& real) {
  StateFolder& sf = *p.con.stateFolder();
  Recovery& r = p.recovery;
  if (real.empty() || sf.holdsLockFor(real)) return;
  long pid = 0;
  r.lockedPath.clear();
  if (sf.lockFile(real, pid) != StateFolder::Lock::Failed) r.lockedPath = real;
}

}  // namespace

void startRecovery(Program& p) {
  p.keptDigest = documentDigest(p);
  forgetCopy(p);
  StateFolder* sf = p.con.stateFolder();
  if (!sf) return;
  if (sf->trust().empty()) {  // a folder others may write to is left as it is
    sf->expireAside(KeepAsideSeconds);
    sf->sweepEndedRuns();
    // A damaged copy is listed as such for a week, then goes too: only a
    // copy that old is read to see whether it is one (those set aside that
    // long ago are gone already).
    StateFolder::LineReader in;
    const std::time_t now = StateFolder::wallSeconds();
    for (const auto& e : sf->copies(false)) {
      CopyRecord c;
      if (now - e.modified > KeepAsideSeconds && !sf->runAlive(e.path) &&
          !readCopy(in, e.path, c, CopyLines::Check))
        sf->removeIfOlder(e.path, KeepAsideSeconds);
    }
  }
  p.con.setIdleWork([&p](long long now) { return recoveryIdle(p, now); });
}

long long recoveryIdle(Program& p, long long now) {
  StateFolder* sf = p.con.stateFolder();
  if (!sf) return -1;
  Recovery& r = p.recovery;
  if (r.wakeForNotice) {
    // Once, so that the wait ends and the editor says it.
    r.wakeForNotice = false;
    return now;
  }
  // Only a key changes the text: with none since the last look, and no
  // change waiting for the copy, there is nothing to look at.
  const bool keyCame = p.con.keysTaken() != r.keysSeen;
  r.keysSeen = p.con.keysTaken();
  if (r.unkeptSince < 0 && !keyCame) return -1;
  // While typing goes on, each key counts as a change: the text is looked
  // at when the copy is due, not at every key.
  if (r.unkeptSince >= 0) {
    if (keyCame) r.changedAt = now;
    const long long due = std::min(r.changedAt + PauseMs, r.unkeptSince + MaxLagMs);
    if (now < due) return due;
  }
  const unsigned long long d = documentDigest(p);
  if (d == p.keptDigest) {
    // As its file holds it (saved, or changed back): no copy.
    if (!r.copyName.empty()) sf->remove(r.copyName);
    forgetCopy(p);
    return -1;
  }
  if (d == r.copyDigest) {
    r.unkeptSince = -1;
    return -1;
  }
  if (r.unkeptSince < 0) {
    r.unkeptSince = r.changedAt = now;
    return now + PauseMs;
  }
  writeCopy(p, d);
  return r.wakeForNotice ? now : -1;
}

void documentClosing(Program& p) {
  StateFolder* sf = p.con.stateFolder();
  Recovery& r = p.recovery;
  r.namedPath.clear();
  if (!sf) return;
  const unsigned long long d = documentDigest(p);
  // Kept aside for a week, whatever becomes of the file meanwhile: whole.
  if (d != p.keptDigest && holdsText(p) && writeCopy(p, d, true)) {
    fs::path aside = sf->moveAside(sf->folder() / r.copyName);
    if (!aside.empty()) {
      r.keptAside.push_back(aside.filename().string());
      boundAside(*sf, aside);
    }
  } else if (!r.copyName.empty()) {
    sf->remove(r.copyName);
  }
  sf->unlockFile();
  r.lockedPath.clear();
  r.identityPath.clear();
  // What comes next starts with no text: that is its file's state until a
  // load or a save says otherwise.
  p.keptDigest = emptyDocumentDigest();
  forgetCopy(p);
}

void documentOnDisk(Program& p) {
  Recovery& r = p.recovery;
  StateFolder* sf = p.con.stateFolder();
  const std::string real = realPathOf(p, p.fileName);
  r.identityPath = real;
  r.namedPath.clear();  // a file of its own now
  if (!sf) return;
  // The document is its file, line for line: line i is the file's line i.
  const int count = clampedCount(p);
  for (int i = 1; i <= LineSlots; ++i) p.lines.setOrigin(i, i <= count ? i : 0);
  r.originLines = p.fileForm.read;
  if (!r.copyName.empty()) sf->remove(r.copyName);
  forgetCopy(p);
  takeLock(p, real);
}

bool openGuard(Program& p) {
  StateFolder* sf = p.con.stateFolder();
  if (!sf || p.fileName.empty()) return false;
  const std::string real = realPathOf(p, p.fileName);
  if (real.empty()) return false;
  Recovery& r = p.recovery;
  if (!sf->holdsLockFor(real)) {
    r.lockedPath.clear();
    long pid = 0;
    switch (sf->lockFile(real, pid)) {
      case StateFolder::Lock::Taken: r.lockedPath = real; break;
      case StateFolder::Lock::Failed: break;
      case StateFolder::Lock::HeldElsewhere: {
        const std::u32string rest = U" is open in another Quilpen (process " + fromUtf8(std::to_string(pid)) +
                                    U"). Open it anyway Y/N ?";
        if (!askOnMessageRow(p, aboutFile(U"", p.fileName, rest), true)) {
          sf->unlockFile();
          reenter(p);  // back where the open began
        }
        r.lockedPath = real;  // opened anyway: this run holds its own lock too
        break;
      }
    }
  }

  // The copies left of this file by runs that ended, by their headers; the
  // newest that reads whole is offered, and only that one is read whole.
  std::vector<Found> mine;
  for (auto& f : copiesLeft(*sf, CopyLines::None, nullptr, false))
    if (f.record.path == real) mine.push_back(std::move(f));
  StateFolder::LineReader in;
  size_t offered = 0;
  while (offered < mine.size() && !readCopy(in, mine[offered].path, mine[offered].record, CopyLines::All))
    mine.erase(mine.begin() + static_cast<std::ptrdiff_t>(offered));
  // The others are set aside, but for those damaged, which stay to be listed.
  for (size_t i = 1; i < mine.size();) {
    CopyRecord c;
    if (readCopy(in, mine[i].path, c, CopyLines::Check)) ++i;
    else mine.erase(mine.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (mine.empty()) return false;
  // A copy that names lines of the file it was written over needs that
  // version of the file: with any other it cannot be restored whole, and
  // stays set aside (quilpen --recover lists it), never restored in part.
  std::shared_ptr<const FileLines> read;
  if (!linesFromFile(p, mine.front().record, read)) {
    fs::path where;
    for (const Found& f : mine) {
      fs::path to = sf->moveAside(f.path);
      if (where.empty()) where = to;
    }
    if (!where.empty()) boundAside(*sf, where);
    const std::u32string rest = U" changed since.";
    const std::u32string said =
        U"Changes kept " + fromUtf8(mine.front().record.shown) + U" cannot be restored: ";
    p.loadNotice = aboutFile(said, p.fileName, rest);
    return false;
  }
  const std::u32string rest = U" kept " + fromUtf8(mine.front().record.shown) + U". Restore them Y/N ?";
  const bool restore = askOnMessageRow(p, aboutFile(U"Changes to ", p.fileName, rest), true);
  size_t first = 0;
  if (restore) {
    const std::u32string asTyped = p.fileName;
    takeCopy(p, mine.front().record, std::move(read));
    p.fileName = asTyped;
    if (sf->adopt(mine.front().path, copyName(p))) {
      r.copyDigest = documentDigest(p);
    } else {
      r.copyName.clear();
    }
    first = 1;
  }
  fs::path where;
  for (size_t i = first; i < mine.size(); ++i) {
    fs::path to = sf->moveAside(mine[i].path);
    if (where.empty()) where = to;
  }
  if (!where.empty()) boundAside(*sf, where);
  if (!restore && !where.empty()) {
    const std::u32string said = U"The changes are kept in ";
    p.loadNotice = said + shortened(fromUtf8(where.string()), 79 - said.size());
  }
  return restore;
}

void documentRenamed(Program& p) {
  if (p.con.stateFolder()) takeLock(p, realPathOf(p, p.fileName));
}

void documentNamed(Program& p) {
  Recovery& r = p.recovery;
  r.namedPath = realPathOf(p, p.fileName);
  r.namedAbsent = !r.namedPath.empty() && !p.con.disk().identify(toUtf8(p.fileName)).known;
}

void keepReplacedVersion(Program& p) {
  StateFolder* sf = p.con.stateFolder();
  if (!sf || p.fileName.empty()) return;
  Disk& disk = p.con.disk();
  const std::string typed = toUtf8(p.fileName);
  const FileIdentity now = disk.identify(typed);
  if (!now.known) return;  // nothing there to replace
  Recovery& r = p.recovery;
  const std::string real = realPathOf(p, p.fileName);
  // The document's own file, as this run read or saved it last.
  if (real == r.identityPath && now.sameVersion(p.fileOnDisk)) return;
  auto notKept = [&](const char* why) { r.notKept.push_back(typed + " was replaced and not kept: " + why); };
  if (now.size > KeepVersionAtMost) return notKept("it is over 10 MB");
  fs::path path;
  std::string bytes;
  if (disk.resolve(typed, path) != 0 || !StateFolder::read(path, bytes))
    return notKept("it could not be read");
  FileForm form;
  const std::vector<std::u32string> lines = linesOfFile(bytes, form);
  if (lines.size() > static_cast<size_t>(MaxLines)) return notKept("it holds more than 392 lines");
  CopyHeader h = headerFor(p, real);
  h.identity = {};  // not the file's version now: bringing it back replaces whatever is there
  h.replaced = true;
  h.form = form;
  // Its view at the top, the cursor at the margin, overwriting.
  h.scalars.topLine = 1;
  h.scalars.cursorRow = EditTop;
  h.scalars.cursorCol = p.leftMargin;
  const std::string s = copyText(h, lines);
  const std::string name = sf->session() + "-v" + std::to_string(++r.versions) + ".copy";
  if (std::string why = sf->writeWhole(name, s); !why.empty()) return notKept(why.c_str());
  const fs::path aside = sf->moveAside(sf->folder() / name);
  if (aside.empty()) {
    sf->remove(name);
    return notKept("the state folder takes nothing");
  }
  r.keptVersions.push_back(aside.filename().string());
  boundAside(*sf, aside);
}

bool confirmReplace(Program& p) {
  const std::string real = realPathOf(p, p.fileName);
  const FileIdentity now = p.con.disk().identify(toUtf8(p.fileName));
  const Recovery& r = p.recovery;
  if (!real.empty() && real == r.namedPath && r.namedAbsent && now.known) {
    const std::u32string rest = U" was made by another program since Quilpen looked. Replace it Y/N ?";
    return askOnMessageRow(p, aboutFile(U"", p.fileName, rest));
  }
  if (real.empty() || real != p.recovery.identityPath || !p.fileOnDisk.known) return true;
  if (!now.known || now.sameVersion(p.fileOnDisk)) return true;  // deleted meanwhile: nothing to lose
  const std::u32string rest = U" changed by another program since Quilpen read it. Replace it Y/N ?";
  return askOnMessageRow(p, aboutFile(U"", p.fileName, rest));
}

std::vector<RecoveryListing> listRecoveryCopies(StateFolder& sf) {
  std::vector<RecoveryListing> out;
  std::vector<fs::path> damaged;
  for (const auto& f : copiesLeft(sf, CopyLines::First, &damaged)) {
    RecoveryListing l;
    l.path = f.path.string();
    l.shown = f.record.shown;
    l.name = toUtf8(f.record.name);
    l.firstLine = toUtf8(f.record.firstLine);
    l.aside = f.aside;
    l.replaced = f.record.replaced;
    l.fileChanged = f.record.naming && !Disk::identifyPath(f.record.path).sameVersion(f.record.identity);
    if (!f.record.path.empty()) {
      const fs::path where(f.record.path);
      l.name = where.filename().string();
      l.folder = where.parent_path().string();
    }
    out.push_back(std::move(l));
  }
  for (const fs::path& copy : damaged) {
    RecoveryListing l;
    l.path = copy.string();
    l.damaged = true;
    out.push_back(std::move(l));
  }
  return out;
}

bool openRecoveryCopy(Program& p, const std::string& path) {
  StateFolder* sf = p.con.stateFolder();
  CopyRecord c;
  std::shared_ptr<const FileLines> read;
  if (!sf || !readCopy(path, c) || !linesFromFile(p, c, read)) return false;
  takeCopy(p, c, std::move(read));
  // Saved to the file it belongs to, wherever this run started: named from
  // the current folder where that is the shorter name.
  if (!c.path.empty()) {
    const fs::path whole(c.path);
    const fs::path here = realPathOf(p, U".");
    const fs::path near = here.empty() ? fs::path() : whole.lexically_relative(here);
    p.fileName = fromUtf8(!near.empty() && near.string().size() < c.path.size() ? near.string() : c.path);
  }
  if (sf->adopt(path, copyName(p))) p.recovery.copyDigest = documentDigest(p);
  else p.recovery.copyName.clear();
  takeLock(p, c.path);
  return true;
}

bool keepForNextOpen(Program& p, std::string& why) {
  StateFolder* sf = p.con.stateFolder();
  if (!sf) {
    why = "QUILPEN_RECOVERY is off";
    return false;
  }
  // What outlasts the run stands whole, whatever becomes of the file.
  const unsigned long long d = documentDigest(p);
  if (!p.recovery.copyName.empty() && d == p.recovery.copyDigest && !p.recovery.copyNamesLines)
    return true;  // up to date already
  if (writeCopy(p, d, true)) return true;
  why = sf->prepare();
  if (why.empty()) why = "the copy could not be written";
  return false;
}

std::string keptAsideNote(Program& p) {
  StateFolder* sf = p.con.stateFolder();
  const Recovery& r = p.recovery;
  std::vector<std::string> said(r.notKept);
  if (sf && (!r.keptAside.empty() || !r.keptVersions.empty())) {
    const std::vector<RecoveryListing> all = listRecoveryCopies(*sf);
    // "quilpen --recover N" for each of `kept`, by its number in the listing.
    auto numbers = [&all](const std::vector<std::string>& kept, int& found) {
      std::string out;
      for (size_t i = 0; i < all.size(); ++i) {
        if (std::find(kept.begin(), kept.end(), fs::path(all[i].path).filename().string()) == kept.end())
          continue;
        out += (found++ ? ", quilpen --recover " : "quilpen --recover ") + std::to_string(i + 1);
      }
      return out;
    };
    int texts = 0, versions = 0;
    const std::string dropped = numbers(r.keptAside, texts);
    const std::string replaced = numbers(r.keptVersions, versions);
    if (texts)
      said.insert(said.begin(), std::string(texts == 1 ? "the text you left unsaved is kept for 7 days: "
                                                       : "the texts you left unsaved are kept for 7 days: ") +
                                    dropped + " brings it back");
    if (versions)
      said.push_back(std::string(versions == 1 ? "the file a save replaced is kept for 7 days: "
                                               : "the files saves replaced are kept for 7 days: ") +
                     replaced + " brings it back");
  }
  std::string out;
  for (const std::string& line : said) out += (out.empty() ? "" : "\nquilpen: ") + line;
  return out;
}

}  // namespace qp
