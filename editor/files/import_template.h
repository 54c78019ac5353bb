// The parts of the sprite-type import that read outside input: the
// direction count of a sprite-type file, the check of its name, and the
// rewrite of the import template "gridwright.ini" for it.
#pragma once

#include <string>

#include "engine/foundation/text_string.h"

// The import template and the temporary map compiled from it, in the
// working folder.
constexpr const char* kImportTemplate = "gridwright.ini";
constexpr const char* kImportMap = "tmp.map";

// The number of directions of a sprite-type file: the 16-bit value after the
// first four bytes of its first chunk. -1 when the file does not open as a
// sprite-type file or ends before the value.
int ReadVidDirections(const STRING& file);
// Whether a file name may go into the template: a control character (a
// line break above all) would add lines of its own to the compiled text.
bool IsImportableName(const std::string& name);
// The template for a type: the number after the first "NoDir = " (with
// the blanks before it) replaced by the direction count, and everything
// after the first "VidName = " by the file name. False, with `text`
// unchanged, when the template lacks either line.
bool RewriteImportTemplate(STRING& text, int directions, const std::string& vidName);
