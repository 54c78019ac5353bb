/*
 * Turns a crash dump file into a readable report. RunCrashDumpTool takes one file name, reads the
 * file whole and has it parsed into a CrashDump before any of the report is printed, so a bad file
 * gives only an error message. Print then writes one section for each part the dump is flagged as
 * holding, and leaves the frames to PrintFrames, which adds module, function and source line where
 * it can. The report goes to the output stream with result 0, errors to the error stream with
 * result 1.
 */
#include "tools/crash_dump/crash_dump_tool.h"

#include <signal.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "platform/base/paths.h"
#include "platform/diag/crash_dump.h"
#include "platform/diag/crash_dump_reader.h"
#include "platform/diag/symbols.h"

namespace {

const char kUsage[] =
    "usage: crash-dump <dump file>\n"
    "Prints a crash dump of the map editor: the signal and its exception record,\n"
    "the process, the registers, the stack, the frames and the loaded modules.\n"
    "Each frame is shown as module+offset; where the module's file on disk has\n"
    "the build id the dump recorded, its function and source line follow.\n";

// Gives the part after the last slash: "/usr/lib/libm.so" becomes "libm.so", and a path without a
// slash comes back whole.
std::string FileName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Utc(int64_t seconds, uint32_t nanoseconds) {
  time_t t = static_cast<time_t>(seconds);
  struct tm tm {};
  // The question mark remains when the seconds can't be turned into a date, so the line is still
  // printed. The nanoseconds are padded to nine digits, as a fraction needs: 5000000 is shown as
  // .005000000.
  char text[64] = "?";
  if (gmtime_r(&t, &tm)) strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  char full[96];
  std::snprintf(full, sizeof full, "%s.%09u UTC", text, nanoseconds);
  return full;
}

void PrintFrames(const plat::CrashDump& d, FILE* out) {
  std::unique_ptr<plat::Symbolizer> symbols = plat::Symbolizer::ForModules(d.modules);
  std::fprintf(out, "Frames (%zu):\n", d.frames.size());
  for (size_t i = 0; i < d.frames.size(); ++i) {
    uint64_t pc = d.frames[i];
    std::fprintf(out, "  #%-3zu 0x%016llx", i, static_cast<unsigned long long>(pc));
    // Without a symbolizer the list is still complete, with bare addresses.
    if (!symbols) {
      std::fprintf(out, "\n");
      continue;
    }
    // The first frame is the faulting instruction; the others return into
    // the instruction after a call.
    plat::SymbolInfo info = i == 0 ? symbols->Lookup(pc) : symbols->LookupReturnAddress(pc);
    // The lookup of a return address gives an offset one lower, inside the call. For a module at
    // 0x1000 and a return address of 0x1005 it gives 4, and adding one prints +0x5, which matches
    // the address on the same line. Outside all modules there is no offset to correct.
    if (i > 0 && info.state != plat::ModuleState::None) ++info.offset;  // shown as the address itself
    // Each continue here goes on to the next frame of the loop, while break leaves only the
    // switch. So only a loaded module reaches the function and source line below.
    switch (info.state) {
      case plat::ModuleState::None: std::fprintf(out, "  (in no module)\n"); continue;
      case plat::ModuleState::Missing:
        std::fprintf(out, "  %s+0x%llx  (module file not found)\n", FileName(info.module).c_str(),
                     static_cast<unsigned long long>(info.offset));
        continue;
      case plat::ModuleState::BuildIdDiffers:
        std::fprintf(out, "  %s+0x%llx  (the file on disk is another build: no symbols)\n",
                     FileName(info.module).c_str(), static_cast<unsigned long long>(info.offset));
        continue;
      case plat::ModuleState::Loaded: break;
    }
    std::fprintf(out, "  %s+0x%llx  %s", FileName(info.module).c_str(), static_cast<unsigned long long>(info.offset),
                 info.function.empty() ? "(no symbol)" : info.function.c_str());
    // A function may be known without its source line, so the two are tested separately.
    if (!info.file.empty()) std::fprintf(out, " at %s:%d", info.file.c_str(), info.line);
    std::fprintf(out, "\n");
  }
}

void Print(const std::string& name, const plat::CrashDump& d, FILE* out) {
  std::fprintf(out, "Crash dump '%s', format version %u\n", name.c_str(), d.version);
  if (d.hasSystem) {
    std::fprintf(out, "Process:    %u, thread %u\n", d.processId, d.threadId);
    std::fprintf(out, "Time:       %s\n", Utc(d.timeSeconds, d.timeNanoseconds).c_str());
    std::fprintf(out, "Program:    %s\n", d.program.c_str());
    std::fprintf(out, "Kernel:     %s\n", d.kernel.c_str());
    std::fprintf(out, "Machine:    %s\n", d.machine.c_str());
  }
  if (d.hasException) {
    // The abbreviation comes without its prefix, "SEGV" for example, and is null for a number that
    // has no name, which prints as SIG?.
    const char* abbrev = sigabbrev_np(d.signal);
    std::fprintf(out, "Signal:     %d (SIG%s), code %d\n", d.signal, abbrev ? abbrev : "?", d.signalCode);
    std::fprintf(out, "Exception:  0x%08X, flags 0x%X, at 0x%llx\n", d.exceptionCode, d.exceptionFlags,
                 static_cast<unsigned long long>(d.exceptionAddress));
    std::fprintf(out, "Parameters: %u", d.numberParameters);
    for (uint32_t i = 0; i < d.numberParameters; ++i)
      std::fprintf(out, " 0x%llx", static_cast<unsigned long long>(d.exceptionInformation[i]));
    // For an access violation the first parameter tells the kind of access and the second the
    // address, so both must be present. Parameters 1 and 0x10 add "(write to 0x10)", and a first
    // parameter of 0 reads as "read from".
    if (d.exceptionCode == EXCEPTION_ACCESS_VIOLATION && d.numberParameters >= 2)
      std::fprintf(out, " (%s 0x%llx)", d.exceptionInformation[0] ? "write to" : "read from",
                   static_cast<unsigned long long>(d.exceptionInformation[1]));
    std::fprintf(out, "\n");
  }
  if (d.hasRegisters) {
    std::fprintf(out, "Registers (machine %u, %zu):\n", d.registerMachine, d.registers.size());
    for (size_t i = 0; i < d.registers.size(); ++i) {
      const char* reg = plat::CrashRegisterName(d.registerMachine, static_cast<uint32_t>(i));
      // A register without a known name is labelled by its index, such as r17, so its value is not
      // lost.
      std::string label = reg ? reg : "r" + std::to_string(i);
      // Three registers share a row. The second test ends a short last row: with four registers,
      // the line breaks after index 2 and again after index 3.
      std::fprintf(out, "  %-7s 0x%016llx%s", label.c_str(), static_cast<unsigned long long>(d.registers[i]),
                   i % 3 == 2 || i + 1 == d.registers.size() ? "\n" : "");
    }
  }
  if (d.hasStack)
    std::fprintf(out, "Stack:      %zu bytes from 0x%llx\n", d.stack.size(),
                 static_cast<unsigned long long>(d.stackAddress));
  if (d.hasFrames) PrintFrames(d, out);
  if (d.hasModules) {
    std::fprintf(out, "Modules (%zu):\n", d.modules.size());
    for (const plat::CrashDumpModule& m : d.modules)
      std::fprintf(out, "  0x%016llx  size 0x%-8llx  build id %s  %s\n", static_cast<unsigned long long>(m.base),
                   static_cast<unsigned long long>(m.size),
                   m.buildId.empty() ? "(none)" : plat::HexBytes(m.buildId).c_str(), m.path.c_str());
  }
}

}  // namespace

