// A digest of a written map or menu screen, by which the editor tells a map
// that changed from the file it came from.
#pragma once

#include <cstdint>
#include <string>

// Every element of every chunk with its tag, but for what changes without an
// edit in "HEAD" (the view's origin and the game clock of a map; all but the
// version of a menu screen). 0 when the file cannot be read whole.
uint64_t PrintOfFile(const std::string& file, bool menu);
