// The renderer's over-time drawing against plain device work of the same
// size, on the offscreen device:
// - a 1024 x 768 frame with rain, snow and the cross-fade running, against
//   one full-screen copy of the last screen (its 256 x 256 tiles copied and
//   drawn back, as the cross-fade does, without the weather); goal: 3x;
// - the minimap over 10,000 units, against the same points drawn as the
//   same 2 x 2 and 4 x 4 quads on the device directly; goal: 1.3x;
// - 100 text sprites of 20 characters, against the same strings drawn by
//   the device's font directly at the same places; goal: 2x.
// Each ratio is printed as the counter ratio_to_baseline.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/gfx/graph_bench.h"
#include "bench/gfx/offscreen_bench.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/random.h"
#include "engine/map/map.h"
#include "engine/render/graph.h"
#include "engine/render/vertices.h"
#include "engine/units/minimap.h"
#include "engine/world/action_arg.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/stext.h"
#include "engine/world/vid_font.h"
#include "platform/gfx/test_controls.h"
#include "platform/win/window.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kUnits = 10000;
constexpr int kTexts = 100;
constexpr int kTile = 256;

struct World {
  World() {
    graph = benchgfx::OpenBenchGraph(kWidth, kHeight, GW_DEMO_DATA_DIR);
    if (!graph) return;
    graph->SetViewPort(VECTOR2(0, 0), VECTOR2(kWidth, kHeight));
    GlobalGraph = graph.get();
    map = std::make_unique<MAP>();
    map->SetSize(VECTOR2(8192, 6144));
    GlobalMap = map.get();
    index = std::make_unique<SPRITE_COLLECTOR>(map->GetSize());
    GlobalSpriteCollector = index.get();
    MakeUnits();
    MakeTexts();
  }
  ~World() {
    index->DeleteAll();
    map->DeleteAllVids();
    GlobalGraph = nullptr;
    GlobalMap = nullptr;
    GlobalSpriteCollector = nullptr;
    graph.reset();
    plat::StopWindowSystem();
  }

  VID* Type(int number, uint32_t mask, int spriteClass) {
    VID* v = new VID;
    v->Number = number;
    v->SpriteType = mask;
    v->SpriteClass = spriteClass;
    map->SetVid(number, v);
    return v;
  }
  // Engines (2 x 2) and buildings (4 x 4) of three sides over the map.
  void MakeUnits() {
    VID* engine = Type(10, U_UNIT, B_ENGINE);
    VID* building = Type(11, U_UNIT, B_BUILDING);
    map->GetPlayer(0)->SetRelation(0, 2);
    map->GetPlayer(1)->SetRelation(1, 2);
    SetRandomState(99);
    const VECTOR2 size = map->GetSize();
    for (int i = 0; i < kUnits; ++i) {
      auto* s = new SPRITE(i % 5 == 0 ? building : engine,
                           VECTOR3(RandomFloat(size.x - 1), RandomFloat(size.y - 1), 0.0f), 0, nullptr);
      s->SetSide(i % 3);
    }
    minimap.Show(kWidth - 240, kHeight - 180, 240, 180);
  }
  void MakeTexts() {
    VID head;
    head.Number = 2;
    head.SpriteClass = B_TEXT;
    head.SpriteType = U_MENU;
    head.SizeXYZ = VECTOR3(8.0f, 10.0f, 0.0f);
    font = new VID_FONT(head, "Courier");
    map->SetVid(2, font);
    for (int i = 0; i < kTexts; ++i) {
      auto* t = static_cast<STEXT*>(map->CreateSprite(font, Place(i), 0, nullptr));
      STRING s(Text(i).c_str());
      ACTION_ARG arg(&s);
      t->Action(STEXT::ACT_SET_SOURCE, arg.Handle(), 0, 0);
      t->SetGamma(GAMMA(0, 200, 255));
      texts.push_back(t);
    }
  }
  static VECTOR3 Place(int i) { return VECTOR3(float(20 + (i % 5) * 200), float(10 + (i / 5) * 36), 0.0f); }
  static std::string Text(int i) {
    std::string s = "Unit " + std::to_string(i) + " ready to go";
    s.resize(20, '.');
    return s;
  }

  void Begin(COLOR c) {
    graph->PreTact();
    graph->Clear(c);
  }
  void End() {
    graph->PostTact(0);
    plat::gfx::FinishDevice(graph->GetDevice());
  }

