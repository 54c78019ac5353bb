// "MAP_PROPERTY": the map-wide values the renderer keeps for the map. The
// screen gamma (and in the later edition the sun light) is applied while
// the sliders move, so that the map behind the dialog shows it at once;
// Cancel gives the gamma back. Size, wind and the weather switches are
// applied by OK. The later edition also cuts the empty top strip off.
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "editor/dialogs/dialog_table.h"
#include "editor/map_edit.h"
#include "engine/foundation/dlg_item.h"
#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/int_arith.h"
#include "engine/map/height_grid.h"
#include "engine/render/graph.h"
#include "engine/units/rail_graph.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "platform/base/hooks.h"
#include "platform/win/commctrl_defs.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"

namespace {

// Controls.
constexpr int kRed = 1033;
constexpr int kGreen = 1032;
constexpr int kBlue = 1031;
constexpr int kRedZero = 1079;
constexpr int kGreenZero = 1080;
constexpr int kBlueZero = 1081;
constexpr int kMaster = 1048;  // later edition
constexpr int kPackedHex = 1007;
constexpr int kPacked = 1017;
constexpr int kWidth = 1008;
constexpr int kHeight = 1009;
constexpr int kWindDirection = 1010;
constexpr int kWindSpeed = 1011;
constexpr int kShadow = 1050;
constexpr int kRain = 1045;
constexpr int kSnow = 1049;
// The later edition's sun light.
constexpr int kSunRed = 1034;
constexpr int kSunGreen = 1035;
constexpr int kSunBlue = 1036;
constexpr int kSunAzimuth = 1117;
constexpr int kSunElevation = 1118;
constexpr int kSunLight = 1119;
constexpr int kDeleteEmptyTop = 1120;

constexpr int kShiftLimit = 255;
constexpr int kSunTop = 255;
constexpr int kElevationTop = 63;
constexpr float kThousandths = 1000.0f;
// The bit that clears an environment group instead of setting it.
constexpr uint32_t kClearGroup = 0x80000000u;

// The sizes a map can take, in map units along each side, and what sets
// each bound. The smallest bound holds: the rail graph indexes its dots in
// 100 cells of 75 units along each axis, and dots from 7,500 on take part
// in no crossing and no route. At that size the height grid holds 938 x 938
// cells of two int16 layers (3.5 MB) and the sprite index 30 x 30 cells,
// far inside the memory budget.
constexpr int kSmallestSide = 1;
struct SIDE_BOUND {
  int units;
  const char* what;
};
// The memory budget of the height grid's two int16 layers: 1 GB, reached
// by a square grid of 16384 cells along a side.
constexpr int64_t kMemoryBudget = int64_t(1) << 30;
constexpr int kHeightGridCellBytes = 4;
constexpr int kBudgetCells = 16384;
static_assert(int64_t(kBudgetCells) * kBudgetCells * kHeightGridCellBytes == kMemoryBudget);
constexpr SIDE_BOUND kSideBounds[] = {
    {kRailGridCells * kRailGridCellSize, "the rail grid covers 7500 map units (100 cells of 75) along each side"},
    {INT16_MAX, "rail positions hold their dots' places as 16-bit numbers"},
    {kMaxHeightGridCells * kGridZCell, "the height grid has at most 65536 cells of 8 units along a side"},
    {kBudgetCells * kGridZCell, "the height grid of a larger map would take more than 1 GB of memory"},
};

// Why the map may not take the size; empty when it may.
std::string SizeRefusal(int width, int height) {
  if (width < kSmallestSide || height < kSmallestSide)
    return "A map is at least 1 x 1 map units: " + std::to_string(width) + " x " + std::to_string(height) +
           " is refused.";
  const SIDE_BOUND* bound = &kSideBounds[0];
  for (const SIDE_BOUND& b : kSideBounds)
    if (b.units < bound->units) bound = &b;
  if (width <= bound->units && height <= bound->units) return std::string();
  return "A map is at most " + std::to_string(bound->units) + " x " + std::to_string(bound->units) +
         " map units: " + bound->what + ". " + std::to_string(width) + " x " + std::to_string(height) +
         " is refused and the map keeps its size.";
}

// The weather and shadow switches and their environment groups.
struct SWITCH_GROUP {
  int control;
  uint32_t group;
};
constexpr SWITCH_GROUP kSwitches[] = {
    {kShadow, GRAPH::ENV_SHADOWS}, {kRain, GRAPH::ENV_RAIN_MASK}, {kSnow, GRAPH::ENV_SNOW_MASK}};

// What the dialog keeps for the run: the gamma it found at opening, the
// later edition's master slider position, and whether it is writing the
// packed edit itself (the edit then tells of a change the dialog made).
struct MAP_PROPERTY_STATE {
  GAMMA savedGamma;
  int masterPosition = 0;
  bool writingPacked = false;
};
MAP_PROPERTY_STATE& MapPropertyState() {
  static MAP_PROPERTY_STATE state;
  return state;
}

void SetGroup(GRAPH& graph, uint32_t group, bool on) { graph.SetEnvironment(int(on ? group : group | kClearGroup)); }

// The gamma of the three sliders: the top of a vertical slider is its
// minimum, so up brightens the channel.
GAMMA SliderGamma(HWND dialog) {
  return GAMMA(-DLG_SLIDER(dialog, kRed).GetPos(), -DLG_SLIDER(dialog, kGreen).GetPos(),
               -DLG_SLIDER(dialog, kBlue).GetPos());
}

// The packed gamma into both edits. Writing 1017 tells the dialog of a
// change; the packed form loses the lowest bit of each shift, so that
// notice must not set the gamma again from it.
void ShowPacked(HWND dialog, const GAMMA& gamma) {
  const uint32_t packed = gamma.ToPacked();
  DLG_EDIT(dialog, kPackedHex).SetItemText(Format("%X", packed));
  MapPropertyState().writingPacked = true;
  DLG_EDIT_UINT(dialog, kPacked).SetValue(packed);
  MapPropertyState().writingPacked = false;
}

void ApplyGamma(HWND dialog, GRAPH& graph, const GAMMA& gamma) {
  graph.SetGamma(gamma);
  ShowPacked(dialog, gamma);
}

void RebuildSun(HWND dialog, GRAPH& graph) {
  const COLOR colour(kSunTop - DLG_SLIDER(dialog, kSunRed).GetPos(), kSunTop - DLG_SLIDER(dialog, kSunGreen).GetPos(),
                     kSunTop - DLG_SLIDER(dialog, kSunBlue).GetPos());
  graph.BuildSunTexture(colour, uint8_t(DLG_SLIDER(dialog, kSunAzimuth).GetPos()),
                        uint8_t(kElevationTop - DLG_SLIDER(dialog, kSunElevation).GetPos()));
}

void FillControls(HWND dialog, const MAP_EDIT& edit, const GRAPH& graph) {
  const VECTOR2 size = edit.GetSize();
  DLG_EDIT_INT(dialog, kWidth).SetValue(TruncToInt(size.x));
  DLG_EDIT_INT(dialog, kHeight).SetValue(TruncToInt(size.y));
  DLG_EDIT_INT(dialog, kWindDirection).SetValue(graph.GetWindDirection().GetValue());
  DLG_EDIT_INT(dialog, kWindSpeed).SetValue(int(std::lround(graph.GetWindSpeed() * kThousandths)));
  for (const SWITCH_GROUP& s : kSwitches) DLG_CHECK(dialog, s.control).SetCheck(graph.TestEnvironment(s.group) != 0);
  const GAMMA gamma = graph.GetGamma();
  const int channels[3][2] = {{kRed, gamma.GetR()}, {kGreen, gamma.GetG()}, {kBlue, gamma.GetB()}};
  for (const auto& [id, shift] : channels) {
    DLG_SLIDER(dialog, id).SetRange(-kShiftLimit, kShiftLimit);
    DLG_SLIDER(dialog, id).SetPos(-shift);
  }
  ShowPacked(dialog, gamma);
  if (!IsLaterEdition()) return;
  DLG_SLIDER(dialog, kMaster).SetRange(-kShiftLimit, kShiftLimit);
  DLG_SLIDER(dialog, kMaster).SetPos(0);
  MapPropertyState().masterPosition = 0;
  const COLOR sun = graph.GetSunColour();
  const int sunChannels[3][2] = {{kSunRed, sun.GetR()}, {kSunGreen, sun.GetG()}, {kSunBlue, sun.GetB()}};
  for (const auto& [id, value] : sunChannels) {
    DLG_SLIDER(dialog, id).SetRange(0, kSunTop);
    DLG_SLIDER(dialog, id).SetPos(kSunTop - value);
  }
  DLG_SLIDER(dialog, kSunAzimuth).SetRange(0, kSunTop);
  DLG_SLIDER(dialog, kSunAzimuth).SetPos(graph.GetSunAzimuth());
  DLG_SLIDER(dialog, kSunElevation).SetRange(0, kElevationTop);
  DLG_SLIDER(dialog, kSunElevation).SetPos(kElevationTop - graph.GetSunElevation());
  DLG_CHECK(dialog, kSunLight).SetCheck(graph.TestEnvironment(GRAPH::ENV_SUN_LIGHT) != 0);
}

// A slider moved (WM_HSCROLL or WM_VSCROLL).
void OnScroll(HWND dialog, GRAPH& graph, UINT message, WPARAM wParam, LPARAM lParam) {
  const int code = LOWORD(wParam);
  if (code != TB_THUMBTRACK && code != TB_ENDTRACK) return;
  const int id = plat::GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
  const bool later = IsLaterEdition();
  if (later && id == kMaster) {
    // The three channels move together by the master's step.
    const int step = DLG_SLIDER(dialog, kMaster).GetPos() - MapPropertyState().masterPosition;
    MapPropertyState().masterPosition += step;
    for (int channel : {kRed, kGreen, kBlue})
      DLG_SLIDER(dialog, channel).SetPos(DLG_SLIDER(dialog, channel).GetPos() + step);
  }
  const bool gammaSlider = id == kRed || id == kGreen || id == kBlue || (later && id == kMaster);
  if (gammaSlider) ApplyGamma(dialog, graph, SliderGamma(dialog));
  if (later && (message == WM_VSCROLL || id == kSunAzimuth)) RebuildSun(dialog, graph);
  // The first edition draws the map once the thumb is let go.
  if (later || (gammaSlider && code == TB_ENDTRACK)) RedrawMapBehind(dialog);
}

}  // namespace

