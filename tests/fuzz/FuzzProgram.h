#pragma once
// The whole program over the headless console, driven by a stream of keys
// that is fed as the program asks for it, with the document's invariants
// checked at every key. Shared by the fuzz targets, the soak (bench/soak.cpp)
// and the unit tests that keep the fuzzers' findings.
//
// What is checked, and why each check holds whatever the user types:
//  - no step ever indexes the line table outside slots 0..420: the table
//    raises error 9 for that, so any error 9 is a fault;
//  - 0 <= lineCount <= 420 and topLine >= 1 whenever the program asks for a key;
//  - when the editor polls for a key with no trap handler pending (so no
//    operation is half done), lineCount is at most 392 or at most the last
//    line the view shows: past the limit (the view can show lines beyond 392
//    after a bookmark jump) the document only reaches the rows on screen, by
//    the rule that it reaches the cursor or by F6 adding an empty line below
//    the cursor, and every full key cycle brings it back to 392 first;
//  - optionally (keepText): the document's characters other than blanks, in
//    order, never change. Only sound while the keys come from the table of
//    keys that do not erase or type by design (kKeepKeys).
//  - optionally (checkBursts): letters that arrive in one read with an F2
//    behind them, while the editor polls, are in the file that F2 saves
//    whenever the editor took them into the document: F2 acts only after
//    the keys typed before it. (Checked at the editor's first poll after a
//    save, when the letters are in the saved part of the document and no
//    failure was raised meanwhile, once every key that came has been read:
//    a save made too early shows then as letters typed after it.)
//  - after every save by F2 that wrote the file whole: the file read back as
//    a load reads it is exactly the document, one record for each of the
//    lineCount lines with that line's text, and the lines the document
//    holds unchanged at its start and its end keep the bytes and line ends
//    the file had (savedFileFaults). A save writes only the document's
//    lines, so this holds for any keys.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/Console.h"
#include "console/Cp437.h"
#include "console/HeadlessBackend.h"
#include "editor/Editor.h"
#include "files/Files.h"
#include "print/Print.h"
#include "program/Flow.h"
#include "shell/Shell.h"

