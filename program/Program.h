#pragma once
// The program-wide state: the document, the editor position, the buffers and
// marks, the fixed strings and the activity code. Every procedure of the
// program reads and writes it directly, as the rest of this code assumes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "console/Console.h"
#include "console/FileForm.h"
#include "console/devices/Speller.h"
#include "program/History.h"
#include "program/Line.h"

namespace qp {

constexpr int LinesPerPage = 56;            // document lines on a printed page, single-spaced
constexpr int MaxLines = 7 * LinesPerPage;  // 392: seven printed pages
constexpr int LineSlots = 420;              // slots 0..420; 393..420 are head-room for shifts
constexpr int EditTop = 2, EditBottom = 24;

// Activity codes: which screen or flow is under way.
constexpr int ActNone = 0, ActMainMenu = -230, ActMiscMenu = -231, ActPrinterMenu = -232, ActEditSetup = -234,
              ActEditor = -235, ActNamePrompt = -236, ActEnvelope = -237, ActSaveQuit = -238;

// Disk work the error trap must not pass over as success.
enum FileJob { NoFileJob = 0, SavingFile, LoadingFile, ListingFiles };

struct Program;

// The recovery copy of the document in hand, and what this run set aside.
struct Recovery {
  std::string copyName;                   // its copy in the state folder; "" while it has none
  unsigned long long copyDigest = 0;      // the text as that copy holds it
  unsigned long keysSeen = 0;             // the console's keysTaken when last looked
  long long changedAt = -1;               // when the last key that may have changed it came (ms)
  long long unkeptSince = -1;             // since when the copy has lagged behind (ms)
  int documents = 0;                      // documents of this run that had a copy (names them)
  bool failureSaid = false;               // a copy that could not be written was said once
  bool wakeForNotice = false;             // ... and the wait is to end for the editor to say it
  std::vector<std::string> keptAside;     // texts this run dropped and kept, by their listing
  std::vector<std::string> keptVersions;  // versions of files its saves replaced, kept so
  std::vector<std::string> notKept;       // ... and the files replaced that were not kept, why
  int versions = 0;                       // versions kept (names them)
  std::string identityPath;               // the real path of fileOnDisk
  std::string lockedPath;                 // the real path this run holds the lock of
  std::string namedPath;                  // the real path a new document was named with
  bool namedAbsent = false;               // ... where there was no file then
  // The file's lines (FileForm::read) the slots' origins number, as they
  // were when numbered: a copy names a line by its place only in those.
  std::shared_ptr<const FileLines> originLines;
  bool copyNamesLines = false;  // the copy names lines by their place in the file
};

// The screens above it that a subsystem hands over to: the shell's MISC
// MENU and quit confirmation, which the editor, the files and the printing
// screens go back to when their work is done, and the envelope screen that
// the editor's Alt+E opens. The shell fills these in before anything runs
// (`connectShell`), as it registers what F1 to F8 do, so that no subsystem
// depends on one that stands above it.
// Ctrl+T's spelling check: nothing of it before the first Ctrl+T.
struct Spelling {
  std::unique_ptr<Speller> speller;     // quilpen-spell, kept from the first Ctrl+T on
  std::string helper;                   // the helper to run; "" finds quilpen-spell
  std::vector<std::u32string> ignored;  // I: for the rest of the run
  std::vector<std::string> userWords;   // the user's own list, as the helper was given it
};

struct HandOvers {
  void (*miscMenu)(Program&) = nullptr;
  void (*quitConfirm)(Program&) = nullptr;
  void (*envelope)(Program&) = nullptr;
};

// How the editor goes on after a key: a full key cycle (the line limit
// checked and every line recounted), the short one, or out of the editor.
enum class Cycle { Full, Short, Leave };

// One key the editor answers: the key, what it does, and its function. An
// editing key's operation runs from the editor's dispatch; F1..F8 are traps,
// whose handler runs wherever the trap is armed (the main menu, the editor
// and the screens they hand over to), never from the dispatch.
struct KeyBinding {
  Key key;
  const char* what;
  Cycle (*edit)(Program&) = nullptr;
  void (*trap)(Program&) = nullptr;
  // A trap whose work is a step of its own in the undo history, apart from
  // the key it may have interrupted.
  bool ownUndoStep = false;
  // A second key for a function key's trap (Ctrl+S for F2): that function
  // key, whose trap this key presses wherever it is armed; else no key.
  Key secondKeyOf{};
};

// A fixed table of slots 0..420. An index outside it is "Subscript out of
// range" (error 9) through the error trap, never a stray memory access.
// A slot is read with `at` and written with `edit` (in place), `set`, `move`
// or `fill`; every slot written is marked, so that the undo history need
// look only at those when it compares a key's work with the document before.
// While the history looks (the flag `keeping` points at says so), the table
// also knows what each slot held at the last forgetTouched: a slot keeps its
// old value aside the first time it is written, before `edit` hands out
// the reference, and a move carries old values along instead of
// copying them, so that a line put down by Enter costs no copy (a plain
// copy of every slot written would copy each line an Enter above it moves,
// a line of megabytes whole).
// The table also keeps a hash of each slot's value (`hashed`), taken again
// only for a slot that may have changed since: one reached for writing in
// the key cycle still open (its references may still be written through,
// even after a wait), or since the hash was taken. A move carries the hash
// along with the value. And for each slot the line of the document's file
// it holds unchanged since that file was read (`origin`), which a move
// carries along and a write forgets.
template <typename T>
class Slots {
 public:
  static constexpr int Count = LineSlots + 1;
  static constexpr int Words = (Count + 63) / 64;

