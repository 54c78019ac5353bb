// Dialogs spoken by units on the test clock: the phrase and blank-gap timing
// of the speech bubble, the repeat gap, the skip action, the radio channel
// with and without a host listener, a bubble deleted in mid-dialog, and the
// errors on the unit's error line.
#include <memory>
#include <utility>
#include <vector>

#include "engine/dialog/dialog_server.h"
#include "engine/units/host_listener.h"
#include "engine/units/unit_input.h"
#include "engine/world/stext.h"
#include "tests/units/units_fixture.h"

namespace gwtest {
namespace {

// Dialog 1001: two speech phrases; 2000: one radio phrase; 3000: a speech
// dialog without a font; 4000: a single phrase; 5000: three phrases. Pauses
// of 3000 ms.
constexpr const char* kDialogs =
    "<Font=50>\r\n"
    "<PauseDuration=3000>\r\n"
    "<1_1>\r\n"
    "First line\r\n"
    "<pause>\r\n"
    "Second line\r\n"
    "<pause>\r\n"
    "<2>\r\n"
    "<Icon=1,0>\r\n"
    "<Font=50>\r\n"
    "Over\r\n"
    "<pause>\r\n"
    "<3>\r\n"
    "<Font=0>\r\n"
    "Nobody\r\n"
    "<pause>\r\n"
    "<4>\r\n"
    "Alone\r\n"
    "<pause>\r\n"
    "<5>\r\n"
    "One\r\n"
    "<pause>\r\n"
    "Two\r\n"
    "<pause>\r\n"
    "Three\r\n"
    "<pause>\r\n";

// At namespace scope because the skip source is a lambda without captures, which cannot reach a
// fixture member. The fixture's destructor clears it for the next test.
bool skipPressed = false;

class RadioListener : public HOST_LISTENER {
 public:
  void OnSpriteAdded(SPRITE*) override {}
  void OnSpriteRemoved(SPRITE*) override {}
  // A phrase that starts is recorded as its dialog and phrase index; {0, 0} is the call that
  // silences the radio.
  void OnRadio(int dialog, int phrase) override { calls.push_back({dialog, phrase}); }
  std::vector<std::pair<int, int>> calls;
};

class DialogUnitTest : public UnitTest {
 protected:
  DialogUnitTest() {
    dir_.Write("dialogs.txt", kDialogs);
    server_ = std::make_unique<qDlgSrv>();
    EXPECT_TRUE(server_->Load((dir_.path() + "/dialogs.txt").c_str()));
    // Units reach the dialogs through this global, so it is set before a test lets the unit speak.
    DialogServer = server_.get();
    world_.AddVid(kFontType, [](VID& v) { v.SpriteClass = B_TEXT; });
    AddUnitType(kTankType, kNoWeapon);
    unit_ = MakeUnit(kTankType, VECTOR3(1000.0f, 1000.0f, 0.0f));
    savedSource_ = SkipDialogSource;
    SkipDialogSource = [] { return skipPressed; };
  }
  // Resets the globals while the members still live: server_ is freed after this body, and
  // DialogServer would be left pointing at it.
  ~DialogUnitTest() override {
    SkipDialogSource = savedSource_;
    skipPressed = false;
    HostListener = nullptr;
    DialogServer = nullptr;
  }
  SkipDialogQuery savedSource_ = nullptr;
  // The unit's bubble, or none.
  STEXT* Bubble() const {
    // Follows the chain of links from the unit, as the bubble need not be the first sprite on it.
    for (SPRITE* s = unit_->GetLink(); s; s = s->GetLink())
      if (s->GetVid()->Number == kFontType) return dynamic_cast<STEXT*>(s);
    return nullptr;
  }
  std::string Shown() const {
    STEXT* b = Bubble();
    // A missing bubble gets a text of its own, to tell it from the empty bubble of a blank gap.
    return b ? std::string(b->GetSource().c_str()) : "<none>";
  }
  // Frames of 20 ms up to the time.
  void RunTo(int t) {
    while (clock_.Now() < t) {
      // The last step is cut short so that the clock lands exactly on t; going from 3000 to 3001
      // is a single step of 1 ms.
      clock_.Step(std::min(20, t - clock_.Now()));
      unit_->Update();
    }
  }

