#include "engine/map/group.h"

#include "engine/foundation/error_log.h"
#include "engine/foundation/stream.h"
#include "engine/map/map.h"
#include "engine/render/color.h"
#include "engine/render/graph.h"
#include "engine/world/sprite.h"
#include "engine/world/vid.h"

namespace {

// A member the map does not show: its type is hidden in the editor, or it is
// itself hidden (deleted, kept for undo). Its number would stand over nothing.
bool IsShown(const SPRITE* s) { return !s->IsNoSave() && !s->GetVid()->IsHidden(); }

// AddToNearest joins a group only this close to its centre.
constexpr float kNearestGroupDistance = 300.0f;

// The map's sprite-deletion notice and its release reach the ring of the
// running map through these entries.
[[maybe_unused]] const bool kGroupHooks = [] {
  MapWorld.GroupsForget = [](SPRITE* sprite) {
    if (GlobalMap) GlobalMap->GetGroups().OnSpriteDelete(sprite);
  };
  MapWorld.GroupsRemain = [] { return GlobalMap && GlobalMap->GetGroups().First() != nullptr; };
  return true;
}();

}  // namespace

GROUP::GROUP(GROUP* after, SPRITE* first) {
  if (after) {
    next_ = after->next_;
    after->next_ = this;
  }
  AddSprite(first);
}

GROUP::~GROUP() {
  if (isHead_) DeleteRing();
  if (next_ != this) Previous()->next_ = next_;
  next_ = this;
  Clear();
}

GROUP* GROUP::Create(GROUP* head, SPRITE* sprite) { return new GROUP(head, sprite); }

void GROUP::AddSprite(SPRITE* sprite) {
  // A member is held once: a second entry would outlive the sprite, since
  // its deletion takes one entry out.
  if (!sprite || Find(sprite) >= 0) return;
  const VECTOR2 at = sprite->GetCoor2();
  centre_ = Count() == 0 ? at : (centre_ + at) * 0.5f;
  Add(sprite);
}

float GROUP::DistanceTo(const SPRITE* sprite) const { return (sprite->GetCoor2() - centre_).ApproxLength(); }

GROUP* GROUP::Previous() const {
  GROUP* g = next_;
  while (g->next_ != this) g = g->next_;
  return g;
}

GROUP* GROUP::Head() const {
  const GROUP* g = this;
  do {
    if (g->isHead_) return const_cast<GROUP*>(g);
    g = g->next_;
  } while (g != this);
  return nullptr;
}

GROUP* GROUP::First() const { return next_ == this ? nullptr : next_; }

GROUP* GROUP::Next(const GROUP* g) const {
  if (!g || g->next_ == this) return nullptr;
  return g->next_;
}

int GROUP::CountGroups() const {
  int n = 0;
  for (GROUP* g = First(); g; g = Next(g)) ++n;
  return n;
}

void GROUP::AddToNearest(SPRITE* sprite) {
  if (!sprite) return;
  GROUP* nearest = nullptr;
  float best = 0.0f;
  for (GROUP* g = First(); g; g = Next(g)) {
    const float d = g->DistanceTo(sprite);
    if (!nearest || d < best) {
      nearest = g;
      best = d;
    }
  }
  if (nearest && best <= kNearestGroupDistance)
    nearest->AddSprite(sprite);
  else
    Create(this, sprite);
}

void GROUP::OnSpriteDelete(SPRITE* sprite) {
  GROUP* g = First();
  while (g) {
    GROUP* after = Next(g);
    if (g->Remove(sprite) == 0 && g->Count() == 0) delete g;
    g = after;
  }
}

void GROUP::DeleteRing() {
  while (GROUP* g = First()) delete g;
}

bool GROUP::SaveAll(STREAM& stream) const {
  bool ok = true;
  // Only members whose records the save writes: a member deleted and kept
  // for undo would name no sprite of the file.
  auto written = [](SPRITE* s) { return !GlobalMap || GlobalMap->WritesRecordOf(s); };
  for (GROUP* g = First(); g; g = Next(g)) {
    bool any = false;
    for (int i = 0; i < g->Count(); ++i)
      if (written((*g)[i])) {
        ok = stream.WriteInt32((*g)[i]->GetId()) && ok;
        any = true;
      }
    if (any) ok = stream.WriteInt32(kSpriteListEnd) && ok;
  }
  return stream.WriteInt32(kSpriteListEnd) && ok;
}

bool GROUP::LoadAll(STREAM& stream) {
  auto resolve = [](int32_t id) { return GlobalMap ? GlobalMap->GetSpriteById(id) : nullptr; };
  int32_t id = 0;
  while (stream.ReadInt32(id)) {
    if (id == kSpriteListEnd) return true;
    GROUP* g = Create(this, resolve(id));
    for (;;) {
      if (!stream.ReadInt32(id)) break;
      if (id == kSpriteListEnd) break;
      g->AddSprite(resolve(id));
    }
    if (id != kSpriteListEnd) break;
  }
  if (ErrorLog) ErrorLog->Error("GROUP", ERR_LOAD, "groups end before their last -1", 0);
  return false;
}

void GROUP::MoveUp() {
  GROUP* head = Head();
  if (isHead_ || !head || head->CountGroups() < 2) return;
  GROUP* p = Previous();
  GROUP* q = p->Previous();
  q->next_ = this;
  p->next_ = next_;
  next_ = p;
}

void GROUP::MoveDown() {
  GROUP* head = Head();
  if (isHead_ || !head || head->CountGroups() < 2) return;
  GROUP* n = next_;
  Previous()->next_ = n;
  next_ = n->next_;
  n->next_ = this;
}

void GROUP::DrawLinks() const {
  if (!GlobalGraph || !GlobalMap) return;
  const VECTOR2 centre = GlobalMap->MapToScreen(centre_);
  for (int i = 0; i < Count(); ++i) GlobalGraph->DrawLine(centre, (*this)[i]->GetScreenPosition(), COLOR_WHITE);
}

void GROUP::DrawNumber(int n) const {
  if (!GlobalGraph) return;
  for (int i = 0; i < Count(); ++i) {
    const SPRITE* s = (*this)[i];
    if (!IsShown(s)) continue;
    const VECTOR2 at = s->GetScreenPosition();
    GlobalGraph->PrintfXY(at.x, at.y, "%i", n);
  }
}

void GROUP::DrawNumbers() const {
  int n = 0;
  for (GROUP* g = First(); g; g = Next(g)) g->DrawNumber(n++);
}
