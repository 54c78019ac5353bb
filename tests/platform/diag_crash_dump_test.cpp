// The crash-dump format read back from hand-made bytes, damaged dumps, a dump
// written in this process, and the fatal-signal handler in child processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/diag/crash_dump.h"
#include "platform/diag/crash_dump_reader.h"
#include "platform/diag/fatal_signals.h"
#include "platform/diag/safe_io.h"
#include "platform/diag/symbols.h"
#include "tests/support/temp_dir.h"

// Declared at global scope so that it names the C library's variable. Inside the unnamed namespace
// below it would be a separate variable of this file.
extern char** environ;

namespace {

// ---- building dumps by hand ----

struct Bytes {
  std::string s;
  // Appends the low byte first, whatever the byte order of the machine: 0x0102 becomes 02 01 00
  // 00. The cast keeps the low eight bits of each shifted value.
  Bytes& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
    return *this;
  }
  Bytes& U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) s += static_cast<char>(v >> (8 * i));
    return *this;
  }
  // A string in a dump is its u32 length and then its bytes, without a terminating zero, so
  // "x86_64" takes 4 + 6 = 10 bytes.
  Bytes& Text(const std::string& t) {
    U32(static_cast<uint32_t>(t.size()));
    s += t;
    return *this;
  }
  // Adds no length. A literal passed here ends at its first zero byte, because it is converted to
  // std::string through a char pointer.
  Bytes& Raw(const std::string& t) {
    s += t;
    return *this;
  }
};

using Section = std::pair<uint32_t, std::string>;

// Lays out a dump: a 16-byte header (magic, version, section count, zero), one 24-byte table entry
// for each section (type, zero, u64 offset, u64 size), then the section bytes without gaps.
// Offsets count from the start of the file, so the first section starts right behind the table: at
// 16 + 24 * 6 = 160 with six sections, at 40 with one.
std::string Assemble(const std::vector<Section>& sections, uint32_t version = 1) {
  Bytes b;
  b.Raw("GWCD").U32(version).U32(static_cast<uint32_t>(sections.size())).U32(0);
  uint64_t offset = 16 + 24 * sections.size();
  for (const Section& s : sections) {
    b.U32(s.first).U32(0).U64(offset).U64(s.second.size());
    offset += s.second.size();
  }
  for (const Section& s : sections) b.Raw(s.second);
  return b.s;
}

// The bytes with a u32 replaced at an offset.
std::string Patched(std::string s, size_t at, uint32_t v) {
  std::string le = Bytes().U32(v).s;
  // Overwrites four bytes in place, so the length and all later offsets stay as they were. An
  // offset past the end makes replace throw.
  s.replace(at, le.size(), le);
  return s;
}

// Sound bytes for each section type, which a test takes whole or damages in one spot.
// DamagedDumpsFail patches fields by their byte offset, so a field added, removed or resized here
// shifts the numbers used there.
struct Parts {
  std::string system = Bytes()
                           .U32(4242)
                           .U32(4243)
                           .U64(1700000000)
                           .U32(123456789)
                           .U32(0)
                           .Text("/opt/gw/gridwright-later")
                           .Text("Linux 6.1.0 #1 SMP")
                           .Text("x86_64")
                           .s;
  // The parameter count, 2 here, lies at byte 24 of the section (4 + 4 + 4 + 4 + 8). All fifteen
  // information slots follow it whatever the count says, so the section is 32 + 15 * 8 = 152 bytes
  // long.
  std::string exception = [] {
    Bytes b;
    b.U32(SIGSEGV).U32(SEGV_MAPERR).U32(0xC0000005u).U32(0).U64(0x401000).U32(2).U32(0);
    for (int i = 0; i < 15; ++i) b.U64(i == 0 ? 1 : i == 1 ? 0x10 : 0);
    return b.s;
  }();
  // Machine and register count, then the values. Each value is 0x1000 plus its index, so a
  // register read from the wrong slot shows up in the comparison.
  std::string registers = [] {
    Bytes b;
    b.U32(62).U32(21);
    for (uint64_t i = 0; i < 21; ++i) b.U64(0x1000 + i);
    return b.s;
  }();
  std::string stack = Bytes().U64(0x7ffc0000).Raw("stackbytes").s;
  // The count and a zero word take 8 bytes, then each frame takes 8. The three frames fill the
  // section exactly, so a count of 4 no longer fits.
  std::string frames = Bytes().U32(3).U32(0).U64(0x401000).U64(0x401234).U64(0x7f0000001000).s;
  std::string modules = Bytes()
                            .U32(2)
                            .U32(0)
                            .U64(0x400000)
                            .U64(0x10000)
                            .U32(4)
                            .Raw("\x01\x02\xab\xcd")
                            .Text("/opt/gw/gridwright-later")
                            .U64(0x7f0000000000)
                            .U64(0x200000)
                            .U32(0)
                            .Text("/opt/gw/libgwplatform.so")
                            .s;

