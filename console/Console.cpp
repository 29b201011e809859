#include "console/Console.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "console/Cp437.h"

namespace qp {

Console::Console(Backend& backend, Disk& disk, PrinterPort& printer)
    : backend_(backend), disk_(disk), printer_(printer) {}

// ---------------------------------------------------------------- errors --

ErrorAction Console::raise(int number) {
  ++failures_;
  if (!errorHandler_) return ErrorAction::Continue;
  return errorHandler_(number);
}

// ---------------------------------------------------------------- screen --

void Console::textMode() {
  viewTop_ = 1;
  viewBottom_ = Rows;
  for (auto& r : screen_.cells)
    std::fill(std::begin(r), std::end(r), Cell{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)});
  screen_.changedRows = (1u << Rows) - 1;
  row_ = col_ = 1;
  pendingWrap_ = false;
  stepBoundary();
}

void Console::setColour(int fg, std::optional<int> bg) {
  if (fg < 0 || fg > 31 || (bg && (*bg < 0 || *bg > 15))) {
    raise(err::IllegalFunction);
  } else {
    fg_ = fg & 15;
    if (bg) bg_ = *bg & 7;
  }
  stepBoundary();
}

void Console::locate(std::optional<int> row, std::optional<int> col, std::optional<bool> visible,
                     std::optional<int> start, std::optional<int> end) {
  for (;;) {
    bool ok = true;
    if (row && !((*row >= viewTop_ && *row <= viewBottom_) || *row == Rows)) ok = false;
    if (col && (*col < 1 || *col > Cols)) ok = false;
    if ((start && (*start < 0 || *start > 31)) || (end && (*end < 0 || *end > 31))) ok = false;
    if (ok) break;
    if (raise(err::IllegalFunction) == ErrorAction::Continue) {
      stepBoundary();
      return;
    }
  }
  if (row) row_ = *row;
  if (col) {
    col_ = *col;
    pendingWrap_ = false;
  }
  if (visible) screen_.cursorVisible = *visible;
  if (start) screen_.shapeStart = *start;
  if (end) screen_.shapeEnd = *end;
  stepBoundary();
}

