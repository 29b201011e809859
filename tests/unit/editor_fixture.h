#pragma once
// The editing tests' fixture: a document in the editor, the cursor put where
// a case needs it, keys typed, then the document, screen and cursor read back.
//
// In a key script, <@r,c> puts the cursor at row r, column c: F9 (never
// trapped by the program) runs a probe that places the screen cursor, and an
// ignored key (code 1) lets a key cycle read the position back from it, as
// after any cursor key. A script without stops leaves F9 to the test.
#include <deque>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "Harness.h"

namespace qp::test {

struct EditCase {
  Harness h;
  std::deque<std::pair<int, int>> stops;
  std::vector<int> errors;  // every error raised while the case ran

  // Runs `lines` in the editor; `prep` sets margins, topLine, insert mode...
  void run(const std::vector<std::string>& lines, const std::string& keys,
           std::function<void(Program&)> prep = {}) {
    h.type(expand(keys));
    if (!stops.empty()) {
      h.probeOnF9([this] {
        auto [r, c] = stops.front();
        stops.pop_front();
        h.con.locate(r, c, true);
      });
    }
    h.snapOnF10();
    h.editWith(lines, "", [this, prep] {
      h.con.setErrorHandler([this](int n) {
        errors.push_back(n);
        return errorTrap(h.p, n);
      });
      if (prep) prep(h.p);
    });
  }

  std::string expand(const std::string& keys) {
    static const std::regex stop("<@(\\d+),(\\d+)>");
    std::string out;
    auto it = std::sregex_iterator(keys.begin(), keys.end(), stop);
    size_t last = 0;
    for (; it != std::sregex_iterator(); ++it) {
      out += keys.substr(last, static_cast<size_t>(it->position()) - last);
      stops.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
      out += "<F9><#1>";
      last = static_cast<size_t>(it->position() + it->length());
    }
    return out + keys.substr(last);
  }

  std::string line(int i) { return h.line(i); }
  std::vector<std::string> doc() { return h.document(); }
  Program& p() { return h.p; }
  std::pair<int, int> cursor() const { return {h.cursorRow(), h.cursorCol()}; }
};

inline std::string trimmed(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// Words of text lines, in order.
inline std::vector<std::string> wordsOf(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) {
    std::string w;
    for (char ch : l + " ") {
      if (ch == ' ') {
        if (!w.empty()) out.push_back(w);
        w.clear();
      } else {
        w += ch;
      }
    }
  }
  return out;
}

// A line of words filling exactly `width` characters, its words made of
// `letter` and numbered so that each is different.
inline std::string fullLine(int width, char letter, int seed = 0) {
  std::string s;
  for (int n = seed;; ++n) {
    std::string w =
        std::string(1, letter) + std::to_string(n) + std::string(static_cast<size_t>(n % 4), letter);
    std::string next = s.empty() ? w : s + " " + w;
    if (static_cast<int>(next.size()) > width) break;
    s = next;
  }
  // Pad the last word with its own letter so the text ends exactly at width.
  s.append(static_cast<size_t>(width) - s.size(), letter);
  return s;
}

}  // namespace qp::test