  // Pairs each section with its type number. The modules come last, so their final byte is also
  // the final byte of the assembled file.
  std::vector<Section> All() const {
    return {{1, system}, {2, exception}, {3, registers}, {4, stack}, {5, frames}, {6, modules}};
  }
};

TEST(CrashDumpReader, AHandMadeDumpReadsBackFieldForField) {
  Parts p;
  std::vector<Section> sections = p.All();
  // A type the reader does not know, put between the exception and the registers: it has to be
  // skipped without an error and without disturbing the sections behind it.
  sections.insert(sections.begin() + 2, {99, "a section of a later writer"});
  plat::CrashDump d;
  std::string error;
  ASSERT_TRUE(plat::ReadCrashDump(Assemble(sections), d, error)) << error;
  EXPECT_EQ(d.version, 1u);
  ASSERT_TRUE(d.hasSystem);
  EXPECT_EQ(d.processId, 4242u);
  EXPECT_EQ(d.threadId, 4243u);
  EXPECT_EQ(d.timeSeconds, 1700000000);
  EXPECT_EQ(d.timeNanoseconds, 123456789u);
  EXPECT_EQ(d.program, "/opt/gw/gridwright-later");
  EXPECT_EQ(d.kernel, "Linux 6.1.0 #1 SMP");
  EXPECT_EQ(d.machine, "x86_64");
  ASSERT_TRUE(d.hasException);
  EXPECT_EQ(d.signal, SIGSEGV);
  EXPECT_EQ(d.signalCode, SEGV_MAPERR);
  EXPECT_EQ(d.exceptionCode, 0xC0000005u);
  EXPECT_EQ(d.exceptionFlags, 0u);
  EXPECT_EQ(d.exceptionAddress, 0x401000u);
  EXPECT_EQ(d.numberParameters, 2u);
  EXPECT_EQ(d.exceptionInformation[0], 1u);
  EXPECT_EQ(d.exceptionInformation[1], 0x10u);
  EXPECT_EQ(d.exceptionInformation[14], 0u);
  ASSERT_TRUE(d.hasRegisters);
  EXPECT_EQ(d.registerMachine, 62u);
  ASSERT_EQ(d.registers.size(), 21u);
  EXPECT_EQ(d.registers[plat::kRip], 0x1000u + plat::kRip);
  EXPECT_STREQ(plat::CrashRegisterName(62, plat::kRip), "rip");
  EXPECT_STREQ(plat::CrashRegisterName(62, plat::kCr2), "cr2");
  // The 21 registers have the indexes 0 to 20, so 21 is the first one without a name. An unknown
  // machine gives null as well.
  EXPECT_EQ(plat::CrashRegisterName(62, 21), nullptr);
  EXPECT_EQ(plat::CrashRegisterName(3, 0), nullptr);
  ASSERT_TRUE(d.hasStack);
  EXPECT_EQ(d.stackAddress, 0x7ffc0000u);
  EXPECT_EQ(d.stack, "stackbytes");
  ASSERT_TRUE(d.hasFrames);
  EXPECT_EQ(d.frames, (std::vector<uint64_t>{0x401000, 0x401234, 0x7f0000001000}));
  ASSERT_TRUE(d.hasModules);
  ASSERT_EQ(d.modules.size(), 2u);
  EXPECT_EQ(d.modules[0].base, 0x400000u);
  EXPECT_EQ(d.modules[0].size, 0x10000u);
  EXPECT_EQ(plat::HexBytes(d.modules[0].buildId), "0102abcd");
  EXPECT_EQ(d.modules[0].path, "/opt/gw/gridwright-later");
  EXPECT_EQ(d.modules[1].buildId, "");
  EXPECT_EQ(d.modules[1].path, "/opt/gw/libgwplatform.so");
  EXPECT_EQ(d.ModuleAt(0x401234), &d.modules[0]);
  // A module covers its base up to, but not including, base + size: 0x400000 + 0x10000 = 0x410000
  // is already outside. The next check takes the last address inside the second module,
  // 0x7f0000000000 + 0x200000 - 1.
  EXPECT_EQ(d.ModuleAt(0x410000), nullptr);
  EXPECT_EQ(d.ModuleAt(0x7f00001fffff), &d.modules[1]);
}

