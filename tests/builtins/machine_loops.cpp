#include "tests/builtins/machine_loops.h"

#include <filesystem>
#include <fstream>

#include "engine/foundation/ini_file.h"
#include "engine/map/map.h"
#include "engine/script/opcodes.h"
#include "engine/script/script.h"
#include "tests/builtins/builtin_world.h"

namespace builtintest {

namespace {

// The globals of the loops, made by setup():
//   big, big2  16 MiB of "a" each, in buffers of their own; half, half2
//              8 MiB of "a" each
//   sep        4095 times "a" and a "b": a separator that almost matches
//              everywhere in big
//   hex        "0x1" and "f" up to 16 MiB: a number of 16 MiB of hex digits
//   dec        16 MiB of "1"; zeros 16 MiB of "0" (the number 0)
//   deep       a key below the settings key, the levels deep
//   ini        the text of an ini of up to a quarter of the world's: "[s]"
//              and its keys
//   many       the script's many variables; arr a small array; ws a small
//              array of texts, each big
//   n, x, u    a counter, an int and a text the loops write
constexpr char kMachineBuiltins[] =
    "extern CreateSprite(int v, int x, int y, int z, int d, int p) 65;\n"
    "extern DeleteSprite(int s) 84;\n"
    "extern GetIniString(string section, string key) 223;\n"
    "extern StrLen(string s) 218;\n"
    "extern Mid(string s, int from, int to) 227;\n"
    "extern RegGetString(string path, string key, string d) 206;\n"
    "extern RegSetString(string path, string key, string v) 207;\n"
    "extern GetRegistryPath() 209;\n"
    "extern WriteLine(int h, string s) 200;\n"
    "extern OpenWrite(string file) 204;\n"
    "extern CloseFile(int h) 203;\n";

constexpr char kMachineGlobals[] =
    "string big, big2, half, half2, sep, hex, dec, zeros, deep, ini;\nstring u = \"\";\n"
    "int n = 0;\nint x = 0;\nint arr[4];\nstring ws[4];\n";

// A pass of `times` copies of a statement.
std::string Repeated(const char* statement, int times) {
  std::string body;
  for (int i = 0; i < times; ++i) body += statement;
  return body;
}

// Passes of a hundred plain statements: each statement costs as much as the
// tightest loop's pass, whatever it is (a store, an if that holds or not, an
// if with an else, arithmetic, an element store).
const std::string kHundredStores = Repeated("x = n; ", 100);
const std::string kHundredIfs = Repeated("if (x) n = 1; if (n == 0) x = 0; if (x) n = 2; else n = 0; ", 34);
const std::string kHundredSums = Repeated("x = (x * 3 + n) % 1021; ", 100);
const std::string kHundredElements = Repeated("arr[x & 3] = n; ", 100);

// The loops' text ini, in the world's data tree: a section "[first]", then
// "[s]" with "k<i>=value<i>" lines up to its size and the key "last".
constexpr char kMachineIniName[] = "vid/12345.fx";

}  // namespace

// A binary operator: a number of 16 MiB on either side of it.
#define GW_NUMBER_OPERATOR(op, text) \
  {"text " text " int", op, "x = hex " text " 7; x = 7 " text " dec; x = zeros " text " 7;"}

extern const MachineLoop kMachineLoops[] = {
    // Texts read as numbers: each digit of 16 MiB of them, on every opcode
    // that reads a value as an int.
    {"-text", OP_NEG, "x = -hex; x = -dec;"},
    {"~text", OP_NOT_BITS, "x = ~hex; x = ~dec;"},
    {"!text", OP_NOT, "x = !hex; x = !dec;"},
    GW_NUMBER_OPERATOR(OP_DIV, "/"),
    GW_NUMBER_OPERATOR(OP_MOD, "%"),
    GW_NUMBER_OPERATOR(OP_XOR, "^"),
    GW_NUMBER_OPERATOR(OP_OR, "|"),
    GW_NUMBER_OPERATOR(OP_AND, "&"),
    GW_NUMBER_OPERATOR(OP_GT, ">"),
    GW_NUMBER_OPERATOR(OP_LT, "<"),
    GW_NUMBER_OPERATOR(OP_GE, ">="),
    GW_NUMBER_OPERATOR(OP_LE, "<="),
    GW_NUMBER_OPERATOR(OP_MUL, "*"),
    GW_NUMBER_OPERATOR(OP_SHR, ">>"),
    GW_NUMBER_OPERATOR(OP_SHL, "<<"),
    // Two texts join, are searched and compared; a text and an int add,
    // subtract and compare as numbers.
    {"text + text", OP_ADD, "u = half + half2; x = hex + 7; x = 7 + dec;"},
    {"text - text", OP_SUB, "u = big - sep; x = hex - 7; x = 7 - dec;"},
    {"text == text", OP_EQ, "x = big == big2; x = hex == 7; x = 7 == dec;"},
    {"text != text", OP_NE, "x = big != big2; x = hex != 7; x = 7 != dec;"},
    {"text || text", OP_LOGIC_OR, "x = zeros || dec; x = zeros || zeros;"},
    {"text && text", OP_LOGIC_AND, "x = dec && hex; x = hex && zeros;"},
    {"&& on a text", OP_AND_JUMP, "x = zeros && 1;"},
    {"|| on a text", OP_OR_JUMP, "x = hex || 0;"},
    {"if on a text", OP_IF, "if (hex) n++; if (zeros) n++;"},
    {"iff on a text", OP_IFF, "iff (zeros) n++;"},
    {"index of a text", OP_INDEX, "x = arr[zeros]; arr[zeros] = 1;"},
    // Conversions.
    {"(int) of a text", OP_TO_INT, "x = (int)hex; x = (int)dec;"},
    {"(string) of a text", OP_TO_STRING, "u = (string)big; u = (string)hex;"},
    {"(sprite) of a text", OP_TO_SPRITE, "x = (sprite)zeros; x = (sprite)dec;"},
    {"text into an int", OP_ASSIGN, "x = hex; x = dec;"},
    // Texts stored into a variable and an element of texts, and read back
    // from one (the text is shared, not copied).
    {"text into a text", OP_ASSIGN, "u = big;"},
    {"text into an element", OP_ASSIGN, "ws[1] = big;"},
    {"element into a text", OP_ASSIGN, "u = ws[1];"},
    {"op= with texts", OP_ASSIGN_OP, "u += big; u = big; u -= sep; x += hex; x *= dec; u = \"\";"},
    // A text that is no number, read as one: logged with its text.
    {"text no number as int", OP_MUL, "x = 7 * big;"},
    // Sprites made and deleted beside the script's many variables, some of
    // which hold them: their deletion costs the same however many there are.
    {"sprites made and deleted beside the variables", 0, "DeleteSprite(CreateSprite(10, 700, 700, 0, 0, 0));"},
    {"sprites held in the variables, deleted",
     0,
     "many[n & 1023] = CreateSprite(11, 700, 700, 0, 0, 0); many[(n * 7) & 1023] = many[n & 1023]; n++;"
     " if ((n & 1023) == 0) for (x = 0; x < 1024; x++) DeleteSprite(many[x]);"},
    // The text ini of 32 MiB: a missing section, a missing key, the last
    // key, names of 16 MiB.
    {"GetIniString on a large ini",
     0,
     "u = GetIniString(\"missing\", \"k\"); u = GetIniString(\"s\", \"missing\"); u = GetIniString(\"s\", \"last\");"
     " u = GetIniString(big, big);"},
    // The text ini written again before each read: read and parsed again.
    {"GetIniString after its file changed",
     0,
     "x = OpenWrite(\"vid\\\\12345.fx\"); WriteLine(x, ini); CloseFile(x); u = GetIniString(\"s\", \"k1\");"},
    // A settings key of many levels.
    {"settings key of many levels", 0, "u = RegGetString(deep, \"name\", \"d\"); RegSetString(deep, \"name\", \"v\");"},
    // Passes of many statements, each no dearer than a pass of the tightest
    // loop.
    {"100 plain stores", 0, kHundredStores.c_str(), true},
    {"100 ifs", 0, kHundredIfs.c_str(), true},
    {"100 arithmetic statements", 0, kHundredSums.c_str(), true},
    {"100 element stores", 0, kHundredElements.c_str(), true},
    {nullptr, 0, nullptr}};

#undef GW_NUMBER_OPERATOR

bool IsFixedCostOpcode(int opcode) {
  switch (opcode) {
    case OP_PUSH_INT: case OP_PUSH_STRING: case OP_LINE: case OP_DROP: case OP_JUMP: case OP_CALL: case OP_RETURN:
    case OP_POST_INC: case OP_POST_DEC: case OP_PRE_INC: case OP_PRE_DEC: case OP_PUSH_VAR: case OP_ADDRESS:
      return true;
    default:
      return false;
  }
}

bool HasMachineLoop(int opcode) {
  for (const MachineLoop* loop = kMachineLoops; loop->name; ++loop)
    if (loop->opcode == opcode) return true;
  return false;
}

std::string MachineLoopFunction(int row) { return "mloop" + std::to_string(row); }

std::string MachineLoopScript(const MachineWorldSize& size) {
  std::string script = kMachineBuiltins;
  script += kMachineGlobals;
  script += "int many[" + std::to_string(size.variables) + "];\n";
  script += "setup() { int i;\n"
            "  big = \"a\"; for (i = 0; i < 24; i++) big = big + big;\n"
            "  big2 = \"a\"; for (i = 0; i < 24; i++) big2 = big2 + big2;\n"
            "  half = Mid(big, 0, 8388607); half2 = Mid(big2, 0, 8388607);\n"
            "  sep = Mid(big, 0, 4094) + \"b\";\n"
            "  hex = \"f\"; for (i = 0; i < 24; i++) hex = hex + hex; hex = \"0x1\" + Mid(hex, 0, 16777212);\n"
            "  dec = \"1\"; for (i = 0; i < 24; i++) dec = dec + dec;\n"
            "  zeros = \"0\"; for (i = 0; i < 24; i++) zeros = zeros + zeros;\n"
            "  for (i = 0; i < 4; i++) ws[i] = big;\n";
  // The ini the loops write, a quarter of the size of the world's.
  int doublings = 0;
  while ((9 << (doublings + 1)) <= size.iniBytes / 4) ++doublings;
  script += "  ini = \"k1=value\\n\"; for (i = 0; i < " + std::to_string(doublings) +
            "; i++) ini = ini + ini; ini = \"[s]\\n\" + ini;\n";
  script += "  deep = GetRegistryPath(); for (i = 0; i < " + std::to_string(size.keyLevels) +
            "; i++) deep = deep + \"\\\\k\";\n";
  // Texts refused as too long would leave the loops nothing to work on.
  script += "  return StrLen(big) == 16777216 && StrLen(half2) == 8388608 && StrLen(hex) == 16777216 &&"
            " StrLen(dec) == 16777216 && StrLen(zeros) == 16777216; }\n"
            "tightest() { while (1) {} return 0; }\n";
  for (int i = 0; kMachineLoops[i].name; ++i)
    script += MachineLoopFunction(i) + "() { while (1) { " + kMachineLoops[i].body + " } return 0; }\n";
  return script;
}

MachineLoopIni::MachineLoopIni(const std::string& folder, int bytes) : ini_(nullptr), old_(TextIni) {
  const std::string name = folder + "/" + kMachineIniName;
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(name).parent_path(), error);
  {
    std::ofstream out(name, std::ios::binary);
    out << "[first]\r\nkey=value\r\n[s]\r\n";
    std::string line;
    for (long long written = 0, i = 0; written < bytes; written += static_cast<long long>(line.size()), ++i) {
      line = "k" + std::to_string(i) + "=value" + std::to_string(i) + "\r\n";
      out << line;
    }
    out << "last=the last value\r\n";
  }
  ini_ = new INI_FILE(STRING(name.c_str()), plat::ProfileFile::User);
  TextIni = ini_;
}

MachineLoopIni::~MachineLoopIni() {
  TextIni = old_;
  delete ini_;
}

bool SetUpMachineLoopWorld(BuiltinWorld& world, const MachineWorldSize& size, std::string* why) {
  SCRIPT& script = world.GetScript();
  if (!world.Compile(MachineLoopScript(size))) {
    *why = "the machine loops' script does not compile";
    return false;
  }
  script.SetStepLimit(0);
  if (world.Run("setup", "") != 1) {
    *why = "the machine loops' texts were not made";
    return false;
  }
  return true;
}

}  // namespace builtintest
