#pragma once
// The PC keys out of the bytes a terminal sends: function keys, the cursor
// block with its Ctrl variants (by the terminal description's own strings,
// and the usual ones it may lack), Alt+letter (Esc then the letter) and
// typed text, each character as itself.
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/Key.h"

namespace qp {

class TerminalKeys {
 public:
  // Reads the key strings of the terminal description (setupterm first).
  // `utf8`: typed text is UTF-8; otherwise it is in the locale's own bytes.
  void bind(bool utf8);
  // What starts and ends a paste, when the terminal brackets pastes: the
  // bytes between are text, never keys.
  void bindPaste(std::string start, std::string end);
  // The bytes begin a paste whose end has not come yet.
  bool inPaste(std::string_view bytes) const;
  // Turns bytes into keys; returns how many were used. The rest begin a key
  // whose end has not come yet (an Esc, part of a sequence or a character):
  // pass them again with what follows, or with `final` once the terminal has
  // been quiet for the escape delay, when they are taken as they stand (Esc
  // alone is Esc; Esc and a letter are Alt+letter).
  size_t decode(std::string_view bytes, bool final, std::deque<Key>& out);

 private:
  struct Binding {
    std::string bytes;
    Key key;
  };
  void learn(const std::string& bytes, Key key);
  size_t escape(std::string_view bytes, bool final, std::deque<Key>& out) const;
  // One typed character from in[i] on into `out`; how many bytes it took
  // (0: the rest of it has not come yet).
  size_t character(std::string_view in, size_t i, bool final, std::deque<Key>& out) const;
  size_t paste(std::string_view bytes, bool final, std::deque<Key>& out) const;
  std::string pasteStart_, pasteEnd_;
  std::vector<Binding> bindings_;  // longest first
  bool utf8_ = true;
};

}  // namespace qp
