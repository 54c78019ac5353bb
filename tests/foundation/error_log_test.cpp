/*
 * Checks the run log under a fixed local time and in a temporary folder, so that file names and
 * line heads can be compared exactly. The constructor sets LogFileName, and the tests write lines
 * and read the file back through that name, often without its banner line. Deleting a dated log
 * files it as "error.log", so its dated file has to be read before then. Hooks catch message boxes
 * and the fatal exit, which lets a test go on after a call that would otherwise end the process.
 */
#include "engine/foundation/error_log.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/game_clock.h"
#include "platform/base/clock.h"
#include "platform/base/hooks.h"
#include "platform/base/paths.h"
#include "tests/support/temp_dir.h"

namespace {

// The day is always 5 March 2007, so At(9, 7, 2) gives the file name "error2007-03-05
// 09h07m02.log".
plat::LocalDateTime At(int h, int m, int s) {
  plat::LocalDateTime t;
  t.year = 2007;
  t.month = 3;
  t.day = 5;
  t.hour = h;
  t.minute = m;
  t.second = s;
  return t;
}

class ErrorLogTest : public ::testing::Test {
 protected:
  // The time is fixed before a test opens a log, because the constructor puts it into the name and
  // the banner. The game clock is part of each error line and so starts from 0.
  void SetUp() override {
    time = At(9, 7, 2);
    plat::SetFixedLocalTime(&time);
    GameClock = 0;
  }
  void TearDown() override {
    plat::SetFixedLocalTime(nullptr);
    // A test may have pointed the global at a log on its own stack, which is gone by now.
    ErrorLog = nullptr;
    GameClock = 0;
  }
  // The log is often still open here, so the tests also require each line to reach the file as
  // soon as it is logged.
  std::string Log() { return dir.Read(LogFileName.c_str()); }
  // The log's lines after the banner.
  std::string Body() {
    std::string all = Log();
    // The banner ends at the first CR LF, and the 2 skips that pair. A file without a line end
    // gives an empty body.
    size_t end = all.find("\r\n");
    return end == std::string::npos ? std::string() : all.substr(end + 2);
  }

