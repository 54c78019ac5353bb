// Private-profile (ini) files with the semantics of the Win32 calls that the
// engine and the data rely on:
//  - "[section]" lines open sections, "key=value" lines give values; section
//    and key names match without regard to case (code page 1251), and the
//    first section and the first key of a name win over later duplicates;
//  - names and values are trimmed of blanks and tabs; a value enclosed in one
//    pair of double or single quotes loses them when read as a string;
//  - lines whose first character (after blanks) is ';' are comments; a line
//    of a section without "=" is listed with the section's lines but is no
//    key;
//  - NUL bytes (C programs often leave one at the end of a file) belong to
//    no line, name or value;
//  - a missing file, section or key gives the default, whose trailing blanks
//    are removed;
//  - results are cut to the caller's buffer as the Win32 calls cut them.
// File names go through ResolvePath (backslashes, any letter case); a name
// without a folder is taken relative to the working directory. Files are
// cached and re-read when they change on disk; lines end in CR LF, LF or a
// CR alone. The files are the data tree's (plat::ReadDataFile): one that
// leads outside the data tree, a device or a FIFO is read as missing, and is
// not written through; a file the user named by path is read wherever it
// lies when ProfileFile::User is given.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/base/wintypes.h"

namespace plat {

enum class ProfileFile {
  DataTree,  // named by data or the program: must lie in the data tree
  User,      // named by the user (a tool's argument): any regular file
};

// The value of a key, cut to size - 1 characters and zero-terminated; returns
// the number of characters copied. With key null: the section's key names,
// each zero-terminated, the list ending in a second zero; with section null:
// the section names likewise. A list cut short, or one that would fill the
// buffer to its last byte, returns size - 2.
DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                              DWORD size, std::string_view fileName,
                              ProfileFile from = ProfileFile::DataTree);

// The value's leading integer: optional blanks, an optional sign, then decimal
// digits, or hexadecimal digits after "0x"; text after it is ignored, a value
// without digits gives 0. A missing key or an empty value gives the default.
int GetPrivateProfileInt(const char* section, const char* key, int defaultValue, std::string_view fileName,
                         ProfileFile from = ProfileFile::DataTree);

// The section's lines "key=value" (as written, quotes kept; comments left
// out), each zero-terminated, the list ending in a second zero. Returns the
// characters copied without the final zero; size - 2 when cut short or when
// the list would fill the buffer to its last byte; 0 for a missing or empty
// section.
DWORD GetPrivateProfileSection(const char* section, char* buffer, DWORD size, std::string_view fileName,
                               ProfileFile from = ProfileFile::DataTree);

// The bytes of the files the reads above have read so far: a file is read
// and parsed once, and again when it changes on disk, and a caller that
// pays for the reading asks before and after.
uint64_t ProfileBytesRead();

// Sets "key=value" in the section, creating the file, the section (at the end
// of the file) or the key (after the section's last line) as needed; other
// lines stay as they were, and NUL bytes that end the file stay after every
// new line. A null value removes the key, a null key removes the
// whole section. New lines end in CR LF. The file is replaced atomically.
// FALSE when the file cannot be written or section is null.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, std::string_view fileName);

}  // namespace plat
