// File and text helpers of the quest library.
#pragma once

#include <string>
#include <string_view>

namespace lw {

// Moves the file to the same name followed by ".bak", replacing an older
// backup. Does nothing for a null path or a file that does not exist.
void BackupFile(const char* _sPath);

bool FileExists(const char* _sPath);

// Replaces a file without ever leaving it missing: the new text goes to a
// temporary file beside it; the old file, when there is one, is copied to the
// name followed by ".bak" (replacing an older backup); then the temporary file
// is renamed over the old one. False, with the old file as it was, when any
// step fails.
bool SaveWithBackup(const char* _sPath, std::string_view _Bytes);

// The local time as "%H:%M:%S", in one buffer that every call overwrites.
const char* FormatCurrentTime();
// The same text, held in one string that every call overwrites.
const char* GetCurrentTimeString();

// Writes a text the way a file opened in text mode is written: every "\n"
// becomes "\r\n" (a "\r\n" already there stays as it is).
std::string ToCrLf(std::string_view _Text);

}  // namespace lw
