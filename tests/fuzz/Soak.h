#pragma once
// A long run of random keys through the whole program, fed as the program
// asks for them, with the invariants of FuzzProgram.h checked at every key.
// The keys come in bursts as a person works: prose typed with Enter and the
// odd correction, runs of editing and moving keys, and now and then a menu
// choice, a function key or an answer to a prompt, so every screen is reached
// and documents grow to the line limit. Used by bench/soak.cpp (a million
// keys) and tests/unit/soak_test.cpp (a short one).
#include <functional>
#include <map>
#include <random>

#include "tests/fuzz/FuzzProgram.h"

namespace qp::fuzz {

class SoakKeys {
 public:
  explicit SoakKeys(uint64_t seed) : rng_(seed), all_(parsed(allTokens())) {}

  // The next burst of keys.
  std::vector<Key> burst() {
    std::vector<Key> out;
    int kind = pick(100);
    if (kind < 60) {
      static const char* words[] = {"the", "quick", "letter", "went", "out", "today", "and", "we",
                                    "[hope]", "it", "arrives", "soon,", "dear", "Ann."};
      int n = 20 + pick(280);
      while (static_cast<int>(out.size()) < n) {
        for (char c : std::string(words[pick(14)])) out.push_back(Key::ch(static_cast<uint8_t>(c)));
        int r = pick(100);
        if (r < 8) out.push_back(Key::ch(13));
        else if (r < 11) out.push_back(Key::ch(8));
        else if (r < 12) out.push_back(Key::ext(scan::Ins));
        else out.push_back(Key::ch(' '));
      }
    } else if (kind < 85) {
      static const char* editing[] = {"<Up>", "<Down>", "<Left>", "<Right>", "<Home>", "<End>", "<PgUp>",
                                      "<PgDn>", "<C-Home>", "<C-End>", "<C-Left>", "<C-Right>", "<Del>",
                                      "<BS>", "<Enter>", "<Tab>", "<Ins>", "<A-a>", "<A-z>", "<A-b>", "<A-f>",
                                      "<A-k>", "<A-p>", "<A-u>", "<A-l>", "<A-m>", "<A-n>", "<F6>", "<F8>",
                                      "<A-c>", "<Down><Down><Down>", "<C-End><Down>"};
      int n = 5 + pick(35);
      for (int i = 0; i < n; ++i)
        for (const Key& k : parseKeys(editing[pick(sizeof editing / sizeof editing[0])])) out.push_back(k);
    } else {
      out = all_[static_cast<size_t>(pick(static_cast<int>(all_.size())))];
    }
    return out;
  }

 private:
  int pick(int n) { return static_cast<int>(rng_() % static_cast<uint64_t>(n)); }
  std::mt19937_64 rng_;
  std::vector<std::vector<Key>> all_;
};

struct SoakReport {
  long keys = 0;                     // keys the program took
  long ends = 0;                     // times the user quit (the program is started again)
  std::map<int, long> screens;       // polls seen per activity code
  std::map<int, long> errors;        // failures raised, by number
  std::vector<std::string> faults;   // broken invariants
  size_t printerBytes = 0;
  int printJobs = 0;
  size_t tones = 0;
  long long virtualMs = 0;           // the virtual clock at the end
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
    auto keys = gen.burst();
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