int RunCrashDumpTool(int argc, const char* const* argv, FILE* out, FILE* err) {
  // The files the user names are the tool's to read and write, wherever
  // they lie.
  plat::AddDataFoldersOf(argc, argv);
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, out);
      return 0;
    }
    // A lone "-" passes this test and is taken as a file name like any other.
    if (argv[i][0] == '-' && argv[i][1] != 0) {
      std::fprintf(err, "crash-dump: unknown option '%s'\n", argv[i]);
      return 1;
    }
    if (file) {
      std::fprintf(err, "crash-dump: one dump file at a time\n");
      return 1;
    }
    file = argv[i];
  }
  // With no file the usage text counts as an error: it goes to the error stream with result 1,
  // unlike the same text asked for with --help.
  if (!file) {
    std::fputs(kUsage, err);
    return 1;
  }
  std::string bytes;
  if (!plat::ReadWholeFile(file, bytes)) {
    std::fprintf(err, "crash-dump: cannot read '%s'\n", file);
    return 1;
  }
  plat::CrashDump dump;
  std::string error;
  if (!plat::ReadCrashDump(bytes, dump, error)) {
    // The reader's error text follows the file name directly, so it has to read as the rest of
    // that sentence.
    std::fprintf(err, "crash-dump: '%s' %s\n", file, error.c_str());
    return 1;
  }
  Print(file, dump, out);
  return 0;
}