void Console::scrollUp() {
  for (int r = viewTop_; r < viewBottom_; ++r)
    std::copy_n(&screen_.at(r + 1, 1), Cols, &screen_.at(r, 1));
  const Cell blank{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
  std::fill_n(&screen_.at(viewBottom_, 1), Cols, blank);
}

void Console::lineEnd() {
  pendingWrap_ = false;
  col_ = 1;
  if (row_ == viewBottom_) {
    scrollUp();
  } else if (row_ > viewBottom_ || row_ < viewTop_) {
    // Row 25 outside the viewport: the next line is the viewport's bottom row.
    // Nothing scrolls, so no row of the viewport moves under the user.
    row_ = viewBottom_;
  } else {
    ++row_;
  }
}

void Console::putChar(char32_t c) {
  if (pendingWrap_) lineEnd();
  screen_.at(row_, col_) = Cell{shownAs(c), static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
  if (col_ == Cols)
    pendingWrap_ = true;
  else
    ++col_;
}

void Console::fit(size_t n) {
  if (pendingWrap_ || col_ == 1) return;
  if (n > static_cast<size_t>(Cols - col_ + 1)) lineEnd();
}

void Console::writeRaw(std::u32string_view text, Ending ending) {
  fit(text.size());
  for (char32_t c : text) putChar(c);
  switch (ending) {
    case Ending::None: break;
    case Ending::LineEnd: lineEnd(); break;
    case Ending::Zone: {
      int c = pendingWrap_ ? Cols + 1 : col_;
      int zone = 1;
      while (zone < c) zone += 14;
      if (zone > Cols - 14 + 1) {  // no whole zone left on this row
        lineEnd();
      } else {
        while (col_ < zone) putChar(' ');
      }
      break;
    }
  }
}

void Console::write(std::u32string_view text, Ending ending) {
  writeRaw(text, ending);
  stepBoundary();
}

void Console::write(std::string_view text, Ending ending) {
  writeRaw(fromUtf8(text), ending);
  stepBoundary();
}

namespace {
// Rounded to the nearest whole number, halves away from zero, in integer
// arithmetic (the editor links no maths library for four roundings).
// Values too large to have a fraction, and NaN, come back as they are.
double roundHalfAway(double v) {
  if (!(v > -4.5e15 && v < 4.5e15)) return v;
  long long whole = static_cast<long long>(v);  // towards zero
  double fraction = v - static_cast<double>(whole);
  if (fraction >= 0.5) ++whole;
  else if (fraction <= -0.5) --whole;
  return static_cast<double>(whole);
}
}  // namespace

std::string Console::formatNumber(double v) const {
  char buf[40];
  double a = v < 0 ? -v : v;
  if (a < 1e7 && a == static_cast<double>(static_cast<long long>(a)))
    std::snprintf(buf, sizeof buf, "%.0f", a);
  else
    std::snprintf(buf, sizeof buf, "%.7G", a);
  return std::string(v < 0 ? "-" : " ") + buf + " ";
}

void Console::setCursorShape(CursorShape shape) {
  if (shape == CursorShape::Insert) locate(std::nullopt, std::nullopt, true, 4, 7);
  else locate(std::nullopt, std::nullopt, true, 5, 6);
}

void Console::writeNumber(double value, Ending ending) {
  writeRaw(fromUtf8(formatNumber(value)), ending);
  stepBoundary();
}

void Console::writeFormatted(double value) {
  double r = roundHalfAway(value);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.0f", r);
  std::string s = buf;
  if (s == "-0") s = "0";
  if (s.size() < 2) s.insert(0, 2 - s.size(), ' ');
  else if (s.size() > 2) s.insert(0, "%");
  writeRaw(fromUtf8(s), Ending::None);
  stepBoundary();
}

void Console::clear() {
  // One blank made once: a store to a cell could otherwise be taken to
  // change the colours, and each cell would read them again.
  const Cell blank{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
  for (int r = viewTop_; r <= viewBottom_; ++r) std::fill_n(&screen_.at(r, 1), Cols, blank);
  row_ = viewTop_;
  col_ = 1;
  pendingWrap_ = false;
  stepBoundary();
}

void Console::setViewport(int top, int bottom) {
  if (top < 1 || bottom > Rows || top > bottom) {
    raise(err::IllegalFunction);
  } else {
    viewTop_ = top;
    viewBottom_ = bottom;
    row_ = top;
    col_ = 1;
    pendingWrap_ = false;
  }
  stepBoundary();
}

void Console::resetViewport() { setViewport(1, Rows); }

int Console::cursorRow() const {
  if (!pendingWrap_) return row_;
  return row_ >= viewBottom_ ? viewBottom_ : row_ + 1;
}

int Console::cursorColumn() const { return pendingWrap_ ? 1 : col_; }

void Console::present() {
  screen_.cursorRow = row_;
  screen_.cursorCol = col_;
  backend_.present(screen_);
  screen_.changedRows = 0;
}

// -------------------------------------------------------------- keyboard --

bool Console::isTrapped(const Key& k) const {
  int n = k.functionKey();
  return n >= 1 && n <= 10 && traps_[n].armed && traps_[n].handler;
}

void Console::absorbHeldPresses() {
  for (auto it = queue_.begin(); it != queue_.end();) {
    if (isTrapped(*it) && traps_[it->functionKey()].held) {
      traps_[it->functionKey()].pressedWhileHeld = true;
      it = queue_.erase(it);
    } else {
      ++it;
    }
  }
}

bool Console::fetch(long long deadlineMs) {
  if (deadlineMs != 0) present();
  backend_.readKeys(queue_, deadlineMs == 0 ? backend_.nowMs() : deadlineMs);
  if (backend_.hangupRequested()) onHangup();
  absorbHeldPresses();
  for (const Key& k : queue_)
    if (!isTrapped(k)) return true;
  return false;
}

void Console::onHangup() {
  // The terminal is gone or we were asked to stop: whoever keeps the
  // document saves it; with nobody to do so, simply end.
  if (hangupHandler) hangupHandler();
  throw Transfer{Transfer::End};
}

void Console::sleepUntilInput() {
  // Nothing typed: sleep until a key comes, or until the next second when the
  // screen shows a clock, so a waiting program costs no processor time.
  long long deadline = -1;
  if (clockRead_) {
    long long now = backend_.nowMs();
    deadline = now + (1000 - backend_.wallMsWithinSecond() % 1000);
  }
  clockRead_ = false;
  present();
  backend_.idle(queue_, deadline);
  if (backend_.hangupRequested()) onHangup();
  absorbHeldPresses();
}

std::u32string Console::pollKey() {
  // Asking for a key: a trapped key that waited behind the last one read is
  // pressed now, before this poll returns.
  pressable_ = true;
  stepBoundary();
  std::u32string result;
  // Only the first key waiting can be read: a trapped key ahead of ordinary
  // ones acts first (at the step boundary below) and they wait for it.
  auto take = [&] {
    if (queue_.empty() || isTrapped(queue_.front())) return false;
    result = queue_.front().pollString();
    queue_.pop_front();
    pressable_ = false;
    return true;
  };
  fetch(0);
  if (!take() && queue_.empty()) {
    sleepUntilInput();
    take();
  }
  stepBoundary();
  return result;
}

void Console::wait(int seconds) {
  long long deadline = seconds > 0 ? backend_.nowMs() + seconds * 1000LL : -1;
  pressable_ = true;
  absorbHeldPresses();
  while (queue_.empty()) {
    if (deadline >= 0 && backend_.nowMs() >= deadline) break;
    fetch(deadline);
  }
  stepBoundary();
}

void Console::waitOnMessage(int seconds) {
  pressable_ = true;
  absorbHeldPresses();
  // The keys typed so far are set aside, so that the wait sees only the
  // ones that come while the message shows; they go back in front however
  // the wait ends (a hangup leaves through here too).
  struct Aside {
    std::deque<Key>& queue;
    std::deque<Key> earlier;
    explicit Aside(std::deque<Key>& q) : queue(q) { earlier.swap(queue); }
    ~Aside() { queue.insert(queue.begin(), earlier.begin(), earlier.end()); }
  };
  {
    Aside aside(queue_);
    long long deadline = seconds > 0 ? backend_.nowMs() + seconds * 1000LL : -1;
    while (queue_.empty()) {
      if (deadline >= 0 && backend_.nowMs() >= deadline) break;
      fetch(deadline);
    }
  }
  stepBoundary();
}

void Console::keyTrap(int n, std::function<void()> handler) {
  if (n < 1 || n > 10) {
    raise(err::IllegalFunction);
    return;
  }
  traps_[n].handler = std::move(handler);
  armTrap(n);
}

void Console::setTrapHandler(int n, std::function<void()> handler) {
  if (n < 1 || n > 10) {
    raise(err::IllegalFunction);
    return;
  }
  traps_[n].handler = std::move(handler);
}

void Console::armTrap(int n) {
  if (n < 1 || n > 10) return;
  Trap& t = traps_[n];
  t.armed = true;
  if (t.held) {
    t.held = false;
    if (t.pressedWhileHeld) {
      t.pressedWhileHeld = false;
      queue_.push_front(Key::ext(static_cast<uint8_t>(scan::F1 + n - 1)));
    }
  }
}

void Console::runTrap(int n) {
  if (static_cast<int>(running_.size()) >= MaxPending) {
    // Too deep: drop every pending point and run the handler afresh.
    throw Transfer{Transfer::Goto, [this, n] { runTrap(n); }};
  }
  Trap& t = traps_[n];
  t.held = true;
  running_.push_back(n);
  struct Release {
    Console& c;
    int n;
    ~Release() {
      c.running_.pop_back();
      Trap& t = c.traps_[n];
      t.held = false;
      if (t.pressedWhileHeld) {
        t.pressedWhileHeld = false;
        c.queue_.push_front(Key::ext(static_cast<uint8_t>(scan::F1 + n - 1)));
      }
    }
  } release{*this, n};
  auto handler = t.handler;  // the handler may register traps anew
  try {
    handler();
  } catch (Transfer& tr) {
    if (tr.kind != Transfer::Return) throw;
  }
}

void Console::stepBoundary() {
  // Trapped keys act in their turn: only from the front of the queue, and not
  // while the key read before them is still being acted on.
  while (pressable_ && !queue_.empty() && isTrapped(queue_.front())) {
    int n = queue_.front().functionKey();
    queue_.pop_front();
    if (traps_[n].held) {
      traps_[n].pressedWhileHeld = true;
      continue;
    }
    runTrap(n);
  }
}

namespace {
bool parseInteger(const std::u32string& s, int& out) {
  if (s.empty()) {
    out = 0;
    return true;
  }
  size_t i = 0;
  bool neg = false;
  if (s[i] == '+' || s[i] == '-') neg = s[i++] == '-';
  double v = 0;
  bool digits = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    v = v * 10 + (s[i++] - '0');
    digits = true;
  }
  if (i < s.size() && s[i] == '.') {
    double scale = 0.1;
    for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, scale /= 10) {
      v += (s[i] - '0') * scale;
      digits = true;
    }
  }
  if (!digits || i != s.size()) return false;
  v = roundHalfAway(neg ? -v : v);
  if (v < -32768 || v > 32767) return false;
  out = static_cast<int>(v);
  return true;
}

std::u32string trimBlanks(const std::u32string& s) {
  size_t b = s.find_first_not_of(U' ');
  if (b == std::u32string::npos) return {};
  size_t e = s.find_last_not_of(U' ');
  return s.substr(b, e - b + 1);
}
}  // namespace

std::u32string Console::entryLine(std::string_view prompt, bool entry, bool integer, int* intOut) {
  // Trapped keys typed during an entry wait until it ends (they act at the
  // step boundary after it), as on the original console.
  std::deque<Key> deferred;
  for (;;) {
    writeRaw(fromUtf8(prompt), Ending::None);
    std::u32string text;
    struct Pos {
      int row, col;
    };
    std::vector<Pos> echoed;
    for (;;) {
      Key k;
      bool got = false;
      while (!got) {
        for (auto it = queue_.begin(); it != queue_.end();) {
          if (isTrapped(*it)) {
            deferred.push_back(*it);
            it = queue_.erase(it);
          } else {
            k = *it;
            queue_.erase(it);
            got = true;
            break;
          }
        }
        if (!got) fetch(-1);
      }
      if (k.extended()) continue;
      if (k.code == 13) break;
      if (k.code == 8 || k.code == 27) {
        size_t n = k.code == 8 ? std::min<size_t>(1, text.size()) : text.size();
        for (size_t i = 0; i < n; ++i) {
          text.pop_back();
          Pos p = echoed.back();
          echoed.pop_back();
          screen_.at(p.row, p.col) = Cell{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
          row_ = p.row;
          col_ = p.col;
          pendingWrap_ = false;
        }
        continue;
      }
      if (k.code < 32) continue;
      if (pendingWrap_) lineEnd();
      echoed.push_back({row_, col_});
      putChar(k.code);
      text += k.code;
    }
    lineEnd();
    // Trapped keys typed during the entry act as soon as it ends; one typed
    // after its Enter waits, like any key behind one that was read, until
    // the program has taken the answer and asks for more.
    pressable_ = !deferred.empty();
    if (!entry) {
      for (auto it = deferred.rbegin(); it != deferred.rend(); ++it) queue_.push_front(*it);
      return text;
    }
    std::u32string t = trimBlanks(text);
    bool redo = t.find(U',') != std::u32string::npos;
    if (!redo && integer) redo = !parseInteger(t, *intOut);
    if (!redo) {
      for (auto it = deferred.rbegin(); it != deferred.rend(); ++it) queue_.push_front(*it);
      return t;
    }
    writeRaw(U"Redo from start", Ending::LineEnd);
  }
}

std::u32string Console::readEntry(std::string_view prompt) {
  std::u32string s = entryLine(prompt, true, false, nullptr);
  stepBoundary();
  return s;
}

int Console::readEntryInt(std::string_view prompt) {
  int v = 0;
  entryLine(prompt, true, true, &v);
  stepBoundary();
  return v;
}

std::u32string Console::readLine(std::string_view prompt) {
  std::u32string s = entryLine(prompt, false, false, nullptr);
  stepBoundary();
  return s;
}

// ------------------------------------------------------ speaker and clock --

void Console::tone(int hz, double ticks) {
  double ms0 = roundHalfAway(ticks * 1000.0 / 18.2);
  int ms = ms0 > 0 ? static_cast<int>(ms0 < 3.6e6 ? ms0 : 3.6e6) : 0;  // a tone of at most an hour
  present();
  backend_.beep(hz, ms);
  backend_.pause(ms);
  stepBoundary();
}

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
  if (measuring_ >= 0) {
    for (char c : bytes) measuring_ += c == '\n';
    return;
  }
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
  if (measuring_ < 0) stepBoundary();
}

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
  inputCut_ = false;
  verbatim_.reset();
  lineHashes_.clear();
  InputShape shape;
  for (;;) {
    int e = disk_.openInput(hostName);
    if (!e) e = disk_.inspect(lines, shape);
    if (!e) break;
    disk_.abort();
    if (raise(e) == ErrorAction::Continue) {
      stepBoundary();
      return;  // nothing read: the form stays as it was set
    }
  }
  // A file keeps its own form. Valid UTF-8 with a character beyond ASCII is
  // UTF-8; so is plain ASCII with LF line ends (or none), a file of today's
  // systems. Anything else is code page 437, byte for byte.
  FileForm form;
  using Ends = InputShape::Ends;
  const bool linuxEnds = shape.firstEnd == Ends::Lf || shape.firstEnd == Ends::None;
  const bool utf8 = shape.utf8 && (shape.multibyte || (shape.ascii && linuxEnds));
  form.encoding = utf8 ? FileForm::Encoding::Utf8 : FileForm::Encoding::Cp437;
  form.lineEnds = shape.firstEnd == Ends::Lf   ? FileForm::LineEnds::Lf
                  : shape.firstEnd == Ends::Cr ? FileForm::LineEnds::Cr
                  : shape.firstEnd == Ends::CrLf ? FileForm::LineEnds::CrLf
                  : utf8 ? FileForm::LineEnds::Lf : FileForm::LineEnds::CrLf;
  form.finalLineEnd = shape.finalLineEnd;
  form.endMark = shape.endMark;
  if (utf8) {
    verbatim_ = std::make_shared<std::unordered_map<std::u32string, std::string>>();
    form.verbatim = verbatim_;
  }
  form_ = form;
  inputCut_ = shape.cut;
  lineHashes_ = std::move(shape.lineHashes);
  stepBoundary();
}

