// The fonts the program draws its texts with, and how a face name that the
// program, its dialogs or its data ask for ("Arial", "Courier", a font sprite
// type's face) finds one of them.
//
// The program keeps a font configuration of its own: only the faces of the
// two font packages it installs take part (fonts-dejavu-core and
// fonts-liberation), whatever else the machine has installed or configured,
// so that a text is laid out alike on every machine. A Windows face name
// stands for the face with its metrics ("Arial" for Liberation Sans,
// "Courier" and "Courier New" for Liberation Mono); a name the program does
// not know takes the DejaVu face of the kind asked for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat::gfx {

struct FontMatch {
  std::string file;    // empty when nothing matched
  int index = 0;       // face index inside the file
  std::string family;  // the family that was found
  bool bold = false;
  bool italic = false;
};

// The kind of face a name the program does not know falls back to.
enum class FontKind { Sans, Serif, Mono };

// The face name is code page 1251 text.
FontMatch MatchFont(std::string_view faceName, bool bold, bool italic, FontKind fallback = FontKind::Sans);

// The family of the program's faces that a face name is drawn with.
std::string_view FontFamilyFor(std::string_view faceName, FontKind fallback);

// Where the font packages put their files.
extern const char* const kFontRoot;

// A font configuration over the program's font files below a folder (their
// package folders, "dejavu/" and "liberation/", under it). A file that is not
// there is logged with the package that brings it, and the faces that are
// there stand in for it; when none is there, the error is logged and the
// system's own configuration finds the faces, so that texts are still drawn.
class FontSet {
 public:
  explicit FontSet(const std::string& root);
  ~FontSet();
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  FontMatch Match(std::string_view faceName, bool bold, bool italic, FontKind fallback) const;
  // The program's font files that were not found.
  const std::vector<std::string>& Missing() const { return missing_; }

 private:
  void* config_ = nullptr;  // FcConfig; null when none of the files is there
  std::vector<std::string> missing_;
};

// The configuration that MatchFont uses: the files below kFontRoot.
const FontSet& ProgramFonts();

}  // namespace plat::gfx
