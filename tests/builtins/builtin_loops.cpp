/*
 * Writes script source that calls one built-in over and over, and runs it under a step limit while
 * measuring processor time. A table gives the statements of one pass by built-in name, and the
 * running edition's own table decides which are declared and looped. SetUpLoopWorld comes first:
 * it compiles the looping script and runs its setup, which leaves large texts, sprites and open
 * files in script globals. RunLoopTimed then runs a function by name. In between,
 * UseStraightScript can swap in the same passes written out one after another, carrying the texts
 * and sprites across.
 */
#include "tests/builtins/builtin_loops.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "engine/foundation/edition.h"
#include "engine/foundation/registry.h"
#include "engine/map/builtins/script_bounds.h"
#include "engine/script/script.h"
#include "engine/units/engine.h"
#include "platform/settings/registry.h"
#include "tests/builtins/builtin_world.h"

namespace builtintest {

namespace {

// The settings key the loops' store gives the program.
constexpr char kSettingsKey[] = "HKEY_CURRENT_USER\\Software\\GridwrightLoops";

// The globals of the loops, made by setup():
//   big    16 MiB of "a", the longest text
//   sep    4095 times "a" and a "b": a separator that almost matches
//          everywhere in big
//   mb     1 MiB of "a", a long log line
//   lines  the longest stack's text
//   tank   a tank among the crowd on one spot, with the largest action stack
//   car    the train's head car
//   path   the settings key
//   h, hr  a file open for writing, one of long lines open for reading
//   n, x, u  a counter, an int and a text the loops write
constexpr char kGlobals[] =
    "string big, sep, mb, lines;\nstring path = \"\";\nstring u = \"\";\n"
    "int tank, car, h, hr;\nint n = 0;\nint x = 0;\n";

}  // namespace

// Refused calls come beside the costliest calls that are carried out: a
// text outside the store, a file outside the tree, a missing file or type.
extern const BuiltinLoop kBuiltinLoops[] = {
    {"CreateSprite", "DeleteSprite(CreateSprite(10, 700, 700, 0, 0, 0)); CreateSprite(99, 700, 700, 0, 0, 0);"},
    {"Flagman", "x = Flagman(n & 7); n++;"},
    // A type mask no unit has: each call walks every unit.
    {"FirstUnit", "FirstUnit(16384, -1);"},
    {"NextUnit", "if (!NextUnit()) FirstUnit(-1, -1);"},
    {"GetSprite", "GetSprite(10, 700, 700, 0);"},
    {"GetSpriteScr", "GetSpriteScr(10, 700, 700);"},
    {"FindNearestSprite", "FindNearestSprite(10, 700, 700, 100000, 0);"},
    {"FirstInBox", "FirstInBox(0, 0, 1536, 1536);"},
    {"NextInBox", "if (!NextInBox()) FirstInBox(0, 0, 1536, 1536);"},
    {"FirstSprite", "FirstSprite();"},
    {"NextSprite", "if (!NextSprite()) FirstSprite();"},
    {"Action", "x = Action(tank, 17, 700, 700, 0); x = Action(tank, 3, 0, 0, 0);"},
    {"GetDistance", "x = GetDistance(tank, 0, 0);"},
    // Code 5 is every line of the largest stack.
    {"ReplaceAct", "ReplaceAct(tank, 5, 1, 2, 3);"},
    {"GetSpriteVid", "x = GetSpriteVid(tank);"},
    {"DeleteSprite", "DeleteSprite(CreateSprite(10, 700, 700, 0, 0, 0)); DeleteSprite(0);"},
    {"GetX", "x = GetX(tank);"},
    {"GetY", "x = GetY(tank);"},
    {"GetZ", "x = GetZ(tank);"},
    {"GetDirection", "x = GetDirection(tank);"},
    {"GetAnimation", "x = GetAnimation(tank);"},
    {"GetDirectionTo", "x = GetDirectionTo(tank, 0, 0);"},
    {"GetStack", "u = GetStack(tank);"},
    // Each pass adds the longest stack's lines again, up to the memory
    // budget.
    {"SetStack", "SetStack(tank, lines);"},
    {"MenuSpriteUnderCursor", "MenuSpriteUnderCursor();"},
    {"MenuFind", "MenuFind(20, 999999, 0, 0);"},
    {"MenuLoad", "MenuLoad(\"missing.mnu\"); MenuLoad(\"..\\\\outside.mnu\"); MenuLoad(big);"},
    {"MenuDelete", "MenuDelete(\"\"); MenuDelete(\"missing.mnu\"); MenuDelete(big);"},
    {"MenuSelectedVid", "x = MenuSelectedVid();"},
    {"MenuSelectedDir", "x = MenuSelectedDir();"},
    {"MenuAction", "MenuAction(20, 999999, 3, 0, 0, 0); MenuAction(99, 999999, 3, 0, 0, 0);"},
    {"MenuCreate", "MenuCreate(20, 50, 400, 0, 0); MenuCreate(99, 50, 400, 0, 0);"},
    {"MenuLClick", "MenuLClick();"},
    {"MenuRClick", "MenuRClick();"},
    {"MenuFindNamed", "MenuFindNamed(big); MenuFindNamed(\"missing\");"},
    {"LoadMap", "LoadMap(\"missing.map\"); LoadMap(\"..\\\\outside.map\"); LoadMap(big);"},
    {"SaveMap", "SaveMap(\"saved.map\"); SaveMap(\"..\\\\outside.map\"); SaveMap(\"nofolder\\\\a.map\"); SaveMap(big);"},
    {"RecordDemo", "RecordDemo(\"..\\\\outside.dem\"); RecordDemo(big);"},
    {"Quit", "Quit(big);"},
    {"Exec", "x = Exec(big);", "x = Exec(big, big, big);"},
    {"PauseGame", "PauseGame(n & 1); n++;"},
    {"PlayerMessage", "PlayerMessage(big, 0, 0);"},
    {"LookAt", "LookAt(700, 700);"},
    {"SetViewport", "SetViewport(1, 0, 0, 1536, 1536);"},
    {"GetViewMode", "x = GetViewMode();"},
    {"SetMapBounds", "SetMapBounds(0, 0, 1536, 1536);"},
    {"PlayerScriptOn", "PlayerScriptOn(n & 1); n++;"},
    {"GetPreviousMapName", "u = GetPreviousMapName();"},
    {"GetMapName", "u = GetMapName();"},
    {"SetLanguage", "SetLanguage(big);"},
    {"EnableJoystick", "EnableJoystick(n & 1); n++;"},
    {"IsMapLoading", "x = IsMapLoading();"},
    {"GetInput", "x = GetInput(1, 0);"},
    {"WaitKey", "WaitKey(1, 0);"},
    {"SetCursor", "SetCursor(n & 3); n++;"},
    {"ConsumeInput", "ConsumeInput(1, 0);"},
    {"SetMousePos", "SetMousePos(100, 100);"},
    {"SaveInputMap", "SaveInputMap(\"input.cfg\"); SaveInputMap(\"..\\\\outside.cfg\"); SaveInputMap(big);"},
    {"LoadInputMap", "LoadInputMap(\"input.cfg\"); LoadInputMap(\"missing.cfg\"); LoadInputMap(big);"},
    {"SetSecondMusicVolume", "SetSecondMusicVolume(50);"},
    {"SetSfxVolume", "SetSfxVolume(50);"},
    {"SetMusicVolume", "SetMusicVolume(50);"},
    {"PlaySfx", "PlaySfx(1);"},
    {"StopSfx", "StopSfx(1);"},
    {"StopMusic", "StopMusic(0);"},
    {"PlaySfxAt", "PlaySfxAt(1, 700, 700);"},
    {"PlayMusic", "PlayMusic(\"missing.ogg\", 0, 0); PlayMusic(big, 0, 0);"},
    {"SetEffect", "SetEffect(1, 10, 0, 0);"},
    {"SetEnvironment", "SetEnvironment(1);"},
    {"SetGraphDetail", "x = SetGraphDetail(n & 3); n++;"},
    {"SetScreenGamma", "SetScreenGamma(50);"},
    {"SetWind", "SetWind(1, 1);"},
    {"PlayMovie", "PlayMovie(\"missing.avi\"); PlayMovie(big);"},
    {"IsMoviePlaying", "x = IsMoviePlaying();"},
    {"StopMovie", "StopMovie();"},
    {"IsMusicPlaying", "x = IsMusicPlaying();"},
    {"BlendGamma", "x = BlendGamma(10, 50, 100);"},
    {"GetScreenGamma", "x = GetScreenGamma();"},
    {"GetEffectProgress", "x = GetEffectProgress(1);"},
    {"GetScreenX", "x = GetScreenX();"},
    {"GetScreenY", "x = GetScreenY();"},
    {"SetScreenSize", "SetScreenSize(640, 480);"},
    {"GetGraphDetail", "x = GetGraphDetail();"},
    {"PlaySecondMusic", "PlaySecondMusic(\"missing.ogg\"); PlaySecondMusic(big);"},
    {"StopSecondMusic", "StopSecondMusic();"},
    // Distinct lines of 1 MiB, past the log's bound too.
    {"Log", "Log(IntToStr(n) + mb); n++;"},
    {"Rand", "x = Rand(9);"},
    {"ChangeZUnit", "ChangeZUnit(10, 0);"},
    {"GetTime", "x = GetTime();"},
    {"GetGridZ", "x = GetGridZ(700, 700);"},
    {"CanPlace", "CanPlace(10, 700, 700, 0);"},
    {"GetVid", "x = GetVid(10, 0); x = GetVid(99, 1);"},
    {"SetVid", "SetVid(10, 1, 100); SetVid(99, 1, 100);"},
    {"Sin", "x = Sin(n); n++;"},
    {"Cos", "x = Cos(n); n++;"},
    {"GetMapWidth", "x = GetMapWidth();"},
    {"GetMapHeight", "x = GetMapHeight();"},
    {"Genocide", "Genocide(11);"},
    {"ReplaceUnit", "ReplaceUnit(11, 10);"},
    {"ReloadVid", "ReloadVid();"},
    {"ToScreenX", "x = ToScreenX(700);"},
    {"ToScreenY", "x = ToScreenY(700, 0);"},
    {"Random", "x = Random(9);"},
    {"IsSegmentBlocked", "x = IsSegmentBlocked(0, 0, 0, 1536, 1536, 0);"},
    {"GetDateTime", "u = GetDateTime();"},
    // Lines of 1 MiB, up to the disk bound and refused past it.
    {"WriteLine", "WriteLine(h, mb);"},
    {"ReadLine", "u = ReadLine(hr); if (IsEof(hr)) { CloseFile(hr); hr = OpenRead(\"long.txt\"); }"},
    {"OpenRead", "x = OpenRead(\"missing.txt\"); x = OpenRead(\"..\\\\outside.txt\"); x = OpenRead(big);"},
    {"CloseFile", "CloseFile(OpenRead(\"long.txt\")); CloseFile(-1);"},
    {"OpenWrite", "x = OpenWrite(\"nofolder\\\\a.txt\"); x = OpenWrite(\"..\\\\outside.txt\"); x = OpenWrite(big);"},
    {"IsEof", "x = IsEof(hr);"},
    {"RegGetString",
     "u = RegGetString(path, \"missing\", \"d\"); u = RegGetString(path, big, big);"
     " u = RegGetString(\"HKEY_CURRENT_USER\\\\Software\\\\Elsewhere\", \"k\", \"d\");"},
    {"RegSetString",
     "RegSetString(path, \"new\" + IntToStr(n), \"v\"); n++;"
     " RegSetString(\"HKEY_CURRENT_USER\\\\Software\\\\Elsewhere\", \"k\", \"v\"); RegSetString(big, \"k\", \"v\");"},
    {"RegDeleteValue", "RegDeleteValue(path, \"missing\"); RegDeleteValue(big, \"k\");"},
    {"GetRegistryPath", "u = GetRegistryPath();"},
    {"FirstFile", "u = FirstFile(\"*\"); u = FirstFile(big);"},
    {"NextFile", "u = NextFile(); if (u == \"\") FirstFile(\"*\");"},
    {"GetUserFolder", "u = GetUserFolder();"},
    {"GetChar", "x = GetChar(big, 1000);"},
    {"IntToStr", "u = IntToStr(n);"},
    {"Format", "u = Format(\"%s\", big); u = Format(big, 5);"},
    {"StrLen", "x = StrLen(big);"},
    {"LowerCase", "u = LowerCase(big);"},
    {"UpperCase", "u = UpperCase(big);"},
    {"ToBase64", "u = ToBase64(big, 1);"},
    {"IsAlpha", "x = IsAlpha(n);"},
    {"GetIniString", "u = GetIniString(big, big);"},
    {"Crc", "x = Crc(big);"},
    {"LeftOf", "u = LeftOf(big, sep); u = LeftOf(\"xy\", big);"},
    {"RightOf", "u = RightOf(big, sep); u = RightOf(\"xy\", big);"},
    {"Mid", "u = Mid(big, 0, 16777215);"},
    {"GetRelation", "x = GetRelation(0, 1);"},
    {"SetRelation", "SetRelation(0, 1, n & 1); n++;"},
    {"GetMoney", "x = GetMoney(0);"},
    {"SetMoney", "SetMoney(0, n); n++;"},
    {"SetPlayerUnit", "SetPlayerUnit(0, tank);"},
    {"SetControlMode", "SetControlMode(0, n & 1); n++;"},
    {"IgnoreText", "IgnoreText(0, big);"},
    {"NetSend", "NetSend(0, big);"},
    {"NetReceive", "u = NetReceive(0, 0);"},
    {"GetTrainInfo", "x = GetTrainInfo(car, 0);"},
    {"Reserved251", "x = Reserved251(1, 2, 3, 4);"},
    {"Reserved252", "x = Reserved252(big, 0);"},
    {"PatrolTrain", "PatrolTrain(car, 700, 700);"},
    {"MarkRailPath", "MarkRailPath(0, 0, 1536, 1536, 1);"},
    {nullptr, nullptr}};

// Gives nullptr for a built-in that has no entry. The callers take that as nothing to run:
// LoopScript leaves the function out, StraightRepeats gives 0 and StraightScript an empty text.
const BuiltinLoop* FindBuiltinLoop(const char* name) {
  // The table has no count; the row with a null name ends it and has to stay last.
  for (const BuiltinLoop* loop = kBuiltinLoops; loop->name; ++loop)
    if (std::strcmp(loop->name, name) == 0) return loop;
  return nullptr;
}

// Named by code, so the row with code 17 gives "loop17". LoopScript uses this for the definition,
// and a caller gets the same name from the same row to run it.
std::string LoopFunction(const BUILTIN_ROW* row) { return "loop" + std::to_string(row->code); }

namespace {

// Each built-in of the running edition's table under its own name, an
// argument of each of its row's kinds (a text for 'a': the loops give Format
// a text or an int), and the globals the loops share.
std::string LoopDeclarations() {
  std::string script;
  // Goes by the running edition's table and not by the loops, so a name or signature that differs
  // between editions is declared as this edition has it.
  for (int i = 0; i < BuiltinCount(); ++i) {
    const BUILTIN_ROW* row = BuiltinAt(i);
    script += std::string("extern ") + row->name + "(";
    // One parameter for each letter, named by its position: a row with code 12 and the arguments
    // "si" becomes "extern Name(string a0, int a1) 12;". A letter other than 's' and 'a' is
    // declared as an int.
    for (const char* a = row->arguments; *a; ++a)
      script += std::string(a == row->arguments ? "" : ", ") + (*a == 's' || *a == 'a' ? "string" : "int") + " a" +
                std::to_string(a - row->arguments);
    script += ") " + std::to_string(row->code) + ";\n";
  }
  return script + kGlobals;
}

// The later edition's body is optional and replaces the common one where the argument lists
// differ, as for Exec, which takes one text in the first edition and three in the later one.
const char* BodyOf(const BuiltinLoop& loop) { return IsLaterEdition() && loop.laterBody ? loop.laterBody : loop.body; }

}  // namespace

// Puts together the declarations, setup, the empty loop and one endless function for each built-in
// that has a body. The sizes are written into the source as numbers, so another size needs a new
// compile.
std::string LoopScript(const LoopWorldSize& size) {
  std::string script = LoopDeclarations();
  // Doubling "a" 24 times gives 2^24 = 16777216 characters. The last argument of Mid is the index
  // of the last character taken, so 4094 gives 4095 times "a", which the "b" brings to 4096, and
  // 1048575 gives exactly 1 MiB.
  script += "setup(int c) { int i;\n"
            "  car = c;\n"
            "  big = \"a\"; for (i = 0; i < 24; i++) big = big + big;\n"
            "  sep = Mid(big, 0, 4094) + \"b\"; mb = Mid(big, 0, 1048575);\n";
  // Each round overwrites tank, so the last one made is the tank the loops work on.
  script += "  for (i = 0; i < " + std::to_string(size.crowd) + "; i++) tank = CreateSprite(10, 700, 700, 0, 0, 0);\n";
  // With a crowd of 0 the loop above makes none, and the action stack below still needs a tank.
  script += "  if (!tank) tank = CreateSprite(10, 700, 700, 0, 0, 0);\n";
  // The text doubles until it has at least the wanted number of lines, so the count is rounded up
  // to a power of two: 1000 gives 1024, and 0 or 1 gives the single line it starts with.
  script += "  lines = \"A1,2,3;\"; for (i = 1; i < " + std::to_string(size.stackLines) + "; i = i + i) lines = lines + lines;\n";
  script += "  SetStack(tank, lines);\n";
  // Lays the items out in rows of 360, 4 apart both ways, so that they do not share one spot. Item
  // 361 has remainder 1 and row 1 and so stands at 54, 44.
  script += "  for (i = 0; i < " + std::to_string(size.menuItems) +
            "; i++) MenuCreate(20, 50 + (i % 360) * 4, 40 + (i / 360) * 4, 0, 0);\n";
  // The settings store is the first edition's.
  if (FindBuiltin(207) && FindBuiltin(209))
    script += "  path = GetRegistryPath();\n  for (i = 0; i < " + std::to_string(size.settings) +
              "; i++) RegSetString(path, \"name\" + IntToStr(i), \"value\");\n";
  // Writes four lines of 1 MiB and closes the file before opening it for reading. The handle h is
  // then used again for a second file, so the WriteLine loop does not touch what the ReadLine loop
  // reads. The saved input map gives LoadInputMap a file to find. The function tightest calls no
  // built-in, so running it shows the cost of bare steps.
  script += "  h = OpenWrite(\"long.txt\"); for (i = 0; i < 4; i++) WriteLine(h, mb); CloseFile(h);\n"
            "  hr = OpenRead(\"long.txt\"); h = OpenWrite(\"written.txt\");\n"
            "  SaveInputMap(\"input.cfg\");\n"
            "  return tank; }\n"
            "tightest() { while (1) {} return 0; }\n";
  for (int i = 0; i < BuiltinCount(); ++i) {
    const BUILTIN_ROW* row = BuiltinAt(i);
    const BuiltinLoop* loop = FindBuiltinLoop(row->name);
    if (!loop) continue;
    // The loop has no end of its own: the script's step limit has to stop it, so it must not be
    // run with the limit of 0 that setup uses.
    script += LoopFunction(row) + "() { while (1) { " + BodyOf(*loop) + " } return 0; }\n";
  }
  return script;
}

// How many passes the straight code needs to use up the given steps, cut down to what fits into
// kStraightCodeBytes. A built-in without a loop gives 0.
int StraightRepeats(const BUILTIN_ROW* row, int64_t steps) {
  const BuiltinLoop* loop = FindBuiltinLoop(row->name);
  if (!loop) return 0;
  // Each pass calls a built-in at least (16 steps); its code, with the count
  // after it, takes about a byte per character of its text and 30 more.
  const int64_t enough = steps / 16 + 10;
  // For example, "x = GetX(tank);" has 15 characters and so counts as 45 bytes a pass. A budget of
  // 1600000 steps asks for 100010 passes, and the smaller of the two numbers is taken.
  const int64_t fit = kStraightCodeBytes / (int64_t(std::strlen(BodyOf(*loop))) + 30);
  // A body too long for the code size would give 0, so at least one pass is kept. The 64-bit
  // numbers are narrowed only after the smaller one is chosen.
  return int(std::max<int64_t>(1, std::min(enough, fit)));
}

// The same body as the loop's, but written out one pass after another, so the script runs through
// fresh code without jumping back. The row must have a loop; otherwise the text is empty.
std::string StraightScript(const BUILTIN_ROW* row, int repeats) {
  const BuiltinLoop* loop = FindBuiltinLoop(row->name);
  if (!loop) return std::string();
  std::string script = LoopDeclarations();
  // The counter p is a global that straight does not reset, so passes add up over calls: after
  // straight(5), straight(8) runs three more. A last of 0 or less returns before the first pass.
  // The function take opens the files anew, and long.txt must already have been written by setup.
  script += "int p = 0;\n"
            "take(int t, int c) { tank = t; car = c; h = OpenWrite(\"written.txt\"); hr = OpenRead(\"long.txt\"); }\n"
            "straight(int last) {\n  if (last <= 0) return 0;\n";
  const std::string pass = std::string("  ") + BodyOf(*loop) + " if (++p >= last) return p;\n";
  // The text can grow very long, so its room is taken once; the 32 extra characters cover the
  // closing lines.
  script.reserve(script.size() + pass.size() * size_t(repeats) + 32);
  for (int i = 0; i < repeats; ++i) script += pass;
  return script + "  return p;\n}\n";
}

// Replaces the world's script, so setup must have run in the old one: its globals are read before
// the compile and put into the new script after it. The counters n and p start again at 0. On
// failure, the reason goes into why.
bool UseStraightScript(BuiltinWorld& world, const BUILTIN_ROW* row, int repeats, std::string* why) {
  SCRIPT& script = world.GetScript();
  // The texts and sprites of the loops' world, taken over by the new script.
  const char* const kTexts[] = {"big", "sep", "mb", "lines", "path"};
  // The texts are held here because the compile replaces the script they are read from. Building
  // them again would mean repeating setup, with its crowd and its menu.
  STRING texts[5];
  for (int i = 0; i < 5; ++i) texts[i] = script.GetVariableString(kTexts[i]);
  const int32_t tank = script.GetVariableInt("tank", nullptr);
  const int32_t car = script.GetVariableInt("car", nullptr);
  // The caller's limit is kept and put back at the end, so that take is not cut short by a small
  // limit meant for the measured run.
  const int64_t steps = script.StepLimit();
  script.SetStepLimit(0);
  const std::string source = StraightScript(row, repeats);
  // An empty source means the table has no body for this built-in. It is caught before the
  // compile, because it would leave a script without take and straight.
  if (source.empty() || !world.Compile(source)) {
    *why = std::string("the straight code of ") + row->name + " does not compile";
    return false;
  }
  for (int i = 0; i < 5; ++i) script.SetVariableStr(kTexts[i], texts[i]);
  // The sprites go in as sprite arguments, while the two file handles are not carried over: take
  // opens both files itself.
  world.Run("take", "pp", tank, car);
  script.SetStepLimit(steps);
  return true;
}

// Runs the named function until it returns or the step limit stops it, and gives back the seconds
// together with the steps really made, so a caller can work out the cost per step. For the
// straight code, argument is the number of passes.
LoopRun RunLoopTimed(BuiltinWorld& world, const std::string& function, int64_t steps, int argument) {
  // Reads the processor time of the whole process, not the time of day, so waiting and the load of
  // other programs do not count as the script's cost.
  const auto cpuSeconds = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  };
  SCRIPT& script = world.GetScript();
  // Set before the clock is read, and left in place afterwards. For the endless loops this limit
  // is what brings Run back.
  script.SetStepLimit(steps);
  const double start = cpuSeconds();
  world.Run(function.c_str(), "i", argument);
  return LoopRun{cpuSeconds() - start, script.LastRunSteps()};
}

