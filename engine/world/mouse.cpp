/*
 * Runs the mouse cursor, which is either a sprite drawn by the game or a set of system cursors,
 * and shows a text tip beside a resting pointer. One animation number selects the picture in both
 * cursor modes, and a mode switch has to release under the old mode, change the flag and load
 * under the new one. The cursor and its linked sprites are kept out of the spatial index except
 * while the base class changes their type. The tip's timing and text live outside MOUSETIPS, so
 * they outlast a single object until ResetMouseTipsState clears them.
 */
#include "engine/world/mouse.h"

#include "engine/data/game_constants.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/int_arith.h"
#include "engine/input/input.h"
#include "engine/render/graph.h"
#include "engine/world/action_arg.h"
#include "engine/world/menu.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/stext.h"
#include "engine/world/world_host.h"
#include "platform/win/cursor.h"
#include "platform/win/window.h"

namespace {

// The position in the table is the cursor index that scripts pass and the animation number the
// sprite keeps, so the order must not change.
constexpr const char* kCursorNames[MOUSE::kCursorCount] = {
    "arrow",          "noammo",          "move",          "clash",            "repair",
    "attack",         "farattack",       "select",        "nomove",           "cycle",
    "link",           "unlink",          "cantmove",      "patrol",           "delete",
    "capture",        "mine",            "unmine",        "small - arrow",    "small - noammo",
    "small - move",   "small - taran",   "small - repair", "small - attack",   "small - farattack",
    "small - select", "small - nomove",  "cycle",         "small - link",     "small - unlink",
    "small - cantmove", "small - patrol", "delete",       "small - capture",  "small - mine",
    "small - unmine"};

constexpr int kActSetCursor = '=';
constexpr int kActWarpPointer = '?';
constexpr int kActChangeVid = '>';
// The sprite's own animations; higher cursor indices are only table entries.
constexpr int kLastSpriteAnimation = ANI_COUNT - 1;
constexpr int kCursorSpriteType = 1;

// Changes the cursor's type outside the index (the cursor never stands in it).
void GiveType(SPRITE& s, VID* next) {
  if (s.vid == next) return;
  // Both types are told of the change with the sprite's side, so their records of sprites stay in
  // step with vid.
  s.vid->RemoveSprite(s.GetSide());
  next->AddSprite(s.GetSide());
  s.vid = next;
}

}  // namespace

const char* MOUSE::CursorName(int index) {
  return index >= 0 && index < kCursorCount ? kCursorNames[index] : nullptr;
}

// The cursor takes itself and its links out of the spatial index, then adds a reference on itself;
// the destructor takes that one back by lowering the count directly, as the object is already
// going.
MOUSE::MOUSE(VID* vid, const VECTOR3& coor, DIRECTION dir, SPRITE* link) : SPRITE(vid, coor, dir, link) {
  if (GetVid() != &EmptyVid) SetChainInIndex(false);
  AddRef();
}

MOUSE::~MOUSE() {
  if (ErrorLog) ErrorLog->Log("Mouse  release");
  ReleaseCursors();
  if (MouseCursorSprite == this) MouseCursorSprite = nullptr;
  // The reference the cursor holds on itself.
  --refCount;
}

// Walks from the cursor along its links; without a collector it does nothing.
void MOUSE::SetChainInIndex(bool inIndex) {
  SPRITE_COLLECTOR* index = GlobalSpriteCollector;
  if (!index) return;
  for (SPRITE* s = this; s; s = s->GetLink()) {
    if (inIndex)
      index->Insert(s);
    else
      index->Remove(s);
  }
}

void MOUSE::Draw() {
  if (!systemMode_ && loaded_) GetVid()->Draw(this);
}

void MOUSE::LoadCursors() {
  if (loaded_) return;
  // Set in sprite mode too, where loading means just hiding the system's pointer and letting Draw
  // work.
  loaded_ = 1;
  plat::SetCursor(nullptr);
  if (!systemMode_) return;
  for (int i = 0; i < kCursorCount; ++i) {
    if (cursors_[i]) plat::DestroyCursor(cursors_[i]);
    cursors_[i] = nullptr;
    if (const char* name = CursorName(i)) {
      // Index 0 gives "cursores\arrow.ani". A file that cannot be loaded is replaced by the
      // standard arrow below, so the index still shows a pointer.
      STRING path = STRING("cursores\\") + name + ".ani";
      cursors_[i] = plat::LoadCursorFromFile(path.c_str());
    }
    if (!cursors_[i]) cursors_[i] = plat::LoadCursor(nullptr, IDC_ARROW);
  }
  plat::SetCursor(GetCursorHandle(GetAnimation()));
}

