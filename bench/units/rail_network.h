// The generated rail network of the rail benchmarks, about 10,000 dots: 20
// parallel main lines of 400 dots 17 units apart, joined at their ends by
// half-circle loops, shallow switches between neighbouring lines every 40
// dots, and cross lines that cross every main line without joining it. The
// same network every run.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/units/rail_graph.h"

namespace railbench {

constexpr int kLines = 20;
constexpr int kLineDots = 400;
constexpr int kDotSpacing = 17;
constexpr int kLineGap = 150;
constexpr int kCrossLines = 12;
constexpr int kOriginX = 400;
constexpr int kOriginY = 300;

inline R_DOT* Dot(int x, int y) { return RailMap.CreateDot(float(x), float(y), 0.0f); }

// Joins a to b through dots about kDotSpacing apart along the straight line.
inline void Connect(R_DOT* a, R_DOT* b) {
  int dx = b->x - a->x, dy = b->y - a->y;
  int steps = std::max(1, int(std::sqrt(double(dx) * dx + double(dy) * dy)) / kDotSpacing);
  R_DOT* prev = a;
  for (int s = 1; s < steps; ++s) {
    R_DOT* d = Dot(a->x + dx * s / steps, a->y + dy * s / steps);
    prev->Link(d);
    prev = d;
  }
  prev->Link(b);
}

// Lays the network (of `lineCount` main lines) into the emptied rail graph;
// the main lines' dots, line by line from west to east.
inline std::vector<std::vector<R_DOT*>> BuildNetwork(int lineCount = kLines) {
  RailMap.ResetForTests();
  std::vector<std::vector<R_DOT*>> lines;
  for (int l = 0; l < lineCount; ++l) {
    std::vector<R_DOT*> line;
    for (int i = 0; i < kLineDots; ++i) {
      line.push_back(Dot(kOriginX + i * kDotSpacing, kOriginY + l * kLineGap));
      if (i) line[size_t(i) - 1]->Link(line[size_t(i)]);
    }
    lines.push_back(line);
  }
  // Loops: a half circle of 16 pieces joins the ends of lines 2k, 2k + 1 on
  // the east and 2k + 1, 2k + 2 on the west.
  for (int l = 0; l + 1 < lineCount; ++l) {
    bool east = l % 2 == 0;
    R_DOT* a = east ? lines[size_t(l)].back() : lines[size_t(l)].front();
    R_DOT* b = east ? lines[size_t(l) + 1].back() : lines[size_t(l) + 1].front();
    double r = kLineGap / 2.0, cy = (a->y + b->y) / 2.0;
    R_DOT* prev = a;
    for (int k = 1; k < 16; ++k) {
      double t = k * 3.14159265358979 / 16;
      R_DOT* d = Dot(a->x + int((east ? 1 : -1) * r * std::sin(t)), int(cy - r * std::cos(t)));
      prev->Link(d);
      prev = d;
    }
    prev->Link(b);
  }
  for (int l = 0; l + 1 < lineCount; ++l)
    for (int i = 10 + (l % 3) * 7; i + 14 < kLineDots; i += 40)
      Connect(lines[size_t(l)][size_t(i)], lines[size_t(l) + 1][size_t(i) + 14]);
  for (int c = 0; c < kCrossLines; ++c) {
    int x = kOriginX + 200 + c * 520 + kDotSpacing / 2;
    std::vector<R_DOT*> cross;
    for (int y = kOriginY - 100; y < kOriginY + lineCount * kLineGap; y += 40) {
      cross.push_back(Dot(x, y));
      if (cross.size() > 1) cross[cross.size() - 2]->Link(cross.back());
    }
  }
  RailMap.BuildGrid();
  return lines;
}

}  // namespace railbench
