// The undo history over sprites of a test world that count what is done to
// them: hidden (132), shown (133) and destroyed. Steps, undo and redo, the
// redo steps dropped by a new step, the oldest step falling out, engines,
// empty steps, Clear, and sprites deleted behind the history's back.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <memory>
#include <vector>

#include "editor/undo.h"
#include "engine/foundation/error_log.h"
#include "engine/world/sprite.h"
#include "tests/world/test_world.h"

namespace {

// What happened to one sprite, kept outside it so that it outlives it.
struct Counts {
  int hides = 0;
  int shows = 0;
  int destroyed = 0;
};

class CountingSprite : public SPRITE {
 public:
  CountingSprite(VID* vid, const VECTOR3& at, Counts& counts) : SPRITE(vid, at, DIRECTION(0), nullptr), counts_(counts) {}
  ~CountingSprite() override { ++counts_.destroyed; }
  int Action(int code, int var1, int var2, int var3) override {
    if (code == 132) ++counts_.hides;
    if (code == 133) ++counts_.shows;
    return SPRITE::Action(code, var1, var2, var3);
  }

 private:
  Counts& counts_;
};

class UndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logFile_ = std::tmpfile();
    ASSERT_NE(logFile_, nullptr);
    oldLog_ = ErrorLog;
    ErrorLog = new MYERROR(logFile_);
    world_ = std::make_unique<gwtest::TestWorld>(VECTOR2(1024.0f, 1024.0f));
    plain_ = world_->AddVid(10);
    engine_ = world_->AddVid(11, [](VID& t) { t.SpriteClass = B_ENGINE; });
  }
  void TearDown() override {
    undo_.reset();
    world_.reset();
    delete ErrorLog;  // closes the file
    ErrorLog = oldLog_;
  }
  // What the run has logged so far.
  std::string Log() const {
    std::fflush(logFile_);
    std::string text(size_t(std::ftell(logFile_)), '\0');
    std::rewind(logFile_);
    text.resize(std::fread(text.data(), 1, text.size(), logFile_));
    std::fseek(logFile_, 0, SEEK_END);
    return text;
  }

  // A new sprite in the world; its counts live in the fixture.
  SPRITE* Make(VID* vid = nullptr) {
    counts_.push_back(std::make_unique<Counts>());
    const float x = 100.0f + 10.0f * float(counts_.size());
    return new CountingSprite(vid ? vid : plain_, VECTOR3(x, 100.0f, 0.0f), *counts_.back());
  }
  const Counts& Of(size_t i) const { return *counts_[i]; }
  static bool IsHidden(const SPRITE* s) { return (s->flags & SF_HIDDEN) != 0; }

  // One step that places a new sprite; its index in counts_.
  size_t PlaceStep() {
    undo_->BeginStep();
    undo_->AddCreated(Make());
    undo_->EndStep();
    return counts_.size() - 1;
  }

  std::unique_ptr<gwtest::TestWorld> world_;
  std::unique_ptr<UNDO> undo_ = std::make_unique<UNDO>();
  VID* plain_ = nullptr;
  VID* engine_ = nullptr;
  std::vector<std::unique_ptr<Counts>> counts_;
  std::FILE* logFile_ = nullptr;
  MYERROR* oldLog_ = nullptr;
};

TEST_F(UndoTest, UndoOfADeletionShowsTheSpriteAndRedoHidesItAgain) {
  SPRITE* a = Make();
  SPRITE* b = Make();
  undo_->BeginStep();
  undo_->AddDeleted(a);
  undo_->AddDeleted(b);
  EXPECT_EQ(undo_->GetLevel(), 0);  // the step is still open
  undo_->EndStep();
  EXPECT_EQ(undo_->GetLevel(), 1);
  EXPECT_TRUE(IsHidden(a));
  EXPECT_TRUE(IsHidden(b));
  EXPECT_FALSE(undo_->CanRedo());

  EXPECT_EQ(undo_->Undo(), 2);
  EXPECT_EQ(undo_->GetLevel(), 0);
  EXPECT_FALSE(IsHidden(a));
  EXPECT_FALSE(IsHidden(b));
  EXPECT_EQ(Of(0).shows, 1);
  EXPECT_TRUE(undo_->CanRedo());
  EXPECT_EQ(undo_->Undo(), 0);  // nothing more to undo

  EXPECT_EQ(undo_->Redo(), 1);
  EXPECT_TRUE(IsHidden(a));
  EXPECT_TRUE(IsHidden(b));
  EXPECT_EQ(Of(0).hides, 2);
  EXPECT_EQ(Of(1).hides, 2);
  EXPECT_FALSE(undo_->CanRedo());
  EXPECT_EQ(undo_->Redo(), 0);  // nothing to redo
  EXPECT_EQ(Of(0).destroyed + Of(1).destroyed, 0);
}

