// Maps with trains saved and opened again in the editor on the demo map: a
// train whose rails were deleted under it, cars that stand where no rail is,
// trains whose links do not mirror each other; each map the editor writes
// opens again with the sprites it had, and what the load mends is told in
// one box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editor/map_edit.h"
#include "editor/resources.h"
#include "engine/foundation/edition.h"
#include "engine/map/map_check.h"
#include "engine/data/weapon.h"
#include "engine/units/engine.h"
#include "engine/units/rail.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "platform/win/headless/headless.h"
#include "platform/win/menu.h"
#include "tests/editor/demo_map_fixture.h"

namespace editortest {
namespace {

namespace hl = plat::headless;

// Sprite types of the demo tree.
constexpr int kTree = 26;
constexpr int kSupplyCar = 45;
constexpr int kRailway = 32;
constexpr int kWagon = 29;
constexpr int kLocomotive = 30;
constexpr int kRepairCar = 85;

using TrainMapsTest = DemoMapTest;

// The designer deletes the railway under the demo's train (Select all, then
// Shift+Delete), saves the map, places a tree and lets the autosave write
// the map, then opens the saved map and the autosave copy: every write holds
// the cars as they stand, off the rails, and each opens again with nothing
// to mend.
TEST_F(TrainMapsTest, ATrainWhoseRailsWereDeletedSavesAutosavesAndOpens) {
  ASSERT_EQ(Cars().size(), 4u);
  Command(CMD_KIND_RAILWAY);
  Command(CMD_TACTIC_MODE);
  Command(CMD_SELECT_ALL);
  ASSERT_GT(Edit().GetSelection().Count(), 10);
  ASSERT_TRUE(LoadEditorResources());
  HACCEL accelerators = plat::LoadAccelerators(nullptr, "AppAccel");
  ASSERT_NE(accelerators, nullptr);
  hl::PressKey(VK_DELETE, true);
  hl::PumpMessages(Edit().GetWindow(), accelerators);
  Frame(16);
  ASSERT_EQ(CountOf(kRailway), 0) << "the rails are cut";
  EXPECT_EQ(Cars().size(), 4u) << "the train stays";
  SaveAs("maps\\norail.map");
  ASSERT_STREQ(Edit().GetFileName().c_str(), "maps\\norail.map");
  // The save let go of the deleted rails for good: the cars stand off the
  // rails now.
  for (ENGINE* car : Cars()) {
    EXPECT_EQ(car->head.dot, nullptr);
    EXPECT_EQ(car->tail.dot, nullptr);
  }
  const std::vector<PLACED> saved = Sprites();
  MAP_FILE_FAULT fault;
  EXPECT_TRUE(CheckMapFile(Edit(), "maps\\norail.map", &fault)) << DescribeFault(fault);

  // A tree placed; the autosave writes the map 30 seconds later.
  ASSERT_NE(Edit().CreateSprite(Edit().GetVid(kTree), VECTOR3(700.0f, 300.0f, 0.0f), DIRECTION(0), nullptr), nullptr);
  const std::vector<PLACED> edited = Sprites();
  Edit().SetLastAutoSave(int(Edit().GetFrameTime()));
  Frame(30001);
  Frame(16);
  ASSERT_TRUE(dir_.Exists("maps/autosave.map"));
  EXPECT_TRUE(CheckMapFile(Edit(), "maps\\autosave.map", &fault)) << DescribeFault(fault);

  // The file holds no rails, and its cars stand off them: it opens as it
  // was written, with nothing to mend; so does the autosave copy.
  for (const auto& [file, sprites] : {std::pair{"maps\\norail.map", saved}, std::pair{"maps\\autosave.map", edited}}) {
    SCOPED_TRACE(file);
    const size_t boxes = hl::MessageBoxes().size();
    Open(file);
    ASSERT_STREQ(Edit().GetFileName().c_str(), file) << BoxesSince(boxes);
    EXPECT_EQ(Sprites(), sprites);
    // No box but the question to save the tree first.
    EXPECT_EQ(BoxesSince(boxes).find("repairs"), std::string::npos) << BoxesSince(boxes);
    EXPECT_EQ(Cars().size(), 4u);
    for (ENGINE* car : Cars()) EXPECT_EQ(car->head.dot, nullptr);
    // The cars draw and stand where they are.
    Frame(16);
  }
}

// Maps the editor writes with trains in every state it can leave them in:
// the rails deleted for good under a train (the cars stand off the rails),
// a car placed where no rail is, and a train whose links do not mirror. Each
// opens again with its sprites; only the half-linked train is mended, and
// the open says so.
TEST_F(TrainMapsTest, CarsOffTheRailsAndHalfLinkedTrainsOpenAgain) {
  // The railway deleted at once, as a script destroys it: the cars leave
  // the rails and stand where they are, still a train.
  const std::vector<PLACED> before = Sprites();
  std::vector<SPRITE*> rails;
  for (SPRITE* s = GlobalSpriteCollector->FirstSprite(); s; s = GlobalSpriteCollector->NextSprite())
    if (s->IsClass(B_RAIL)) rails.push_back(s);
  ASSERT_GT(rails.size(), 10u);
  for (SPRITE* rail : rails) rail->Delete();
  ASSERT_EQ(Cars().size(), 4u);
  for (ENGINE* car : Cars()) {
    EXPECT_EQ(car->head.dot, nullptr);
    EXPECT_EQ(car->tail.dot, nullptr);
    EXPECT_EQ(car->CountCars(), 4);
  }
  EXPECT_EQ(Sprites().size(), before.size() - rails.size());
  // A supply car placed on the grass of a map without rails.
  ENGINE* placed = ENGINE::AsEngine(
      Edit().CreateSprite(Edit().GetVid(kSupplyCar), VECTOR3(600.0f, 900.0f, 0.0f), DIRECTION(64), nullptr));
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->head.dot, nullptr);
  EXPECT_TRUE(placed->IsSingle());
  // The cars draw where they stand.
  Frame(16);

