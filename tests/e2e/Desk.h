#pragma once
// What the recovery tests share: a folder with the documents and a state
// folder of its own, the program opened on a file there, and the steps of
// a save, a kill and a plain run of `quilpen ARGS`.
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Folder.h"
#include "PtyTerminal.h"

namespace qp::e2e::desk {

namespace fs = std::filesystem;

inline std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeFile(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// The *.copy files in a folder.
inline std::vector<fs::path> copiesIn(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".copy") out.push_back(e.path());
  return out;
}

struct Desk {
  Folder dir;
  fs::path state = dir.path / "state";
  fs::path copies = state / "quilpen";
  std::vector<std::string> extra;  // more of the environment, for every start
  std::vector<std::string> env() const {
    std::vector<std::string> e = {"XDG_STATE_HOME=" + state.string(), "XDG_DATA_HOME=" + dir.path.string()};
    e.insert(e.end(), extra.begin(), extra.end());
    return e;
  }
  // The program on `args`, started in `folder` (the desk's own by default).
  bool start(PtyTerminal& t, std::vector<std::string> args, const fs::path& folder = {}) const {
    t.args = std::move(args);
    return t.start("xterm-256color", (folder.empty() ? dir.path : folder).string(), env());
  }
  bool open(PtyTerminal& t, const std::string& file) const { return start(t, {file}); }

  // `quilpen ARGS` with no terminal, from `folder`: what it wrote, both streams.
  std::string runPlain(const std::string& args, const fs::path& folder = {}) const {
    std::string command = "cd '" + (folder.empty() ? dir.path : folder).string() + "' && XDG_STATE_HOME='" +
                          state.string() + "' " QUILPEN_BINARY " " + args + " 2>&1";
    std::string out;
    if (FILE* f = popen(command.c_str(), "r")) {
      char buf[4096];
      for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
      pclose(f);
    }
    return out;
  }
};

inline bool inEditor(PtyTerminal& t, int ms = 5000) {
  return t.waitFor([&] { return t.shows("F1 HELP") && t.row(1).find('L') != std::string::npos; }, ms);
}

inline bool kill9(PtyTerminal& t) {
  t.signal(SIGKILL);
  int status = -1;
  return t.waitExit(status) && WIFSIGNALED(status);
}

// Waits for a copy in the state folder that holds `text`.
inline bool copyHolds(PtyTerminal& t, const Desk& d, const std::string& text) {
  return t.waitFor(
      [&] {
        for (const auto& c : copiesIn(d.copies))
          if (readAll(c).find(text) != std::string::npos) return true;
        return false;
      },
      5000);
}

// F2, and the save's message ended by a Left key, which End then takes back;
// true once the file holds `expectPart`.
inline bool save(PtyTerminal& t, const fs::path& file, const std::string& expectPart) {
  t.send(kF2);
  if (!t.waitFor([&] { return t.shows("SAVING YOUR FILE as"); })) return false;
  t.send(kLeft);
  if (!t.waitFor([&] { return t.shows("F1 HELP") && !t.shows("SAVING YOUR FILE"); })) return false;
  t.send(kEnd);
  return t.waitFor([&] { return readAll(file).find(expectPart) != std::string::npos; });
}

// The bells the program has rung so far (a refused key rings them).
inline size_t bells(const PtyTerminal& t) {
  size_t n = 0;
  for (char c : t.output()) n += c == '\a';
  return n;
}

}  // namespace qp::e2e::desk
