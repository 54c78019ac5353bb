// Reads arbitrary bytes as the key bindings file "input.cfg", writes the
// bindings back and reads that again, then asks the table and runs a key
// wait: nothing may crash or write outside the 32 x 4 bindings.
#include <cstdint>
#include <cstdlib>

#include "engine/input/input_map.h"
#include "fuzz/foundation/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    FuzzFolder();
    return true;
  }();
  (void)ready;
  FuzzWriteFile("input.cfg", data, size);
  qInputMap::Clear();
  if (!InputMap.Load("input.cfg")) std::abort();
  if (!InputMap.Save("saved.cfg")) std::abort();
  if (!InputMap.Load("saved.cfg")) std::abort();
  // Every binding read back names an event the file can name again.
  for (int a = 0; a < INPUT_ACTION_COUNT; ++a) {
    for (int s = 0; s < MAX_MAPPNG_CNT; ++s) {
      const INPUT_MAPPING m = qInputMap::GetMapping(a, s);
      if (m.IsEmpty()) continue;
      for (int found = InputMap.FindFirstAction(m.event, m.key); found != IA_NONE; found = InputMap.FindNextAction())
        if (found < 0 || found >= INPUT_ACTION_COUNT) std::abort();
    }
  }
  // A key wait driven by the first bytes.
  if (size >= 3) {
    InputMap.SetKeyWait(data[0] % 40 - 4, data[1] % 8 - 2);
    InputMap.AssignWaitingKey(data[2] % 80, data[2]);
  }
  return 0;
}