  struct Step {
    const char* name;
    std::function<void()> edit;
    // What the open mends and tells: nothing, or these words.
    const char* told;
  } steps[] = {
      {"maps\\offrails.map", [] {}, nullptr},
      // The train's head forgets the car behind it, which still names it.
      {"maps\\halflinked.map",
       [] {
         for (ENGINE* car : Cars())
           if (car->IsHead() && car->CountCars() == 4) car->next_engine = nullptr;
       },
       "the car ahead did not link back to it: coupled again"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.edit();
    SaveAs(step.name);
    ASSERT_STREQ(Edit().GetFileName().c_str(), step.name);
    MAP_FILE_FAULT fault;
    EXPECT_TRUE(CheckMapFile(Edit(), step.name, &fault)) << DescribeFault(fault);
    const std::vector<PLACED> saved = Sprites();
    const size_t boxes = hl::MessageBoxes().size();
    Open(step.name);
    ASSERT_STREQ(Edit().GetFileName().c_str(), step.name) << BoxesSince(boxes);
    EXPECT_EQ(Sprites(), saved);
    if (step.told) {
      ASSERT_EQ(hl::MessageBoxes().size(), boxes + 1) << BoxesSince(boxes);
      const std::string text = hl::MessageBoxes().back().text;
      EXPECT_EQ(text.rfind(std::string(step.name) + " was opened with repairs:\n", 0), 0u) << text;
      EXPECT_NE(text.find(step.told), std::string::npos) << text;
      // The mended map is not the file: it counts as changed.
      EXPECT_TRUE(Edit().HasUnsavedWork());
    } else {
      EXPECT_EQ(BoxesSince(boxes), "");
      EXPECT_FALSE(Edit().HasUnsavedWork());
    }
    // The train is whole again, every car off the rails; the supply car
    // alone.
    int inTrain = 0;
    for (ENGINE* car : Cars()) {
      EXPECT_EQ(car->head.dot, nullptr);
      inTrain += car->CountCars() == 4;
      if (car->GetPrevEngine()) {
        EXPECT_EQ(car->GetPrevEngine()->GetNextEngine(), car);
      }
      if (car->GetNextEngine()) {
        EXPECT_EQ(car->GetNextEngine()->GetPrevEngine(), car);
      }
    }
    EXPECT_EQ(inTrain, 4);
    EXPECT_EQ(Cars().size(), 5u);
    Frame(16);
  }
}


// The demo map in the edition of the case's parameter.
class EditionTest : public DemoMapTest, public ::testing::WithParamInterface<Edition> {
 protected:
  void SetUp() override {
    SetEdition(GetParam());
    DemoMapTest::SetUp();
  }
  void TearDown() override {
    DemoMapTest::TearDown();
    SetEdition(Edition::First);
  }
  // A piece of the railway drawn in picture p (0-11 flat).
  RAIL* Piece(float x, float y, int picture) {
    VID* vid = Edit().GetVid(kRailway);
    return dynamic_cast<RAIL*>(
        Edit().CreateSprite(vid, VECTOR3(x, y, 0.0f), DIRECTION(picture * 256 / vid->NoDir), nullptr));
  }
};

// A junction in the empty south field: a straight piece across, and a
// quarter-turn branch up from each of its two end dots, so that both dots
// stay held by the branches when the straight piece goes.
class JunctionTest : public EditionTest {
 protected:
  const VECTOR2 kAt{480.0f, 1040.0f};
  ENGINE* Car(int type, float x) {
    return ENGINE::AsEngine(Edit().CreateSprite(Edit().GetVid(type), VECTOR3(x, kAt.y, 0.0f), DIRECTION(64), nullptr));
  }

