// The built-ins on sprite-type properties and on the world outside the map
// (text files, the settings store, file search, program start), row by row
// in both editions: the values each takes from the stack, the kind of its
// result and one effect. Then their edge cases as scripts run them: loops
// over a file that failed to open, CR LF lines, a recorded run played back
// after the file and the settings changed, a search past its end, and every
// refusal (outside paths and keys, Exec) logging one line and leaving nothing
// behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/crc32.h"
#include "engine/foundation/registry.h"
#include "engine/map/builtins/builtin_table.h"
#include "engine/map/builtins/script_files.h"
#include "engine/map/builtins/vid_properties.h"
#include "engine/map/demo.h"
#include "engine/world/vid.h"
#include "platform/base/paths.h"
#include "tests/builtins/builtin_fixture.h"
#include "tests/support/temp_registry.h"

// A namespace of its own: the tests of one folder build as one unit.
namespace builtintest::outside {
namespace {

// Rows, tests and the fixture build their keys from this path, and code 209 must return exactly
// this text. The script literals and some expected keys below spell the path out again, so a
// change here has to be repeated there.
constexpr const char* kSettingsPath = "SOFTWARE\\Pellwick\\gridwright";
// Pushed below the arguments before a call. If a handler pops one value too many, the final pop no
// longer yields this number.
constexpr int32_t kSentinel = 515151;

// A value a script passes or gets back: an int, a text, or nothing.
struct Value {
  enum Kind { kNone, kInt, kText } kind = kNone;
  int32_t number = 0;
  std::string text;
};
Value None() { return {}; }
Value Int(int32_t v) { return {Value::kInt, v, {}}; }
Value Text(std::string t) { return {Value::kText, 0, std::move(t)}; }

// Swaps the global SettingsRegistry for an object on the test's own key while a test lives, and
// puts the old pointer back at the end. Code that runs in between sees the test's settings, so
// tests must not keep the pointer beyond their own body.
class OutsideBuiltinsTest : public BuiltinTest {
 public:
  // What the row cases reach of the fixture.
  BuiltinLog& Log() { return log_; }
  gwtest::TempDir& Dir() { return dir_; }
  BuiltinWorld& World() { return world(); }
  // Opens the key anew on each call, so it reads the store and not the state of an object a test
  // holds. A missing value comes back as "(none)", which therefore must not be stored as a real
  // value.
  STRING Setting(const char* path, const char* key) { return REGISTRY(path).GetString(key, "(none)"); }
  // A handle the map's script opened, for the rows that need one.
  int32_t OpenForScript(const char* name, const char* text) {
    dir_.Write(name, text);
    // The handle belongs to the script of the current world, so this has to be called after a
    // Rebuild and not before it.
    return ScriptFiles().OpenRead(world().GetScript(), name);
  }

 protected:
  OutsideBuiltinsTest() : registry_(dir_) {
    oldSettings_ = SettingsRegistry;
    SettingsRegistry = new REGISTRY(kSettingsPath);
  }
  ~OutsideBuiltinsTest() override {
    // The destructor body runs before the inherited folder and the registry_ member are destroyed,
    // so files are closed and the settings object is deleted while both still exist.
    ScriptFiles().CloseAll(nullptr);
    delete SettingsRegistry;
    SettingsRegistry = oldSettings_;
  }

  // Compiles the script and runs main; the value of its global text `out`.
  std::string RunForText(const std::string& source) {
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a failed compile the run therefore still goes on, and the text it returns means
    // nothing.
    EXPECT_TRUE(world().Compile(source)) << log_.Text();
    // Cleared between compile and run, so that the counts callers take from the log cover the run
    // alone.
    log_.Clear();
    world().Run("main");
    return world().GetScript().GetVariableString("out").c_str();
  }

