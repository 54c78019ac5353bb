// The editor on the demo map with the manual clock and the window active: a
// case edits it through the editor's commands and its mouse, saves it, opens
// it again and compares the sprites a save writes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "editor/map_edit.h"
#include "engine/script/script.h"
#include "engine/units/engine.h"
#include "engine/world/menu.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "platform/win/headless/headless.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/mouse_fixture.h"
#include "tests/support/temp_dir.h"

namespace editortest {

// What a save writes of a sprite and a reader can compare: its type, place,
// direction and side.
using PLACED = std::tuple<int, float, float, float, int, int>;

class DemoMapTest : public DemoEditorTest {
 protected:
  void SetUp() override {
    DemoEditorTest::SetUp();
    if (HasFatalFailure()) return;
    Edit().SetFlag(MAP_ACTIVE, true);
  }

  void Command(UINT command) {
    plat::SendMessage(Edit().GetWindow(), WM_COMMAND, MAKEWPARAM(WORD(command), 0), 0);
  }
  void SaveAs(const std::string& name) {
    plat::headless::ReplyFileDialog(name);
    Command(CMD_SAVE_AS);
  }
  // Open as the designer opens a file, answering No when asked to save the
  // map in the editor.
  void Open(const std::string& name) {
    if (Edit().HasUnsavedWork()) plat::headless::ReplyMessageBox(IDNO);
    plat::headless::ReplyFileDialog(name);
    Command(CMD_OPEN);
  }
  void Frame(unsigned ms = 16) {
    clock_.Advance(ms);
    Edit().Tact();
  }

  // The mouse over a map point, moved there in steps of 16 units, a frame
  // each; the left button pressed or let go there, and a frame.
  void MoveTo(const VECTOR2& to) { StepPointerTo(Edit(), to, 16.0f, [this] { Frame(); }); }
  void Down(const VECTOR2& at) {
    SendButton(Edit(), RoundedWindowPoint(Edit(), at), true, plat::headless::Button::Left);
    Frame();
  }
  void Up(const VECTOR2& at) {
    SendButton(Edit(), RoundedWindowPoint(Edit(), at), false, plat::headless::Button::Left);
    Frame();
  }
  void Drag(const VECTOR2& from, const VECTOR2& to) {
    MoveTo(from);
    Down(from);
    MoveTo(to);
    Up(to);
  }
  void ClickAt(const VECTOR2& at) { Drag(at, at); }

  // The sprites a save writes, in a fixed order.
  static std::vector<PLACED> Sprites() {
    std::vector<PLACED> found;
    MENU* menu = GlobalMap ? GlobalMap->GetMenu() : nullptr;
    for (SPRITE* s = GlobalSpriteCollector->FirstSprite(); s; s = GlobalSpriteCollector->NextSprite()) {
      if (s->IsLinked() || (s->flags & SF_HIDDEN) || (menu && menu->Find(s) >= 0)) continue;
      found.emplace_back(s->GetVid()->Number, s->GetX(), s->GetY(), s->GetZ(), s->GetDirection().GetValue(),
                         s->GetSide());
    }
    std::sort(found.begin(), found.end());
    return found;
  }
  static int CountOf(int type) {
    const std::vector<PLACED> all = Sprites();
    return int(std::count_if(all.begin(), all.end(), [type](const PLACED& p) { return std::get<0>(p) == type; }));
  }
  static std::vector<ENGINE*> Cars() {
    std::vector<ENGINE*> cars;
    for (SPRITE* s = GlobalSpriteCollector->FirstSprite(); s; s = GlobalSpriteCollector->NextSprite())
      if (ENGINE* car = ENGINE::AsEngine(s)) cars.push_back(car);
    return cars;
  }
  // The sprite deleted by the map's script, through its DeleteSprite.
  void DeleteByScript(SPRITE* sprite) {
    constexpr int kDeleteSprite = 84;
    Edit().GetScript().PushSprite(sprite->GetId(), "sprite");
    Edit().ExternFunction(Edit().GetScript(), kDeleteSprite);
  }
  // The text of the boxes shown since `from`.
  static std::string BoxesSince(size_t from) {
    std::string text;
    const auto& boxes = plat::headless::MessageBoxes();
    for (size_t i = from; i < boxes.size(); ++i) text += boxes[i].text + "\n";
    return text;
  }

  gwtest::ManualClock clock_{5000};
};

}  // namespace editortest