void ResetMapPropertyState() { MapPropertyState() = MAP_PROPERTY_STATE(); }

INT_PTR MapPropertyProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  MAP_EDIT* edit = EditorOfDialog(dialog, message);
  return edit ? edit->MapPropertyDlg(dialog, message, wParam, lParam) : 0;
}

INT_PTR MAP_EDIT::MapPropertyDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  GRAPH* graph = GlobalGraph;
  if (!graph) {
    if (message == WM_INITDIALOG) plat::EndDialog(dialog, 0);
    return 0;
  }
  switch (message) {
    case WM_INITDIALOG:
      MapPropertyState().savedGamma = graph->GetGamma();
      FillControls(dialog, *this, *graph);
      return 1;
    case WM_VSCROLL:
    case WM_HSCROLL:
      OnScroll(dialog, *graph, message, wParam, lParam);
      return 0;
    case WM_MOVE:
      RedrawMapBehind(dialog);
      return 0;
    case WM_COMMAND:
      break;
    default:
      return 0;
  }
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (id == kPacked && code == EN_CHANGE) {
    if (MapPropertyState().writingPacked) return 0;
    // A typed packed value: the gamma changes, the sliders stay.
    const GAMMA gamma = GAMMA::FromPacked(DLG_EDIT_UINT(dialog, kPacked).GetValue());
    graph->SetGamma(gamma);
    DLG_EDIT(dialog, kPackedHex).SetItemText(Format("%X", gamma.ToPacked()));
    RedrawMapBehind(dialog);
    return 0;
  }
  if (code != BN_CLICKED) return 0;
  switch (id) {
    case kRedZero:
    case kGreenZero:
    case kBlueZero: {
      GAMMA gamma = graph->GetGamma();
      if (id == kRedZero) gamma.SetR(0);
      if (id == kGreenZero) gamma.SetG(0);
      if (id == kBlueZero) gamma.SetB(0);
      DLG_SLIDER(dialog, id == kRedZero ? kRed : id == kGreenZero ? kGreen : kBlue).SetPos(0);
      ApplyGamma(dialog, *graph, gamma);
      RedrawMapBehind(dialog);
      return 1;
    }
    case kSunLight:
      if (!IsLaterEdition()) return 0;
      SetGroup(*graph, GRAPH::ENV_SUN_LIGHT, DLG_CHECK(dialog, kSunLight).IsChecked());
      RedrawMapBehind(dialog);
      return 1;
    case kDeleteEmptyTop:
      if (!IsLaterEdition()) return 0;
      DeleteEmptyTop();
      plat::EndDialog(dialog, 1);
      return 1;
    case IDOK: {
      BOOL widthRead = FALSE, heightRead = FALSE;
      const int width = int(plat::GetDlgItemInt(dialog, kWidth, &widthRead, true));
      const int height = int(plat::GetDlgItemInt(dialog, kHeight, &heightRead, true));
      const VECTOR2 size = GetSize();
      // The same size keeps the height grid, which a resize makes anew. A
      // size the map cannot hold is refused with the bound, and nothing of
      // the dialog applies: it stays open for the values to be mended.
      if (width != TruncToInt(size.x) || height != TruncToInt(size.y) || !widthRead || !heightRead) {
        const std::string refusal = widthRead && heightRead
                                        ? SizeRefusal(width, height)
                                        : std::string("The map's width and height are whole numbers of map units.");
        if (!refusal.empty()) {
          if (ErrorLog) ErrorLog->Log("MAP_PROPERTY: %s", refusal.c_str());
          plat::MessageBox(dialog, refusal, "Map property", MB_OK | MB_ICONWARNING);
          plat::SetFocus(plat::GetDlgItem(dialog, kWidth));
          return 1;
        }
        SetSize(VECTOR2(float(width), float(height)));
      }
      SetBounds(VECTOR2(-kEditorViewMargin, -kEditorViewMargin),
                GetSize() + VECTOR2(kEditorViewMargin, kEditorViewMargin));
      graph->SetWind(DLG_EDIT_INT(dialog, kWindSpeed).GetValue(), DIRECTION(DLG_EDIT_INT(dialog, kWindDirection).GetValue()));
      for (const SWITCH_GROUP& s : kSwitches) SetGroup(*graph, s.group, DLG_CHECK(dialog, s.control).IsChecked());
      if (IsLaterEdition())
        SetGroup(*graph, GRAPH::ENV_SUN_LIGHT, DLG_CHECK(dialog, kSunLight).IsChecked());
      plat::EndDialog(dialog, 1);
      return 1;
    }
    case IDCANCEL:
      // The sun light stays as it was moved: only the gamma goes back.
      graph->SetGamma(MapPropertyState().savedGamma);
      plat::EndDialog(dialog, 0);
      return 1;
    default:
      return 0;
  }
}

