// The map editor started in a temporary data tree (the program's start-up
// fixture) with a sprite type of each kind the frame step tells apart, an
// empty 2048 x 2048 map, the window active and the manual clock: a case
// places sprites, points the mouse, sends keys through the queue and runs
// frames.
#pragma once

#include <initializer_list>

#include "editor/map_edit.h"
#include "tests/program/startup_fixture.h"
#include "tests/support/temp_dir.h"

namespace editortest {

// The sprite types of the tree: the pointer's own (1), then one per kind.
inline constexpr int kCursorType = 1;
inline constexpr int kObjectType = 2;
inline constexpr int kUnitType = 3;
inline constexpr int kRailType = 4;      // 32 high
inline constexpr int kMenuType = 5;
inline constexpr int kFlatRailType = 6;  // no height

class EditorTest : public programtest::StartupTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  MAP_EDIT& edit() { return *edit_; }
  INPUT& Input() { return edit_->GetInput(); }
  // One pass of the main loop after `ms` of real time.
  void Frame(unsigned ms = 16);
  // A sprite of the type, made by the editor's factory.
  SPRITE* Place(int type, const VECTOR3& at);
  // Tactic mode on with the sprites selected.
  void EnterTactic(std::initializer_list<SPRITE*> selected);
  // The pointer over a map point (the view does not move in these cases).
  void PointAt(const VECTOR2& mapPoint);
  // The toolbar button's states.
  bool ToolbarEnabled(UINT command);
  bool ToolbarChecked(UINT command);
  // Pixels of the colour in the last frame shown.
  int CountScreenPixels(uint32_t argb);

  gwtest::ManualClock clock_{5000};
  MAP_EDIT* edit_ = nullptr;
};

}  // namespace editortest