  // ---- weather and cross-fade ----
  void WeatherFrame() {
    Begin(COLOR(60, 70, 80));
    PreviousGameClock = GameClock;
    GameClock += 30;
    graph->DrawRain();
    graph->DrawSnow();
    graph->DrawEffects(1);
    End();
  }
  void StartWeather() {
    GameClock = 1000;
    graph->SetEnvironment(0xC00);
    graph->SetEnvironment(0xC000);
    Begin(COLOR(200, 60, 60));
    graph->SetEffect(GRAPH::EFF_ALPHAAPPEAR, 0, 0, 1000000);  // runs for the whole measurement
    End();
  }
  // The last screen copied tile by tile into the effect texture and drawn
  // back opaque: one full-screen copy through the same means.
  void CopyFrame() {
    Begin(COLOR(60, 70, 80));
    TEXTURE* tile = graph->GetEffectTexture();
    graph->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    for (int y = 0; y < kHeight; y += kTile)
      for (int x = 0; x < kWidth; x += kTile) {
        const RECT source{x, y, std::min(x + kTile, kWidth), std::min(y + kTile, kHeight)};
        const POINT corner{0, 0};
        tile->CopyFromSurface(graph->GetScreenCopy(), &source, &corner);
        const RECT inTile{0, 0, source.right - x, source.bottom - y};
        tile->Draw(&source, &inTile, nullptr);
      }
    End();
  }

  // ---- minimap ----
  void MinimapFrame() {
    Begin(COLOR_BLACK);
    minimap.Draw();
    End();
  }
  // The same quads for the same units, sent by hand.
  void DevicePointsFrame() {
    Begin(COLOR_BLACK);
    IDirect3DDevice9* d = graph->GetDevice();
    for (SPRITE* s = index->FirstUnitAll(); s; s = index->NextUnitAll()) {
      const VECTOR2 q = minimap.MapToPanel(s->GetCoor().Project());
      const int dots = s->IsClass(B_BUILDING) ? 4 : 1;
      for (int k = 0; k < dots; ++k) {
        const float x = q.x - float(k & 1) * 2, y = q.y - float(k >> 1) * 2;
        const uint32_t c = 0xFF00FF00u;
        d->SetTexture(0, nullptr);
        d->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
        d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        PLAIN_VERTEX v[4] = {{x, y, kQuadZ, 1, c}, {x + 2, y, kQuadZ, 1, c}, {x + 2, y + 2, kQuadZ, 1, c},
                             {x, y + 2, kQuadZ, 1, c}};
        d->SetFVF(PLAIN_VERTEX::FVF);
        d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]);
      }
    }
    End();
  }

  // ---- text sprites ----
  void TextFrame() {
    Begin(COLOR_BLACK);
    for (STEXT* t : texts) t->Draw();
    End();
  }
  void DeviceTextFrame() {
    Begin(COLOR_BLACK);
    for (int i = 0; i < kTexts; ++i) {
      const VECTOR3 p = Place(i);
      RECT r{LONG(p.x), LONG(p.y), LONG(p.x) + 1, LONG(p.y) + 1};
      font->GetFont()->DrawTextA(Text(i).c_str(), -1, &r, DT_NOPREFIX | DT_NOCLIP | DT_SINGLELINE, 0xFF00C8FFu);
    }
    End();
  }

  std::unique_ptr<GRAPH> graph;
  std::unique_ptr<MAP> map;
  std::unique_ptr<SPRITE_COLLECTOR> index;
  MINIMAP minimap;
  VID_FONT* font = nullptr;
  std::vector<STEXT*> texts;
};

World& TheWorld() {
  static World w;
  return w;
}

using benchgfx::SecondsPerFrame;

template <typename Measured, typename Baseline>
void Compare(benchmark::State& state, Measured measured, Baseline baseline) {
  World& w = TheWorld();
  if (!w.graph) {
    state.SkipWithError("no renderer");
    return;
  }
  for (auto _ : state) measured(w);
  // Back to back, so that both see the same machine load.
  constexpr int kFrames = 10;
  const double base = SecondsPerFrame([&w, &baseline] { baseline(w); }, kFrames);
  const double ours = SecondsPerFrame([&w, &measured] { measured(w); }, kFrames);
  state.counters["ratio_to_baseline"] = ours / base;
}

void WeatherAndCrossFade(benchmark::State& state) {
  TheWorld().StartWeather();
  Compare(state, [](World& w) { w.WeatherFrame(); }, [](World& w) { w.CopyFrame(); });
}
BENCHMARK(WeatherAndCrossFade)->Unit(benchmark::kMillisecond)->UseRealTime();

void FullScreenCopy(benchmark::State& state) {
  TheWorld().StartWeather();
  Compare(state, [](World& w) { w.CopyFrame(); }, [](World& w) { w.CopyFrame(); });
}
BENCHMARK(FullScreenCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void MinimapOfTenThousandUnits(benchmark::State& state) {
  Compare(state, [](World& w) { w.MinimapFrame(); }, [](World& w) { w.DevicePointsFrame(); });
}
BENCHMARK(MinimapOfTenThousandUnits)->Unit(benchmark::kMillisecond)->UseRealTime();

void HundredTextSprites(benchmark::State& state) {
  Compare(state, [](World& w) { w.TextFrame(); }, [](World& w) { w.DeviceTextFrame(); });
}
BENCHMARK(HundredTextSprites)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