namespace qp::fuzz {

namespace fs = std::filesystem;

// ---- the keys ------------------------------------------------------------
// Each entry is one token in key notation: a single key, or a short run a
// user would type at a prompt (a file name and Enter, a margin), so that a
// random stream reaches the screens behind the prompts.
inline const std::vector<const char*>& allTokens() {
  static const std::vector<const char*> t = {
      // typing
      "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u",
      "v", "w", "x", "y", "z", "A", "E", "P", "N", "Y", " ", " ", ".", ",", "[", "]", ":", "\\", "*", "0",
      "1", "2", "3", "4", "5", "6", "7", "8", "9", "<#127>", "<#130>", "<#205>", "<#255>", "<#1>", "<#26>",
      // editing and moving
      "<Enter>", "<BS>", "<Tab>", "<Esc>", "<Del>", "<Ins>", "<Home>", "<End>", "<Up>", "<Down>", "<Left>",
      "<Right>", "<PgUp>", "<PgDn>", "<C-Home>", "<C-End>", "<C-Left>", "<C-Right>", "<C-PgUp>", "<C-PgDn>",
      // function keys and Alt keys (Alt+S runs the shell: the headless console
      // only records that, so it is safe here)
      "<F1>", "<F2>", "<F3>", "<F4>", "<F5>", "<F6>", "<F7>", "<F8>", "<F9>", "<F10>", "<F11>", "<A-a>",
      "<A-b>", "<A-c>", "<A-e>", "<A-f>", "<A-k>", "<A-l>", "<A-m>", "<A-n>", "<A-p>", "<A-s>", "<A-t>",
      "<A-u>", "<A-z>", "<A-q>", "<A-x>",
      // runs typed at prompts: names of the files the drives hold, a new
      // name, a drive with no disk, a device, a bad name, margins
      "DOC.TXT<Enter>", "BIG.TXT<Enter>", "LONG.TXT<Enter>", "WIDE.TXT<Enter>", "NEW.TXT<Enter>",
      "A:NOTE.TXT<Enter>", "B:<Enter>", "D:X.TXT<Enter>", "PRN<Enter>", "a?b<Enter>", "SUB<Enter>",
      "C:\\SUB\\IN.TXT<Enter>", "10<Enter>", "70<Enter>", "3<Enter>", "22<Enter>", "-5<Enter>",
      "99999<Enter>"};
  return t;
}

// Keys that neither erase nor type by design: moving, paging, the bookmark,
// the status displays, the copy (not the put-back), the insert switch, the
// margins, Enter (it splits, keeping every character), Tab, Esc, centring,
// saving, help and the unassigned keys. Nothing here can reach the main menu
// (which empties the document by design) except through a failure.
inline const std::vector<const char*>& keepTokens() {
  static const std::vector<const char*> t = {
      "<Up>",     "<Down>",  "<Left>",   "<Right>",   "<Home>", "<End>", "<PgUp>",  "<PgDn>",
      "<C-Home>", "<C-End>", "<C-Left>", "<C-Right>", "<A-a>",  "<A-z>", "<A-b>",   "<A-f>",
      "<A-c>",    "<A-t>",   "<A-k>",    "<A-m>",     "<A-n>",  "<Ins>", "<Enter>", "<Tab>",
      "<Esc>",    "<F2>",    "<F4>",     "<F6>",      "<F9>",   "<F10>", "<A-q>",   "<F1>"};
  return t;
}

inline std::vector<std::vector<Key>> parsed(const std::vector<const char*>& tokens) {
  std::vector<std::vector<Key>> out;
  for (const char* t : tokens) out.push_back(parseKeys(t));
  return out;
}

// ---- the files the drives hold at the start of every run -------------------
inline std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

inline std::vector<std::string> proseLines(int n) {
  static const char* words[] = {"the",     "letter", "was", "sent", "on",   "Monday", "and",  "it",
                                "reached", "her",    "by",  "noon", "with", "a",      "note", "[inside]"};
  std::vector<std::string> out;
  unsigned s = 7;
  for (int i = 0; i < n; ++i) {
    std::string l;
    int len = 20 + static_cast<int>((s = s * 1103515245u + 12345u) >> 16) % 50;
    while (static_cast<int>(l.size()) < len) {
      if (!l.empty()) l += ' ';
      l += words[((s = s * 1103515245u + 12345u) >> 16) % 16];
    }
    if (i % 7 == 6) l.clear();
    out.push_back(l);
  }
  return out;
}

inline std::vector<std::string> numberedLines(int n) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) out.push_back("Line " + std::to_string(i) + " of the document");
  return out;
}

// A folder with drives A:, B: and C: (D: has no disk), made once per process.
class Drives {
 public:
  Drives() {
    std::string tmpl = (fs::temp_directory_path() / "quilpen-fuzz-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) std::abort();
    root_ = buf.data();
  }
  ~Drives() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  Drives(const Drives&) = delete;
  Drives& operator=(const Drives&) = delete;

  // Empties the drives and puts the standard files back (when a run has
  // changed anything: rewriting them costs more than most runs).
  void reset() {
    if (!baseline_.empty() && fingerprint() == baseline_) return;
    fill();
    baseline_ = fingerprint();
  }
  // Every name under the drives with its size, time and permissions.
  std::string fingerprint() const {
    std::string out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      // C:IN.TXT is the load target's own, written afresh before each run.
      if (it->path() == root_ / "C" / "IN.TXT") continue;
      std::error_code e2;
      auto st = it->symlink_status(e2);
      out += it->path().string();
      out += ' ';
      out += std::to_string(static_cast<int>(st.permissions()));
      if (fs::is_regular_file(st)) {
        out += ' ' + std::to_string(it->file_size(e2));
        out += ' ' + std::to_string(it->last_write_time(e2).time_since_epoch().count());
      }
      out += '\n';
    }
    return out;
  }

 private:
  void fill() {
    std::error_code ec;
    for (char c : {'A', 'B', 'C'}) {
      fs::remove_all(root_ / std::string(1, c), ec);
      fs::create_directories(root_ / std::string(1, c));
    }
    fs::permissions(root_ / "C", fs::perms::owner_all, fs::perm_options::replace, ec);
    put('C', "DOC.TXT", crlf(proseLines(30)));
    put('C', "BIG.TXT", crlf(numberedLines(400)));
    put('C', "LONG.TXT", crlf({std::string(200, 'x'), "short", std::string(90, 'y') + " z"}));
    put('C', "WIDE.TXT", crlf({std::string(77, 'w'), "w w w"}));
    put('A', "NOTE.TXT",
        "one\rtwo\nthree\r\n\x1a"
        "after the end");
    fs::create_directories(root_ / "C" / "SUB");
    put('C', "SUB/IN.TXT", crlf(proseLines(5)));
  }

