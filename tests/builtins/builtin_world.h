// The small map the built-in tests, the built-in fuzzer and the benchmark run
// scripts on: a MAP of 1536 x 1536 with a sprite index of its own (it becomes
// the global map and index while it lives), sprite types built in memory,
// units of two sides, a menu with items at known screen places, a two-car
// train on a short track and a region. The map's own dispatcher answers the script's
// built-ins; only the players are recording stand-ins.
//
// Uses nothing of GoogleTest, so that the fuzzer and the benchmark build it
// too.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/map/map.h"
#include "engine/map/player.h"
#include "engine/world/mouse.h"
#include "engine/world/sprite_collector.h"

class ENGINE;
class GRAPH;
class NET;
class REGION;
class SOUND;

namespace builtintest {

// A player that keeps what the script asked of it.
class RecordingPlayer : public PLAYER {
 public:
  explicit RecordingPlayer(int side = 0) : PLAYER(side) {}
  void OnScriptOn() override { ++scriptOn; }
  void OnScriptOff() override { ++scriptOff; }
  void AddMessage(const STRING& text, float x, float y) override;

  struct Message {
    std::string text;
    float x;
    float y;
  };
  static constexpr size_t kKeptMessages = 16;
  int scriptOn = 0;
  int scriptOff = 0;
  std::vector<Message> messages;  // the last kKeptMessages
};

// The mouse cursor, keeping the actions it was sent.
class RecordingMouse : public MOUSE {
 public:
  using MOUSE::MOUSE;
  int Action(int code, int var1, int var2, int var3) override {
    actions.push_back({code, var1, var2, var3});
    return MOUSE::Action(code, var1, var2, var3);
  }
  std::vector<ACT> actions;
};

class BuiltinWorld : public MAP {
 public:
  // Sprite types.
  static constexpr int kCursor = 1;    // the mouse cursor's type
  static constexpr int kTank = 10;     // a unit: class B_UNIT, 8 directions
  static constexpr int kScout = 11;    // another unit type, mask U_UNIT | U_HERO
  static constexpr int kButton = 20;   // a menu item: class B_FRAME, mask U_MENU, 4 directions
  static constexpr int kFlatButton = 21;  // a menu item type without directions (0)
  static constexpr int kCar = 30;      // a train car: class B_ENGINE
  static constexpr int kRegion = 40;   // a region: class B_REGION
  static constexpr int kMissing = 99;  // a number without a type
  static constexpr float kCarLength = 40.0f;

  // The folder is the working folder (the data tree) where the script's
  // source and the files the scripts name go.
  explicit BuiltinWorld(const std::string& folder);
  ~BuiltinWorld() override;

  // Compiles the source text as the map's script (written to
  // "builtins.lgc" in the folder); true when it compiled.
  bool Compile(const std::string& source);
  // Runs a function of the script with the pattern's arguments; its result.
  int Run(const char* function, const char* pattern = "iii", int32_t a = 0, int32_t b = 0, int32_t c = 0);

  // MAP.
  PLAYER* GetPlayer(int side) override { return &players[side & 7]; }
  MENU* GetMenu() override { return &menu; }
  int IsNetworkGame() const override { return network; }

  const std::string& Folder() const { return folder_; }
  SPRITE_COLLECTOR& Index() { return *index_; }
  // A sprite type of the number, class and type mask, with its directions,
  // one frame per animation and 100 hit points; entered into the table.
  VID* AddType(int number, int spriteClass, uint32_t mask, int directions);

  // The renderer, the sound system and the network object, made on request
  // and the global ones while the map lives: a renderer without a device of
  // the screen size; a sound system without a device whose effects 1 to
  // effects - 1 exist and queue their requests (nothing plays them); a
  // network object without a session.
  GRAPH& UseScreen(int width, int height);
  SOUND& UseSound(int effects);
  NET& UseNet();

  // The world as built: units of sides 0 and 1, menu items, the train's
  // cars (head first) and the region.
  SPRITE* tanks[2] = {};   // side 0 at (100, 100), side 1 at (1000, 1000)
  SPRITE* scouts[2] = {};  // side 0 at (200, 100), side 1 at (1100, 1000)
  // Menu items at screen places (50, 400) index 0, (150, 400) index 1,
  // (250, 400) index 0.
  SPRITE* buttons[3] = {};
  ENGINE* cars[2] = {};    // at (560, 600) and (520, 600), facing +x, coupled
  REGION* region = nullptr;  // at (1300, 200), 200 x 200
  RecordingMouse* mouse = nullptr;  // the cursor sprite, outside the index

  RecordingPlayer players[8] = {RecordingPlayer(0), RecordingPlayer(1), RecordingPlayer(2), RecordingPlayer(3),
                                RecordingPlayer(4), RecordingPlayer(5), RecordingPlayer(6), RecordingPlayer(7)};
  MENU menu;
  int network = 0;

 private:
  void AddTypes();
  void AddSprites();

  std::string folder_;
  std::unique_ptr<GRAPH> graph_;
  std::unique_ptr<SOUND> sound_;
  std::unique_ptr<NET> net_;
  GRAPH* oldGraph_ = nullptr;
  SOUND* oldSound_ = nullptr;
  SPRITE_COLLECTOR* index_ = nullptr;
  MAP* oldMap_ = nullptr;
  SPRITE_COLLECTOR* oldIndex_ = nullptr;
};

}  // namespace builtintest
