// Ammunition: its one key, "AddAmmo", the carry limit and free ammunition.
#include <string>

#include "lorewright/items/ammo.h"
#include "tests/lorewright/support/item_fixture.h"

namespace {

using namespace lw;

// Loads ammunition from configuration text and checks the resulting objects, their log lines and
// their clones. The carry limit goes through the key table, while AddAmmo is handled by
// ParseStringCommand and links one ammunition object to another by name.
class Ammo : public lwtest::ItemTest {};

TEST_F(Ammo, ASnippetOfWeaponCfgLoads) {
  ASSERT_TRUE(Load("ammo.cfg"));
  lwtest::ExpectGolden("items/ammo.golden", Result());
  auto* rockets = FindAs<qRPGAmmo>("Rockets");
  auto* plasma = FindAs<qRPGAmmo>("Plasma");
  auto* darts = FindAs<qRPGAmmo>("Darts");
  ASSERT_TRUE(rockets && plasma && darts);
  EXPECT_EQ(rockets->GetCarryLimit(), 8);
  EXPECT_EQ(plasma->GetCarryLimit(), 300);
  EXPECT_EQ(plasma->GetAddAmmo(), rockets);
  EXPECT_EQ(rockets->GetAddAmmo(), nullptr);
  EXPECT_EQ(darts->GetAddAmmo(), nullptr);
  // A target that cannot be found is logged and leaves the link null, yet AddAmmo still counts as
  // a known command.
  EXPECT_EQ(CountLog("Object Nowhere was not found!!!"), 1);
  EXPECT_EQ(CountLog("Command AddAmmo for object Darts is unknown!!!"), 0);
  EXPECT_EQ(CountLog("1 parameters expected for command DeathMatchMax"), 1);
  EXPECT_EQ(darts->GetCarryLimit(), 1);
  EXPECT_TRUE(plasma->IsFreeAmmo());
  EXPECT_FALSE(rockets->IsFreeAmmo());
}

TEST_F(Ammo, OnlyDeathMatchMaxHasAKey) {
  qRPGAmmo a;
  struct Case {
    // The table accepts a key's beginning, so "D" finds DeathMatchMax, but not a longer word.
    // AddAmmo gives -1 because it is not in the table.
    const char* key;
    int index;
  } cases[] = {{"DeathMatchMax", 4}, {"Death", 4}, {"D", 4}, {"DeathMatchMaxx", -1}, {"AddAmmo", -1}, {"Cost", -1}};
  for (const Case& c : cases) EXPECT_EQ(lwtest::KeyIndex(&a, c.key), c.index) << c.key;
}

TEST_F(Ammo, AddAmmoIsExactAndNeedsAValue) {
  // The last line applies to B, the object opened just before it.
  LoadText("Ammo=A\nAmmo=B\nAddAmmox=A\n");
  EXPECT_EQ(CountLog("Command AddAmmox for object B is unknown!!!"), 1);
  EXPECT_EQ(FindAs<qRPGAmmo>("B")->GetAddAmmo(), nullptr);
  qRPGAmmo* b = FindAs<qRPGAmmo>("B");
  EXPECT_FALSE(b->ParseStringCommand("AddAmmo", 0, nullptr, fw));
  const char* values[] = {"A", "extra"};
  // The first value names the target; the extra one is ignored.
  EXPECT_TRUE(b->ParseStringCommand("AddAmmo", 2, values, fw));
  EXPECT_EQ(b->GetAddAmmo(), Find("A"));
}

TEST_F(Ammo, ClonesCountPiecesOfTheirTemplate) {
  ASSERT_TRUE(Load("ammo.cfg"));
  qRPGBaseObject* clip = Clone("Rockets");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->GetType(), TYPE_AMMO);
  EXPECT_EQ(clip->GetNumInCell(), 4);  // MaxBay pieces
  EXPECT_EQ(clip->GetCarryLimit(), 8);
  EXPECT_EQ(clip->GetPrice(), 60);
  // The clone keeps its template's id as its base id.
  EXPECT_EQ(clip->GetBaseId(), Find("Rockets")->GetId());
}

}  // namespace