  gwtest::TempRegistry registry_;
  REGISTRY* oldSettings_ = nullptr;
};

// ---- Every row: its pops, its result's kind, one effect ----

struct RowCase {
  int code;
  // The arguments, made after the set-up (a handle may come from it).
  std::function<std::vector<Value>(OutsideBuiltinsTest&)> args;
  Value result;
  // Runs on the freshly rebuilt world, before `args` is evaluated. Null means that nothing needs
  // preparing.
  std::function<void(OutsideBuiltinsTest&)> setUp;
  // Runs after the result has been checked and taken off the stack. Null means that the result is
  // the whole check.
  std::function<void(OutsideBuiltinsTest&)> effect;
  uint8_t editions = BE_BOTH;
};

class OutsideRowsTest : public OutsideBuiltinsTest {
 public:
  void RunRow(const RowCase& c);
  // Carries a file handle from a row's set-up to its arguments. RunRow resets it to 0 first, so a
  // handle from an earlier row cannot slip through.
  int32_t handle = 0;
};

// For rows whose arguments are known when the table is built. The list is captured by copy because
// the returned function outlives this call.
std::function<std::vector<Value>(OutsideBuiltinsTest&)> Args(std::vector<Value> values) {
  return [values](OutsideBuiltinsTest&) { return values; };
}

// Builds the table afresh on each call. Its functions receive the running test as a parameter, and
// the casts to T are valid only because OutsideRowsTest is the class that runs them.
std::vector<RowCase> Rows() {
  using T = OutsideRowsTest;
  // Puts the handle in front of the other arguments. It is read when the row runs, not when the
  // table is built, since the file is opened only by the set-up.
  auto withHandle = [](std::vector<Value> rest) {
    return [rest](OutsideBuiltinsTest& t) {
      std::vector<Value> all{Int(static_cast<T&>(t).handle)};
      all.insert(all.end(), rest.begin(), rest.end());
      return all;
    };
  };
  return {
      {114, Args({Text("tool.sh one two")}), Int(1), nullptr,
       [](OutsideBuiltinsTest& t) {
         // The first edition passes one text and quotes the whole command with the reason. The
         // later edition's row passes three texts, and its log line quotes just the first of them.
         EXPECT_EQ(t.Log().Count("    can't Exec 'tool.sh one two' because check file crc error"), 1);
       },
       BE_FIRST},
      {114, Args({Text("tool.sh"), Text("one two"), Text("")}), Int(1), nullptr,
       [](OutsideBuiltinsTest& t) { EXPECT_EQ(t.Log().Count("    can't Exec 'tool.sh'"), 1); }, BE_LATER},
      {200, withHandle({Text("a line")}), None(),
       [](OutsideBuiltinsTest& t) {
         static_cast<T&>(t).handle = ScriptFiles().OpenWrite(t.World().GetScript(), "out.txt");
       },
       [](OutsideBuiltinsTest& t) {
         // Closing before the read keeps the check independent of when the written text reaches
         // the disk.
         ScriptFiles().CloseAll(nullptr);
         EXPECT_EQ(t.Dir().Read("out.txt"), "a line\r\n");
       }},
      {201, withHandle({}), Text("first"),
       [](OutsideBuiltinsTest& t) { static_cast<T&>(t).handle = t.OpenForScript("in.txt", "first\r\nsecond\r\n"); },
       [](OutsideBuiltinsTest&) { EXPECT_EQ(BuiltinState().text, "first"); }},
      {202, Args({Text("IN.TXT")}), Int(-1), [](OutsideBuiltinsTest& t) { t.Dir().Write("in.txt", "x\r\n"); },
       [](OutsideBuiltinsTest&) { EXPECT_EQ(ScriptFiles().OpenCount(), 1); }},
      {203, withHandle({}), None(),
       [](OutsideBuiltinsTest& t) { static_cast<T&>(t).handle = t.OpenForScript("in.txt", "x\r\n"); },
       [](OutsideBuiltinsTest&) { EXPECT_EQ(ScriptFiles().OpenCount(), 0); }},
      {204, Args({Text("new.txt")}), Int(-1), nullptr,
       [](OutsideBuiltinsTest& t) {
         EXPECT_TRUE(t.Dir().Exists("new.txt"));
         EXPECT_EQ(ScriptFiles().OpenCount(), 1);
       }},
      {205, withHandle({}), Int(SCRIPT_FILES::kEofFlag),
       [](OutsideBuiltinsTest& t) {
         auto& row = static_cast<T&>(t);
         row.handle = t.OpenForScript("empty.txt", "");
         STRING line;
         // The end is flagged by a read that finds nothing, so one line is read from the empty
         // file before the built-in is asked.
         ScriptFiles().ReadLine(t.World().GetScript(), row.handle, line);
       },
       nullptr},
      {206, Args({Text(std::string(kSettingsPath) + "\\Game"), Text("Name"), Text("default")}), Text("stored"),
       [](OutsideBuiltinsTest&) { REGISTRY(STRING(kSettingsPath) + "\\Game").SetString("Name", "stored"); },
       [](OutsideBuiltinsTest&) { EXPECT_EQ(BuiltinState().text, "stored"); }, BE_FIRST},
      {207, Args({Text(std::string(kSettingsPath) + "\\Game"), Text("Name"), Text("set")}), None(), nullptr,
       [](OutsideBuiltinsTest& t) { EXPECT_EQ(t.Setting("SOFTWARE\\Pellwick\\gridwright\\Game", "Name"), "set"); },
       BE_FIRST},
      {208, Args({Text(kSettingsPath), Text("Gone")}), None(),
       [](OutsideBuiltinsTest&) { REGISTRY(kSettingsPath).SetString("Gone", "soon"); },
       [](OutsideBuiltinsTest& t) { EXPECT_EQ(t.Setting(kSettingsPath, "Gone"), "(none)"); }, BE_FIRST},
      {209, Args({}), Text(kSettingsPath), nullptr, nullptr, BE_FIRST},
      {210, Args({Text("maps\\*.MAP")}), Text("a.map"),
       [](OutsideBuiltinsTest& t) {
         // b.map is written before a.map, so getting a.map first shows that the result does not
         // follow the order of writing. The pattern's upper-case extension has to match the
         // lower-case names and leave c.txt out.
         t.Dir().Write("maps/b.map", "");
         t.Dir().Write("maps/a.map", "");
         t.Dir().Write("maps/c.txt", "");
       },
       [](OutsideBuiltinsTest&) { EXPECT_TRUE(BuiltinState().search.IsValid()); }},
      {211, Args({}), Text("b.map"),
       [](OutsideBuiltinsTest& t) {
         t.Dir().Write("maps/b.map", "");
         t.Dir().Write("maps/a.map", "");
         // NextFile continues the search held in the shared state, so the first name is taken here
         // directly and the row must then deliver the second.
         STRING first = FindFirstName(BuiltinState().search, "maps\\*.map", nullptr);
         ASSERT_EQ(first, "a.map");
       },
       nullptr},
      {177, Args({Int(BuiltinWorld::kTank), Int(VS_CLASS)}), Int(B_UNIT), nullptr, nullptr},
      {177, Args({Int(BuiltinWorld::kScout), Int(VS_NAME)}), Text("builtin test type"), nullptr, nullptr},
      {178, Args({Int(BuiltinWorld::kTank), Int(VS_SCRIPT_VALUE), Int(-42)}), None(), nullptr,
       [](OutsideBuiltinsTest& t) { EXPECT_EQ(t.World().GetVid(BuiltinWorld::kTank)->GetScriptValue(), -42); }},
  };
}

// An Int(-1) result stands for any handle: an int that is not 0.
void OutsideRowsTest::RunRow(const RowCase& c) {
  // Each row starts from a new world, no handle and a closed search. Without the close, the check
  // that code 210 leaves a valid search could pass on one left open earlier.
  Rebuild();
  handle = 0;
  BuiltinState().search.Close();
  if (c.setUp) c.setUp(*this);
  const BUILTIN_ROW* row = FindBuiltin(c.code);
  ASSERT_NE(row, nullptr);
  ASSERT_NE(row->handler, nullptr);
  const std::vector<Value> args = c.args(*this);
  // The table holds one letter per argument, so the length of that string is the number of values
  // the handler must pop.
  ASSERT_EQ(std::strlen(row->arguments), args.size());
  SCRIPT& script = world().GetScript();
  script.PushInt(kSentinel);
  for (size_t i = 0; i < args.size(); ++i) {
    // Only 's' is told apart here: a text needs that letter, and a number is accepted for any
    // other.
    EXPECT_EQ(args[i].kind == Value::kText, row->arguments[i] == 's') << "argument " << i;
    if (args[i].kind == Value::kText)
      script.PushString(args[i].text.c_str());
    else
      script.PushInt(args[i].number);
  }
  const int before = script.StackCount();
  log_.Clear();
  const int after = Call(c.code);
  const bool pushes = c.result.kind != Value::kNone;
  // For code 206 on an empty stack, the sentinel and three texts make `before` 4. The call must
  // leave 4 - 3 + 1 = 2 values, the sentinel in slot 0 and the result in slot 1. A wrong count
  // stops the row, as the slot read next would be the wrong one.
  ASSERT_EQ(after, before - int(args.size()) + (pushes ? 1 : 0)) << "the arguments popped, the result pushed";
  EXPECT_EQ(pushes, row->result != BR_NONE);
  if (pushes) {
    const SCRIPTSTACK& top = script.StackSlot(after - 1);
    EXPECT_EQ(top.IsString(), c.result.kind == Value::kText);
    // A row whose result kind depends on its arguments is marked BR_VARIES. Code 177 needs this,
    // as it gives an int for VS_CLASS and a text for VS_NAME.
    EXPECT_TRUE(row->result == BR_VARIES || row->result == (top.IsString() ? BR_TEXT : BR_INT));
    if (c.result.kind == Value::kText)
      EXPECT_EQ(std::string(top.text.c_str()), c.result.text);
    else if (c.result.number == -1)
      EXPECT_GT(top.value, 0);
    else
      EXPECT_EQ(top.value, c.result.number);
    if (top.IsString())
      script.PopString();
    else
      script.PopInt();
  }
  EXPECT_EQ(script.PopInt(), kSentinel) << "nothing popped beyond the arguments";
  if (c.effect) c.effect(*this);
  // Both rows of code 114 expect a refusal in the log, so the check for a quiet call leaves them
  // out.
  if (c.code != 114) {
    EXPECT_FALSE(log_.Contains("!!!ERROR")) << log_.Text();
  }
}

TEST_F(OutsideRowsTest, EveryRowPopsItsArgumentsPushesItsResultAndActs) {
  for (Edition edition : {Edition::First, Edition::Later}) {
    for (const RowCase& c : Rows()) {
      if (!(c.editions & (edition == Edition::First ? BE_FIRST : BE_LATER))) continue;
      // Set before RunRow, because FindBuiltin answers for the current edition: codes 206 to 209
      // are found in the first and not in the later one.
      SetEdition(edition);
      SCOPED_TRACE(std::string(edition == Edition::First ? "first" : "later") + " edition, code " +
                   std::to_string(c.code));
      RunRow(c);
      // Several effects count the open files. The row for 202 leaves one open, and without this
      // the following row for 203 would count 1 where it expects 0.
      ScriptFiles().CloseAll(nullptr);
    }
  }
}

TEST_F(OutsideRowsTest, EveryRowHasACase) {
  for (Edition edition : {Edition::First, Edition::Later}) {
    SetEdition(edition);
    // This list is kept by hand, apart from Rows(). A new code has to be added here too, or a
    // missing case for it goes unnoticed.
    for (int code : {114, 177, 178, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211}) {
      const BUILTIN_ROW* row = FindBuiltin(code);
      const bool registry = code >= 206 && code <= 209;
      if (edition == Edition::Later && registry) {
        EXPECT_EQ(row, nullptr) << code << ": unknown in the later edition";
        continue;
      }
      ASSERT_NE(row, nullptr) << code;
      EXPECT_NE(row->handler, nullptr) << code;
      const uint8_t mine = edition == Edition::First ? BE_FIRST : BE_LATER;
      bool covered = false;
      // The case must name the edition being checked. One that covers a code in the other edition
      // alone does not count.
      for (const RowCase& c : Rows()) covered = covered || (c.code == code && (c.editions & mine));
      EXPECT_TRUE(covered) << code;
    }
  }
}

// ---- Text files ----

// A handle that failed to open is no file: the loop that reads to the end
// stops at once, and the failed open is reported as a file not opened.
TEST_F(OutsideBuiltinsTest, ReadingLoopOverAFileThatFailedToOpenEndsAtOnce) {
  const std::string prelude =
      "extern OpenRead(string f) 202;\nextern ReadLine(int h) 201;\nextern IsEof(int h) 205;\n"
      "extern CloseFile(int h) 203;\nstring out;\n";
  // The loop makes four reads of these three lines. The fourth finds the end, gives the empty text
  // and sets the flag, which is why the expected text ends in a second bar.
  dir_.Write("three.txt", "one\r\ntwo\r\nthree\r\n");
  struct Case {
    const char* file;
    const char* lines;
    bool reported;
  } cases[] = {{"missing.txt", "", true}, {"three.txt", "one|two|three||", false}, {"..\\three.txt", "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string text = RunForText(prelude + "main() { int h = OpenRead(\"" + std::string(c.file) +
                                        "\"); while (!IsEof(h)) { out = out + ReadLine(h) + \"|\"; }"
                                        " CloseFile(h); return 0; }");
    EXPECT_EQ(text, c.lines);
    EXPECT_EQ(log_.Count("Couldn't open 'missing.txt'"), c.reported ? 1 : 0) << log_.Text();
    // A failed open must still leave a handle on the stack, and the calls that take this handle
    // must pop and push as usual, or the machine would report a stack error.
    EXPECT_FALSE(log_.Contains("stack error")) << log_.Text();
  }
}

// Lines written end in CR LF; read back, each comes without them, and a
// forged handle writes nowhere.
TEST_F(OutsideBuiltinsTest, ScriptLinesEndInCrLf) {
  const std::string text = RunForText(
      "extern OpenWrite(string f) 204;\nextern OpenRead(string f) 202;\nextern WriteLine(int h, string t) "
      "200;\nextern ReadLine(int h) 201;\nextern CloseFile(int h) 203;\nstring out;\n"
      "main() { int h = OpenWrite(\"notes.txt\"); WriteLine(h, \"alpha\"); WriteLine(h, \"\"); "
      "WriteLine(h + 32, \"forged\"); WriteLine(h, \"omega\"); CloseFile(h); h = OpenRead(\"notes.txt\");"
      " out = ReadLine(h) + \"|\" + ReadLine(h) + \"|\" + ReadLine(h) + \"|\" + ReadLine(h); return 0; }");
  // The empty text becomes a bare CR LF, and the line sent to the forged handle is missing without
  // disturbing the lines around it.
  EXPECT_EQ(dir_.Read("notes.txt"), "alpha\r\n\r\nomega\r\n");
  // Four reads joined by three bars: "alpha", the empty line, "omega", and the empty text of a
  // read past the end.
  EXPECT_EQ(text, "alpha||omega|");
  EXPECT_EQ(log_.Count("Invalid file handle for WriteLine"), 1) << log_.Text();
}

// A recorded run that read one line and one setting plays back with the same
// two texts after both changed; the playback opens, writes and deletes
// nothing, and past the recorded texts reads the empty text.
TEST_F(OutsideBuiltinsTest, RecordedRunPlaysBackItsTextsAfterTheWorldChanged) {
  const std::string key = std::string(kSettingsPath) + "\\Saves";
  const std::string scriptKey = "SOFTWARE\\\\Pellwick\\\\gridwright\\\\Saves";  // as a script literal
  // The same source runs three times: recorded, played back, and played back again with no texts
  // left. `opened` keeps the handle so that the test can see whether a run really opened the file.
  const std::string source =
      "extern OpenRead(string f) 202;\nextern OpenWrite(string f) 204;\nextern ReadLine(int h) "
      "201;\nextern CloseFile(int h) 203;\nextern RegGetString(string p, string k, string d) 206;\n"
      "extern RegSetString(string p, string k, string v) 207;\nextern RegDeleteValue(string p, string k) 208;\n"
      "string out;\nint opened;\n"
      "main() { int h = OpenRead(\"in.txt\"); opened = h; out = ReadLine(h); CloseFile(h);\n"
      " out = out + \"|\" + RegGetString(\"" + scriptKey + "\", \"Last\", \"none\");\n"
      " RegSetString(\"" + scriptKey + "\", \"Written\", \"by the run\"); RegDeleteValue(\"" + scriptKey +
      "\", \"Keep\");\n"
      " CloseFile(OpenWrite(\"made.txt\")); return 0; }";
  dir_.Write("in.txt", "old line\r\nsecond\r\n");
  REGISTRY(key.c_str()).SetString("Last", "old value");

  ASSERT_TRUE(world().RecordDemo("run.dem"));
  world().BeginDemoRecording("maps\\m.map", 77);
  EXPECT_EQ(RunForText(source), "old line|old value");
  // The end of the recording, as the map's release writes it.
  RESOURCE& demo = world().GetDemo();
  // The end mark and the closing of the element complete the recording. It must be closed before
  // the same RESOURCE is opened for playback, and the record flag is cleared so that later runs do
  // not write to it.
  demo.WriteInt32(kDemoEndMark);
  demo.EndElement();
  ASSERT_EQ(demo.Close(), 0);
  world().SetFlag(MAP_DEMO_RECORD, false);

  // Each trace of the recorded run is reversed: the inputs get new texts, "Written" and made.txt
  // go, and "Keep" returns. If playback touched the file or the settings, one of the checks below
  // would see it.
  dir_.Write("in.txt", "new line\r\n");
  REGISTRY(key.c_str()).SetString("Last", "new value");
  REGISTRY(key.c_str()).DeleteValue("Written");
  REGISTRY(key.c_str()).SetString("Keep", "kept");
  ASSERT_EQ(std::remove("made.txt"), 0);

  STRING mapName;
  uint32_t seed = 0;
  int32_t clock = 0;
  ASSERT_TRUE(OpenDemoPlayback(demo, "run.dem", mapName));
  // Seed and clock are read in this order, which the && guarantees, and before the play flag is
  // set. The recorded texts are next when the script runs.
  ASSERT_TRUE(ReadDemoSeed(demo, seed) && ReadDemoClock(demo, clock));
  world().SetFlag(MAP_DEMO_PLAY, true);
  EXPECT_EQ(RunForText(source), "old line|old value");
  EXPECT_EQ(world().GetScript().GetVariableInt("opened", nullptr), 0) << "nothing opened during the playback";
  EXPECT_EQ(Setting(key.c_str(), "Written"), "(none)");
  EXPECT_EQ(Setting(key.c_str(), "Keep"), "kept");
  EXPECT_FALSE(dir_.Exists("made.txt"));
  // The recorded texts are used up.
  EXPECT_EQ(RunForText(source), "|");
  demo.Close();
  world().SetFlag(MAP_DEMO_PLAY, false);
}

// ---- File search ----

TEST_F(OutsideBuiltinsTest, NextFileAfterTheEndKeepsGivingTheEmptyText) {
  dir_.Write("maps/one.map", "");
  dir_.Write("maps/two.MAP", "");
  dir_.Write("maps/notes.txt", "");
  // The loop collects the two maps, whatever the case of folder and extension, and skips
  // notes.txt. The brackets then hold two calls past the end, and the search without a match adds
  // two more empty texts after them.
  const std::string text = RunForText(
      "extern FirstFile(string p) 210;\nextern NextFile() 211;\nstring out;\n"
      "main() { string n = FirstFile(\"MAPS\\\\*.map\"); while (n != \"\") { out = out + n + \"|\"; n = NextFile(); }"
      " out = out + \"[\" + NextFile() + NextFile() + \"]\" + FirstFile(\"maps\\\\*.none\") + NextFile(); return 0; }");
  EXPECT_EQ(text, "one.map|two.MAP|[]");
  EXPECT_FALSE(BuiltinState().search.IsValid());
}

// ---- Refusals: one line each, nothing left behind ----

TEST_F(OutsideBuiltinsTest, RefusedPathsAndKeysLogOneLineAndLeaveNothing) {
  gwtest::TempDir outside;  // the working folder moves there: come back
  const std::string outsideDir = outside.path();
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  // The parent folder is not the test's own, so the process id keeps this name apart from files
  // that other runs may put there.
  const std::string parentName = "gw-refused-" + std::to_string(getpid()) + ".txt";
  struct Case {
    std::string call;   // an expression the script evaluates into `out`
    std::string result;
    std::string logged;
  } cases[] = {
      {"OpenWrite(\"" + outsideDir + "/abs.txt\")", "0", "OpenWrite refuses the file"},
      {"OpenWrite(\"..\\\\" + parentName + "\")", "0", "OpenWrite refuses the file"},
      {"OpenWrite(\"C:\\\\drive.txt\")", "0", "OpenWrite refuses the file"},
      {"OpenRead(\"..\\\\" + parentName + "\")", "0", "OpenRead refuses the file"},
      {"FirstFile(\"..\\\\*\")", "", "FirstFile refuses the file"},
      {"FirstFile(\"" + outsideDir + "/*\")", "", "FirstFile refuses the file"},
      {"RegGetString(\"HKEY_CURRENT_USER\\\\Software\\\\Other\", \"k\", \"dflt\")", "dflt",
       "RegGetString refuses the registry key"},
      {"RegSetString(\"HKEY_CURRENT_USER\\\\SOFTWARE\\\\Pellwick\\\\gridwright\", \"k\", \"v\")", "",
       "RegSetString refuses the registry key"},
      {"RegSetString(\"SOFTWARE\\\\Pellwick\\\\gridwright2\", \"k\", \"v\")", "", "RegSetString refuses the registry key"},
      {"RegSetString(\"SOFTWARE\\\\Pellwick\", \"k\", \"v\")", "", "RegSetString refuses the registry key"},
      {"RegSetString(\"SOFTWARE\", \"k\", \"v\")", "", "RegSetString refuses the registry key"},
      {"RegDeleteValue(\"SOFTWARE\\\\Other\", \"k\")", "", "RegDeleteValue refuses the registry key"},
      {"Exec(\"" + outsideDir + "/tool.sh\")", "1", "can't Exec"},
  };
  // Gives the refused delete a real value it could remove. The flush then puts the store on disk,
  // so that the text read next is a complete picture to compare with.
  REGISTRY("SOFTWARE\\Other").SetString("k", "stays");
  ASSERT_TRUE(plat::FlushRegistry());
  const std::string registryBefore = dir_.Read("registry.reg");
  const std::string prelude =
      "extern OpenRead(string f) 202;\nextern OpenWrite(string f) 204;\nextern FirstFile(string p) "
      "210;\nextern RegGetString(string p, string k, string d) 206;\n"
      "extern RegSetString(string p, string k, string v) 207;\nextern RegDeleteValue(string p, string k) 208;\n"
      "extern Exec(string c) 114;\nstring out;\n";
  outside.Write("tool.sh", "#!/bin/sh\ntouch ran\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // The two registry calls that write have no result and stand as plain statements, leaving
    // `out` empty. For the others, the leading "" turns an int result into text, so a refused
    // OpenWrite reads "0".
    const bool hasResult = c.call.rfind("RegSet", 0) != 0 && c.call.rfind("RegDelete", 0) != 0;
    const std::string body = hasResult ? "out = \"\" + " + c.call + ";" : c.call + ";";
    EXPECT_EQ(RunForText(prelude + "main() { " + body + " return 0; }"), c.result);
    EXPECT_EQ(log_.Count("\n"), 1) << log_.Text();
    EXPECT_EQ(log_.Count(c.logged), 1) << log_.Text();
  }
  // Flushed again before comparing, since a change still held in memory would not show in the
  // file.
  EXPECT_TRUE(plat::FlushRegistry());
  EXPECT_EQ(dir_.Read("registry.reg"), registryBefore) << "no key made, changed or deleted";
  EXPECT_FALSE(outside.Exists("abs.txt"));
  EXPECT_FALSE(outside.Exists("ran"));
  EXPECT_FALSE(plat::FileExists("../" + parentName));
  EXPECT_FALSE(plat::FileExists("C:\\drive.txt"));
  EXPECT_EQ(ScriptFiles().OpenCount(), 0);
  // Returns to the folder that `outside` had made current, so that the object goes out of scope in
  // the state it set up.
  ASSERT_EQ(chdir(outsideDir.c_str()), 0);
}

// The settings key and every key below it, in any letter case and with the
// root named or not, are the script's.
TEST_F(OutsideBuiltinsTest, SettingsKeysBelowTheStoreInAnyCase) {
  // Written with odd letter case and a trailing backslash, or with the root named, then read in
  // another spelling. The last key reaches the built-in with a doubled separator. A read that
  // missed its value would give "x" in place of "1" or "2".
  const std::string text = RunForText(
      "extern RegGetString(string p, string k, string d) 206;\n"
      "extern RegSetString(string p, string k, string v) 207;\nstring out;\n"
      "main() { RegSetString(\"software\\\\PELLWICK\\\\GridWright\\\\Sub\\\\\", \"A\", \"1\");\n"
      " RegSetString(\"HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Pellwick\\\\gridwright\", \"B\", \"2\");\n"
      " out = RegGetString(\"SOFTWARE\\\\Pellwick\\\\gridwright\\\\sub\", \"a\", \"x\") +"
      " RegGetString(\"SOFTWARE\\\\\\\\Pellwick\\\\gridwright\", \"B\", \"x\"); return 0; }");
  EXPECT_EQ(text, "12");
  EXPECT_FALSE(log_.Contains("!!!ERROR")) << log_.Text();
  EXPECT_EQ(Setting("SOFTWARE\\Pellwick\\gridwright\\Sub", "A"), "1");
}

// ---- Program start ----

// Exec refuses while the map does not allow programs (nothing allows it) or
// the checked data files are not as shipped; allowed, it runs the first word
// as the program and the rest as one argument, without a shell.
TEST_F(OutsideBuiltinsTest, ExecStartsOnlyWhenAllowedAndThenWithoutAShell) {
  // The output is written under another name and then moved, so out.txt appears only when it is
  // complete and the waiting loop below cannot read half of it.
  dir_.Write("tools/record.sh",
             "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > out.tmp && mv out.tmp out.txt\n");
  ASSERT_EQ(chmod("tools/record.sh", 0755), 0);
  dir_.Write("maps/data.txt", "checked data");
  CRC32 crc;
  crc.AddFile("maps\\data.txt");
  // The list holds a path line and then its checksum as a signed decimal. A value above 2147483647
  // is therefore written as a negative number, 4294967295 as -1.
  const std::string goodList = "maps\\data.txt\r\n" + std::to_string(int32_t(crc.GetValue())) + "\r\n";
  const std::string badList = "maps\\data.txt\r\n12345\r\n";
  // This is the text as the log shows it. The script source below repeats it with the backslash
  // doubled, and the two must be changed together.
  const std::string command = "tools\\record.sh two words; touch pwned";
  struct Case {
    bool allowed;
    const char* list;  // null: none
    int result;
  } cases[] = {
      {false, nullptr, 1},
      {false, "good", 1},
      {true, nullptr, 1},
      {true, "bad", 1},
      {true, "good", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.allowed) + (c.list ? c.list : "no list"));
    // The cases share one folder, so the previous list is removed first. Otherwise the case
    // without a list would find the one written before it.
    std::remove("maps/check_list.lst");
    if (c.list) dir_.Write("maps/check_list.lst", std::string(c.list) == "good" ? goodList : badList);
    world().SetFlag(MAP_RUN_PROGRAMS, c.allowed);
    ASSERT_TRUE(world().Compile("extern Exec(string c) 114;\nmain() { return Exec(\"" + std::string("tools\\\\record.sh two words; touch pwned") + "\"); }"));
    log_.Clear();
    EXPECT_EQ(world().Run("main"), c.result);
    if (c.result) {
      EXPECT_EQ(log_.Count("    can't Exec '" + command + "' because check file crc error"), 1) << log_.Text();
      EXPECT_EQ(log_.Count("\n"), 1) << log_.Text();
    } else {
      EXPECT_EQ(log_.Count("    Exec '" + command + "'"), 1) << log_.Text();
    }
  }
  std::string out;
  // The program runs on its own after Exec returns, so its output is awaited in steps of 10 ms,
  // for at most 1000 steps or about 10 seconds.
  for (int i = 0; i < 1000 && !dir_.Exists("out.txt"); ++i) usleep(10000);
  out = dir_.Read("out.txt");
  // The count of 1 shows that everything after the program's name arrived as a single argument. A
  // shell would have split it at the semicolon and run the touch, which would have created the
  // file checked next.
  EXPECT_EQ(out, "1\ntwo words; touch pwned\n");
  EXPECT_FALSE(dir_.Exists("pwned"));
}

// ---- Sprite-type properties through scripts ----

TEST_F(OutsideBuiltinsTest, TypePropertiesThroughScripts) {
  // Selector 0 answers 1 for type 10 and 0 for type 99 without logging, while other selectors on
  // type 99 log an error. The last case shows that the script goes on after an unknown selector in
  // SetVid.
  struct Case {
    std::string body;  // statements; the function returns its value
    int result;
    std::string logged;  // "" for a quiet call
  } cases[] = {
      {"return GetVid(10, 0);", 1, ""},
      {"return GetVid(99, 0);", 0, ""},
      {"return GetVid(99, 111);", 0, "Invalid nvid for GetVid 99"},
      {"SetVid(99, 121, 5); return GetVid(10, 121);", 0, "Invalid nvid for SetVid 99"},
      {"SetVid(10, 112, 999999); return GetVid(10, 112);", 999999, ""},
      {"SetVid(10, 112, 250); return GetVid(10, 112);", 250, ""},
      {"SetVid(10, 30, 1); SetVid(10, 37, 1); SetVid(10, 29, 5); return GetVid(10, 29);", 21, ""},
      {"SetVid(10, 160, -11); return GetVid(10, 160);", -11, ""},
      {"SetVid(10, 123, 11); SetVid(10, 123, 98); return GetVid(10, 123);", 0, ""},
      {"SetVid(10, 3, 5); return 7;", 7, "SetVid type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // The cases change properties of the types, so each gets a new world and does not see values
    // set by the one before.
    Rebuild();
    ASSERT_TRUE(world().Compile("extern GetVid(int v, int s) 177;\nextern SetVid(int v, int s, int x) 178;\n"
                                "main() { " + c.body + " }"));
    log_.Clear();
    EXPECT_EQ(world().Run("main"), c.result);
    if (c.logged.empty())
      EXPECT_FALSE(log_.Contains("!!!ERROR")) << log_.Text();
    else
      EXPECT_EQ(log_.Count(c.logged), 1) << log_.Text();
  }
}

// An unknown selector leaves no value: the script that uses it hears of it
// from the machine.
TEST_F(OutsideBuiltinsTest, UnknownSelectorLeavesTheScriptWithoutAValue) {
  ASSERT_TRUE(world().Compile("extern GetVid(int v, int s) 177;\nint x;\nmain() { x = GetVid(10, 10); return 3; }"));
  log_.Clear();
  world().Run("main");
  EXPECT_EQ(log_.Count("GetVid type"), 1) << log_.Text();
  EXPECT_NE(log_.Text().find("SCRIPT"), std::string::npos) << log_.Text();
  // At least two errors are required, because the built-in's own line would not prove that the
  // machine noticed the missing value when it was assigned to x.
  EXPECT_GE(log_.Count("!!!ERROR"), 2) << "the machine reports the missing value:\n" << log_.Text();
}

}  // namespace
}  // namespace builtintest::outside