// Looks at systemMode_ to know whether there are handles to free, so it must run before the mode
// changes. The current cursor is unset first, because a cursor in use must not be destroyed.
void MOUSE::ReleaseCursors() {
  if (!loaded_) return;
  loaded_ = 0;
  if (!systemMode_) return;
  plat::SetCursor(nullptr);
  for (HCURSOR& c : cursors_) {
    if (c) plat::DestroyCursor(c);
    c = nullptr;
  }
}

void MOUSE::UseSystemCursor() {
  if (systemMode_) return;
  ReleaseCursors();
  // With the empty type the sprite has no picture of its own while the system draws the pointer.
  GiveType(*this, &EmptyVid);
  systemMode_ = 1;
  LoadCursors();
}

void MOUSE::UseSpriteCursor() {
  if (!systemMode_) return;
  ReleaseCursors();
  GiveType(*this, GlobalWorld ? GlobalWorld->GetVid(kCursorSpriteType) : &EmptyVid);
  // Restarts the current animation in the new type's frames.
  const int current = GetAnimation() <= kLastSpriteAnimation ? GetAnimation() : ANI_STAND;
  // Going through another animation makes the second call a real change: 3 goes by 0 back to 3,
  // and 0 goes by 1.
  ChangeAnimation(current == 0 ? 1 : 0);
  ChangeAnimation(current);
  systemMode_ = 0;
  LoadCursors();
}

void MOUSE::SetCursorIndex(int index) {
  // A script may name any number: only the table's indices are cursors.
  if (index < 0 || index >= kCursorCount) return;
  if (systemMode_ && index != GetAnimation() && loaded_) {
    plat::SetCursor(cursors_[index]);
    // An index without a sprite animation is stored directly, bypassing ChangeAnimation.
    // GetAnimation then still names the shown cursor for the next comparison and for LoadCursors.
    if (index > kLastSpriteAnimation) {
      animation = index;
      return;
    }
  }
  ChangeAnimation(index);
}

void MOUSE::SetDirection(DIRECTION d) {
  SPRITE::SetDirection(d);
  if (HasLinkVidChild()) GetLink()->SetDirection(d);
}

int MOUSE::Action(int code, int var1, int var2, int var3) {
  switch (code) {
    case kActSetCursor:
      SetCursorIndex(var1);
      return 0;
    case kActWarpPointer: {
      RECT r{};
      // The arguments count from the window's outer corner. The sum is made in 64 bits and
      // clamped: left 100 plus 2147483647 gives 2147483647 instead of overflowing.
      if (GlobalGraph && plat::GetWindowRect(GlobalGraph->GetWindow(), &r))
        plat::SetCursorPos(ClampToInt32(int64_t(r.left) + var1), ClampToInt32(int64_t(r.top) + var2));
      return 0;
    }
    case kActChangeVid: {
      if (!GlobalWorld || !GlobalWorld->IsVidLoaded(var1) || GetVid()->Number == var1) return 0;
      // The base class gets the chain as if it were ordinary sprites in the index. The second call
      // walks the links afresh, so it takes out the chain as it stands after the change.
      SetChainInIndex(true);
      const int result = SPRITE::Action(code, var1, var2, var3);
      SetChainInIndex(false);
      return result;
    }
    default:
      return SPRITE::Action(code, var1, var2, var3);
  }
}

bool MouseUsesSystemCursor() {
  // The cast gives null both without a cursor and for a cursor sprite that is no MOUSE; either
  // counts as not using the system cursor.
  const MOUSE* mouse = dynamic_cast<const MOUSE*>(MouseCursorSprite);
  return mouse && mouse->IsSystemCursor();
}

bool IsCursorChainInLayers() {
  return MouseCursorSprite && !MouseUsesSystemCursor() && !MouseCursorSprite->GetVid()->IsAlwaysTop();
}

// ---- MOUSETIPS ----

namespace {

constexpr int kTipTextType = 15;
constexpr uint32_t kTipRefreshMs = 500;
constexpr float kTipOffsetX = 20.0f;
// Tips stand high above the ground so that they draw over everything; the
// y is raised by the same height, so y - z lies 8 units below the pointer.
constexpr float kTipZ = 4000.0f;
constexpr float kTipOffsetY = 8.0f;
constexpr float kTipEdgeShift = 10.0f;
constexpr int kCodeLeftDown = 56;
constexpr int kCodeKeyHeld = 72;
constexpr uint32_t kMapFlagTips = 1u << 21;

// lastMove is the time from which rest is counted, and text is what the current tip was made with.
struct TIP_STATE {
  VECTOR2 lastMouse;
  uint32_t lastMove = 0;
  STRING text;
};
TIP_STATE& TipState() {
  static TIP_STATE state;
  return state;
}

}  // namespace

