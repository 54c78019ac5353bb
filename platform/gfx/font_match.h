// Finding an installed font for a face name ("Arial", "Courier") through
// fontconfig, which knows the metric-compatible substitutes.
#pragma once

#include <string>
#include <string_view>

namespace plat::gfx {

struct FontMatch {
  std::string file;    // empty when nothing matched
  int index = 0;       // face index inside the file
  std::string family;  // the family that was found
  bool bold = false;
  bool italic = false;
};

// The face name is code page 1251 text.
FontMatch MatchFont(std::string_view faceName, bool bold, bool italic);

}  // namespace plat::gfx