std::u32string Console::readInForm(const std::string& bytes) {
  std::u32string text = decodeLine(form_, bytes);
  if (form_.encoding != FileForm::Encoding::Utf8 || !verbatim_) return text;
  bool plain = true;  // below U+0300 every text is in NFC already
  for (char32_t c : text) plain = plain && c < 0x300;
  if (plain) return text;
  bool changed = false;
  if (bytes.find('\0') == std::string::npos && text.find(Placeholder) == std::u32string::npos) {
    utf8proc_uint8_t* nfc = nullptr;
    utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(bytes.data()),
                                      static_cast<utf8proc_ssize_t>(bytes.size()), &nfc,
                                      static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (n >= 0 && nfc) {
      std::string composed(reinterpret_cast<const char*>(nfc), static_cast<size_t>(n));
      // Composed only where the save can give the line its own bytes back:
      // not into the text of another line of the file, nor of another line
      // composed before from other bytes.
      std::u32string nfcText = fromUtf8(composed);
      auto known = verbatim_->find(nfcText);
      changed = composed != bytes && !lineHashes_.count(std::hash<std::string>{}(composed)) &&
                (known == verbatim_->end() || known->second == bytes);
      if (changed) {
        verbatim_->emplace(nfcText, bytes);
        text = std::move(nfcText);
      }
    }
    std::free(nfc);
  }
  return text;
}

