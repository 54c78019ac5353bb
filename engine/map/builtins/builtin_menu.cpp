// Built-ins on the map's menu screen: its current item and click flags, the
// items found by type and direction, menu files and menu sprites made by the
// script.
#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "engine/foundation/edition.h"
#include "engine/foundation/script_work.h"
#include "engine/map/builtins/builtin_table.h"
#include "engine/map/builtins/script_bounds.h"
#include "engine/map/map.h"
#include "engine/world/menu.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/vid.h"

namespace menu_builtins {

// A direction value that every item matches.
constexpr int kAnyDirection = 999999;
// A direction value of 999000 + d matches the items whose direction byte is d.
constexpr int kDirectionByteBase = 999000;
// The weight of the smaller axis in the octagonal distance.
constexpr float kMinorAxisWeight = 0.398f;

bool MatchesDirection(const SPRITE& item, int value) {
  return value == kAnyDirection || item.GetDirectionIndex() == value ||
         item.GetDirection().GetValue() + kDirectionByteBase == value;
}

// The items of the type that pass the direction test, in menu order, by id:
// acting on one item may delete others.
std::vector<int32_t> MatchingItems(MAP& map, VID* vid, int direction) {
  std::vector<int32_t> items;
  MENU* menu = map.GetMenu();
  if (!menu) return items;
  script_work::Looked(menu->Count());
  for (int i = 0; i < menu->Count(); ++i) {
    SPRITE* item = (*menu)[i];
    if (item && item->GetVid() == vid && MatchesDirection(*item, direction)) items.push_back(item->GetId());
  }
  return items;
}

SPRITE* CurrentItem(MAP& map) {
  MENU* menu = map.GetMenu();
  return menu ? menu->GetCurrentItem() : nullptr;
}

// Only the later edition names the result.
void MenuSpriteUnderCursor(MAP& map) {
  map.PushSprite(CurrentItem(map), IsLaterEdition() ? "return MenuSpriteUnderCursor()" : "");
}

float OctagonalDistance(const VECTOR2& a, const VECTOR2& b) {
  const float dx = std::fabs(a.x - b.x);
  const float dy = std::fabs(a.y - b.y);
  return std::max(dx, dy) + kMinorAxisWeight * std::min(dx, dy);
}

void MenuFind(MAP& map) {
  const float y = float(map.PopInt());
  const float x = float(map.PopInt());
  const int direction = map.PopInt();
  VID* vid = map.PopVid("for MenuFind");
  SPRITE* best = nullptr;
  if (vid != &EmptyVid && vid->GetSpriteCount() != 0) {
    float bestDistance = 0.0f;
    const std::vector<int32_t> items = MatchingItems(map, vid, direction);
    // Each item that matches is looked at again, found by its id.
    script_work::Looked(int64_t(items.size()));
    for (int32_t id : items) {
      SPRITE* item = SpriteFromId(id);
      const float d = OctagonalDistance(item->GetScreenPosition(), VECTOR2(x, y));
      // An equal distance keeps the earlier item.
      if (!best || d < bestDistance) {
        best = item;
        bestDistance = d;
      }
    }
  }
  map.PushSprite(best, "return MenuFind");
}

void MenuLoad(MAP& map) {
  STRING name;
  MENU* menu = map.GetMenu();
  if (!PopScriptFile(map, "MenuLoad", &name) || !menu) return;
  // Its size is asked, then it is opened and read.
  script_work::FileCalls(1);
  script_work::FileRead(FileLength(name));
  menu->LoadFromFile(name);
}

// Every sprite keeps its first entry in the list; its later entries go (and
// give their references back), in one pass over the list.
void RemoveDuplicates(SPRITE_LIST& list) {
  // Each item is looked at and put in the set of those seen.
  script_work::Looked(int64_t(list.Count()) * 4);
  std::unordered_set<SPRITE*> seen;
  std::vector<SPRITE*> later;
  int kept = 0;
  for (int i = 0; i < list.Count(); ++i) {
    SPRITE* s = list[i];
    if (s && !seen.insert(s).second)
      later.push_back(s);
    else
      list[kept++] = s;
  }
  list.SetCount(kept);
  for (SPRITE* s : later) s->Release();
}

void MenuDelete(MAP& map) {
  STRING& name = BuiltinState().text;
  name = map.PopString();
  MENU* menu = map.GetMenu();
  if (!menu) return;
  if (name.IsEmpty())
    RemoveDuplicates(*menu);
  else if (IsScriptFileAllowed(name, "MenuDelete")) {
    script_work::FileCalls(1);
    script_work::FileRead(FileLength(name));
    menu->DeleteFromFile(name);
  }
}

void MenuSelectedVid(MAP& map) {
  MENU* menu = map.GetMenu();
  map.PushInt(menu ? menu->GetSelectedVidNumber() : 0);
}

void MenuSelectedDir(MAP& map) {
  MENU* menu = map.GetMenu();
  map.PushInt(menu ? menu->GetSelectedDirection() : 0);
}

void MenuAction(MAP& map) {
  const int v3 = map.PopInt();
  const int v2 = map.PopInt();
  const int v1 = map.PopInt();
  const int code = map.PopInt();
  const int direction = map.PopInt();
  VID* vid = map.PopVid("for MenuAction");
  if (vid == &EmptyVid) return;
  DEFERRED_DELETION deferred;
  for (int32_t id : MatchingItems(map, vid, direction)) {
    SPRITE* item = SpriteFromId(id);
    if (!item) continue;  // deleted by an earlier item's action
    if (code >= kAnimationActions)
      item->Action(code, v1, v2, v3);
    else if (code >= 0)  // a negative animation names none
      item->ChangeAnimation(code);
  }
}

void MenuCreate(MAP& map) {
  const int z = map.PopInt();
  const int y = map.PopInt();
  const int x = map.PopInt();
  const int index = map.PopInt();
  VID* vid = map.PopVid("for MenuCreate");
  SPRITE* s = nullptr;
  if (vid != &EmptyVid) {
    // A type without directions counts as one direction.
    const int64_t directions = vid->NoDir != 0 ? vid->NoDir : 1;
    const int direction = int((int64_t(index) * 256 / directions) & 255);
    const VECTOR3 at(float(x), float(int64_t(y) + z), float(z));
    if (ScriptSprites().MayMake("MenuCreate")) {
      s = map.CreateSprite(vid, at, DIRECTION(direction), nullptr);
      ScriptSprites().Made(s);
    }
  }
  map.PushSprite(s, "return MenuCreate");
}

void MenuClick(MAP& map, bool flag, const char* name) { map.PushSprite(flag ? CurrentItem(map) : nullptr, name); }

void MenuLClick(MAP& map) {
  MENU* menu = map.GetMenu();
  MenuClick(map, menu && menu->IsActive(), "return MenuLClick");
}

void MenuRClick(MAP& map) {
  MENU* menu = map.GetMenu();
  MenuClick(map, menu && menu->IsFlag2(), "return MenuRClick");
}

void MenuFindNamed(MAP& map) {
  const STRING name = map.PopString();
  MENU* menu = map.GetMenu();
  if (menu) script_work::Looked(menu->Count());
  map.PushSprite(menu ? menu->FindNamed(name) : nullptr, "return MenuFindNamed");
}

}  // namespace menu_builtins

