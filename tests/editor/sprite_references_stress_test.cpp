// The demo map - units that fight and follow, buildings, depots, regions,
// rails and a train - with sprites and rail pieces deleted at random, as a
// map's script deletes them while the map runs and as the designer deletes
// them (kept hidden for undo, some taken back and deleted again, the rest
// freed by the next save); then saved, opened again and run. Under the
// sanitizers nothing may reach a sprite or a rail piece that is gone, and
// every map saved opens again with the sprites it was saved with. Each seed
// draws other deletions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "editor/map_edit.h"
#include "editor/undo.h"
#include "engine/world/act.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/vid.h"
#include "platform/win/headless/headless.h"
#include "tests/editor/demo_map_fixture.h"

namespace editortest {
namespace {

namespace hl = plat::headless;

constexpr uint32_t kSeeds = 6;

class SpriteReferencesStressTest : public DemoMapTest {
 protected:
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  // The ids of the sprites of the index, linked ones (turrets, riders)
  // included, but for the editor's pointer; only the rail pieces when
  // `rails`.
  static std::vector<int32_t> Ids(bool rails) {
    std::vector<int32_t> ids;
    for (SPRITE* s = GlobalSpriteCollector->FirstSprite(); s; s = GlobalSpriteCollector->NextSprite()) {
      bool pointer = false;
      for (SPRITE* p = MouseCursorSprite; p; p = p->GetLink()) pointer |= p == s;
      if (!pointer && (!rails || s->GetVid()->SpriteClass == B_RAIL)) ids.push_back(s->GetId());
    }
    return ids;
  }
  // About one in `oneIn` of the sprites (of the rail pieces when `rails`)
  // deleted: by Delete, as a script or a sprite's action deletes, or, when
  // `asDesigner`, also as the editor deletes, in undo steps of a few.
  void DeleteSome(std::mt19937& rng, int oneIn, bool rails, bool asDesigner) {
    std::vector<int32_t> ids = Ids(rails);
    std::shuffle(ids.begin(), ids.end(), rng);
    ids.resize(ids.size() / size_t(oneIn));
    // The script deletes what it hid as well.
    if (!asDesigner && !rails)
      for (int32_t id : hiddenByScript_)
        if (rng() % 2 == 0) ids.push_back(id);
    UNDO& undo = Edit().GetUndo();
    size_t step = 0;
    for (int32_t id : ids) {
      // A chain's members go with their head, and a hidden sprite is the
      // undo history's.
      SPRITE* s = SpriteFromId(id);
      if (!s || (asDesigner && s->IsNoSave())) continue;
      if (!asDesigner || rng() % 3 == 0) {
        s->Delete();
        continue;
      }
      if (step == 0) undo.BeginStep();
      undo.AddDeleted(s);
      if (++step == 4) {
        undo.EndStep();
        step = 0;
      }
    }
    if (step) undo.EndStep();
  }

  // Sprites told, as a map's script tells them, to attack, follow or go to
  // other sprites, some with the command saved on a stack, given stack
  // lines that name other sprites, linked below another, hidden and shown.
  void Entangle(std::mt19937& rng, int count) {
    const std::vector<int32_t> ids = Ids(false);
    if (ids.size() < 2) return;
    auto any = [&] { return ids[rng() % ids.size()]; };
    for (int i = 0; i < count; ++i) {
      SPRITE* s = SpriteFromId(any());
      const int32_t other = any();
      if (!s) continue;
      switch (rng() % 8) {
        case 0:
          s->Action(ACT_ATTACK, other, 0, 0);
          break;
        case 1:
          s->Action(ACT_FOLLOW, other, 0, 0);
          break;
        case 2:
          s->Action(ACT_MOVE_TO, other, 0, 0);
          s->Action(70, 0, 0, 0);  // the command saved, its goal held
          break;
        case 3:
          s->PushAct(int(rng() % 4), ACT_MOVE_TO, other, 0, 0);
          break;
        case 4:
          s->Action(ACT_FOLLOW, other, 0, 0);
          s->Action(70, 0, 0, 0);
          s->Action(ACT_ATTACK, any(), 0, 0);
          break;
        case 5:
          if (rng() % 4 == 0) s->Action(ACT_SET_LINK, other, 0, 0);
          break;
        case 6:
          // Hidden by the script, not by the editor: the script's to
          // delete or show again.
          if (rng() % 2 == 0) {
            s->Action(132, 0, 0, 0);
            hiddenByScript_.push_back(s->GetId());
          }
          break;
        default:
          if (!hiddenByScript_.empty())
            if (SPRITE* h = SpriteFromId(hiddenByScript_[rng() % hiddenByScript_.size()])) h->Action(133, 0, 0, 0);
          break;
      }
    }
  }

  // Saved, opened again and compared: the same sprites, and no box.
  void SaveAndOpen(const std::string& name) {
    const std::vector<PLACED> saved = Sprites();
    const size_t boxes = hl::MessageBoxes().size();
    ASSERT_TRUE(Edit().Save(STRING(name.c_str()))) << name;
    Edit().Load(STRING(name.c_str()));
    for (size_t i = boxes; i < hl::MessageBoxes().size(); ++i)
      ADD_FAILURE() << name << ": " << hl::MessageBoxes()[i].text;
    ASSERT_STREQ(Edit().GetFileName().c_str(), name.c_str());
    EXPECT_EQ(Sprites(), saved) << name;
  }

  std::vector<int32_t> hiddenByScript_;
};

TEST_F(SpriteReferencesStressTest, RandomDeletionsOfTheDemoMapSaveOpenAndRun) {
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    Edit().Load("maps\\demo.map");
    ASSERT_STREQ(Edit().GetFileName().c_str(), "maps\\demo.map");
    // Edited: rail pieces (every one of them for one seed in three) and
    // other sprites deleted as the designer deletes them, some taken back.
    DeleteSome(rng, seed % 3 == 0 ? 1 : 3, true, true);
    Entangle(rng, 40);
    DeleteSome(rng, 6, false, true);
    UNDO& undo = Edit().GetUndo();
    for (int i = int(rng() % 4); i > 0; --i) undo.Undo();
    if (rng() % 2) undo.Redo();
    // Run: the units take goals, follow, fight and build, and the script's
    // deletions come between the frames.
    Edit().ToggleRunTime();
    ASSERT_TRUE(Edit().IsRunTime());
    for (int round = 0; round < 4; ++round) {
      Frames(25);
      Entangle(rng, 30);
      Frames(5);
      DeleteSome(rng, 8, round % 2 == 1, false);
    }
    Frames(25);
    ASSERT_NO_FATAL_FAILURE(SaveAndOpen("maps\\stress.map"));
    // The map opened again runs, loses more and is saved and opened again.
    if (!Edit().IsRunTime()) Edit().ToggleRunTime();
    Frames(25);
    Entangle(rng, 30);
    DeleteSome(rng, 5, false, false);
    DeleteSome(rng, 2, true, false);
    Frames(25);
    ASSERT_NO_FATAL_FAILURE(SaveAndOpen("maps\\stress2.map"));
    Frames(10);
    if (Edit().IsRunTime()) Edit().ToggleRunTime();
  }
}

}  // namespace
}  // namespace editortest
