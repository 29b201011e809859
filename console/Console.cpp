/*
 * Carries out the console services that need neither the screen's drawing rules nor the keyboard:
 * errors, speaker, clock, printer stream, channel 1, directory listing, shell and program end.
 * Device failures in the printer stream and on channel 1 go to raise, whose answer decides whether
 * a loop tries again. Reading a file runs in order: openInput sets form_ and the reading state,
 * fileReadText decodes and records each line, and close drops what only the reading needed.
 * linesOnDisk borrows the same channel and state for a silent second reading, then puts the state
 * back.
 */
#include "console/Console.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "console/Cp437.h"
#include "console/Rounding.h"

namespace qp {

// The three devices are held by reference, so they must outlive the console.
Console::Console(Backend& backend, Disk& disk, PrinterPort& printer)
    : backend_(backend), disk_(disk), printer_(printer) {}

// ---------------------------------------------------------------- errors --

ErrorAction Console::raise(int number) {
  // Counted before the handler is called, because a handler may leave by throwing. With no handler
  // the answer is Continue, which ends every retry loop here.
  ++failures_;
  if (!errorHandler_) return ErrorAction::Continue;
  return errorHandler_(number);
}

// ------------------------------------------------------ speaker and clock --

namespace {
// Ticks run at 18.2 a second: 1 tick is 54.9 ms and gives 55. The limit is applied before the
// cast, since a double too large for int has no defined conversion.
int toneMs(double ticks) {
  double ms = roundHalfAway(ticks * 1000.0 / 18.2);
  return ms > 0 ? static_cast<int>(ms < 3.6e6 ? ms : 3.6e6) : 0;  // a tone of at most an hour
}
}  // namespace

void Console::tone(int hz, double ticks) {
  const int ms = toneMs(ticks);
  present();
  backend_.beep(hz, ms);
  backend_.pause(ms);
  stepBoundary();
}

// A key already waiting means no sound at all, only the step boundary.
void Console::toneUntilKey(int hz, double ticks) {
  if (!keyEndsWait()) {
    const int ms = toneMs(ticks);
    present();
    backend_.beep(hz, ms);
    // The end is fixed once. A pause can be cut short by a key that does not end the wait, and the
    // loop then sleeps only for what is left.
    const long long end = backend_.nowMs() + ms;
    while (!keyEndsWait()) {
      const long long left = end - backend_.nowMs();
      if (left <= 0) break;
      readFromBackend([&](std::deque<Key>& q) { backend_.pauseUntilKey(q, static_cast<int>(left)); });
      // A hangup also ends the pause early. onHangup does not return, so the loop cannot spin
      // through the remaining time.
      if (backend_.hangupRequested()) onHangup();
    }
  }
  stepBoundary();
}

// tm_mon counts from 0 and tm_year from 1900, so 11 and 126 print as 12 and 2026.
std::string Console::date() {
  std::tm t = backend_.localTime();
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
  stepBoundary();
  return buf;
}

std::string Console::time() {
  std::tm t = backend_.localTime();
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  clockRead_ = true;
  stepBoundary();
  return buf;
}

// --------------------------------------------------------------- printer --

void Console::printerRaw(std::string_view bytes) {
  // While measuring, line feeds are counted and the bytes dropped, so no printer error can arise.
  if (measuring_ >= 0) {
    for (char c : bytes) measuring_ += c == '\n';
    return;
  }
  // Retry sends the whole of `bytes` again, after the failed job has been ended.
  for (;;) {
    int e = printer_.write(bytes);
    if (!e) return;
    // The job goes no further on this printer: what was sent is kept where
    // the note says, and the error trap shows the note with its message.
    setPrinterNote(printer_.endJob());
    if (raise(e) == ErrorAction::Continue) return;
  }
}

int Console::printerLinesOf(const std::function<void()>& print, int width) {
  // A destructor does the restoring, so an exception from `print` cannot leave the console
  // measuring. It sets measuring_ to -1, not to an outer count, so `print` must not call
  // printerLinesOf itself.
  struct Restore {
    Console& c;
    int count, width;
    ~Restore() {
      c.printerCount_ = count;
      c.printerWidth_ = width;
      c.measuring_ = -1;
    }
  } restore{*this, printerCount_, printerWidth_};
  printerWidth_ = width;
  measuring_ = 0;
  print();
  return measuring_;
}

void Console::printerItem(std::string_view text) {
  std::string out;
  // An item too long for the rest of the line moves whole to the next: at count 75 of 80, six
  // characters do not fit in five. One wider than the line is broken by the loop below.
  if (printerCount_ != 0 && static_cast<int>(text.size()) > printerWidth_ - printerCount_) {
    out += "\r\n";
    printerCount_ = 0;
  }
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    out += ch;
    if (c == 13) {
      printerCount_ = 0;
    } else if (c == 8) {
      if (printerCount_ > 0) --printerCount_;
    } else if (c >= 32) {
      // A full line is ended at once, not at the next character. Exactly 80 characters at width
      // 80, followed by Ending::LineEnd, therefore send two line feeds.
      if (++printerCount_ >= printerWidth_) {
        out += "\r\n";
        printerCount_ = 0;
      }
    }
  }
  printerRaw(out);
}

