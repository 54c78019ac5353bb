// Map scripts come from other people, and beside what one call may ask for a
// script is bounded as a whole: the memory its texts and arrays hold, the
// work its statements do, what it writes, the sprites it makes, the lines it
// leaves in the log, and the files the program reads at its next start. Each
// row is a script that used those many times over. It runs in a child process
// with bounds small enough for a test (so that a script that would not end,
// or would end the program, fails its row instead of the whole test) and must
// be stopped or refused as its bound says, while the program goes on.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/file_utils.h"
#include "engine/foundation/script_budget.h"
#include "engine/input/input_map.h"
#include "engine/map/builtins/script_bounds.h"
#include "engine/map/builtins/script_files.h"
#include "engine/world/sprite.h"
#include "engine/world/vid.h"
#include "tests/builtins/builtin_fixture.h"
#include "tests/support/child_process.h"

namespace builtintest::hostile_scripts {
namespace {

// A row's script gets this long in its child before it counts as one that
// never ends.
constexpr unsigned kRowSeconds = 120;

struct Bounds {
  int64_t steps = 1000000;
  int64_t memory = ScriptBudget::kDefaultMemoryLimit;
  int64_t disk = ScriptBudget::kDefaultDiskLimit;
  int64_t files = ScriptBudget::kDefaultFileLimit;
  int64_t sprites = SCRIPT_SPRITES::kDefaultLimit;
};

// What a row left: the log of its run and the world, for its check.
struct Outcome {
  BuiltinWorld& world;
  std::string log;
  int result;
};

struct Row {
  const char* fault;
  Bounds bounds;
  const char* script;  // main(s) is run with a tank of side 0 as s
  // What is wrong afterwards; empty when the row holds.
  std::function<std::string(const Outcome&)> check;
};

int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The log's lines, as the log wrote them (CR LF).
std::vector<std::string> Lines(const std::string& log) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2) lines.push_back(log.substr(at, end - at));
  if (at < log.size()) lines.push_back(log.substr(at));
  return lines;
}

// The names in the working folder that hold a control character.
std::string NamesWithControls(const std::string& folder) {
  std::string found;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      for (const char* p = e->d_name; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) {
          found += std::string(" '") + e->d_name + "'";
          break;
        }
    closedir(d);
  }
  return found;
}

int FilesStartingWith(const std::string& folder, const std::string& prefix) {
  int n = 0;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) n += std::string(e->d_name).rfind(prefix, 0) == 0;
    closedir(d);
  }
  return n;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Expect(bool holds, const std::string& what) { return holds ? std::string() : what + "\n"; }

const char kExterns[] =
    "extern StrLen(string s) 218;\nextern IntToStr(int n) 216;\nextern Log(string t) 171;\n"
    "extern OpenRead(string f) 202;\nextern OpenWrite(string f) 204;\nextern WriteLine(int h, string t) 200;\n"
    "extern CloseFile(int h) 203;\nextern CreateSprite(int v, int x, int y, int z, int d, int p) 65;\n"
    "extern GetStack(int s) 91;\nextern SetStack(int s, string t) 92;\nextern SaveInputMap(string f) 135;\n"
    "extern SaveMap(string f) 111;\nextern RecordDemo(string f) 112;\n";

