// The answers of every route search on generated networks, against answers
// recorded once in tests/data/rail/route_answers.txt: whatever the searches
// do to be quick, a train still gets the same steps, goal dot, path and
// head position, and a script the same marked route.
//
// GW_UPDATE_GOLDEN=1 writes the file afresh from the current searches
// instead of comparing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/rail/rail_fixture.h"
#include "tests/support/temp_dir.h"

namespace railtest {
namespace {

using RouteAnswers = GeneratedGraphTest;

std::string AnswersPath() { return gwtest::DataDir() + "/rail/route_answers.txt"; }

int IndexOf(const R_DOT* d) {
  if (!d) return -1;
  for (int i = 0; i < RailMap.GetDotCount(); ++i)
    if (RailMap.GetDot(i) == d) return i;
  return -2;
}

uint32_t HashBytes(const uint8_t* p, int n, uint32_t h = 2166136261u) {
  for (int i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

// The search record's answers and the train's path.
std::string Record(int result, const RAIL_PATH& path) {
  const RAIL_SEARCH& s = RailSearch;
  std::ostringstream o;
  o << result << ' ' << s.best_steps << ' ' << s.near_steps << ' ' << IndexOf(s.best_dot) << ' ' << path.length
    << ' ' << HashBytes(path.steps, std::max(0, std::min(path.length, kRailPathSteps)));
  return o.str();
}

// Every dot's planned link and its owner.
uint32_t HashMarks() {
  uint32_t h = 2166136261u;
  for (int i = 0; i < RailMap.GetDotCount(); ++i) {
    const R_DOT* d = RailMap.GetDot(i);
    int32_t v[2] = {d->path_link, d->path_owner};
    h = HashBytes(reinterpret_cast<const uint8_t*>(v), sizeof v, h);
  }
  return h;
}

// A ring of 130 dots right of the grid, joined to its rightmost dot.
void AddRing(std::mt19937& rng) {
  R_DOT* join = RailMap.GetDot(0);
  for (int i = 1; i < RailMap.GetDotCount(); ++i)
    if (RailMap.GetDot(i)->x > join->x) join = RailMap.GetDot(i);
  const int n = 130, r = 360;
  const double cx = join->x + r + 40 + int(rng() % 40), cy = join->y;
  std::vector<R_DOT*> ring;
  for (int i = 0; i < n; ++i) {
    double a = 2 * 3.14159265358979 * i / n;
    ring.push_back(RailMap.CreateDot(float(cx - r * std::cos(a)), float(cy + r * std::sin(a)), 0.0f));
    if (i) ring[i - 1]->Link(ring[i]);
  }
  ring.back()->Link(ring.front());
  join->Link(ring.front());
  RailMap.BuildGrid();
}

TEST_F(RouteAnswers, EverySearchAnswersAsRecorded) {
  std::vector<std::string> lines;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    trains_.clear();
    RailMap.ResetForTests();
    std::mt19937 rng(seed * 7919u);
    Generate(rng, 6, 16);
    // Every fifth seed a ring of gentle curves joins the grid at one dot:
    // a train long enough to fill the check stack finds room to reverse
    // round it.
    if (seed % 5 == 0) AddRing(rng);
    PlaceTrains(rng, 1 + int(rng() % 5));
    // Some trains know the dot behind their last car, so that routes
    // passing it come out negative; every fifth seed has a train long
    // enough to fill the check stack.
    for (auto& t : trains_)
      if (rng() % 2) t->tailDot = AnyDot(rng);
    if (seed % 5 == 0) trains_[0]->length = 100.0f;
    int before = log_.Count("dots_num is large");
    for (int q = 0; q < 30; ++q) {
      FakeTrain& train = *trains_[rng() % trains_.size()];
      R_DOT* at = AnyLinkedDot(rng);
      if (!at) continue;
      R_POS head;
      int link = int(rng() % at->link_count);
      head.Set(at, int(rng() % (at->links[link].length + 1)), link);
      int kind = int(rng() % 8);
      int command = kind == 0 ? kRailCmdAttack : kind == 1 ? kRailCmdAttack2 : kind == 2 ? kRailCmdCouple : 0;
      R_DOT* goalDot = rng() % 4 != 0 ? AnyDot(rng) : nullptr;
      SPRITE* goalSprite = !goalDot || rng() % 3 == 0 ? trains_[rng() % trains_.size()]->Sprite(0) : nullptr;
      train.command = command;
      train.speed = rng() % 3 == 0 ? 0.0f : 0.05f;
      std::ostringstream line;
      line << seed << ' ' << q;

      int estimate = head.EstimateRoute(goalDot, goalSprite, command, &train.Head());
      line << " | " << Record(estimate, train.path);

      R_POS moved = head;
      int pushed = moved.PushPath(goalDot, goalSprite, &train.Head());
      line << " | " << Record(pushed, train.path) << ' ' << IndexOf(moved.dot) << ' ' << moved.link << ' '
           << moved.dist;

      int wave = head.FindRouteFrom(goalDot, goalSprite);
      line << " | " << wave << ' ' << IndexOf(RailSearch.best_dot);

      // A script marks a route between two dots; the marks stay for the
      // searches that follow.
      R_DOT* from = AnyDot(rng);
      R_DOT* to = AnyDot(rng);
      RailMap.FindPath(from->x, from->y - from->z, to->x + int(rng() % 40) - 20, to->y - to->z, int32_t(q + 1));
      line << " | " << RailSearch.best_steps << ' ' << IndexOf(RailSearch.best_dot) << ' ' << HashMarks();
      lines.push_back(line.str());
    }
    lines.push_back(std::to_string(seed) + " check stack full " +
                    std::to_string(log_.Count("dots_num is large") - before));
  }

  if (std::getenv("GW_UPDATE_GOLDEN")) {
    std::ofstream out(AnswersPath());
    for (const std::string& l : lines) out << l << '\n';
    ASSERT_TRUE(out.good()) << AnswersPath();
    return;
  }
  std::ifstream in(AnswersPath());
  ASSERT_TRUE(in.good()) << AnswersPath();
  std::vector<std::string> recorded;
  for (std::string l; std::getline(in, l);) recorded.push_back(l);
  ASSERT_EQ(recorded.size(), lines.size());
  int wrong = 0;
  for (size_t i = 0; i < lines.size() && wrong < 10; ++i)
    if (lines[i] != recorded[i]) {
      ADD_FAILURE() << "recorded: " << recorded[i] << "\n     now: " << lines[i];
      ++wrong;
    }
}

}  // namespace
}  // namespace railtest
