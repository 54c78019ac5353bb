// Loads arbitrary bytes as saved rail positions on a small rail graph: a
// position either names a link of the graph or loads without a dot; a
// loaded one saves back to the same place, and walking from it stays on
// the graph.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/foundation/stream.h"
#include "engine/foundation/vectors.h"
#include "engine/units/rail_graph.h"
#include "fuzz/world/fuzz_world.h"

namespace {

class ByteSink : public STREAM {
 public:
  int Read(void* buffer, int length) override {
    size_t n = std::min(size_t(std::max(length, 0)), bytes.size() - at);
    if (n) std::memcpy(buffer, bytes.data() + at, n);
    at += n;
    return length - int(n);
  }
  int Write(const void* buffer, int length) override {
    const auto* p = static_cast<const uint8_t*>(buffer);
    bytes.insert(bytes.end(), p, p + length);
    return 0;
  }
  std::vector<uint8_t> bytes;
  size_t at = 0;
};

// A junction, a loop and a crossing, with dots at negative coordinates and
// at the edge of 16-bit ones.
void BuildGraph() {
  const int pts[][3] = {{0, 0, 0},       {100, 0, 0},     {200, 0, 0},   {300, 60, 0},   {300, -60, 0},
                        {-300, -200, 8}, {-200, -200, 8}, {150, -50, 0}, {150, 50, 0},   {32767, 32767, -32768},
                        {32700, 32767, -32768}, {7500, 10, 0}, {7600, 10, 0}};
  std::vector<R_DOT*> d;
  for (const auto& p : pts) d.push_back(RailMap.CreateDot(float(p[0]), float(p[1]), float(p[2])));
  d[0]->Link(d[1]);
  d[1]->Link(d[2]);
  d[2]->Link(d[3]);
  d[2]->Link(d[4]);
  d[3]->Link(d[4]);
  d[5]->Link(d[6]);
  d[6]->Link(d[0]);
  d[7]->Link(d[8]);
  d[9]->Link(d[10]);
  d[11]->Link(d[12]);
  RailMap.BuildGrid();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    InitSinCosTables();
    BuildGraph();
    return true;
  }();
  (void)ready;
  InputStream in(data, size);
  while (in.Remaining() > 0) {
    R_POS p;
    if (!p.Load(in)) {
      if (p.dot) std::abort();
      continue;
    }
    if (!p.dot || p.link < 0 || p.link >= p.dot->link_count || p.frac != 0) std::abort();
    ByteSink saved;
    p.Save(saved);
    R_POS q;
    if (!q.Load(saved) || q.dot != p.dot || q.link != p.link || q.dist != p.dist) std::abort();
    R_POS r = p.Reversed();
    if (r.Dot2() != p.dot || r.dot != p.Dot2()) std::abort();
    (void)r.GetLinkLength();
    (void)p.FindOccupiedNear();
    R_POS near;
    p.dot->FindNearestPos(p.dist, p.link * 7, 0, near);
    if (near.dot && (near.link < 0 || near.link >= near.dot->link_count)) std::abort();
  }
  return 0;
}
