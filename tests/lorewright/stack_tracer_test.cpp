// Stack capture, rendering and sync dumps, and the random draws that report to
// a registered trace server.
#include <string>

#include "lorewright/utils/random.h"
#include "lorewright/utils/stack_tracer.h"
#include "tests/lorewright/support/lw_test.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace lw;

class StackTracer : public lwtest::LwTest {};

// Inlining would merge this frame into the test body, and the name CaptureHere that the test looks
// for in the rendered text could be lost.
__attribute__((noinline)) void CaptureHere(qStackTracer& t) {
  t.CaptureStack();
  asm volatile("");  // keeps the call from becoming a tail call
}

TEST_F(StackTracer, KeepsTheNewestStacksAndRendersFramesWithSourceLines) {
  qStackTracer t;
  CaptureHere(t);
  CaptureHere(t);
  EXPECT_EQ(t.GetCount(), 1);  // the limit starts at 1
  // A limit of 0 does not empty the tracer or stop it: the next capture joins the stack already
  // held, which makes two.
  t.SetMaxStacks(0);
  CaptureHere(t);
  t.AddUserData(7);
  EXPECT_EQ(t.GetCount(), 2);
  EXPECT_FALSE(t.GetStack(1).m_aAddresses.empty());
  const std::vector<int>* user = nullptr;
  // Index 1 is the stack captured last, and the value 7 added after that capture is expected with
  // it.
  const char* text = t.PrintStack(1, &user);
  ASSERT_NE(text, nullptr);
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(*user, std::vector<int>{7});
  std::string s = text;
  EXPECT_NE(s.find("stack_tracer_test.cpp ("), std::string::npos) << s;
  EXPECT_NE(s.find("CaptureHere"), std::string::npos) << s;
  // Searching backwards from position 0 can only match at the start, so this checks that the text
  // begins with four spaces.
  EXPECT_EQ(s.rfind("    ", 0), 0u);
  EXPECT_EQ(t.PrintStack(2), nullptr);
  qStackTracer empty;
  // User data belongs to a captured stack, so adding it to a tracer that holds none is reported.
  empty.AddUserData(1);
  EXPECT_EQ(CountReports("!m_Data.empty()"), 1);
}

TEST_F(StackTracer, DumpWritesOnlyTracersThatHoldStacks) {
  gwtest::TempDir dir;
  qStackTraceSrv srv;
  srv.SetCount(2);
  EXPECT_EQ(srv.GetTracer(2), nullptr);
  EXPECT_EQ(CountReports("_iNum >= 0 && _iNum < m_Tracers.size()"), 1);
  srv.DumpAll();
  EXPECT_FALSE(dir.Exists("1.log"));
  EXPECT_FALSE(dir.Exists("2.log"));
  srv.SetMaxStacks(1, 3);
  srv.CaptureStack(1);
  srv.AddUserData(1, 5);
  srv.AddUserData(1, -2);
  // The file number is the tracer index plus one, so tracer 1 writes 2.log.
  srv.DumpToFile(1);
  ASSERT_TRUE(dir.Exists("2.log"));
  std::string dump = dir.Read("2.log");
  EXPECT_EQ(dump.rfind("Last 1 function calls before SyncroError\r\n\r\n\r\n---User-data was:  5 -2\r\n", 0), 0u)
      << dump;
  EXPECT_NE(dump.find("---end of file\r\n"), std::string::npos);
  EXPECT_FALSE(dir.Exists("1.log"));
}

TEST_F(StackTracer, DrawsAndAssertionsReportToARegisteredServer) {
  qStackTraceSrv srv;
  srv.SetCount(1);
  srv.SetMaxStacks(0, 0);
  g_pStackTraceSrv = &srv;
  SrandCrt(1);
  int r = RandomCrt(99);
  AssertFailed(LT_WARN, "probe", "x.cpp", 1);  // captures into a temporary tracer only
  // The global must be cleared while srv still lives, and before the ASSERT lines, which can leave
  // the test early.
  g_pStackTraceSrv = nullptr;
  qStackTracerIface* t = srv.GetTracer(0);
  // Seeding adds no stack and neither does the failed assertion, so the one stack held comes from
  // the draw.
  ASSERT_EQ(t->GetCount(), 1);
  const std::vector<int>* user = nullptr;
  t->PrintStack(0, &user);
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(*user, (std::vector<int>{0, r}));  // the game clock, then the value
  EXPECT_EQ(r, 41);
}

}  // namespace