void Console::close() {
  if (int e = disk_.close()) raise(e);
  stepBoundary();
}

void Console::abortChannel() { disk_.abort(); }

void Console::fileWriteLine(std::u32string_view text, bool lineEnd) {
  const std::string bytes = encodeLine(form_, text);
  while (int e = disk_.writeLine(bytes, lineEnd ? lineEndBytes(form_) : std::string_view()))
    if (raise(e) == ErrorAction::Continue) break;
  stepBoundary();
}

std::u32string Console::fileReadLine() {
  std::string line;
  while (int e = disk_.readLine(line)) {
    if (raise(e) == ErrorAction::Continue) {
      line.clear();
      break;
    }
  }
  stepBoundary();
  return readInForm(line);
}

bool Console::endOfFile() {
  bool eof = false;
  if (!disk_.isOpen())
    raise(err::BadFileNumber);  // an unopened channel: the test itself fails
  else
    eof = disk_.endOfFile();
  stepBoundary();
  return eof;
}

void Console::listDirectory(char drive) {
  std::filesystem::path root;
  std::vector<DirEntry> entries;
  unsigned long long freeBytes = 0;
  int e = disk_.driveRoot(drive, root);
  if (!e) e = disk_.list(root, entries, freeBytes);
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
  backend_.runShell(shellProgram_);
  stepBoundary();
}

void Console::end() {
  present();
  throw Transfer{Transfer::End};
}

}  // namespace qp