// Points the settings store at a file in the given folder for as long as the object lives.
// SetRegistryFile hands back the file used before, which is kept for the destructor. The switch
// happens in the initialiser list, ahead of the new REGISTRY, so that the registry is made with
// the new file in place.
LoopSettings::LoopSettings(const std::string& folder)
    : oldFile_(plat::SetRegistryFile(folder + "/loops.reg")), oldSettings_(SettingsRegistry) {
  SettingsRegistry = new REGISTRY(kSettingsKey);
}

LoopSettings::~LoopSettings() {
  // Undoes the constructor in reverse: the loops' registry goes while its own file is still set,
  // then the old pointer and the old file come back.
  delete SettingsRegistry;
  SettingsRegistry = oldSettings_;
  plat::SetRegistryFile(oldFile_);
}

// Has to succeed before a loop is run or the straight code is swapped in. False comes with the
// reason in why, either for a script that does not compile or for a setup that gave no tank.
bool SetUpLoopWorld(BuiltinWorld& world, const LoopWorldSize& size, std::string* why) {
  SCRIPT& script = world.GetScript();
  // The crowd and the menu are made by the script, beside what a loop makes.
  ScriptSprites().SetLimit(int64_t(size.crowd) + size.menuItems + 1000);
  if (!world.Compile(LoopScript(size))) {
    *why = "the loops' script does not compile";
    return false;
  }
  // Setup creates as many sprites, menu items and settings as the sizes ask for, so it runs with
  // the limit at 0. It stays 0 afterwards, and RunLoopTimed sets its own before each run.
  script.SetStepLimit(0);
  // The world must already have a car, as the first one is passed to setup for the train
  // built-ins. Setup returns the tank, so 0 means that no tank could be made.
  const int tank = world.Run("setup", "p", world.cars[0]->GetId());
  if (!tank) {
    *why = "the loops' world was not made";
    return false;
  }
  return true;
}

}  // namespace builtintest