void ResetMouseTipsState() { TipState() = TIP_STATE(); }

MOUSETIPS::~MOUSETIPS() { DeleteTip(); }

// The tips hold a reference on the tip sprite, so that its deletion from
// elsewhere tells the map, and through it the tips, before it is freed.
void MOUSETIPS::DeleteTip() {
  SPRITE* tip = tip_;
  // Cleared before Release and Delete, so that an OnSpriteDelete call arriving during the deletion
  // finds no match and does not release a second time.
  tip_ = nullptr;
  if (!tip) return;
  tip->Release();
  tip->Delete();
}

void MOUSETIPS::OnSpriteDelete(SPRITE* s) {
  if (!s || s != tip_) return;
  tip_ = nullptr;
  // Gives back just the reference; the deletion is already under way elsewhere.
  s->Release();
}

void MOUSETIPS::Update(INPUT* input) {
  if (!input || !GlobalWorld) return;
  TIP_STATE& st = TipState();
  const uint32_t now = GlobalWorld->FrameRealTime();
  const VECTOR2 mouse = input->GetMousePos();
  if (mouse.x != st.lastMouse.x || mouse.y != st.lastMouse.y) {
    st.lastMouse = mouse;
    st.lastMove = now;
  }
  // Unsigned subtraction stays right when the clock wraps: now 5 and lastMove 4294967290 give 11.
  const uint32_t rest = now - st.lastMove;
  const uint32_t delay = uint32_t(GameConstants.mouseTipDelay);
  MENU* menu = GlobalWorld->GetMenu();
  if (rest <= delay || input->Get(kCodeLeftDown) || input->Get(kCodeKeyHeld) || (menu && menu->IsActive()) ||
      !(GlobalWorld->GetMapFlags() & kMapFlagTips)) {
    DeleteTip();
    return;
  }
  if (tip_) {
    if (rest > delay + kTipRefreshMs) {
      // Moves the start of the rest forward, so the text is compared about twice a second. With a
      // delay of 1000, a rest of 1501 becomes 1001, still above the delay, so the tip stays. If
      // the text differs, the tip is deleted and a later call makes it again.
      st.lastMove += kTipRefreshMs;
      if (GlobalWorld->GetLocalPlayerUnits() != st.text) DeleteTip();
    }
    return;
  }
  VID* type = GlobalWorld->GetVid(kTipTextType);
  st.text = GlobalWorld->GetLocalPlayerUnits();
  if (type == &EmptyVid || st.text.IsEmpty()) return;
  float x = mouse.x + kTipOffsetX;
  // For a pointer at y 300 this is 4308, which shows at 4308 - 4000 = 308.
  float y = mouse.y + kTipZ + kTipOffsetY;
  tip_ = GlobalWorld->CreateSprite(type, VECTOR3(x, y, kTipZ), DIRECTION(0), nullptr);
  if (!tip_) return;
  // Paired with the Release in DeleteTip or OnSpriteDelete.
  tip_->AddRef();
  STRING text = st.text;
  ACTION_ARG arg(&text);
  tip_->Action(STEXT::ACT_SET_SOURCE, arg.Handle(), 0, 0);
  // The text can be measured just after the sprite exists, so it is created first and placed
  // afterwards; a sprite that is no STEXT counts as size zero.
  VECTOR2 size;
  if (const STEXT* t = dynamic_cast<const STEXT*>(tip_)) size = t->GetTextSize();
  if (GlobalGraph) {
    const float right = GlobalGraph->GetViewportRight();
    // With the right edge at 1024, x 1000 and a width of 100, the tip moves to 924 and 10 further
    // down.
    if (x + size.x >= right) {
      x = right - size.x;
      y += kTipEdgeShift;
    }
    const float half = type->SizeXYZ.y / 2.0f;
    // Starts again from the pointer's y, so a shift made for the right edge is dropped.
    if (y - kTipZ + half <= GlobalGraph->GetViewportTop()) y = mouse.y + kTipZ + kTipEdgeShift + half;
  }
  // The edges were tested in screen coordinates; the view origin is added last to give the map
  // position.
  const VECTOR2 origin = *GlobalWorld->GetViewOrigin();
  tip_->SetCoor(VECTOR3(x + origin.x, y + origin.y, kTipZ));
}
