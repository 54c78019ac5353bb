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
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/file_utils.h"
#include "engine/foundation/ini_file.h"
#include "engine/foundation/script_budget.h"
#include "engine/foundation/script_log_budget.h"
#include "engine/input/input_map.h"
#include "engine/map/builtins/script_bounds.h"
#include "engine/map/builtins/script_files.h"
#include "engine/map/map_startup.h"
#include "engine/script/script.h"
#include "engine/world/sprite.h"
#include "engine/world/vid.h"
#include "platform/base/clock.h"
#include "platform/base/hooks.h"
#include "platform/base/paths.h"
#include "tests/builtins/builtin_fixture.h"
#include "tests/builtins/hostile_checks.h"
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
  int64_t log = ScriptLogBudget::kDefaultLimit;
};

// What a row left: the log of its run and the world, for its check.
struct Outcome {
  BuiltinWorld& world;
  std::string log;
  int result;
  int boxes;  // message boxes shown
};

struct Row {
  const char* fault;
  Bounds bounds;
  const char* script;  // main(s) is run with a tank of side 0 as s
  // What is wrong afterwards; empty when the row holds.
  std::function<std::string(const Outcome&)> check;
};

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

// The log's lines that begin so.
int LinesStartingWith(const std::string& log, const std::string& start) {
  int n = 0;
  for (const std::string& line : Lines(log)) n += line.rfind(start, 0) == 0;
  return n;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const char kExterns[] =
    "extern StrLen(string s) 218;\nextern IntToStr(int n) 216;\nextern Log(string t) 171;\n"
    "extern OpenRead(string f) 202;\nextern OpenWrite(string f) 204;\nextern WriteLine(int h, string t) 200;\n"
    "extern CloseFile(int h) 203;\nextern CreateSprite(int v, int x, int y, int z, int d, int p) 65;\n"
    "extern GetStack(int s) 91;\nextern SetStack(int s, string t) 92;\nextern SaveInputMap(string f) 135;\n"
    "extern SaveMap(string f) 111;\nextern RecordDemo(string f) 112;\n"
    "extern RegSetString(string p, string k, string v) 207;\n"
    "extern FindNearestSprite(int w, int x, int y, int r, int p) 72;\nextern DeleteSprite(int s) 84;\n"
    "extern Genocide(int v) 183;\nextern ReplaceUnit(int from, int to) 184;\n"
    // Tanks made by the script, 140 a row 10 apart from (50, 50).
    "int passes = 0;\nMakeTanks(int count) { int i; for (i = 0; i < count; i++) CreateSprite(10, 50 + (i % 140) * 10, "
    "50 + (i / 140) * 10, 0, 0, 0); }\n";

// A row whose work the budget must cut short: the passes its loop made ("passes").
int Passes(const Outcome& o) { return o.world.GetScript().GetVariableInt("passes", nullptr); }

// `least` is 0 where a single call spends the whole budget: the run stops
// before the statement after it.
std::string StoppedAfter(const Outcome& o, int64_t steps, int most, int least = 1) {
  return Expect(CountOf(o.log, "the run passed its budget of " + std::to_string(steps) + " steps") == 1,
                "one line of the budget") +
         Expect(Passes(o) >= least && Passes(o) <= most, "passes: " + std::to_string(Passes(o)));
}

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
              Expect(LinesStartingWith(o.log, "!!!ERROR!!!SCRIPT: WriteLine refused: the script has written") == 1,
                     "one line of the refusal") +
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
              Expect(LinesStartingWith(o.log, "!!!ERROR!!!SCRIPT: OpenWrite refused: the script has created the 20 files") ==
                         1,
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
     {.steps = 100000000},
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
    {"8: refusals and lines that flood the log",
     {.steps = SCRIPT::kDefaultStepLimit, .log = 64 << 10},
     // Each pass is refused four times, each refusal with the same line, and
     // logs a line of its own; a refusal of a new kind comes last. (Each
     // pass's open of a missing file is charged, about half the budget in
     // all.)
     "main(int s) { int i;\n"
     "  for (i = 0; i < 20000; i++) {\n"
     "    RegSetString(\"HKEY_CURRENT_USER\\\\Software\\\\Elsewhere\", \"k\", \"v\");\n"
     "    OpenRead(\"missing.txt\"); SaveMap(\"..\\\\outside.map\"); CreateSprite(99, 100, 100, 0, 0, 0);\n"
     "    Log(\"line \" + IntToStr(i)); }\n"
     "  CloseFile(OpenWrite(\"late.cfg\"));\n"
     "  return i; }",
     [](const Outcome& o) {
       const char* const repeated[] = {
           "!!!ERROR!!!SCRIPT: RegSetString refuses the registry key 'HKEY_CURRENT_USER\\Software\\Elsewhere'",
           "!!!ERROR!!!MAP: 0x0 Couldn't open 'missing.txt'",
           "!!!ERROR!!!SCRIPT: SaveMap refuses the file '..\\outside.map' outside the data tree",
           "!!!ERROR!!!SCRIPT: Invalid nvid for CreateSprite() 99",
       };
       std::string counts;
       // The line (an error line with its time after "!!!ERROR") and its
       // count.
       for (const std::string line : repeated)
         counts += Expect(CountOf(o.log, line.substr(11)) == 2 && CountOf(o.log, "19999 more times: " + line) == 1,
                          "the line once and the count of its repeats: " + line);
       return Expect(o.log.size() <= (64 << 10) + (8 << 10), "bytes logged: " + std::to_string(o.log.size())) +
              counts +
              Expect(CountOf(o.log, "came to their bound of 65536 bytes") == 1, "one line of the bound") +
              Expect(CountOf(o.log, "    line 0\r\n") == 1 && CountOf(o.log, "    line 19999") == 0,
                     "the script's own lines within the bound") +
              Expect(CountOf(o.log, "OpenWrite refuses to write 'late.cfg'") == 1, "the refusal of a new kind") +
              Expect(o.result == 20000, "the script went on: " + std::to_string(o.result));
     }},
    {"9: saves without end",
     // The budget lets more saves through than the disk bound does.
     {.steps = SCRIPT::kDefaultStepLimit, .disk = 256 << 10},
     "main(int s) { int i; for (i = 0; i < 2000; i++) SaveMap(\"again.map\"); return i; }",
     [](const Outcome& o) {
       const int saves = plat::ReplacementsOf("again.map");
       const long long bytes = FileLength("again.map");
       return Expect(saves >= 1 && saves * bytes <= (256 << 10),
                     std::to_string(saves) + " saves of " + std::to_string(bytes) + " bytes") +
              Expect(LinesStartingWith(o.log, "!!!ERROR!!!SCRIPT: SaveMap refused: the script has written") == 1 &&
                         CountOf(o.log, "(ScriptDiskLimit)") == 2,
                     "the refusal naming its bound, and the count of its repeats") +
              Expect(o.result == 2000, "the script went on: " + std::to_string(o.result));
     }},
    {"10: opens that make no file",
     // (Each open is charged, failed or not: about 10,000,000 steps.)
     {.steps = SCRIPT::kDefaultStepLimit, .files = 40},
     // 32 files open, then a thousand opens past the table's 32 handles and
     // a thousand in a missing folder: none makes a file. A save of a new
     // map is the 33rd file; 7 more fill the bound, and the saves after are
     // refused.
     "int h[32];\n"
     "main(int s) { int i; int n = 0;\n"
     "  for (i = 0; i < 32; i++) h[i] = OpenWrite(\"open\" + IntToStr(i) + \".txt\");\n"
     "  for (i = 0; i < 1000; i++) {\n"
     "    n = n + OpenWrite(\"more\" + IntToStr(i) + \".txt\"); n = n + OpenWrite(\"nofolder\\\\x\" + IntToStr(i)); }\n"
     "  for (i = 0; i < 32; i++) CloseFile(h[i]);\n"
     "  SaveMap(\"new.map\");\n"
     "  for (i = 0; i < 10; i++) CloseFile(OpenWrite(\"late\" + IntToStr(i) + \".txt\"));\n"
     "  SaveMap(\"refused.map\"); SaveMap(\"refused.map\");\n"
     "  return n; }",
     [](const Outcome& o) {
       const std::string folder = o.world.Folder();
       return Expect(o.result == 0, "handles past the table: " + std::to_string(o.result)) +
              Expect(FilesStartingWith(folder, "more") == 0, "files made without a handle") +
              Expect(FileExists("new.map"), "the save of a new map") +
              Expect(FilesStartingWith(folder, "late") == 7, "files made up to the bound") +
              Expect(!FileExists("refused.map"), "a save past the bound") +
              Expect(LinesStartingWith(o.log, "!!!ERROR!!!SCRIPT: SaveMap refused: the script has created the 40 files "
                                              "it may create since its map was opened (ScriptFileLimit)") == 1,
                     "the save's refusal naming its bound");
     }},
    {"11: links to the start-up's configuration",
     {},
     // "lvl.txt" and "own.txt" are hard links to "levels.cfg" and to the
     // program's own configuration.
     "main(int s) { int h = OpenWrite(\"lvl.txt\"); WriteLine(h, \"changed\"); CloseFile(h);\n"
     "  SaveInputMap(\"lvl.txt\"); RecordDemo(\"own.txt\"); SaveMap(\"Own.Txt\");\n"
     "  h = OpenWrite(\"OWN.TXT\"); WriteLine(h, \"changed\"); CloseFile(h); SaveInputMap(\"own.txt\"); return 1; }",
     [](const Outcome& o) {
       const std::string folder = o.world.Folder();
       return Expect(ReadText(folder + "/levels.cfg") == "keep\r\n", "levels.cfg changed") +
              Expect(ReadText(folder + "/" + GetProgramBaseName().c_str() + ".cfg") == "keep\r\n",
                     "the program's own configuration changed") +
              Expect(CountOf(o.log, "the program reads its configuration from it at start-up") == 6,
                     "a line per refusal");
     }},
    {"12: machine errors that repeat",
     {.steps = 1000000},
     // Each pass reads past the array: the machine reports it, and goes on.
     "int a[3], i;\n"
     "main(int s) { int x; while (1) { x = a[i + 5]; } return 1; }\n"
     "after() { return 7; }",
     [](const Outcome& o) {
       // The run stops at the first jump after its 1000th error.
       const size_t at = o.log.find("main(): the run reported ");
       const long errors = at == std::string::npos ? 0 : std::atol(o.log.c_str() + at + 25);
       return Expect(errors >= 1000 && errors < 1010 && CountOf(o.log, "errors of the script machine and stops") == 1,
                     "one line with the count: " + std::to_string(errors)) +
              Expect(CountOf(o.log, "passed its budget") == 0, "the step budget met") +
              Expect(o.log.size() < 2048, "bytes logged: " + std::to_string(o.log.size())) +
              Expect(o.world.Run("after") == 7, "the script runs again");
     }},
    {"13: message boxes without end",
     // (Each failed save is charged its open: about 10,000,000 steps.)
     {.steps = SCRIPT::kDefaultStepLimit},
     // Each save fails, and a failed save shows a box: one to close, not two
     // thousand.
     "main(int s) { int i;\n"
     "  for (i = 0; i < 1000; i++) { SaveMap(\"nofolder\\\\a.map\"); SaveMap(\"nofolder\\\\b\" + IntToStr(i) + \".map\"); }\n"
     "  return i; }",
     [](const Outcome& o) {
       return Expect(o.boxes == 1, "boxes shown: " + std::to_string(o.boxes)) +
              Expect(LinesStartingWith(o.log, "Can't open file nofolder\\a.map") == 1 &&
                         CountOf(o.log, "999 more times: Can't open file nofolder\\a.map") == 1 &&
                         LinesStartingWith(o.log, "Can't open file nofolder\\b999.map") == 1,
                     "each failure in the log") +
              Expect(o.result == 1000, "the script went on: " + std::to_string(o.result));
     }},
    // Work is charged by what it does (script_work.h): each
    // kind of work a built-in does, done without end, is stopped by the step
    // budget after the passes its cost allows.
    {"charges, text: 10 MB built from pieces of 10 bytes at the default budget",
     {.steps = SCRIPT::kDefaultStepLimit},
     // Each append copies what it adds: a million of them cost about a
     // million steps, where charging the whole text each time took
     // 25,000 appends to spend the budget.
     "string t = \"\";\n"
     "main(int s) { int i;\n"
     "  for (i = 0; i < 400000; i++) t = t + \"0123456789\";\n"
     "  for (i = 0; i < 300000; i++) t += \"0123456789\";\n"
     "  for (i = 0; i < 150000; i++) t = t + \"01234\" + \"56789\" + \"0123456789\";\n"
     "  return StrLen(t); }",
     [](const Outcome& o) {
       return Expect(o.result == 10000000, "the text's length: " + std::to_string(o.result)) +
              Expect(CountOf(o.log, "passed its budget") == 0, "the run stopped");
     }},
    {"charges, looks: a search of 20,000 sprites without end",
     {.steps = 30000000},
     // Each search looks at every tank: 80,000 steps.
     "main(int s) { MakeTanks(20000); while (1) { FindNearestSprite(10, 700, 700, 100000, 0); passes++; } return 0; }",
     [](const Outcome& o) { return StoppedAfter(o, 30000000, 30000000 / 80000); }},
    {"charges, looks: a kill of a type that walks 20,000 sprites without end",
     {.steps = 30000000},
     "main(int s) { MakeTanks(20000); while (1) { Genocide(11); passes++; } return 0; }",
     [](const Outcome& o) { return StoppedAfter(o, 30000000, 30000000 / 80000); }},
    {"charges, makes: sprites made and deleted without end",
     {.steps = 1000000},
     "main(int s) { while (1) { DeleteSprite(CreateSprite(10, 100, 300, 0, 0, 0)); passes++; } return 0; }",
     [](const Outcome& o) { return StoppedAfter(o, 1000000, 1000000 / 800); }},
    {"charges, file: a file opened and closed without end",
     {.steps = 1000000},
     "main(int s) { CloseFile(OpenWrite(\"opened.txt\")); while (1) { CloseFile(OpenRead(\"opened.txt\")); passes++; }\n"
     "  return 0; }",
     [](const Outcome& o) { return StoppedAfter(o, 1000000, 1000000 / 4000); }},
    {"charges, save: the map saved without end",
     {.steps = 20000000},
     "main(int s) { while (1) { SaveMap(\"saved.map\"); passes++; } return 0; }",
     [](const Outcome& o) { return StoppedAfter(o, 20000000, 20) + Expect(FileExists("saved.map"), "the map saved"); }},
    // Every call of a built-in is charged, wherever it runs: the machine
    // runs some in place of the dispatcher.
    {"charges, calls: built-ins run in place without end",
     {.steps = 1000000},
     "extern IsAlpha(int c) 222;\nextern Rand(int n) 172;\nextern GetX(int s) 85;\n"
     "main(int s) { int x; while (1) { IntToStr(5); IsAlpha(65); x = Rand(9) + GetX(s); passes++; } return 0; }",
     [](const Outcome& o) { return StoppedAfter(o, 1000000, 1000000 / 64); }},
    // Each byte a built-in converts, searches, hashes, formats or logs is
    // charged at what that work takes, not at what a copy of it would: on a
    // text of 8 MiB each of these loops stops after the few passes its
    // charge allows (a copy's charge allowed about 40).
    {"charges, bytes: a text of 8 MiB turned to lower case without end",
     {.steps = 20000000},
     "extern LowerCase(string t) 219;\nstring t, u;\n"
     "main(int s) { int i; t = \"X\"; for (i = 0; i < 23; i++) t = t + t;\n"
     "  while (1) { u = LowerCase(t); passes++; } return 0; }",
     [](const Outcome& o) { return StoppedAfter(o, 20000000, 8); }},
    {"charges, bytes: the checksum of a text of 8 MiB without end",
     {.steps = 20000000},
     "extern Crc(string t) 224;\nstring t;\n"
     "main(int s) { int i, c; t = \"X\"; for (i = 0; i < 23; i++) t = t + t;\n"
     "  while (1) { c = Crc(t); passes++; } return 0; }",
     [](const Outcome& o) { return StoppedAfter(o, 20000000, 3); }},
    {"charges, bytes: a separator of 4 KiB that almost matches everywhere in 8 MiB",
     {.steps = 20000000},
     "extern LeftOf(string t, string p) 225;\nextern Mid(string t, int from, int to) 227;\nstring t, p, u;\n"
     "main(int s) { int i; t = \"a\"; for (i = 0; i < 23; i++) t = t + t;\n"
     "  p = \"a\"; for (i = 0; i < 12; i++) p = p + p; p = Mid(p, 1, 4095) + \"b\";\n"
     "  while (1) { u = LeftOf(t, p); passes++; } return 0; }",
     [](const Outcome& o) { return StoppedAfter(o, 20000000, 10); }},
    {"charges, bytes: a text of 8 MiB formatted without end",
     {.steps = 20000000},
     "extern Format(string f, string v) 217;\nstring t, u;\n"
     "main(int s) { int i; t = \"x\"; for (i = 0; i < 23; i++) t = t + t;\n"
     "  while (1) { u = Format(\"%s\", t); passes++; } return 0; }",
     [](const Outcome& o) { return StoppedAfter(o, 20000000, 2, 0); }},
    {"charges, bytes: distinct lines of 1 MiB logged without end",
     {.steps = 20000000},
     "string w;\n"
     "main(int s) { int i; w = \"x\"; for (i = 0; i < 20; i++) w = w + w;\n"
     "  while (1) { Log(IntToStr(passes) + w); passes++; } return 0; }",
     [](const Outcome& o) { return StoppedAfter(o, 20000000, 10); }},
    // The text of an action stack is charged by its lines: a stack of
    // 131,072 lines read without end.
    {"charges, stack: the text of a large action stack without end",
     {.steps = 20000000},
     "main(int s) { string t = \"A1,2,3;\"; int i; for (i = 0; i < 17; i++) t = t + t;\n"
     "  SetStack(s, t); while (1) { SetStack(s, \"A1,2,3;\"); GetStack(s); passes++; } return 0; }",
     [](const Outcome& o) { return StoppedAfter(o, 20000000, 10); }},
    // A refused call costs what its attempt does, the line it logs included.
    {"charges, refusals: calls refused without end",
     {.steps = 1000000},
     "main(int s) { while (1) {\n"
     "    RegSetString(\"HKEY_CURRENT_USER\\\\Software\\\\Elsewhere\", \"k\", \"v\");\n"
     "    SaveMap(\"..\\\\outside.map\"); CreateSprite(99, 100, 100, 0, 0, 0); passes++; }\n"
     "  return 0; }",
     [](const Outcome& o) { return StoppedAfter(o, 1000000, 1000000 / (3 * 272)); }},
    {"charges, the sprite bound: 30,000 tanks replaced one by one at the bound",
     {.steps = SCRIPT::kDefaultStepLimit, .sprites = 30002},
     // Each replacement is made at the bound, after the tank it replaces
     // went: the count of the script's sprites is kept as they go, and no
     // replacement looks through them all (which took 15,000 looks through
     // 30,000, past the whole budget).
     "main(int s) { MakeTanks(30000); ReplaceUnit(10, 11); for (passes = 0; passes < 3; passes++) {} return passes; }",
     [](const Outcome& o) {
       int tanks = 0, scouts = 0;
       for (int i = 0; i < 8; ++i) {
         tanks += o.world.GetVid(10)->SpriteCount[i];
         scouts += o.world.GetVid(11)->SpriteCount[i];
       }
       // The world's own two tanks and two scouts come along.
       return Expect(tanks == 0 && scouts == 30004, "tanks " + std::to_string(tanks) + ", scouts " +
                                                        std::to_string(scouts)) +
              Expect(CountOf(o.log, "ReplaceUnit refused") == 0, "a refusal") +
              Expect(o.result == 3 && CountOf(o.log, "passed its budget") == 0, "the run stopped");
     }},
};

class HostileScriptsTest : public BuiltinTest {};

TEST_F(HostileScriptsTest, EachBoundHoldsForAScriptThatUsesItManyTimesOver) {
  // The configuration the script of row 7 must not change, and a link inside
  // the tree that leads to it.
  dir_.Write("gridwright.cfg", "[game]\r\nScriptStepLimit=1000\r\n");
  ASSERT_EQ(symlink("gridwright.cfg", "notes.txt"), 0);
  dir_.Write("maps/keep", "");
  // The configurations the script of row 11 must not change, and hard links
  // inside the tree that lead to them.
  const std::string own = std::string(GetProgramBaseName().c_str()) + ".cfg";
  dir_.Write("levels.cfg", "keep\r\n");
  dir_.Write(own, "keep\r\n");
  ASSERT_EQ(link("levels.cfg", "lvl.txt"), 0);
  ASSERT_EQ(link(own.c_str(), "own.txt"), 0);
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.fault);
    const std::string problems = RowInChild(kRowSeconds, [&]() -> std::string {
      BuiltinWorld& w = Rebuild();
      w.GetScript().SetStepLimit(row.bounds.steps);
      ScriptBudget::SetMemoryLimit(row.bounds.memory);
      ScriptBudget::SetDiskLimits(row.bounds.disk, row.bounds.files);
      ScriptLogBudget::SetLimit(row.bounds.log);
      ScriptSprites().SetLimit(row.bounds.sprites);
      if (!w.Compile(std::string(kExterns) + row.script)) return "the script did not compile:\n" + log_.Text();
      log_.Clear();
      int boxes = 0;
      plat::SetMessageBoxHandler([&boxes](HWND, std::string_view, std::string_view, UINT) {
        ++boxes;
        return IDOK;
      });
      const int result = w.Run("main", "p", w.tanks[0]->GetId());
      ScriptFiles().CloseAll(nullptr);
      const std::string problem = row.check(Outcome{w, log_.Text(), result, boxes});
      return problem.empty() ? problem : problem + "log:\n" + log_.Text().substr(0, 2000);
    });
    EXPECT_EQ(problems, "");
  }
}

