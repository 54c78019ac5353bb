// The sprite-type import, headless, with the demo's import template in the
// editor's temporary data tree: the template's rewrite, the layout of one
// sprite per direction on a 1024-wide map, the refusals that leave
// everything as it was, and the import view never saved over the
// designer's map.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "editor/files/import_template.h"
#include "editor/map_edit.h"
#include "engine/render/vid.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "platform/base/paths.h"
#include "platform/win/headless/headless.h"
#include "tests/editor/frame_fixture.h"
#include "tests/vid_surface/surface_fixture.h"

namespace editortest {
namespace {

namespace hl = plat::headless;

// The number of the imported type in the demo's template.
constexpr int kImportedVid = 99;

std::string DemoTemplate() {
  const char* root = std::getenv("GW_SOURCE_DIR");
  std::string bytes;
  plat::ReadWholeFile(std::string(root ? root : "..") + "/data/demo/gridwright.ini", bytes);
  return bytes;
}

TEST(ImportTemplate, RewritesTheDirectionsAndTheFileName) {
  struct Case {
    const char* what;
    std::string text;
    int directions;
    std::string name;
    bool ok;
    std::string result;
  } cases[] = {
      {"both lines", "[a=OBJ ]\nNoDir = 12\nB = 1\nVidName = vid\\old.vid\n", 8, "vid\\new.vid", true,
       "[a=OBJ ]\nNoDir = 8\nB = 1\nVidName = vid\\new.vid"},
      {"blanks and digits go, the rest stays", "NoDir =  \t 37x 5\nVidName = a", 1, "b", true, "NoDir = 1x 5\nVidName = b"},
      {"the first of each line", "NoDir = 1\nNoDir = 2\nVidName = a\nVidName = b\n", 16, "c.vid", true,
       "NoDir = 16\nNoDir = 2\nVidName = c.vid"},
      {"no NoDir line", "VidName = a\n", 8, "b", false, "VidName = a\n"},
      {"no VidName line", "NoDir = 3\n", 8, "b", false, "NoDir = 3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    STRING text(c.text.c_str());
    EXPECT_EQ(RewriteImportTemplate(text, c.directions, c.name), c.ok);
    EXPECT_EQ(std::string(text.c_str()), c.result);
  }
  // The demo's template asks for its own sprite-type file: rewritten for
  // it, it comes back as it is but for its last line break.
  const std::string demo = DemoTemplate();
  ASSERT_FALSE(demo.empty());
  STRING text(demo.c_str());
  ASSERT_TRUE(RewriteImportTemplate(text, 8, "vid\\compass.vid"));
  EXPECT_EQ(std::string(text.c_str()) + "\n", demo);
}

TEST(ImportTemplate, NamesWithControlCharactersAreRefused) {
  for (const char* name : {"vid\\a\nb.vid", "vid/a\rb.vid", "a\tb.vid", "a\x7f.vid"}) EXPECT_FALSE(IsImportableName(name));
  for (const char* name : {"vid\\a b.vid", "vid/\xE0\xE1.vid", "C:\\x.vid"}) EXPECT_TRUE(IsImportableName(name));
}

class ImportTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    dir_.Write(kImportTemplate, DemoTemplate());
    for (auto [name, frames] : {std::pair{"vid/eight.vid", 8}, std::pair{"vid/one.vid", 1}}) {
      SURFACE_VID_SOURCE vid;
      for (int i = 0; i < frames; ++i) vid.frames.push_back(surfacetest::Picture(8, 8));
      std::string error;
      ASSERT_TRUE(WriteSurfaceVid((dir_.path() + "/" + name).c_str(), vid, error)) << error;
    }
    // The designer's map: 1024 units wide, two objects, opened by name.
    const VECTOR2 size(1024.0f, 1024.0f);
    Edit().SetSize(size);
    Edit().NewSpriteIndex(size);
    Place(VID_OBJECT_A, VECTOR3(300.0f, 300.0f, 0.0f));
    Place(VID_OBJECT_A, VECTOR3(700.0f, 300.0f, 0.0f));
    std::filesystem::create_directories(dir_.path() + "/maps");
    Edit().Save("maps\\a.map");
    Edit().Load("maps\\a.map");
    Edit().SetEditFlag(EDIT_NEW_MAP, false);
    map_ = dir_.Read("maps/a.map");
  }
  void Import(const std::string& name) {
    hl::ReplyFileDialog(name);
    Command(CMD_OPEN);
  }
  // The imported type's sprites: position and direction.
  std::set<std::pair<std::pair<int, int>, int>> Imported() {
    std::set<std::pair<std::pair<int, int>, int>> found;
    for (SPRITE* s = GlobalSpriteCollector->FirstSprite(); s; s = GlobalSpriteCollector->NextSprite())
      if (s->GetVid()->Number == kImportedVid)
        found.insert({{int(s->GetX()), int(s->GetY())}, s->GetDirection().GetValue()});
    return found;
  }
  int Objects() { return Edit().GetVid(VID_OBJECT_A)->GetSpriteCount(); }
  std::string map_;
};

TEST_F(ImportTest, EightDirectionsLieInTwoRowsOfFour) {
  // The dialog gives the full path: the name becomes relative to the tree.
  Import(dir_.path() + "/vid/eight.vid");
  ASSERT_TRUE(Edit().IsVidLoaded(kImportedVid)) << FixedLog();
  EXPECT_TRUE(Edit().GetVid(kImportedVid)->IsStoredInMap());
  std::set<std::pair<std::pair<int, int>, int>> expected;
  for (int i = 0; i < 8; ++i) expected.insert({{128 + 256 * (i % 4), 128 + 256 * (i / 4)}, i * 32});
  EXPECT_EQ(Imported(), expected);
  const std::string rewritten = dir_.Read(kImportTemplate);
  EXPECT_NE(rewritten.find("\nNoDir = 8\n"), std::string::npos);
  EXPECT_EQ(rewritten.substr(rewritten.rfind('\n') + 1), "VidName = vid/eight.vid");
  EXPECT_TRUE(dir_.Exists(kImportMap));
  EXPECT_EQ(Objects(), 2) << "the map's own sprites are shown with it";
  EXPECT_EQ(Edit().GetSize().x, 1024.0f);
  // The view keeps the designer's file name, but Save asks for a new one:
  // cancelled, the designer's map stays as it was.
  EXPECT_STREQ(Edit().GetFileName().c_str(), "maps\\a.map");
  EXPECT_TRUE(Edit().TestEditFlag(EDIT_NEW_MAP));
  const size_t dialogs = hl::FileDialogs().size();
  hl::ReplyFileDialog(std::nullopt);
  Command(CMD_SAVE);
  EXPECT_EQ(hl::FileDialogs().size(), dialogs + 1);
  EXPECT_TRUE(dir_.Read("maps/a.map") == map_);
  EXPECT_FALSE(dir_.Exists("maps/a.bak"));
  // Saved under a name of its own, the view keeps its type.
  hl::ReplyFileDialog("maps\\view.map");
  Command(CMD_SAVE);
  Edit().Load("maps\\a.map");
  EXPECT_TRUE(Imported().empty());
  EXPECT_FALSE(Edit().IsVidLoaded(kImportedVid)) << "the designer's map has no such type";
}

TEST_F(ImportTest, OneDirectionLiesAtTheCentre) {
  Import("vid\\one.vid");
  std::set<std::pair<std::pair<int, int>, int>> expected{{{512, 512}, 0}};
  EXPECT_EQ(Imported(), expected);
  EXPECT_NE(dir_.Read(kImportTemplate).find("\nNoDir = 1\n"), std::string::npos);
}

TEST_F(ImportTest, ASecondImportDropsTheUndoOfTheFirstTypesSprites) {
  Import("vid\\eight.vid");
  ASSERT_EQ(Imported().size(), 8u);
  // A sprite of the imported type deleted through the undo history: only
  // hidden, and held by the history.
  SPRITE* hidden = nullptr;
  for (SPRITE* s = GlobalSpriteCollector->FirstSprite(); s && !hidden; s = GlobalSpriteCollector->NextSprite())
    if (s->GetVid()->Number == kImportedVid) hidden = s;
  Edit().GetUndo().BeginStep();
  Edit().GetUndo().AddDeleted(hidden);
  Edit().GetUndo().EndStep();
  // The next import deletes the type with its sprites; the history may not
  // touch them afterwards (the sanitizer sees it). The view was edited:
  // the import asks first, and No goes on.
  hl::ReplyMessageBox(IDNO);
  Import("vid\\one.vid");
  EXPECT_EQ(Imported().size(), 1u);
  EXPECT_EQ(Edit().GetUndo().GetLevel(), 0);
  Command(CMD_UNDO);
  Command(CMD_REDO);
}

TEST_F(ImportTest, RefusedImportsLeaveEverythingAsItWas) {
  std::filesystem::copy_file(dir_.path() + "/vid/one.vid", dir_.path() + "/vid/a\nb.vid");
  struct Case {
    const char* what;
    std::string file;
    std::string templateText;  // "-": no template
    bool box;                  // one message box
    rlim_t sizeLimit;          // 0: none
  } cases[] = {
      {"no template", "vid\\eight.vid", "-", true, 0},
      {"a line break in the name", "vid/a\nb.vid", DemoTemplate(), false, 0},
      {"a template without its lines", "vid\\eight.vid", "[a=OBJ ]\n", false, 0},
      {"a template that cannot be written", "vid\\eight.vid", DemoTemplate(), false, 1000},
      {"no sprite-type file", "maps\\a.map", DemoTemplate(), false, 0},
      {"a missing file", "vid\\none.vid", DemoTemplate(), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir_.path() + "/" + kImportTemplate);
    if (c.templateText != "-") dir_.Write(kImportTemplate, c.templateText);
    const size_t boxes = hl::MessageBoxes().size();
    {
      rlimit old{};
      getrlimit(RLIMIT_FSIZE, &old);
      auto handler = signal(SIGXFSZ, SIG_IGN);
      if (c.sizeLimit) {
        rlimit limit = old;
        limit.rlim_cur = c.sizeLimit;
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      Import(c.file);
      setrlimit(RLIMIT_FSIZE, &old);
      signal(SIGXFSZ, handler);
    }
    EXPECT_EQ(hl::MessageBoxes().size(), boxes + (c.box ? 1 : 0));
    if (c.box) {
      EXPECT_NE(hl::MessageBoxes().back().text.find("Can't load file gridwright.ini"), std::string::npos);
    }
    if (c.templateText != "-") {
      EXPECT_TRUE(dir_.Read(kImportTemplate) == c.templateText);
    }
    EXPECT_FALSE(dir_.Exists(kImportMap));
    EXPECT_EQ(Objects(), 2);
    EXPECT_FALSE(Edit().IsVidLoaded(kImportedVid));
    EXPECT_FALSE(Edit().TestEditFlag(EDIT_NEW_MAP));
    EXPECT_STREQ(Edit().GetFileName().c_str(), "maps\\a.map");
  }
}

TEST_F(ImportTest, ATemplateThatBringsNoTypeIsReported) {
  // The load list leaves the template's type out: the view loads without it.
  dir_.Write("objects_load_list.txt", "99\n");
  Import("vid\\eight.vid");
  EXPECT_TRUE(Imported().empty());
  EXPECT_TRUE(dir_.Exists(kImportMap));
  EXPECT_EQ(Objects(), 2) << "the temporary map stays loaded";
  Finish();
  EXPECT_NE(FixedLog().find("terrain vid"), std::string::npos) << FixedLog();
}

}  // namespace
}  // namespace editortest
