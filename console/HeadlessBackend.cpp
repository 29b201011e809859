#include "console/HeadlessBackend.h"

#include "console/Utf8.h"

#include <ctime>

namespace qp {

HeadlessBackend::HeadlessBackend() {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 21;
  t.tm_hour = 14;
  t.tm_min = 5;
  t.tm_sec = 9;
  epoch_ = timegm(&t);
}

void HeadlessBackend::type(std::string_view script, int delayMs) { typeKeys(parseKeys(script), delayMs); }

void HeadlessBackend::typeKeys(const std::vector<Key>& keys, int delayMs) {
  for (size_t i = 0; i < keys.size(); ++i) script_.push_back({keys[i], i == 0 ? delayMs : 0});
}

void HeadlessBackend::typeBurstKeys(const std::vector<Key>& keys, int delayMs) {
  for (size_t i = 0; i < keys.size(); ++i) script_.push_back({keys[i], i == 0 ? delayMs : 0, i > 0});
}

void HeadlessBackend::typePaste(std::string_view text, int delayMs) {
  std::vector<Key> keys{Key::ext(scan::PasteBegin)};
  for (char32_t c : fromUtf8(text)) keys.push_back(Key::ch(c));
  keys.push_back(Key::ext(scan::PasteEnd));
  typeBurstKeys(keys, delayMs);
}

// gmtime_r undoes the constructor's timegm, so the host's time zone plays no part; 61000 ms into
// the run gives 14:06:10.
std::tm HeadlessBackend::localTime() {
  std::time_t t = epoch_ + static_cast<std::time_t>(now_ / 1000);
  std::tm out{};
  gmtime_r(&t, &out);
  return out;
}

void HeadlessBackend::present(const Screen& screen) {
  ++presents;
  if (onPresent) onPresent(screen);
}

void HeadlessBackend::deliver(std::deque<Key>& queue, long long deadlineMs, bool idling) {
  // A program that keeps waiting on the clock for a virtual month has lost
  // its way: end the run rather than the test machine's patience.
  if (now_ > 30LL * 24 * 3600 * 1000) throw ScriptEnd{};
  // A person types the next key once the program has taken the last one.
  if (!queue.empty()) return;
  if (script_.empty()) {
    // A negative deadline means no limit, so with no keys left such a wait could never end.
    if (idling || deadlineMs < 0) throw ScriptEnd{};
    if (deadlineMs > now_) now_ = deadlineMs;
    return;
  }
  // Kept over calls that end before the key is due, so short waits add up: with a 500 ms delay
  // from 0, deadlines of 200 and 400 only move the clock, and one of 600 takes the key at 500.
  if (eligibleSince_ < 0) eligibleSince_ = now_;
  long long due = eligibleSince_ + script_.front().delayMs;
  if (due <= now_ || deadlineMs < 0 || due <= deadlineMs) {
    if (due > now_) now_ = due;
    do {
      queue.push_back(script_.front().key);
      script_.pop_front();
      if (onKey) onKey(queue.back());
    } while (!script_.empty() && script_.front().withPrevious);
    eligibleSince_ = -1;
    lastTaken_ = now_;
    return;
  }
  if (deadlineMs > now_) now_ = deadlineMs;
  if (now_ - lastTaken_ > idleLimitMs) throw ScriptEnd{};
}

void HeadlessBackend::readKeys(std::deque<Key>& queue, long long deadlineMs) {
  deliver(queue, deadlineMs, false);
}

void HeadlessBackend::pauseUntilKey(std::deque<Key>& queue, int ms) {
  const long long end = now_ + ms;
  if (queue.empty() && !script_.empty() && script_.front().delayMs > 0) deliver(queue, end, false);
  if (queue.empty() && now_ < end) now_ = end;
}

void HeadlessBackend::idle(std::deque<Key>& queue, long long deadlineMs) { deliver(queue, deadlineMs, true); }

}  // namespace qp