extern const BUILTIN_ROW kMenuBuiltins[] = {
    {99, "MenuSpriteUnderCursor", "", BR_SPRITE, "", menu_builtins::MenuSpriteUnderCursor, BE_FIRST},
    {99, "MenuSpriteUnderCursor", "", BR_SPRITE, "return MenuSpriteUnderCursor()",
     menu_builtins::MenuSpriteUnderCursor, BE_LATER},
    {100, "MenuFind", "viii", BR_SPRITE, "return MenuFind", menu_builtins::MenuFind},
    {101, "MenuLoad", "s", BR_NONE, nullptr, menu_builtins::MenuLoad},
    {102, "MenuDelete", "s", BR_NONE, nullptr, menu_builtins::MenuDelete},
    {103, "MenuSelectedVid", "", BR_INT, nullptr, menu_builtins::MenuSelectedVid},
    {104, "MenuSelectedDir", "", BR_INT, nullptr, menu_builtins::MenuSelectedDir},
    {105, "MenuAction", "viiiii", BR_NONE, nullptr, menu_builtins::MenuAction},
    {106, "MenuCreate", "viiii", BR_SPRITE, "return MenuCreate", menu_builtins::MenuCreate},
    {107, "MenuLClick", "", BR_SPRITE, "return MenuLClick", menu_builtins::MenuLClick},
    {108, "MenuRClick", "", BR_SPRITE, "return MenuRClick", menu_builtins::MenuRClick},
    {109, "MenuFindNamed", "s", BR_SPRITE, "return MenuFindNamed", menu_builtins::MenuFindNamed},
    {}};