  plat::LocalDateTime time;
  gwtest::TempDir dir;
};

TEST_F(ErrorLogTest, DatedRunLogIsFiledAsErrorLogAtTheEnd) {
  // The folder is made as "Logs" while the log calls it "logs", so the name must be found in
  // either case.
  plat::CreateDirectory("Logs");
  dir.Write("Logs/error.log", "previous run");
  auto* log = new MYERROR(1);
  EXPECT_EQ(LogFileName, "logs\\error2007-03-05 09h07m02.log");
  EXPECT_EQ(GetLogFileName(), LogFileName);
  EXPECT_TRUE(log->IsOpen());
  log->Log("a line");
  std::string text = dir.Read("Logs/error2007-03-05 09h07m02.log");
  // The banner is checked up to the opening bracket and again from the closing one; what stands
  // between them is left open.
  std::string banner = "----< 2007-03-05 09:07:02 >----< " + plat::ModulePath() + " (";
  EXPECT_EQ(text.substr(0, banner.size()), banner);
  EXPECT_NE(text.find(") >----\r\na line\r\n"), std::string::npos);
  delete log;
  EXPECT_FALSE(dir.Exists("Logs/error2007-03-05 09h07m02.log"));
  // The older "previous run" is gone: the finished log replaces the file and is not added to it.
  EXPECT_EQ(dir.Read("Logs/error.log"), text);
}

TEST_F(ErrorLogTest, WithoutALogsFolderTheLogStaysInTheWorkingDirectory) {
  auto* log = new MYERROR(1);
  EXPECT_EQ(LogFileName, "error2007-03-05 09h07m02.log");
  EXPECT_TRUE(dir.Exists("error2007-03-05 09h07m02.log"));
  delete log;
  EXPECT_FALSE(dir.Exists("error2007-03-05 09h07m02.log"));
  EXPECT_TRUE(dir.Exists("error.log"));
}

TEST_F(ErrorLogTest, UndatedLogAppendsAndStays) {
  plat::CreateDirectory("logs");
  dir.Write("logs/error.log", "earlier\r\n");
  // With 0 the log has no date in its name and is not renamed at the end.
  auto* log = new MYERROR(0);
  EXPECT_EQ(LogFileName, "logs\\error.log");
  log->Log("later");
  delete log;
  std::string text = dir.Read("logs/error.log");
  // "earlier" and its CR LF make 9 characters, and "later" with its own makes 7. The new log's
  // banner lies between them, so only the two ends are compared.
  EXPECT_EQ(text.substr(0, 9), "earlier\r\n");
  EXPECT_EQ(text.substr(text.size() - 7), "later\r\n");
}

TEST_F(ErrorLogTest, AnotherFolderAndDeleteAtExit) {
  plat::CreateDirectory("run");
  // The last argument makes the log remove its file at the end, so no "error.log" appears either.
  auto* log = new MYERROR(1, "run\\", true);
  EXPECT_EQ(LogFileName, "run\\error2007-03-05 09h07m02.log");
  EXPECT_TRUE(dir.Exists("run/error2007-03-05 09h07m02.log"));
  delete log;
  EXPECT_FALSE(dir.Exists("run/error2007-03-05 09h07m02.log"));
  EXPECT_FALSE(dir.Exists("run/error.log"));
}

// A log on a caller's file has no run log of its own: deleting it must not
// touch the last run's "error.log".
TEST_F(ErrorLogTest, LogOnACallersFileFilesNothing) {
  dir.Write("error.log", "last run");
  // Cleared so that a name left by an earlier log cannot be taken for this one's.
  LogFileName = "";
  FILE* f = std::fopen("mine.txt", "wb");
  auto* log = new MYERROR(f);
  log->Log("x");
  delete log;
  EXPECT_EQ(dir.Read("error.log"), "last run");
  // The file holds the one line and nothing else, so a log on a caller's file writes no banner.
  EXPECT_EQ(dir.Read("mine.txt"), "x\r\n");
}

// A status line stays in the file until the next line is written, which
// replaces it whole: the file's lines are always whole lines the program
// wrote, never a line with the rest of a longer one after it (the renderer's
// "backBuffer release 0" followed by "d3d release 0" left "ase 0"). A
// status line last in the file stays; an appended log keeps every line.
TEST_F(ErrorLogTest, TheNextLineReplacesAStatusLineWhole) {
  // Each row lists what is logged, in order, and the body the file should then have. In the row
  // with two status lines, neither the 16 characters of the first nor the "st" of the second may
  // remain once "x" is written.
  struct Case {
    const char* what;
    std::vector<std::pair<bool, std::string>> lines;  // (status?, text)
    std::string body;
  } cases[] = {
      {"a shorter line after a status line",
       {{false, "d3dDevice release 1"}, {true, "backBuffer release 0"}, {false, "d3d release 0"}},
       "d3dDevice release 1\r\nd3d release 0\r\n"},
      {"a longer line", {{true, "ab"}, {false, "a longer line"}}, "a longer line\r\n"},
      {"a line of the same length", {{true, "status"}, {false, "line 1"}}, "line 1\r\n"},
      {"status lines in a row", {{true, "STATUS-LINE-LONG"}, {true, "st"}, {false, "x"}, {false, "y"}},
       "x\r\ny\r\n"},
      {"a status line last", {{false, "a"}, {true, "STATUS-LINE-LONG"}}, "a\r\nSTATUS-LINE-LONG\r\n"},
      {"lines before and after", {{false, "one"}, {true, "a status line"}, {false, "two"}, {false, "three"}},
       "one\r\ntwo\r\nthree\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // The log lives for one case only. Its end renames the dated file, so the next case starts
      // with an empty one, and Body() has to be called before that.
      MYERROR log(1);
      for (const auto& [status, text] : c.lines) {
        if (status)
          log.LogStatus("%s", text.c_str());
        else
          log.Log("%s", text.c_str());
      }
      EXPECT_EQ(Body(), c.body);
    }
  }

  // The log of the cases ends, then a log that appends to it.
  MYERROR appended(0);
  appended.LogStatus("status %d", 1);
  appended.Log("next");
  const std::string all = Log();
  // The file also holds the last case's lines, so only its end is compared, from the new banner's
  // closing dashes on.
  const std::string tail = ">----\r\nstatus 1\r\nnext\r\n";
  ASSERT_GT(all.size(), tail.size());
  EXPECT_EQ(all.substr(all.size() - tail.size()), tail) << all;
}

// A held log makes no file until it is released: then the file holds every
// line logged so far, as a log opened at the start would (a status line
// held last is replaced by the next line), and takes the next lines. Discarded, it
// leaves no file, now or at its end; one never released is kept at its end,
// and so is one that a fatal stop ends.
TEST_F(ErrorLogTest, AHeldLogMakesItsFileOnlyWhenReleased) {
  plat::CreateDirectory("logs");
  dir.Write("logs/error.log", "the running copy's log");
  const std::string dated = "logs/error2007-03-05 09h07m02.log";
  {
    MYERROR log(1, MYERROR::HELD{});
    // The name is settled while the log is held, although no file exists under it yet.
    EXPECT_EQ(LogFileName, "logs\\error2007-03-05 09h07m02.log");
    EXPECT_TRUE(log.IsOpen());
    log.Log("first");
    log.LogStatus("STATUS-LINE-LONG");
    log.Log("second");
    log.LogStatus("STATUS-LINE-LONG");
    EXPECT_FALSE(dir.Exists(dated));
    // A status line is still waiting at this point. The release writes it out, and "ab" then has
    // to replace it in the file.
    log.Release();
    log.Log("ab");
    const std::string text = dir.Read(dated);
    EXPECT_EQ(text.substr(text.find("\r\n") + 2), "first\r\nsecond\r\nab\r\n");
  }
  EXPECT_FALSE(dir.Exists(dated));
  const std::string filed = dir.Read("logs/error.log");
  EXPECT_NE(filed.find("first\r\nsecond\r\nab\r\n"), std::string::npos) << filed;

  // The first log was filed over this text, so it is written again to show that a discarded log
  // leaves it alone.
  dir.Write("logs/error.log", "the running copy's log");
  {
    MYERROR log(1, MYERROR::HELD{});
    log.Log("a line");
    log.Discard();
    EXPECT_FALSE(log.IsOpen());
    // Logging after Discard is allowed and has no effect.
    log.Log("after");
  }
  EXPECT_FALSE(dir.Exists(dated));
  EXPECT_EQ(dir.Read("logs/error.log"), "the running copy's log");

  {
    MYERROR log(1, MYERROR::HELD{});
    // The log is neither released nor discarded, so its end has to make the file and then file it.
    log.Log("kept");
  }
  EXPECT_NE(dir.Read("logs/error.log").find("kept\r\n"), std::string::npos);

  // Turns the process exit into an exception, so the file can be read after the stop.
  gwtest::CatchFatalExit fatal;
  MYERROR log(1, MYERROR::HELD{});
  try {
    log.Fatal("stopped");
    // Reached only if Fatal returns, which it must not do.
    FAIL();
  } catch (const plat::FatalExitException& e) {
    EXPECT_EQ(e.code, 1);
  }
  const std::string text = dir.Read(dated);
  EXPECT_EQ(text.substr(text.find("\r\n") + 2), "stopped\r\n");
}

// Every call writes one line, ended by CR LF: control characters in what it
// writes (a script's text, a file name from a map) are shown escaped, so that
// no text can start a line of its own.
TEST_F(ErrorLogTest, LinesAreCutAndControlCharactersAreShownEscaped) {
  MYERROR log(1);
  // The text is cut to 4095 characters and CR LF follows, so the next line starts at 4097.
  log.Log("%s", std::string(5000, 'x').c_str());
  log.LogString("two\nlines");
  // CR, LF and tab get their short escapes and other control characters two hex digits, as in \x1B
  // and \x7F. The forged error line thus stays inside the quotes.
  log.Log("name '%s'", "a\r\n!!!ERROR forged\t\x1b[2J\x7f");
  log.Error("MAP", ERR_OPEN, "x\ny", 0);
  std::string body = Body();
  EXPECT_EQ(body.find("\r\n"), 4095u);
  EXPECT_EQ(body.substr(4097), "two\\nlines\r\n"
                               "name 'a\\r\\n!!!ERROR forged\\t\\x1B[2J\\x7F'\r\n"
                               "!!!ERROR 09:07:02/0!!!MAP: 0x0 Couldn't open 'x\\ny'\r\n");
}

TEST_F(ErrorLogTest, ErrorLineShape) {
  MYERROR log(1);
  // The log was opened at 09:07:02. The lines must show 12:00:01, so the time is taken at each
  // call and not kept from the start.
  time = At(12, 0, 1);
  plat::SetFixedLocalTime(&time);
  GameClock = 7000;
  log.Error("REGISTRY", ERR_SET, "int", 5);
  // The values after the code fill the tag's own format, here to "SPRITE [12](1,2,3)". The name is
  // put in as plain text, so its %s and %d stay as they are, and the code -1 appears as
  // 0xFFFFFFFF.
  log.Error("SPRITE [%i](%i,%i,%i)", ERR_INVALID, "name with %s and %d", -1, 12, 1, 2, 3);
  // Kinds run from 0 to 14, so 15 has no text and leaves only the head of the line.
  log.Error("TAG", 15, "x", 1);
  EXPECT_EQ(Body(),
            "!!!ERROR 12:00:01/7000!!!REGISTRY: 0x5 Couldn't set the int\r\n"
            "!!!ERROR 12:00:01/7000!!!SPRITE [12](1,2,3): 0xFFFFFFFF Invalid name with %s and %d\r\n"
            "!!!ERROR 12:00:01/7000!!!TAG: \r\n");
}

TEST_F(ErrorLogTest, EveryErrorKindHasItsText) {
  // The position in the table is the kind's number. The code 31 appears as 0x1F for some kinds and
  // in decimal for others, and the wording is compared letter for letter.
  const char* texts[] = {
      "0x1F Couldn't lock n", "0x1F Couldn't copy n", "31 There was not enough memory for n",
      "0x1F Couldn't create the n", "0x1F Invalid n", "0x1F Load n", "0x1F Save n", "0x1F Couldn't open 'n'",
      "0x1F Couldn't set the n", "0x1F Couldn't get the n", "31 n", "0x1F Section can't found (n)",
      "0x1F Unable initialize n", "31 Missing n", "31 Unknownn n",
  };
  MYERROR log(1);
  for (unsigned kind = 0; kind < 15; ++kind) log.Error("T", kind, "n", 31);
  std::string body = Body();
  size_t at = 0;
  for (unsigned kind = 0; kind < 15; ++kind) {
    std::string line = std::string("!!!ERROR 09:07:02/0!!!T: ") + texts[kind] + "\r\n";
    // The position moves on by each line's length, so a line too many or too few also shows up in
    // the kinds after it.
    EXPECT_EQ(body.substr(at, line.size()), line) << kind;
    at += line.size();
  }
}

TEST_F(ErrorLogTest, BoxLogsShowsAndKeepsItsOwner) {
  gwtest::MessageBoxRecorder boxes;
  int asked = 0;
  // A made-up handle: it is only handed on and compared.
  HWND front = reinterpret_cast<HWND>(0x1234);
  plat::SetForegroundWindowHandler([&] {
    ++asked;
    return front;
  });
  HWND seen = nullptr;
  // Setting a handler returns the one before it, here the recorder's. The new handler notes the
  // owner and passes the call on, so the boxes are still recorded.
  plat::MessageBoxHandler recorder = plat::SetMessageBoxHandler(nullptr);
  plat::SetMessageBoxHandler([&](HWND owner, std::string_view text, std::string_view caption, UINT type) {
    seen = owner;
    return recorder(owner, text, caption, type);
  });
  MYERROR log(1);
  EXPECT_EQ(log.Box("Can't load file %s", "gridwright.ini"), IDOK);
  EXPECT_EQ(log.Box("second"), IDOK);
  // The handlers refer to local variables of this test, so they are taken out before those go.
  plat::SetForegroundWindowHandler(nullptr);
  plat::SetMessageBoxHandler(recorder);
  // Two boxes but one question: the owner found for the first box is used again for the second.
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(seen, front);
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[0].text, "Can't load file gridwright.ini");
  EXPECT_EQ(boxes.boxes()[0].caption, "Error");
  EXPECT_EQ(boxes.boxes()[0].type, MB_OK);
  EXPECT_EQ(Body(), "Can't load file gridwright.ini\r\nsecond\r\n");
}

