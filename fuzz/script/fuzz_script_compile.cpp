// Compiles arbitrary text as a map script, and runs what compiles.
#include "fuzz/script/fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* name = FuzzSetUp();
  FuzzWrite(name, data, size);
  SCRIPT script;
  FuzzHost host;
  script.SetHost(&host);
  script.SetStepLimit(20000);
  if (script.LoadScript(name) == 0) {
    script.Run(-1, "pii", 7, 1, 2);
    for (int n = 0; n < 4; ++n) script.CallScriptEventFunction(n, "ppi", 7, 0, n);
  }
  return 0;
}
