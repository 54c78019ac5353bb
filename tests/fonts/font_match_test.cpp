// Which file each face name is drawn with: the face names the program, its
// dialogs and its data ask for, on the renderer's fonts and the window
// layer's. Always one of the program's own faces, whatever else the machine
// has installed or configured.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gfx/font_match.h"
#include "platform/win/font_raster.h"
#include "platform/win/winlog.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using plat::gfx::FontKind;

std::string FileName(const std::string& path) { return fs::path(path).filename().string(); }

TEST(FontMatch, EachFaceNameTakesOneOfTheProgramsFaces) {
  const struct {
    const char* face;
    bool bold, italic;
    FontKind kind;
    const char* file;
  } cases[] = {
      // Windows faces: the Liberation face with their metrics.
      {"Courier", false, false, FontKind::Sans, "LiberationMono-Regular.ttf"},
      {"courier new", true, false, FontKind::Sans, "LiberationMono-Bold.ttf"},
      {"Courier", false, true, FontKind::Sans, "LiberationMono-Italic.ttf"},
      {"Arial", false, false, FontKind::Sans, "LiberationSans-Regular.ttf"},
      {"ARIAL", true, true, FontKind::Sans, "LiberationSans-BoldItalic.ttf"},
      {"Times New Roman", false, false, FontKind::Sans, "LiberationSerif-Regular.ttf"},
      {"Fixedsys", false, false, FontKind::Sans, "DejaVuSansMono.ttf"},
      // The program's families by name, and the generic names.
      {"Liberation Sans", false, false, FontKind::Mono, "LiberationSans-Regular.ttf"},
      {"DejaVu Sans Mono", true, false, FontKind::Sans, "DejaVuSansMono-Bold.ttf"},
      {"monospace", false, false, FontKind::Sans, "DejaVuSansMono.ttf"},
      {"sans-serif", false, false, FontKind::Mono, "DejaVuSans.ttf"},
      // Names the program does not know: the kind of face asked for.
      {"MS Sans Serif", false, false, FontKind::Sans, "DejaVuSans.ttf"},
      {"Face", true, false, FontKind::Mono, "DejaVuSansMono-Bold.ttf"},
      {"", false, false, FontKind::Serif, "DejaVuSerif.ttf"},
      {"\xC0\xF0\xE8\xE0\xEB", false, false, FontKind::Sans, "DejaVuSans.ttf"},  // code page 1251
      // The faces of other font packages, even asked for by their own names.
      {"Noto Sans Mono", false, false, FontKind::Sans, "DejaVuSans.ttf"},
      {"Nimbus Mono PS", false, false, FontKind::Mono, "DejaVuSansMono.ttf"},
      {"Droid Sans Fallback", false, false, FontKind::Sans, "DejaVuSans.ttf"},
      // DejaVu's slanted faces come from another package: the upright face
      // is found (and slanted where it is drawn).
      {"DejaVu Sans", false, true, FontKind::Sans, "DejaVuSans.ttf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.face);
    const plat::gfx::FontMatch m = plat::gfx::MatchFont(c.face, c.bold, c.italic, c.kind);
    EXPECT_EQ(FileName(m.file), c.file);
    EXPECT_EQ(fs::path(m.file).parent_path().parent_path(), fs::path(plat::gfx::kFontRoot));
    EXPECT_EQ(m.bold, c.bold);
  }
  // The window layer's faces: the interface's two and the dialogs'.
  const struct {
    const char* face;
    const char* file;
  } window[] = {{"sans-serif", "DejaVuSans.ttf"},
                {"monospace", "DejaVuSansMono.ttf"},
                {"MS Sans Serif", "DejaVuSans.ttf"},
                {"Fixedsys", "DejaVuSansMono.ttf"},
                {"Courier New", "LiberationMono-Regular.ttf"},
                {"Arial", "LiberationSans-Regular.ttf"}};
  for (const auto& w : window) EXPECT_EQ(FileName(plat::win::FindFontFile(w.face)), w.file) << w.face;
}

// A configuration of the machine's own that would put another face first
// for every name. It is read at the first match of a process, so the match
// runs in a fresh one.
TEST(FontMatchDeathTest, TheMachinesFontConfigurationPlaysNoPart) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  gwtest::TempDir dir;
  dir.Write("fonts.conf",
            "<?xml version=\"1.0\"?>\n<fontconfig>\n"
            "  <dir>" + std::string(plat::gfx::kFontRoot) + "/dejavu</dir>\n"
            "  <cachedir>" + dir.path() + "/cache</cachedir>\n"
            "  <match target=\"pattern\"><edit name=\"family\" mode=\"prepend\" binding=\"strong\">"
            "<string>DejaVu Serif</string></edit></match>\n"
            "</fontconfig>\n");
  const std::string folder = dir.path();
  EXPECT_EXIT(
      {
        setenv("FONTCONFIG_FILE", (folder + "/fonts.conf").c_str(), 1);
        const std::string courier = FileName(plat::gfx::MatchFont("Courier", false, false).file);
        const std::string mono = FileName(plat::win::FindFontFile("monospace"));
        std::fprintf(stderr, "Courier: %s, monospace: %s\n", courier.c_str(), mono.c_str());
        gwtest::RemoveTree(folder);  // the child's own copy of the folder
        std::exit(courier == "LiberationMono-Regular.ttf" && mono == "DejaVuSansMono.ttf" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "Courier: LiberationMono-Regular.ttf, monospace: DejaVuSansMono.ttf");
}

class FontSetTest : public ::testing::Test {
 protected:
  FontSetTest() {
    old_ = plat::SetWinLogSink([this](std::string_view line) { lines_.emplace_back(line); });
  }
  ~FontSetTest() override { plat::SetWinLogSink(old_); }
  bool Logged(const std::string& text) const {
    for (const std::string& l : lines_)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  std::string Lines() const {
    std::string all;
    for (const std::string& l : lines_) all += l + "\n";
    return all;
  }

  gwtest::TempDir dir_;
  std::vector<std::string> lines_;
  plat::WinLogSink old_;
};

TEST_F(FontSetTest, AMissingFileIsLoggedWithItsPackageAndTheFacesThereStandIn) {
  fs::create_directories("fonts/dejavu");
  fs::copy_file(std::string(plat::gfx::kFontRoot) + "/dejavu/DejaVuSansMono.ttf", "fonts/dejavu/DejaVuSansMono.ttf");
  const std::string root = dir_.path() + "/fonts";
  plat::gfx::FontSet fonts(root);
  EXPECT_EQ(fonts.Missing().size(), 21u);
  EXPECT_TRUE(Logged("fonts: " + root + "/liberation/LiberationMono-Regular.ttf is missing (install fonts-liberation)"))
      << Lines();
  EXPECT_TRUE(Logged("fonts: " + root + "/dejavu/DejaVuSans.ttf is missing (install fonts-dejavu-core)")) << Lines();
  for (const char* face : {"Courier", "Arial", "sans-serif"})
    EXPECT_EQ(fonts.Match(face, false, false, FontKind::Sans).file, root + "/dejavu/DejaVuSansMono.ttf") << face;
}

TEST_F(FontSetTest, WithoutAnyOfItsFilesTheSystemsFontsStandIn) {
  const std::string root = dir_.path() + "/none";
  plat::gfx::FontSet fonts(root);
  EXPECT_EQ(fonts.Missing().size(), 22u);
  EXPECT_TRUE(Logged("fonts: none of the program's font files is under " + root +
                     " (install fonts-dejavu-core and fonts-liberation)"))
      << Lines();
  const std::string file = fonts.Match("Courier", false, false, FontKind::Sans).file;
  EXPECT_FALSE(file.empty());
  EXPECT_TRUE(fs::is_regular_file(file)) << file;
}

}  // namespace
