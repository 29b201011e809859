#pragma once
// The program over the headless console, with the helpers every behaviour
// test uses: keys in, screen rows, colours, cursor, files and printer bytes out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/Console.h"
#include "console/Cp437.h"
#include "console/HeadlessBackend.h"
#include "editor/Editor.h"
#include "files/Files.h"
#include "print/Print.h"
#include "program/Flow.h"
#include "shell/Shell.h"
#include "tests/Palette.h"

namespace qp::test {

// A fresh folder for one test, removed afterwards.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quilpen-test-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    path = mkdtemp(buf.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    std::filesystem::remove_all(path, ec);
  }
};

inline Disk::Drives drivesIn(const std::filesystem::path& root) {
  Disk::Drives d;
  for (char c : {'A', 'B', 'C'}) {
    auto dir = root / std::string(1, c);
    std::filesystem::create_directories(dir);
    d.folder[c - 'A'] = dir;
  }
  d.current = root / "C";
  return d;  // D: stays unmapped: a drive with no disk in it
}

// A screen row's text: `s` (UTF-8) with blanks to 80 columns.
inline std::string pad(const std::string& s) {
  size_t columns = 0;
  for (unsigned char c : s) columns += (c & 0xC0) != 0x80;
  return s + std::string(columns < 80 ? 80 - columns : 0, ' ');
}

// `s` n times over: a key pressed n times, a run of n characters.
inline std::string times(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// "Line 1" .. "Line n": a document whose every line says where it stands.
inline std::vector<std::string> numberedLines(int n) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) out.push_back("Line " + std::to_string(i));
  return out;
}

struct Harness {
  TempDir tmp;
  HeadlessBackend backend;
  Disk disk{drivesIn(tmp.path)};
  MemoryPrinter printer;
  Console con{backend, disk, printer};
  // Recovery copies and locks in the test's own folder, never the user's.
  TempDir stateTmp;
  std::filesystem::path stateDir = stateTmp.path / "quilpen";
  StateFolder state{stateDir};
  Program p{con};
  bool ended = false;  // the program ended (quit, or the editor gave back)
  int exitStatus = -1;

  Harness() {
    ::setenv("XDG_STATE_HOME", stateDir.c_str(), 1);
    con.setStateFolder(&state);
  }

  void type(std::string_view keys, int delayMs = 0) { backend.type(keys, delayMs); }

  // Runs the whole program from start-up until the key script is used up.
  void run() { runFrom({}); }
  // Runs the program's top-level loop starting with `first` (after the
  // start-up steps that come before the main menu).
  void runFrom(std::function<void()> first) {
    if (first) initialise(p);
    try {
      exitStatus = runProgram(p, first);
      ended = true;
    } catch (ScriptEnd&) {
    }
  }

  // A document with these lines, cursor at row 2, column L, topLine 1.
  void setDocument(const std::vector<std::string>& lines) {
    for (int i = 1; i <= LineSlots; ++i) p.lines.edit(i).clear();
    int n = 0;
    for (const auto& l : lines) p.lines.set(++n, fromUtf8(l));
    p.lineCount = n;
    refreshAllLines(p);
    for (int i = 1; i <= n; ++i) refreshLine(p, i);
  }
  // Puts a document in the editor the way the edit set-up does, then types
  // `keys` and runs until they are used up.
  void edit(const std::vector<std::string>& lines, std::string_view keys,
            const std::string& name = "DOC.TXT") {
    type(keys);
    runFrom([this, lines, name] {
      setDocument(lines);
      p.fileName = fromUtf8(name);
      p.activity = ActEditSetup;
      editSetup(p);
    });
  }

  // As edit, with `prep` run once the document is set and before the edit
  // set-up draws it (to set topLine, margins, insert mode, a bookmark ...).
  void editWith(const std::vector<std::string>& lines, std::string_view keys, std::function<void()> prep,
                const std::string& name = "DOC.TXT") {
    type(keys);
    runFrom([this, lines, name, prep] {
      setDocument(lines);
      p.fileName = fromUtf8(name);
      if (prep) prep();
      p.activity = ActEditSetup;
      editSetup(p);
    });
  }

  // F9, which the program never traps, made into a probe: pressing it runs
  // `look` at the next step boundary (ending a wait first), so a test can see
  // a notice while it stands or the state between two keys.
  void probeOnF9(std::function<void()> look) { con.keyTrap(9, std::move(look)); }

  // ---- the screen
  std::string row(int r) const {  // UTF-8, all 80 columns
    std::u32string cells;
    for (int c = 1; c <= 80; ++c) cells += con.screen().at(r, c).ch;
    return toUtf8(cells);
  }
  std::string rowText(int r) const {  // without trailing blanks
    std::string s = row(r);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  int fg(int r, int c) const { return con.screen().at(r, c).fg; }
  int bg(int r, int c) const { return con.screen().at(r, c).bg; }
  int cursorRow() const { return con.cursorRow(); }
  int cursorCol() const { return con.cursorColumn(); }
  bool cursorVisible() const { return con.screen().cursorVisible; }
  std::pair<int, int> cursorShape() const { return {con.screen().shapeStart, con.screen().shapeEnd}; }

  // ---- the document
  std::string line(int i) { return toUtf8(p.lines.at(i).str()); }
  std::vector<std::string> document() {
    std::vector<std::string> out;
    for (int i = 1; i <= p.lineCount; ++i) out.push_back(line(i));
    return out;
  }

  // ---- files and printer
  std::filesystem::path drive(char letter) const { return tmp.path / std::string(1, letter); }
  void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string readFile(const std::filesystem::path& path) const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  const std::string& printerBytes() const { return printer.bytes(); }

  // ---- pictures of the screen in the middle of a run
  // After snapOnF10(), every scripted <F10> takes a picture of the screen
  // as it stands when the key is pressed. It is trapped, so it ends a wait
  // like any trapped key (a message can be looked at while its wait runs)
  // and never reaches the program as a key of its own.
  struct Shot {
    std::vector<std::string> rows;     // [1..25], UTF-8, all 80 columns
    std::vector<std::vector<int>> fg;  // [1..25][1..80]
    int cursorRow = 0, cursorCol = 0;
    bool cursorVisible = false;
    int viewTop = 0, viewBottom = 0;
    std::string rowText(int r) const {
      std::string s = rows[static_cast<size_t>(r)];
      while (!s.empty() && s.back() == ' ') s.pop_back();
      return s;
    }
  };
  std::vector<Shot> shots;
  Shot shot() const {
    Shot s;
    s.rows.resize(26);
    s.fg.assign(26, std::vector<int>(81, 0));
    for (int r = 1; r <= 25; ++r) {
      s.rows[static_cast<size_t>(r)] = row(r);
      for (int c = 1; c <= 80; ++c) s.fg[static_cast<size_t>(r)][static_cast<size_t>(c)] = fg(r, c);
    }
    s.cursorRow = cursorRow();
    s.cursorCol = cursorCol();
    s.cursorVisible = cursorVisible();
    s.viewTop = con.viewTop();
    s.viewBottom = con.viewBottom();
    return s;
  }
  void snapOnF10() {
    con.keyTrap(10, [] {});
    backend.onKey = [this](const Key& k) {
      if (k.functionKey() == 10) shots.push_back(shot());
    };
  }
};

}  // namespace qp::test
