#include "engine/map/message.h"

#include <algorithm>

#include "engine/data/game_constants.h"
#include "engine/foundation/game_clock.h"
#include "engine/map/map.h"
#include "engine/render/graph.h"
#include "engine/world/action_arg.h"
#include "engine/world/menu.h"
#include "engine/world/sprite.h"
#include "engine/world/stext.h"
#include "engine/world/vid.h"

namespace {

// The rows' sprites stand this high and this much further down the map, so
// that they land on their rows on screen whatever the ground.
constexpr float kLift = 2000.0f;
// An icon sits this far left of the text column.
constexpr float kIconInset = 10.0f;
// A row's map point that names no place.
constexpr float kNoPoint = -999999.0f;

float ViewTop() { return GlobalGraph ? GlobalGraph->GetViewportTop() : 0.0f; }

SPRITE* MakeRowSprite(int vidNumber, float x, float y) {
  if (!GlobalMap) return nullptr;
  return GlobalMap->CreateSprite(GlobalMap->GetVid(vidNumber), VECTOR3(x, y, kLift), DIRECTION(0), nullptr);
}

// Hands a line to the text sprite of its row through the text sprite's
// action 120, which copies the text it is lent.
void SetSpriteText(SPRITE* text, const STRING& line) {
  STRING lent = line;
  ACTION_ARG arg(&lent);
  text->Action(STEXT::ACT_SET_SOURCE, arg.Handle(), 0, 0);
}

void DeleteSprite(SPRITE*& sprite) {
  SPRITE* gone = sprite;
  sprite = nullptr;
  if (gone) gone->Delete();
}

void MoveRow(SPRITE* sprite, float dy) { sprite->SetY(sprite->GetY() + dy); }

}  // namespace

MESSAGE::MESSAGE(int fontVid, int iconVid, float x, float y, int lineCount, uint32_t lineTime)
    : lineCount_(std::clamp(lineCount, 1, kMaxLines)),
      lineTime_(lineTime),
      fontVid_(fontVid),
      iconVid_(iconVid),
      x_(x),
      y_(y) {}

MESSAGE::~MESSAGE() { DeleteSprites(); }

int MESSAGE::LineHeight() const {
  return (GlobalMap ? GlobalMap->GetVid(fontVid_)->FrameHeight : 0) + 1;
}

float MESSAGE::BottomRowY(float below) const {
  return ViewTop() + below + y_ + float((lineCount_ - 1) * LineHeight()) + kLift;
}

void MESSAGE::AddLine(const STRING& text, float px, float py) {
  if (!text.Length()) return;
  lastShift_ = uint32_t(GameClock);
  const int bottom = lineCount_ - 1;
  if (texts_[bottom]) ShiftLines();
  if (!texts_[bottom]) texts_[bottom] = MakeRowSprite(fontVid_, x_, BottomRowY(0.0f));
  if (texts_[bottom]) {
    SetSpriteText(texts_[bottom], text);
    lineTexts_[bottom] = text;
  }
  pointX_[bottom] = px;
  pointY_[bottom] = py;
  // An icon left without its text (no font type) gives way to the new one.
  DeleteSprite(icons_[bottom]);
  if (px != -1.0f || py != -1.0f)
    icons_[bottom] = MakeRowSprite(iconVid_, x_ - kIconInset, BottomRowY(float(LineHeight() / 2)));
}

void MESSAGE::AddText(const STRING& text, float px, float py) {
  queue_.push_back({text, px, py, uint32_t(GameConstants.messageTime)});
}

void MESSAGE::ShiftLines() {
  DeleteSprite(texts_[0]);
  DeleteSprite(icons_[0]);
  lineTexts_[0] = STRING();
  const float dy = float(direction_ * LineHeight());
  for (int i = 1; i < lineCount_; ++i) {
    if (!icons_[i]) continue;
    MoveRow(icons_[i], dy);
    icons_[i - 1] = icons_[i];
    icons_[i] = nullptr;
    pointX_[i - 1] = pointX_[i];
    pointY_[i - 1] = pointY_[i];
  }
  for (int i = 1; i < lineCount_; ++i) {
    if (!texts_[i]) continue;
    MoveRow(texts_[i], dy);
    texts_[i - 1] = texts_[i];
    texts_[i] = nullptr;
    lineTexts_[i - 1] = lineTexts_[i];
    lineTexts_[i] = STRING();
  }
}

void MESSAGE::Tact() {
  // While the game time stands still nothing elapses, so queued lines wait.
  const uint32_t elapsed = uint32_t(GameClock - PreviousGameClock);
  for (size_t i = 0; i < queue_.size();) {
    if (elapsed >= queue_[i].delay) {
      const MESSAGE_STACK line = queue_[i];
      queue_.erase(queue_.begin() + std::ptrdiff_t(i));
      AddLine(line.text, line.x, line.y);
    } else {
      queue_[i].delay -= elapsed;
      ++i;
    }
  }
  if (uint32_t(GameClock) - lastShift_ > lineTime_) {
    ShiftLines();
    lastShift_ = uint32_t(GameClock);
  }
  LookAtSelectedLine();
}

// A click on a row's icon in the menu screen pans the view to the row's point.
void MESSAGE::LookAtSelectedLine() {
  MENU* menu = GlobalMap ? GlobalMap->GetMenu() : nullptr;
  if (!menu || !(menu->GetFlags() & MENU::MENU_LEFT_CLICK)) return;
  SPRITE* item = menu->GetCurrentItem();
  if (!item || menu->GetSelectedVidNumber() != iconVid_) return;
  const int row = TruncToInt(item->GetDrawOrder() - ViewTop()) / LineHeight();
  if (row < 0 || row >= lineCount_) return;
  if (pointX_[row] == kNoPoint && pointY_[row] == kNoPoint) return;
  GlobalMap->LookAt(VECTOR2(pointX_[row], pointY_[row]), MAP::LOOK_AT_PAN);
}

void MESSAGE::OnSpriteDelete(SPRITE* sprite) {
  for (int i = 0; i < kMaxLines; ++i) {
    if (icons_[i] == sprite) icons_[i] = nullptr;
    if (texts_[i] == sprite) {
      texts_[i] = nullptr;
      lineTexts_[i] = STRING();
    }
  }
}

void MESSAGE::DeleteSprites() {
  for (int i = 0; i < kMaxLines; ++i) {
    DeleteSprite(icons_[i]);
    DeleteSprite(texts_[i]);
    lineTexts_[i] = STRING();
  }
}