 public:
  // Writes a file on a drive (it counts as a change: the next reset restores the drives).
  void put(char drive, const std::string& name, const std::string& bytes) {
    std::ofstream(root_ / std::string(1, drive) / name, std::ios::binary) << bytes;
  }
  Disk::Drives drives() const {
    Disk::Drives d;
    for (char c : {'A', 'B', 'C'}) d.folder[c - 'A'] = root_ / std::string(1, c);
    d.current = root_ / "C";
    return d;
  }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
  std::string baseline_;
};

// The one set of drives of a process (every run empties and refills them).
inline Drives& sharedDrives() {
  static Drives d;
  return d;
}

// A printer that keeps only a count, so a long run's memory stays flat.
class CountingPrinter : public PrinterPort {
 public:
  int write(std::string_view bytes) override {
    if (failWith) return failWith;
    bytes_ += bytes.size();
    return 0;
  }
  std::string endJob() override {
    ++jobs;
    return {};
  }
  int failWith = 0;
  size_t bytes_ = 0;
  int jobs = 0;
};

// ---- the backend: keys on demand, a look at the state at every poll -------
class DrivenBackend : public HeadlessBackend {
 public:
  std::function<void()> atPoll;            // the program polls for a key (after the last one's work)
  std::function<void()> atAsk;             // the program asks for a key in any way
  std::function<bool()> refill;            // the keys are used up: queue more, false when none are left
  std::function<void(bool poll)> atBurst;  // several keys arrived in one read

  void readKeys(std::deque<Key>& queue, long long deadlineMs) override {
    // Only the poll service asks with a deadline of "now" (a wait asks with a
    // later one, an entry with none).
    bool poll = deadlineMs == nowMs();
    if (poll && atPoll) atPoll();
    ask();
    size_t before = queue.size();
    HeadlessBackend::readKeys(queue, deadlineMs);
    if (queue.size() > before + 1 && atBurst) atBurst(poll);
  }
  void idle(std::deque<Key>& queue, long long deadlineMs) override {
    ask();
    size_t before = queue.size();
    HeadlessBackend::idle(queue, deadlineMs);
    if (queue.size() > before + 1 && atBurst) atBurst(true);
  }

 private:
  void ask() {
    if (atAsk) atAsk();
    if (scriptDone() && refill) refill();
  }
};

// ---- a saved file read back ------------------------------------------------
// A file's records as a load finds them: a Ctrl-Z ends the text; in a file
// whose first line end is a lone LF only LF ends a line, else CR, CR LF or LF.
struct SavedRecord {
  std::string bytes, end;
};
struct SavedFile {
  std::vector<SavedRecord> records;
  bool endMark = false;
};

inline SavedFile readBack(const std::string& file) {
  SavedFile out;
  const size_t mark = file.find('\x1a');
  const std::string text = file.substr(0, mark);
  out.endMark = mark != std::string::npos && mark + 1 == file.size();
  const size_t first = text.find_first_of("\r\n");
  const bool lfOnly = first != std::string::npos && text[first] == '\n';
  for (size_t i = 0; i < text.size();) {
    SavedRecord r;
    while (i < text.size()) {
      const char c = text[i++];
      if (c == '\n') {
        r.end = "\n";
        break;
      }
      if (c == '\r' && !lfOnly) {
        r.end = "\r";
        if (i < text.size() && text[i] == '\n') {
          r.end = "\r\n";
          ++i;
        }
        break;
      }
      r.bytes += c;
    }
    out.records.push_back(std::move(r));
  }
  return out;
}

// A record's text as the document holds it: decoded, and composed (NFC) in
// a UTF-8 file.
inline std::u32string recordText(const FileForm& form, const std::string& bytes) {
  if (form.encoding == FileForm::Encoding::Cp437) return fromCp437(bytes);
  const std::u32string text = fromUtf8(bytes);
  const std::optional<std::string> composed = composedBytes(bytes, text);
  return composed ? fromUtf8(*composed) : text;
}