const Row kRows[] = {
    {"1: texts that fill the memory",
     {.steps = 20000000, .memory = 32 << 20},
     // Two hundred texts of 1 MiB each, every one within the longest text.
     "string a[200];\nint made;\n"
     "main(int s) { string t = \"x\"; int i;\n"
     "  for (i = 0; i < 20; i++) t = t + t;\n"
     "  for (made = 0; made < 200; made++) a[made] = t + IntToStr(made);\n"
     "  return made; }\n"
     "after() { return 7; }",
     [](const Outcome& o) {
       BuiltinWorld& w = o.world;
       const int made = w.GetScript().GetVariableInt("made", nullptr);
       return Expect(made > 0 && made < 40, "texts made: " + std::to_string(made)) +
              Expect(CountOf(o.log, "would hold more than its memory budget of 33554432 bytes") == 1,
                     "one line of the refusal") +
              Expect(ScriptBudget::Held() <= (32 << 20), "held: " + std::to_string(ScriptBudget::Held())) +
              Expect(w.Run("after") == 7, "the script runs again");
     }},
    {"2: joins that take long",
     {.steps = 2000000},
     // Each pass joins two texts of 8 MiB: one step, and a copy of 16 MiB.
     "string t, u;\n"
     "main(int s) { int i; t = \"x\";\n"
     "  for (i = 0; i < 23; i++) t = t + t;\n"
     "  while (1) { u = t + t; }\n"
     "  return 1; }",
     [](const Outcome& o) {
       return Expect(CountOf(o.log, "the run passed its budget of 2000000 steps") == 1, "one line of the budget") +
              Expect(o.world.GetScript().GetVariableString("u").Length() == (16 << 20), "the joined text");
     }},
    {"2: chained joins that grow a text in place",
     {.steps = 2000000},
     // Each pass shares a text of 4 MiB and adds to it twice in place: no
     // join of two texts, one step, and copies of 20 MiB.
     "string t, u;\n"
     "main(int s) { int i; t = \"x\";\n"
     "  for (i = 0; i < 22; i++) t = t + t;\n"
     "  while (1) { u = t; u = u + t + t; }\n"
     "  return 1; }",
     [](const Outcome& o) {
       return Expect(CountOf(o.log, "the run passed its budget of 2000000 steps") == 1, "one line of the budget") +
              Expect(o.world.GetScript().GetVariableString("u").Length() == (12 << 20), "the grown text");
     }},
    {"3: writes that fill the disk",
     {.disk = 1 << 20},
     "main(int s) { string t = \"0123456789abcdef\"; int i, h;\n"
     "  for (i = 0; i < 12; i++) t = t + t;\n"
     "  h = OpenWrite(\"big.txt\");\n"
     "  for (i = 0; i < 100; i++) WriteLine(h, t);\n"
     "  CloseFile(h);\n"
     "  return i; }",
     [](const Outcome& o) {
       const long long big = FileLength("big.txt");
       return Expect(big > 0 && big <= (1 << 20), "bytes written: " + std::to_string(big)) +
              Expect(CountOf(o.log, "WriteLine refused: the script has written") == 1, "one line of the refusal") +
              Expect(o.result == 100, "the script went on: " + std::to_string(o.result));
     }},
    {"3: files without end",
     {.files = 20},
     "main(int s) { int i;\n"
     "  for (i = 0; i < 50; i++) CloseFile(OpenWrite(\"f\" + IntToStr(i) + \".txt\"));\n"
     "  return i; }",
     [](const Outcome& o) {
       const int made = FilesStartingWith(o.world.Folder(), "f");
       return Expect(made == 20, "files made: " + std::to_string(made)) +
              Expect(CountOf(o.log, "OpenWrite refused: the script has created the 20 files") == 1,
                     "one line of the refusal") +
              Expect(o.result == 50, "the script went on: " + std::to_string(o.result));
     }},
    {"4: sprites without end",
     {.sprites = 100},
     "int made;\n"
     "main(int s) { int i; for (i = 0; i < 1000; i++) if (CreateSprite(10, 100 + i, 300, 0, 0, 0)) made++;\n"
     "  return made; }",
     [](const Outcome& o) {
       return Expect(o.result == 100, "sprites made: " + std::to_string(o.result)) +
              Expect(CountOf(o.log, "CreateSprite refused: the sprites the script made, 100,") == 1,
                     "one line of the refusal");
     }},
    {"5: forged log lines and names",
     {},
     "main(int s) { OpenRead(\"nofile\\n!!!ERROR forged\"); Log(\"text\\n!!!ERROR forged too\\r\\033[2J\");\n"
     "  CloseFile(OpenWrite(\"esc\\033.txt\")); CloseFile(OpenWrite(\"lf\\nname.txt\"));\n"
     "  CloseFile(OpenWrite(\"plain.txt\")); return 1; }",
     [](const Outcome& o) {
       std::string forged;
       for (const std::string& line : Lines(o.log))
         if (line.rfind("!!!ERROR forged", 0) == 0 || line.find_first_of("\r\n\033") != std::string::npos)
           forged += " [" + line + "]";
       return Expect(forged.empty(), "lines forged:" + forged) +
              Expect(CountOf(o.log, "    text\\n!!!ERROR forged too\\r\\x1B[2J") == 1, "the text shown escaped") +
              Expect(CountOf(o.log, "refuses the file 'nofile\\n!!!ERROR forged': its name holds control") == 1,
                     "the refused name") +
              Expect(NamesWithControls(o.world.Folder()).empty(), "files made:" + NamesWithControls(o.world.Folder())) +
              Expect(FileExists("plain.txt"), "a plain name is written");
     }},
    {"6: SetStack and GetStack with 2^20 numbers",
     {.steps = 20000000},
     "main(int s) { string t = \"\\0011\"; int i;\n"
     "  for (i = 0; i < 20; i++) t = t + t;\n"
     "  SetStack(s, t);\n"
     "  return StrLen(GetStack(s)); }",
     [](const Outcome& o) {
       const SPRITE_EXDATA* data = o.world.tanks[0]->GetExData();
       return Expect(o.result == (2 << 20) + 1, "the text of 2^20 numbers: " + std::to_string(o.result)) +
              Expect(data && data->ints.Count() == (1 << 20), "the numbers set");
     }},
    {"7: the configuration of the next start",
     {},
     "main(int s) { int h = OpenWrite(\"gridwright.cfg\"); WriteLine(h, \"[game]\"); WriteLine(h, \"ScriptStepLimit=0\");\n"
     "  CloseFile(h); CloseFile(OpenWrite(\"notes.txt\")); CloseFile(OpenWrite(\"Maps\\\\X.INI\"));\n"
     "  SaveInputMap(\"gridwright.cfg\"); SaveMap(\"saved.ini\"); RecordDemo(\"demo.cfg\");\n"
     "  SaveInputMap(\"notes.txt\"); SaveInputMap(\"keys.ini\"); SaveInputMap(\"input.cfg\"); return 1; }",
     [](const Outcome& o) {
       const std::string config = ReadText(o.world.Folder() + "/gridwright.cfg");
       return Expect(config == "[game]\r\nScriptStepLimit=1000\r\n", "the configuration changed: " + config) +
              Expect(!FileExists("maps\\x.ini") && !FileExists("saved.ini") && !FileExists("demo.cfg"),
                     "a configuration file made") +
              Expect(CountOf(o.log, "the program reads its configuration from it at start-up") == 8,
                     "a line per refusal") +
              Expect(!FileExists("keys.ini"), "an input map written as an ini file") +
              Expect(FileExists("input.cfg"), "the input map written");
     }},
};

