#pragma once
// The PC text console as the program sees it: the 80x25 screen of character
// cells, the current colours, the cursor, the pending wrap, the text
// viewport, the keyboard with its function-key traps, the speaker, the clock,
// the printer stream, channel 1, the directory listing and the shell.
//
// Every rule of the console services lives here, whichever backend runs.
// After each service the console checks for a pressed trapped key and runs
// its handler before the next step of the program (a "step boundary").
#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "console/Backend.h"
#include "console/Colours.h"
#include "console/Errors.h"
#include "console/FileForm.h"
#include "console/Key.h"
#include "console/Printer.h"
#include "console/Transfer.h"
#include "console/devices/Disk.h"
#include "console/devices/StateFolder.h"

namespace qp {

enum class Ending { None, LineEnd, Zone };
// The two cursors the program shows: the tall one of insert mode (scan lines
// 4 to 7) and the thin one of overwrite mode and of the end of the text (5 to 6).
enum class CursorShape { Insert, Thin };
enum class ErrorAction { Retry, Continue };

class Console {
 public:
  static constexpr int Rows = 25, Cols = 80;

  Console(Backend& backend, Disk& disk, PrinterPort& printer);

  // ---- screen ------------------------------------------------------------
  void textMode();
  void setColour(int fg, std::optional<int> bg = std::nullopt);
  void locate(std::optional<int> row, std::optional<int> col = std::nullopt,
              std::optional<bool> visible = std::nullopt, std::optional<int> start = std::nullopt,
              std::optional<int> end = std::nullopt);
  void write(std::u32string_view text, Ending ending = Ending::None);
  // The program's own texts, written in source as UTF-8.
  void write(std::string_view text, Ending ending = Ending::None);
  // Gives the cursor this shape where it stands, and shows it (or, with
  // visible empty, leaves it shown or hidden as it was).
  void setCursorShape(CursorShape shape, std::optional<bool> visible = true);
  void writeNumber(double value, Ending ending = Ending::None);
  void writeFormatted(double value);  // the picture "##"
  void clear();
  void setViewport(int top, int bottom);
  void resetViewport();
  int cursorRow() const;
  int cursorColumn() const;

  // ---- keyboard ----------------------------------------------------------
  std::u32string pollKey();
  // The same poll, the key as it is rather than its poll string.
  std::optional<Key> poll();
  std::u32string readEntry(std::string_view prompt);  // a string field
  int readEntryInt(std::string_view prompt);          // an integer field
  // The whole line; `initial` stands in it at the start, as if typed.
  std::u32string readLine(std::string_view prompt, std::u32string_view initial = {});
  // As readLine, but Esc ends the entry unanswered: nothing.
  std::optional<std::u32string> readLineOrEscape(std::string_view prompt, std::u32string_view initial = {});
  void wait(int seconds);  // 0: until a key
  // As wait, for a message that must be seen (a failure): only a key pressed
  // while it shows ends it. Keys typed before it stay waiting, in their
  // order and ahead of that key, for whatever reads next.
  void waitOnMessage(int seconds);
  // Takes into the queue every key typed so far, without waiting.
  void takeTyped();
  // Drops every key typed so far, but a trapped one (it still acts).
  void dropTyped();
  void keyTrap(int n, std::function<void()> handler);         // registers and arms
  void setTrapHandler(int n, std::function<void()> handler);  // registers only
  void armTrap(int n);
  // One more key that presses trap n, as its function key does.
  void trapAlsoOn(Key key, int n);

  // ---- speaker and clock -------------------------------------------------
  void tone(int hz, double ticks);
  // As tone, for a refusal: a key waiting, or one typed while it sounds,
  // ends it, so a burst of refused keys never leaves the program deaf.
  void toneUntilKey(int hz, double ticks);
  std::string date();  // "mm-dd-yyyy"
  std::string time();  // "hh:mm:ss"

