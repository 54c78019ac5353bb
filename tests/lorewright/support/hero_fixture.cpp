/*
 * Supplies the scripted answers and the recording fakes behind the hero tests. The fakes of the
 * game side write into one shared log, so a test can check the order of calls across parties,
 * while the script host keeps a log of its own. Set-up builds the framework, loading fills it from
 * the hero fixture, and heroes are then cloned or created and attached to the fakes.
 */
#include "tests/lorewright/support/hero_fixture.h"

#include <cstring>

#include "lorewright/rpg/rpg_object_factory.h"
#include "tests/support/temp_dir.h"

namespace lwtest {

namespace {

enum : int { FUNC_HERO = 1, FUNC_WEAPON = 2, FUNC_ARMOR = 3, FUNC_MONEY = 4, FUNC_EXP = 5, FUNC_LEVEL = 6 };

std::string Str(int v) { return std::to_string(v); }

// The %g format drops trailing zeros, so 2.0f is logged as "2" and 1.5f as "1.5"; expected lines
// must be written that way.
std::string Str(float v) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%g", static_cast<double>(v));
  return buf;
}

}  // namespace

std::string NameOf(lw::qInventoryItemIface* obj) {
  return obj && obj->GetName() ? obj->GetName() : "-";
}

int HeroHost::FindScriptFunction(const char* name) {
  static const std::pair<const char*, int> kFuncs[] = {
      {"GetAddonSkillFormulaForHero", FUNC_HERO},  {"GetAddonSkillFormulaForWeapon", FUNC_WEAPON},
      {"GetAddonSkillFormulaForArmor", FUNC_ARMOR}, {"OnGetMoney", FUNC_MONEY},
      {"OnGetExperience", FUNC_EXP},                {"GetExpToGetLevel", FUNC_LEVEL}};
  // The missing list is checked before the table, so a test can hide a function that the host
  // would otherwise know.
  for (const std::string& m : missing)
    if (m == name) return -1;
  for (const auto& f : kFuncs)
    if (!std::strcmp(f.first, name)) return f.second;
  return -1;
}

// Weapon and armour formulas can be looked up but end in the default branch and give 0. The three
// formula functions add no line to the log; only the money, experience and level hooks do.
int HeroHost::CallScriptFunction(int func, const char* format, int a, int b, int) {
  switch (func) {
    case FUNC_HERO: {
      auto it = addon.find(b);
      return it == addon.end() ? 0 : it->second;
    }
    case FUNC_MONEY: calls.push_back("OnGetMoney " + std::string(format) + " " + Str(a) + " " + Str(b)); return moneyBonus;
    case FUNC_EXP: calls.push_back("OnGetExperience " + std::string(format) + " " + Str(a) + " " + Str(b)); return expBonus;
    // Here the first argument is the level: with the default of 100 per level, level 3 needs 300.
    case FUNC_LEVEL: calls.push_back("GetExpToGetLevel " + std::string(format) + " " + Str(a)); return a * expPerLevel;
    default: return 0;
  }
}

void FakeBody::OnParamGrown(int param, int amount) { log_->push_back("Body.OnParamGrown " + Str(param) + " " + Str(amount)); }

void FakeBody::Notify(int code, bool flag) { log_->push_back("Body.Notify " + Str(code) + " " + Str(flag ? 1 : 0)); }

void FakeBody::SetWeaponState(int reloadValue, int clipValue) {
  log_->push_back("Body.SetWeaponState " + Str(reloadValue) + " " + Str(clipValue));
}

bool FakeGround::DropToGround(lw::qInventoryItemIface* item) {
  log_->push_back("Ground.DropToGround " + NameOf(item));
  return dropSucceeds;
}

void FakeGround::RemoveGroundId(int worldId, bool flag) {
  log_->push_back("Ground.RemoveGroundId " + Str(worldId) + " " + Str(flag ? 1 : 0));
}

void FakeGround::RemoveGroundObject(lw::qInventoryItemIface* obj, bool flag) {
  log_->push_back("Ground.RemoveGroundObject " + NameOf(obj) + " " + Str(flag ? 1 : 0));
}

// Answers from the outOfReach list and leaves no line in the log, as do the calls that walk the
// ground objects.
bool FakeGround::IsOutOfReach(lw::qInventoryItemIface* item) {
  for (auto* p : outOfReach)
    if (p == item) return true;
  return false;
}