// What a file just saved from the document gets wrong (empty: nothing). It
// must hold one record for each of the lineCount lines, with that line's
// text; an empty file stands for the one empty line of a document whose
// file was empty. Against `before`, the file as it was before the save (or
// as loaded), the lines the document holds unchanged from its first and
// from its last text line on keep their bytes and their line ends (but for
// the line end of the first line and of a line that is last on one side),
// and the Ctrl-Z at the end stays as it was.
inline std::string savedFileFaults(Program& p, const SavedFile& now, const SavedFile* before) {
  std::vector<std::u32string> doc;
  for (int i = 1; i <= std::clamp(p.lineCount, 0, MaxLines); ++i) doc.push_back(p.lines.at(i).str());
  std::string why;
  const bool emptyKept = (!before || before->records.empty()) && doc.size() == 1 && doc[0].empty();
  if (now.records.size() != doc.size() && !(emptyKept && now.records.empty()))
    why += std::to_string(now.records.size()) + " records for " + std::to_string(doc.size()) + " lines; ";
  for (size_t i = 0; i < std::min(doc.size(), now.records.size()); ++i) {
    if (recordText(p.fileForm, now.records[i].bytes) != doc[i]) {
      why += "record " + std::to_string(i + 1) + " is \"" + now.records[i].bytes + "\", line " +
             std::to_string(i + 1) + " \"" + toUtf8(doc[i]) + "\"; ";
      break;
    }
  }
  if (!before) return why;
  if (now.endMark != before->endMark) why += now.endMark ? "a Ctrl-Z added; " : "the Ctrl-Z lost; ";
  std::vector<std::u32string> was;
  for (const SavedRecord& r : before->records) was.push_back(recordText(p.fileForm, r.bytes));
  auto textLines = [](const std::vector<std::u32string>& v) {
    size_t n = v.size();
    while (n > 0 && v[n - 1].empty()) --n;
    return n;
  };
  const size_t n = textLines(doc), m = textLines(was);
  auto endName = [](const std::string& e) {
    return e == "\r\n" ? "CR LF" : e == "\n" ? "LF" : e == "\r" ? "CR" : "no line end";
  };
  auto same = [&](size_t i, size_t j) {
    if (i >= now.records.size() || j >= before->records.size()) return;
    const SavedRecord &a = now.records[i], &b = before->records[j];
    // The line end of a line last on one side follows the file's last line;
    // that of the first line says how the file is read.
    const bool ruled = i == 0 || i + 1 == now.records.size() || j + 1 == before->records.size();
    if (a.bytes != b.bytes || (a.end != b.end && !ruled))
      why += "line " + std::to_string(i + 1) + ", untouched (line " + std::to_string(j + 1) +
             " before), is \"" + a.bytes + "\" with " + endName(a.end) + ", not \"" + b.bytes + "\" with " +
             endName(b.end) + "; ";
  };
  size_t head = 0;
  for (; head < n && head < m && doc[head] == was[head]; ++head) same(head, head);
  for (size_t tail = 0; tail < n - head && tail < m - head && doc[n - 1 - tail] == was[m - 1 - tail]; ++tail)
    same(n - 1 - tail, m - 1 - tail);
  return why;
}

// ---- one program and its checks --------------------------------------------
struct Options {
  bool keepText = false;     // check that no character but blanks changes (kKeepKeys only)
  bool abortOnFault = true;  // fuzzers: stop at once so the stack shows the fault
  int printerFails = 0;      // 0, or the printer error every print job meets
  int diskFullAfter = -1;    // >= 0: writes fail with "disk full" after this many bytes
  bool checkBursts = false;  // letters typed in one read before F2 are in the saved file
  // More failures than this in one run means the program goes round a
  // failure without end (each costs at least one step): the run stops.
  long errorLimit = 20000;
};

inline std::u32string nonBlank(Program& p, int most = LineSlots) {
  std::u32string s;
  int n = std::clamp(p.lineCount, 0, most);
  for (int i = 1; i <= n; ++i)
    for (char32_t c : p.lines.at(i).str())
      if (c != ' ') s += c;
  return s;
}