  // The junction with a locomotive and a wagon on the straight piece; the
  // piece taken away by `remove`, then the map saved twice (as two files).
  // The piece is gone for good after the first save at the latest, and with
  // it its link between the two dots the branches still hold, the cars
  // leaving the rails: each file opens again as it was written, with
  // nothing to mend.
  void RemoveTheStraightPieceAndSaveTwice(const std::function<void(RAIL*)>& remove) {
    RAIL* straight = Piece(kAt.x, kAt.y, 1);
    ASSERT_NE(straight, nullptr);
    ASSERT_NE(Piece(kAt.x + 16.0f, kAt.y - 16.0f, 4), nullptr);
    ASSERT_NE(Piece(kAt.x - 16.0f, kAt.y - 16.0f, 5), nullptr);
    R_DOT* east = straight->GetDot1();
    R_DOT* west = straight->GetDot2();
    ASSERT_EQ(east->link_count, 2);
    ASSERT_EQ(west->link_count, 2);
    ASSERT_GE(east->FindLink(west), 0);
    ENGINE* loco = Car(kLocomotive, kAt.x + 8.0f);
    ENGINE* wagon = Car(kWagon, kAt.x - 8.0f);
    ASSERT_NE(loco, nullptr);
    ASSERT_NE(wagon, nullptr);
    auto onTheLink = [&](const ENGINE* car) {
      for (const R_POS* p : {&car->head, &car->tail})
        if ((p->dot == east && ENGINE::FarDot(*p) == west) || (p->dot == west && ENGINE::FarDot(*p) == east))
          return true;
      return false;
    };
    ASSERT_TRUE(onTheLink(loco));
    ASSERT_TRUE(onTheLink(wagon));
    const int32_t cars[] = {loco->GetId(), wagon->GetId()};

    remove(straight);
    const char* const files[] = {"maps\\junction-1.map", "maps\\junction-2.map"};
    std::vector<PLACED> saved[2];
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(files[k]);
      SaveAs(files[k]);
      ASSERT_STREQ(Edit().GetFileName().c_str(), files[k]);
      saved[k] = Sprites();
      // The dots stay with the branches, unlinked.
      EXPECT_EQ(east->FindLink(west), -1);
      EXPECT_EQ(east->link_count, 1);
      EXPECT_EQ(west->link_count, 1);
      for (int32_t id : cars) {
        ENGINE* car = ENGINE::AsEngine(SpriteFromId(id));
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->head.dot, nullptr);
        EXPECT_EQ(car->tail.dot, nullptr);
      }
    }
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(files[k]);
      const size_t boxes = hl::MessageBoxes().size();
      Open(files[k]);
      ASSERT_STREQ(Edit().GetFileName().c_str(), files[k]);
      EXPECT_EQ(BoxesSince(boxes), "");
      EXPECT_FALSE(Edit().HasUnsavedWork());
      EXPECT_EQ(Sprites(), saved[k]);
      int offRails = 0;
      for (ENGINE* car : Cars())
        if (std::abs(car->GetY() - kAt.y) < 20.0f) offRails += car->head.dot == nullptr && car->tail.dot == nullptr;
      EXPECT_EQ(offRails, 2);
      Frame(16);
    }
  }
};