TEST_F(ErrorLogTest, FatalLogsClosesAndExits) {
  gwtest::CatchFatalExit fatal;
  MYERROR log(1);
  std::string name = LogFileName.c_str();
  try {
    log.Fatal("!!!ERROR!!!SCRIPT: Undefined function %s()", "main");
    FAIL();
  } catch (const plat::FatalExitException& e) {
    EXPECT_EQ(e.code, 1);
  }
  // Fatal closes the file before it exits, so a caught stop leaves a log that takes no more lines.
  EXPECT_FALSE(log.IsOpen());
  EXPECT_EQ(Body(), "!!!ERROR!!!SCRIPT: Undefined function main()\r\n");
  log.Log("after");  // no file any more: nothing is written
  EXPECT_EQ(Body(), "!!!ERROR!!!SCRIPT: Undefined function main()\r\n");
}

TEST_F(ErrorLogTest, FatalBoxShowsTheTextAndExits) {
  gwtest::CatchFatalExit fatal;
  gwtest::MessageBoxRecorder boxes;
  MYERROR log(1);
  // The box must not hold up the exit: the text is logged and shown, and then the process stops.
  EXPECT_THROW(log.FatalBox("bad %d", 7), plat::FatalExitException);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "bad 7");
  EXPECT_EQ(Body(), "bad 7\r\n");
}