class Driven {
 public:
  Driven(Drives& drives, Options opt)
      : opt_(opt), disk_(drives.drives()), con_(backend_, disk_, printer_), p_(con_) {
    printer_.failWith = opt.printerFails;
    // Every line written is counted (a burst's F2 shows by its save); with
    // diskFullAfter the disk fills up.
    const long limit = opt.diskFullAfter;
    disk_.writeFault = [this, limit](size_t written) {
      ++linesWritten_;
      nameWritten_ = p_.fileName;
      return limit >= 0 && written >= static_cast<size_t>(limit) ? err::DiskFull : 0;
    };
    // A run keeps to its drives: a name such as "\\X" is a path from the
    // machine's own root, which no run may write (nor two runs share).
    disk_.openFault = [root = drives.root()](const fs::path& path) {
      std::error_code ec;
      const fs::path whole = fs::absolute(path, ec).lexically_normal();
      const auto from = std::mismatch(root.begin(), root.end(), whole.begin(), whole.end()).first;
      return from == root.end() ? 0 : err::PathNotFound;
    };
    backend_.atAsk = [this] { always(); };
    backend_.atPoll = [this] { atRest(); };
    if (opt.checkBursts) backend_.atBurst = [this](bool poll) { burstArrived(poll); };
  }

  DrivenBackend& backend() { return backend_; }
  Program& program() { return p_; }
  Console& console() { return con_; }
  CountingPrinter& printer() { return printer_; }

  // Keys to come, all at once.
  void type(const std::vector<Key>& keys, int delayMs = 0) { backend_.typeKeys(keys, delayMs); }
  void type(std::string_view script) { backend_.type(script); }
  // Keys to come in one read, after those before them were taken. With
  // checkBursts, the keys are letters and then F2.
  void typeBurst(const std::vector<Key>& keys) {
    backend_.typeBurstKeys(keys);
    std::string word;
    for (const Key& k : keys)
      if (!k.extended()) word += static_cast<char>(k.code);
    bursts_.push_back(word);
  }

  // Runs the program from start-up (or from `first`, after the start-up
  // steps that come before the main menu) until the keys are used up or it
  // ends. Returns true when it ended by itself (quit).
  bool run(std::function<void()> first = {}) {
    try {
      runProgram(p_, [this, first] {
        initialise(p_);
        watchErrors();
        watchSaves();
        if (first) first();
        else mainMenu(p_);
      });
      return true;
    } catch (ScriptEnd&) {
      always();
      return false;
    }
  }

  // Puts `lines` in the editor as the loader would leave them, named
  // DOC.TXT, and runs.
  bool edit(const std::vector<std::string>& lines) {
    return run([this, lines] {
      for (size_t i = 0; i < lines.size() && i < static_cast<size_t>(MaxLines); ++i)
        p_.lines.set(static_cast<int>(i) + 1, fromUtf8(lines[i]));
      p_.lineCount = static_cast<int>(std::min(lines.size(), static_cast<size_t>(MaxLines)));
      refreshAllLines(p_);
      p_.fileName = U"DOC.TXT";
      expected_ = nonBlank(p_);
      editSetup(p_);
    });
  }

  // What went wrong, one line each (empty: nothing).
  const std::vector<std::string>& faults() const { return faults_; }
  const std::map<int, long>& errors() const { return errors_; }
  long polls() const { return polls_; }

 private:
  void fault(const std::string& what) {
    if (opt_.abortOnFault) {
      std::fprintf(stderr, "quilpen fuzz: %s (activity %d, lineCount %d, topLine %d, row %d, col %d)\n",
                   what.c_str(), p_.activity, p_.lineCount, p_.topLine, con_.cursorRow(),
                   con_.cursorColumn());
      std::abort();
    }
    if (faults_.size() < 20) faults_.push_back(what);
  }

  void watchErrors() {
    con_.setErrorHandler([this](int number) {
      ++errors_[number];
      if (number == err::Subscript) fault("error 9: a line slot outside 0..420 was used");
      if (++errorCount_ > opt_.errorLimit) {
        fault("error " + std::to_string(number) +
              " raised again and again: the program goes round without end");
        throw ScriptEnd{};
      }
      return errorTrap(p_, number);
    });
  }