TEST(CrashDumpReader, SectionsAreOptional) {
  plat::CrashDump d;
  std::string error;
  // A bare 16-byte header with a section count of 0 is a valid dump. The has flags are how a
  // caller tells a missing section from one with zero values.
  ASSERT_TRUE(plat::ReadCrashDump(Assemble({}), d, error)) << error;
  EXPECT_FALSE(d.hasSystem || d.hasException || d.hasRegisters || d.hasStack || d.hasFrames || d.hasModules);
}

TEST(CrashDumpReader, DamagedDumpsFail) {
  // 730 bytes: 160 of header and table, then 570 of sections. A section count of 40 would need a
  // table of 16 + 24 * 40 = 976 bytes, more than the file has, while 65 is refused with the same
  // wording.
  const std::string good = Assemble(Parts().All());
  // The first table entry starts behind the header. Its offset field lies 8 bytes in and its size
  // field 16 bytes in; patching replaces the low half of either u64.
  const size_t firstEntry = 16;
  struct Case {
    const char* what;
    std::function<std::string()> make;
    const char* message;
  } cases[] = {
      {"empty", [] { return std::string(); }, "magic"},
      {"other magic", [&] { return "GWCX" + good.substr(4); }, "not a crash dump"},
      {"later version", [&] { return Patched(good, 4, 2); }, "unknown version 2"},
      {"too many sections", [&] { return Patched(good, 8, 65); }, "section count 65"},
      {"table past the end", [&] { return Patched(good, 8, 40); }, "section count 40"},
      {"section inside the table", [&] { return Patched(good, firstEntry + 8, 16); }, "outside the file"},
      {"section past the end", [&] { return Patched(good, firstEntry + 16, 0x7fffffff); }, "outside the file"},
      {"section twice", [] { Parts p; return Assemble({{1, p.system}, {1, p.system}}); }, "appears twice"},
      {"program text past its section",
       [] {
         Parts p;
         // Byte 24 of the system section is the length of the program path, behind 4 + 4 + 8 + 4 +
         // 4 bytes of fixed fields. In the cases below, messages with a position count from the
         // start of the file: the parameter count is at 40 + 24 = 64, the frame count at 40.
         return Assemble({{1, Patched(p.system, 24, 1000)}});
       },
       "program path of 1000 bytes"},
      {"short exception", [] { return Assemble({{2, Parts().exception.substr(0, 10)}}); }, "exception code"},
      {"sixteen parameters", [] { return Assemble({{2, Patched(Parts().exception, 24, 16)}}); }, "at byte 64: parameter count 16 above 15"},
      {"registers past the section", [] { return Assemble({{3, Patched(Parts().registers, 4, 22)}}); },
       "register count 22"},
      {"frames past the section", [] { return Assemble({{5, Patched(Parts().frames, 0, 4)}}); }, "at byte 40: frame count 4 does not fit"},
      {"frames above the limit",
       [] { return Assemble({{5, Patched(Parts().frames, 0, plat::kCrashDumpMaxFrames + 1)}}); }, "frame count"},
      {"modules past the section", [] { return Assemble({{6, Patched(Parts().modules, 0, 1000)}}); },
       "module count 1000"},
      {"build id too long", [] { return Assemble({{6, Patched(Parts().modules, 24, 65)}}); }, "build id of 65"},
      {"module path past the section", [] { return Assemble({{6, Patched(Parts().modules.substr(0, 55), 0, 1)}}); },
       "module path of 24 bytes"},
      {"stack above 256 KiB",
       [] { return Assemble({{4, Bytes().U64(0).Raw(std::string(256 * 1024 + 1, 's')).s}}); }, "256 KiB"},
  };
  for (const Case& c : cases) {
    plat::CrashDump d;
    std::string error;
    EXPECT_FALSE(plat::ReadCrashDump(c.make(), d, error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    // A search limited to position 0 matches only at the start, so each error has to open with the
    // place where reading stopped.
    EXPECT_EQ(error.rfind("at byte ", 0), 0u) << error;
  }
  // Every cut of a sound dump fails, and nothing is read past the cut.
  for (size_t n = 0; n < good.size(); ++n) {
    // The sections fill the file to its last byte, so even a cut of one byte leaves the modules
    // section reaching past the end. Shorter cuts break the table or the header, down to the empty
    // input.
    plat::CrashDump d;
    std::string error;
    std::string cut = good.substr(0, n);
    EXPECT_FALSE(plat::ReadCrashDump(cut, d, error)) << n;
  }
}

// ---- a dump written in this process ----

TEST(CrashDumpWriter, WritesWhatTheProcessHoldsAndTheReaderTakesIt) {
  gwtest::TempDir dir;
  plat::PrepareCrashDumpWriter();
  ucontext_t uc;
  // Records the registers of this very function, which is still running when the dump is written,
  // so the stack memory at the recorded stack pointer is live and can be copied.
  ASSERT_EQ(getcontext(&uc), 0);
  plat::FatalSignal f;
  f.signal = SIGSEGV;
  f.code = SEGV_MAPERR;
  f.record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
  // A made-up address that differs from the recorded instruction pointer. It must come back as the
  // exception address, while the first frame must come from the context.
  f.record.ExceptionAddress = reinterpret_cast<void*>(0x1234);
  f.record.NumberParameters = 2;
  f.record.ExceptionInformation[0] = 1;
  f.context = &uc;
  // Starts at a value that success does not leave behind, so the check for 0 below proves that the
  // call sets it.
  LONG error = -1;
  int fd = plat::CreateDumpFile("here.dmp", &error);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(error, 0);
  ASSERT_TRUE(plat::WriteCrashDump(fd, f, &error));
  plat::CloseDumpFile(fd);

  plat::CrashDump d;
  std::string message;
  ASSERT_TRUE(plat::ReadCrashDump(dir.Read("here.dmp"), d, message)) << message;
  EXPECT_EQ(d.processId, static_cast<uint32_t>(getpid()));
  EXPECT_EQ(d.threadId, static_cast<uint32_t>(syscall(SYS_gettid)));
  // Ties the test to the name of its executable: the program path must contain this text, so
  // renaming the test binary means changing it here.
  EXPECT_NE(d.program.find("test_platform_diag"), std::string::npos) << d.program;
  EXPECT_EQ(d.kernel.rfind("Linux ", 0), 0u) << d.kernel;
  EXPECT_FALSE(d.machine.empty());
  EXPECT_GT(d.timeSeconds, 1600000000);
  EXPECT_EQ(d.signal, SIGSEGV);
  EXPECT_EQ(d.exceptionCode, EXCEPTION_ACCESS_VIOLATION);
  EXPECT_EQ(d.exceptionAddress, 0x1234u);
  EXPECT_EQ(d.exceptionInformation[0], 1u);
#if defined(__x86_64__)
  ASSERT_EQ(d.registers.size(), static_cast<size_t>(plat::kX86_64RegisterCount));
  EXPECT_EQ(d.registers[plat::kRsp], static_cast<uint64_t>(uc.uc_mcontext.gregs[REG_RSP]));
  EXPECT_EQ(d.stackAddress, d.registers[plat::kRsp]);
  ASSERT_FALSE(d.frames.empty());
  // The frame list starts with the interrupted instruction itself, before any return address.
  EXPECT_EQ(d.frames[0], d.registers[plat::kRip]);
#endif
  EXPECT_GT(d.stack.size(), 0u);
  EXPECT_LE(d.stack.size(), plat::kCrashDumpMaxStackBytes);
  // The environment at the top of the stack, which can hold secrets, is left
  // out; a variable set for this test lies there.
  ASSERT_NE(environ[0], nullptr);
  for (char** e = environ; *e; ++e) EXPECT_EQ(d.stack.find(*e), std::string::npos) << *e;
  struct stat st {};
  ASSERT_EQ(stat("here.dmp", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // This program and the platform library, each with the build id of its
  // file: the symbols of both are used.
  std::unique_ptr<plat::Symbolizer> symbols = plat::Symbolizer::ForModules(d.modules);
  ASSERT_TRUE(symbols);
  // One address from the platform code and one from the C library. Both have to fall into a listed
  // module that has a build id and whose symbols load.
  for (uint64_t pc : {static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&plat::WriteCrashDump)),
                      static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&getcontext))}) {
    const plat::CrashDumpModule* m = d.ModuleAt(pc);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->buildId.empty()) << m->path;
    EXPECT_EQ(symbols->Lookup(pc).state, plat::ModuleState::Loaded) << m->path;
  }
  // Looks for a part of the name, so a result that also carries the namespace or the parameters
  // still matches.
  EXPECT_NE(symbols->Lookup(reinterpret_cast<uintptr_t>(&plat::WriteCrashDump)).function.find("WriteCrashDump"),
            std::string::npos);
}