// Deleted with a delete-mode click: kept for undo until the first save lets
// go of it.
TEST_P(JunctionTest, APieceDeletedByAClickTakesItsLinkAndCarsAtTheSave) {
  RemoveTheStraightPieceAndSaveTwice([this](RAIL* straight) {
    Edit().LookAt(kAt, 0);
    Edit().SetCurrentVid(Edit().GetVid(kRailway), KIND_RAILWAY);
    Command(CMD_DELETE_MODE);
    ClickAt(kAt);
    Command(CMD_DELETE_MODE);
    ASSERT_TRUE(straight->flags & SF_HIDDEN) << "the click deleted the straight piece, kept for undo";
  });
}

// Deleted at once by the map's script (its DeleteSprite).
TEST_P(JunctionTest, APieceDeletedByTheScriptTakesItsLinkAndCars) {
  RemoveTheStraightPieceAndSaveTwice([this](RAIL* straight) {
    const int32_t id = straight->GetId();
    DeleteByScript(straight);
    ASSERT_EQ(SpriteFromId(id), nullptr);
  });
}

// Trains made as a map's load makes them, of the cars of the types given,
// head first, along +x: on rows of the railway's straight pieces across the
// map, one piece a car (`onRails`), or standing off the rails.
class TrainCutTest : public EditionTest {
 protected:
  std::vector<ENGINE*> MakeTrain(const std::vector<int>& types, float y, bool onRails) {
    constexpr int kPerRow = 20;
    std::vector<ENGINE*> train;
    for (size_t i = 0; i < types.size(); ++i) {
      const VECTOR3 at(128.0f + 64.0f * float(i % kPerRow), y + 64.0f * float(i / kPerRow), 0.0f);
      RAIL* piece = onRails ? Piece(at.x, at.y, 1) : nullptr;
      Edit().SetLoading(true);
      ENGINE* car = ENGINE::AsEngine(Edit().CreateSprite(Edit().GetVid(types[i]), at, DIRECTION(64), nullptr));
      Edit().SetLoading(false);
      if (!car) return {};
      if (piece) {
        R_DOT* front = piece->GetDot1();
        R_DOT* back = piece->GetDot2();
        car->head.Set(back, 15, back->FindLink(front));
        car->tail.Set(front, 15, front->FindLink(back));
        car->TakeDots();
      }
      if (!train.empty()) {
        train.back()->next_engine = car;
        car->prev_engine = train.back();
      }
      train.push_back(car);
    }
    return train;
  }

  // A train of `count` cars, a locomotive every 8 and wagons, supply and
  // repair cars between.
  static std::vector<int> MixedTypes(int count) {
    std::vector<int> types;
    for (int i = 0; i < count; ++i)
      types.push_back(i % 8 == 0 ? kLocomotive : i % 9 == 4 ? kSupplyCar : i % 13 == 6 ? kRepairCar : kWagon);
    return types;
  }