// A configuration file comes with the tree: a bound whose value is not a
// plain decimal number in its range keeps its default, with one line naming
// the key and the value, and only 0 switches a bound off. Of two keys of one
// name the first counts.
TEST_F(HostileScriptsTest, EachBoundOfTheConfigurationIsAPlainNumberInRangeOrItsDefault) {
  const std::string digits(120000, '9');
  const struct {
    const char* key;
    std::string value;
    int64_t bound;  // what the start-up takes
    bool logged;
  } cases[] = {
      {"ScriptStepLimit", "abc", SCRIPT::kDefaultStepLimit, true},
      {"ScriptStepLimit", "9223372036854775807", INT64_MAX, false},
      {"ScriptStepLimit", "-5", SCRIPT::kDefaultStepLimit, true},
      {"ScriptMemoryLimit", "4294967296", int64_t{1} << 32, false},
      {"ScriptMemoryLimit", "256MiB", ScriptBudget::kDefaultMemoryLimit, true},
      {"ScriptMemoryLimit", "+5", ScriptBudget::kDefaultMemoryLimit, true},
      {"ScriptDiskLimit", "99999999999", 99999999999, false},
      {"ScriptDiskLimit", "9223372036854775808", ScriptBudget::kDefaultDiskLimit, true},
      {"ScriptDiskLimit", "0", 0, false},
      {"ScriptLogLimit", "0x100", ScriptLogBudget::kDefaultLimit, true},
      {"ScriptLogLimit", "007", 7, false},
      {"ScriptFileLimit", "4294967296", ScriptBudget::kDefaultFileLimit, true},
      {"ScriptFileLimit", "", ScriptBudget::kDefaultFileLimit, true},
      {"ScriptSpriteLimit", digits, SCRIPT_SPRITES::kDefaultLimit, true},
      {"ScriptSpriteLimit", "2147483647", INT32_MAX, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value.substr(0, 40));
    // A file of its own for each case, and a second key of the name after
    // the first.
    const std::string file = "bounds" + std::to_string(n++) + ".cfg";
    dir_.Write(file, "[game]\r\n" + std::string(c.key) + "=" + c.value + "\r\n" + c.key + "=12\r\n");
    const std::string problems = gwtest::TextOfChild([&]() -> std::string {
      log_.Clear();
      INI_FILE config(file.c_str(), plat::ProfileFile::User);
      const STARTUP_CONFIG read = ReadStartupConfig(config, "gwtest");
      const std::string key = c.key;
      const int64_t bound = key == "ScriptStepLimit"     ? read.scriptStepLimit
                            : key == "ScriptMemoryLimit" ? read.scriptMemoryLimit
                            : key == "ScriptDiskLimit"   ? read.scriptDiskLimit
                            : key == "ScriptLogLimit"    ? read.scriptLogLimit
                            : key == "ScriptFileLimit"   ? read.scriptFileLimit
                                                         : read.scriptSpriteLimit;
      const std::string log = log_.Text();
      return Expect(bound == c.bound, "the bound read: " + std::to_string(bound)) +
             Expect(CountOf(log, "[game] " + key + "=" + c.value.substr(0, 40)) == (c.logged ? 1 : 0),
                    "the lines naming the value:\n" + log.substr(0, 1000)) +
             Expect(Lines(log).size() == (c.logged ? 1u : 0u), "lines logged:\n" + log.substr(0, 1000));
    });
    EXPECT_EQ(problems, "");
  }
}

}  // namespace
}  // namespace builtintest::hostile_scripts