  // ---- printer "LPT1:" ---------------------------------------------------
  // Characters go to the printer as code page 437 bytes (printerByte).
  void printerWrite(std::u32string_view text, Ending ending = Ending::None);
  void printerWrite(std::string_view text, Ending ending = Ending::None);  // UTF-8
  void printerTab(int column);
  void setPrinterWidth(int width);
  std::string printerEndJob();
  int printerColumn() const { return printerCount_; }
  // The printer lines (line feeds) that `print` would send from the current
  // column, worked out by the stream's own rules at `width` columns; nothing
  // reaches the printer and the column count is left as it was.
  int printerLinesOf(const std::function<void()>& print, int width);
  // Why the last job failed and where it is kept, for the error trap to show
  // after its printer message. A write that fails ends the job and sets it.
  void setPrinterNote(std::string note) { printerNote_ = std::move(note); }
  std::string takePrinterNote() { return std::exchange(printerNote_, {}); }

  // ---- channel 1 and the disk --------------------------------------------
  // Output is written in the form set last (setFileForm). Input is looked
  // through first, up to `lines` lines (0: all): its form becomes the one
  // fileForm() gives, and inputCut() says whether text lies beyond them.
  void openOutput(std::u32string_view name);
  void openInput(std::u32string_view name, int lines = 0);
  void setFileForm(const FileForm& form) { form_ = form; }
  const FileForm& fileForm() const { return form_; }
  bool inputCut() const { return inputCut_; }
  void close();
  void abortChannel();  // closes channel 1 without committing an output file
  bool channelOpen() const { return disk_.isOpen(); }
  // A line in the form set, ending in the form's line end (or none).
  void fileWriteLine(std::u32string_view text, bool lineEnd = true);
  // A line's bytes as they are, and its own line end.
  void fileWrite(const FileLine& line);
  std::u32string fileReadLine() { return fileReadText().str(); }
  // The same, each line built once in the form it is kept in.
  ReadText fileReadText();
  bool endOfFile();
  // The lines of the file `name` leads to, as a load of at most `lines`
  // lines keeps them (FileForm::read), read while channel 1 is free and
  // without a message: none when the file cannot be read whole or is not
  // of `form` (its encoding, line ends and last line end) any more.
  // With `wanted` (line numbers from 1, ascending), also the text of each
  // of those lines as a load reads it, in `texts`, one for each that the
  // file has.
  std::shared_ptr<const FileLines> linesOnDisk(std::u32string_view name, int lines, const FileForm& form,
                                               const std::vector<int>* wanted = nullptr,
                                               std::vector<std::u32string>* texts = nullptr);
  void listDirectory(char drive);

  // ---- the rest ----------------------------------------------------------
  void shell();
  [[noreturn]] void end();

  // Failures: every failing service and out-of-range step calls this with
  // the error number; the handler answers retry or continue, or transfers.
  void setErrorHandler(std::function<ErrorAction(int)> handler) { errorHandler_ = std::move(handler); }
  ErrorAction raise(int number);
  // How many errors have been raised so far (a step that raised none succeeded).
  long failures() const { return failures_; }

  // While one lives, no trapped key acts: each waits in its place in the
  // queue and acts, in turn, once the last hold ends; a wait still ends at
  // it, and a poll reads past it. A save holds the traps from F2 until the
  // document is written, so that no other key's screen runs inside it.
  class TrapHold {
   public:
    explicit TrapHold(Console& con) : con_(&con) { ++con.trapHolds_; }
    ~TrapHold() { release(); }
    TrapHold(const TrapHold&) = delete;
    TrapHold& operator=(const TrapHold&) = delete;
    void release() {
      if (con_) --con_->trapHolds_;
      con_ = nullptr;
    }

   private:
    Console* con_;
  };

  // While one lives, the function keys are not trapped: a poll reads them
  // as the keys they are, and none of their handlers runs. A question that
  // stands before the document is in place takes only its answer.
  class TrapsOff {
   public:
    explicit TrapsOff(Console& con) : con_(con) { ++con.trapsOff_; }
    ~TrapsOff() { --con_.trapsOff_; }
    TrapsOff(const TrapsOff&) = delete;
    TrapsOff& operator=(const TrapsOff&) = delete;

   private:
    Console& con_;
  };

