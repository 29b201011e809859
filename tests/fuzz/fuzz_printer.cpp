// Fuzz target: any bytes through the printer-stream interpreter of the PDF
// renderer (PrinterTarget.h says what must hold).
#include "tests/fuzz/PrinterTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qp::fuzz::runPrinter(data, size, true);
  return 0;
}
