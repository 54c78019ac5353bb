// The object model: which ids each class answers, with which part of itself,
// and that Destroy through any face ends the whole object.
#include <functional>
#include <map>
#include <string>

#include "lorewright/campaign/campaign.h"
#include "lorewright/hero/hero.h"
#include "lorewright/hero/inv_server.h"
#include "lorewright/iniparser/item_info.h"
#include "lorewright/inventory/inventory_3d.h"
#include "lorewright/items/ammo.h"
#include "lorewright/items/armor.h"
#include "lorewright/items/equip.h"
#include "lorewright/items/hero_base.h"
#include "lorewright/items/implant.h"
#include "lorewright/items/weapon.h"
#include "lorewright/profile/prof_ldr.h"
#include "lorewright/quest/quest.h"
#include "lorewright/quest/quest_server.h"
#include "lorewright/rpg/rpg_base_object.h"
#include "lorewright/survive/survive.h"
#include "lorewright/utils/log_console.h"
#include "lorewright/utils/qstring.h"
#include "lorewright/utils/ref_object.h"
#include "lorewright/utils/stack_tracer.h"
#include "tests/lorewright/support/lw_test.h"

namespace {

using namespace lw;

// One class of the table: how to make it, and the part each answered id gives.
// Every id not listed must give null, with one LT_CRIT report unless the class
// answers silently.
struct ClassCase {
  std::string name;
  // Returns a new object as the qObject of one chosen face. The functions in parts cast back down
  // from that same face without a check, so a row must use one face for both; another one would
  // give wrong addresses.
  std::function<qObject*()> make;
  // Works out the expected address with static casts or GetRefObject, never through CastTo, so the
  // answer of CastTo is compared with an independent value.
  std::map<int, std::function<void*(qObject*)>> parts;
  bool silent = false;
};

// Casts down to From and then across to To, which moves the pointer when To does not lie at the
// start of From. The result is void*, so the test compares plain addresses and a neighbouring part
// does not pass for the right one.
template <class From, class To>
std::function<void*(qObject*)> Part() {
  return [](qObject* o) { return static_cast<void*>(static_cast<To*>(static_cast<From*>(o))); };
}

// A role-playing item class held through its first face Face: its own ids
// (each with the part it gives) and the ids of its base-object part.
template <class T, class Face>
ClassCase ItemClass(const std::string& name, std::function<T*()> make,
                    std::map<int, std::function<void*(T*)>> own) {
  // Gets from the qObject back to the full T by the way it came, through Face. A class with more
  // than one qObject base has no direct way down, so the step through Face has to stay.
  auto self = [](qObject* o) { return static_cast<T*>(static_cast<Face*>(o)); };
  // The part map starts empty and silent keeps its default of false, so an item class must report
  // every id that is not added below.
  ClassCase c{name, [make] { return static_cast<qObject*>(static_cast<Face*>(make())); }, {}};
  // Both functions are captured by copy because the row outlives this call.
  for (auto& [id, part] : own) c.parts[id] = [self, part](qObject* o) { return part(self(o)); };
  // The four shared ids are assigned after the class's own ones, so an entry in own under 33, 9,
  // 49 or 2 would be overwritten here.
  c.parts[33] = [self](qObject* o) { return static_cast<void*>(static_cast<qGroundItem*>(self(o))); };
  c.parts[9] = [self](qObject* o) { return static_cast<void*>(static_cast<qInventoryItemIface*>(self(o))); };
  c.parts[49] = [self](qObject* o) { return static_cast<void*>(static_cast<qInventoryItem*>(self(o))); };
  // The reference list is taken from GetRefObject and not by a cast, since it is a part with an
  // address of its own.
  c.parts[2] = [self](qObject* o) {
    return static_cast<void*>(static_cast<qRefObjectIface*>(&self(o)->GetRefObject()));
  };
  return c;
}

// Starts from an object already typed as T, so one cast is enough. With To equal to T it gives the
// address of the whole object, which is what the class ids such as 45 and 50 must answer. Inside
// ItemClass the same name is a type parameter.
template <class T, class To>
std::function<void*(T*)> Face() {
  return [](T* t) { return static_cast<void*>(static_cast<To*>(t)); };
}

// Building the table creates no object: each row only holds functions, and the test that runs make
// has to end what it gets.
std::vector<ClassCase> Classes() {
  std::vector<ClassCase> v;
  // A row with a single face can convert straight to qObject. This list is its own reference list,
  // so id 2 gives a part of the object itself here.
  v.push_back({"qRefObject", [] { return static_cast<qObject*>(new qRefObject()); },
               {{2, Part<qRefObject, qRefObjectIface>()}}});
  v.push_back({"qLogConsole", [] { return static_cast<qObject*>(new qLogConsole()); },
               {{22, Part<qLogConsole, qLogConsoleIface>()}}});
  v.push_back({"qString", [] { return static_cast<qObject*>(new qString("x")); },
               {{38, Part<qString, qStringIface>()}}});
  v.push_back({"qItemInfo", [] { return static_cast<qObject*>(new qItemInfo()); },
               {{20, Part<qItemInfo, qItemInfoIface>()}}});
  // The empty map means that each id tried must give null and one report.
  v.push_back({"qItemInfoTable", [] { return static_cast<qObject*>(new qItemInfoTable()); }, {}});
  v.push_back({"qStackTracer", [] { return static_cast<qObject*>(new qStackTracer()); },
               {{41, Part<qStackTracer, qStackTracerIface>()}}});
  v.push_back({"qStackTraceSrv", [] { return static_cast<qObject*>(new qStackTraceSrv()); },
               {{44, Part<qStackTraceSrv, qStackTraceSrvIface>()}}});
  // Lists the same four ids that ItemClass adds, and no id of its own.
  v.push_back({"qRPGBaseObject",
               [] { return static_cast<qObject*>(static_cast<qInventoryItemIface*>(new qRPGBaseObject(TYPE_OBJECT, 0))); },
               {{33, Part<qInventoryItemIface, qGroundItem>()},
                {9, [](qObject* o) { return static_cast<void*>(static_cast<qInventoryItemIface*>(o)); }},
                {49, Part<qInventoryItemIface, qInventoryItem>()},
                {2, [](qObject* o) {
                   // GetRefObject is called on the class qInventoryItem, so the pointer goes down
                   // from the interface first.
                   auto* item = static_cast<qInventoryItem*>(static_cast<qInventoryItemIface*>(o));
                   return static_cast<void*>(static_cast<qRefObjectIface*>(&item->GetRefObject()));
                 }}}});
  // The inventories answer every id they do not know with a silent null.
  v.push_back({"qInventory", [] { return static_cast<qObject*>(static_cast<qInventoryIface*>(new qInventory(0))); },
               {{16, Part<qInventoryIface, qInventoryIface>()}, {46, Part<qInventoryIface, qInventory>()}},
               true});
  // Ids 17, 47, 18 and 48 are converted from the full grid, so the cast down to qInventory3D is
  // made once here and shared.
  auto grid = [](qObject* o) { return static_cast<qInventory3D*>(static_cast<qInventoryIface*>(o)); };
  // The ids come in pairs of an interface and its class: 16 and 46 for the plain inventory, 17 and
  // 47 for the 2D one, 18 and 48 for the 3D one. The grid has to answer all three pairs.
  v.push_back({"qInventory3D",
               [] { return static_cast<qObject*>(static_cast<qInventoryIface*>(new qInventory3D(0))); },
               {{16, Part<qInventoryIface, qInventoryIface>()},
                {46, Part<qInventoryIface, qInventory>()},
                {17, [grid](qObject* o) { return static_cast<void*>(static_cast<qInventory2DIface*>(grid(o))); }},
                {47, [grid](qObject* o) { return static_cast<void*>(static_cast<qInventory2D*>(grid(o))); }},
                {18, [grid](qObject* o) { return static_cast<void*>(static_cast<qInventory3DIface*>(grid(o))); }},
                {48, [grid](qObject* o) { return static_cast<void*>(grid(o)); }}},
               true});
  // A quest answers its quest interface (a part apart from the object) and its
  // own class id, then what every role-playing object answers.
  auto quest = [](qObject* o) { return static_cast<qRPGQuest*>(static_cast<qInventoryItemIface*>(o)); };
  // Object and parts are held by the item face. Id 10 is reached through the full quest, because
  // qQuestIface is a side part and not on the way from o to the quest.
  v.push_back({"qRPGQuest",
               [] { return static_cast<qObject*>(static_cast<qInventoryItemIface*>(new qRPGQuest(TYPE_QUEST))); },
               {{33, Part<qInventoryItemIface, qGroundItem>()},
                {9, [](qObject* o) { return static_cast<void*>(static_cast<qInventoryItemIface*>(o)); }},
                {49, Part<qInventoryItemIface, qInventoryItem>()},
                {2, [quest](qObject* o) { return static_cast<void*>(static_cast<qRefObjectIface*>(&quest(o)->GetRefObject())); }},
                {10, [quest](qObject* o) { return static_cast<void*>(static_cast<qQuestIface*>(quest(o))); }},
                {56, [quest](qObject* o) { return static_cast<void*>(quest(o)); }}}});
  auto server = [](qObject* o) { return static_cast<qQuestServer*>(static_cast<qQuestServerIface*>(o)); };
  // Id 24 expects the very address that make returned, while 23 and 28 expect two other bases of
  // the same server. Id 2 is not listed, so asking the quest server for a reference list must give
  // null and a report.
  v.push_back({"qQuestServer", [] { return static_cast<qObject*>(static_cast<qQuestServerIface*>(new qQuestServer())); },
               {{24, [](qObject* o) { return static_cast<void*>(o); }},
                {23, [server](qObject* o) { return static_cast<void*>(static_cast<qRPGFrameWorkIface*>(server(o))); }},
                {28, [server](qObject* o) { return static_cast<void*>(static_cast<qRPGDataIface*>(server(o))); }}}});
  v.push_back(ItemClass<qRPGHeroBase, qRPGHeroBaseIface>(
      "qRPGHeroBase", [] { return new qRPGHeroBase(TYPE_HERO, qRPGHeroBase::HERO_PARAMS_COUNT); },
      {{3, Face<qRPGHeroBase, qRPGHeroBaseIface>()}}));
  // The hero: its own interface, its item-taker face and its class id, then
  // the hero base and what every role-playing object answers.
  v.push_back(ItemClass<qRPGHero, qRPGHeroIface>(
      "qRPGHero", [] { return new qRPGHero(nullptr); },
      {{0, Face<qRPGHero, qRPGHeroIface>()},
       {1, Face<qRPGHero, qItemTaker>()},
       {52, Face<qRPGHero, qRPGHero>()},
       {3, Face<qRPGHero, qRPGHeroBaseIface>()}}));
  // The inventory server answers its interface, then its reference list.
  auto invServer = [](qObject* o) { return static_cast<qInvServer*>(static_cast<qInvServerIface*>(o)); };
  // Id 31 expects the address of the face itself. This server is no item, so 9, 33 and 49 must be
  // reported although id 2 is answered.
  v.push_back({"qInvServer", [] { return static_cast<qObject*>(static_cast<qInvServerIface*>(new qInvServer())); },
               {{31, [](qObject* o) { return static_cast<void*>(o); }},
                {2, [invServer](qObject* o) {
                   return static_cast<void*>(static_cast<qRefObjectIface*>(&invServer(o)->GetRefObject()));
                 }}}});
  // Two own ids: 4 gives the interface part and 45 the whole object. The weapon (6 and 50) and the
  // armour (7 and 51) follow the same pattern.
  v.push_back(ItemClass<qRPGAmmo, qRPGAmmoIface>("qRPGAmmo", [] { return new qRPGAmmo(); },
                                                 {{4, Face<qRPGAmmo, qRPGAmmoIface>()}, {45, Face<qRPGAmmo, qRPGAmmo>()}}));
  // Equipment has an interface id but no class id in this table.
  v.push_back(ItemClass<qRPGEquip, qRPGEquipIface>("qRPGEquip", [] { return new qRPGEquip(); },
                                                   {{5, Face<qRPGEquip, qRPGEquipIface>()}}));
  v.push_back(ItemClass<qRPGWeapon, qRPGWeaponIface>(
      "qRPGWeapon", [] { return new qRPGWeapon(); },
      {{6, Face<qRPGWeapon, qRPGWeaponIface>()}, {50, Face<qRPGWeapon, qRPGWeapon>()}}));
  v.push_back(ItemClass<qRPGArmor, qRPGArmorIface>(
      "qRPGArmor", [] { return new qRPGArmor(); },
      {{7, Face<qRPGArmor, qRPGArmorIface>()}, {51, Face<qRPGArmor, qRPGArmor>()}}));
  // An implant also answers 3 with its hero-base part, but not the hero's own ids 0, 1 and 52.
  v.push_back(ItemClass<qRPGImplant, qRPGImplantIface>(
      "qRPGImplant", [] { return new qRPGImplant(nullptr); },
      {{8, Face<qRPGImplant, qRPGImplantIface>()}, {3, Face<qRPGImplant, qRPGHeroBaseIface>()}}));
  // Held by the item face, with the campaign interface as a further part under id 39.
  v.push_back(ItemClass<qCampaign, qInventoryItemIface>("qCampaign", [] { return new qCampaign(TYPE_CAMPAIGN, nullptr); },
                                                        {{39, Face<qCampaign, qCampaignIface>()}}));
  // Both map types are made by one class and must answer alike. The braces turn the two constants
  // into int, so the list has one element type, and make copies type because it runs after the
  // loop has ended.
  for (int type : {int{TYPE_SURVIVEMAP}, int{TYPE_SURVIVEINTERVAL}})
    v.push_back(ItemClass<qSurvive, qInventoryItemIface>(
        "qSurvive", [type] { return new qSurvive(type, nullptr); },
        {{29, Face<qSurvive, qSurviveIface>()}, {53, Face<qSurvive, qSurvive>()}}));
  v.push_back({"qProfLdr", [] { return static_cast<qObject*>(new qProfLdr()); },
               {{54, Part<qProfLdr, qProfLdrIface>()}}});
  return v;
}

class ObjectModel : public lwtest::LwTest {};

// Asks one object of each class for every id in turn, so a cast must leave the object as it was
// for the next one.
TEST_F(ObjectModel, EveryClassAnswersItsIdsWithItsPartsAndReportsTheRest) {
  for (const ClassCase& c : Classes()) {
    qObject* o = c.make();
    // 56 is the highest id in the table, the quest's class id. A class with a higher id needs this
    // bound raised, or its id is never tried.
    for (int id = 0; id <= 56; ++id) {
      // Without this the report of the previous id would be counted for the current one.
      ClearReports();
      void* got = o->CastTo(id);
      auto it = c.parts.find(id);
      if (it != c.parts.end()) {
        EXPECT_EQ(got, it->second(o)) << c.name << " id " << id;
        EXPECT_TRUE(Reports().empty()) << c.name << " id " << id;
      } else {
        EXPECT_EQ(got, nullptr) << c.name << " id " << id;
        if (c.silent) {
          EXPECT_TRUE(Reports().empty()) << c.name << " id " << id;
        } else {
          // Stops the test when the count is wrong, because the next two lines read the first
          // entry.
          ASSERT_EQ(Reports().size(), 1u) << c.name << " id " << id;
          // The text of the failed condition is "0", an assertion that fails whenever it is
          // reached.
          EXPECT_EQ(Reports()[0].expr, "0");
          EXPECT_EQ(Reports()[0].level, LT_CRIT);
        }
      }
    }
    o->Destroy();
  }
}

// Names the parts by type through cast_to, where the table above uses plain ids.
TEST_F(ObjectModel, TypedCastsReachTheSameObjectFromEveryFace) {
  qRPGBaseObject* o = new qRPGBaseObject(TYPE_OBJECT, 0);
  qRefObjectIface* refs = cast_to<qRefObjectIface>(o);
  // The pointer is cast again below, so a null ends the test here.
  ASSERT_NE(refs, nullptr);
  EXPECT_NE(static_cast<void*>(refs), static_cast<void*>(o));  // a part, not the object
  EXPECT_EQ(cast_to<qRefObjectIface>(refs), refs);             // the list answers 2 itself
  EXPECT_EQ(cast_to<qGroundItem>(o), o);
  EXPECT_EQ(cast_to<qInventoryItem>(o), o);
  EXPECT_EQ(ToRPGObject(cast_to<qInventoryItemIface>(o)), o);
  // The null pointer needs its type spelled out so that cast_to knows the interface it starts
  // from. The answer is null, and the check of the reports below shows that this is silent too.
  EXPECT_EQ(cast_to<qStringIface>(static_cast<qInventoryItemIface*>(nullptr)), nullptr);
  EXPECT_TRUE(Reports().empty());
  o->Destroy();
}

TEST_F(ObjectModel, DestroyThroughAnyFaceDeletesTheWholeObject) {
  // Run under AddressSanitizer and LeakSanitizer: a part deleted on its own, or
  // an object left behind, stops the test.
  using Face = std::function<qObject*(qRPGBaseObject*)>;
  // The second face is a part at another address than the object, so its Destroy must find the way
  // back to the owner. The other two lead to the qObject of the item face.
  std::vector<Face> faces = {
      [](qRPGBaseObject* o) { return static_cast<qObject*>(static_cast<qInventoryItemIface*>(o)); },
      [](qRPGBaseObject* o) { return static_cast<qObject*>(cast_to<qRefObjectIface>(o)); },
      [](qRPGBaseObject* o) { return static_cast<qObject*>(static_cast<qInventoryItemIface*>(cast_to<qGroundItem>(o))); },
  };
  for (const Face& face : faces) {
    qRPGBaseObject* o = new qRPGBaseObject(TYPE_OBJECT, 3);
    // Bound before Destroy and itself ended after it. Its null shows that the object also told its
    // references that it is gone, which freed memory alone would not show.
    iref<qInventoryItemIface> ref;
    ref = o;
    face(o)->Destroy();
    EXPECT_EQ(ref.get(), nullptr);
  }
  // The server is used before it is destroyed, so Destroy is tried after a capture and not only on
  // a fresh object.
  qStackTraceSrvIface* srv = nullptr;
  CreateStackTraceSrv(&srv);
  srv->SetCount(3);
  srv->CaptureStack(1);
  srv->Destroy();
  qStringIface* s = nullptr;
  // The function both returns the string and writes it to s. EXPECT_EQ takes s by reference and
  // compares after the call, so it sees the new value.
  EXPECT_EQ(CreateString(&s), s);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->IsEmpty());
  s->Destroy();
  qLogConsoleIface* console = nullptr;
  CreateLogConsole(&console);
  ASSERT_NE(console, nullptr);
  console->Destroy();
}

}  // namespace

