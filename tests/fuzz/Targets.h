#pragma once
// The bodies of the fuzz targets, as plain functions, so that the unit tests
// can run a saved input exactly as the fuzzer did. Each returns the faults it
// found (empty: none); with abortOnFault it stops the process at the first.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzProgram.h"

namespace qp::fuzz {

// ---- keys ------------------------------------------------------------------
// Byte 0 chooses the run:
//   bit 0     keep-text run: the editor on a document, only keys that neither
//             erase nor type (keepTokens), and no character may change
//   bits 1-2  the printer: on, out of paper (27), off line (24), fault (25)
//   bit 3     the disk fills up after 300 bytes written
//   bits 4-5  the document (keep-text runs, and bit 6 runs): 30 lines of
//             prose, 392 numbered lines, 3 lines up to 200 long, 23 lines
//   bit 6     start in the editor on that document instead of at start-up
//   bit 7     burst run (not with keep-text): in the editor on that document,
//             and a byte with bit 7 set is no token but a burst: three
//             capital letters and F2, arriving in one read; the letters must
//             be in the file that F2 saves (Options::burstWords)
// Every later byte is one token of the table: bits 0-6 pick it (modulo the
// table's size), bit 7 holds it back 5 seconds (so waits run out).
struct KeysRun {
  Options opt;
  bool inEditor = false;
  std::vector<std::string> document;
  std::vector<std::vector<Key>> keys;  // one token each
  std::vector<int> delays;
  std::vector<bool> together;  // the token's keys arrive in one read
};

// The letters of a burst: rare in the document and the table, so that they
// are there only because the burst typed them.
inline std::string burstWord(uint8_t b) {
  return std::string("QZ") + static_cast<char>('A' + (b & 127) % 26);
}

inline std::vector<std::string> presetDocument(int which) {
  switch (which & 3) {
    case 0: return proseLines(30);
    case 1: return numberedLines(MaxLines);
    case 2: return {std::string(200, 'x'), "short", std::string(90, 'y') + " z"};
    default: return numberedLines(23);
  }
}

inline KeysRun decodeKeys(const uint8_t* data, size_t size, bool abortOnFault) {
  KeysRun r;
  if (size == 0) return r;
  const uint8_t mode = data[0];
  r.opt.abortOnFault = abortOnFault;
  r.opt.keepText = mode & 1;
  static const int printer[] = {0, err::OutOfPaper, err::DeviceTimeout, err::DeviceFault};
  r.opt.printerFails = printer[(mode >> 1) & 3];
  if (mode & 8) r.opt.diskFullAfter = 300;
  const bool bursts = (mode & 128) && !r.opt.keepText;
  r.opt.checkBursts = bursts;
  r.inEditor = r.opt.keepText || (mode & 64) || bursts;
  if (r.inEditor) r.document = presetDocument(mode >> 4);
  static const auto all = parsed(allTokens());
  static const auto keep = parsed(keepTokens());
  const auto& table = r.opt.keepText ? keep : all;
  for (size_t i = 1; i < size; ++i) {
    if (bursts && (data[i] & 128)) {
      r.keys.push_back(parseKeys(burstWord(data[i]) + "<F2>"));
      r.delays.push_back(0);
      r.together.push_back(true);
      continue;
    }
    r.keys.push_back(table[(data[i] & 127) % table.size()]);
    r.delays.push_back(data[i] & 128 ? 5000 : 0);
    r.together.push_back(false);
  }
  return r;
}

// The run in key notation (for a regression test or a report).
inline std::string describeKeys(const KeysRun& r) {
  std::string s;
  for (size_t i = 0; i < r.keys.size(); ++i) {
    if (r.delays[i]) s += "{5s}";
    if (r.together[i]) s += "{";
    for (const Key& k : r.keys[i]) s += keyName(k);
    if (r.together[i]) s += "}";
  }
  return s;
}

inline std::vector<std::string> runKeys(const KeysRun& r) {
  Drives& drives = sharedDrives();
  drives.reset();
  Driven d(drives, r.opt);
  for (size_t i = 0; i < r.keys.size(); ++i) {
    if (r.together[i]) d.typeBurst(r.keys[i]);
    else d.type(r.keys[i], r.delays[i]);
  }
  if (r.inEditor) d.edit(r.document);
  else d.run();
  return d.faults();
}

inline std::vector<std::string> runKeys(const uint8_t* data, size_t size, bool abortOnFault) {
  if (size == 0) return {};
  return runKeys(decodeKeys(data, size, abortOnFault));
}

// ---- loading ---------------------------------------------------------------
// The input is a file's bytes. GET A FILE loads it and F2 saves it back. The
// document must hold the file's records as the file-read rules give them
// (CR, CR LF or LF ends a record, Ctrl-Z ends the file, at most 392 records),
// and the saved file must be the document's records as they were read: the
// whole file, or, where the load read only part of it, the part that was
// read; without the last record where that was an empty line the first key
// cycle left out of the document (the cursor stands on the line above it).
struct FileRead {
  std::vector<std::string> records;
  size_t used = 0;    // the bytes the records took, their line ends included
  size_t lastAt = 0;  // where the last record starts
  bool cut = false;   // text left unread (a lone Ctrl-Z at the very end is no text)
};

inline FileRead expectedRecords(const uint8_t* data, size_t size) {
  FileRead out;
  size_t i = 0;
  // A file whose first line end is a lone LF has only LF line ends; a CR
  // there is text.
  bool lfOnly = false;
  for (size_t k = 0; k < size && data[k] != 26; ++k) {
    if (data[k] == '\n' || data[k] == '\r') {
      lfOnly = data[k] == '\n';
      break;
    }
  }
  while (out.records.size() < static_cast<size_t>(MaxLines) && i < size && data[i] != 26) {
    out.lastAt = i;
    std::string line;
    while (i < size && data[i] != 26) {
      char c = static_cast<char>(data[i++]);
      if (c == '\r' && !lfOnly) {
        if (i < size && data[i] == '\n') ++i;
        break;
      }
      if (c == '\n') break;
      line += c;
    }
    out.records.push_back(std::move(line));
  }
  out.used = i;
  size_t k = i;
  if (k < size && data[k] == 26) ++k;
  out.cut = k < size;
  return out;
}

inline std::vector<std::string> runLoad(const uint8_t* data, size_t size, bool abortOnFault) {
  Drives& drives = sharedDrives();
  drives.reset();
  const std::string input(reinterpret_cast<const char*>(data), size);
  drives.put('C', "IN.TXT", input);
  Options opt;
  opt.abortOnFault = abortOnFault;
  Driven d(drives, opt);
  const FileRead want = expectedRecords(data, size);
  // A file read in part is said to be so before the first key cycle (F9,
  // a key that does nothing, ends that notice and lets the cycle run), and
  // saving over it asks: Y.
  d.type(want.cut ? "2IN.TXT<Enter><F9><F2>y" : "2IN.TXT<Enter><F2>");
  d.run();

  std::vector<std::string> faults = d.faults();
  auto fail = [&](const std::string& what) {
    if (abortOnFault) {
      std::fprintf(stderr, "quilpen fuzz: %s\n", what.c_str());
      std::abort();
    }
    faults.push_back(what);
  };
  Program& p = d.program();
  const int n = static_cast<int>(want.records.size());
  if (p.activity != ActEditor)
    fail("the load did not end in the editor (activity " + std::to_string(p.activity) + ")");
  // The first key cycle extends an empty document to the cursor's line and
  // may drop one trailing empty line below it. Nothing else may differ: the
  // error trap's repair after a line too long for the screen changes the
  // margins, not the document.
  if (p.lineCount < std::max(n - 1, 0) || p.lineCount > std::max(n, 1))
    fail("lineCount " + std::to_string(p.lineCount) + " for a file of " + std::to_string(n) + " records");
  // Each line is its record: the same bytes, or the text they compose to
  // (NFC), which the file's line keeps with its own bytes; the line kept
  // is found by the bytes of its text.
  // After the save the form holds the records written: the document's.
  const auto& read = p.fileForm.read;
  const size_t written = n == 0 ? 0 : static_cast<size_t>(std::min(p.lineCount, n));
  if (!read || read->size() != written) {
    fail("the form does not hold the file's lines as read");
  } else {
    for (int i = 1; i <= std::min(p.lineCount, n); ++i) {
      const size_t at = static_cast<size_t>(i - 1);
      const std::string& record = want.records[at];
      const std::string text = encodeLine(p.fileForm, p.lines.at(i).str());
      const FileLine* own = read->own(at);
      if ((own ? own->bytes != record || own->composed != text : text != record) ||
          (*read)[at].hash != FileLines::textHash(text) ||
          (*read)[at].length != FileLines::lengthKey(text.size())) {
        fail("line " + std::to_string(i) + " differs from the file's record");
        break;
      }
    }
  }
  if (p.lineCount < n && !want.records.back().empty()) fail("the last record was dropped");
  std::string saved;
  {
    std::ifstream in(drives.root() / "C" / "IN.TXT", std::ios::binary);
    saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string expected = want.cut ? input.substr(0, want.used) : input;
  if (p.lineCount < n) expected = input.substr(0, want.lastAt) + (want.cut ? "" : input.substr(want.used));
  if (saved != expected)
    fail(want.cut ? "the saved file is not the part of the file that was read"
                  : "the saved file is not the file as it was read");
  return faults;
}

}  // namespace qp::fuzz
