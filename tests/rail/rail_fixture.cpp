#include "tests/rail/rail_fixture.h"

#include <algorithm>

namespace railtest {

FakeCar::FakeCar(FakeTrain& t, VECTOR3 at) : train(t), sprite(new SPRITE(at, DIRECTION(0))) {}

bool FakeCar::IsInTrain(const SPRITE* s) const {
  return std::any_of(train.cars.begin(), train.cars.end(), [&](const auto& c) { return c->sprite.get() == s; });
}
bool FakeCar::IsSameTrain(const RAIL_CAR* other) const {
  return std::any_of(train.cars.begin(), train.cars.end(), [&](const auto& c) { return c.get() == other; });
}
bool FakeCar::IsHead() const { return train.cars.front().get() == this; }
bool FakeCar::IsLast() const { return train.cars.back().get() == this; }
int FakeCar::GetSide() const { return train.side; }
float FakeCar::GetSpeed() const { return train.speed; }
SPRITE* FakeCar::GetGoal() const { return train.goal; }
R_DOT* FakeCar::GetGoalDot() const { return train.goalDot; }
int FakeCar::GetCommand() const { return train.command; }
float FakeCar::GetTrainLength() const { return train.length; }
float FakeCar::GetAttackRange() const { return train.attackRange; }
RAIL_PATH* FakeCar::GetPath() { return &train.path; }

bool FakeCar::PathReachesTail(const R_DOT* dot) const {
  if (!train.tailDot) return false;
  for (const R_DOT* d : WalkPath(dot, train.path))
    if (d == train.tailDot) return true;
  return false;
}

FakeTrain::FakeTrain(int n) {
  for (int i = 0; i < n; ++i) cars.push_back(std::make_unique<FakeCar>(*this, VECTOR3(0, 0, 0)));
}

FakeTrain::~FakeTrain() {
  for (auto& c : cars) {
    for (R_DOT* d : {c->head.dot, c->tail.dot})
      if (d && RailMap.DotFromHandle(d->GetHandle()) == d && d->occupant == c.get()) d->occupant = nullptr;
  }
}

void FakeTrain::Place(int i, R_DOT* dot, R_DOT* ahead, R_DOT* behind) {
  FakeCar& c = *cars[i];
  c.head.Set(dot, 0, std::max(0, dot->FindLink(ahead)));
  c.tail.Set(dot, 0, std::max(0, dot->FindLink(behind)));
  if (!ahead) c.head.dot = nullptr;
  if (!behind) c.tail.dot = nullptr;
  dot->occupant = &c;
  c.sprite->coor = VECTOR3(float(dot->x), float(dot->y), float(dot->z));
}

std::vector<const R_DOT*> WalkPath(const R_DOT* from, const RAIL_PATH& path) {
  std::vector<const R_DOT*> dots{from};
  for (int i = 0; i < path.length && from; ++i) {
    int l = path.steps[i];
    if (l >= from->link_count) break;
    from = from->links[l].to;
    dots.push_back(from);
  }
  return dots;
}

std::vector<R_DOT*> RailGraphTest::Track(int x, int y, int dx, int dy, int count) {
  std::vector<R_DOT*> dots;
  for (int i = 0; i < count; ++i) {
    dots.push_back(Dot(x + dx * i, y + dy * i));
    if (i > 0) Join(dots[i - 1], dots[i]);
  }
  return dots;
}

}  // namespace railtest
