#pragma once
// The PC keys out of what a terminal sends: function keys, the cursor block
// with its Ctrl variants, Alt+letter (Esc then the letter) and typed text,
// each character as itself.
#include <curses.h>

#include <deque>
#include <unordered_map>

#include "console/Key.h"

namespace qp {

class TerminalKeys {
 public:
  // Looks up the modified keys of the terminal description and binds the
  // usual sequences it lacks (TERM=screen and linux know no Ctrl+arrows).
  // Call once keypad mode is on.
  void bind();
  // Turns one get_wch result into keys. After an Esc it reads on, without
  // waiting, to tell Alt+letter from Esc alone.
  void decode(int rc, wint_t wc, std::deque<Key>& out);

 private:
  void learn(int code, uint8_t scan);
  std::unordered_map<int, uint8_t> scanOf_;  // curses key code -> PC scan code
  int nextCode_ = 3000;                       // codes for the sequences we bind
};

}  // namespace qp
