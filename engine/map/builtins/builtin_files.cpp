// Built-ins that reach outside the map: text files read and written line by
// line, string values of the settings store, a file-name search and the start
// of another program. Texts read from files and settings take part in demos:
// a recording keeps them, a playback hands them back instead of reading.
//
// What a map's script may touch is held in: files and search patterns inside
// the data tree, settings under the program's own settings key, file handles
// checked on every call, and no program started unless the map is allowed to
// (nothing allows it).
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/crc32.h"
#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/registry.h"
#include "engine/foundation/script_budget.h"
#include "engine/foundation/script_work.h"
#include "engine/map/builtins/builtin_table.h"
#include "engine/map/builtins/script_files.h"
#include "engine/map/demo.h"
#include "engine/map/map.h"
#include "engine/script/script_log.h"
#include "platform/base/process.h"

namespace file_builtins {

// The files whose checksum must match before a program may start.
constexpr const char* kCheckList = "maps\\check_list.lst";
// The results of Exec.
constexpr int kExecStarted = 0;
constexpr int kExecRefused = 1;

// ---- Text files ----

// The line counts against what the script may write, and its bytes written
// against the run's steps; past the bound it is not written.
void WriteLine(MAP& map) {
  STRING& text = BuiltinState().text;
  text = map.PopString();
  const int32_t handle = map.PopInt();
  if (handle == 0) return;
  const size_t bytes = std::strlen(text.c_str()) + 2;
  ScriptBudget::Work(bytes);
  if (!ScriptBudget::Write("WriteLine", int64_t(bytes))) return;
  script_work::FileBytes(int64_t(bytes));
  ScriptFiles().WriteLine(map.GetBuiltinScript(), handle, text);
}

// A playback gives the recorded line; without a file the text of the last
// text built-in stays. A recording keeps whatever the script gets.
void ReadLine(MAP& map) {
  const int32_t handle = map.PopInt();
  STRING& text = BuiltinState().text;
  if (map.IsDemoPlaying())
    text = ReadDemoText(map.GetDemo());
  else
    ScriptFiles().ReadLine(map.GetBuiltinScript(), handle, text);
  script_work::FileBytes(text.Length());
  if (map.IsDemoRecording()) WriteDemoText(map.GetDemo(), text);
  map.PushString(text);
}

// A playback opens nothing: its texts come from the demo.
void OpenRead(MAP& map) {
  STRING& name = BuiltinState().text;
  const bool allowed = PopScriptFile(map, "OpenRead", &name);
  int32_t handle = 0;
  if (allowed && !map.IsDemoPlaying()) {
    script_work::FileCalls(1);
    handle = ScriptFiles().OpenRead(map.GetBuiltinScript(), name);
    if (!handle) map.Error(ERR_OPEN, name.c_str(), 0);
  }
  map.PushInt(handle);
}

void CloseFile(MAP& map) {
  script_work::FileCalls(1);
  ScriptFiles().Close(map.GetBuiltinScript(), map.PopInt());
}

// Never a configuration file of the start-up; a file it makes counts against
// the files the script may create.
void OpenWrite(MAP& map) {
  STRING& name = BuiltinState().text;
  bool existed = false;
  const bool allowed = PopScriptFile(map, "OpenWrite", &name) && !map.IsDemoPlaying() &&
                       MayWriteScriptFile(map, name, "OpenWrite", &existed);
  if (allowed) script_work::FileCalls(1);
  const int32_t handle = allowed ? ScriptFiles().OpenWrite(map.GetBuiltinScript(), name) : 0;
  if (handle) CountScriptFileMade(name, existed);
  map.PushInt(handle);
}

void IsEof(MAP& map) { map.PushInt(ScriptFiles().IsEof(map.GetBuiltinScript(), map.PopInt())); }

// ---- The settings store ----

// The keys of a path without empty ones (the store skips them too), in
// lower case (code page 1251), so that two spellings of one key compare
// equal.
std::vector<STRING> KeyParts(const STRING& path) {
  std::vector<STRING> parts;
  const STRING lower = path.Lower();
  const char* p = lower.c_str();
  while (*p) {
    const char* start = p;
    while (*p && *p != '\\') ++p;
    if (p > start) parts.emplace_back(start, int(p - start));
    if (*p) ++p;
  }
  return parts;
}

// A script reaches the program's settings key and the keys below it only.
bool IsSettingsKey(const STRING& path) {
  if (!SettingsRegistry) return false;
  // The path is turned to lower case and parted.
  script_work::Bytes(path.Length(), script_work::kConvertStepsPer64);
  HKEY root = nullptr;
  HKEY settingsRoot = nullptr;
  const std::vector<STRING> key = KeyParts(ParseRegistryPath(path, &root));
  script_work::Steps(int64_t(key.size()) * script_work::kKeyLevelSteps);
  const std::vector<STRING> settings = KeyParts(ParseRegistryPath(SettingsRegistry->GetPath(), &settingsRoot));
  if (root != settingsRoot || settings.empty() || key.size() < settings.size()) return false;
  for (size_t i = 0; i < settings.size(); ++i)
    if (key[i] != settings[i]) return false;
  return true;
}

bool IsSettingsKeyAllowed(const STRING& path, const char* builtin) {
  if (IsSettingsKey(path)) return true;
  ScriptLog("!!!ERROR!!!SCRIPT: %s refuses the registry key '%s' outside the settings store", builtin,
            path.c_str());
  return false;
}

void RegGetString(MAP& map) {
  const STRING defaultValue = map.PopString();
  const STRING key = map.PopString();
  const STRING path = map.PopString();
  STRING& value = BuiltinState().text;
  if (map.IsDemoPlaying()) {
    value = ReadDemoText(map.GetDemo());
  } else if (IsSettingsKeyAllowed(path, "RegGetString")) {
    script_work::FileCalls(1);
    value = REGISTRY(path).GetString(key, defaultValue);
    script_work::FileBytes(int64_t(key.Length()) + value.Length());
  } else {
    value = defaultValue;
  }
  if (map.IsDemoRecording()) WriteDemoText(map.GetDemo(), value);
  map.PushString(value);
}

// The path counts toward what the script writes with the name and the value:
// a new key takes its whole path in the store's file.
void RegSetString(MAP& map) {
  STRING& value = BuiltinState().text;
  value = map.PopString();
  const STRING key = map.PopString();
  const STRING path = map.PopString();
  if (!map.IsDemoPlaying() && IsSettingsKeyAllowed(path, "RegSetString") &&
      ScriptBudget::Write("RegSetString", int64_t(path.Length()) + key.Length() + value.Length())) {
    script_work::FileCalls(1);
    script_work::FileBytes(int64_t(key.Length()) + value.Length());
    REGISTRY(path).SetString(key, value);
  }
}

void RegDeleteValue(MAP& map) {
  const STRING key = map.PopString();
  const STRING path = map.PopString();
  if (!map.IsDemoPlaying() && IsSettingsKeyAllowed(path, "RegDeleteValue")) {
    script_work::FileCalls(1);
    REGISTRY(path).DeleteValue(key);
  }
}

void GetRegistryPath(MAP& map) { map.PushString(SettingsRegistry ? SettingsRegistry->GetPath() : STRING()); }

// ---- File search ----

void FirstFile(MAP& map) {
  STRING pattern;
  FindHandle& search = BuiltinState().search;
  if (!PopScriptFile(map, "FirstFile", &pattern)) {
    search.Close();
    map.PushString(STRING());
    return;
  }
  // The folder is opened and read.
  script_work::FileCalls(2);
  map.PushString(FindFirstName(search, pattern, nullptr));
}

// After the end the search stays closed and every call gives the empty text.
void NextFile(MAP& map) {
  script_work::FileCalls(1);
  map.PushString(FindNextName(BuiltinState().search, nullptr));
}

// ---- Program start ----

// The map must allow it (nothing does) and the checked data files must be
// as shipped; otherwise the refusal is logged and nothing starts.
bool MayStartPrograms(const MAP& map, const STRING& command) {
  script_work::FileCalls(1);
  if (map.TestFlag(MAP_RUN_PROGRAMS) && !CRC32().CheckList(kCheckList)) return true;
  if (ErrorLog) ErrorLog->Log("    can't Exec '%s' because check file crc error", command.c_str());
  return false;
}

// The program file runs itself, never through a shell; its parameters are one
// argument, none when they are empty.
int StartProgram(const STRING& program, const STRING& parameters, const STRING& folder) {
  std::vector<std::string> arguments;
  if (!parameters.IsEmpty()) arguments.emplace_back(parameters.c_str());
  if (plat::StartProgram(program.c_str(), arguments, folder.c_str())) return kExecStarted;
  if (ErrorLog) ErrorLog->Log("!!!ERROR!!!SCRIPT: Exec could not start '%s'", program.c_str());
  return kExecRefused;
}

// The command splits at its first blank into the program and its parameters.
void Exec(MAP& map) {
  STRING& command = BuiltinState().text;
  command = map.PopString();
  if (!MayStartPrograms(map, command)) {
    map.PushInt(kExecRefused);
    return;
  }
  if (ErrorLog) ErrorLog->Log("    Exec '%s'", command.c_str());
  const char* text = command.c_str();
  const char* blank = std::strchr(text, ' ');
  const STRING program = blank ? STRING(text, int(blank - text)) : command;
  const STRING parameters = blank ? STRING(blank + 1) : STRING();
  map.PushInt(StartProgram(program, parameters, STRING()));
}

// The later edition's: program, parameters and working folder as given.
void ExecLater(MAP& map) {
  const STRING folder = map.PopString();
  const STRING parameters = map.PopString();
  STRING& program = BuiltinState().text;
  program = map.PopString();
  if (!MayStartPrograms(map, program)) {
    map.PushInt(kExecRefused);
    return;
  }
  if (ErrorLog) ErrorLog->Log("    Exec '%s'", program.c_str());
  map.PushInt(StartProgram(program, parameters, folder));
}

}  // namespace file_builtins

