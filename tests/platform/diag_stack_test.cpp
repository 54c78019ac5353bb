// Stack capture and symbol lookup in this process.
#include <gtest/gtest.h>

#include <string>

#include "platform/diag/stack_walk.h"
#include "platform/diag/symbols.h"

namespace {

// Captures the return addresses of three nested calls and resolves them to functions, files, lines
// and modules, then looks up addresses in a shared library and in a made-up module list. The
// nested functions fill one Capture and store their own call lines in g_CallLines, which gives the
// test its expected lines. DiagLevelOne therefore has to run before those lines are read.
struct Capture {
  uintptr_t frames[16] = {};
  int n = 0;
  uintptr_t skipped[2] = {};
  int skippedCount = 0;
};

// Index 0 is the outermost call and 2 the innermost. Captured frames come innermost first, so the
// test reads this array backwards.
int g_CallLines[3];

__attribute__((noinline)) void DiagLevelThree(Capture& c) {
  // The call and the __LINE__ store share a source line on purpose: the stored number must be the
  // line of the call. Splitting them would make the expected line wrong.
  c.n = plat::CaptureStack(c.frames, 16, 0); g_CallLines[2] = __LINE__;
  c.skippedCount = plat::CaptureStack(c.skipped, 2, 1);
  asm volatile("");  // no tail call
}

__attribute__((noinline)) void DiagLevelTwo(Capture& c) {
  DiagLevelThree(c); g_CallLines[1] = __LINE__;
  asm volatile("");
}

__attribute__((noinline)) void DiagLevelOne(Capture& c) {
  DiagLevelTwo(c); g_CallLines[0] = __LINE__;
  asm volatile("");
}

TEST(DiagStack, ThreeCallsResolveToTheirNamesAndLinesInOrder) {
  Capture c;
  DiagLevelOne(c);
  // Three levels and the test body make four frames, and frames[3] is read below.
  ASSERT_GE(c.n, 4);
  std::unique_ptr<plat::Symbolizer> symbols = plat::Symbolizer::ForProcess();
  ASSERT_TRUE(symbols);
  const char* names[] = {"DiagLevelThree", "DiagLevelTwo", "DiagLevelOne"};
  int lines[] = {g_CallLines[2], g_CallLines[1], g_CallLines[0]};
  for (int i = 0; i < 3; ++i) {
    // A return address points past its call and may already belong to a later line, so frames go
    // through LookupReturnAddress, not Lookup.
    plat::SymbolInfo info = symbols->LookupReturnAddress(c.frames[i]);
    EXPECT_EQ(info.state, plat::ModuleState::Loaded);
    EXPECT_NE(info.function.find(names[i]), std::string::npos) << i << ": " << info.function;
    EXPECT_NE(info.file.find("diag_stack_test.cpp"), std::string::npos) << info.file;
    EXPECT_EQ(info.line, lines[i]) << names[i];
    EXPECT_NE(info.module.find("test_platform_diag"), std::string::npos) << info.module;
  }
  // The next frame is this test.
  EXPECT_NE(symbols->LookupReturnAddress(c.frames[3]).function.find("ThreeCallsResolve"), std::string::npos);
  // Skip drops the inner frames, limit cuts the outer ones.
  ASSERT_EQ(c.skippedCount, 2);
  EXPECT_EQ(c.skipped[0], c.frames[1]);
  EXPECT_EQ(c.skipped[1], c.frames[2]);
}

TEST(DiagStack, CaptureWithoutRoomGivesNothing) {
  uintptr_t out[1];
  EXPECT_EQ(plat::CaptureStack(out, 0, 0), 0);
  EXPECT_EQ(plat::CaptureStack(nullptr, 4, 0), 0);
}

TEST(DiagSymbols, ModuleOffsetAndDemangledNameInTheSharedLibrary) {
  std::unique_ptr<plat::Symbolizer> symbols = plat::Symbolizer::ForProcess();
  ASSERT_TRUE(symbols);
  uint64_t pc = reinterpret_cast<uintptr_t>(&plat::CaptureStack);
  plat::SymbolInfo info = symbols->Lookup(pc);
  EXPECT_NE(info.module.find("libgwplatform.so"), std::string::npos) << info.module;
  EXPECT_EQ(info.function, "plat::CaptureStack(unsigned long*, int, int)");
  EXPECT_GT(info.offset, 0u);
  EXPECT_LT(info.offset, pc);
  // The same address one byte on lies in the same module, one byte further.
  EXPECT_EQ(symbols->Lookup(pc + 1).offset, info.offset + 1);
  EXPECT_EQ(symbols->Lookup(0).state, plat::ModuleState::None);
}

TEST(DiagSymbols, NamesAreDemangledAndCut) {
  EXPECT_EQ(plat::DemangledName("_ZN4plat12CaptureStackEPmii"), "plat::CaptureStack(unsigned long*, int, int)");
  EXPECT_EQ(plat::DemangledName("main"), "main");
  EXPECT_EQ(plat::DemangledName(nullptr), "");
  // The mangled name of a function with 300 letters and no arguments. Demangled in full it would
  // have 302 characters with its parentheses; the cut leaves the first 256.
  std::string longName = "_Z300" + std::string(300, 'a') + "v";
  std::string d = plat::DemangledName(longName.c_str());
  EXPECT_EQ(d.size(), plat::kMaxSymbolName);
  EXPECT_EQ(d, std::string(256, 'a'));
}

TEST(DiagSymbols, ADumpModuleIsUsedOnlyWhenItsFileHasTheRecordedBuildId) {
  plat::CrashDumpModule self;
  self.path = "/proc/self/exe";
  self.base = 0x10000000;
  self.size = 0x100000;
  self.buildId = std::string(20, '\x5a');  // not this program's build id
  plat::CrashDumpModule gone;
  gone.path = "/nonexistent/libgone.so";
  gone.base = 0x20000000;
  gone.size = 0x1000;
  std::unique_ptr<plat::Symbolizer> symbols = plat::Symbolizer::ForModules({self, gone});
  ASSERT_TRUE(symbols);
  // This address lies 0x100 past the first module's base. With a differing build id the module and
  // offset are still reported, but the function stays empty.
  plat::SymbolInfo differs = symbols->Lookup(0x10000100);
  EXPECT_EQ(differs.state, plat::ModuleState::BuildIdDiffers);
  EXPECT_EQ(differs.module, "/proc/self/exe");
  EXPECT_EQ(differs.offset, 0x100u);
  EXPECT_TRUE(differs.function.empty());
  plat::SymbolInfo missing = symbols->Lookup(0x20000010);
  EXPECT_EQ(missing.state, plat::ModuleState::Missing);
  EXPECT_EQ(missing.offset, 0x10u);
  EXPECT_EQ(symbols->Lookup(0x30000000).state, plat::ModuleState::None);
}

}  // namespace
