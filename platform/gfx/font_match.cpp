// The program's own font configuration: a fontconfig configuration that holds
// only the font files of the packages the program installs, and the names
// the program gives the faces that texts ask for.
#include "platform/gfx/font_match.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/win/window_impl.h"

namespace plat::gfx {

namespace {

struct FontFile {
  const char* path;     // below the font root
  const char* package;  // the Debian package that installs it
};

// Every face the program draws with. The files are named one by one, not by
// folder: other packages install faces into the same folders (the DejaVu
// obliques and condensed faces, for instance), and those must not take part.
constexpr FontFile kFontFiles[] = {
    {"dejavu/DejaVuSans.ttf", "fonts-dejavu-core"},
    {"dejavu/DejaVuSans-Bold.ttf", "fonts-dejavu-core"},
    {"dejavu/DejaVuSansMono.ttf", "fonts-dejavu-core"},
    {"dejavu/DejaVuSansMono-Bold.ttf", "fonts-dejavu-core"},
    {"dejavu/DejaVuSerif.ttf", "fonts-dejavu-core"},
    {"dejavu/DejaVuSerif-Bold.ttf", "fonts-dejavu-core"},
    {"liberation/LiberationMono-Regular.ttf", "fonts-liberation"},
    {"liberation/LiberationMono-Bold.ttf", "fonts-liberation"},
    {"liberation/LiberationMono-Italic.ttf", "fonts-liberation"},
    {"liberation/LiberationMono-BoldItalic.ttf", "fonts-liberation"},
    {"liberation/LiberationSans-Regular.ttf", "fonts-liberation"},
    {"liberation/LiberationSans-Bold.ttf", "fonts-liberation"},
    {"liberation/LiberationSans-Italic.ttf", "fonts-liberation"},
    {"liberation/LiberationSans-BoldItalic.ttf", "fonts-liberation"},
    {"liberation/LiberationSansNarrow-Regular.ttf", "fonts-liberation"},
    {"liberation/LiberationSansNarrow-Bold.ttf", "fonts-liberation"},
    {"liberation/LiberationSansNarrow-Italic.ttf", "fonts-liberation"},
    {"liberation/LiberationSansNarrow-BoldItalic.ttf", "fonts-liberation"},
    {"liberation/LiberationSerif-Regular.ttf", "fonts-liberation"},
    {"liberation/LiberationSerif-Bold.ttf", "fonts-liberation"},
    {"liberation/LiberationSerif-Italic.ttf", "fonts-liberation"},
    {"liberation/LiberationSerif-BoldItalic.ttf", "fonts-liberation"},
};

struct Family {
  const char* name;
  FontKind kind;
};

// The families of those files.
constexpr Family kFamilies[] = {
    {"DejaVu Sans", FontKind::Sans},
    {"DejaVu Serif", FontKind::Serif},
    {"DejaVu Sans Mono", FontKind::Mono},
    {"Liberation Sans", FontKind::Sans},
    {"Liberation Sans Narrow", FontKind::Sans},
    {"Liberation Serif", FontKind::Serif},
    {"Liberation Mono", FontKind::Mono},
};

// The faces that the program, its dialogs and its data ask for by their
// Windows names, each with the face that stands in for it (the Liberation
// faces have the metrics of the faces they stand for), and the generic names.
struct Alias {
  const char* face;
  const char* family;
};

constexpr Alias kAliases[] = {
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"Arial Narrow", "Liberation Sans Narrow"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
    {"Fixedsys", "DejaVu Sans Mono"},
    {"Terminal", "DejaVu Sans Mono"},
    {"Lucida Console", "DejaVu Sans Mono"},
    {"Consolas", "DejaVu Sans Mono"},
    {"monospace", "DejaVu Sans Mono"},
    {"mono", "DejaVu Sans Mono"},
    {"sans-serif", "DejaVu Sans"},
    {"sans", "DejaVu Sans"},
    {"serif", "DejaVu Serif"},
};

const char* KindFamily(FontKind kind) {
  switch (kind) {
    case FontKind::Serif:
      return "DejaVu Serif";
    case FontKind::Mono:
      return "DejaVu Sans Mono";
    case FontKind::Sans:
      break;
  }
  return "DejaVu Sans";
}

FontKind KindOf(std::string_view family) {
  for (const Family& f : kFamilies)
    if (family == f.name) return f.kind;
  return FontKind::Sans;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The pattern of a face of one of the program's families, with a face of
// the same kind, then the plain sans face, behind it for when files are
// missing.
FcPattern* PatternFor(std::string_view family, bool bold, bool italic) {
  FcPattern* pattern = FcPatternCreate();
  const std::string first(family);
  const char* second = KindFamily(KindOf(family));
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(first.c_str()));
  if (first != second) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(second));
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans"));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  return pattern;
}

FontMatch Found(FcPattern* found) {
  FontMatch m;
  FcChar8* file = nullptr;
  FcChar8* name = nullptr;
  int index = 0, weight = 0, slant = 0;
  if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) m.file = reinterpret_cast<char*>(file);
  if (FcPatternGetString(found, FC_FAMILY, 0, &name) == FcResultMatch) m.family = reinterpret_cast<char*>(name);
  if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch) m.index = index;
  if (FcPatternGetInteger(found, FC_WEIGHT, 0, &weight) == FcResultMatch) m.bold = weight >= FC_WEIGHT_DEMIBOLD;
  if (FcPatternGetInteger(found, FC_SLANT, 0, &slant) == FcResultMatch) m.italic = slant != FC_SLANT_ROMAN;
  return m;
}

