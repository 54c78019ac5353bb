// The unit and text property dialogs: the dialog tests' tree with text
// sprite types, a second unit type and item names in "weapon.cfg"; sprites
// placed and selected in tactic mode, and the dialog opened by Enter.
#pragma once

#include <initializer_list>

#include "tests/editor/dialogs/dialog_fixture.h"

namespace editortest {

enum PropertyTestVid : int {
  VID_TEXT = 20,
  VID_TEXT_B = 21,
  VID_UNIT_B = 22,
};

class PropertyTest : public DialogTest {
 protected:
  void SetUp() override;
  // Tactic mode on, the sprites selected in this order.
  void Select(std::initializer_list<SPRITE*> sprites);
  // Enter (40073) with the script answering the dialog; what the dialog
  // ended with is not seen, so tests look at the sprites.
  void OpenProperties(plat::headless::DialogScript script);
};

}  // namespace editortest
