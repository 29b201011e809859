#pragma once
// The tests' console: a scripted keyboard, a virtual clock that waits cost no
// real time, a fixed date and time, and the screen kept in memory.
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/Backend.h"
#include "console/Transfer.h"

namespace qp {

class HeadlessBackend : public Backend {
 public:
  // The virtual clock starts at 14:05:09 on 21 December 2026.
  HeadlessBackend();

  // Queue keys in the notation of parseKeys. Each key is pressed once the
  // program has taken the one before it; `delayMs` holds the first of them
  // back for that long after it could have been pressed.
  void type(std::string_view script, int delayMs = 0);
  void typeKeys(const std::vector<Key>& keys, int delayMs = 0);
  // Keys that arrive together, in one read (a paste, a slow link): the
  // program finds them all waiting at once.
  void typeBurst(std::string_view script, int delayMs = 0) { typeBurstKeys(parseKeys(script), delayMs); }
  void typeBurstKeys(const std::vector<Key>& keys, int delayMs = 0);
  // A paste of this text (UTF-8, control codes and all), as a terminal in
  // bracketed-paste mode sends it: in one read, between its brackets.
  void typePaste(std::string_view text, int delayMs = 0);
  bool scriptDone() const { return script_.empty(); }
  size_t keysLeft() const { return script_.size(); }

  void readKeys(std::deque<Key>& queue, long long deadlineMs) override;
  void idle(std::deque<Key>& queue, long long deadlineMs) override;
  long long nowMs() override { return now_; }
  int wallMsWithinSecond() override { return static_cast<int>(now_ % 1000); }
  std::tm localTime() override;
  void present(const Screen& screen) override;
  void beep(int hz, int ms) override { tones.push_back({hz, ms}); }
  void pause(int ms) override { now_ += ms; }
  // Only a key of the script typed at a time of its own (one with a delay)
  // comes during the pause; the others are typed when the program next asks
  // for a key.
  void pauseUntilKey(std::deque<Key>& queue, int ms) override;
  bool runShell(const std::string& program) override {
    shells.push_back(program);
    if (onShell) onShell();
    return true;
  }
  bool hangupRequested() override { return hangup; }

  // Advance the virtual clock by hand.
  void advance(long long ms) { now_ += ms; }

  struct Tone {
    int hz, ms;
  };
  std::vector<Tone> tones;
  std::vector<std::string> shells;
  std::function<void()> onShell;                 // tests: runs while the shell "runs" (to look at the screen)
  std::function<void(const Screen&)> onPresent;  // tests: sees each screen shown before a wait
  std::function<void(const Key&)> onKey;         // tests: sees each key as it is pressed
  int presents = 0;
  bool hangup = false;
  // Guard against a program that waits on the clock for ever: after this many
  // virtual hours without a key taken, the script counts as used up.
  long long idleLimitMs = 6LL * 3600 * 1000;

 private:
  struct Scripted {
    Key key;
    int delayMs;
    bool withPrevious = false;  // arrives in the same read as the key before it
  };
  void deliver(std::deque<Key>& queue, long long deadlineMs, bool idling);
  std::deque<Scripted> script_;
  long long now_ = 0;
  long long eligibleSince_ = -1;
  long long lastTaken_ = 0;
  std::time_t epoch_;
};

}  // namespace qp
