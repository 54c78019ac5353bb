// Saving over a file without ever leaving it cut or missing, the previous
// file kept as a backup.
#pragma once

#include <functional>
#include <string>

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
