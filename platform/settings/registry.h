// The registry: a tree of keys under a few root keys, each key holding named,
// typed values (text, 32-bit number, binary or any other type code), with the
// semantics of the Win32 registry calls the engine makes. Key and value names
// match without regard to case (code page 1251) and keep the spelling they
// were created with; '\' separates the keys of a path.
//
// The whole store is one text file, by default UserConfigDir() + "/registry.reg",
// read when first used and re-read whenever another process has replaced it.
// Changes are made in memory and the file is written once, durably and
// atomically (a temporary file synced and renamed over the old one, so that
// nothing ever leaves a half-written store), when FlushRegistry is called (the
// program does after the changes of a moment, and at its shutdown), the
// program exits or the store turns to another file; only a run of very many
// changes has it written on the way. Setting a
// value to what it holds changes nothing. A file another process put in place
// meanwhile is read, and this process's changes are made again on top of it.
// Tests point the store at a file of their own with SetRegistryFile.
//
// Usage, as with Win32:
//   HKEY key;
//   if (plat::RegCreateKey(HKEY_CURRENT_USER, "SOFTWARE\\Pellwick\\x", &key) == ERROR_SUCCESS) {
//     DWORD v = 5;
//     plat::RegSetValue(key, "Detail", REG_DWORD, &v, 4);
//     plat::RegCloseKey(key);
//   }
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/wintypes.h"

// Key handles. The root keys are fixed values; an opened key is a handle that
// stays valid until RegCloseKey. A closed or forged handle is refused with
// ERROR_INVALID_HANDLE.
using HKEY = struct HKEY__*;
inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(uintptr_t{0x80000000u});
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(uintptr_t{0x80000001u});
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(uintptr_t{0x80000002u});
inline const HKEY HKEY_USERS = reinterpret_cast<HKEY>(uintptr_t{0x80000003u});
inline const HKEY HKEY_CURRENT_CONFIG = reinterpret_cast<HKEY>(uintptr_t{0x80000005u});

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

// Access rights; kept for callers that pass them, the store does not check them.
constexpr DWORD KEY_QUERY_VALUE = 0x0001;
constexpr DWORD KEY_SET_VALUE = 0x0002;
constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD KEY_WRITE = 0x20006;
constexpr DWORD KEY_ALL_ACCESS = 0xF003F;

namespace plat {

// The file the store lives in. Returns the previous setting; an empty path
// restores the default under the user's config folder. The store is re-read
// from the new file at the next call.
std::string SetRegistryFile(std::string path);
std::string RegistryFile();
// Writes the changes made since the last flush to the store's file, durably;
// nothing when there are none. False when the file cannot be written (the
// changes are kept for the next flush).
bool FlushRegistry();
// Whether changes are waiting for a flush.
bool RegistryHasUnwrittenChanges();
// Why the store's file could not be written (or its folder made) the last
// time it was tried; empty when it was written, or never failed.
std::string RegistryWriteFault();

// Opens an existing key below a root or an open key. ERROR_FILE_NOT_FOUND when
// a key of the path is missing. An empty sub-key opens the key itself again.
LONG RegOpenKey(HKEY parent, std::string_view subKey, HKEY* result);
// Opens the key, creating every missing key of the path. ERROR_WRITE_FAULT
// when the store's folder cannot be made.
LONG RegCreateKey(HKEY parent, std::string_view subKey, HKEY* result);
LONG RegCloseKey(HKEY key);

// Reads a value (an empty name is the key's default value). With data null,
// only the type and the size are reported. When the buffer is too small,
// ERROR_MORE_DATA and *size is the size needed. ERROR_FILE_NOT_FOUND when
// the value does not exist, ERROR_KEY_DELETED when the key was deleted since
// it was opened.
LONG RegQueryValue(HKEY key, std::string_view name, DWORD* type, BYTE* data, DWORD* size);
// Writes a value of the type with exactly these bytes (a text passes its
// terminating zero in the size).
LONG RegSetValue(HKEY key, std::string_view name, DWORD type, const void* data, DWORD size);
LONG RegDeleteValue(HKEY key, std::string_view name);
// Deletes a key below the open key; refused with ERROR_ACCESS_DENIED while it
// still has keys of its own, as on Windows.
LONG RegDeleteKey(HKEY key, std::string_view subKey);

// The value at an index, in the order the values were created. *nameSize is
// the buffer's size in bytes on entry (room for the terminating zero) and the
// name's length without it on return; *dataSize likewise for the data.
// ERROR_MORE_DATA when either does not fit, ERROR_NO_MORE_ITEMS past the last.
LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* type, BYTE* data,
                  DWORD* dataSize);
// The sub-key at an index, in name order (without regard to case).
LONG RegEnumKey(HKEY key, DWORD index, char* name, DWORD* nameSize);

}  // namespace plat
