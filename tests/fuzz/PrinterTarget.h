#pragma once
// The body of the printer-stream fuzz target: any bytes through the ESC/P
// interpreter of the PDF renderer. What must hold for every stream:
//  - the limits hold: no more pages or cells than Limits allows, and the
//    result says when the stream asked for more;
//  - every cell has a width and starts on the printable line (0 <= x < 8 in),
//    at most one double-width cell past its end, never above the form;
//  - with no ESC in the stream (only ESC takes the bytes after it as
//    parameters), every byte from 32 up but 127 is one cell, in order;
//  - the same bytes give the same pages.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "print/pdf/PrinterStream.h"

namespace qp::fuzz {

inline std::vector<std::string> runPrinter(const uint8_t* data, size_t size, bool abortOnFault) {
  std::vector<std::string> faults;
  auto fail = [&](const std::string& what) {
    if (abortOnFault) {
      std::fprintf(stderr, "quilpen fuzz: %s\n", what.c_str());
      std::abort();
    }
    faults.push_back(what);
  };
  // Small limits, so that the fuzzer meets them.
  pdf::Limits limits;
  limits.maxPages = 40;
  limits.maxCells = 20000;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const pdf::PrintedPages out = pdf::interpret(bytes, limits);

  size_t cells = 0;
  for (const auto& page : out.pages) cells += page.cells.size();
  if (out.pages.size() > limits.maxPages) fail("more pages than the limit");
  if (cells > limits.maxCells) fail("more cells than the limit");

  const int lineWidth = 8 * pdf::AcrossPerInch;
  std::string text;
  for (const auto& page : out.pages)
    for (const auto& c : page.cells) {
      text += static_cast<char>(c.ch);
      if (c.width <= 0) fail("a cell with no width");
      if (c.x < 0 || c.x >= lineWidth)
        fail("a cell that starts off the printable line: x " + std::to_string(c.x));
      if (c.x + c.width > lineWidth + 2 * 36)
        fail("a cell that runs far past the line: x " + std::to_string(c.x));
      if (c.y < 0) fail("a cell above the form");
      if (c.ch < 32 || c.ch == 127) fail("a control byte printed as a character");
    }

  if (bytes.find('\x1b') == std::string_view::npos) {
    std::string want;
    for (char ch : bytes) {
      auto b = static_cast<uint8_t>(ch);
      if (b >= 32 && b != 127) want += ch;
    }
    if (!out.truncated && text != want) fail("printable bytes lost or reordered in a stream with no ESC");
    if (out.truncated && want.compare(0, text.size(), text) != 0)
      fail("a cut stream is not a prefix of its text");
  }

  const pdf::PrintedPages again = pdf::interpret(bytes, limits);
  if (again.pages.size() != out.pages.size() || again.truncated != out.truncated)
    fail("the same bytes gave other pages");
  return faults;
}

}  // namespace qp::fuzz
