// Shared libraries loaded at run time, in the shape the editor asks for them:
// a library loaded by file name, a symbol looked up by name, the library
// freed. A library is only ever taken from the program's own folder, by its
// full path: a bare name never goes through the loader's search, which could
// find a file of the same name in the working folder (the data tree) or on
// the library path.
//
// Also the two things a library's entry point is handed: the program's
// instance handle and its command line.
#pragma once

#include <string>

#include "platform/base/wintypes.h"

namespace plat {

// What a symbol lookup gives: any function, cast by the caller to its own type.
using FARPROC = void (*)();

// Loads "<program's folder>/<fileName>" with every reference resolved now and
// its symbols kept to itself. A name with a folder part, an empty name, or a
// file that is missing or cannot be loaded gives null; the reason is kept
// (GetLibraryError). Loading a library that is loaded already gives the same
// handle and counts one more load.
HMODULE LoadLibrary(const char* fileName);

// The symbol of that name in the library, or null (with the reason kept).
FARPROC GetProcAddress(HMODULE module, const char* name);

// Counts one load off; the library is unloaded when none is left. False (with
// the reason kept) for a null or unknown handle.
bool FreeLibrary(HMODULE module);

// The reason the last of the three calls above failed; empty after a call
// that succeeded.
const std::string& GetLibraryError();

// The program's own instance handle for a null name (the handle its
// resources are kept under); null for any other name.
HINSTANCE GetModuleHandle(const char* name);

// The process's command line: the program and its arguments separated by
// blanks, an argument that is empty or holds a blank or a quote written in
// double quotes (a quote inside as \"). Read once and kept.
const char* GetCommandLine();

}  // namespace plat