TEST_F(ErrorLogTest, FatalEndsTheProcessWithCodeOne) {
  // No hook catches the exit here. The block runs in a child process that really ends, and the
  // parent checks its exit code and the file it left behind.
  EXPECT_EXIT(
      {
        MYERROR log(1);
        log.Fatal("end");
      },
      ::testing::ExitedWithCode(1), "");
  // The process died without its destructor: the run log keeps its dated name.
  EXPECT_TRUE(dir.Exists("error2007-03-05 09h07m02.log"));
  EXPECT_FALSE(dir.Exists("error.log"));
}

TEST_F(ErrorLogTest, FatalStopWithoutALog) {
  gwtest::CatchFatalExit fatal;
  ErrorLog = nullptr;
  // Without a log there is nowhere to write, but the stop must happen all the same.
  EXPECT_THROW(FatalStop("no log %d", 1), plat::FatalExitException);
  MYERROR log(1);
  ErrorLog = &log;
  EXPECT_THROW(FatalStop("with log %d", 2), plat::FatalExitException);
  EXPECT_EQ(Body(), "with log 2\r\n");
}

TEST_F(ErrorLogTest, ExceptionLines) {
  // Each row gives an exception code and its line. All share the address 0x401000, which is only
  // printed and never read.
  struct Case {
    DWORD code;
    const char* line;  // empty: no line
  } cases[] = {
      {EXCEPTION_IN_PAGE_ERROR, "!!!ERROR EXCEPTION 0x401000!!!: EXCEPTION_IN_PAGE_ERROR"},
      {EXCEPTION_ILLEGAL_INSTRUCTION, "!!!ERROR EXCEPTION 0x401000!!!: EXCEPTION_ILLEGAL_INSTRUCTION"},
      {EXCEPTION_NONCONTINUABLE_EXCEPTION, "!!!ERROR EXCEPTION 0x401000!!!: EXCEPTION_NONCONTINUABLE_EXCEPTION"},
      {EXCEPTION_INVALID_DISPOSITION, "!!!ERROR EXCEPTION 0x401000!!!: EXCEPTION_INVALID_DISPOSITION"},
      {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "!!!ERROR EXCEPTION 0x401000!!!: EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
      {EXCEPTION_FLT_DENORMAL_OPERAND, "!!!ERROR EXCEPTION 0x401000!!!: EXCEPTION_FLT_DENORMAL_OPERAND"},
      {EXCEPTION_FLT_DIVIDE_BY_ZERO, "!!!ERROR EXCEPTION 0x401000!!!:FLT divide by zero"},
      {EXCEPTION_FLT_INEXACT_RESULT, "!!!ERROR EXCEPTION 0x401000!!!: EXCEPTION_FLT_INEXACT_RESULT"},
      {EXCEPTION_FLT_INVALID_OPERATION, "!!!ERROR EXCEPTION 0x401000!!!: EXCEPTION_FLT_INVALID_OPERATION"},
      {EXCEPTION_FLT_OVERFLOW, "!!!ERROR EXCEPTION 0x401000!!!: EXCEPTION_FLT_OVERFLOW"},
      {EXCEPTION_FLT_STACK_CHECK, "!!!ERROR EXCEPTION 0x401000!!!: EXCEPTION_FLT_STACK_CHECK"},
      {EXCEPTION_FLT_UNDERFLOW, "!!!ERROR EXCEPTION 0x401000!!!: EXCEPTION_FLT_UNDERFLOW"},
      {EXCEPTION_INT_DIVIDE_BY_ZERO, "!!!ERROR EXCEPTION 0x401000!!!:INT divide by zero"},
      {EXCEPTION_INT_OVERFLOW, "!!!ERROR EXCEPTION 0x401000!!!: EXCEPTION_INT_OVERFLOW"},
      {EXCEPTION_PRIV_INSTRUCTION, "!!!ERROR EXCEPTION 0x401000!!!: EXCEPTION_PRIV_INSTRUCTION"},
      {EXCEPTION_STACK_OVERFLOW, "!!!ERROR EXCEPTION 0x401000!!!: EXCEPTION_STACK_OVERFLOW"},
      {EXCEPTION_DATATYPE_MISALIGNMENT, "!!!ERROR EXCEPTION 0x401000!!!: EXCEPTION_DATATYPE_MISALIGNMENT"},
      {EXCEPTION_BREAKPOINT, "!!!ERROR EXCEPTION 0x401000!!!: EXCEPTION_BREAKPOINT"},
      {EXCEPTION_SINGLE_STEP, "!!!ERROR EXCEPTION 0x401000!!!: EXCEPTION_SINGLE_STEP"},
      {0xE06D7363u, ""},
  };
  MYERROR log(1);
  std::string expected;
  for (const Case& c : cases) {
    EXCEPTION_RECORD r;
    r.ExceptionCode = c.code;
    r.ExceptionAddress = reinterpret_cast<void*>(0x401000);
    // The answer is the same for a code that has no line, so the caller cannot tell from it
    // whether anything was logged.
    EXPECT_EQ(log.LogException(r), EXCEPTION_EXECUTE_HANDLER);
    if (*c.line) expected += std::string(c.line) + "\r\n";
  }
  // An access violation has a line of its own, with the time in it. The first information value
  // tells a read (0) from a write (1), and the second is the address that was touched. The first
  // call leaves the kind at its default, which must count as a read.
  EXCEPTION_RECORD av;
  av.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
  av.ExceptionAddress = reinterpret_cast<void*>(0x401000);
  av.ExceptionInformation[1] = 0x10;
  log.LogException(av);
  av.ExceptionInformation[0] = 1;
  log.LogException(av);
  expected += "!!!ERROR EXCEPTION 09:07:02 0x401000!!!: Access violation read from 0x10\r\n";
  expected += "!!!ERROR EXCEPTION 09:07:02 0x401000!!!: Access violation write to 0x10\r\n";
  EXPECT_EQ(Body(), expected);
}

}  // namespace