void MAP_EDIT::DeleteEmptyTop() {
  SPRITE_COLLECTOR* index = GlobalSpriteCollector;
  if (!index) return;
  // Every sprite of the index that is not carried by another.
  std::vector<SPRITE*> sprites;
  std::set<SPRITE*> seen;
  for (SPRITE* s = index->FirstSprite(); s; s = index->NextSprite())
    if (!s->IsLinked() && seen.insert(s).second) sprites.push_back(s);
  SPRITE* top = nullptr;
  for (SPRITE* s : sprites)
    if (!top || s->GetCoor().y < top->GetCoor().y) top = s;
  if (!top || !(top->GetCoor().y > 0.0f)) return;
  const VECTOR3 at = top->GetCoor();
  if (ErrorLog)
    ErrorLog->Log("DELETE_EMPTY_TOP upper sprite vid[%i](%i, %i, %i)", top->GetVid()->Number, TruncToInt(at.x),
                  TruncToInt(at.y), TruncToInt(at.z));
  const float cut = at.y;
  for (SPRITE* s : sprites) s->SetCoor(s->GetCoor() - VECTOR3(0.0f, cut, 0.0f));
  const VECTOR2 size = GetSize();
  SetSize(VECTOR2(size.x, size.y - cut));
  SetBounds(VECTOR2(-kEditorViewMargin, -kEditorViewMargin),
            GetSize() + VECTOR2(kEditorViewMargin, kEditorViewMargin));
}
