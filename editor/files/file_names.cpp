// The names the editor's file commands derive from the edited file's name:
// extension, backup, autosave and the extension the file dialogs offer.
#include "editor/files/file_names.h"

#include <cctype>

#include "engine/foundation/edition.h"

namespace {

// Index where the last part of the path begins: 5 for "maps/a.map", 0 without a separator.
size_t NameStart(const std::string& name) {
  const size_t sep = name.find_last_of("\\/");
  return sep == std::string::npos ? 0 : sep + 1;
}

}  // namespace

bool IsMenuFile(const std::string& name) { return FileExtension(name) == "men"; }

std::string WithoutExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  // A dot before the last part belongs to a folder: in "maps.v2\a" the dot is at 4 and the name
  // starts at 8, so nothing is cut.
  return dot == std::string::npos || dot < NameStart(name) ? name : name.substr(0, dot);
}

std::string FileExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot < NameStart(name)) return {};
  std::string ext = name.substr(dot + 1);
  // Without the cast a byte above 127 could reach tolower as a negative value, which is undefined.
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

std::string BackupFileName(const std::string& name) { return WithoutExtension(name) + ".bak"; }

const char* OfferedExtension(const std::string& edited) {
  return IsLaterEdition() && IsMenuFile(edited) ? "men" : "map";
}

std::string AutoSaveFileName(const std::string& name) {
  const size_t sep = name.find_last_of("\\/");
  std::string folder = sep == std::string::npos ? std::string() : name.substr(0, sep);
  if (!folder.empty()) folder += name[sep];
  // Only the last extension decides: "a.men.map" gives "autosave.map".
  return folder + (IsMenuFile(name) ? "autosave.men" : "autosave.map");
}
