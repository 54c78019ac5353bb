// The text files a map's script reads and writes line by line. A script holds
// a file as an int: a handle from this small table (slot and generation), so
// that a stale, closed or made-up number names no file. The table belongs to
// the whole program; each file remembers the script that opened it, and a
// script's files are closed when that script is cleared (a new script, a map
// load, the map's end).
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/foundation/text_string.h"

class SCRIPT;

class SCRIPT_FILES {
 public:
  // Files open at one time over all scripts.
  static constexpr int kMaxFiles = 32;
  // What IsEof gives at the end of a file: the C runtime's end-of-file flag.
  static constexpr int kEofFlag = 16;

  SCRIPT_FILES() = default;
  ~SCRIPT_FILES();
  SCRIPT_FILES(const SCRIPT_FILES&) = delete;
  SCRIPT_FILES& operator=(const SCRIPT_FILES&) = delete;

  // A file of the data tree for reading only, or for writing (emptied or
  // created; it can be read back too). The handle, or 0 when the file
  // cannot be opened, the table is full (reported) or the name leads out of
  // the tree (reported by the platform). The caller checks the name's form.
  int32_t OpenRead(SCRIPT& owner, const STRING& name);
  int32_t OpenWrite(SCRIPT& owner, const STRING& name);

  // Each call checks the handle: 0 names no file quietly; any other number
  // that names no file of this script is reported and treated as no file.
  void Close(SCRIPT& owner, int32_t handle);
  // The text up to its first zero byte, then CR LF. Nothing for no file; a
  // file opened for reading only is reported and left as it is.
  void WriteLine(SCRIPT& owner, int32_t handle, const STRING& text);
  // One line: bytes up to a line feed, a zero byte or the end, without the
  // line feed and every carriage return; the empty text at the end. False
  // (and the line untouched) for no file.
  bool ReadLine(SCRIPT& owner, int32_t handle, STRING& line);
  // kEofFlag once a read has met the end, else 0; 1 for no file.
  int IsEof(SCRIPT& owner, int32_t handle);

  // Closes every file the script opened; every file with null.
  void CloseAll(const SCRIPT* owner);
  int OpenCount() const;

 private:
  enum LastAccess : uint8_t { ACCESS_NONE, ACCESS_READ, ACCESS_WRITE };
  struct ENTRY {
    FILE* file = nullptr;
    const SCRIPT* owner = nullptr;
    uint32_t generation = 0;
    bool writable = false;
    LastAccess last = ACCESS_NONE;
  };
  int32_t Enter(SCRIPT& owner, FILE* file, bool writable);
  // Reports that every handle is taken; 0.
  static int32_t Full();
  // The open entry a handle names for the script; null for 0 (quietly) and
  // for anything else that names none (reported).
  ENTRY* Find(const SCRIPT& owner, int32_t handle, const char* builtin);
  // A stream switching between reading and writing must be positioned in
  // between; a seek to where it stands does that.
  static void Turn(ENTRY& entry, LastAccess next);

  ENTRY entries_[kMaxFiles];
};

// The program's table, made on first use. Every script that is cleared
// closes its files (ForgetScriptState, script_bounds.h).
SCRIPT_FILES& ScriptFiles();