TEST(CrashDumpWriter, AFolderThatDoesNotExistIsError3) {
  gwtest::TempDir dir;
  // Starts at 0, the value of success, so a call that failed without setting the error would be
  // noticed. The folder must not be created on the way either.
  LONG error = 0;
  EXPECT_EQ(plat::CreateDumpFile("missing/x.dmp", &error), -1);
  EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(dir.Exists("missing/x.dmp"));
}

// ---- the fatal-signal handler, in death-test children ----

void Report(const plat::FatalSignal& f) {
  char buf[256];
  plat::SafeText t(buf, sizeof buf);
  t.Add("filter: signal ").AddInt(f.signal).Add(" code ").AddHex(f.record.ExceptionCode);
  t.Add(" write ").AddInt(static_cast<long long>(f.record.ExceptionInformation[0]));
  t.Add(" at ").AddHex(f.record.ExceptionInformation[1]).Add(" context ").Add(f.context ? "yes" : "no").Add("\n");
  plat::WriteAll(2, t.c_str(), t.size());
}
int ReportAndEnd(const plat::FatalSignal& f) {
  Report(f);
  return EXCEPTION_EXECUTE_HANDLER;
}
int ReportAndPass(const plat::FatalSignal& f) {
  Report(f);
  return EXCEPTION_CONTINUE_SEARCH;
}