extern const BUILTIN_ROW kFileBuiltins[] = {
    {114, "Exec", "s", BR_INT, nullptr, file_builtins::Exec, BE_FIRST},
    {114, "Exec", "sss", BR_INT, nullptr, file_builtins::ExecLater, BE_LATER},
    {200, "WriteLine", "is", BR_NONE, nullptr, file_builtins::WriteLine},
    {201, "ReadLine", "i", BR_TEXT, nullptr, file_builtins::ReadLine},
    {202, "OpenRead", "s", BR_INT, nullptr, file_builtins::OpenRead},
    {203, "CloseFile", "i", BR_NONE, nullptr, file_builtins::CloseFile},
    {204, "OpenWrite", "s", BR_INT, nullptr, file_builtins::OpenWrite},
    {205, "IsEof", "i", BR_INT, nullptr, file_builtins::IsEof},
    {206, "RegGetString", "sss", BR_TEXT, nullptr, file_builtins::RegGetString, BE_FIRST},
    {207, "RegSetString", "sss", BR_NONE, nullptr, file_builtins::RegSetString, BE_FIRST},
    {208, "RegDeleteValue", "ss", BR_NONE, nullptr, file_builtins::RegDeleteValue, BE_FIRST},
    {209, "GetRegistryPath", "", BR_TEXT, nullptr, file_builtins::GetRegistryPath, BE_FIRST},
    {210, "FirstFile", "s", BR_TEXT, nullptr, file_builtins::FirstFile},
    {211, "NextFile", "", BR_TEXT, nullptr, file_builtins::NextFile},
    {}};
