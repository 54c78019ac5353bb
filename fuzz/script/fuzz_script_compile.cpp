// Compiles arbitrary text as a map script, and runs what compiles,
// translated and through the byte interpreter alone, alike.
#include "fuzz/script/fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* name = FuzzSetUp();
  FuzzWrite(name, data, size);
  // Inputs of odd length run under the later edition's checks and reports.
  SetEdition(size % 2 ? Edition::Later : Edition::First);
  SCRIPT script, plain;
  plain.SetPlainExecution(true);
  FuzzHost host;
  for (SCRIPT* s : {&script, &plain}) {
    s->SetHost(&host);
    s->SetStepLimit(kFuzzStepLimit);
  }
  if (script.LoadScript(name) == 0 && plain.LoadScript(name) == 0 && script.StackCount() <= kFuzzRunSlotLimit) {
    FuzzCompareRuns(script, plain, [](SCRIPT& s) { return s.Run(-1, "pii", 7, 1, 2); });
    for (int n = 0; n < 4; ++n)
      FuzzCompareRuns(script, plain, [n](SCRIPT& s) { return s.CallScriptEventFunction(n, "ppi", 7, 0, n); });
  }
  return 0;
}