lw::qInventoryItemIface* FakeGround::FirstGroundObject() {
  walk_ = 0;
  return walk_ < lying.size() ? lying[walk_].obj : nullptr;
}

// The position stops at the end of the list, so further calls keep giving null and
// GetCurrentGroundId gives 0 until FirstGroundObject starts again.
lw::qInventoryItemIface* FakeGround::NextGroundObject() {
  if (walk_ < lying.size()) ++walk_;
  return walk_ < lying.size() ? lying[walk_].obj : nullptr;
}

int FakeGround::GetCurrentGroundId() { return walk_ < lying.size() ? lying[walk_].worldId : 0; }

// An unknown id is logged too, but x, y and z are left untouched, so the caller's earlier values
// remain.
void FakeGround::GetGroundPos(int worldId, float* x, float* y, float* z) {
  log_->push_back("Ground.GetGroundPos " + Str(worldId));
  for (const Lying& l : lying) {
    if (l.worldId == worldId) {
      *x = l.x;
      *y = l.y;
      *z = l.z;
      return;
    }
  }
}

int FakeTrade::DropOutside(lw::qInventoryItemIface* item, float x, float y, bool forBuy) {
  log_->push_back("Trade.DropOutside " + NameOf(item) + " " + Str(x) + " " + Str(y) + " " + Str(forBuy ? 1 : 0));
  return dropResult;
}

void FakeTrade::OnBought(lw::qInventoryItemIface* obj) { log_->push_back("Trade.OnBought " + NameOf(obj)); }

void FakeNotifier::OnPickedUp(lw::qInventoryItemIface* obj, int pieces, float x, float y, float z) {
  log_->push_back("Notifier.OnPickedUp " + NameOf(obj) + " " + Str(pieces) + " " + Str(x) + " " + Str(y) + " " + Str(z));
}

void FakeNotifier::Event(int code, int arg) { log_->push_back("Notifier.Event " + Str(code) + " " + Str(arg)); }

void FakeNotifier::Message(int code, int arg) { log_->push_back("Notifier.Message " + Str(code) + " " + Str(arg)); }

void FakeHpListener::OnHpChanged(int hp) { log_->push_back("Hp.OnHpChanged " + Str(hp)); }

void FakeHpListener::OnHpEvent(int code) { log_->push_back("Hp.OnHpEvent " + Str(code)); }

void HeroTest::SetUp() {
  ItemTest::SetUp();
  // The framework exists only after the base set-up, so this call cannot come first.
  fw->ResetScriptCaches();
}

void HeroTest::TearDown() {
  // The base step destroys the framework and its objects while the host and the fakes, being
  // members of the test, are still alive. The registered caches are reset after that.
  ItemTest::TearDown();
  lw::ResetRegisteredScriptCaches();
}

void HeroTest::LoadItems(bool withHost) {
  if (withHost) fw->SetScriptHost(&host);
  // A failed ASSERT leaves only this helper; the calling test runs on with whatever was loaded.
  ASSERT_TRUE(LoadFixture(gwtest::DataDir() + "/lorewright/hero/hero.cfg"));
}

// Gives null when the clone is not a hero or there is no such template, so callers should check
// before use.
lw::qRPGHero* HeroTest::CloneRanger() { return dynamic_cast<lw::qRPGHero*>(Clone("Ranger")); }

lw::qRPGHero* HeroTest::NewHero(const char* name) {
  auto* hero = dynamic_cast<lw::qRPGHero*>(fw->CreateObject(lw::TYPE_HERO, true));
  if (hero) hero->SetName(name, true);
  return hero;
}

// A null inventory gives an empty list, the same result as an inventory without items.
std::vector<std::string> HeroTest::Names(lw::qInventory* inv) {
  std::vector<std::string> out;
  for (int i = 0; inv && i < inv->GetItemsCnt(); ++i) out.push_back(NameOf(inv->GetItem(i)));
  return out;
}

void HeroTest::AttachParties(lw::qRPGHero* hero) {
  hero->SetBody(&body);
  hero->SetItemTaker(&ground);
  hero->SetHpListener(&hpListener);
  hero->GetInvServer()->SetTradeHandler(&trade);
  hero->GetInvServer()->SetNotifier(&notifier);
  // Cleared last, so that anything the fakes logged while being attached does not show up in the
  // test's expected calls.
  calls.clear();
}

}  // namespace lwtest
