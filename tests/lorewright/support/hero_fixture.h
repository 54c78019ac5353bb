// What the hero and inventory-server tests share: the item fixture with
// "hero/hero.cfg" read into it, a script host that answers the hero's hooks
// and formulas, and fakes of the game-side parties (body, ground host, trade
// handler, notifier, hit-point listener) that record every call as a line of
// text.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "lorewright/hero/game_parties.h"
#include "lorewright/hero/hero.h"
#include "lorewright/hero/inv_server.h"
#include "lorewright/inventory/inventory_3d.h"
#include "lorewright/rpg/script_host.h"
#include "tests/lorewright/support/item_fixture.h"

namespace lwtest {

// A script host for heroes: the hero formula gives addon[param] (0 for
// others), "OnGetMoney" and "OnGetExperience" give fixed extras, and
// "GetExpToGetLevel" gives level times expPerLevel. Every call is recorded.
class HeroHost : public lw::qScriptHost {
 public:
  std::map<int, int> addon;
  int moneyBonus = 0;
  int expBonus = 0;
  int expPerLevel = 100;
  int hostValue = 0;
  // Names FindScriptFunction does not know.
  std::vector<std::string> missing;
  std::vector<std::string> calls;

  int CallScriptFunction(int func, const char* format, int a, int b, int c) override;
  int FindScriptFunction(const char* name) override;
  const char* GetText(const char*, const char*) override { return nullptr; }
  void Notify(int, int) override {}
  int GetValue() override { return hostValue; }
  void Update() override {}
  int Query(int, int) override { return 0; }
};

// The recorded calls of all fakes, in order, as "Party.Operation args".
using CallLog = std::vector<std::string>;

class FakeBody : public lw::qHeroBody {
 public:
  explicit FakeBody(CallLog* log) : log_(log) {}
  int time = 0, clip = 0, reload = 0, reloadLimit = 0;
  bool reloading = false;
  int GetGameTime() override { return time; }
  void OnParamGrown(int param, int amount) override;
  void Notify(int code, bool flag) override;
  int GetClipState() override { return clip; }
  int GetReloadState() override { return reload; }
  int GetReloadLimit() override { return reloadLimit; }
  bool IsReloading() override { return reloading; }
  void SetWeaponState(int reloadValue, int clipValue) override;

 private:
  CallLog* log_;
};

class FakeGround : public lw::qGroundHost {
 public:
  explicit FakeGround(CallLog* log) : log_(log) {}
  // The objects lying around, with their world ids and positions.
  struct Lying {
    lw::qInventoryItemIface* obj;
    int worldId;
    float x, y, z;
  };
  std::vector<Lying> lying;
  std::vector<lw::qInventoryItemIface*> outOfReach;
  bool dropSucceeds = true;

  bool DropToGround(lw::qInventoryItemIface* item) override;
  void RemoveGroundId(int worldId, bool flag) override;
  void RemoveGroundObject(lw::qInventoryItemIface* obj, bool flag) override;
  bool IsOutOfReach(lw::qInventoryItemIface* item) override;
  lw::qInventoryItemIface* FirstGroundObject() override;
  lw::qInventoryItemIface* NextGroundObject() override;
  int GetCurrentGroundId() override;
  void GetGroundPos(int worldId, float* x, float* y, float* z) override;

 private:
  CallLog* log_;
  size_t walk_ = 0;
};

class FakeTrade : public lw::qTradeHandler {
 public:
  explicit FakeTrade(CallLog* log) : log_(log) {}
  int dropResult = lw::ITEM_ADDEDNOT;
  int DropOutside(lw::qInventoryItemIface* item, float x, float y, bool forBuy) override;
  void OnBought(lw::qInventoryItemIface* obj) override;

 private:
  CallLog* log_;
};

class FakeNotifier : public lw::qInvNotifier {
 public:
  explicit FakeNotifier(CallLog* log) : log_(log) {}
  int mode = 0;
  void OnPickedUp(lw::qInventoryItemIface* obj, int pieces, float x, float y, float z) override;
  void Event(int code, int arg) override;
  void Message(int code, int arg) override;
  int GetMode() override { return mode; }

 private:
  CallLog* log_;
};

class FakeHpListener : public lw::qHpListener {
 public:
  explicit FakeHpListener(CallLog* log) : log_(log) {}
  void OnHpChanged(int hp) override;
  void OnHpEvent(int code) override;

 private:
  CallLog* log_;
};

// An object's name for call lines ("-" for none).
std::string NameOf(lw::qInventoryItemIface* obj);

class HeroTest : public ItemTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Reads "hero/hero.cfg"; with a host, the host is attached first (the
  // formulas are looked up when the objects are made).
  void LoadItems(bool withHost = false);
  // A new hero clone of the template "Ranger", or a new empty hero.
  lw::qRPGHero* CloneRanger();
  lw::qRPGHero* NewHero(const char* name = "Hero");
  lw::qInvServer* Server(lw::qRPGHero* hero) { return static_cast<lw::qInvServer*>(hero->GetInvServer()); }
  // The names of an inventory's items, in list order.
  std::vector<std::string> Names(lw::qInventory* inv);
  // Attaches every fake to the hero and its server.
  void AttachParties(lw::qRPGHero* hero);
  // The id of a base object.
  int Id(const char* name) { return Find(name)->GetId(); }

  HeroHost host;
  CallLog calls;
  FakeBody body{&calls};
  FakeGround ground{&calls};
  FakeTrade trade{&calls};
  FakeNotifier notifier{&calls};
  FakeHpListener hpListener{&calls};
};

}  // namespace lwtest
