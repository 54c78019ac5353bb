// The command step with a real compiled map script: an animation event whose
// script deletes the sprite that is taking its step, through the scripts'
// built-in Action. The step must stop without touching the freed sprite. An
// event that never ends stops at the run's budget, and the frames go on.
#include <fstream>

#include "engine/script/script.h"
#include "engine/script/script_host.h"
#include "engine/world/sprite_collector.h"
#include "tests/command/command_fixture.h"

namespace gwtest {
namespace {

// The built-in number of Action in the test script.
constexpr int kActionBuiltin = 200;

// A world whose script events run a compiled script; the script reaches the
// sprites through Action only.
class ScriptWorld : public ScriptHost {
 public:
  explicit ScriptWorld(TestWorld& world) : world_(world) {
    script.SetHost(this);
    world_.onScript = [this](const ScriptCall& call) { return script.Run(call.function, "ppi", call.sprite, call.a, call.b); };
  }
  ~ScriptWorld() override { world_.onScript = nullptr; }

  int ExternFunction(SCRIPT& s, int code) override {
    if (code != kActionBuiltin) return 0;
    int32_t c = s.PopInt(), b = s.PopInt(), a = s.PopInt(), action = s.PopInt();
    SpriteHandle target = s.PopSprite();
    SPRITE* sprite = SpriteFromId(target);
    s.PushInt(sprite ? sprite->Action(action, a, b, c) : 0);
    ++calls;
    return 0;
  }
  bool IsLiveSprite(SpriteHandle handle) override { return SpriteFromId(handle) != nullptr; }

  SCRIPT script;
  int calls = 0;

 private:
  TestWorld& world_;
};

using ScriptEventTest = CommandTest;

TEST_F(ScriptEventTest, AScriptThatDeletesTheSteppingSpriteEndsItsStep) {
  const std::string file = dir_.path() + "/events.txt";
  std::ofstream(file) << "extern Action(int s, int code, int a, int b, int c) 200;\n"
                         "F5_0(int self, int other, int n) { Action(self, 134, -1, 0, 0); return 0; }\n"
                         "main() { }\n";
  ScriptWorld scripts(world_);
  ASSERT_EQ(scripts.script.LoadScript(file.c_str()), 0);
  VID* v = AnimatedVid(5, 1, 100, [](VID& t) { t.Flags |= optActive; });
  v->ScriptFunction[ANI_STAND] = scripts.script.FindName("F5_0");
  ASSERT_GE(v->ScriptFunction[ANI_STAND], 0);
  int32_t stepping = Make(v)->GetId();
  int32_t walked = Make(v, VECTOR3(900.0f, 500.0f, 0.0f))->GetId();
  Tick(100);
  world_.Index().StepActiveSprites(true);
  EXPECT_EQ(scripts.calls, 2);
  EXPECT_FALSE(Alive(stepping));
  EXPECT_FALSE(Alive(walked));
  EXPECT_EQ(v->GetSpriteCount(), 0);
  // Stepped alone, outside the walk, the same.
  SPRITE* alone = Make(v);
  int32_t id = alone->GetId();
  Tick(100);
  alone->DoCommand();
  EXPECT_FALSE(Alive(id));
}

// A map's event that never ends, taken by the map's own script path as the
// game's frames take it: each run stops at the step budget with one log line
// naming the script and the function, and the frames go on. The sprite keeps
// stepping, its event runs again on the next frame, and the script's other
// functions still answer.
TEST_F(ScriptEventTest, AnEventThatNeverEndsStopsAtItsBudgetOnEveryFrame) {
  const std::string file = dir_.path() + "/endless.txt";
  std::ofstream(file) << "int runs;\n"
                         "F5_0(int self, int other, int n) { runs++; while (1) {} }\n"
                         "Runs() { return runs; }\n"
                         "main() { }\n";
  SCRIPT& script = world_.GetScript();
  ASSERT_EQ(script.LoadScript(file.c_str()), 0);
  script.SetStepLimit(100000);
  world_.onScript = [this](const ScriptCall& call) {
    return world_.MAP::CallScriptEvent(call.function, SpriteFromId(call.sprite), call.a, call.b);
  };
  VID* v = AnimatedVid(5, 1, 100, [](VID& t) { t.Flags |= optActive; });
  v->ScriptFunction[ANI_STAND] = script.FindName("F5_0");
  ASSERT_GE(v->ScriptFunction[ANI_STAND], 0);
  const int32_t id = Make(v)->GetId();
  constexpr int kFrames = 3;
  for (int frame = 0; frame < kFrames; ++frame) {
    Tick(100);
    world_.Index().StepActiveSprites(true);
  }
  world_.onScript = nullptr;
  EXPECT_TRUE(Alive(id));
  const int runs = script.CallFunction("Runs", "iii", 0, 0, 0);
  EXPECT_EQ(runs, static_cast<int>(world_.scriptCalls.size()));
  EXPECT_GE(runs, kFrames) << "one event per frame at least";
  EXPECT_EQ(ReportCount("endless.txt' F5_0(): the run passed its budget of 100000 steps"), runs) << log_.Text();
}

}  // namespace
}  // namespace gwtest
