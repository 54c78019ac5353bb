// Sprite-type properties as scripts read and change them: every selector's
// field in both directions and both editions, the selectors that mean
// different things or exist in one direction only, the values that must
// name a loaded type, and types without a weapon record.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/data/weapon.h"
#include "engine/foundation/edition.h"
#include "engine/map/builtins/vid_properties.h"
#include "engine/render/color.h"
#include "engine/world/sprite.h"
#include "engine/world/vid.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/world/test_world.h"

namespace {

using gwtest::TestWorld;

// A type that records what its virtual operations were asked.
class RECORDING_VID : public VID {
 public:
  void Preload() override { ++preloads; }
  void SetReColorForArmy(int colour) override { recolours.push_back(colour); }
  int preloads = 0;
  std::vector<int> recolours;
};

class VidPropertiesTest : public ::testing::TestWithParam<Edition> {
 protected:
  VidPropertiesTest() {
    SetEdition(GetParam());
    world_.AddWeapon(0, 0);
    world_.AddWeapon(0, 0);
    type_ = static_cast<RECORDING_VID*>(world_.AddVid(5, new RECORDING_VID, [](VID& v) {
      v.Name = "Tank";
      v.NWeapon = 1;
      v.MaxHp = 100;
    }));
    other_ = world_.AddVid(6, [](VID& v) { v.Name = "Shell"; });
  }
  ~VidPropertiesTest() override { SetEdition(Edition::First); }

  int32_t Get(int32_t selector) {
    VID_VALUE v = GetVidProperty(world_, *type_, selector);
    EXPECT_EQ(v.kind, VID_VALUE::INT) << selector;
    return v.number;
  }
  void Set(int32_t selector, int32_t value) { SetVidProperty(world_, *type_, selector, value); }
  int Errors() const { return log_.Count("!!!ERROR"); }

