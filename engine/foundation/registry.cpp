#include "engine/foundation/registry.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/file_utils.h"
#include "platform/base/clock.h"
#include "platform/base/paths.h"

REGISTRY* SettingsRegistry = nullptr;

namespace {

// Reads share one buffer that lives for the whole program; the registry is
// offered all but its last byte, which keeps a text terminated.
constexpr DWORD kReadBufferSize = 512;

// Room of the dump file's records.
constexpr DWORD kDumpNameRoom = 4096;  // names up to 4095 bytes
constexpr DWORD kDumpDataRoom = 4096;

struct Root {
  const char* prefix;
  HKEY key;
};

// atoi: leading blanks, a sign, decimal digits; out-of-range values saturate.
int Atoi(const char* s) {
  long long v = std::strtoll(s, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

int FirstFourBytes(const BYTE* data) {
  return static_cast<int>(static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                          static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24);
}

void PutWord(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}

// Takes the next 32-bit little-endian number of a dump read into memory.
bool ReadWord(std::string_view& in, uint32_t& v) {
  if (in.size() < 4) return false;
  const auto* b = reinterpret_cast<const unsigned char*>(in.data());
  v = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
      static_cast<uint32_t>(b[3]) << 24;
  in.remove_prefix(4);
  return true;
}

// Opens the key of a path, or creates it with every missing key of the path.
LONG OpenKey(const STRING& path, HKEY* key, bool create) {
  HKEY root = nullptr;
  STRING sub = ParseRegistryPath(path, &root);
  return create ? plat::RegCreateKey(root, sub.c_str(), key) : plat::RegOpenKey(root, sub.c_str(), key);
}

}  // namespace

STRING ParseRegistryPath(const STRING& path, HKEY* root) {
  // Tested in this order, with regard to case.
  static const Root kRoots[] = {
      {"HKEY_USERS\\", HKEY_USERS},
      {"HKEY_CURRENT_USER\\", HKEY_CURRENT_USER},
      {"HKEY_CLASSES_ROOT\\", HKEY_CLASSES_ROOT},
      {"HKEY_CURRENT_CONFIG\\", HKEY_CURRENT_CONFIG},
      {"HKEY_LOCAL_MACHINE\\", HKEY_LOCAL_MACHINE},
  };
  for (const Root& r : kRoots) {
    if (path.StartsWith(r.prefix)) {
      if (root) *root = r.key;
      return STRING(path.c_str() + std::strlen(r.prefix));
    }
  }
  if (root) *root = HKEY_LOCAL_MACHINE;
  return path;
}

REGISTRY::REGISTRY(const STRING& path) : path_(path) {}

REGISTRY::~REGISTRY() = default;

void REGISTRY::Error(unsigned kind, const STRING& what, int code) {
  if (!ErrorLog) return;
  if (IsLaterEdition()) {
    ErrorLog->Error("REGISTRY(%s)", kind, what.c_str(), code, path_.c_str());
  } else {
    ErrorLog->Error("REGISTRY", kind, what.c_str(), code);
  }
}

// Reads a value into the buffer shared by the reads (zeros after the value's
// bytes); false when the key or the value is missing or does not fit.
static bool QueryShared(const STRING& path, const STRING& name, const BYTE** data, DWORD* type) {
  static BYTE buffer[kReadBufferSize];
  HKEY key = nullptr;
  if (OpenKey(path, &key, false) != ERROR_SUCCESS) return false;
  std::memset(buffer, 0, sizeof buffer);
  DWORD size = kReadBufferSize - 1;
  LONG r = plat::RegQueryValue(key, name.c_str(), type, buffer, &size);
  plat::RegCloseKey(key);
  *data = buffer;
  return r == ERROR_SUCCESS;
}

STRING REGISTRY::GetString(const STRING& name, const STRING& defaultValue) {
  const BYTE* data = nullptr;
  DWORD type = 0;
  if (!QueryShared(path_, name, &data, &type)) return defaultValue;
  if (type == REG_SZ) return STRING(reinterpret_cast<const char*>(data));
  if (type == REG_DWORD || type == REG_BINARY) return IntToString(FirstFourBytes(data));
  return defaultValue;
}

int REGISTRY::GetInt(const STRING& name, int defaultValue) {
  const BYTE* data = nullptr;
  DWORD type = 0;
  if (!QueryShared(path_, name, &data, &type)) return defaultValue;
  if (type == REG_SZ) return Atoi(reinterpret_cast<const char*>(data));
  if (type == REG_DWORD || type == REG_BINARY) return FirstFourBytes(data);
  return defaultValue;
}

int REGISTRY::GetData(const STRING& name, void* buffer, int size) {
  HKEY key = nullptr;
  if (OpenKey(path_, &key, false) != ERROR_SUCCESS) return 0;
  DWORD type = 0, got = static_cast<DWORD>(size < 0 ? 0 : size);
  LONG r = plat::RegQueryValue(key, name.c_str(), &type, static_cast<BYTE*>(buffer), &got);
  plat::RegCloseKey(key);
  if (r != ERROR_SUCCESS && r != ERROR_MORE_DATA) return 0;
  return static_cast<int>(got);
}

void REGISTRY::SetString(const STRING& name, const STRING& value) {
  HKEY key = nullptr;
  LONG r = OpenKey(path_, &key, true);
  if (r != ERROR_SUCCESS) {
    Error(ERR_CREATE, "key for SetString", r);
    return;
  }
  r = plat::RegSetValue(key, name.c_str(), REG_SZ, value.c_str(), static_cast<DWORD>(value.Length() + 1));
  plat::RegCloseKey(key);
  if (r != ERROR_SUCCESS) Error(ERR_SET, "string", r);
}

void REGISTRY::SetInt(const STRING& name, int value) {
  HKEY key = nullptr;
  LONG r = OpenKey(path_, &key, true);
  if (r != ERROR_SUCCESS) {
    Error(ERR_CREATE, "key for SetInt", r);
    return;
  }
  uint32_t v = static_cast<uint32_t>(value);
  const BYTE data[4] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                        static_cast<BYTE>(v >> 24)};
  r = plat::RegSetValue(key, name.c_str(), REG_DWORD, data, 4);
  plat::RegCloseKey(key);
  if (r != ERROR_SUCCESS) Error(ERR_SET, "int", r);
}

void REGISTRY::SetData(const STRING& name, const void* buffer, int size) {
  HKEY key = nullptr;
  LONG r = OpenKey(path_, &key, true);
  if (r != ERROR_SUCCESS) {
    Error(ERR_CREATE, "key for SetData", r);
    return;
  }
  r = plat::RegSetValue(key, name.c_str(), REG_BINARY, buffer, static_cast<DWORD>(size < 0 ? 0 : size));
  plat::RegCloseKey(key);
  if (r != ERROR_SUCCESS) Error(ERR_SET, "data", r);
}

void REGISTRY::DeleteKey(const STRING& subKeyName) {
  HKEY key = nullptr;
  if (OpenKey(path_, &key, false) != ERROR_SUCCESS) return;
  plat::RegDeleteKey(key, subKeyName.c_str());
  plat::RegCloseKey(key);
}

void REGISTRY::DeleteValue(const STRING& name) {
  HKEY key = nullptr;
  if (OpenKey(path_, &key, false) != ERROR_SUCCESS) return;
  plat::RegDeleteValue(key, name.c_str());
  plat::RegCloseKey(key);
}

bool REGISTRY::SaveToFile(const STRING& subKeyName, const STRING& fileName) {
  HKEY key = nullptr;
  LONG r = OpenKey(path_ + "\\" + subKeyName, &key, false);
  if (r != ERROR_SUCCESS) {
    Error(ERR_CREATE, subKeyName + " key for SaveToFile", r);
    return false;
  }
  // The dump replaces the old file only once it is complete.
  std::string dump;
  static char name[kDumpNameRoom];
  static BYTE data[kDumpDataRoom];
  for (DWORD index = 0;; ++index) {
    DWORD nameSize = kDumpNameRoom, dataSize = kDumpDataRoom, type = 0;
    name[0] = 0;
    r = plat::RegEnumValue(key, index, name, &nameSize, &type, data, &dataSize);
    if (r == ERROR_MORE_DATA) {
      // A value whose name or data does not fit a record is left out; the
      // values after it are still written.
      name[kDumpNameRoom - 1] = 0;
      Error(ERR_SAVE, Format("value %u '%s' in SaveToFile, too long", static_cast<unsigned>(index), name), r);
      continue;
    }
    if (r != ERROR_SUCCESS) break;
    PutWord(dump, type);
    PutWord(dump, nameSize);
    dump.append(name, nameSize);
    PutWord(dump, dataSize);
    dump.append(reinterpret_cast<const char*>(data), dataSize);
  }
  plat::RegCloseKey(key);
  if (fileName.IsEmpty()) return false;
  if (!plat::WriteFileAtomic(fileName.c_str(), dump)) {
    Error(ERR_SAVE, fileName, 0);
    return false;
  }
  return true;
}

void REGISTRY::RestoreFromFile(const STRING& subKeyName, const STRING& fileName) {
  // The dump lies in the data tree (a profile's folder): only a regular file
  // there is read, never a device, a FIFO or a file a link leads outside to.
  std::string bytes;
  if (fileName.IsEmpty() || !plat::ReadDataFile(fileName.c_str(), bytes)) return;
  HKEY key = nullptr;
  LONG r = OpenKey(path_ + "\\" + subKeyName, &key, true);
  if (r != ERROR_SUCCESS) {
    Error(ERR_CREATE, subKeyName + " key for RestoreFromFile", r);
    return;
  }
  static char name[kDumpNameRoom];
  std::string_view in(bytes);
  for (;;) {
    uint32_t type = 0, nameLength = 0, dataLength = 0;
    if (!ReadWord(in, type) || !ReadWord(in, nameLength)) break;
    // Lengths that do not fit the record buffers mark a damaged file.
    if (nameLength >= kDumpNameRoom) {
      Error(ERR_LOAD, "name length in RestoreFromFile", static_cast<int>(nameLength));
      break;
    }
    if (in.size() < nameLength) break;
    std::memcpy(name, in.data(), nameLength);
    name[nameLength] = 0;
    in.remove_prefix(nameLength);
    if (!ReadWord(in, dataLength)) break;
    if (dataLength > kDumpDataRoom) {
      Error(ERR_LOAD, "data length in RestoreFromFile", static_cast<int>(dataLength));
      break;
    }
    if (in.size() < dataLength) break;
    r = plat::RegSetValue(key, name, type, in.data(), dataLength);
    in.remove_prefix(dataLength);
    if (r != ERROR_SUCCESS) Error(ERR_SET, "data for RestoreFromFile", r);
  }
  plat::RegCloseKey(key);
}

namespace {

// Changes that keep coming are written at most this often, in ms.
constexpr uint32_t kSettingsWriteGap = 1000;

struct SETTINGS_WRITER {
  bool tried = false;
  uint32_t lastTry = 0;
  bool failing = false;  // the user was told that the store cannot be written
};

SETTINGS_WRITER& SettingsWriter() {
  static SETTINGS_WRITER writer;
  return writer;
}

}  // namespace

void WriteSettingsStore(SETTINGS_WRITE when) {
  SETTINGS_WRITER& w = SettingsWriter();
  const uint32_t now = plat::TimeGetTime();
  if (plat::RegistryHasUnwrittenChanges() &&
      (when != SETTINGS_WRITE::FRAME || !w.tried || now - w.lastTry >= kSettingsWriteGap)) {
    w.tried = true;
    w.lastTry = now;
    plat::FlushRegistry();
  }
  const std::string fault = plat::RegistryWriteFault();
  if (fault.empty()) {
    if (w.failing && ErrorLog) ErrorLog->Log("REGISTRY: the settings store is written again");
    w.failing = false;
    return;
  }
  // Told once: a pass of the main loop while the store stays unwritable
  // goes no further.
  if (w.failing && when != SETTINGS_WRITE::EXIT) return;
  const std::string file = plat::RegistryFile();
  if (when == SETTINGS_WRITE::EXIT) {
    if (ErrorLog) ErrorLog->Log("REGISTRY: the settings store %s cannot be written: %s", file.c_str(), fault.c_str());
    std::fprintf(stderr, "the settings store %s cannot be written (%s): the settings changed in this run are lost\n",
                 file.c_str(), fault.c_str());
    return;
  }
  w.failing = true;
  if (ErrorLog)
    ErrorLog->Box("The settings cannot be saved in %s: %s.\nThey are kept while the editor runs, and saved as soon "
                  "as the file can be written.",
                  file.c_str(), fault.c_str());
}