// The pointer itself is volatile, not the int it points to: the compiler has to load it at run
// time and cannot see that the write goes to null.
int* volatile g_Null = nullptr;
volatile int g_Zero = 0;
volatile int g_Quotient = 0;  // keeps the division from being dropped as unused
// Read anew in each call, so the compiler cannot treat the recursion as endless and drop or
// rewrite it.
volatile bool g_Forever = true;

// Kept out of line and free of sanitizer checks, so that the plain store faults and the signal
// reaches the installed handler rather than a sanitizer's own report.
__attribute__((noinline, no_sanitize("address", "undefined"))) void NullWrite() { *g_Null = 1; }
__attribute__((noinline, no_sanitize("address", "undefined"))) int DivideByZero() {
  g_Quotient = 7 / g_Zero;
  return g_Quotient;
}
// Uses up the stack with at least 512 bytes a call, so 8 MiB are gone in fewer than 16384 calls.
// Reading pad after the inner call returns keeps the call from becoming a tail call, which would
// reuse one frame forever.
__attribute__((noinline, no_sanitize("address", "undefined"))) int Recurse(int depth) {
  volatile char pad[512];
  pad[0] = static_cast<char>(depth);
  if (g_Forever) return Recurse(depth + 1) + pad[0];
  return 0;
}