  gwtest::TempDir dir_;
  gwtest::LogCapture log_{dir_};
  TestWorld world_;
  RECORDING_VID* type_ = nullptr;
  VID* other_ = nullptr;
};

// Each selector that both built-ins know: the value written is the value
// read back, and it lands in the type's own field.
TEST_P(VidPropertiesTest, SymmetricSelectorsRoundTripThroughTheirField) {
  const bool later = GetParam() == Edition::Later;
  struct Row {
    int32_t selector;
    int32_t value;
    int32_t readBack;
    std::function<bool(const VID&)> stored;
    bool laterOnly = false;
  } rows[] = {
      {3, 480, 480, [](const VID& v) { return v.Weapon->GetFloat(7) == 480.0f; }, true},
      {30, 4, 4, [](const VID& v) { return v.DeathCount[0] == 4; }},
      {37, 9, 9, [](const VID& v) { return v.DeathCount[7] == 9; }},
      {69, 250, 250, [](const VID& v) { return v.MaxHp == 250; }},
      {73, 60, 60, [](const VID& v) { return v.PlayerMaxHp[3] == 60; }},
      {112, 250, 250, [](const VID& v) { return v.MaxSpeed[0] == 0.25f; }},
      {112, 700, 700, [](const VID& v) { return v.MaxSpeed[0] == 0.7f; }},
      {112, 999999, 999999, [](const VID& v) { return v.MaxSpeed[0] == 999999.0f; }},
      {113, 5000, 5000, [](const VID& v) { return v.LifeTime == 5000 && v.NeedsStep == 1; }},
      {114, 3, 3, [](const VID& v) { return v.Acceleration[0] == 0.003f; }},
      {114, 999999, 999999, [](const VID& v) { return v.Acceleration[0] == 999999.0f; }},
      {118, 0x30, 0x30, [](const VID& v) { return v.MoveMask == 0x30; }},
      {119, 7000, 7000, [](const VID& v) { return v.Weapon->GetInt(13) == 7000 && v.GetWeaponTime() == 7; }},
      {120, 1, 1, [](const VID& v) { return v.IsHidden(); }},
      {121, -17, -17, [](const VID& v) { return v.GetScriptValue() == -17; }},
      {122, 40, 40, [](const VID& v) { return v.DefaultFrameSpeed == 40 && v.FrameSpeed[16] == 40; }},
      {123, 6, 6, [](const VID& v) { return v.LinkVidPtr != nullptr && v.LinkVidPtr->Number == 6; }},
      {124, 11, 11, [](const VID& v) { return v.DeathDamageMinMax[0] == 11; }},
      {125, 22, 22, [](const VID& v) { return v.DeathDamageMinMax[1] == 22; }},
      {126, 35, 35, [](const VID& v) { return v.Weapon->GetFloat(8) == 35.0f; }},
      {127, 600, 600, [](const VID& v) { return v.Weapon->GetFloat(6) == 600.0f; }},
      {128, 12, 12, [](const VID& v) { return v.Weapon->GetInt(10) == 12 && v.GetWeaponValue() == 12; }},
      {130, 900, 900, [](const VID& v) { return v.Weapon->GetInt(11) == 900; }, true},
      {131, 150, 150, [](const VID& v) { return v.Weapon->GetInt(12) == 150; }, true},
      {134, 64, 64, [](const VID& v) { return v.DeathRange == 64.0f; }, true},
      {160, 6, 6, [this](const VID& v) { return v.ChildVid[0] == 6 && v.ChildVidPtr[0] == other_; }},
      {176, -6, -6, [this](const VID& v) { return v.ChildVid[16] == -6 && v.ChildVidPtr[16] == other_; }},
      {200, 3, 3, [](const VID& v) { return v.NoChild[8] == 3; }},
      {239, 48, 48, [](const VID& v) { return v.SizeXYZ.x == 48.0f; }},
      {240, 32, 32, [](const VID& v) { return v.SizeXYZ.y == 32.0f; }},
      {241, 12, 12, [](const VID& v) { return v.SizeXYZ.z == 12.0f; }},
  };
  for (const Row& r : rows) {
    const int errors = Errors();
    Set(r.selector, r.value);
    if (r.laterOnly && !later) {
      // The first edition knows these in neither direction.
      EXPECT_EQ(Errors(), errors + 1) << r.selector;
      EXPECT_FALSE(r.stored(*type_)) << r.selector;
      EXPECT_EQ(GetVidProperty(world_, *type_, r.selector).kind, r.selector == 3 ? VID_VALUE::INT : VID_VALUE::NONE);
      continue;
    }
    EXPECT_EQ(Errors(), errors) << r.selector << "\n" << log_.Text();
    EXPECT_TRUE(r.stored(*type_)) << r.selector;
    EXPECT_EQ(Get(r.selector), r.readBack) << r.selector;
  }
}

// The selectors of one direction only: the other direction reports "GetVid
// type" or "SetVid type" (kind 14), changes nothing and (GetVid) gives no
// value.
TEST_P(VidPropertiesTest, OneDirectionSelectorsAreUnknownTheOtherWay) {
  type_->SpriteType = U_UNIT;
  type_->SpriteClass = B_UNIT;
  type_->NoDir = 8;
  type_->Flags |= VF_SYNC;
  type_->SpriteCount[2] = 3;
  type_->CaptureCount[5] = 4;
  type_->CopiedFrom = other_;
  struct ReadOnly {
    int32_t selector;
    int32_t value;
  } readOnly[] = {{0, 1},   {7, 0},     {49, 3},    {52, 3},  {110, int32_t(U_UNIT)}, {111, B_UNIT}, {117, 8},
                  {132, 1}, {133, 1},   {230, 0},   {235, 4}, {238, 6},               {229, 4}};
  for (const ReadOnly& r : readOnly) {
    if (r.selector == 7) {
      VID_VALUE name = GetVidProperty(world_, *type_, 7);
      EXPECT_EQ(name.kind, VID_VALUE::TEXT);
      EXPECT_EQ(name.text, "Tank");
    } else {
      EXPECT_EQ(Get(r.selector), r.value) << r.selector;
    }
    if (r.selector == 229 || r.selector == 238) continue;  // both directions, meaning other things
    const int errors = log_.Count("SetVid type");
    Set(r.selector, 77);
    EXPECT_EQ(log_.Count("SetVid type"), errors + 1) << r.selector;
  }
  EXPECT_EQ(type_->preloads, 1);  // 133 preloads once per read
  EXPECT_EQ(type_->SpriteCount[2], 3);
  EXPECT_EQ(type_->NoDir, 8);
  EXPECT_EQ(type_->Name, "Tank");

  for (int32_t selector : {10, 17, 90, 97, 116, 1, 250, -1}) {
    const int errors = log_.Count("GetVid type");
    EXPECT_EQ(GetVidProperty(world_, *type_, selector).kind, VID_VALUE::NONE) << selector;
    EXPECT_EQ(log_.Count("GetVid type"), errors + 1) << selector;
  }
  EXPECT_TRUE(log_.Contains("!!!MAP: 116 Unknownn GetVid type")) << log_.Text();
}

// 29 reads the sum of all eight sides but writes sides 0 to 3 only; 229
// reads the third counter's sum but writes the recolouring; 238 reads the
// copy source but writes a copy.
TEST_P(VidPropertiesTest, SelectorsThatDifferByDirection) {
  for (int side = 0; side < 8; ++side) type_->DeathCount[side] = 1;
  Set(29, 5);
  EXPECT_EQ(Get(29), 4 * 5 + 4 * 1);
  for (int side = 0; side < 8; ++side) EXPECT_EQ(type_->DeathCount[side], side < 4 ? 5 : 1) << side;

  type_->CaptureCount[1] = 2;
  type_->CaptureCount[6] = 3;
  EXPECT_EQ(Get(229), 5);
  Set(229, 0x00FF8000);
  EXPECT_EQ(type_->recolours, std::vector<int>{0x00FF8000});
  EXPECT_EQ(Get(229), 5);

  EXPECT_EQ(Get(238), 0);
  // Plain types cannot take another's pictures: the map refuses the copy.
  Set(238, 6);
  EXPECT_TRUE(log_.Contains("Can't copy vid to vid"));
  EXPECT_EQ(type_->CopiedFrom, nullptr);
}

// Gamma sets and hit points per side, written only.
TEST_P(VidPropertiesTest, WriteOnlySideSelectors) {
  const GAMMA before = type_->PlayerGamma[3];
  Set(12, 0x10203040);
  EXPECT_TRUE(type_->PlayerGamma[2] == GAMMA::FromPacked(0x10203040));
  EXPECT_FALSE(type_->PlayerGamma[2] == before);
  EXPECT_TRUE(type_->PlayerGamma[3] == before);
  Set(91, 50);
  EXPECT_EQ(type_->PlayerMaxHp[1], 50);  // half of 100
  EXPECT_EQ(Get(71), 50);
}

// Values that must name a loaded type: refused with their own report and
// nothing changed; the link type alone is cleared without one.
TEST_P(VidPropertiesTest, ValuesThatNameTypes) {
  type_->LinkVidPtr = other_;
  type_->LinkVid = 6;
  Set(123, 99);
  EXPECT_EQ(type_->LinkVidPtr, nullptr);
  EXPECT_EQ(Get(123), 0);
  EXPECT_EQ(Errors(), 0);

  Set(160, 6);
  struct Refused {
    int32_t selector;
    int32_t value;
    const char* report;
  } refused[] = {{160, 99, "SetVid child"},      {160, -99, "SetVid child"},
                 {160, INT32_MIN, "SetVid child"}, {116, 99, "SetVid exchangevid"},
                 {238, 4096, "SetVid copy_vid"}};
  for (const Refused& r : refused) {
    const int errors = log_.Count(r.report);
    Set(r.selector, r.value);
    EXPECT_EQ(log_.Count(r.report), errors + 1) << r.selector << " " << r.value;
    EXPECT_TRUE(log_.Contains(std::string("Invalid ") + r.report));
  }
  EXPECT_EQ(type_->ChildVid[0], 6);
  EXPECT_EQ(type_->ChildVidPtr[0], other_);
  EXPECT_EQ(type_->Number, 5);

  Set(160, 0);
  EXPECT_EQ(type_->ChildVidPtr[0], nullptr);
  EXPECT_EQ(Get(160), 0);

  // A child born as smoke gives the type extended data.
  other_->Property |= P_BirthAsSmoke;
  type_->NeedsStep = 0;
  Set(165, -6);
  EXPECT_EQ(type_->NeedsStep, 1);
  EXPECT_EQ(Get(165), -6);

  // The exchange: the two types trade numbers and places in the table.
  Set(116, 6);
  EXPECT_EQ(type_->Number, 6);
  EXPECT_EQ(world_.GetVid(6), type_);
  EXPECT_EQ(world_.GetVid(5), other_);
}

// The life time of type 0 is not changed; every other type's is, and its
// sprites get extended data from then on.
TEST_P(VidPropertiesTest, LifeTimeOfTypeZeroStays) {
  VID* zero = world_.AddVid(0, [](VID& v) { v.LifeTime = 999999; });
  SetVidProperty(world_, *zero, 113, 100);
  EXPECT_EQ(zero->LifeTime, 999999);
  EXPECT_EQ(zero->NeedsStep, 0);
  EXPECT_EQ(GetVidProperty(world_, *zero, 113).number, 999999);
}

// A new speed reaches the listed sprites of the type that carry their own
// speed at once.
TEST_P(VidPropertiesTest, SpeedReachesTheTypesListedSprites) {
  type_->Flags |= optActive;
  type_->NeedsStep = 1;
  other_->Flags |= optActive;
  other_->NeedsStep = 1;
  auto* mine = new SPRITE(type_, VECTOR3(100.0f, 100.0f, 0.0f), 0, nullptr);
  auto* theirs = new SPRITE(other_, VECTOR3(200.0f, 100.0f, 0.0f), 0, nullptr);
  ASSERT_NE(mine->GetExData(), nullptr);
  ASSERT_NE(theirs->GetExData(), nullptr);
  theirs->GetExData()->speed = 0.5f;
  Set(112, 400);
  EXPECT_EQ(mine->GetExData()->speed, 0.4f);
  EXPECT_EQ(theirs->GetExData()->speed, 0.5f);
  delete mine;
  delete theirs;
}

// Without a weapon record (the map has no weapon table), the weapon
// selectors read 0, write nothing, and each logs one line.
TEST_P(VidPropertiesTest, WeaponSelectorsOnATypeWithoutRecord) {
  TestWorld unarmed;
  VID* bare = unarmed.AddVid(3);
  ASSERT_EQ(unarmed.GetWeaponCount(), 0);
  std::vector<int32_t> selectors = {3, 119, 126, 127, 128};
  if (GetParam() == Edition::Later) selectors.insert(selectors.end(), {130, 131});
  for (int32_t selector : selectors) {
    int lines = log_.Count("Missing weapon record");
    VID_VALUE v = GetVidProperty(unarmed, *bare, selector);
    EXPECT_EQ(v.kind, VID_VALUE::INT) << selector;
    EXPECT_EQ(v.number, 0) << selector;
    EXPECT_EQ(log_.Count("Missing weapon record"), lines + 1) << selector;
    if (selector == 3 && GetParam() == Edition::First) continue;  // read-only there
    SetVidProperty(unarmed, *bare, selector, 55);
    EXPECT_EQ(log_.Count("Missing weapon record"), lines + 2) << selector;
  }
  // The stand-in record the unarmed types share kept its zeros.
  for (int i = 0; i < WEAPON::kValueCount; ++i) EXPECT_EQ(bare->Weapon->GetInt(i), 0) << i;
}

// The weapon value is the armed link type's, in both directions.
TEST_P(VidPropertiesTest, WeaponValueOfAnArmedLinkType) {
  const int gunnerWeapon = world_.AddWeapon(0, 0);
  VID* gunner = world_.AddVid(7, [&](VID& v) { v.NWeapon = gunnerWeapon; });
  type_->LinkVidPtr = gunner;
  // A link without a fight child is unarmed: the type's own record.
  Set(128, 8);
  EXPECT_EQ(world_.GetWeapons()[1].GetInt(10), 8);
  EXPECT_EQ(world_.GetWeapons()[2].GetInt(10), 0);
  gunner->ChildVidPtr[ANI_FIGHT] = other_;
  ASSERT_TRUE(gunner->HasWeapon());
  Set(128, 21);
  EXPECT_EQ(world_.GetWeapons()[2].GetInt(10), 21);
  EXPECT_EQ(world_.GetWeapons()[1].GetInt(10), 8);
  EXPECT_EQ(Get(128), 21);
}

INSTANTIATE_TEST_SUITE_P(BothEditions, VidPropertiesTest, ::testing::Values(Edition::First, Edition::Later),
                         [](const auto& info) { return std::string(info.param == Edition::First ? "First" : "Later"); });

}  // namespace
