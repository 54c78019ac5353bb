// The real program, headless, on a copy of the demo tree that brings hostile
// data along (a downloaded map may bring any file): load lists that include
// themselves or are huge, files the file gate refuses, and an editor script
// that uses each bound of a script many times over. The program starts in
// bounded time, names every refusal once in its error log, and the editor
// keeps running with its map.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "editor/map_edit.h"
#include "engine/foundation/error_log.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "platform/win/headless/headless.h"
#include "platform/win/window.h"
#include "tests/program/startup_fixture.h"
#include "tests/support/temp_dir.h"

namespace programtest::start_bounds {
namespace {

namespace fs = std::filesystem;

// What a start of the demo tree may take here before it counts as one that
// never finishes.
constexpr unsigned kStartSeconds = 120;

int g_tick = 0;

// Starts, lets a few frames pass and closes.
void CloseSoon(HWND, UINT, UINT_PTR, DWORD) {
  ++g_tick;
  auto* edit = dynamic_cast<MAP_EDIT*>(GlobalMap.Get());
  if (!edit || !edit->GetWindow()) return;
  if (g_tick == 2) plat::headless::SwitchApp(true);
  if (g_tick == 5) plat::PostMessage(edit->GetWindow(), WM_CLOSE, 0, 0);
}

// The program in a child that is ended when it takes longer than the time:
// its exit code, or -1 when it was ended.
int RunProgramWithin(const std::string& tree, TIMERPROC tick, unsigned seconds) {
  g_tick = 0;
  const pid_t pid = fork();
  if (pid < 0) return -2;
  if (pid == 0) {
    alarm(seconds);
    _exit(programtest::RunProgramHere(tree, tick));
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int CountOf(const std::string& log, const std::string& text) {
  int n = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

bool Contains(const std::string& log, const std::string& text) { return log.find(text) != std::string::npos; }

class StartBoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_ = programtest::CopyDemoTree(dir_);
    ASSERT_FALSE(tree_.empty());
  }
  std::string Log() const { return dir_.Read("demo/logs/error.log"); }
  void Append(const std::string& file, const std::string& text) const {
    dir_.Write("demo/" + file, dir_.Read("demo/" + file) + text);
  }

  gwtest::TempDir dir_;
  std::string tree_;
};

// Four lines that include the list itself, and two lists that include each
// other: each cycle refused at once with one line naming it; the start goes
// on with what the lists say outside the cycles.
TEST_F(StartBoundsTest, LoadListsThatIncludeThemselvesAreRefusedAtOnce) {
  Append("objects_load_list.txt",
         "<objects_load_list.txt>\n<objects_load_list.txt>\n<objects_load_list.txt>\n<objects_load_list.txt>\n"
         "<lists\\a.txt>\n");
  dir_.Write("demo/lists/a.txt", "<lists\\b.txt>\n");
  dir_.Write("demo/lists/b.txt", "<lists\\a.txt>\n+100\n");
  ASSERT_EQ(RunProgramWithin(tree_, CloseSoon, kStartSeconds), 0) << "the start did not finish";
  const std::string log = Log();
  EXPECT_TRUE(Contains(log, "sizeof(SPRITE) = 104")) << log.substr(0, 3000);
  EXPECT_EQ(CountOf(log, "load list objects_load_list.txt > objects_load_list.txt: it includes a list that is "
                         "being read"),
            1)
      << log.substr(0, 3000);
  EXPECT_EQ(CountOf(log, "load list lists\\a.txt > lists\\b.txt > lists\\a.txt: it includes"), 1)
      << log.substr(0, 3000);
  EXPECT_EQ(CountOf(log, "nested too deep"), 0);
  // The demo's types load as the list says (the map's sprites are there).
  EXPECT_FALSE(Contains(log, "Couldn't open 'maps\\demo.map'"));
}

// A load list of 8 GB (sparse): refused with one line before it is read.
TEST_F(StartBoundsTest, AHugeLoadListIsRefusedWithOneLine) {
  const int fd = open((tree_ + "/objects_load_list.txt").c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 8ll << 30), 0);
  close(fd);
  ASSERT_EQ(RunProgramWithin(tree_, CloseSoon, kStartSeconds), 0) << "the start did not finish";
  const std::string log = Log();
  EXPECT_TRUE(Contains(log, "sizeof(SPRITE) = 104")) << log.substr(0, 3000);
  EXPECT_EQ(CountOf(log, "load list objects_load_list.txt of 8589934592 bytes, more than the 1048576 a list may "
                         "have; not read"),
            1)
      << log.substr(0, 3000);
}

// The file gate's refusals reach the error log, each once, with the file's
// name and the reason: a key-binding file that is a FIFO, and a map script
// that is a link to a file outside the tree.
TEST_F(StartBoundsTest, TheFileGatesRefusalsAreInTheErrorLogOnce) {
  gwtest::TempDir outside;
  outside.Write("elsewhere.lgc", "main() { }");
  fs::remove(tree_ + "/input.cfg");
  ASSERT_EQ(mkfifo((tree_ + "/input.cfg").c_str(), 0600), 0);
  fs::remove(tree_ + "/maps/demo.lgc");
  ASSERT_EQ(symlink((outside.path() + "/elsewhere.lgc").c_str(), (tree_ + "/maps/demo.lgc").c_str()), 0);
  ASSERT_EQ(RunProgramWithin(tree_, CloseSoon, kStartSeconds), 0) << "the start did not finish";
  const std::string log = Log();
  EXPECT_TRUE(Contains(log, "sizeof(SPRITE) = 104")) << log.substr(0, 3000);
  EXPECT_EQ(CountOf(log, "input.cfg: not a regular file; it is not read"), 1) << log.substr(0, 3000);
  EXPECT_EQ(CountOf(log, "maps/demo.lgc: leads outside the data folder"), 1) << log.substr(0, 3000);
}

// The editor's script, run after each map the editor loads, does one thing
// a hostile script does per map: texts that fill the memory, joins that take
// long, writes that fill the disk, sprites without end. Each is stopped or
// refused by its bound with its line in the log, and after each the editor
// runs on with the map it loaded.
constexpr char kHostileDefaultScript[] = R"(extern Log(string t) 171;
extern GetMapName() 126;
extern LeftOf(string t, string s) 225;
extern IntToStr(int n) 216;
extern OpenWrite(string f) 204;
extern WriteLine(int h, string t) 200;
extern CloseFile(int h) 203;
extern CreateSprite(int v, int x, int y, int z, int d, int p) 65;
string a[200], t, u;
Is(string name) { string m = GetMapName(); return LeftOf(m, name) != m; }
main()
{
  int i, h;
  Log("default.lgc: the editor loaded " + GetMapName());
  t = "0123456789abcdef";
  if (Is("f1.map")) { for (i = 0; i < 16; i++) t = t + t; for (i = 0; i < 200; i++) a[i] = t + IntToStr(i); }
  if (Is("f2.map")) { for (i = 0; i < 17; i++) t = t + t; while (1) { u = t + t; } }
  if (Is("f3.map")) { for (i = 0; i < 12; i++) t = t + t; h = OpenWrite("maps\\out.txt");
    for (i = 0; i < 100; i++) WriteLine(h, t); CloseFile(h); }
  if (Is("f4.map")) { for (i = 0; i < 1000; i++) CreateSprite(24, 100 + i, 300, 0, 0, 0); }
  Log("default.lgc: done with " + GetMapName());
}
)";

void LoadEachHostileMap(HWND, UINT, UINT_PTR, DWORD) {
  ++g_tick;
  auto* edit = dynamic_cast<MAP_EDIT*>(GlobalMap.Get());
  if (!edit || !edit->GetWindow() || !ErrorLog) return;
  if (g_tick == 2) plat::headless::SwitchApp(true);
  // A map every five ticks; the tick after, what the editor holds.
  const int step = g_tick / 5, phase = g_tick % 5;
  if (step >= 1 && step <= 4 && phase == 0) edit->RequestLoad(("maps\\f" + std::to_string(step) + ".map").c_str());
  if (step >= 1 && step <= 4 && phase == 4) {
    ErrorLog->Log("test: after f%i the editor holds '%s' with %i sprites", step, edit->GetMapFileName().c_str(),
                  LiveSpriteIdCount());
  }
  if (g_tick == 26) plat::PostMessage(edit->GetWindow(), WM_CLOSE, 0, 0);
}

TEST_F(StartBoundsTest, TheEditorKeepsRunningWithItsMapAfterEachHostileScript) {
  for (int i = 1; i <= 4; ++i)
    fs::copy_file(tree_ + "/maps/demo.map", tree_ + "/maps/f" + std::to_string(i) + ".map");
  dir_.Write("demo/maps/default.lgc", kHostileDefaultScript);
  const std::string config = dir_.Read("demo/gridwright.cfg");
  const size_t game = config.find("[game]\n");
  ASSERT_NE(game, std::string::npos);
  dir_.Write("demo/gridwright.cfg", config.substr(0, game + 7) +
                                         "ScriptStepLimit=5000000\nScriptMemoryLimit=16777216\n"
                                         "ScriptDiskLimit=1048576\nScriptSpriteLimit=200\n" +
                                         config.substr(game + 7));
  ASSERT_EQ(RunProgramWithin(tree_, LoadEachHostileMap, kStartSeconds), 0) << Log().substr(0, 4000);
  const std::string log = Log();
  const char* const refusals[] = {
      "would hold more than its memory budget of 16777216 bytes",
      "the run passed its budget of 5000000 steps",
      "WriteLine refused: the script has written",
      "CreateSprite refused: the sprites the script made, 200,",
  };
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE("f" + std::to_string(i));
    const std::string map = "maps\\f" + std::to_string(i) + ".map";
    const size_t loaded = log.find("default.lgc: the editor loaded " + map);
    ASSERT_NE(loaded, std::string::npos) << log.substr(0, 4000);
    const size_t refused = log.find(refusals[i - 1], loaded);
    ASSERT_NE(refused, std::string::npos) << log.substr(loaded, 3000);
    const size_t after = log.find("test: after f" + std::to_string(i) + " the editor holds '" + map + "' with ", loaded);
    ASSERT_NE(after, std::string::npos) << log.substr(loaded, 3000);
    EXPECT_LT(refused, after);
    EXPECT_GT(std::atoi(log.c_str() + log.find(" with ", after) + 6), 10) << log.substr(after, 100);
  }
  EXPECT_LE(fs::file_size(tree_ + "/maps/out.txt"), 1u << 20);
  // The shutdown ran as usual.
  EXPECT_TRUE(Contains(log, "Script release")) << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
}

}  // namespace
}  // namespace programtest::start_bounds