  Slots(Console& con, const bool& keeping) : con_(con), keeping_(keeping) {
    slots_.fill(T{});
    for (size_t i = 0; i < Count; ++i) holds_[i] = was_[i] = static_cast<uint16_t>(i);
  }
  // Slot i as it is. Reading marks nothing.
  const T& at(int i) const {
    if (!inRange(i)) return const_cast<Slots&>(*this).outOfRange();
    return slots_[static_cast<size_t>(i)];
  }
  // Slot i to change in place: marked as written, its old value kept
  // aside first while the history looks.
  T& edit(int i) {
    if (!inRange(i)) return outOfRange();
    const auto u = static_cast<size_t>(i);
    markWritten(u);
    if (keeping_ && holds_[u] != Nowhere) keepCopy(u);
    return slots_[u];
  }
  // Slot `to` takes slot `from`'s value, as `t.edit(to) = std::move(t.edit(from))`
  // does (one copy of the code, for the few loops that shift lines).
  [[gnu::noinline]] void move(int from, int to) {
    if (!inRange(from) || !inRange(to) || from == to) {
      edit(to) = std::move(edit(from));
      return;
    }
    const auto f = static_cast<size_t>(from), t = static_cast<size_t>(to);
    mark(f);
    mark(t);
    carryAlong(f, t);
    if (!keeping_) {
      slots_[t] = std::move(slots_[f]);
      return;
    }
    if (holds_[t] != Nowhere) keepMoved(t);
    slots_[t] = std::move(slots_[f]);
    holds_[t] = holds_[f];
    if (holds_[t] != Nowhere) was_[holds_[t]] = static_cast<uint16_t>(t);
    holds_[f] = Nowhere;
  }
  // Slot i takes v (a T, or what a T is assigned from), its old value put
  // aside as it is (moved, not copied). v must not be a slot of this table.
  template <typename V>
  void set(int i, V&& v) {
    if (!inRange(i)) {
      edit(i) = std::forward<V>(v);
      return;
    }
    const auto u = static_cast<size_t>(i);
    markWritten(u);
    if (keeping_ && holds_[u] != Nowhere) keepMoved(u);
    slots_[u] = std::forward<V>(v);
  }
  void fill(const T& v) {
    for (size_t u = 0; u < Count; ++u) {
      markWritten(u);
      keepAside(u, std::move(slots_[u]));
      slots_[u] = v;
    }
  }
  // The slots reached for writing since the last forgetTouched, 64 to a word.
  const std::array<uint64_t, Words>& touched() const { return touched_; }
  // What slot i held at the last forgetTouched (while the history looks).
  const T& before(int i) const {
    const size_t w = was_[static_cast<size_t>(i)];
    return w < Count ? slots_[w] : kept_[w - Count];
  }
  // The slots as they are now become those that were.
  void forgetTouched() {
    for (size_t w = 0; w < Words; ++w) {
      for (uint64_t bits = touched_[w]; bits != 0; bits &= bits - 1) {
        const size_t u = w * 64 + static_cast<size_t>(__builtin_ctzll(bits));
        holds_[u] = was_[u] = static_cast<uint16_t>(u);
      }
      touched_[w] = 0;
      // What was written in the cycle is to be hashed again (no reference
      // of that cycle lives on, see holdTouched).
      unhashed_[w] |= written_[w];
      written_[w] = 0;
    }
    kept_.clear();
    if (kept_.capacity() > 16) kept_.shrink_to_fit();  // after a load or a restore
  }
  // A trap that interrupts a key cycle: the slots that cycle has reached
  // for writing may yet be written through the references it holds.
  void holdTouched() {
    for (size_t w = 0; w < Words; ++w) held_[w] |= touched_[w];
  }
  // ... so once the trap is done they count as reached again, their
  // present values the ones to compare with.
  void touchHeld() {
    for (size_t w = 0; w < Words; ++w)
      for (uint64_t bits = held_[w]; bits != 0; bits &= bits - 1)
        edit(static_cast<int>(w * 64) + __builtin_ctzll(bits));
  }
  void releaseHeld() { held_.fill(0); }
  const std::array<T, Count>& all() const { return slots_; }
  // The line of the file (from 1) whose text slot i holds as it was read
  // from it, where no write has reached the slot since; else 0.
  int origin(int i) const { return inRange(i) && !origins_.empty() ? origins_[static_cast<size_t>(i)] : 0; }
  void setOrigin(int i, int line) {
    if (!inRange(i)) return;
    if (origins_.empty()) origins_.resize(Count);
    origins_[static_cast<size_t>(i)] = static_cast<uint16_t>(std::clamp(line, 0, 0xffff));
  }
  // `of(value)` for slot i's value, as it was when last taken where the
  // slot cannot have changed since (never reads as a write).
  template <typename F>
  uint64_t hashed(int i, F&& of) {
    if (!inRange(i)) return of(T{});
    const auto u = static_cast<size_t>(i);
    if (!bit(unhashed_, u) && !bit(written_, u) && !bit(held_, u)) return hashes_[u];
    if (hashes_.empty()) hashes_.resize(Count);
    hashes_[u] = of(slots_[u]);
    // A slot written in the cycle still open may change again through a
    // reference handed out before: hashed again at every look until then.
    if (!bit(written_, u) && !bit(held_, u)) unhashed_[u / 64] &= ~(uint64_t{1} << (u % 64));
    return hashes_[u];
  }