namespace {

using namespace lw;

TEST_F(ObjectModel, ItemClassesGoWholeThroughAnyOfTheirFaces) {
  // Under AddressSanitizer and LeakSanitizer a face deleted on its own, or an
  // object left behind, stops the test.
  struct Case {
    std::string name;
    // The item interface is common to all the classes here, so one kind of iref can watch each of
    // them.
    std::function<qInventoryItemIface*()> make;
    // Reaches the face at run time through cast_to. A null answer stays null in the cast to
    // qObject and is caught below.
    std::function<qObject*(qInventoryItemIface*)> face;
  } cases[] = {
      {"weapon by its own face", [] { return static_cast<qInventoryItemIface*>(new qRPGWeapon()); },
       [](qInventoryItemIface* o) { return static_cast<qObject*>(cast_to<qRPGWeaponIface>(o)); }},
      {"implant by its hero-base face", [] { return static_cast<qInventoryItemIface*>(new qRPGImplant(nullptr)); },
       [](qInventoryItemIface* o) { return static_cast<qObject*>(cast_to<qRPGHeroBaseIface>(o)); }},
      {"implant by its own face", [] { return static_cast<qInventoryItemIface*>(new qRPGImplant(nullptr)); },
       [](qInventoryItemIface* o) { return static_cast<qObject*>(cast_to<qRPGImplantIface>(o)); }},
      {"armour by its reference list", [] { return static_cast<qInventoryItemIface*>(new qRPGArmor()); },
       [](qInventoryItemIface* o) { return static_cast<qObject*>(cast_to<qRefObjectIface>(o)); }},
      {"equipment by its item face", [] { return static_cast<qInventoryItemIface*>(new qRPGEquip()); },
       [](qInventoryItemIface* o) { return static_cast<qObject*>(o); }},
      {"ammunition by its own face", [] { return static_cast<qInventoryItemIface*>(new qRPGAmmo()); },
       [](qInventoryItemIface* o) { return static_cast<qObject*>(cast_to<qRPGAmmoIface>(o)); }},
  };
  for (const Case& c : cases) {
    qInventoryItemIface* o = c.make();
    iref<qInventoryItemIface> ref;
    ref = o;
    qObject* face = c.face(o);
    // Checked before Destroy is called through it; the case name tells which face was not
    // answered.
    ASSERT_NE(face, nullptr) << c.name;
    face->Destroy();
    EXPECT_EQ(ref.get(), nullptr) << c.name;
  }
  // Reports are not cleared in the loop, so this covers the casts and the Destroy calls of all
  // cases.
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
