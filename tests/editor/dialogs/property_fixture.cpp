/*
 * Extends the dialog tests' tree with extra object types and a weapon list, then lets tests select
 * sprites and run a scripted property dialog on them.
 */
#include "tests/editor/dialogs/property_fixture.h"

#include <gtest/gtest.h>

#include "engine/world/sprite.h"

namespace editortest {

void PropertyTest::SetUp() {
  DialogTest::SetUp();
  std::vector<programtest::ObjectType> types = TreeTypes();
  const std::string file = kBlockFile;
  types.push_back({VID_TEXT, "Text:Label", file, 1, 32, 19});
  types.push_back({VID_TEXT_B, "Text:Title", file, 1, 32, 19});
  types.push_back({VID_UNIT_B, "Unit:Heavy", file, 1, 8, 2});
  WriteObjects(types);
  dir_.Write("weapon.cfg", "Weapon=Pistol\r\nWeapon=Rifle\r\nAmmo=PISTOL_CLIP\r\nEquip=Medkit\r\nObjects=Crate\r\n");
}

void PropertyTest::Select(std::initializer_list<SPRITE*> sprites) {
  if (!Edit().IsTacticMode()) Command(CMD_TACTIC_MODE);
  ASSERT_TRUE(Edit().IsTacticMode());
  Edit().GetSelection().Clear();
  for (SPRITE* s : sprites) {
    // A null sprite fails the test and returns from here only, leaving the earlier sprites
    // selected.
    ASSERT_TRUE(s);
    Edit().GetSelection().Add(s);
  }
}

void PropertyTest::OpenProperties(plat::headless::DialogScript script) {
  // The script is registered first, because the command opens the dialog it answers.
  Answer(std::move(script));
  EXPECT_TRUE(OpenByCommand(CMD_PROPERTIES));
}

}  // namespace editortest
