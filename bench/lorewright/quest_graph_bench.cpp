// Painting the quest graph of 500 and of 2,000 quests: a full paint (layout
// and drawing of every group) and the repaint after the pointer moved onto
// another box, which lays the whole graph out again. The 500-quest graph is
// the baseline of the larger one: the row search looks boxes up by column, so
// four times the quests should cost about four times as much, not sixteen.
// The table's times are milliseconds per paint; the ratio follows it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "lorewright/iniparser/ini_parser.h"
#include "lorewright/quest/quest.h"
#include "lorewright/quest/quest_server.h"
#include "lorewright/ui/lorewright_wnd.h"
#include "platform/mfc/dc.h"
#include "platform/win/window.h"

namespace {

constexpr int kWidth = 1400, kHeight = 900;

// Groups of ten quests of ordinary shape: a main quest, a chain of six
// linked subquests along the time line, and three loose ones; a level every
// twelve columns.
std::string MakeLevels(int quests) {
  std::string s = "FileVer=2\n";
  int groups = quests / 10;
  for (int t = 0; t < 12 + groups / 4; t += 12) s += "Map=L" + std::to_string(t) + "\nTimeLine=" + std::to_string(t) + "\n";
  for (int g = 1; g <= groups; ++g) {
    int start = (g * 3) % 40;
    for (int sub = 0; sub < 10; ++sub) {
      s += "Quest=1_" + std::to_string(g) + "_" + std::to_string(sub) + "\n";
      s += "TimeLine=" + std::to_string(start + (sub < 7 ? sub : 2 + sub % 3)) + "\n";
      if (sub < 6) s += "NextQuests=" + std::to_string(g * 1000 + sub + 1) + "\n";
      s += "Comment=Quest " + std::to_string(sub) + " of group " + std::to_string(g) + "\n";
    }
  }
  return s;
}

struct Graph {
  explicit Graph(int quests) {
    lw::qIniParser parser;
    parser.SetMainFramework(&server);
    parser.SetTargetFramework(&server);
    parser.LoadText("levels.cfg", MakeLevels(quests));
    view.SetQuestServer(&server);
    bitmap.CreateCompatibleBitmap(dc, kWidth, kHeight);
    dc.SelectObject(bitmap);
  }
  lw::qQuestServer server;
  lw::qLorewrightWnd view;
  plat::mfc::MemoryDC dc;
  plat::mfc::Bitmap bitmap;
};

std::map<int, double>& FullPaintMs() {
  static std::map<int, double> ms;
  return ms;
}

void BM_FullPaint(benchmark::State& state) {
  Graph g(static_cast<int>(state.range(0)));
  for (auto _ : state) g.view.DrawGraph(g.dc, kWidth, kHeight);
}

void BM_HoverRepaint(benchmark::State& state) {
  Graph g(static_cast<int>(state.range(0)));
  g.view.DrawGraph(g.dc, kWidth, kHeight);
  lw::qRPGQuest* a = lw::ToQuest(g.server.GetQuest(1, 1, false, false));
  lw::qRPGQuest* b = lw::ToQuest(g.server.GetQuest(1, 2, false, false));
  bool flip = false;
  for (auto _ : state) {
    // The pointer moves from one box to the next: the view repaints.
    g.view.SetHoverQuest((flip = !flip) ? a : b);
    g.view.DrawGraph(g.dc, kWidth, kHeight);
  }
}

BENCHMARK(BM_FullPaint)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_HoverRepaint)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Keeps the CPU time of each full paint for the ratio printed at the end.
class Collect : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.benchmark_name().rfind("BM_FullPaint/", 0) == 0 && r.iterations > 0)
        FullPaintMs()[std::stoi(r.benchmark_name().substr(13))] = r.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  plat::StartWindowSystem("headless");
  benchmark::Initialize(&argc, argv);
  Collect reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (FullPaintMs().count(500) && FullPaintMs().count(2000))
    std::printf("full paint of 2000 quests / 500 quests: %.2f (at most 5 expected)\n",
                FullPaintMs()[2000] / FullPaintMs()[500]);
  benchmark::Shutdown();
  plat::StopWindowSystem();
  return 0;
}