 private:
  static constexpr uint16_t Nowhere = 0xffff;
  static bool inRange(int i) { return i >= 0 && i <= LineSlots; }
  static constexpr std::array<uint64_t, Words> allSet() {
    std::array<uint64_t, Words> a{};
    for (auto& w : a) w = ~uint64_t{0};
    return a;
  }
  void mark(size_t u) { touched_[u / 64] |= uint64_t{1} << (u % 64); }
  // Reached for writing (a reference handed out, or a value put in).
  void markWritten(size_t u) {
    mark(u);
    written_[u / 64] |= uint64_t{1} << (u % 64);
    if (!origins_.empty()) origins_[u] = 0;
  }
  static bool bit(const std::array<uint64_t, Words>& bits, size_t u) {
    return (bits[u / 64] >> (u % 64) & 1) != 0;
  }
  // Slot t takes slot f's value: its hash goes along, good while the value
  // was not written since it was taken (a reference into f writes to f),
  // and the file line it came from.
  void carryAlong(size_t f, size_t t) {
    const uint64_t bt = uint64_t{1} << (t % 64);
    if (bit(unhashed_, f) || bit(written_, f)) unhashed_[t / 64] |= bt;
    else unhashed_[t / 64] &= ~bt;
    unhashed_[f / 64] |= uint64_t{1} << (f % 64);
    if (!hashes_.empty()) hashes_[t] = hashes_[f];
    if (!origins_.empty()) {
      origins_[t] = origins_[f];
      origins_[f] = 0;
    }
  }
  // Out of line: a key that types reaches this once, and most reaches of a
  // slot pass it by.
  [[gnu::noinline]] void keepCopy(size_t u) { keepAside(u, slots_[u]); }
  [[gnu::noinline]] void keepMoved(size_t u) { keepAside(u, std::move(slots_[u])); }
  // Slot u is about to change: the old value it still holds goes aside.
  template <typename V>
  void keepAside(size_t u, V&& value) {
    if (!keeping_ || holds_[u] == Nowhere) return;
    was_[holds_[u]] = static_cast<uint16_t>(Count + kept_.size());
    kept_.push_back(std::forward<V>(value));
    holds_[u] = Nowhere;
  }
  T& outOfRange() {
    con_.raise(9);
    scratch_ = T{};
    return scratch_;
  }
  Console& con_;
  const bool& keeping_;
  std::array<T, Count> slots_;
  std::array<uint64_t, Words> touched_{};
  std::array<uint64_t, Words> held_{};  // reached before a trap, see holdTouched
  // Reached for writing since the last forgetTouched (a move aside); and
  // changed since hashes_ was taken, or never taken.
  std::array<uint64_t, Words> written_{};
  std::array<uint64_t, Words> unhashed_ = allSet();
  std::vector<uint64_t> hashes_;   // by slot, from the first `hashed` on
  std::vector<uint16_t> origins_;  // by slot, from the first setOrigin on
  // holds_[j]: the slot whose old value slot j still holds unchanged, or
  // Nowhere; was_[i]: where slot i's old value is, a slot or, from Count
  // on, kept_[was_[i] - Count].
  std::array<uint16_t, Count> holds_, was_;
  std::vector<T> kept_;
  T scratch_{};
};

struct Program {
  explicit Program(Console& console)
      : con(console),
        lines(console, history.haveBase),
        lineLength(console, history.haveBase),
        lineEnd(console, history.haveBase) {}

