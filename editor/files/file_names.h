// The names the editor's file commands derive from the edited file's name.
#pragma once

#include <string>

// The extension of a file name, lower-cased: the text after the last "." of
// its last part ("\" and "/" both end a folder); empty without one.
std::string FileExtension(const std::string& name);
// Whether the file is a menu screen (extension "men").
bool IsMenuFile(const std::string& name);
// The name without its extension (the file's own, never a folder's).
std::string WithoutExtension(const std::string& name);
// The backup of a saved file: its extension replaced by "bak", or ".bak"
// appended to a name without one. Only the file's own name is cut, never a
// folder: "maps.v2\a" gives "maps.v2\a.bak".
std::string BackupFileName(const std::string& name);
// The autosave beside the edited file: its folder ("\" or "/" ends it, kept
// as written) and "autosave.men" for a menu screen (the name contains
// ".men"), else "autosave.map". A name without a folder gives the bare file
// name, which lies in the working folder.
std::string AutoSaveFileName(const std::string& name);
// The extension the file dialogs offer for a name typed without one: the
// later edition offers "men" while a menu screen is edited; otherwise "map".
const char* OfferedExtension(const std::string& edited);
