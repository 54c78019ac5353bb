// Laying a rail piece into the rail graph, and its destruction and repair.
#include "engine/units/rail.h"

#include "engine/world/act.h"

namespace {

// The end offsets of a piece by its picture (direction index mod 12), in
// quarters of the type's size: end 1 at (A, B), end 2 at (C, D).
constexpr int kEnd1X[12] = {0, 1, 1, -1, 1, -1, 1, -1, 1, 1, -1, -1};
constexpr int kEnd1Y[12] = {-1, 0, -1, -1, -1, -1, 1, 1, 1, -1, -1, 1};
constexpr int kEnd2X[12] = {0, -1, -1, 1, 0, 0, 0, 0, -1, -1, 1, 1};
constexpr int kEnd2Y[12] = {1, 0, 1, 1, 1, 1, -1, -1, 0, 0, 0, 0};

// Pictures come in sets of 12: flat, then sloped up toward end 1, then
// toward end 2; a fourth set lies flat. Pictures past the fourth set lie
// flat too.
constexpr int kPictureSets = 4;
constexpr int kRisesAtEnd1[kPictureSets] = {0, 1, 0, 0};
constexpr int kRisesAtEnd2[kPictureSets] = {0, 0, 1, 0};

}  // namespace

RAIL::RAIL(VID* vid, VECTOR3 coor, DIRECTION dir, SPRITE* parent) : TERRAIN(vid, coor, dir, parent) {
  Lay(dir.GetValue());
}

RAIL::~RAIL() {
  UNLAID unlaid;
  ReleaseDots(unlaid);
  RemoveUnlaid(unlaid);
}

void RAIL::ReleaseDots(UNLAID& unlaid) {
  HoldDotsHidden(false);
  CountLayers(-1, 0, &unlaid);
  facing1_ = facing2_ = 0;
  if (dot1) dot1->Release();
  if (dot2) dot2->Release();
  dot1 = dot2 = nullptr;
}

void RAIL::RemoveUnlaid(const UNLAID& unlaid) {
  // A link goes with the last piece that lays it, even where other pieces
  // still hold both its dots (a junction): the file would not make it again,
  // and a car left on it would name a place that is not in the map.
  for (int i = 0; i < unlaid.count; ++i) {
    R_DOT* a = RailMap.DotFromHandle(unlaid.links[i].first);
    R_DOT* b = RailMap.DotFromHandle(unlaid.links[i].second);
    const int k = a && b ? a->FindLink(b) : -1;
    if (k >= 0 && a->links[k].layers == 0) a->Unlink(b);
  }
}

void RAIL::HoldDotsHidden(bool hidden) {
  if (hidden == dotsHidden_) return;
  for (R_DOT* d : {dot1, dot2})
    if (d) d->hidden_holds += hidden ? 1 : -1;
  CountLayers(0, hidden ? 1 : -1);
  dotsHidden_ = hidden;
}

void RAIL::CountLayers(int delta, int hiddenDelta, UNLAID* unlaid) {
  auto count = [&](R_DOT* a, R_DOT* b) {
    const int k = a && b ? a->FindLink(b) : -1;
    if (k < 0) return;
    R_LINK& there = a->links[k];
    R_LINK& back = b->links[there.reverse];
    const bool wasLaid = there.layers > 0;
    for (R_LINK* l : {&there, &back}) {
      l->layers += delta;
      l->hidden_layers += hiddenDelta;
    }
    if (unlaid && wasLaid && there.layers <= 0 && unlaid->count < 3)
      unlaid->links[unlaid->count++] = {a->GetHandle(), b->GetHandle()};
  };
  count(dot1, dot2);
  count(dot1, RailMap.DotFromHandle(facing1_));
  count(dot2, RailMap.DotFromHandle(facing2_));
}

bool RAIL::HasReplacement() const { return vid->DestroyKind != 0; }

void RAIL::ChangeIntoReplacement() {
  // The piece keeps its picture: the replacement is the same piece whole or
  // broken.
  TERRAIN::Action(ACT_CHANGE_VID, vid->DestroyVid, ANI_STAND, GetDirection().GetValue());
  SetHp(GetMaxHp());
}

