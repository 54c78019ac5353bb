#include "tests/editor/editor_fixture.h"

#include <string>
#include <vector>

#include "engine/render/graph.h"
#include "engine/render/vid.h"
#include "engine/world/sprite.h"
#include "platform/gfx/test_controls.h"
#include "platform/win/commctrl_defs.h"
#include "platform/win/headless/headless.h"
#include "platform/win/window.h"
#include "tests/vid_surface/surface_fixture.h"
#include "tools/vid_build/cadr_writer.h"

namespace editortest {

namespace {

// Kind, size and height of each type after its number (index 0 unused).
struct TypeShape {
  uint32_t mask;
  float height;
};
constexpr TypeShape kShapes[] = {
    {0, 0}, {U_SPRITE, 16}, {U_OBJECT, 16}, {U_UNIT, 16}, {U_RAILWAY, 32}, {U_MENU, 16}, {U_RAILWAY, 0},
};

}  // namespace

void EditorTest::SetUp() {
  StartupTest::SetUp();
  SURFACE_VID_SOURCE vid;
  vid.frames.push_back(surfacetest::Picture(8, 8));
  std::string error;
  ASSERT_TRUE(WriteSurfaceVid((dir_.path() + "/vid/block.vid").c_str(), vid, error)) << error;
  std::vector<programtest::ObjectType> types;
  for (int n = 1; n < int(std::size(kShapes)); ++n)
    types.push_back({n, "Test:Type" + std::to_string(n), "vid\\block.vid"});
  WriteObjects(types);
  WriteConfig("[common]\nTitle=Editor\n[game]\nStartMap=maps\\none.map\n");
  GraphParams = GRAPH_PARAMS();
  auto edit = std::make_unique<MAP_EDIT>(nullptr, nullptr, STRING(""), SW_SHOWNORMAL, GraphParams);
  edit_ = edit.get();
  map_ = std::move(edit);
  ASSERT_TRUE(edit_->IsStarted()) << FixedLog();
  for (int n = 1; n < int(std::size(kShapes)); ++n) {
    VID* t = edit_->GetVid(n);
    ASSERT_NE(t, &EmptyVid) << n;
    t->SpriteType = kShapes[n].mask;
    t->SizeXYZ = VECTOR3(16.0f, 16.0f, kShapes[n].height);
  }
  // An empty map of its own size, the view at its corner.
  const VECTOR2 size(2048.0f, 2048.0f);
  edit_->SetSize(size);
  edit_->NewSpriteIndex(size);
  edit_->SetBounds(VECTOR2(-450.0f, -450.0f), size + VECTOR2(450.0f, 450.0f));
  edit_->LookAt(GlobalGraph->GetScreenSize() * 0.5f, 0);
  edit_->SetFlag(MAP_ACTIVE, true);
  PointAt(VECTOR2(200.0f, 200.0f));
  Frame();
}

void EditorTest::TearDown() {
  edit_ = nullptr;
  StartupTest::TearDown();
}

void EditorTest::Frame(unsigned ms) {
  clock_.Advance(ms);
  edit_->Tact();
}

SPRITE* EditorTest::Place(int type, const VECTOR3& at) {
  SPRITE* s = edit_->CreateSprite(edit_->GetVid(type), at, DIRECTION(0), nullptr);
  EXPECT_NE(s, nullptr) << type;
  return s;
}

void EditorTest::EnterTactic(std::initializer_list<SPRITE*> selected) {
  edit_->SetEditFlag(EDIT_TACTIC, true);
  edit_->GetSelection().Clear();
  for (SPRITE* s : selected) edit_->GetSelection().Add(s);
}

void EditorTest::PointAt(const VECTOR2& mapPoint) {
  // The frame step takes the map point from the window point again.
  Input().SetMousePos(edit_->MapToScreen(mapPoint));
}

bool EditorTest::ToolbarEnabled(UINT command) {
  return plat::SendMessage(edit_->GetToolbar(), TB_ISBUTTONENABLED, command, 0) != 0;
}

bool EditorTest::ToolbarChecked(UINT command) {
  return plat::SendMessage(edit_->GetToolbar(), TB_ISBUTTONCHECKED, command, 0) != 0;
}

int EditorTest::CountScreenPixels(uint32_t argb) {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  if (!plat::gfx::ReadWindowPixels(GlobalGraph->GetDevice(), pixels, width, height)) return -1;
  int n = 0;
  for (uint32_t p : pixels) n += (p | 0xFF000000u) == argb;
  return n;
}

}  // namespace editortest
