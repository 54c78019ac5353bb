// The editor started in the temporary data tree of the editor's tests, with
// an empty 2048 x 2048 map, the window active and the manual clock: a case
// places sprites, points the mouse, sends keys through the queue and runs
// frames.
#pragma once

#include <initializer_list>

#include "tests/editor/editor_fixture.h"
#include "tests/support/temp_dir.h"

namespace editortest {

class FrameTest : public EditorTest {
 protected:
  void SetUp() override;

  INPUT& Input() { return Edit().GetInput(); }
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
};

}  // namespace editortest