  std::unique_ptr<qDlgSrv> server_;
  UNIT* unit_ = nullptr;
};

TEST_F(DialogUnitTest, PhrasesBlankGapAndEnd) {
  const int t0 = clock_.Now();
  // The arguments 1 and 1 make dialog 1001, that is 1 x 1000 + 1.
  unit_->Action(ACT_SET_DIALOG, 1, 1, 0);
  EXPECT_EQ(unit_->Action(UNIT::ACT_IS_TALKING, 0, 0, 0), 1);
  ASSERT_NE(Bubble(), nullptr);
  EXPECT_EQ(Bubble()->GetCoor(), unit_->GetCoor() + VECTOR3(0.0f, 200.0f, 200.0f));
  EXPECT_EQ(Bubble()->GetBehave(), DIALOG_UNIT::kBubbleLayout);
  struct Moment {
    int at;
    const char* shown;
  };
  // A phrase stays while at most 3000 ms have passed and ends on the first update after that, at
  // 3001. The gap lasts 100 ms, so the second phrase starts at 3101 and is still there at 6101.
  const Moment moments[] = {
      {t0 + 3000, "First line"}, {t0 + 3001, ""}, {t0 + 3100, ""}, {t0 + 3101, "Second line"},
      {t0 + 6101, "Second line"},
  };
  for (const Moment& m : moments) {
    RunTo(m.at);
    EXPECT_EQ(Shown(), m.shown) << m.at - t0;
  }
  // No gap follows the last phrase: the bubble goes in the same update.
  RunTo(t0 + 6102);
  EXPECT_EQ(Bubble(), nullptr);
  EXPECT_FALSE(unit_->IsTalking());
  EXPECT_EQ(unit_->Action(UNIT::ACT_IS_TALKING, 0, 0, 0), 0);
}

TEST_F(DialogUnitTest, SameDialogWaits5000MsBeforeRepeating) {
  unit_->SetDialog(4000);
  // A copy, so the comparison below is with the state before the second call.
  const DIALOG_CHANNEL started = unit_->GetChannel(DIALOG_UNIT::kSpeech);
  unit_->SetDialog(4000);  // already playing: nothing changes
  EXPECT_EQ(unit_->GetChannel(DIALOG_UNIT::kSpeech).startTime, started.startTime);
  RunTo(clock_.Now() + 3001);
  ASSERT_FALSE(unit_->IsTalking());
  // Once the dialog has ended, startTime holds the time of the stop, and the repeat gap is counted
  // from there: refused at 4999 ms, accepted at 5000.
  const int stopped = unit_->GetChannel(DIALOG_UNIT::kSpeech).startTime;
  clock_.StepTo(stopped + 4999);
  unit_->SetDialog(4000);
  EXPECT_FALSE(unit_->IsTalking());
  EXPECT_EQ(Bubble(), nullptr);
  clock_.StepTo(stopped + 5000);
  unit_->SetDialog(4000);
  EXPECT_TRUE(unit_->IsTalking());
  EXPECT_EQ(Shown(), "Alone");
  // Another dialog on the channel replaces it at once.
  unit_->SetDialog(1001);
  EXPECT_EQ(unit_->GetChannel(DIALOG_UNIT::kSpeech).dialog, 1001);
  EXPECT_EQ(Shown(), "First line");
}

TEST_F(DialogUnitTest, SkipEndsThePhrase) {
  const int t0 = clock_.Now();
  unit_->SetDialog(1001);
  RunTo(t0 + 500);
  skipPressed = true;
  // Exactly one 20 ms frame sees the skip. The gap then runs its usual 100 ms from 520, so the
  // second phrase appears at 620.
  RunTo(t0 + 520);
  skipPressed = false;
  EXPECT_EQ(Shown(), "");  // the blank gap follows at once
  RunTo(t0 + 600);
  EXPECT_EQ(Shown(), "");
  RunTo(t0 + 620);
  EXPECT_EQ(Shown(), "Second line");
}

TEST_F(DialogUnitTest, RadioNeedsAListener) {
  unit_->SetDialog(2000);
  EXPECT_FALSE(unit_->IsTalking());
  EXPECT_EQ(unit_->GetChannel(DIALOG_UNIT::kRadio).dialog, 0);
  // The refused dialog is remembered as the last one even though it never played, which is why the
  // clock moves on 5000 ms before the next try.
  EXPECT_EQ(unit_->GetChannel(DIALOG_UNIT::kRadio).lastDialog, 2000);
  EXPECT_EQ(Bubble(), nullptr);

  RadioListener listener;
  HostListener = &listener;
  clock_.Step(5000);
  unit_->SetDialog(2000);
  EXPECT_TRUE(unit_->IsTalking());
  EXPECT_EQ(RadioSpeaker, unit_);
  RunTo(clock_.Now() + 3001);  // the only phrase ends
  EXPECT_FALSE(unit_->IsTalking());
  EXPECT_EQ(RadioSpeaker, nullptr);
  using Calls = std::vector<std::pair<int, int>>;
  EXPECT_EQ(listener.calls, (Calls{{2000, 0}, {0, 0}}));
  // A speaker that goes silences the radio.
  clock_.Step(5000);
  unit_->SetDialog(2000);
  // Deleting the speaker in mid-phrase sends the same {0, 0} as a normal end and clears
  // RadioSpeaker.
  unit_->Delete();
  unit_ = nullptr;
  EXPECT_EQ(listener.calls, (Calls{{2000, 0}, {0, 0}, {2000, 0}, {0, 0}}));
  EXPECT_EQ(RadioSpeaker, nullptr);
}

TEST_F(DialogUnitTest, DeletedBubbleIsNotRemade) {
  const int t0 = clock_.Now();
  unit_->SetDialog(5000);
  RunTo(t0 + 3200);
  EXPECT_EQ(Shown(), "Two");
  STEXT* bubble = Bubble();
  // Taken off the chain first, so that the unit's links no longer lead to the deleted sprite.
  bubble->Unlink();
  bubble->Delete();
  // The dialog keeps its timing without a bubble. In 20 ms frames the second phrase runs from
  // 3120, ends at 6140, and the third starts at 6240 and ends at 9260, between the two checks.
  RunTo(t0 + 6400);
  EXPECT_EQ(Bubble(), nullptr);
  EXPECT_EQ(unit_->GetChannel(DIALOG_UNIT::kSpeech).phrase, 2);
  EXPECT_TRUE(unit_->IsTalking());
  RunTo(t0 + 9400);
  EXPECT_FALSE(unit_->IsTalking());
}

TEST_F(DialogUnitTest, ErrorsGoToTheUnitsErrorLine) {
  unit_->SetDialog(3000);
  EXPECT_FALSE(unit_->IsTalking());
  EXPECT_TRUE(log_.Contains("SPRITE [10](1000,1000,0)")) << log_.Text();
  EXPECT_TRUE(log_.Contains("0x0 Invalid Vid for dialog in SetDialog")) << log_.Text();
  unit_->SetDialog(9999);
  // The bad value is logged in hex: 9999 is 0x270F.
  EXPECT_TRUE(log_.Contains("0x270F Invalid N dialog in SetDialog")) << log_.Text();
  // Unlike the refused radio dialog, a faulty one is not remembered as the last.
  EXPECT_EQ(unit_->GetChannel(DIALOG_UNIT::kSpeech).lastDialog, 0);
}

}  // namespace
}  // namespace gwtest
