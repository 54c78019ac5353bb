#include "tests/editor/frame_fixture.h"

#include <vector>

#include "engine/render/graph.h"
#include "engine/world/sprite.h"
#include "engine/world/vid.h"
#include "platform/gfx/test_controls.h"
#include "platform/win/commctrl_defs.h"
#include "platform/win/headless/headless.h"
#include "platform/win/window.h"

namespace editortest {

void FrameTest::SetUp() {
  EditorTest::SetUp();
  // Other cases put hooks of their own in place.
  MAP_EDIT::InstallUndoHooks();
  MAP_EDIT& edit = StartEditor();
  ASSERT_TRUE(edit.IsStarted()) << FixedLog();
  // Every type 16 x 16 x 16; the rail's height is the Railway kind's step.
  for (int n = VID_POINTER; n <= VID_TERRAIN; ++n) edit.GetVid(n)->SizeXYZ = VECTOR3(16.0f, 16.0f, 16.0f);
  edit.GetVid(VID_RAIL)->SizeXYZ.z = 32.0f;
  // An empty map of its own size, the view at its corner.
  const VECTOR2 size(2048.0f, 2048.0f);
  edit.SetSize(size);
  edit.NewSpriteIndex(size);
  edit.SetBounds(VECTOR2(-450.0f, -450.0f), size + VECTOR2(450.0f, 450.0f));
  edit.LookAt(GlobalGraph->GetScreenSize() * 0.5f, 0);
  edit.SetFlag(MAP_ACTIVE, true);
  // No modifier stays held from an earlier case.
  for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) plat::headless::KeyUp(vk);
  PointAt(VECTOR2(200.0f, 200.0f));
  Frame();
}

void FrameTest::Frame(unsigned ms) {
  clock_.Advance(ms);
  Edit().Tact();
}

SPRITE* FrameTest::Place(int type, const VECTOR3& at) {
  SPRITE* s = Edit().CreateSprite(Edit().GetVid(type), at, DIRECTION(0), nullptr);
  EXPECT_NE(s, nullptr) << type;
  return s;
}

void FrameTest::EnterTactic(std::initializer_list<SPRITE*> selected) {
  Edit().SetEditFlag(EDIT_TACTIC, true);
  Edit().GetSelection().Clear();
  for (SPRITE* s : selected) Edit().GetSelection().Add(s);
}

void FrameTest::PointAt(const VECTOR2& mapPoint) {
  // The frame step takes the map point from the window point again.
  Input().SetMousePos(Edit().MapToScreen(mapPoint));
}

bool FrameTest::ToolbarEnabled(UINT command) {
  return plat::SendMessage(Edit().GetToolbar(), TB_ISBUTTONENABLED, command, 0) != 0;
}

bool FrameTest::ToolbarChecked(UINT command) {
  return plat::SendMessage(Edit().GetToolbar(), TB_ISBUTTONCHECKED, command, 0) != 0;
}

int FrameTest::CountScreenPixels(uint32_t argb) {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  if (!plat::gfx::ReadWindowPixels(GlobalGraph->GetDevice(), pixels, width, height)) return -1;
  int n = 0;
  for (uint32_t p : pixels) n += (p | 0xFF000000u) == argb;
  return n;
}

}  // namespace editortest