void Console::printerWrite(std::string_view text, Ending ending) { printerWrite(fromUtf8(text), ending); }

void Console::printerWrite(std::u32string_view text, Ending ending) {
  // One byte per character, so that printerItem can take the byte count as the width.
  std::string bytes(text.size(), ' ');
  for (size_t i = 0; i < text.size(); ++i) bytes[i] = printerByte(text[i]);
  printerItem(bytes);
  switch (ending) {
    case Ending::None: break;
    case Ending::LineEnd:
      printerRaw("\r\n");
      printerCount_ = 0;
      break;
    case Ending::Zone: {
      // Zones are 14 columns wide. From count 20 the next starts at 28, so 8 spaces go out; from
      // 60 it would start at 70, past 80 - 14, so a new line begins. A count already on a zone
      // start stays there.
      int zone = 0;
      while (zone < printerCount_) zone += 14;
      if (zone > printerWidth_ - 14) {
        printerRaw("\r\n");
        printerCount_ = 0;
      } else {
        printerItem(std::string(zone - printerCount_, ' '));
      }
      break;
    }
  }
  // No step boundary while measuring: a trap handler run there would have its own printing counted
  // instead of printed.
  if (measuring_ < 0) stepBoundary();
}

// Columns count from 1 and printerCount_ from 0. At count 10, column 5 lies behind, so a new line
// starts and gets 4 spaces.
void Console::printerTab(int column) {
  if (column < 1) column = 1;
  if (column > printerWidth_) column = printerWidth_;
  if (printerCount_ > column - 1) {
    printerRaw("\r\n");
    printerCount_ = 0;
  }
  printerItem(std::string(column - 1 - printerCount_, ' '));
  if (measuring_ < 0) stepBoundary();
}

void Console::setPrinterWidth(int width) {
  if (width < 1 || width > 255) raise(err::IllegalFunction);
  else printerWidth_ = width;
  stepBoundary();
}

// The note goes to the caller and is not kept in printerNote_, as it is when a write fails.
std::string Console::printerEndJob() {
  std::string note = printer_.endJob();
  stepBoundary();
  return note;
}

// ------------------------------------------------------------- channel 1 --

void Console::openOutput(std::u32string_view name) {
  const std::string hostName = toUtf8(name);
  while (int e = disk_.openOutput(hostName))
    if (raise(e) == ErrorAction::Continue) break;
  stepBoundary();
}

void Console::openInput(std::u32string_view name, int lines) {
  const std::string hostName = toUtf8(name);
  // Cleared before the opening is tried, so that a failure leaves nothing of an earlier file's
  // reading.
  inputCut_ = false;
  verbatim_.reset();
  linesRead_.reset();
  lineHashes_ = {};
  InputShape shape;
  for (;;) {
    int e = disk_.openInput(hostName);
    if (!e) e = disk_.inspect(lines, shape);
    if (!e) break;
    // The inspection can fail with the file already open, so the channel is released before the
    // handler runs or the opening is repeated.
    disk_.abort();
    if (raise(e) == ErrorAction::Continue) {
      stepBoundary();
      return;  // nothing read: the form stays as it was set
    }
  }
  // A file keeps its own form.
  FileForm form = formFound(shape);
  if (form.encoding == FileForm::Encoding::Utf8)
    verbatim_ = std::make_shared<std::unordered_map<std::u32string, std::string>>();
  linesRead_ = std::make_shared<FileLines>();
  linesRead_->reserve(static_cast<size_t>(shape.lines));
  // Both share the list with linesRead_, so lines that fileReadText adds later show up in form_
  // and in its copies.
  form.read = linesRead_;
  form.loaded = linesRead_;
  form_ = form;
  inputCut_ = shape.cut;
  // Only a UTF-8 file's lines are composed (readInForm).
  if (form.encoding == FileForm::Encoding::Utf8) lineHashes_ = std::move(shape.lineHashes);
  stepBoundary();
}