  // The cars of `ids` (their types `types`) not `cut` fall into parts, head
  // first: each part's totals and its head's acceleration and target speed
  // are those of a train built whole of the same cars, its head in the state
  // the part's head had before the cut (the first part's running when
  // `firstRuns`).
  void ExpectPartsBuiltWhole(const std::vector<int>& types, const std::vector<int32_t>& ids,
                             const std::vector<bool>& cut, bool firstRuns = true) {
    const size_t cars = ids.size();
    std::vector<std::vector<int>> parts;
    for (size_t i = 0; i < cars; ++i) {
      ENGINE* car = ENGINE::AsEngine(SpriteFromId(ids[i]));
      ASSERT_EQ(car == nullptr, bool(cut[i])) << i;
      if (!car) continue;
      if (i == 0 || cut[i - 1]) {
        ASSERT_TRUE(car->IsHead()) << i;
        parts.emplace_back();
      }
      parts.back().push_back(types[i]);
    }
    float y = 96.0f + 64.0f * 16.0f;
    size_t firstCar = 0;
    for (size_t p = 0; p < parts.size(); ++p) {
      SCOPED_TRACE("part " + std::to_string(p) + " of " + std::to_string(parts[p].size()) + " cars");
      while (cut[firstCar]) ++firstCar;
      ENGINE* partHead = ENGINE::AsEngine(SpriteFromId(ids[firstCar]));
      firstCar += parts[p].size();
      const std::vector<ENGINE*> whole = MakeTrain(parts[p], y, false);
      ASSERT_EQ(whole.size(), parts[p].size());
      if (p == 0 && firstRuns) whole.front()->target_speed = ENGINE::kPlanSpeed;
      whole.front()->UpdateAccel();
      const TRAIN_INFO got(partHead), want(whole.front());
      EXPECT_EQ(got.car_count, want.car_count);
      EXPECT_EQ(got.power, want.power);
      EXPECT_EQ(got.mass, want.mass);
      EXPECT_EQ(got.powered_mass, want.powered_mass);
      EXPECT_EQ(got.max_speed, want.max_speed);
      EXPECT_EQ(got.hp, want.hp);
      EXPECT_EQ(got.max_hp, want.max_hp);
      EXPECT_EQ(got.cost, want.cost);
      EXPECT_EQ(partHead->accel, whole.front()->accel);
      EXPECT_EQ(partHead->target_speed, whole.front()->target_speed);
      for (ENGINE* car : whole) car->Delete();
    }
  }

  // The cars selected and cut as Shift+Delete cuts them.
  void CutCars(const std::vector<ENGINE*>& cars) {
    Edit().GetSelection().Clear();
    for (ENGINE* car : cars) Edit().GetSelection().Add(car);
    Command(CMD_CUT);
  }
};

// A train of 300 cars, its head running; a third of its cars, here and
// there, cut at once. The train falls into parts, each re-planned once over
// its own cars, with the totals of a train built whole; the re-planning
// gathered each remaining car once, not once for every car cut.
TEST_P(TrainCutTest, EachPartIsReplannedOnceWithTheTotalsOfATrainBuiltWhole) {
  constexpr int kCars = 300;
  const std::vector<int> types = MixedTypes(kCars);
  const std::vector<ENGINE*> train = MakeTrain(types, 96.0f, true);
  ASSERT_EQ(train.size(), size_t(kCars));
  ENGINE* head = train.front();
  head->target_speed = ENGINE::kPlanSpeed;
  head->UpdateAccel();
  ASSERT_GT(head->target_speed, ENGINE::kPlanSpeed) << "the head runs at the train's top speed";
  // Parts of one car up to a few dozen, with and without a locomotive.
  std::vector<bool> cut(kCars, false);
  std::vector<ENGINE*> cutCars;
  for (int i = 1; i < kCars; ++i)
    if ((i * 7) % 11 == 3 || i % 50 == 49 || (i > 200 && i % 3 == 0)) {
      cut[size_t(i)] = true;
      cutCars.push_back(train[size_t(i)]);
    }
  Command(CMD_TACTIC_MODE);
  ASSERT_TRUE(Edit().IsTacticMode());
  std::vector<int32_t> ids;
  for (ENGINE* car : train) ids.push_back(car->GetId());
  const int64_t gathered = TRAIN_INFO::CarsGathered();
  CutCars(cutCars);
  EXPECT_LE(TRAIN_INFO::CarsGathered() - gathered, kCars - int64_t(cutCars.size()));
  ExpectPartsBuiltWhole(types, ids, cut);
}

