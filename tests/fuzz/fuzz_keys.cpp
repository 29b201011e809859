// Fuzz target: a key stream through the whole program, every screen
// reachable, the document's invariants checked at every key (Targets.h).
#include "tests/fuzz/Targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qp::fuzz::runKeys(data, size, true);
  return 0;
}
