// Helper for the fuzzers, built beside them:
//   fuzz_tool seeds DIR      writes the seed inputs of every target under DIR/<target>/
//   fuzz_tool keys FILE      shows a key input as the run it stands for (key notation)
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/Targets.h"

using namespace qp;
using namespace qp::fuzz;
namespace fs = std::filesystem;

namespace {

void save(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  // The stream is opened in binary so that CR, LF, Ctrl-Z and NUL bytes reach the seed unchanged
  // on every platform; the temporary closes the file at the end of the statement.
  std::ofstream(file, std::ios::binary) << bytes;
}

// Encodes a run of tokens (each an exact entry of the table) as key input.
std::string encode(uint8_t mode, const std::vector<std::string>& tokens) {
  // Bit 0 of the mode must pick the same table here as in decodeKeys, because a seed stores only
  // positions in that table.
  const auto& table = (mode & 1) ? keepTokens() : allTokens();
  std::string out(1, static_cast<char>(mode));
  for (const auto& t : tokens) {
    // A leading "~" marks a token for bit 7; the size test lets a lone "~" stand for itself.
    bool late = t.size() > 1 && t[0] == '~';
    std::string name = late ? t.substr(1) : t;
    size_t i = 0;
    while (i < table.size() && name != table[i]) ++i;
    // A name that has left the table ends the run here, since any other index would quietly turn
    // the seed into different keys.
    if (i == table.size()) {
      std::fprintf(stderr, "fuzz_tool: no token %s\n", name.c_str());
      std::exit(2);
    }
    // Bits 0-6 carry the index, so it must stay below 128. Index 5 marked late is written as 133,
    // which decodeKeys splits back into token 5 and a delay of 5000 ms, or into a burst in a burst
    // run.
    out += static_cast<char>(i | (late ? 128 : 0));
  }
  return out;
}

void keySeeds(const fs::path& dir) {
  using V = std::vector<std::string>;
  // WRITE a letter, save it, print it, look at the MISC MENU, quit.
  save(dir / "write",
       encode(0, V{"1", "NEW.TXT<Enter>", "10<Enter>", "70<Enter>", "d", "e",  "a",    "r", " ", "a", "n",
                   "n", "<Enter>",        "<F2>",      "<F5>",      "1", "~N", "<F7>", "6", "1"}));
  save(dir / "load", encode(0, V{"2", "DOC.TXT<Enter>", "<PgDn>", "<C-End>", "<A-c>", "<F8>", "<A-u>",
                                 "<Del>", "<BS>", "<F6>", "<F4>", "3<Enter>", "<A-n>", "<A-m>", "<F2>"}));
  save(dir / "list", encode(0, V{"3", "c", "<Enter>", "<Esc>", "DOC.TXT<Enter>", "<F7>", "5", "2", "~N"}));
  save(dir / "list-no-disk", encode(0, V{"3", "d", "<Enter>", "3", "b", "<Enter>", "<Enter>"}));
  save(dir / "envelope",
       encode(0, V{"4", "a", "<Enter>", "b", "<Enter>", "<Enter>", "<Enter>", "<Enter>", "~y"}));
  save(dir / "help", encode(0, V{"<F1>", "P", "<F1>", "x", "<F7>", "4"}));
  save(dir / "big", encode(0, V{"2", "BIG.TXT<Enter>", "<C-End>", "<Down>", "<Enter>", "a", "<A-b>",
                                "<C-Home>", "<A-f>", "<Right>", "<A-p>", "<A-k>", "<A-p>", "<F9>"}));
  save(dir / "long",
       encode(0, V{"2", "LONG.TXT<Enter>", "<End>", "<F4>", "<Enter>", "<A-l>", "<Ins>", "q", "<Tab>"}));
  save(dir / "errors",
       encode(0, V{"2", "D:X.TXT<Enter>", "2", "PRN<Enter>", "3", "a?b<Enter>", "1", "A:NOTE.TXT<Enter>",
                   "<Enter>", "<Enter>", "x", "<F3>", "D:X.TXT<Enter>", "<F2>"}));
  // Mode 66 gives printer choice 1 (out of paper) and starts in the editor on document 0, the 30
  // lines of prose.
  save(dir / "printer-off", encode(2 | 64, V{"<F5>", "1", "<Enter>", "<A-e>", "a", "<Enter>", "<F5>", "3"}));
  // Mode 88 sets the 300-byte disk limit and picks document 1, the one with MaxLines numbered
  // lines, so the save has far more lines than the disk has room for.
  save(dir / "disk-full", encode(8 | 16 | 64, V{"<F2>", "<F7>", "1", "2"}));
  save(dir / "keep-big",
       encode(1 | 16, V{"<C-End>", "<A-b>", "<C-Home>", "<A-f>", "<Down>", "<Right>", "<End>", "<Enter>",
                        "<Tab>", "<F6>", "<A-n>", "<F4>", "<Enter>", "<F9>"}));
  // Burst runs: each "~" token is instead letters and F2 in one read.
  save(dir / "bursts", encode(128, V{"~a", "<End>", "~b", "<Down>", "<Ins>", "~c", "<C-Home>", "<Enter>",
                                     "~d", "<F7>", "~e", "1"}));
  save(dir / "keep-long",
       encode(1 | 32, V{"<End>", "<A-n>", "<Right>", "<Ins>", "<Tab>", "<Tab>", "<F6>", "<F2>"}));
}

void loadSeeds(const fs::path& dir) {
  save(dir / "crlf", crlf(proseLines(40)));
  save(dir / "lf-only", "one\ntwo\n\nfour\n");
  save(dir / "cr-only", "one\rtwo\r\rfour\r");
  // The length is given because the text holds NULs, at which a plain literal would end; all 10
  // bytes make two records.
  save(dir / "nuls", std::string("a\0b\r\n\0\0\0\r\n", 10));
  // The literal is split because a hex escape takes every hex digit after it, and the "a" and "f"
  // of "after" would join \x1a. Reading stops at Ctrl-Z after 6 bytes, so runLoad expects a cut
  // file.
  save(dir / "ctrl-z",
       "text\r\n\x1a"
       "after the end\r\n");
  // The first line end is a CR, so lone CR, CR LF and lone LF all end records: "a", empty, "b",
  // empty, "c". The closing Ctrl-Z does not count as unread text.
  save(dir / "mixed", "a\r\r\nb\n\rc\x1a");
  save(dir / "long-line", std::string(5000, 'w') + "\r\nshort\r\n");
  save(dir / "blank-lines", "   \r\n\r\n\t\r\n");
  // With 500 lines against a limit of 392, this seed takes the path where only part of the file is
  // read and saving asks first.
  save(dir / "many-lines", crlf(numberedLines(500)));
  save(dir / "high-bytes", "\x80\xc9\xcd\xbb\xff\xfe\r\n");
  save(dir / "one-megabyte-line", std::string(1 << 20, 'm'));
}

// What the program itself sends to the printer for `keys` from start-up.
std::string printed(const std::string& keys) {
  Drives& drives = sharedDrives();
  // The drives are shared by the whole process, so they are reset to keep one seed's saved files
  // out of the next.
  drives.reset();
  HeadlessBackend backend;
  Disk disk(drives.drives());
  MemoryPrinter printer;
  Console con(backend, disk, printer);
  Program p(con);
  backend.type(keys);
  // ScriptEnd counts as a normal end here: what the printer has gathered by then is still
  // returned.
  try {
    runProgram(p);
  } catch (ScriptEnd&) {
  }
  return printer.bytes();
}

void printerSeeds(const fs::path& dir) {
  save(dir / "envelope", printed("4Ann Smith<Enter>1 Long Road<Enter>Springfield<Enter><Enter><Enter>n"));
  save(dir / "guide", printed("<F1>P<Enter>"));
  const char* styles[] = {"pica", "italics", "double-space", "double-size", "8.5-cpi"};
  for (int style = 1; style <= 5; ++style)
    save(dir / styles[style - 1], printed("2DOC.TXT<Enter><F5>" + std::to_string(style) + "yn"));
  // Kept as a std::string so that each + joins strings, and apart from the text so that letters
  // such as the "Eb" of "Ebold" are not read as part of the hex escape.
  const std::string E = "\x1b";
  // NUL parameters are added as one-character strings because a literal operand would stop at
  // them. The bit image near the end announces 2 columns of 3 bytes, so "abcdef" is its data and
  // not text.
  save(dir / "escapes", E + "@" + E + "P\x12" + E + "W1wide" + E + "W0" + E + "M12cpi" + E + "g15\x0f" +
                            "condensed\x12\r\n" + E + "4italic" + E + "5" + E + "Ebold" + E + "F" + E +
                            "-1under" + E + "-0\x0e" + "dw\x14\r\n" + E + "C" + std::string(1, '\0') +
                            "\x02" + E + "3\x10" + E + "J\x40" + E + "D\x08\x10" + std::string(1, '\0') +
                            "\tone\ttwo\r\n" + E + "l\x4f" + E + "Q\x50xx" + E + "$\x10" +
                            std::string(1, '\0') + "y" + E + "\\\xf0\xffz" + E + "*\x21\x02" +
                            std::string(1, '\0') + "abcdef\x0c");
  // Fifty form feeds go past the 40 pages that runPrinter allows.
  save(dir / "form-feeds", std::string(50, '\f'));
  // There is no ESC here, so runPrinter's exact text check applies: the eight bytes before CR LF
  // must come out as eight cells in order.
  save(dir / "cp437", "\x80\x81\xc9\xcd\xbb\xb0\xdb\xfe\r\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && !std::strcmp(argv[1], "seeds")) {
    fs::path dir = argv[2];
    // Each set goes to the directory named after its target, since the three input formats differ.
    keySeeds(dir / "fuzz_keys");
    loadSeeds(dir / "fuzz_load");
    printerSeeds(dir / "fuzz_printer");
    return 0;
  }
  if (argc == 3 && !std::strcmp(argv[1], "keys")) {
    std::ifstream in(argv[2], std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // This only decodes the input and runs no program; an empty file gives a run with no keys.
    auto run = decodeKeys(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false);
    // The mask keeps a mode byte of 128 or more from printing as a negative number where char is
    // signed.
    std::printf("mode %d: keepText %d, printer error %d, disk full after %d, %s\n",
                bytes.empty() ? 0 : bytes[0] & 255, run.opt.keepText, run.opt.printerFails,
                run.opt.diskFullAfter, run.inEditor ? "in the editor" : "from start-up");
    std::printf("%s\n", describeKeys(run).c_str());
    return 0;
  }
  std::fprintf(stderr, "usage: fuzz_tool seeds DIR | fuzz_tool keys FILE\n");
  return 2;
}