  Console& con;

  // ---- the document
  Slots<Line> lines;      // line i's text as typed, without the left margin
  Slots<int> lineLength;  // length without trailing blanks
  Slots<int> lineEnd;     // column just after the last non-blank: lineLength + leftMargin
  int lineCount = 1;      // lines in the document, 0..MaxLines

  // ---- the editor position
  int topLine = 1;       // line shown on row EditTop
  int bottomLine = 0;    // topLine + 22, recorded each key cycle; 0 before the editor ran
  int currentLine = 1;   // line under the cursor: cursorRow + topLine - 2
  int cursorRow = 2;     // 2..24 while editing
  int cursorCol = 3;     // screen column of the cursor
  int textCol = 1;       // text position under the cursor
  int leftMargin = 3;    // L, 3..22
  int rightMargin = 77;  // R, L + 34 .. 77 (beyond only when a long line forces it)
  int insertMode = 0;    // 0 overwrite, -1 insert

  // ---- buffers and marks
  std::u32string copiedLine;  // Alt+K's copy, put back once by Alt+P
  std::u32string erasedLine;  // F8's erased line, put back once by Alt+U
  // Ctrl+K's cut lines, put back by Ctrl+U as often as asked; a Ctrl+K
  // right after another adds to them (keys taken then: cutKeysTaken).
  std::vector<std::u32string> cutLines;
  unsigned long cutKeysTaken = 0;
  bool cutGoesOn = false;  // the last Ctrl+K added to the lines cut before it
  int bookmarkLine = 0;    // 0: no bookmark
  int bookmarkCol = 0;
  int longestLine = 0;       // largest lineLength as of the last refreshAllLines
  int pendingRow = 0;        // row the next key cycle returns to (F4)
  int pendingMarginRow = 0;  // row the next key cycle returns to at column L (Alt+U)
  // The next key cycle leaves the text as Ctrl+Z or Ctrl+Y put it back, a
  // cursor past the right margin included: no wrap runs on it again.
  bool keepPutBack = false;
  Key editKey;              // the key the editor read last
  int shellRow = 0;         // cursor row kept over the shell
  std::u32string lastFind;  // what Ctrl+F looked for last, offered again

  // ---- fixed strings
  std::u32string rulerLine, keyLine, blankLine, escChar, crChar, formFeed;

  // ---- the rest of the program-wide state
  std::u32string fileName;
  FileForm fileForm;                  // how the document's file is written: as loaded, or newFileForm
  FileForm newFileForm;               // the form of a file the program creates (QUILPEN_FILE_FORMAT)
  FileIdentity fileOnDisk;            // the document's file as it was last read or saved
  FileIdentity cutFile;               // a file the load read only part of (a save over it asks first)
  std::u32string loadNotice;          // said on row 25 once the editor shows the loaded document
  std::u32string idleNotice;          // said on row 25 by the editor when it next waits for a key
  Recovery recovery;                  // recovery copies, files/recovery.cpp
  unsigned long long keptDigest = 0;  // the document as last loaded or saved (keepDocumentState)
  std::u32string keyIn;               // menu choices and entries
  int activity = ActNone;
  FileJob fileJob = NoFileJob;  // the disk work under way, so the error trap can name it
  int noRoomTries = 0;          // "no room" errors in a row that the error trap has retried
  long long noRoomAt = -1;      // when the error trap last handed back a no-room retry (ms)
  std::string printMode;        // "ITAL", "DblSpace" or anything else (plain)
  // Notes beyond the screens' own texts (where a print job went, why it
  // failed), each one row, said on the editor's row 25 when it next shows.
  std::deque<std::u32string> notes;

  int editorDepth = 0;  // editors running one inside another (hand-overs)

  History history;  // what Ctrl+Z and Ctrl+Y walk through
  Spelling spelling;

  HandOvers handOvers;                   // the screens above the subsystems, filled in by connectShell
  std::span<const KeyBinding> keyTable;  // every key the editor answers, connected by connectShell
};

// A new document: it has no file yet, and one is created in a new file's form.
inline void forgetDocumentFile(Program& p) {
  p.fileForm = p.newFileForm;
  p.fileOnDisk = {};
  p.cutFile = {};
}

}  // namespace qp