  // A paste comes as one key (Key::paste) whose text the console keeps.
  // Only a reader that takes pastes sees one: while a PasteReader lives a
  // poll returns it (not a poll of a trap's handler that runs inside it),
  // and a wait ends at it as at a key and leaves it, whole, to be read next
  // (a notice whose key the editor reads); an entry types its first line;
  // every other poll and every other wait drops it, so that a paste is
  // never read as keys.
  class PasteReader {
   public:
    explicit PasteReader(Console& con) : con_(con), was_(con.pasteDepth_) {
      con.pasteDepth_ = static_cast<int>(con.running_.size());
    }
    // For a trap's handler that goes back to the step it interrupted (F2's
    // save from the editor): it reads pastes only when that step does.
    struct ForInterrupted {};
    PasteReader(Console& con, ForInterrupted) : con_(con), was_(con.pasteDepth_) {
      const int here = static_cast<int>(con.running_.size());
      if (here > 0 && was_ == here - 1) con.pasteDepth_ = here;
    }
    ~PasteReader() { con_.pasteDepth_ = was_; }
    PasteReader(const PasteReader&) = delete;
    PasteReader& operator=(const PasteReader&) = delete;

   private:
    Console& con_;
    int was_;
  };
  // The text of a paste read (its characters as the terminal sent them,
  // line ends and control codes included); taken once.
  std::u32string takePaste(const Key& k);

  // How many trap handlers have started and not yet ended (the pending
  // return points).
  int pendingReturns() const { return static_cast<int>(running_.size()); }
  // How many trap handlers have ended so far: a screen that asks on row 25
  // compares it around a poll to learn that a handler (F2's save, F8) drew
  // over it meanwhile.
  unsigned long trapsEnded() const { return trapsEnded_; }
  // The trap handlers call this at their start. Beyond this depth a hand-over
  // starts afresh from the top level instead of nesting deeper.
  static constexpr int MaxPending = 24;
  void runTrap(int n);

  // ---- reading the model (backends, tests) -------------------------------
  const Screen& screen() const { return screen_; }
  int viewTop() const { return viewTop_; }
  int viewBottom() const { return viewBottom_; }
  int foreground() const { return fg_; }
  int background() const { return bg_; }
  bool wrapPending() const { return pendingWrap_; }
  void present();
  // Keys waiting to be read (not yet taken by a poll or an entry), not
  // counting the presses of a trap whose handler runs.
  size_t keysWaiting() const;
  Backend& backend() { return backend_; }
  Disk& disk() { return disk_; }
  // The state folder of recovery copies and locks; none when they are off.
  StateFolder* stateFolder() { return stateFolder_; }
  void setStateFolder(StateFolder* folder) { stateFolder_ = folder; }
  // Work the program does while it waits for a key (a recovery copy): run
  // before each wait with the monotonic time, it answers when it wants to
  // run next (-1: not until after another key). It must not use the console.
  void setIdleWork(std::function<long long(long long nowMs)> work) { idleWork_ = std::move(work); }
  // Keys taken so far (read, or acted on as a trap): nothing but a key
  // changes the document.
  unsigned long keysTaken() const { return keysTaken_; }
  PrinterPort& printer() { return printer_; }
  // Set the program the shell service runs (COMSPEC, else SHELL, else /bin/sh).
  void setShellProgram(std::string program) { shellProgram_ = std::move(program); }

  // Called when the backend reports a hangup or a request to terminate.
  std::function<void()> hangupHandler;

  // Called after every service: runs the handler of a pressed trapped key.
  void stepBoundary();

 private:
  struct Trap {
    std::function<void()> handler;
    bool armed = false;
    bool held = false;  // its handler is running
  };

