// The parts of the sprite-type import that read outside input: the
// direction count of a sprite-type file, the check of its name, and the
// rewrite of the import template "gridwright.ini" for it.
#include "editor/files/import_template.h"

#include <cstring>

#include "engine/foundation/resource.h"

namespace {

constexpr const char* kDirectionsKey = "NoDir = ";
constexpr const char* kNameKey = "VidName = ";
constexpr uint32_t kVidFileType = FourCC("VID ");

}  // namespace

int ReadVidDirections(const STRING& file) {
  RESOURCE res;
  if (res.OpenRead(file, kVidFileType) != 0) return -1;
  uint8_t skipped[4];
  uint16_t directions = 0;
  if (res.Read(skipped, sizeof skipped) != 0 || !res.ReadUInt16(directions)) return -1;
  return directions;
}

bool IsImportableName(const std::string& name) {
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

bool RewriteImportTemplate(STRING& text, int directions, const std::string& vidName) {
  std::string t = text.c_str();
  const size_t dir = t.find(kDirectionsKey);
  if (dir == std::string::npos) return false;
  const size_t number = dir + std::strlen(kDirectionsKey);
  size_t rest = number;
  while (rest < t.size() && (t[rest] == ' ' || t[rest] == '\t' || (t[rest] >= '0' && t[rest] <= '9'))) ++rest;
  t = t.substr(0, number) + std::to_string(directions) + t.substr(rest);
  const size_t name = t.find(kNameKey);
  if (name == std::string::npos) return false;
  t = t.substr(0, name + std::strlen(kNameKey)) + vidName;
  text = STRING(t.c_str());
  return true;
}
