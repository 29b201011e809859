// The console's keyboard: the key queue, polls and waits, the function-key
// traps and their step boundaries, and the entries typed on the screen.
#include <algorithm>

#include "console/Console.h"
#include "console/Cp437.h"
#include "console/Rounding.h"

namespace qp {

// -------------------------------------------------------------- keyboard --

int Console::trapOf(const Key& k) const {
  if (int n = k.functionKey()) return n;
  for (const auto& [key, n] : trapKeys_)
    if (key == k) return n;
  return 0;
}

bool Console::isTrapped(const Key& k) const {
  int n = trapOf(k);
  return trapsOff_ == 0 && n >= 1 && n <= 10 && traps_[n].armed && traps_[n].handler;
}

bool Console::heldPress(const Key& k) const { return isTrapped(k) && traps_[trapOf(k)].held; }

bool Console::passedOver(const Key& k) const { return heldPress(k) || (trapHolds_ > 0 && isTrapped(k)); }

std::deque<Key>::iterator Console::nextActing() {
  return std::find_if(queue_.begin(), queue_.end(), [this](const Key& k) { return !passedOver(k); });
}

bool Console::keyEndsWait() const {
  return std::any_of(queue_.begin(), queue_.end(), [this](const Key& k) { return !heldPress(k); });
}

size_t Console::keysWaiting() const {
  return static_cast<size_t>(
      std::count_if(queue_.begin(), queue_.end(), [this](const Key& k) { return !heldPress(k); }));
}

void Console::readFromBackend(const std::function<void(std::deque<Key>&)>& read) {
  // A backend waits only while the queue it is given is empty. Keys that
  // cannot act now are no reason not to wait: the new keys come after them.
  // An empty queue (nearly every read) is the one to wait on as it stands.
  struct Gather {
    Console& con;
    ~Gather() { con.gatherPastes(); }
  } gather{*this};
  if (queue_.empty() || nextActing() != queue_.end()) {
    read(queue_);
    return;
  }
  std::deque<Key> fresh;
  struct Append {
    std::deque<Key>& to;
    std::deque<Key>& from;
    ~Append() { to.insert(to.end(), from.begin(), from.end()); }
  } append{queue_, fresh};  // also when the backend ends the run
  read(fresh);
}

void Console::gatherPastes() {
  auto begin =
      std::find_if(queue_.begin(), queue_.end(), [](const Key& k) { return k.scan == scan::PasteBegin; });
  while (begin != queue_.end()) {
    auto end = std::find_if(begin + 1, queue_.end(), [](const Key& k) {
      return k.scan == scan::PasteBegin || k.scan == scan::PasteEnd;
    });
    // The backends hand over a paste whole; a begin without its end waits.
    if (end == queue_.end()) return;
    if (end->scan == scan::PasteBegin) {  // a begin that never ended: no paste
      begin = queue_.erase(begin);
      continue;
    }
    std::u32string text;
    text.reserve(static_cast<size_t>(end - begin));
    for (auto it = begin + 1; it != end; ++it)
      if (!it->extended()) text += it->code;
    if (++lastPaste_ == 0) ++lastPaste_;
    pastes_.emplace_back(lastPaste_, std::move(text));
    *begin = Key{lastPaste_, scan::Paste};
    const auto at = begin - queue_.begin();
    queue_.erase(begin + 1, end + 1);
    begin = std::find_if(queue_.begin() + at + 1, queue_.end(),
                         [](const Key& k) { return k.scan == scan::PasteBegin; });
  }
}

void Console::dropPastes() {
  if (pastes_.empty() || pastesRead()) return;
  std::erase_if(queue_, [this](const Key& k) {
    if (k.paste()) (void)takePaste(k);
    return k.paste();
  });
}

std::u32string Console::takePaste(const Key& k) {
  std::u32string text;
  for (auto it = pastes_.begin(); it != pastes_.end(); ++it) {
    if (it->first != k.code) continue;
    text = std::move(it->second);
    pastes_.erase(it);
    break;
  }
  return text;
}

long long Console::withIdleWork(long long deadlineMs) {
  if (!idleWork_ || inIdleWork_) return deadlineMs;
  inIdleWork_ = true;
  long long due = idleWork_(backend_.nowMs());
  inIdleWork_ = false;
  idleDue_ = due;
  if (due < 0) return deadlineMs;
  return deadlineMs < 0 || due < deadlineMs ? due : deadlineMs;
}

void Console::fetch(long long deadlineMs) {
  if (deadlineMs != 0) {
    // The screen first, so that the work done while waiting never holds
    // back what a key changed.
    present();
    deadlineMs = withIdleWork(deadlineMs);
  }
  const long long deadline = deadlineMs == 0 ? backend_.nowMs() : deadlineMs;
  readFromBackend([&](std::deque<Key>& q) { backend_.readKeys(q, deadline); });
  if (backend_.hangupRequested()) onHangup();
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
  deadline = withIdleWork(deadline);
  readFromBackend([&](std::deque<Key>& q) { backend_.idle(q, deadline); });
  if (backend_.hangupRequested()) onHangup();
}

std::u32string Console::pollKey() {
  std::optional<Key> k = poll();
  return k ? k->pollString() : std::u32string{};
}

std::optional<Key> Console::poll() {
  // Asking for a key: a trapped key that waited behind the last one read is
  // pressed now, before this poll returns.
  pressable_ = true;
  stepBoundary();
  std::optional<Key> result;
  // Only the first key that can act is read: a trapped key ahead of
  // ordinary ones acts first (at the step boundary below) and they wait for it.
  auto take = [&] {
    auto it = nextActing();
    // A paste no one here takes is dropped, never read as keys.
    while (it != queue_.end() && it->paste() && !pastesRead()) {
      ++keysTaken_;
      (void)takePaste(*it);
      queue_.erase(it);
      it = nextActing();
    }
    if (it == queue_.end() || isTrapped(*it)) return false;
    result = *it;
    queue_.erase(it);
    ++keysTaken_;
    pressable_ = false;
    return true;
  };
  // Keys that keep coming (a paste) do not put off work that is overdue.
  if (idleDue_ >= 0 && backend_.nowMs() >= idleDue_) withIdleWork(-1);
  fetch(0);
  if (!take() && nextActing() == queue_.end()) {
    sleepUntilInput();
    take();
  }
  stepBoundary();
  return result;
}

void Console::wait(int seconds) {
  long long deadline = seconds > 0 ? backend_.nowMs() + seconds * 1000LL : -1;
  pressable_ = true;
  dropPastes();
  while (!keyEndsWait()) {
    if (deadline >= 0 && backend_.nowMs() >= deadline) break;
    fetch(deadline);
    dropPastes();
  }
  stepBoundary();
}

void Console::takeTyped() {
  readFromBackend([&](std::deque<Key>& q) { backend_.takeTyped(q); });
  if (backend_.hangupRequested()) onHangup();
}

void Console::dropTyped() {
  takeTyped();
  std::erase_if(queue_, [this](const Key& k) {
    if (k.paste()) (void)takePaste(k);
    return !isTrapped(k);
  });
}

void Console::waitOnMessage(int seconds) {
  pressable_ = true;
  // Keys the terminal holds were typed before the message showed, however
  // long the program took to get here (a printer that hung): they are
  // earlier keys like the ones read already.
  takeTyped();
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
    while (!keyEndsWait()) {
      if (deadline >= 0 && backend_.nowMs() >= deadline) break;
      fetch(deadline);
      dropPastes();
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

void Console::trapAlsoOn(Key key, int n) {
  if (n < 1 || n > 10) {
    raise(err::IllegalFunction);
    return;
  }
  trapKeys_.emplace_back(key, n);
}

void Console::armTrap(int n) {
  if (n < 1 || n > 10) return;
  Trap& t = traps_[n];
  t.armed = true;
  t.held = false;  // a press made meanwhile acts in its turn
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
      c.traps_[n].held = false;  // its presses meanwhile act in their turn
      ++c.trapsEnded_;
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
  // Trapped keys act in their turn: only from the front of the queue (past
  // the presses held for their own running handler), not while the key read
  // before them is still being acted on, and not while the traps are held.
  while (pressable_ && trapHolds_ == 0) {
    auto it = nextActing();
    if (it == queue_.end() || !isTrapped(*it)) break;
    int n = trapOf(*it);
    queue_.erase(it);
    ++keysTaken_;
    runTrap(n);
  }
}

namespace {
// Out of line: only the entries of a number (margins, a line to go to) take it.
[[gnu::noinline]] bool parseInteger(const std::u32string& s, int& out) {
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
    for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      v += (s[i] - '0') * scale;
      scale /= 10;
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

Key Console::nextUntrappedKey(std::deque<Key>& deferred) {
  for (;;) {
    for (auto it = queue_.begin(); it != queue_.end();) {
      if (isTrapped(*it)) {
        deferred.push_back(*it);
        it = queue_.erase(it);
      } else {
        Key k = *it;
        queue_.erase(it);
        ++keysTaken_;
        return k;
      }
    }
    fetch(-1);
  }
}

void Console::eraseEcho(std::u32string& text, std::vector<EchoPos>& echoed, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    text.pop_back();
    EchoPos p = echoed.back();
    echoed.pop_back();
    screen_.at(p.row, p.col) = Cell{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
    row_ = p.row;
    col_ = p.col;
    pendingWrap_ = false;
  }
}

std::u32string Console::entryLine(std::string_view prompt, bool entry, bool integer, int* intOut,
                                  std::u32string_view initial) {
  // Trapped keys typed during an entry wait until it ends (they act at the
  // step boundary after it), as on the original console.
  std::deque<Key> deferred;
  for (;;) {
    writeRaw(fromUtf8(prompt), Ending::None);
    std::u32string text;
    std::vector<EchoPos> echoed;
    for (char32_t c : initial) {  // offered as if typed: Backspace and Esc take it away
      if (pendingWrap_) lineEnd();
      echoed.push_back({row_, col_});
      putChar(c);
      text += c;
    }
    initial = {};
    for (;;) {
      Key k = nextUntrappedKey(deferred);
      if (k.paste()) {
        // A paste types its first line, its control codes left out.
        const std::u32string pasted = takePaste(k);
        for (char32_t c : pasted.substr(0, pasted.find_first_of(U"\r\n"))) {
          if (c < 32 || c == 0x7F || (c >= 0x80 && c < 0xA0)) continue;
          if (pendingWrap_) lineEnd();
          echoed.push_back({row_, col_});
          putChar(c);
          text += c;
        }
        continue;
      }
      if (k.extended()) continue;
      if (k.code == ctrl::Enter) break;
      if (k.code == ctrl::Backspace) {
        eraseEcho(text, echoed, std::min<size_t>(1, text.size()));
        continue;
      }
      if (k.code == ctrl::Esc) {
        eraseEcho(text, echoed, text.size());
        if (!escapeEnds_) continue;
        escaped_ = true;
        break;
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

std::optional<std::u32string> Console::readLineOrEscape(std::string_view prompt,
                                                        std::u32string_view initial) {
  // Reset however the entry is left.
  struct Ending {
    Console& con;
    ~Ending() { con.escapeEnds_ = false; }
  } ending{*this};
  escapeEnds_ = true;
  escaped_ = false;
  std::u32string s = entryLine(prompt, false, false, nullptr, initial);
  escapeEnds_ = false;
  stepBoundary();
  if (escaped_) return std::nullopt;
  return s;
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

std::u32string Console::readLine(std::string_view prompt, std::u32string_view initial) {
  std::u32string s = entryLine(prompt, false, false, nullptr, initial);
  stepBoundary();
  return s;
}

}  // namespace qp
