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
  // Walking from a null dot yields one null entry, which would match an unset tailDot without this
  // check.
  if (!train.tailDot) return false;
  for (const R_DOT* d : WalkPath(dot, train.path))
    if (d == train.tailDot) return true;
  return false;
}

FakeTrain::FakeTrain(int n) {
  // Cars hold a reference to this train, so it must stay at one address while they live.
  for (int i = 0; i < n; ++i) cars.push_back(std::make_unique<FakeCar>(*this, VECTOR3(0, 0, 0)));
}

FakeTrain::~FakeTrain() {
  for (auto& c : cars) {
    // The occupant is cleared only if it still names this car, since a later Place may have given
    // the dot to another.
    for (R_DOT* d : {c->head.dot, c->tail.dot})
      if (d && RailMap.DotFromHandle(d->GetHandle()) == d && d->occupant == c.get()) d->occupant = nullptr;
  }
}

void FakeTrain::Place(int i, R_DOT* dot, R_DOT* ahead, R_DOT* behind) {
  FakeCar& c = *cars[i];
  // FindLink gives -1 for a dot that is not linked; the clamp turns that into link 0.
  c.head.Set(dot, 0, std::max(0, dot->FindLink(ahead)));
  c.tail.Set(dot, 0, std::max(0, dot->FindLink(behind)));
  if (!ahead) c.head.dot = nullptr;
  if (!behind) c.tail.dot = nullptr;
  dot->occupant = &c;
  c.sprite->coor = VECTOR3(float(dot->x), float(dot->y), float(dot->z));
}

std::vector<const R_DOT*> WalkPath(const R_DOT* from, const RAIL_PATH& path) {
  std::vector<const R_DOT*> dots{from};
  // Steps are link indices, each read against the dot reached so far; a path of 3 steps gives at
  // most 4 dots.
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
    // Joining in order gives each inner dot link 0 back and link 1 onward.
    if (i > 0) Join(dots[i - 1], dots[i]);
  }
  return dots;
}

void GeneratedGraphTest::Generate(std::mt19937& rng, int minSize, int maxSize) {
  std::uniform_int_distribution<int> size(minSize, maxSize);
  int w = size(rng), h = size(rng);
  // Even at full jitter, neighbours stay 50 apart in x (90 - 40) or 30 in y (70 - 40), too far for
  // CreateDot to merge them.
  std::uniform_int_distribution<int> jitter(-20, 20);
  std::vector<std::vector<R_DOT*>> grid(w, std::vector<R_DOT*>(h));
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) grid[x][y] = Dot(200 + x * 90 + jitter(rng), 200 + y * 70 + jitter(rng));
  std::bernoulli_distribution straight(0.8), diagonal(0.25);
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) {
      // Linking only toward higher x, or down the same column, tries each pair once.
      if (x + 1 < w && straight(rng)) grid[x][y]->Link(grid[x + 1][y]);
      if (y + 1 < h && straight(rng)) grid[x][y]->Link(grid[x][y + 1]);
      if (x + 1 < w && y + 1 < h && diagonal(rng)) grid[x][y]->Link(grid[x + 1][y + 1]);
      if (x + 1 < w && y > 0 && diagonal(rng)) grid[x][y]->Link(grid[x + 1][y - 1]);
    }
  // Crossings are marked here, so the links must be laid first.
  RailMap.BuildGrid();
  std::bernoulli_distribution lock(0.05), planned(0.05);
  for (int i = 0; i < RailMap.GetDotCount(); ++i) {
    R_DOT* d = RailMap.GetDot(i);
    if (lock(rng)) d->side_lock = 4 + int(rng() % 3);
    if (planned(rng) && d->link_count) d->path_link = int(rng() % d->link_count);
  }
}

R_DOT* GeneratedGraphTest::AnyLinkedDot(std::mt19937& rng) {
  // Draws may repeat, so null can come back even when a linked dot exists.
  for (int tries = 0; tries < 100; ++tries)
    if (R_DOT* d = AnyDot(rng); d->link_count) return d;
  return nullptr;
}

void GeneratedGraphTest::PlaceTrains(std::mt19937& rng, int count) {
  std::uniform_real_distribution<float> speed(-0.1f, 0.1f);
  for (int k = 0; k < count; ++k) {
    auto t = std::make_unique<FakeTrain>(1 + int(rng() % 3));
    t->side = int(rng() % 3);
    t->speed = rng() % 2 ? 0.0f : speed(rng);
    t->length = float(rng() % 4);
    t->attackRange = float(rng() % 600);
    t->command = int(rng() % 3) == 0 ? kRailCmdCouple : 0;
    for (size_t c = 0; c < t->cars.size(); ++c) {
      R_DOT* d = AnyLinkedDot(rng);
      // A skipped car stays in its train without a position.
      if (!d || d->occupant) continue;
      R_DOT* ahead = d->links[rng() % d->link_count].to;
      R_DOT* behind = d->links[rng() % d->link_count].to;
      t->Place(int(c), d, ahead, behind);
    }
    trains_.push_back(std::move(t));
  }
  // Goals wait until all trains exist, so any train can be picked, even itself.
  for (auto& t : trains_) {
    if (rng() % 2) t->goalDot = AnyDot(rng);
    if (rng() % 2) t->goal = trains_[rng() % trains_.size()]->Sprite(0);
    if (!t->goalDot && !t->goal) t->goalDot = AnyDot(rng);
  }
}

}  // namespace railtest
