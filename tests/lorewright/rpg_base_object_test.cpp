// The role-playing base object: parameters and their recalculation, parents,
// clones, names and the operations only derived classes support.
#include <algorithm>

#include "lorewright/rpg/rpg_base_object.h"
#include "tests/lorewright/support/fake_framework.h"
#include "tests/lorewright/support/lw_test.h"

namespace {

using namespace lw;
using lwtest::FakeFrameWork;
using lwtest::TestObject;

// Checks the role-playing base object on top of a fake framework that makes the objects and
// records lookups, script calls and name registrations. The object keeps a stored value, read with
// GetParam, and a current value, read with GetSkillValue, which is worked out again when
// parameters or parents change. TestObject records the resulting notifications, and its settings
// choose which parameters are lists or use a formula. Tests put such settings and the parameter
// counts in place before calling Make. Objects from Make belong to the framework, which TearDown
// destroys before the base fixture ends.
class RPGBaseObject : public lwtest::LwTest {
 protected:
  FakeFrameWork* fw = new FakeFrameWork();
  void TearDown() override {
    fw->Destroy();
    LwTest::TearDown();
  }
};

TEST_F(RPGBaseObject, SetParamNotifiesOnlyOnAChangeUnlessTheParameterIsAList) {
  TestObject::listParams = {3};
  TestObject* o = fw->Make(TYPE_OBJECT);
  // Drops whatever was recorded while the object was being made, so the counts below start from
  // zero.
  o->skillChanges.clear();
  EXPECT_TRUE(o->SetParam(1, 5));
  EXPECT_EQ(o->GetParam(1), 5);
  EXPECT_EQ(o->GetSkillValue(1), 5);
  ASSERT_EQ(o->skillChanges.size(), 1u);
  // Packs parameter, old value and new value into one number: 1 * 100 + 0 * 10 + 5 is 105. It
  // works while the values stay single digits.
  EXPECT_EQ(o->skillChanges[0].param * 100 + o->skillChanges[0].old * 10 + o->skillChanges[0].now, 105);
  EXPECT_FALSE(o->SetParam(1, 5));
  EXPECT_EQ(o->skillChanges.size(), 1u);
  EXPECT_FALSE(o->SetParam(3, 0));  // a list parameter is told even of the same value
  EXPECT_EQ(o->skillChanges.size(), 2u);
  // Popping reads the flag and clears it, so several changes give one true. The view flag is
  // separate and has to be popped on its own.
  EXPECT_TRUE(o->PopChanged());
  EXPECT_FALSE(o->PopChanged());
  EXPECT_TRUE(o->PopViewChanged());
  EXPECT_FALSE(o->PopViewChanged());
  o->MarkViewChanged();
  EXPECT_TRUE(o->PopViewChanged());
}

TEST_F(RPGBaseObject, IndicesOutsideTheParametersChangeNothing) {
  TestObject* o = fw->Make(TYPE_OBJECT);  // 8 parameters
  // The valid range is 0 to 7, so these are the nearest values outside it on either side.
  for (int i : {-1, 8}) {
    EXPECT_FALSE(o->SetParam(i, 3));
    EXPECT_FALSE(o->AddParam(i, 3));
    EXPECT_EQ(o->GetParam(i), 0);
    EXPECT_EQ(o->GetSkillValue(i), 0);
    o->RecalcParam(i, true);
  }
  // Five calls for each of the two bad indices make ten reports.
  EXPECT_EQ(CountReports("_iParamNum >= 0 && _iParamNum < m_iParamsCount"), 10);
  o->SetStrParam(4, "x");
  EXPECT_EQ(o->GetStrParam(-1), nullptr);
  EXPECT_EQ(CountReports("_Param >= 0 && _Param < STR_PARAM_CNT"), 2);
  // Index 3 is the last string slot; 4 was refused above.
  o->SetStrParam(3, "comment");
  EXPECT_STREQ(o->GetStrParam(3), "comment");
  EXPECT_EQ(o->GetParent(4), nullptr);
  EXPECT_EQ(CountReports("_iSlot >= 0 && _iSlot < MAX_PARENT_CNT"), 1);
  // A plain object has no parameters and no flag arrays.
  qRPGBaseObject plain(TYPE_OBJECT, 0);
  // With a count of zero even index 0 is out of range, and resetting must cope with having nothing
  // to clear.
  plain.Reset();
  EXPECT_FALSE(plain.IsListParam(0));
  EXPECT_FALSE(plain.SetParam(0, 1));
}

TEST_F(RPGBaseObject, AddParamRefusesANegativeCurrentValueAndAZeroAmount) {
  TestObject* o = fw->Make(TYPE_OBJECT);
  o->SetParam(2, 40);
  // 40 - 50 would be negative, so the whole change is refused rather than cut off at 0. Taking
  // exactly 40 is allowed, since 0 is a valid value.
  EXPECT_FALSE(o->AddParam(2, -50));
  EXPECT_EQ(o->GetParam(2), 40);
  EXPECT_FALSE(o->AddParam(2, 0));
  EXPECT_TRUE(o->AddParam(2, -40));
  EXPECT_EQ(o->GetParam(2), 0);
  EXPECT_TRUE(o->AddParam(2, 7));
  EXPECT_EQ(o->GetSkillValue(2), 7);
}

// Forcing swaps who is told: plain parameters are notified although nothing changed, and an
// unchanged list stays quiet. Without force the list is told and the unchanged plain ones are not.
TEST_F(RPGBaseObject, ForcedRecalculationNotifiesEveryPlainParameterAndNoUnchangedList) {
  TestObject::listParams = {1};
  TestObject* o = fw->Make(TYPE_OBJECT);
  auto notified = [&] {
    std::vector<int> v;
    for (auto& c : o->skillChanges) v.push_back(c.param);
    o->skillChanges.clear();
    return v;
  };
  // Called here for its side effect of clearing the notifications left from creation.
  notified();
  o->RecalcAllParams(true);
  EXPECT_EQ(notified(), (std::vector<int>{0, 2, 3, 4, 5, 6, 7}));
  o->RecalcAllParams(false);
  EXPECT_EQ(notified(), (std::vector<int>{1}));
}

TEST_F(RPGBaseObject, ARecalculateAllParameterRecalculatesEveryParameter) {
  TestObject::recalcAllParams = {2};
  TestObject::listParams = {5};
  TestObject* o = fw->Make(TYPE_OBJECT);
  o->skillChanges.clear();
  // Changing parameter 2 sets off a recalculation of all eight that is not forced, so unchanged
  // plain parameters stay silent and the list at 5 is told.
  o->SetParam(2, 9);
  std::vector<int> v;
  for (auto& c : o->skillChanges) v.push_back(c.param);
  EXPECT_EQ(v, (std::vector<int>{2, 5}));  // the changed one and the list
}

// A hero with a parent (an implant) whose parameters 5 and 12 give 30 each.
struct HeroWithParent {
  TestObject* hero;
  TestObject* parent;
};

// The counts per type are set before Make so that index 12 exists on both objects. The parent is
// attached last, when both already hold their values, so the recalculation on attaching sees 190
// and 30.
HeroWithParent MakeHeroWithParent(FakeFrameWork* fw) {
  fw->paramsByType[TYPE_HERO] = 42;
  fw->paramsByType[TYPE_IMPLANT] = MAX_RPGPARAMSCOUNT;
  TestObject* hero = fw->Make(TYPE_HERO);
  hero->usesParentBonus = true;
  TestObject* parent = fw->Make(TYPE_IMPLANT);
  parent->SetParam(5, 30);
  parent->SetParam(12, 30);
  hero->SetParam(5, 190);
  hero->SetParam(12, 190);
  hero->AddParent(parent);
  return {hero, parent};
}

TEST_F(RPGBaseObject, AHerosSkillsFromParentsAreCappedAt200ButOnlyInTheCappedRanges) {
  fw->hasHost = true;
  fw->functions = {{"GetAddonSkillFormulaForHero", 11}};
  HeroWithParent h = MakeHeroWithParent(fw);
  // 190 + 30 is 220. Parameter 5 lies in a capped range and stops at 200, while 12 does not and
  // keeps 220. The stored value stays 190 in both cases, so the bonus can be taken away again.
  EXPECT_EQ(h.hero->GetSkillValue(5), 200);
  EXPECT_EQ(h.hero->GetSkillValue(12), 220);
  EXPECT_EQ(h.hero->GetParam(5), 190);
  ASSERT_EQ(h.parent->children.size(), 1u);
  EXPECT_EQ(h.parent->children[0], h.hero);
  // The parent bonus flag is set exactly where a parent contributed.
  bool flag5 = false;
  // A flag may be recorded more than once for a parameter, so the loop keeps the latest record for
  // 5.
  for (auto& f : h.hero->parentBonusFlags)
    if (f.first == 5) flag5 = f.second;
  EXPECT_TRUE(flag5);
  h.hero->RemoveParent(h.parent, false);
  EXPECT_EQ(h.hero->GetSkillValue(5), 190);
  EXPECT_TRUE(h.parent->children.empty());
}

TEST_F(RPGBaseObject, WithoutAScriptHostCurrentValuesEqualStoredValues) {
  HeroWithParent h = MakeHeroWithParent(fw);
  // The parent is attached, but without a script host its 30 points are not added.
  EXPECT_EQ(h.hero->GetSkillValue(5), 190);
  EXPECT_EQ(h.hero->GetSkillValue(12), 190);
  EXPECT_TRUE(fw->calls.empty());
}

TEST_F(RPGBaseObject, FormulaNumbersAreLookedUpOnceAndCalledWithTheirArguments) {
  fw->hasHost = true;
  fw->formulaResult = 4;
  fw->functions = {{"GetAddonSkillFormulaForWeapon", 21}};
  TestObject::addonParams = {3};
  TestObject* hero = fw->Make(TYPE_HERO);
  TestObject* weapon = fw->Make(TYPE_WEAPON);
  weapon->SetParam(3, 10);
  // The stored 10 plus the formula result of 4. Parameter 3 gets this because addonParams lists
  // it.
  EXPECT_EQ(weapon->GetSkillValue(3), 14);
  weapon->AddParent(hero);
  ASSERT_FALSE(fw->calls.empty());
  // Attaching the hero recalculates the weapon, so the latest call carries the hero's id as its
  // second argument.
  const auto& last = fw->calls.back();
  EXPECT_EQ(last.func, 21);
  EXPECT_EQ(last.format, "%d%d%d");
  EXPECT_EQ(last.a, weapon->GetId());
  EXPECT_EQ(last.b, hero->GetId());
  EXPECT_EQ(last.c, 3);
  // Each of the three names was looked up once; the missing ones keep -1.
  EXPECT_EQ(fw->lookups.size(), 3u);
  // A name that was not found is remembered too, so recalculating does not ask for it again. The
  // memory belongs to the class and outlives single objects; after the reset below, three more
  // lookups bring the total to 6.
  weapon->RecalcAll();
  EXPECT_EQ(fw->lookups.size(), 3u);
  qRPGBaseObject::ResetFormulaCache();
  weapon->RecalcAll();
  EXPECT_EQ(fw->lookups.size(), 6u);
  weapon->RemoveParent(hero, true);
}

TEST_F(RPGBaseObject, ParentsFillFourSlotsAndAreReleasedOnDestruction) {
  TestObject* o = fw->Make(TYPE_OBJECT);
  TestObject* p[5];
  for (auto& x : p) x = fw->Make(TYPE_OBJECT);
  for (int i = 0; i < 4; ++i) o->AddParent(p[i]);
  // All four slots are taken, so this is reported and p[4] does not get o as a child.
  o->AddParent(p[4]);
  EXPECT_EQ(CountReports("EmptyParent >= 0"), 1);
  EXPECT_TRUE(p[4]->children.empty());
  o->RemoveParent(p[1], false);
  o->AddParent(p[0]);  // the same parent twice: reported, and it takes the free slot
  EXPECT_EQ(CountReports("m_apParentObj[ i ] != _pParentObj"), 1);
  EXPECT_EQ(o->GetParent(1), p[0]);
  // p[4] never got a slot, so there is nothing to remove and the call is reported.
  o->RemoveParent(p[4], false);
  EXPECT_EQ(CountReports("ret"), 1);
  o->AddParent(nullptr);
  o->RemoveParent(nullptr, true);
  EXPECT_EQ(CountReports("_pParentObj"), 2);
  // p[0] holds two slots and so lists o twice; destroying o has to take back both entries.
  EXPECT_EQ(p[0]->children.size(), 2u);
  o->Destroy();
  // Takes the destroyed object off the framework's list, so TearDown does not reach it a second
  // time.
  fw->objects.erase(std::find(fw->objects.begin(), fw->objects.end(), o));
  for (auto& x : p) EXPECT_TRUE(x->children.empty());
}

TEST_F(RPGBaseObject, ClonesAreNewObjectsOfTheBaseWithItsValues) {
  TestObject* base = fw->Make(TYPE_OBJECT);
  base->SetName("Medkit", true);
  base->SetParam(3, 33);
  base->SetStrParam(0, "title");
  base->SetClone(CT_LOADED);
  qInventoryItemIface* c = base->CreateClone();
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->GetId(), base->GetId());
  // The clone has an id of its own and points back to its base through the base id, which is how
  // it is told apart from a base object.
  EXPECT_EQ(c->GetBaseId(), base->GetId());
  EXPECT_FALSE(c->IsBaseObject());
  EXPECT_STREQ(c->GetName(), "Medkit");
  EXPECT_EQ(c->GetParam(3), 33);
  EXPECT_EQ(c->GetSkillValue(3), 33);
  EXPECT_STREQ(c->GetStrParam(0), "title");
  // Only the base was registered by name.
  ASSERT_EQ(fw->registered.size(), 1u);
  EXPECT_EQ(fw->registered[0].second, base);
  // Passing true registers a base object's name, but a clone is left out, so lookup by name keeps
  // leading to the base.
  c->SetName("Other", true);
  EXPECT_EQ(fw->registered.size(), 1u);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(RPGBaseObject, CopyFromAnotherTypeIsReportedAndStillCopies) {
  TestObject* weapon = fw->Make(TYPE_WEAPON);
  weapon->SetParam(2, 5);
  TestObject* armor = fw->Make(TYPE_ARMOR);
  // The type mismatch is reported without stopping the copy. Copying from itself or from null
  // fails a different check, hence two reports there.
  armor->CopyFrom(weapon);
  EXPECT_EQ(CountReports("_BaseObj->GetType() == this->GetType()"), 1);
  EXPECT_EQ(armor->GetParam(2), 5);
  armor->CopyFrom(armor);
  armor->CopyFrom(nullptr);
  EXPECT_EQ(CountReports("_BaseObj && _BaseObj != this"), 2);
  // This object was not made by a framework, so it has no owner to create the clone and null comes
  // back.
  qRPGBaseObject loose(TYPE_OBJECT, 0);
  EXPECT_EQ(loose.CreateClone(), nullptr);
  EXPECT_EQ(CountReports("m_pOwnerFW"), 1);
}

TEST_F(RPGBaseObject, TheBonusParameterMovesTenPoints) {
  fw->paramsByType[TYPE_HERO] = 42;
  TestObject* hero = fw->Make(TYPE_HERO);
  EXPECT_EQ(hero->GetBonusParam(), -1);
  hero->SetBonusParam(3);
  EXPECT_EQ(hero->GetParam(3), 10);
  // Choosing a new parameter first takes the 10 points back from the old one: 3 drops from 10 to 0
  // and 4 rises from 0 to 10. Passing -1 takes them back without giving them to another.
  hero->SetBonusParam(4);
  EXPECT_EQ(hero->GetParam(3), 0);
  EXPECT_EQ(hero->GetParam(4), 10);
  EXPECT_EQ(hero->GetBonusParam(), 4);
  hero->SetBonusParam(-1);
  EXPECT_EQ(hero->GetParam(4), 0);
  hero->SetParam(25, 2);
  EXPECT_EQ(hero->GetBonusParam(), 25);  // a hero falls back to a skill 22..31 above 0
  TestObject* item = fw->Make(TYPE_OBJECT);
  item->SetBonusParam(2);
  // The choice is remembered by index, not worked out from the value, so setting the parameter to
  // 0 does not lose it.
  item->SetParam(2, 0);
  EXPECT_EQ(item->GetBonusParam(), 2);
}

TEST_F(RPGBaseObject, OperationsOnlyDerivedClassesSupportAreReported) {
  // Two parameters make index 1 valid for the flag call below, so its report comes from the
  // missing support and not from the range.
  qRPGBaseObject o(TYPE_OBJECT, 2);
  std::string out;
  o.AddChild(&o);
  EXPECT_EQ(o.RemoveChild(&o), 0);
  o.FormatInfoParam("x", 1, out, 0);
  EXPECT_EQ(o.ApplyDamage(5), 0);
  EXPECT_FALSE(o.CheckSkillNum(1));
  // Saving reports but still returns true and writes nothing, so the result alone does not tell a
  // caller that data was saved.
  EXPECT_TRUE(o.Save(out));
  o.SetParentBonusFlag(1, true);
  // One report for each of the seven calls above; the two inventory calls that follow bring it to
  // nine.
  EXPECT_EQ(CountReports("0"), 7);
  EXPECT_EQ(o.AddToCustInv(&o), 0);
  EXPECT_EQ(o.GetCustInv(), nullptr);
  EXPECT_EQ(CountReports("0"), 9);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(o.GetInfoParamsCount(), 0);
  EXPECT_FALSE(o.UsesParentBonus(&o));
  int count = 0, idx[MAX_PARAM_INDICES];
  EXPECT_FALSE(o.GetParamIndex("Cost", 4, &count, idx));
}

}  // namespace