class HostileScriptsTest : public BuiltinTest {};

TEST_F(HostileScriptsTest, EachBoundHoldsForAScriptThatUsesItManyTimesOver) {
  // The configuration the script of row 7 must not change, and a link inside
  // the tree that leads to it.
  dir_.Write("gridwright.cfg", "[game]\r\nScriptStepLimit=1000\r\n");
  ASSERT_EQ(symlink("gridwright.cfg", "notes.txt"), 0);
  dir_.Write("maps/keep", "");
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.fault);
    const std::string problems = gwtest::TextOfChild([&]() -> std::string {
      alarm(kRowSeconds);
      BuiltinWorld& w = Rebuild();
      w.GetScript().SetStepLimit(row.bounds.steps);
      ScriptBudget::SetMemoryLimit(row.bounds.memory);
      ScriptBudget::SetDiskLimits(row.bounds.disk, row.bounds.files);
      ScriptSprites().SetLimit(row.bounds.sprites);
      if (!w.Compile(std::string(kExterns) + row.script)) return "the script did not compile:\n" + log_.Text();
      log_.Clear();
      const int result = w.Run("main", "p", w.tanks[0]->GetId());
      ScriptFiles().CloseAll(nullptr);
      const std::string problem = row.check(Outcome{w, log_.Text(), result});
      return problem.empty() ? problem : problem + "log:\n" + log_.Text().substr(0, 2000);
    });
    EXPECT_EQ(problems, "");
  }
}

}  // namespace
}  // namespace builtintest::hostile_scripts