// Fontconfig's own tables and caches go back at exit, after the
// configurations made once they are registered, so that leak checkers see
// none.
void ReleaseFontconfigAtExit() {
  static const bool registered = std::atexit(FcFini) == 0;
  (void)registered;
}

// The system's own configuration, which stands in only when none of the
// program's fonts is installed, so that texts are still drawn.
FontMatch MatchSystemFont(std::string_view family, bool bold, bool italic) {
  ReleaseFontconfigAtExit();
  static const bool ready = FcInit();
  FontMatch m;
  if (!ready) return m;
  FcPattern* pattern = PatternFor(family, bold, italic);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* found = FcFontMatch(nullptr, pattern, &result)) {
    m = Found(found);
    FcPatternDestroy(found);
  }
  FcPatternDestroy(pattern);
  return m;
}

}  // namespace

std::string_view FontFamilyFor(std::string_view faceName, FontKind fallback) {
  for (const Family& f : kFamilies)
    if (EqualsNoCase(faceName, f.name)) return f.name;
  for (const Alias& a : kAliases)
    if (EqualsNoCase(faceName, a.face)) return a.family;
  return KindFamily(fallback);
}

const char* const kFontRoot = "/usr/share/fonts/truetype";

FontSet::FontSet(const std::string& root) {
  FcConfig* config = FcConfigCreate();
  std::vector<const char*> packages;  // of the missing files, each once
  std::vector<const char*> missingPackages;
  for (const FontFile& f : kFontFiles) {
    const std::string path = root + "/" + f.path;
    const auto* file = reinterpret_cast<const FcChar8*>(path.c_str());
    if (config && IsRegularFile(path) && FcConfigAppFontAddFile(config, file)) continue;
    missing_.push_back(path);
    missingPackages.push_back(f.package);
    if (std::find(packages.begin(), packages.end(), f.package) == packages.end()) packages.push_back(f.package);
  }
  if (missing_.size() == std::size(kFontFiles)) {
    if (config) FcConfigDestroy(config);
    win::Log("fonts: none of the program's font files is under %s (install %s%s%s); texts are drawn with the "
             "system's fonts, and their sizes and places differ from one machine to the next",
             root.c_str(), packages[0], packages.size() > 1 ? " and " : "", packages.size() > 1 ? packages[1] : "");
    return;
  }
  config_ = config;
  for (size_t i = 0; i < missing_.size(); ++i)
    win::Log("fonts: %s is missing (install %s); its texts are drawn with another of the program's faces",
             missing_[i].c_str(), missingPackages[i]);
}

FontSet::~FontSet() {
  if (config_) FcConfigDestroy(static_cast<FcConfig*>(config_));
}

FontMatch FontSet::Match(std::string_view faceName, bool bold, bool italic, FontKind fallback) const {
  const std::string_view family = FontFamilyFor(faceName, fallback);
  if (!config_) return MatchSystemFont(family, bold, italic);
  FontMatch m;
  FcPattern* pattern = PatternFor(family, bold, italic);
  FcResult result = FcResultNoMatch;
  if (FcPattern* found = FcFontMatch(static_cast<FcConfig*>(config_), pattern, &result)) {
    m = Found(found);
    FcPatternDestroy(found);
  }
  FcPatternDestroy(pattern);
  return m;
}

const FontSet& ProgramFonts() {
  ReleaseFontconfigAtExit();
  static const FontSet fonts(kFontRoot);
  return fonts;
}

FontMatch MatchFont(std::string_view faceName, bool bold, bool italic, FontKind fallback) {
  return ProgramFonts().Match(faceName, bold, italic, fallback);
}

}  // namespace plat::gfx
