// INI_FILE: a named ini file whose values are read by section and key, with
// the private-profile rules (sections and keys without regard to case,
// trimmed values, one pair of quotes removed, the default when missing).
// Callers pass full paths, as the start-up builds them from the working
// directory; the name is handed to the profile calls unchanged. The file is a
// data-tree file (one leading outside the tree reads as missing) unless it is
// one the user named by path (ProfileFile::User).
#pragma once

#include "engine/foundation/text_string.h"
#include "platform/settings/profile.h"

class INI_FILE {
 public:
  explicit INI_FILE(const STRING& fileName, plat::ProfileFile from = plat::ProfileFile::DataTree);
  ~INI_FILE();

  const STRING& GetFileName() const { return fileName_; }

  // The value's leading integer, or the default when the key is missing.
  int IniGetInt(const STRING& section, const STRING& key, int defaultValue);
  // The value (at most 32766 characters), or the default when it is missing.
  STRING IniGetString(const STRING& section, const STRING& key, const STRING& defaultValue);
  // The section's lines "key=value" joined by line feeds (the last without
  // one), or the default when the section is missing or empty.
  STRING IniGetSection(const STRING& section, const STRING& defaultValue);

 private:
  STRING fileName_;
  plat::ProfileFile from_;
};
