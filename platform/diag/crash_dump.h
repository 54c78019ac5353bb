// Crash dumps of our own format: what a fatal signal left behind, written by
// the fatal-signal filter and read back by the reader (crash_dump_reader.h)
// and the crash-dump tool.
//
// Layout. Every number is little-endian with the width given; a text is a
// u32 byte count followed by that many bytes (no terminator).
//
//   File header, 16 bytes:
//     0  char[4] magic "GWCD"
//     4  u32     format version, 1
//     8  u32     number of sections N (at most 64)
//    12  u32     reserved, 0
//   Section table, N entries of 24 bytes, from byte 16:
//     0  u32     section type (below)
//     4  u32     reserved, 0
//     8  u64     offset of the section's first byte from the start of the file
//    16  u64     size of the section in bytes
//   A reader skips a type it does not know; a known type appears at most once.
//
//   Section 1, system:
//     u32 process id, u32 thread id (of the crashing thread),
//     i64 time of the crash in seconds since 1970-01-01 UTC, u32 its
//     nanoseconds, u32 reserved 0,
//     text program path, text kernel ("<sysname> <release> <version>"),
//     text machine ("x86_64").
//   Section 2, exception:
//     i32 signal number, i32 signal code (si_code),
//     u32 ExceptionCode, u32 ExceptionFlags, u64 ExceptionAddress,
//     u32 NumberParameters (at most 15), u32 reserved 0,
//     15 x u64 ExceptionInformation (for an access violation: [0] 1 for a
//     write, 0 for a read; [1] the address accessed).
//   Section 3, registers at the fault:
//     u32 machine (the ELF machine number: 62 x86-64), u32 count C (at most
//     64), C x u64 values in the machine's order (CrashRegisterName).
//   Section 4, stack memory:
//     u64 address of the first byte, then the bytes from the stack pointer up
//     to the top of its stack (at most 256 KiB) to the end of the section.
//     The command line and the environment at the top of the main thread's
//     stack are left out.
//   Section 5, frames:
//     u32 count F (at most 512), u32 reserved 0, F x u64 addresses, innermost
//     first: the faulting instruction, then return addresses.
//   Section 6, modules (every ELF file mapped into the process):
//     u32 count M, u32 reserved 0, then M entries:
//     u64 base (address of the module's first mapping, where its file offset
//     0 lies), u64 size (up to the end of its last mapping), u32 build-id
//     length B (at most 64), B bytes of build id, text path.
#pragma once

#include <cstdint>

#include "platform/base/wintypes.h"
#include "platform/diag/fatal_signals.h"

namespace plat {

constexpr char kCrashDumpMagic[4] = {'G', 'W', 'C', 'D'};
constexpr uint32_t kCrashDumpVersion = 1;
constexpr uint32_t kCrashDumpHeaderBytes = 16;
constexpr uint32_t kCrashDumpEntryBytes = 24;
constexpr uint32_t kCrashDumpMaxSections = 64;

enum class CrashSection : uint32_t {
  System = 1,
  Exception = 2,
  Registers = 3,
  Stack = 4,
  Frames = 5,
  Modules = 6,
};

constexpr uint32_t kCrashDumpMaxStackBytes = 256 * 1024;
constexpr uint32_t kCrashDumpMaxFrames = 512;
constexpr uint32_t kCrashDumpMaxRegisters = 64;
constexpr uint32_t kCrashDumpMaxBuildId = 64;
constexpr uint32_t kCrashDumpExceptionBytes = 4 + 4 + 4 + 4 + 8 + 4 + 4 + 15 * 8;

// ELF machine numbers of the register section.
constexpr uint32_t kCrashMachineX86_64 = 62;
// The x86-64 register order of the register section.
enum CrashRegisterX86_64 : uint32_t {
  kRax, kRbx, kRcx, kRdx, kRsi, kRdi, kRbp, kRsp,
  kR8, kR9, kR10, kR11, kR12, kR13, kR14, kR15,
  kRip, kEflags, kTrapNo, kErr, kCr2,
  kX86_64RegisterCount
};

// "rax", "rip", ...; null for an index the machine does not have.
const char* CrashRegisterName(uint32_t machine, uint32_t index);

// Takes the program path and the system's names once, before any crash.
// Fatal-signal users call it when they install their filter.
void PrepareCrashDumpWriter();

// Creates (or truncates) the dump file for writing, create-always, readable
// by the user alone. The
// descriptor, or -1 with the system error code in *systemError.
int CreateDumpFile(const char* path, LONG* systemError);
void CloseDumpFile(int fd);

// Writes the dump of a fault to an open file. Safe inside a signal handler:
// no allocation and no stdio; "/proc/self/maps" is read with read(). False
// with the system error code in *systemError when a write failed.
bool WriteCrashDump(int fd, const FatalSignal& fault, LONG* systemError);

}  // namespace plat
