// A stand-in for the later edition's program entry, for the crash-handler
// tests: it installs the crash handler as the entry does, optionally opens
// the error log and moves the dump name, and then crashes in a named way.
//   crash_child <null-write|unmapped-read|divide|illegal|abort|recursion|heap>
//               <startup|logged|logged-status|missing-folder|full-disk>
// startup: only the "_TH2.dmp" stage. logged: a log in "logs\" and the dump
// beside it; logged-status: the same, the log ending with a status line
// longer than any line the crash handler writes. missing-folder and
// full-disk: the log, and a dump name that cannot be created or written.
// heap: a block the C library's allocator keeps is overwritten, and its
// check of the heap aborts inside free() with the heap's lock held (only
// where the C library's allocator is the program's, not under the address
// sanitizer).
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/foundation/crash_handler.h"
#include "engine/foundation/error_log.h"

#define CRASH_FUNCTION __attribute__((noinline, no_sanitize("address", "undefined")))

int* volatile g_Null = nullptr;
volatile int g_Zero = 0;
volatile int g_Quotient = 0;  // keeps the division from being dropped as unused
volatile bool g_Forever = true;

CRASH_FUNCTION void CrashNullWrite() { *g_Null = 1; }

CRASH_FUNCTION int CrashUnmappedRead() {
  // A page that was mapped and is no more; its address goes to a file for
  // the test to compare.
  void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return 1;
  munmap(page, 4096);
  if (FILE* f = std::fopen("target.txt", "w")) {
    std::fprintf(f, "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(page)));
    std::fclose(f);
  }
  return *static_cast<volatile int*>(page);
}

CRASH_FUNCTION int CrashDivide() {
  g_Quotient = 7 / g_Zero;
  return g_Quotient;
}

CRASH_FUNCTION void CrashIllegal() { __builtin_trap(); }

CRASH_FUNCTION void CrashAbort() {
  std::abort();
  asm volatile("");
}

// Two blocks too large for the allocator's per-thread cache and fast lists,
// each followed by a small one so that none merges with its neighbour or the
// top: the first freed goes to the list of unsorted free blocks, its link
// back to the list is overwritten, and the second free finds the list broken
// ("free(): corrupted unsorted chunks").
void* volatile g_Freed = nullptr;
void* g_Bogus[4] = {};
CRASH_FUNCTION void CrashHeap() {
  void* first = std::malloc(4000);
  void* guard1 = std::malloc(32);
  void* second = std::malloc(4000);
  void* guard2 = std::malloc(32);
  g_Freed = first;
  std::free(first);
  static_cast<void* volatile*>(g_Freed)[1] = g_Bogus;
  std::free(second);
  std::free(guard1);
  std::free(guard2);
}

CRASH_FUNCTION int CrashRecurse(int depth) {
  volatile char pad[512];
  pad[0] = static_cast<char>(depth);
  if (g_Forever) return CrashRecurse(depth + 1) + pad[0];
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: crash_child <case> <stage>\n");
    return 2;
  }
  std::string crash = argv[1];
  std::string stage = argv[2];
  InstallCrashHandler(kStartupDumpName);
  if (stage != "startup") {
    ErrorLog = new MYERROR(1);
    if (stage == "logged" || stage == "logged-status")
      SetCrashDumpName(CrashDumpNameForLog(LogFileName.c_str()).c_str());
    if (stage == "logged-status") ErrorLog->LogStatus("status %s", std::string(300, '~').c_str());
    else if (stage == "missing-folder")
      SetCrashDumpName("no such folder\\crash.dmp");
    else if (stage == "full-disk")
      SetCrashDumpName("/dev/full");
  }
  if (crash == "null-write") CrashNullWrite();
  if (crash == "unmapped-read") return CrashUnmappedRead();
  if (crash == "divide") return CrashDivide();
  if (crash == "illegal") CrashIllegal();
  if (crash == "abort") CrashAbort();
  if (crash == "recursion") return CrashRecurse(0);
  if (crash == "heap") CrashHeap();
  std::fprintf(stderr, "unknown case '%s'\n", crash.c_str());
  return 2;
}
