#include "engine/map/builtins/script_files.h"

#include <cstring>

#include "engine/foundation/error_log.h"
#include "engine/script/script.h"
#include "platform/base/paths.h"

namespace {

// Handles count up through the generations of each slot: slot + 1 plus a
// multiple of the table's size, never 0 and never negative.
constexpr uint32_t kGenerationLimit = uint32_t(INT32_MAX) / SCRIPT_FILES::kMaxFiles - 1;

void Report(unsigned kind, const STRING& text, int number) {
  if (ErrorLog) ErrorLog->Error("MAP", kind, text.c_str(), number);
}

}  // namespace

// A cleared script's files are closed through its cleared hook
// (ForgetScriptState, installed with the map's interfaces).
SCRIPT_FILES& ScriptFiles() {
  static SCRIPT_FILES* files = new SCRIPT_FILES;
  return *files;
}

SCRIPT_FILES::~SCRIPT_FILES() { CloseAll(nullptr); }

int32_t SCRIPT_FILES::OpenRead(SCRIPT& owner, const STRING& name) {
  // Reading only: a file the user cannot write is read all the same.
  FILE* file = plat::OpenDataFile(name.c_str());
  return file ? Enter(owner, file, false) : 0;
}

// A full table makes no file: a file is created (or emptied) only when it
// gets a handle.
int32_t SCRIPT_FILES::OpenWrite(SCRIPT& owner, const STRING& name) {
  if (OpenCount() >= kMaxFiles) return Full();
  FILE* file = plat::CreateDataFile(name.c_str());
  return file ? Enter(owner, file, true) : 0;
}

int32_t SCRIPT_FILES::Full() {
  Report(ERR_OPEN, Format("script file: all %i are open", kMaxFiles), kMaxFiles);
  return 0;
}

int32_t SCRIPT_FILES::Enter(SCRIPT& owner, FILE* file, bool writable) {
  for (int slot = 0; slot < kMaxFiles; ++slot) {
    ENTRY& e = entries_[slot];
    if (e.file) continue;
    e.generation = e.generation >= kGenerationLimit ? 1 : e.generation + 1;
    e.file = file;
    e.owner = &owner;
    e.writable = writable;
    e.last = ACCESS_NONE;
    return int32_t(e.generation * uint32_t(kMaxFiles) + uint32_t(slot) + 1);
  }
  std::fclose(file);
  return Full();
}

SCRIPT_FILES::ENTRY* SCRIPT_FILES::Find(const SCRIPT& owner, int32_t handle, const char* builtin) {
  if (handle == 0) return nullptr;
  if (handle > 0) {
    const uint32_t slot = uint32_t(handle - 1) % kMaxFiles;
    const uint32_t generation = uint32_t(handle - 1) / kMaxFiles;
    ENTRY& e = entries_[slot];
    if (e.file && e.generation == generation && e.owner == &owner) return &e;
  }
  Report(ERR_INVALID, Format("file handle for %s", builtin), handle);
  return nullptr;
}

void SCRIPT_FILES::Turn(ENTRY& entry, LastAccess next) {
  if (entry.last != ACCESS_NONE && entry.last != next) std::fseek(entry.file, 0, SEEK_CUR);
  entry.last = next;
}

void SCRIPT_FILES::Close(SCRIPT& owner, int32_t handle) {
  ENTRY* e = Find(owner, handle, "CloseFile");
  if (!e) return;
  std::fclose(e->file);
  e->file = nullptr;
  e->owner = nullptr;
}

void SCRIPT_FILES::WriteLine(SCRIPT& owner, int32_t handle, const STRING& text) {
  ENTRY* e = Find(owner, handle, "WriteLine");
  if (!e) return;
  if (!e->writable) {
    Report(ERR_SAVE, "WriteLine to a file opened for reading", handle);
    return;
  }
  Turn(*e, ACCESS_WRITE);
  // The text as far as a C string reaches, and the line end of a text-mode
  // file.
  std::fwrite(text.c_str(), 1, std::strlen(text.c_str()), e->file);
  std::fwrite("\r\n", 1, 2, e->file);
}

bool SCRIPT_FILES::ReadLine(SCRIPT& owner, int32_t handle, STRING& line) {
  ENTRY* e = Find(owner, handle, "ReadLine");
  if (!e) return false;
  Turn(*e, ACCESS_READ);
  line.ReadLine(e->file);
  return true;
}

int SCRIPT_FILES::IsEof(SCRIPT& owner, int32_t handle) {
  ENTRY* e = Find(owner, handle, "IsEof");
  if (!e) return 1;
  return std::feof(e->file) ? kEofFlag : 0;
}

void SCRIPT_FILES::CloseAll(const SCRIPT* owner) {
  for (ENTRY& e : entries_) {
    if (!e.file || (owner && e.owner != owner)) continue;
    std::fclose(e.file);
    e.file = nullptr;
    e.owner = nullptr;
  }
}

int SCRIPT_FILES::OpenCount() const {
  int n = 0;
  for (const ENTRY& e : entries_) n += e.file != nullptr;
  return n;
}