TEST_F(UndoTest, UndoOfAPlacementHidesItAndRedoShowsIt) {
  const size_t placed = PlaceStep();
  SPRITE* s = undo_->GetRecords(0)[0].GetSprite();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Of(placed).hides, 0);  // a created sprite stays as it is
  EXPECT_EQ(undo_->Undo(), 1);
  EXPECT_TRUE(IsHidden(s));
  EXPECT_EQ(undo_->Redo(), 1);
  EXPECT_FALSE(IsHidden(s));
  EXPECT_EQ(Of(placed).hides, 1);
  EXPECT_EQ(Of(placed).shows, 1);
}

TEST_F(UndoTest, SixStepsLetTheFirstFallOutAndDeleteItsHiddenSprites) {
  SPRITE* first = Make();
  undo_->BeginStep();
  undo_->AddDeleted(first);
  undo_->EndStep();
  for (int i = 0; i < 4; ++i) PlaceStep();
  EXPECT_EQ(undo_->GetLevel(), 5);
  EXPECT_EQ(Of(0).destroyed, 0);
  // The sixth step: the first step falls out, its hidden sprite goes for good.
  const size_t sixth = PlaceStep();
  EXPECT_EQ(Of(0).destroyed, 1);
  EXPECT_EQ(undo_->GetLevel(), 5);
  // Five undos reach back to the second step and no further.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(undo_->Undo(), 1) << i;
  EXPECT_EQ(undo_->Undo(), 0);
  EXPECT_EQ(Of(sixth).hides, 1);
  // The placed sprites were only hidden: nothing else was destroyed.
  for (size_t i = 1; i < counts_.size(); ++i) EXPECT_EQ(Of(i).destroyed, 0) << i;
}

TEST_F(UndoTest, ANewStepAfterUndoDropsTheRedoStepsAndDeletesTheirUndonePlacements) {
  const size_t placed = PlaceStep();
  SPRITE* deleted = Make();
  undo_->BeginStep();
  undo_->AddDeleted(deleted);
  undo_->EndStep();
  undo_->Undo();  // the deletion: shown again
  undo_->Undo();  // the placement: hidden
  ASSERT_TRUE(undo_->CanRedo());
  PlaceStep();
  EXPECT_EQ(Of(placed).destroyed, 1);  // created, undone: gone for good
  EXPECT_EQ(Of(placed + 1).destroyed, 0);  // shown again by its undo: stays
  EXPECT_FALSE(IsHidden(deleted));
  EXPECT_FALSE(undo_->CanRedo());
  EXPECT_EQ(undo_->GetLevel(), 1);
}

TEST_F(UndoTest, EnginesAreDeletedAtOnceAndNeverRecorded) {
  SPRITE* engine = Make(engine_);
  SPRITE* placedEngine = Make(engine_);
  undo_->BeginStep();
  undo_->AddCreated(placedEngine);
  undo_->AddDeleted(engine);
  undo_->EndStep();
  EXPECT_EQ(Of(0).destroyed, 1);
  EXPECT_EQ(Of(0).hides, 0);
  EXPECT_EQ(Of(1).destroyed, 0);
  EXPECT_EQ(undo_->GetLevel(), 0);  // nothing recorded: an empty step
  undo_->AddCreated(nullptr);
  undo_->AddDeleted(nullptr);
  EXPECT_EQ(undo_->GetRecords(0).Count(), 0);
}