void RAIL::Lay(int direction) {
  SetDirection(DIRECTION(direction & 255));
  // The links the piece laid before go only once it is laid again: a link
  // it lays again (its own between dots that other pieces hold) stays, with
  // the cars on it.
  UNLAID unlaid;
  ReleaseDots(unlaid);
  R_DOT *facing1 = nullptr, *facing2 = nullptr;
  LayInto(RailMap, *vid, coor, GetDirectionIndex(), dot1, dot2, &facing1, &facing2);
  facing1_ = facing1 ? facing1->GetHandle() : 0;
  facing2_ = facing2 ? facing2->GetHandle() : 0;
  CountLayers(1, 0);
  HoldDotsHidden((flags & SF_HIDDEN) != 0);
  RemoveUnlaid(unlaid);
}

void RAIL::LayInto(R_MAP& graph, const VID& t, const VECTOR3& c, int directionIndex, R_DOT*& dot1, R_DOT*& dot2,
                   R_DOT** facing1, R_DOT** facing2) {
  const int i = directionIndex;
  int piece = i % 12;
  int set = i / 12;
  // Each type's own height: pieces of another height lay their ends at
  // their own heights.
  float h = t.SizeXYZ.z;
  float rise1 = set >= 0 && set < kPictureSets ? float(kRisesAtEnd1[set]) * h : 0.0f;
  float rise2 = set >= 0 && set < kPictureSets ? float(kRisesAtEnd2[set]) * h : 0.0f;
  float sx = t.SizeXYZ.x, sy = t.SizeXYZ.y, zo = t.HeightOffset;
  float ax = float(kEnd1X[piece]), ay = float(kEnd1Y[piece]);
  float bx = float(kEnd2X[piece]), by = float(kEnd2Y[piece]);
  dot1 = graph.CreateDot(c.x + ax * sx / 4.0f, c.y + ay * sy / 4.0f, c.z + rise1 + zo);
  dot2 = graph.CreateDot(c.x + bx * sx / 4.0f, c.y + by * sy / 4.0f, c.z + rise2 + zo);
  // Each end joins the facing end of a piece laid one size from this one.
  auto linkAt = [&graph](R_DOT* dot, float px, float py, float pz, R_DOT** facing) {
    R_DOT* other = graph.FindDot(TruncToInt(px), TruncToInt(py), TruncToInt(pz));
    if (other) dot->Link(other);
    if (facing) *facing = other;
  };
  linkAt(dot1, c.x + ax * sx * 3.0f / 4.0f, c.y + ay * sy * 3.0f / 4.0f, float(dot1->z), facing1);
  linkAt(dot2, c.x + bx * sx * 3.0f / 4.0f, c.y + by * sy * 3.0f / 4.0f, float(dot2->z), facing2);
  dot2->Link(dot1);
  if (t.DestroyKind != 0 && t.DestroyVid < t.Number) dot1->marked = dot2->marked = 1;
}

int RAIL::Action(int code, int var1, int var2, int var3) {
  switch (code) {
    case ACT_LAY_RAIL:
      Lay(var1);
      return 0;
    case ACT_DAMAGE:
      TERRAIN::Action(code, var1, var2, var3);
      if (IsDying() && vid->DestroyKind == VID::DESTROY_CHANGE_VID) {
        if (vid->DestroyVid > vid->Number && dot1 && dot2) dot1->marked = dot2->marked = 1;
        ChangeIntoReplacement();
      }
      return 0;
    case ACT_HIDE:
    case ACT_SHOW: {
      const int result = TERRAIN::Action(code, var1, var2, var3);
      HoldDotsHidden((flags & SF_HIDDEN) != 0);
      return result;
    }
    default:
      return TERRAIN::Action(code, var1, var2, var3);
  }
}

void RAIL::OnTrainPass(R_DOT* dot) {
  if (!dot || (dot != dot1 && dot != dot2)) return;
  if (HasReplacement() && vid->DestroyVid < vid->Number) ChangeIntoReplacement();
}
