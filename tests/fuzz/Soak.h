#pragma once
// A long run of random keys through the whole program, fed as the program
// asks for them, with the invariants of FuzzProgram.h checked at every key.
// The keys come in bursts as a person works, chosen by the screen the
// program shows: in the editor prose typed with Enter and the odd
// correction, runs of editing and moving keys, now and then a function key;
// at a menu a choice and the answers its prompts want; and once in a while
// any key at all. So every screen is reached, documents grow to the line
// limit, and the user quits and starts again. Used by bench/soak.cpp (a million
// keys) and tests/unit/soak_test.cpp (a short one).
#include <functional>
#include <map>
#include <random>

#include "tests/fuzz/FuzzProgram.h"

namespace qp::fuzz {

class SoakKeys {
 public:
  explicit SoakKeys(uint64_t seed) : rng_(seed), all_(parsed(allTokens())) {}

  // The next burst of keys, for a user who sees the screen `activity` names.
  // The code is not always the screen shown (a prompt keeps the code of the
  // screen that asked, a return can leave a stale one), so a burst now and
  // then starts with Enter, which ends any prompt and changes little else.
  std::vector<Key> burst(int activity) {
    std::vector<Key> out = forScreen(activity);
    if (pick(8) == 0) out.insert(out.begin(), Key::ch(13));
    return out;
  }

 private:
  std::vector<Key> forScreen(int activity) {
    switch (activity) {
      case ActMainMenu:
        return oneOf({{35, "1NEW.TXT<Enter><Enter><Enter>"},
                      {8, "1LETTER.TXT<Enter>10<Enter>70<Enter>"},
                      {15, "2DOC.TXT<Enter>"},
                      {10, "2BIG.TXT<Enter>"},
                      {3, "2LONG.TXT<Enter>"},
                      {3, "2MISSING.TXT<Enter>"},
                      {5, "3c<Enter><Esc>DOC.TXT<Enter>"},
                      {2, "3d<Enter>"},
                      {5, "4Ann Smith<Enter>1 Long Road<Enter><Enter><Enter><Enter>n"},
                      {4, "52"},
                      {3, "51"},
                      {2, "<F1>x"},
                      {2, "<F7>"},
                      {3, ""}});
      case ActMiscMenu:
        return oneOf({{10, "12"},
                      {10, "2DOC.TXT<Enter>"},
                      {25, "3"},
                      {8, "4"},
                      {10, "51nn"},
                      {8, "62"},
                      {3, "61"},
                      {6, "7Ann<Enter><Enter><Enter><Enter><Enter>n"},
                      {5, ""}});
      case ActPrinterMenu:
        return oneOf(
            {{10, "1nn"}, {5, "2yn"}, {5, "3nn"}, {5, "4nyn"}, {5, "5nn"}, {5, "6"}, {15, "7"}, {3, ""}});
      // Saving may first ask a Y/N question (the file changed on disk, a
      // file made under a new name meanwhile) while the code is still this.
      case ActSaveQuit: return oneOf({{4, "2"}, {1, "1"}, {2, "y"}, {2, "n"}});
      case ActNamePrompt: return oneOf({{3, "NOTE.TXT<Enter><Enter><Enter>"}, {1, ""}});
      case ActEnvelope: return oneOf({{3, "Box 7<Enter><Enter><Enter><Enter><Enter>n"}, {1, "y"}, {1, ""}});
      case ActEditor:
      case ActEditSetup: {
        int kind = pick(100);
        if (kind < 45) return prose();
        if (kind < 75) return editing();
        return oneOf({{10, "<F2>"},
                      {3, "<F3>RENAMED.TXT<Enter>"},
                      {4, "<F4><Enter>"},
                      {3, "<F4>12<Enter>"},
                      {5, "<F5>"},
                      {6, "<F7>"},
                      {3, "<F1>x"},
                      {1, "<F1>P"},
                      {3, "<A-e>"},
                      {2, "<A-s>"},
                      {3, "<A-c>"},
                      {2, "<A-t>"},
                      {10, ""}});
      }
      default: return oneOf({{1, ""}});
    }
  }