TEST_F(UndoTest, AnEmptyStepDoesNotCountAndRemoveLastEmptiesIt) {
  undo_->BeginStep();
  undo_->EndStep();
  EXPECT_EQ(undo_->GetLevel(), 0);
  SPRITE* s = Make();
  undo_->BeginStep();
  undo_->AddCreated(s);
  undo_->RemoveLast();
  undo_->RemoveLast();  // nothing left: no effect
  undo_->EndStep();
  EXPECT_EQ(undo_->GetLevel(), 0);
  EXPECT_EQ(Of(0).hides + Of(0).destroyed, 0);
}

TEST_F(UndoTest, ClearDeletesHiddenSpritesAndKeepsShownOnes) {
  SPRITE* deleted = Make();
  SPRITE* undone = Make();
  undo_->BeginStep();
  undo_->AddDeleted(deleted);
  undo_->EndStep();
  PlaceStep();
  undo_->BeginStep();
  undo_->AddDeleted(undone);
  undo_->EndStep();
  undo_->Undo();  // `undone` is shown again
  undo_->Clear();
  EXPECT_EQ(undo_->GetLevel(), 0);
  EXPECT_FALSE(undo_->CanRedo());
  EXPECT_EQ(Of(0).destroyed, 1);
  EXPECT_EQ(Of(1).destroyed, 0);
  EXPECT_EQ(Of(2).destroyed, 0);  // placed and shown
  EXPECT_FALSE(IsHidden(undone));
  for (int i = 0; i < UNDO::kLevels; ++i) EXPECT_EQ(undo_->GetRecords(i).Count(), 0);
  // A hidden sprite stands in no list of the index: deleting it is no fault.
  EXPECT_EQ(Log().find("hash can't delete"), std::string::npos) << Log();
}

TEST_F(UndoTest, ARecordWhileAllFiveStepsAreClosedMakesRoomInsteadOfWritingPastTheLevels) {
  for (int i = 0; i < 5; ++i) PlaceStep();
  ASSERT_EQ(undo_->GetLevel(), 5);
  SPRITE* s = Make();
  undo_->AddDeleted(s);  // no step opened
  EXPECT_EQ(undo_->GetLevel(), 4);
  EXPECT_EQ(undo_->GetRecords(4).Count(), 1);
  EXPECT_EQ(Of(0).hides, 0);  // the oldest placement fell out, its sprite shown and kept
  undo_->EndStep();
  EXPECT_EQ(undo_->Undo(), 1);
  EXPECT_FALSE(IsHidden(s));
}

TEST_F(UndoTest, SpritesDeletedElsewhereArePassedOverByUndoRedoAndClear) {
  SPRITE* created = Make();
  SPRITE* hidden = Make();
  SPRITE* kept = Make();
  undo_->BeginStep();
  undo_->AddCreated(created);
  undo_->AddDeleted(hidden);
  undo_->AddCreated(kept);
  undo_->EndStep();
  // A bulk delete or a unit dying in run time, behind the history's back.
  created->Delete();
  hidden->Delete();
  EXPECT_EQ(Of(0).destroyed, 1);
  EXPECT_EQ(Of(1).destroyed, 1);
  EXPECT_EQ(undo_->Undo(), 1);  // only `kept` is still there
  EXPECT_TRUE(IsHidden(kept));
  EXPECT_EQ(undo_->Redo(), 1);
  EXPECT_FALSE(IsHidden(kept));
  undo_->Clear();
  EXPECT_EQ(Of(0).destroyed, 1);  // never twice
  EXPECT_EQ(Of(1).destroyed, 1);
  EXPECT_EQ(Of(2).destroyed, 0);
}

TEST_F(UndoTest, TheHistoryDeletesItsHiddenSpritesWhenItGoes) {
  SPRITE* s = Make();
  undo_->BeginStep();
  undo_->AddDeleted(s);
  undo_->EndStep();
  undo_.reset();
  EXPECT_EQ(Of(0).destroyed, 1);
}

}  // namespace
