// The names the editor's file commands derive from the edited file's name,
// and the writing of a file that keeps the previous one as its ".bak".
#pragma once

#include <functional>
#include <string>

#include "engine/foundation/text_string.h"

// The autosave's period in ms of the frame clock. The "AutoSavePeriod"
// setting does not change it.
constexpr uint32_t kAutoSaveInterval = 30000;

// The extension of a file name, lower-cased: the text after the last "." of
// its last part ("\" and "/" both end a folder); empty without one.
std::string FileExtension(const std::string& name);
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
// Whether the autosave is due at the frame clock `now` after the last one:
// more than the interval between them, counted in unsigned ms so that the
// clock's wrap keeps the period.
inline bool AutoSaveDue(uint32_t now, uint32_t last) { return now - last > kAutoSaveInterval; }

// Saves over `target` without ever leaving it cut or missing: `write` fills
// a new temporary file beside it (its name given; true when every byte
// reached it). Then the file that was there is kept as `backup` (a second
// link to it, or a complete copy where links cannot be made) and the new
// file is renamed over the target. A failed write leaves target and backup
// as they were; a backup that cannot be made is logged and the save goes on.
// False (logged) when the target was not replaced; `reason` then says why,
// in words for the designer.
bool SaveKeepingBackup(const std::string& target, const std::string& backup,
                       const std::function<bool(const std::string& temp)>& write, std::string* reason = nullptr);
