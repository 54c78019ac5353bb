// A railway as the rail tool lays it, checked piece by piece: where each
// piece stands and which picture it shows, and that the rail graph runs
// through the pieces from the first to the last, each piece's ends joined to
// each other and to the facing end of the next piece, and to nothing else.
// Shared by the headless cases of the tool and those under a real X server.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/units/rail.h"
#include "engine/units/rail_graph.h"
#include "engine/world/sprite.h"

namespace editortest {

// The cell step of each octant, 0 up (-y), then clockwise.
inline VECTOR2 OctantStep(int octant) {
  constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
  constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
  return VECTOR2(float(kDx[octant & 7]), float(kDy[octant & 7]));
}

// The straight piece along an octant's axis: 0 up and down, 1 across, 2 up
// to the right, 3 down to the right.
inline int StraightPicture(int octant) {
  constexpr int kPicture[8] = {0, 2, 1, 3, 0, 2, 1, 3};
  return kPicture[octant & 7];
}

// The straight pieces a drag along the octant lays, from the first piece's
// cell toward a release point in the cell whose middle is `releaseCell`:
// while a step along the octant brings the track nearer to that middle.
// They end in the release point's own cell, or on a diagonal in the cell
// along it nearest to that cell.
inline int PiecesToRelease(const VECTOR2& first, const VECTOR2& releaseCell, int octant, const VECTOR2& cell) {
  const VECTOR2 step = OctantStep(octant) * cell;
  const VECTOR2 to = releaseCell - first;
  const double along = (double(to.x) * step.x + double(to.y) * step.y) / (double(step.x) * step.x + double(step.y) * step.y);
  return std::max(0, int(std::ceil(along - 0.5))) + 1;
}

// Straight drags as designers reported them on the demo map, in window
// pixels of its own view (the view's corner at map point 0, 192), each let
// go nearer the start of its cell than it was pressed: across, back and
// down, their tracks ending at x 608, x 352 and y 608.
struct REPORTED_DRAG {
  VECTOR2 from, to;  // window pixels
  int octant;
  VECTOR2 first, last;  // map points of the first and the last piece
};
inline const REPORTED_DRAG kReportedDrags[] = {
    {{250.0f, 350.0f}, {600.0f, 350.0f}, 2, {224.0f, 544.0f}, {608.0f, 544.0f}},
    {{514.0f, 160.0f}, {370.0f, 160.0f}, 6, {544.0f, 352.0f}, {352.0f, 352.0f}},
    {{736.0f, 120.0f}, {736.0f, 395.0f}, 4, {736.0f, 288.0f}, {736.0f, 608.0f}},
};
// The demo map's own view: its corner.
inline const VECTOR2 kDemoViewCorner(0.0f, 192.0f);

inline std::string Describe(const char* what, int piece, double got, double want) {
  char text[160];
  std::snprintf(text, sizeof text, "piece %d: %s %g, not %g", piece, what, got, want);
  return text;
}

// The faults of a track's joins: each piece holds two end dots, linked to
// each other; the end facing the next piece is linked to that piece's end
// facing it; the track's two outer ends lead nowhere else, and an inner end
// only to its own piece and its neighbour. Empty when the graph runs from
// the first piece to the last.
inline std::vector<std::string> TrackJoinFaults(const std::vector<SPRITE*>& track) {
  std::vector<std::string> faults;
  struct ENDS {
    R_DOT* back = nullptr;   // toward the piece before
    R_DOT* front = nullptr;  // toward the piece after
  };
  std::vector<ENDS> ends(track.size());
  auto distance = [](const R_DOT* d, const SPRITE* s) {
    return std::hypot(double(d->x) - double(s->GetX()), double(d->y) - double(s->GetY()));
  };
  for (size_t i = 0; i < track.size(); ++i) {
    const RAIL* rail = dynamic_cast<const RAIL*>(track[i]);
    if (!rail || !rail->GetDot1() || !rail->GetDot2()) {
      faults.push_back("piece " + std::to_string(i) + ": no rail with two end dots");
      return faults;
    }
    R_DOT* a = rail->GetDot1();
    R_DOT* b = rail->GetDot2();
    if (a->FindLink(b) < 0) faults.push_back("piece " + std::to_string(i) + ": its two ends are not linked");
    // The end nearer the next piece faces it; the first piece's other end
    // faces away from it.
    const SPRITE* toward = i + 1 < track.size() ? track[i + 1] : nullptr;
    const SPRITE* from = i > 0 ? track[i - 1] : nullptr;
    const bool aFront = toward ? distance(a, toward) < distance(b, toward)
                               : from ? distance(a, from) > distance(b, from) : false;
    ends[i] = aFront ? ENDS{b, a} : ENDS{a, b};
  }
  for (size_t i = 0; i + 1 < track.size(); ++i)
    if (ends[i].front->FindLink(ends[i + 1].back) < 0)
      faults.push_back("pieces " + std::to_string(i) + " and " + std::to_string(i + 1) + " are not joined: (" +
                       std::to_string(ends[i].front->x) + ", " + std::to_string(ends[i].front->y) + ", " +
                       std::to_string(ends[i].front->z) + ") and (" + std::to_string(ends[i + 1].back->x) + ", " +
                       std::to_string(ends[i + 1].back->y) + ", " + std::to_string(ends[i + 1].back->z) + ")");
  for (size_t i = 0; i < track.size(); ++i) {
    const int backLinks = i == 0 ? 1 : 2, frontLinks = i + 1 == track.size() ? 1 : 2;
    if (ends[i].back->link_count != backLinks)
      faults.push_back(Describe("links at its back end", int(i), ends[i].back->link_count, backLinks));
    if (ends[i].front->link_count != frontLinks)
      faults.push_back(Describe("links at its front end", int(i), ends[i].front->link_count, frontLinks));
  }
  return faults;
}

// The faults of a straight track: `count` pieces one cell apart from the
// middle of the first cell along the octant, each of its straight picture at
// height z, their end dots a quarter of a cell either side of the middle
// along the track, and the graph joined through them.
inline std::vector<std::string> StraightTrackFaults(const std::vector<SPRITE*>& track, const VECTOR2& first,
                                                    int octant, const VECTOR2& cell, int count, float z) {
  std::vector<std::string> faults;
  if (int(track.size()) != count) {
    faults.push_back("pieces laid " + std::to_string(track.size()) + ", not " + std::to_string(count));
    if (track.empty()) return faults;
  }
  const VECTOR2 step = OctantStep(octant) * cell;
  for (size_t i = 0; i < track.size(); ++i) {
    const SPRITE* s = track[i];
    const VECTOR2 at = first + step * float(i);
    if (s->GetX() != at.x) faults.push_back(Describe("x", int(i), s->GetX(), at.x));
    if (s->GetY() != at.y) faults.push_back(Describe("y", int(i), s->GetY(), at.y));
    if (s->GetZ() != z) faults.push_back(Describe("z", int(i), s->GetZ(), z));
    if (s->GetDirectionIndex() != StraightPicture(octant))
      faults.push_back(Describe("picture", int(i), s->GetDirectionIndex(), StraightPicture(octant)));
    if (const RAIL* rail = dynamic_cast<const RAIL*>(s); rail && rail->GetDot1() && rail->GetDot2()) {
      // The two ends lie a quarter of a cell back and on from the middle.
      for (const R_DOT* d : {rail->GetDot1(), rail->GetDot2()}) {
        const VECTOR2 off(float(d->x) - at.x, float(d->y) - at.y);
        const VECTOR2 quarter = step * 0.25f;
        const bool onAxis = (off.x == quarter.x && off.y == quarter.y) || (off.x == -quarter.x && off.y == -quarter.y);
        if (!onAxis)
          faults.push_back("piece " + std::to_string(i) + ": an end dot at (" + std::to_string(d->x) + ", " +
                           std::to_string(d->y) + ") off the track's axis");
      }
    }
  }
  const std::vector<std::string> joins = TrackJoinFaults(track);
  faults.insert(faults.end(), joins.begin(), joins.end());
  return faults;
}

// The flat picture of the piece entered in octant a and left in octant b (-1
// at an open end: the other end's octant), -1 where no piece joins them.
inline int PictureJoining(int a, int b) {
  constexpr int kPiece[8][8] = {
      {0, 4, -1, -1, -1, -1, -1, 5},  {7, 2, 11, -1, -1, -1, -1, -1}, {-1, 9, 1, 8, -1, -1, -1, -1},
      {-1, -1, 10, 3, 5, -1, -1, -1}, {-1, -1, -1, 6, 0, 7, -1, -1},  {-1, -1, -1, -1, 4, 2, 9, -1},
      {-1, -1, -1, -1, -1, 11, 1, 10}, {6, -1, -1, -1, -1, -1, 8, 3},
  };
  const int row = a != -1 ? a : b, column = b != -1 ? b : a;
  return row < 0 || row > 7 || column < 0 || column > 7 ? -1 : kPiece[row][column];
}

// The faults of a flat track at height z from the middle of the cell `first`
// to the middle of the cell `last`: pieces one cell apart, each step in one
// of the eight octants and turned at most 45 degrees from the step before,
// no more pieces than the cells between the two ends ask for, each piece's
// picture the one joining the octant it is entered in to the one it is
// left in (the last piece runs straight on), and the graph joined through
// them.
inline std::vector<std::string> TrackToCellFaults(const std::vector<SPRITE*>& track, const VECTOR2& first,
                                                  const VECTOR2& last, const VECTOR2& cell, float z) {
  std::vector<std::string> faults;
  const int count = int(std::lround(std::max(std::fabs(last.x - first.x) / cell.x, std::fabs(last.y - first.y) / cell.y))) + 1;
  if (int(track.size()) != count) faults.push_back("pieces laid " + std::to_string(track.size()) + ", not " + std::to_string(count));
  if (track.empty()) return faults;
  if (track[0]->GetCoor2() != first)
    faults.push_back("the first piece at " + std::to_string(track[0]->GetX()) + ", " + std::to_string(track[0]->GetY()));
  if (track.back()->GetCoor2() != last)
    faults.push_back("the last piece at " + std::to_string(track.back()->GetX()) + ", " + std::to_string(track.back()->GetY()) +
                     ", not in the release cell " + std::to_string(last.x) + ", " + std::to_string(last.y));
  // The octant of each step, -1 where two pieces are not one cell apart.
  std::vector<int> steps;
  for (size_t i = 0; i + 1 < track.size(); ++i) {
    const VECTOR2 d = (track[i + 1]->GetCoor2() - track[i]->GetCoor2()) / cell;
    int octant = -1;
    for (int o = 0; o < 8; ++o)
      if (OctantStep(o) == d) octant = o;
    if (octant < 0) faults.push_back("pieces " + std::to_string(i) + " and " + std::to_string(i + 1) + " are not one cell apart");
    steps.push_back(octant);
  }
  for (size_t i = 0; i < track.size(); ++i) {
    if (track[i]->GetZ() != z) faults.push_back(Describe("z", int(i), track[i]->GetZ(), z));
    const int in = i > 0 ? steps[i - 1] : -1;
    const int out = i < steps.size() ? steps[i] : in;
    if (i > 0 && in < 0) continue;
    if (i < steps.size() && out < 0) continue;
    const int picture = PictureJoining(in, out);
    if (picture < 0)
      faults.push_back("piece " + std::to_string(i) + ": turned by more than 45 degrees");
    else if (track[i]->GetDirectionIndex() != picture)
      faults.push_back(Describe("picture", int(i), track[i]->GetDirectionIndex(), picture));
  }
  const std::vector<std::string> joins = TrackJoinFaults(track);
  faults.insert(faults.end(), joins.begin(), joins.end());
  return faults;
}

// The faults of a straight drag's track along an octant from the middle of
// the cell `first` to the cell whose middle is `releaseCell`: straight
// pieces up to the cell along the octant nearest to the release cell, and
// where the release cell lies beside that one (a diagonal drag pressed and
// let go off the middles of their cells), one more piece turning into it.
inline std::vector<std::string> DragTrackFaults(const std::vector<SPRITE*>& track, const VECTOR2& first,
                                                const VECTOR2& releaseCell, int octant, const VECTOR2& cell, float z) {
  const int count = PiecesToRelease(first, releaseCell, octant, cell);
  const VECTOR2 along = first + OctantStep(octant) * cell * float(count - 1);
  if (along == releaseCell) return StraightTrackFaults(track, first, octant, cell, count, z);
  std::vector<std::string> faults = TrackToCellFaults(track, first, releaseCell, cell, z);
  for (int i = 0; i < count && i < int(track.size()); ++i)
    if (track[size_t(i)]->GetCoor2() != along - OctantStep(octant) * cell * float(count - 1 - i))
      faults.push_back("piece " + std::to_string(i) + " off the straight line");
  return faults;
}

// The faults as one text for a test's message.
inline std::string JoinedFaults(const std::vector<std::string>& faults) {
  std::string text;
  for (const std::string& f : faults) text += "\n  " + f;
  return text;
}

}  // namespace editortest
