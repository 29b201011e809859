// Fuzz target: any bytes as a document file, loaded by GET A FILE and saved
// back by F2 (Targets.h says what must hold).
#include "tests/fuzz/Targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qp::fuzz::runLoad(data, size, true);
  return 0;
}
