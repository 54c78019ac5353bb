// Loads arbitrary bytes as a compiled script image, and runs what loads,
// translated and through the byte interpreter alone, alike.
#include "fuzz/script/fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* name = FuzzSetUp();
  // Keep the input an image: a zero fourth byte (else it is source text).
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.size() >= 4) bytes[3] = 0;
  FuzzWrite("input.lgd", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  (void)name;
  // Inputs of odd length run under the later edition's checks and reports.
  SetEdition(bytes.size() % 2 ? Edition::Later : Edition::First);
  SCRIPT script, plain;
  plain.SetPlainExecution(true);
  FuzzHost host;
  for (SCRIPT* s : {&script, &plain}) {
    s->SetHost(&host);
    s->SetStepLimit(kFuzzStepLimit);
  }
  if (script.Load("input.lgd") == 0 && plain.Load("input.lgd") == 0) {
    FuzzCompareRuns(script, plain, [](SCRIPT& s) { return s.Run(-1, "pii", 7, 1, 2); });
    for (int i = 0; i < script.NameCount() && i < 8; ++i)
      FuzzCompareRuns(script, plain, [i](SCRIPT& s) { return s.Run(i, "psi", 7, 7, i); });
  }
  return 0;
}