std::u32string Console::readInForm(const std::string& bytes, bool& composed) {
  composed = false;
  std::u32string text = decodeLine(form_, bytes);
  if (form_.encoding != FileForm::Encoding::Utf8 || !verbatim_) return text;
  const std::optional<std::string> nfcBytes = composedBytes(bytes, text);
  if (!nfcBytes) return text;
  // Composed only where the save can give the line its own bytes back: not
  // into the text of another line of the file, nor of another line composed
  // before from other bytes.
  std::u32string nfcText = fromUtf8(*nfcBytes);
  auto known = verbatim_->find(nfcText);
  // An "e" with a combining accent is left as it is when another line holds the composed letter,
  // since both would then have one text but different bytes. The search needs lineHashes_ sorted;
  // a chance match of hashes merely leaves a line uncomposed.
  if (std::binary_search(lineHashes_.begin(), lineHashes_.end(), LineHash::of(*nfcBytes)) ||
      (known != verbatim_->end() && known->second != bytes))
    return text;
  verbatim_->emplace(nfcText, bytes);
  composed = true;
  return nfcText;
}

void Console::close() {
  // What only the reading of a file needed.
  lineHashes_ = {};
  verbatim_.reset();
  // The answer is ignored: a failed close is reported but not repeated.
  if (int e = disk_.close()) raise(e);
  stepBoundary();
}

// Neither raises an error nor reaches a step boundary, so no handler runs from here.
void Console::abortChannel() { disk_.abort(); }

void Console::fileWriteLine(std::u32string_view text, bool lineEnd) {
  writeRecord(encodeLine(form_, text), lineEnd ? lineEndBytes(form_) : std::string_view());
}

void Console::fileWrite(const FileLine& line) { writeRecord(line.bytes, lineEndBytes(line.end)); }

void Console::writeRecord(std::string_view bytes, std::string_view end) {
  // Retry hands over the same line and line end again; Continue goes on without them.
  while (int e = disk_.writeLine(bytes, end))
    if (raise(e) == ErrorAction::Continue) break;
  stepBoundary();
}

namespace {
// Whether every byte of a line is the character it stands for, in this
// form, below U+0080: its text is its bytes.
bool bytesAreText(const FileForm& form, const std::string& bytes) {
  // Bytes are gathered without an early exit and judged once at the end. In the code page 437
  // test, subtracting 0x20 wraps control bytes round to high values: 0x09 gives 0xE9 and 0x7F
  // gives 0x5F, both refused, while 0x7E gives 0x5E and passes. An empty line counts as text.
  unsigned char bad = 0;
  if (form.encoding == FileForm::Encoding::Utf8) {
    for (char b : bytes) bad |= static_cast<unsigned char>(b);
    return (bad & 0x80) == 0;
  }
  // Code page 437 shows its control bytes and 0x7F as pictures.
  for (char b : bytes) bad |= static_cast<unsigned char>(static_cast<unsigned char>(b) - 0x20) >= 0x5F;
  return bad == 0;
}

// A code page 437 line's characters one byte each, where all are below U+0100.
bool narrowCp437(const std::string& bytes, std::string& out) {
  // Each byte of `out` is a code point, not UTF-8: 0x82 becomes 0xE9, the letter é. A box-drawing
  // character lies above 0xFF, so its line is refused and `out` left empty.
  out.resize(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char32_t c = cp437Char(static_cast<uint8_t>(bytes[i]));
    if (c > 0xFF) {
      out = std::string();
      return false;
    }
    out[i] = static_cast<char>(c);
  }
  return true;
}
}  // namespace

ReadText Console::fileReadText() {
  std::string line;
  bool read = true;
  while (int e = disk_.readLine(line)) {
    if (raise(e) == ErrorAction::Continue) {
      line.clear();
      read = false;
      break;
    }
  }
  // Taken before the step boundary, where a trap handler may run.
  const LineEnd end = disk_.lineEndRead();
  stepBoundary();
  ReadText text;
  bool composed = false;
  const bool same = bytesAreText(form_, line);
  if (!same && !(form_.encoding == FileForm::Encoding::Cp437 && narrowCp437(line, text.narrow))) {
    text.isWide = true;
    text.wide = readInForm(line, composed);
  }
  if (!read) {
    form_.read.reset();  // a line was lost: the file is not as read
    form_.loaded.reset();
    // With this empty, the lines that follow are still returned but no longer recorded.
    linesRead_.reset();
  } else if (linesRead_) {
    linesRead_->add(line, composed ? encodeLine(form_, text.wide) : std::string(), end);
  }
  // Moved last, because the record above still needs the bytes.
  if (same) text.narrow = std::move(line);
  return text;
}