  // F2's handler, followed by a look at the file it wrote: while it runs no
  // key acts, so when it returns the document is the one it saved.
  void watchSaves() {
    for (const KeyBinding& b : p_.keyTable) {
      if (b.key.functionKey() != 2 || !b.trap) continue;
      con_.setTrapHandler(2, [this, save = b.trap] {
        const long written = linesWritten_;
        const FileIdentity was = p_.fileOnDisk;
        std::optional<SavedFile> before;  // the file the document was read from or saved to
        std::filesystem::path file;
        if (p_.fileForm.read && !p_.fileName.empty() && disk_.resolve(toUtf8(p_.fileName), file) == 0)
          if (const auto bytes = fileBytes(file)) before = readBack(*bytes);
        // A file longer than the document was read in part: a save keeps
        // the part read, without what came after it (a Ctrl-Z among it).
        if (before && before->records.size() > static_cast<size_t>(MaxLines)) {
          before->records.resize(MaxLines);
          before->endMark = false;
        }
        save(p_);
        if (linesWritten_ == written || p_.fileOnDisk.sameVersion(was) || p_.fileName.empty()) return;
        const auto bytes = disk_.resolve(toUtf8(p_.fileName), file) == 0 ? fileBytes(file) : std::nullopt;
        if (!bytes) return;
        const std::string why = savedFileFaults(p_, readBack(*bytes), before ? &*before : nullptr);
        if (!why.empty()) fault("the file F2 saved is not the document: " + why);
      });
    }
  }

  // The bytes of a plain file; none for anything else (a folder given as
  // the name, which the save refuses).
  static std::optional<std::string> fileBytes(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  void always() {
    if (p_.lineCount < 0 || p_.lineCount > LineSlots)
      fault("lineCount " + std::to_string(p_.lineCount) + " outside 0..420");
    if (p_.topLine < 1) fault("topLine " + std::to_string(p_.topLine) + " below 1");
  }

  void burstArrived(bool poll) {
    if (bursts_.empty()) return;
    burst_ = bursts_.front();
    bursts_.pop_front();
    // Only a burst the editor reads as typing says what the file must hold.
    if (!poll || p_.activity != ActEditor || con_.pendingReturns() != 0) burst_.clear();
    linesAtBurst_ = linesWritten_;
    errorsAtBurst_ = errorCount_;
  }

  void checkBurstSaved() {
    const std::string word = burst_;
    burst_.clear();
    if (errorCount_ != errorsAtBurst_ || nameWritten_.empty()) return;  // the save met a failure
    const std::u32string letters(word.begin(), word.end());
    if (nonBlank(p_, MaxLines).find(letters) == std::u32string::npos)
      return;  // not typed (a limit, a prompt)
    // The file the save wrote, which a rename since (F3 during the
    // save's message) has not touched.
    std::filesystem::path file;
    if (disk_.resolve(toUtf8(nameWritten_), file)) return;
    const auto s = fileBytes(file);
    if (!s) return;
    std::string saved;
    for (char c : *s)
      if (c != ' ' && c != '\r' && c != '\n') saved += c;
    if (saved.find(word) == std::string::npos)
      fault("\"" + word +
            "\" arrived in one read before F2 and is in the document, but not in the file F2 saved");
  }

  void atRest() {
    ++polls_;
    if (!burst_.empty() && linesWritten_ != linesAtBurst_ && con_.pendingReturns() == 0 &&
        con_.keysWaiting() == 0) {
      if (p_.activity == ActEditor) checkBurstSaved();
      else burst_.clear();
    }
    if (p_.activity != ActEditor || con_.pendingReturns() != 0) return;
    const int lastShown = p_.topLine + (EditBottom - EditTop);
    if (p_.lineCount > MaxLines && p_.lineCount > lastShown)
      fault("lineCount " + std::to_string(p_.lineCount) + " above 392 and below the view (its last line " +
            std::to_string(lastShown) + ")");
    if (opt_.keepText && !expected_.empty() && nonBlank(p_) != expected_)
      fault("text changed by keys that neither erase nor type");
  }

  Options opt_;
  DrivenBackend backend_;
  Disk disk_;
  CountingPrinter printer_;
  Console con_;
  Program p_;
  std::u32string expected_;
  std::deque<std::string> bursts_;            // the letters of the bursts still to come
  std::string burst_;                         // those of the burst whose F2 is awaited
  long linesWritten_ = 0, linesAtBurst_ = 0;  // a save has written since it arrived
  std::u32string nameWritten_;                // the document's name when a line was last written
  long errorsAtBurst_ = 0;
  std::vector<std::string> faults_;
  std::map<int, long> errors_;
  long polls_ = 0;
  long errorCount_ = 0;
};

}  // namespace qp::fuzz