// A train of 300 cars as a map's load leaves it, its head running; cars cut
// one at a time, each by its own Shift+Delete, here and there along it. A
// cut looks only at the cars about it, not along the train: all the cuts
// together gather or list fewer cars than one walk of the train. The parts
// still have the totals of a train built whole, with the wagons' mass as the
// data has it and as a map's script may set it: fractions that sum exactly,
// fractions that do not, and masses too large to sum exactly; set before the
// load or between it and the cuts; and with a car turned into a locomotive.
TEST_P(TrainCutTest, CarsCutOneAtATimeLookOnlyAboutThemAndLeaveTheTotalsOfATrainBuiltWhole) {
  constexpr int kCars = 300;
  struct CASE {
    const char* name;
    float mass;          // the wagons' mass; 0: the data's
    bool afterLoad;      // set between the load and the cuts
    bool changeType;     // a wagon becomes a locomotive after the load
  };
  const CASE cases[] = {
      {"the data's masses", 0.0f, false, false},
      {"masses in halves", 1.5f, false, false},
      {"masses of no exact sum", 0.1f, false, false},
      {"masses too large to sum exactly", 3.0e6f, false, false},
      {"masses changed after the load", 2.25f, true, false},
      {"a wagon made a locomotive", 0.0f, false, true},
  };
  Command(CMD_TACTIC_MODE);
  ASSERT_TRUE(Edit().IsTacticMode());
  WEAPON* wagonWeapon = const_cast<WEAPON*>(WeaponOfVid(Edit().GetVid(kWagon)));
  ASSERT_NE(wagonWeapon, nullptr);
  constexpr int kMassField = 3;
  const float dataMass = wagonWeapon->GetFloat(kMassField);
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    wagonWeapon->SetFloat(kMassField, dataMass);
    if (c.mass != 0.0f && !c.afterLoad) wagonWeapon->SetFloat(kMassField, c.mass);
    const std::vector<int> built = MixedTypes(kCars);
    const std::vector<ENGINE*> train = MakeTrain(built, 96.0f, true);
    ASSERT_EQ(train.size(), size_t(kCars));
    ENGINE::CheckLinks(train);
    std::vector<int> types = built;
    if (c.mass != 0.0f && c.afterLoad) wagonWeapon->SetFloat(kMassField, c.mass);
    if (c.changeType) {
      ASSERT_EQ(types[155], kWagon);
      train[155]->Action(ACT_CHANGE_VID, kLocomotive, 0, 0);
      ASSERT_EQ(train[155]->TypeNumber(), kLocomotive);
      types[155] = kLocomotive;
    }
    // The head runs where the train's power can move it.
    ENGINE* head = train.front();
    head->target_speed = ENGINE::kPlanSpeed;
    head->UpdateAccel();
    const bool runs = head->target_speed != 0.0f;
    std::vector<int32_t> ids;
    for (ENGINE* car : train) ids.push_back(car->GetId());
    std::vector<bool> cut(kCars, false);
    const int64_t looked = TRAIN_INFO::CarsGathered() + TRAIN_INFO::CarsListed();
    int cuts = 0;
    for (int k = 1; k <= 40; ++k) {
      // Every 37th car, round the train: parts of two to 36 cars.
      const int i = (k * 37) % (kCars - 1) + 1;
      if (cut[size_t(i)]) continue;
      cut[size_t(i)] = true;
      ++cuts;
      CutCars({train[size_t(i)]});
    }
    ASSERT_GT(cuts, 30);
    const int64_t sums = TRAIN_INFO::CarsGathered() + TRAIN_INFO::CarsListed() - looked;
    // Only masses summed exactly are kept as sums; the others are gathered
    // afresh at each re-plan, over the parts.
    const bool exact = c.mass != 0.1f && c.mass != 3.0e6f;
    if (exact) {
      EXPECT_LT(sums, kCars);
    }
    ExpectPartsBuiltWhole(types, ids, cut, runs);
    for (size_t i = 0; i < train.size(); ++i) {
      if (!cut[i]) train[i]->Delete();
    }
  }
  wagonWeapon->SetFloat(kMassField, dataMass);
}

INSTANTIATE_TEST_SUITE_P(Editions, JunctionTest, ::testing::Values(Edition::First, Edition::Later),
                         [](const ::testing::TestParamInfo<Edition>& info) {
                           return std::string(info.param == Edition::Later ? "Later" : "First");
                         });
INSTANTIATE_TEST_SUITE_P(Editions, TrainCutTest, ::testing::Values(Edition::First, Edition::Later),
                         [](const ::testing::TestParamInfo<Edition>& info) {
                           return std::string(info.param == Edition::Later ? "Later" : "First");
                         });

}  // namespace
}  // namespace editortest
