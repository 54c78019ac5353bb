#include "engine/foundation/ini_file.h"

#include <cstring>

#include "platform/settings/profile.h"

namespace {

// The profile reads go through one buffer of this size, of which the system
// is offered all but the last byte.
constexpr DWORD kProfileBufferSize = 32768;

char* ProfileBuffer() {
  static char buffer[kProfileBufferSize];
  return buffer;
}

}  // namespace

INI_FILE::INI_FILE(const STRING& fileName, plat::ProfileFile from) : from_(from) { fileName_.Copy(fileName); }

INI_FILE::~INI_FILE() = default;

int INI_FILE::IniGetInt(const STRING& section, const STRING& key, int defaultValue) {
  return plat::GetPrivateProfileInt(section.c_str(), key.c_str(), defaultValue, fileName_.c_str(), from_);
}

STRING INI_FILE::IniGetString(const STRING& section, const STRING& key, const STRING& defaultValue) {
  char* buffer = ProfileBuffer();
  DWORD n = plat::GetPrivateProfileString(section.c_str(), key.c_str(), defaultValue.c_str(), buffer,
                                          kProfileBufferSize - 1, fileName_.c_str(), from_);
  return STRING(buffer, static_cast<int>(n));
}

STRING INI_FILE::IniGetSection(const STRING& section, const STRING& defaultValue) {
  char* buffer = ProfileBuffer();
  std::memset(buffer, 0, kProfileBufferSize);
  DWORD n = plat::GetPrivateProfileSection(section.c_str(), buffer, kProfileBufferSize - 1, fileName_.c_str(), from_);
  if (n == 0) return defaultValue;
  // The lines end in zeros and the list in a second zero: the zeros between
  // lines become line feeds.
  DWORD i = 0;
  while (i + 1 < kProfileBufferSize && !(buffer[i] == 0 && buffer[i + 1] == 0)) {
    if (buffer[i] == 0) buffer[i] = '\n';
    ++i;
  }
  return STRING(buffer, static_cast<int>(i));
}