std::shared_ptr<const FileLines> Console::linesOnDisk(std::u32string_view name, int lines,
                                                      const FileForm& form, const std::vector<int>* wanted,
                                                      std::vector<std::u32string>* texts) {
  // Channel 1 is borrowed, so it must be free. Nothing here calls raise or stepBoundary, so no
  // handler can run while the reading state is swapped.
  if (disk_.isOpen()) return nullptr;
  InputShape shape;
  if (disk_.openInput(toUtf8(name)) != 0 || disk_.inspect(lines, shape) != 0 || !(formFound(shape) == form)) {
    disk_.abort();
    return nullptr;
  }
  // Read as a load reads, on the reading state of its own.
  const FileForm formWas = form_;
  auto verbatimWas = std::move(verbatim_);
  auto hashesWas = std::move(lineHashes_);
  form_ = formFound(shape);
  verbatim_.reset();
  lineHashes_ = {};
  if (form_.encoding == FileForm::Encoding::Utf8) {
    verbatim_ = std::make_shared<std::unordered_map<std::u32string, std::string>>();
    lineHashes_ = std::move(shape.lineHashes);
  }
  auto read = std::make_shared<FileLines>();
  read->reserve(static_cast<size_t>(shape.lines));
  bool whole = true;
  std::string line;
  size_t next = 0;  // in wanted
  for (int n = 0; n < lines && whole && !disk_.endOfFile(); ++n) {
    // A failed read ends the loop and the result is then null, though `texts` may already hold
    // earlier lines.
    whole = disk_.readLine(line) == 0;
    bool composed = false;
    std::u32string text = readInForm(line, composed);
    read->add(line, composed ? encodeLine(form_, text) : std::string(), disk_.lineEndRead());
    size_t times = 0;  // the line is wanted
    for (; wanted && texts && next < wanted->size() && (*wanted)[next] == n + 1; ++next) ++times;
    for (size_t k = 1; k < times; ++k) texts->push_back(text);
    if (times > 0) texts->push_back(std::move(text));
  }
  disk_.abort();
  form_ = formWas;
  verbatim_ = std::move(verbatimWas);
  lineHashes_ = std::move(hashesWas);
  if (!whole) return nullptr;
  return read;
}

bool Console::endOfFile() {
  bool eof = false;
  if (!disk_.isOpen()) raise(err::BadFileNumber);  // an unopened channel: the test itself fails
  else eof = disk_.endOfFile();
  stepBoundary();
  return eof;
}

void Console::listDirectory(char drive) {
  std::filesystem::path root;
  std::vector<DirEntry> entries;
  unsigned long long freeBytes = 0;
  int e = disk_.driveRoot(drive, root);
  if (!e) e = disk_.list(root, entries, freeBytes);
  // A folder with nothing to list is reported as an error, not shown as an empty listing.
  if (!e && entries.empty()) e = err::FileNotFound;
  if (e) {
    raise(e);
    stepBoundary();
    return;
  }
  // Four names to a row, folders marked as DOS marks them.
  for (const auto& entry : entries) {
    std::u32string item = fromUtf8(entry.name);
    if (entry.folder) item += U" <DIR>";
    // Rounds up to a multiple of 20 with room for a space: 19 characters take 20 columns, 20 take
    // 40. The mark of a folder counts too, and anything past 80 is cut off.
    size_t width = ((item.size() + 1 + 19) / 20) * 20;
    item.resize(std::min<size_t>(std::max(width, item.size() + 1), 80), U' ');
    writeRaw(item, Ending::None);
  }
  if (cursorColumn() != 1) lineEnd();
  writeRaw(fromUtf8(std::to_string(freeBytes) + " Bytes free"), Ending::LineEnd);
  stepBoundary();
}

// ------------------------------------------------------------------ rest --

void Console::shell() {
  present();
  // The result is not looked at: a shell that could not start raises no error.
  backend_.runShell(shellProgram_);
  stepBoundary();
}

void Console::end() {
  // The last screen is shown first, since the throw leaves no later step to do it.
  present();
  throw Transfer{Transfer::End};
}

}  // namespace qp
