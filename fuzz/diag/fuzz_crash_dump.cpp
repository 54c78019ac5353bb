// Feeds arbitrary bytes to the crash-dump reader. Nothing may crash or read
// outside the buffer; a dump the reader accepts must hold together.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/diag/crash_dump.h"
#include "platform/diag/crash_dump_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  plat::CrashDump dump;
  std::string error;
  if (!plat::ReadCrashDump(bytes, dump, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (dump.numberParameters > 15 || dump.frames.size() > plat::kCrashDumpMaxFrames ||
      dump.registers.size() > plat::kCrashDumpMaxRegisters || dump.stack.size() > plat::kCrashDumpMaxStackBytes)
    std::abort();
  size_t held = dump.program.size() + dump.kernel.size() + dump.machine.size() + dump.stack.size();
  for (const plat::CrashDumpModule& m : dump.modules) {
    if (m.buildId.size() > plat::kCrashDumpMaxBuildId) std::abort();
    held += m.buildId.size() + m.path.size();
  }
  // Every byte the dump holds came from the input.
  if (held > size) std::abort();
  return 0;
}