  void putChar(char32_t c);
  void lineEnd();
  void scrollUp();
  void fit(size_t n);
  void writeRaw(std::u32string_view text, Ending ending);
  std::string formatNumber(double v) const;
  bool isTrapped(const Key& k) const;
  // The trap a key presses: its function key's, or the one it was given.
  int trapOf(const Key& k) const;
  // A press of a trap whose handler is running: it keeps its place in the
  // queue and acts once the handler has ended; until then nothing waits
  // for it and other keys go past it.
  bool heldPress(const Key& k) const;
  // A key that cannot act now and that readers go past: a held press, and
  // while a TrapHold lives, any trapped key.
  bool passedOver(const Key& k) const;
  // The first key that can act now, or end.
  std::deque<Key>::iterator nextActing();
  // A paste's characters, bracketed by the backend, made one key.
  void gatherPastes();
  // True while a PasteReader of this step (not of a step a running
  // handler interrupted) lives.
  bool pastesRead() const { return pasteDepth_ == static_cast<int>(running_.size()); }
  // Drops the pastes in the queue, with their texts, unless this step reads
  // them: a wait that will not hand them on met them.
  void dropPastes();
  // True when a key waits that ends a wait (any but a held press).
  bool keyEndsWait() const;
  // Pull typed keys from the backend.
  void fetch(long long deadlineMs);
  // Lets `read` (a backend's read or wait) add keys to `queue_`; when every
  // key there is passed over, it is given an empty queue to wait on, and
  // what it reads goes behind them.
  void readFromBackend(const std::function<void(std::deque<Key>&)>& read);
  std::u32string entryLine(std::string_view prompt, bool trim, bool integer, int* intOut,
                           std::u32string_view initial = {});
  // The next key an entry takes: trapped keys met on the way are set aside
  // in `deferred`, to act once the entry ends.
  Key nextUntrappedKey(std::deque<Key>& deferred);
  struct EchoPos {
    int row, col;
  };
  // Takes the last `n` characters off an entry and off the screen.
  void eraseEcho(std::u32string& text, std::vector<EchoPos>& echoed, size_t n);
  void printerRaw(std::string_view bytes);
  void printerItem(std::string_view text);
  void sleepUntilInput();
  // The earlier of `deadlineMs` and the idle work's next time, the work done
  // first when it is due.
  long long withIdleWork(long long deadlineMs);
  [[noreturn]] void onHangup();

  Backend& backend_;
  Disk& disk_;
  PrinterPort& printer_;
  Screen screen_;
  int fg_ = 7, bg_ = 0;
  int row_ = 1, col_ = 1;
  bool pendingWrap_ = false;
  int viewTop_ = 1, viewBottom_ = 25;
  std::deque<Key> queue_;
  // False from the moment a key is read until the program asks for the next
  // one: a trapped key queued behind that key is not pressed before the
  // program has acted on it (keys act in the order they were typed).
  bool pressable_ = true;
  // An entry that Esc ends (readLineOrEscape), and whether it did.
  bool escapeEnds_ = false, escaped_ = false;
  std::array<Trap, 11> traps_{};               // 1..10
  int trapHolds_ = 0;                          // TrapHolds alive
  int trapsOff_ = 0;                           // TrapsOffs alive
  unsigned long trapsEnded_ = 0;               // trap handlers ended
  std::vector<std::pair<Key, int>> trapKeys_;  // keys beside F1..F10, and their trap
  int pasteDepth_ = -1;                        // the handlers running when the PasteReader began (-1: none)
  // The texts of the pastes in the queue, by the code of their key.
  std::deque<std::pair<char32_t, std::u32string>> pastes_;
  char32_t lastPaste_ = 0;
  std::deque<int> running_;
  bool clockRead_ = false;
  int printerCount_ = 0;
  int printerWidth_ = 80;
  int measuring_ = -1;  // line feeds counted while printerLinesOf runs, else -1
  std::string printerNote_;
  std::function<ErrorAction(int)> errorHandler_;
  std::function<long long(long long)> idleWork_;
  bool inIdleWork_ = false;
  long long idleDue_ = -1;
  unsigned long keysTaken_ = 0;
  StateFolder* stateFolder_ = nullptr;
  std::string shellProgram_ = "/bin/sh";
  FileForm form_;
  bool inputCut_ = false;
  long failures_ = 0;
  // The bytes of the lines read that NFC changed, by their text.
  std::shared_ptr<std::unordered_map<std::u32string, std::string>> verbatim_;
  std::vector<size_t> lineHashes_;  // InputShape::lineHashes of the UTF-8 file being read
  void writeRecord(std::string_view bytes, std::string_view end);
  // The lines read so far from the open input, as FileForm::read holds them.
  std::shared_ptr<FileLines> linesRead_;
  // A line's text; `composed` says whether it was composed (NFC) from its bytes.
  std::u32string readInForm(const std::string& bytes, bool& composed);
};

}  // namespace qp