  struct Choice {
    int weight;
    const char* keys;  // "" stands for one token of the whole table, at random
  };
  std::vector<Key> oneOf(std::initializer_list<Choice> choices) {
    int total = 0;
    for (const auto& c : choices) total += c.weight;
    int r = pick(total);
    for (const auto& c : choices) {
      if (r < c.weight) {
        if (!*c.keys) return all_[static_cast<size_t>(pick(static_cast<int>(all_.size())))];
        return parseKeys(c.keys);
      }
      r -= c.weight;
    }
    return {};
  }
  std::vector<Key> prose() {
    static const char* words[] = {"the", "quick",  "letter", "went",    "out",   "today", "and",
                                  "we",  "[hope]", "it",     "arrives", "soon,", "dear",  "Ann."};
    std::vector<Key> out;
    int n = 10 + pick(140);
    while (static_cast<int>(out.size()) < n) {
      for (char c : std::string(words[pick(14)])) out.push_back(Key::ch(static_cast<uint8_t>(c)));
      int r = pick(100);
      if (r < 8) out.push_back(Key::ch(13));
      else if (r < 11) out.push_back(Key::ch(8));
      else if (r < 12) out.push_back(Key::ext(scan::Ins));
      else out.push_back(Key::ch(' '));
    }
    return out;
  }
  std::vector<Key> editing() {
    static const char* keys[] = {"<Up>",          "<Down>",    "<Left>", "<Right>",  "<Home>",
                                 "<End>",         "<PgUp>",    "<PgDn>", "<C-Home>", "<C-End>",
                                 "<C-Left>",      "<C-Right>", "<Del>",  "<BS>",     "<Enter>",
                                 "<Tab>",         "<Ins>",     "<A-a>",  "<A-z>",    "<A-b>",
                                 "<A-f>",         "<A-k>",     "<A-p>",  "<A-u>",    "<A-l>",
                                 "<A-m>",         "<A-n>",     "<F6>",   "<F8>",     "<Down><Down><Down>",
                                 "<C-End><Down>", "<F9>"};
    std::vector<Key> out;
    int n = 5 + pick(35);
    for (int i = 0; i < n; ++i)
      for (const Key& k : parseKeys(keys[pick(sizeof keys / sizeof keys[0])])) out.push_back(k);
    return out;
  }
  int pick(int n) { return static_cast<int>(rng_() % static_cast<uint64_t>(n)); }
  std::mt19937_64 rng_;
  std::vector<std::vector<Key>> all_;
};

struct SoakReport {
  long keys = 0;                    // keys the program took
  long ends = 0;                    // times the user quit (the program is started again)
  std::map<int, long> screens;      // polls seen per activity code
  std::map<int, long> errors;       // failures raised, by number
  std::vector<std::string> faults;  // broken invariants
  size_t printerBytes = 0;
  int printJobs = 0;
  size_t tones = 0;
  size_t shells = 0;        // times the shell was run
  long long virtualMs = 0;  // the virtual clock at the end
};

// Runs `total` keys. `atKeys` is called as the count of keys taken passes
// each of `marks` (for a look at memory).
inline SoakReport soak(long total, uint64_t seed, const std::vector<long>& marks = {},
                       const std::function<void(long)>& atKeys = {}) {
  Drives& drives = sharedDrives();
  drives.reset();
  Options opt;
  opt.abortOnFault = false;
  Driven d(drives, opt);
  SoakKeys gen(seed);
  SoakReport rep;
  long fed = 0;
  size_t nextMark = 0;
  long nextClean = 10000;
  auto taken = [&] { return fed - static_cast<long>(d.backend().keysLeft()); };
  d.backend().refill = [&] {
    if (fed >= total) return false;
    auto keys = gen.burst(d.program().activity);
    if (fed + static_cast<long>(keys.size()) > total) keys.resize(static_cast<size_t>(total - fed));
    d.type(keys);
    fed += static_cast<long>(keys.size());
    return true;
  };
  auto poll = d.backend().atPoll;
  d.backend().atPoll = [&, poll] {
    poll();
    ++rep.screens[d.program().activity];
    // The test console keeps every tone and shell it was asked for; count
    // them and let them go, so that only the program's memory is measured.
    rep.tones += d.backend().tones.size();
    rep.shells += d.backend().shells.size();
    d.backend().tones.clear();
    d.backend().shells.clear();
    long now = taken();
    while (nextMark < marks.size() && now >= marks[nextMark]) {
      if (atKeys) atKeys(marks[nextMark]);
      ++nextMark;
    }
    // The saves of a long run would fill the drives with names typed at
    // random: start them afresh now and then (never under an open file).
    if (now >= nextClean && !d.console().channelOpen()) {
      drives.reset();
      nextClean = now + 10000;
    }
  };
  while (true) {
    bool ended = d.run();
    if (!ended) break;  // the keys are used up
    ++rep.ends;
    if (taken() >= total) break;
  }
  rep.keys = taken();
  while (nextMark < marks.size()) {
    if (atKeys) atKeys(marks[nextMark]);
    ++nextMark;
  }
  rep.errors = d.errors();
  rep.faults = d.faults();
  rep.printerBytes = d.printer().bytes_;
  rep.printJobs = d.printer().jobs;
  rep.tones += d.backend().tones.size();
  rep.virtualMs = d.backend().nowMs();
  return rep;
}

inline const char* screenName(int activity) {
  switch (activity) {
    case ActNone: return "none";
    case ActMainMenu: return "main menu";
    case ActMiscMenu: return "MISC MENU";
    case ActPrinterMenu: return "printer menu";
    case ActEditSetup: return "edit set-up";
    case ActEditor: return "editor";
    case ActNamePrompt: return "name prompt";
    case ActEnvelope: return "envelope";
    case ActSaveQuit: return "save and quit";
    default: return "?";
  }
}

}  // namespace qp::fuzz