// Faults while the first signal is still being handled, so the return is not reached.
int FaultInFilter(const plat::FatalSignal&) {
  NullWrite();
  return EXCEPTION_EXECUTE_HANDLER;
}

TEST(FatalSignalsDeathTest, AResultOf1EndsTheProcessAtOnce) {
  // The statement runs in a child process, so neither the installed handler nor the fault touches
  // the test program. The child exits normally with 128 + 11 = 139, and information slot 0 is 1
  // for a write, slot 1 the address.
  EXPECT_EXIT(
      {
        plat::InstallFatalSignalHandler(ReportAndEnd);
        NullWrite();
      },
      testing::ExitedWithCode(128 + SIGSEGV), "filter: signal 11 code 0xC0000005 write 1 at 0x0 context yes");
  EXPECT_EXIT(
      {
        plat::InstallFatalSignalHandler(ReportAndEnd);
        DivideByZero();
      },
      testing::ExitedWithCode(128 + SIGFPE), "filter: signal 8 code 0xC0000094");
}

TEST(FatalSignalsDeathTest, AResultOf0LeavesTheSignalItsDefaultAction) {
  EXPECT_EXIT(
      {
        plat::InstallFatalSignalHandler(ReportAndPass);
        NullWrite();
      },
      testing::KilledBySignal(SIGSEGV), "filter: signal 11");
  // A raised signal does not come back by running the faulting instruction again, as the null
  // write does, so this checks that the default action follows here too.
  EXPECT_EXIT(
      {
        plat::InstallFatalSignalHandler(ReportAndPass);
        raise(SIGTRAP);
      },
      testing::KilledBySignal(SIGTRAP), "filter: signal 5");
  // abort ends the process with SIGABRT even if a handler returns, so the line from the filter is
  // what shows that it was called. The signal has no exception code of its own and reports 0.
  EXPECT_EXIT(
      {
        plat::InstallFatalSignalHandler(ReportAndPass);
        abort();
      },
      testing::KilledBySignal(SIGABRT), "filter: signal 6 code 0x0");
}

TEST(FatalSignalsDeathTest, AStackOverflowReachesTheFilter) {
  // With the thread's stack used up, a handler can run only on a stack of its own. Without one the
  // kernel would kill the child with SIGSEGV, and there would be neither the filter's line nor
  // exit code 139.
  EXPECT_EXIT(
      {
        plat::InstallFatalSignalHandler(ReportAndEnd);
        Recurse(0);
      },
      testing::ExitedWithCode(128 + SIGSEGV), "filter: signal 11 code 0xC0000005");
}

TEST(FatalSignalsDeathTest, AFaultInsideTheFilterTakesTheDefaultAction) {
  // The two signals differ on purpose: the division raises SIGFPE and the filter's null write
  // SIGSEGV. Death by SIGSEGV therefore shows that the second fault ended the child, without the
  // filter being entered in a loop.
  EXPECT_EXIT(
      {
        plat::InstallFatalSignalHandler(FaultInFilter);
        DivideByZero();
      },
      testing::KilledBySignal(SIGSEGV), "");
}

}  // namespace
