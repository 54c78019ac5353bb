// The editor's frame step: one pass of the main loop. It runs the map's frame
// step, then what the editor does each frame: the typed debug keys, the
// pointer's preview sprite snapped and raised, the selection tinted while the
// frame is drawn, the acting sprites, the grid lines, the overlay, the map
// panel, the height keys, the keyboard moves of tactic mode, the direction
// and delete-mode keys and the toolbar's states.
#include <algorithm>
#include <cmath>

#include "editor/map_edit.h"
#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/int_arith.h"
#include "engine/input/input_map.h"
#include "engine/media/sound.h"
#include "engine/render/graph.h"
#include "engine/units/region.h"
#include "engine/world/cadr_data.h"
#include "engine/world/mouse.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/vid.h"
#include "platform/base/clock.h"
#include "platform/win/window.h"

namespace {

// The last key of the frame for keys that are not characters: the virtual
// key times 256.
constexpr int kKeyPageUp = 0x2100;
constexpr int kKeyPageDown = 0x2200;
constexpr int kKeyEnd = 0x2300;
constexpr int kKeyHome = 0x2400;
constexpr int kKeyLeft = 0x2500;
constexpr int kKeyUp = 0x2600;
constexpr int kKeyRight = 0x2700;
constexpr int kKeyDown = 0x2800;
constexpr int kKeyInsert = 0x2D00;
constexpr int kKeyDelete = 0x2E00;
constexpr int kKeyCtrl = 0x1100;
constexpr int kKeyTab = '\t';

// The tints of tactic mode: the sprite under the pointer, the selection.
const GAMMA kHoverTint(-128, 64, -128);
const GAMMA kSelectedTint(64, -128, -128);

// The map panel: the minimap in the viewport's lower-right corner, the
// height-grid preview of the cells around the pointer left of it.
constexpr float kMinimapWidth = 120.0f;
constexpr float kMinimapHeight = 80.0f;
constexpr int kPreviewReach = 17;  // cells on each side of the pointer's
constexpr float kPreviewLeft = 160.0f;
constexpr float kPreviewTop = 40.0f;
constexpr int kGridCell = 8;  // map units per height-grid cell
// The draw layer of the regions.
constexpr int kRegionLayer = 5;

// The keyboard moves of tactic mode: a run of moves ends after this pause;
// after the run has lasted this long each move is faster than the last, up
// to the limit.
constexpr uint32_t kMoveRunPause = 80;
constexpr uint32_t kMoveRunAccelerateAfter = 500;
constexpr float kMoveAcceleration = 1.02f;
constexpr float kMoveSpeedLimit = 15.0f;

// The shifted digit keys "!" to ")" choose the renderer's detail level 1 to 10.
int DetailOfKey(int key) {
  static const char kShiftedDigits[] = "!@#$%^&*()";
  for (int i = 0; i < 10; ++i)
    if (key == kShiftedDigits[i]) return i + 1;
  return 0;
}

// The cursor direction an arrow or page key sets (256 steps a turn); -1 for
// other keys.
int DirectionOfKey(int key) {
  switch (key) {
    case kKeyUp: return 0;
    case kKeyPageUp: return 32;
    case kKeyRight: return 64;
    case kKeyPageDown: return 96;
    case kKeyDown: return 128;
    case kKeyEnd: return 160;
    case kKeyLeft: return 192;
    case kKeyHome: return 224;
    default: return -1;
  }
}

// The direction index one step back (-1) or on (+1), wrapping at the type's
// direction count.
int StepDirectionIndex(int index, int step, int count) {
  if (count <= 0) return index;
  return ((index + step) % count + count) % count;
}

}  // namespace

VECTOR2 SnapToCell(const VECTOR2& at, const VECTOR2& cellSize, bool oddRowShift, int offsetX, int offsetY) {
  int x = TruncToInt(at.x), y = TruncToInt(at.y);
  const int cw = TruncToInt(cellSize.x), ch = TruncToInt(cellSize.y);
  const int row = ch != 0 ? y / ch : 0;
  if (cw != 0) {
    const int column = x / cw;
    const int shift = oddRowShift && (row & 1) ? cw / 2 : 0;
    x = column * cw + cw / 2 - shift;
  }
  if (ch != 0) y = row * ch + ch / 2;
  return VECTOR2(float(x + offsetX), float(y + offsetY));
}

bool MAP_EDIT::Tact() {
  // 1.
  if (Step()) return true;
  // What the messages just handled and the last frame changed of the
  // settings is written now, so that a crash loses none of it.
  const bool waiting = !IsActive() || (GlobalGraph && GlobalGraph->IsGDIMode());
  KeepSettings(waiting);
  // 2. An inactive window or a modal dialog: nothing but waiting.
  if (waiting) {
    plat::WaitMessage();
    return false;
  }
  // 3.
  AutoSaveWhenDue();
  // 4.
  TypedKeys();
  if (IsLaterEdition()) TurnViewByPointer();
  // 5.
  if (!BeginFrame()) return false;
  // 6, 7.
  PlaceCursor();
  // 8 to 10: the tints hold only while the frame is drawn.
  TintSelection();
  DrawWorld();
  RestoreTints();
  // 11.
  StepSprites();
  // 12 to 14.
  DrawGridLines();
  DrawDebugInfo();
  DrawMapPanel();
  // 15.
  MouseTool(GetInput());
  // 16.
  HeightKeys();
  // 17, 18.
  if (TestEditFlag(EDIT_TACTIC))
    MoveSelectionByKeys();
  else
    EditKeys();
  // 19.
  EndCtrlDeleteMode();
  // 20 to 22.
  EndFrame();
  return false;
}

bool MAP_EDIT::BeginFrame() {
  GRAPH* graph = GlobalGraph;
  if (graph && graph->PreTact() == GRAPH::PRETACT_OK) {
    CountDrawnFrame();
    return true;
  }
  // No frame to draw into: the wind, the movie and the effects go on.
  if (graph) graph->Draw(0);
  return false;
}

void MAP_EDIT::DrawWorld() {
  if (GlobalGraph) GlobalGraph->Draw(1);
}

void MAP_EDIT::StepSprites() {
  // The map stands still while it is edited and comes alive in run time.
  if (GlobalSpriteCollector) GlobalSpriteCollector->StepActiveSprites(IsRunTime());
}

void MAP_EDIT::EndFrame() {
  if (GlobalSound) GlobalSound->Update();
  UpdateToolbarStates();
  if (GlobalGraph) GlobalGraph->PostTact(1);
}

// ---- Typed keys ----

void MAP_EDIT::TypedKeys() {
  const int key = GetInput().Get(IM_KEYDOWN);
  if (key == 0) return;
  GRAPH* graph = GlobalGraph;
  const bool later = IsLaterEdition();
  if (const int detail = DetailOfKey(key)) {
    if (graph) graph->SetGraphDetail(unsigned(detail));
    return;
  }
  switch (key) {
    case kKeyTab:
      // The later edition has the map panel on its own command (Tab there).
      if (!later) SetEditFlag(EDIT_MAP_PANEL, !TestEditFlag(EDIT_MAP_PANEL));
      break;
    case 'J':
      if (graph) graph->SetShadows(!graph->IsShadowsOn());
      break;
    case 'L':
      if (graph) graph->SetLights(!graph->IsLightsOn());
      break;
    case 'M':
      if (graph) graph->SetWireframe(!graph->IsWireframe());
      break;
    case 'O':
      SetFlag(MAP_DEBUG_BOXES, !TestFlag(MAP_DEBUG_BOXES));
      SetFlag(MAP_DEBUG_GRID, !TestFlag(MAP_DEBUG_GRID));
      break;
    case 'R':
      if (!later) SetFlag(MAP_DEBUG_RAILS, !TestFlag(MAP_DEBUG_RAILS));
      break;
    case 'T':
      if (!later && GlobalSpriteCollector) GlobalSpriteCollector->SortLayers();
      break;
    case 'B':
      if (later && graph) {
        graph->SetNotBuildTerrain(!graph->IsNotBuildTerrain());
        if (ErrorLog) ErrorLog->Log("optNotBuildTerrain %i", graph->IsNotBuildTerrain() ? 1 : 0);
      }
      break;
    case 'G':
      if (later && graph) {
        graph->SetDrawGBuffer((graph->GetDrawGBuffer() + 1) & 3);
        if (ErrorLog) ErrorLog->Log("optDrawGBuffer %i", graph->GetDrawGBuffer());
      }
      break;
    default:
      break;
  }
}

void MAP_EDIT::TurnViewByPointer() {
  INPUT& input = GetInput();
  const VECTOR2 pointer = input.GetMousePos();
  if (!input.Get(IM_SHIFT) || !input.Get(IM_CTRL)) {
    frame_.lastPointer = VECTOR2(-1.0f, -1.0f);
    return;
  }
  const VECTOR2 last = frame_.lastPointer;
  frame_.lastPointer = pointer;
  if (last.x < 0.0f || !GlobalGraph || pointer.x == last.x) return;
  const int step = pointer.x > last.x ? 1 : -1;
  GlobalGraph->SetViewDirection(uint8_t(GlobalGraph->GetViewDirection() + step));
}

// ---- The pointer's preview sprite ----

VECTOR2 MAP_EDIT::CellMiddle(const VECTOR2& at, const VID* vid) const {
  return SnapToCell(at, VECTOR2(vid->SizeXYZ.x, vid->SizeXYZ.y), TestEditFlag(EDIT_ODD_ROWS), GetCellOffsetX(),
                    GetCellOffsetY());
}

void MAP_EDIT::SnapCursor() {
  SPRITE* cursor = MouseCursorSprite;
  if (!cursor) return;
  const VECTOR2 snapped = CellMiddle(cursor->GetCoor2(), cursor->GetVid());
  cursor->SetCoor(VECTOR3(snapped.x, snapped.y, cursor->GetZ()));
}

void MAP_EDIT::PlaceCursor() {
  SPRITE* cursor = MouseCursorSprite;
  if (!cursor) return;
  INPUT& input = GetInput();
  const bool railway = GetKind() == KIND_RAILWAY;
  // 6.
  const bool inView = GlobalGraph && GlobalGraph->IsInViewport(input.GetMousePos());
  if (inView && !TestEditFlag(EDIT_TACTIC) && (TestEditFlag(EDIT_CELL_STEP) || railway)) {
    const VECTOR2 at = input.GetCursorPtr();
    cursor->SetCoor(VECTOR3(at.x, at.y, cursor->GetZ()));
    SnapCursor();
  }
  // 7.
  float z = (TestEditFlag(EDIT_GROUND0) ? cursor->GetGroundZ() : 0.0f) + GetZOffset();
  if (railway) z = RoundToRailHeight(z, cursor->GetVid()->SizeXYZ.z);
  cursor->SetZ(z);
}

// ---- Tints of tactic mode ----

void MAP_EDIT::TintSelection() {
  frame_.tints.clear();
  if (!TestEditFlag(EDIT_TACTIC)) return;
  SPRITE_LIST& selection = GetSelection();
  auto tint = [this](SPRITE* s, const GAMMA& g) {
    frame_.tints.push_back({s->GetId(), s->GetExGamma()});
    s->SetGamma(g);
  };
  if (GlobalSpriteCollector) {
    SPRITE* first = selection.Count() > 0 ? selection[0] : nullptr;
    if (SPRITE* hovered = GlobalSpriteCollector->Find(KindSearchWord(GetKind()), GetInput().GetCursorPtr(), first))
      tint(hovered, kHoverTint);
  }
  for (int i = 0; i < selection.Count(); ++i) tint(selection[i], kSelectedTint);
}

void MAP_EDIT::RestoreTints() {
  // Last tinted first: a hovered sprite that is also selected was kept twice,
  // and only its first entry holds its own colour.
  for (auto it = frame_.tints.rbegin(); it != frame_.tints.rend(); ++it)
    if (SPRITE* s = SpriteFromId(it->spriteId)) s->SetGamma(it->gamma);
  frame_.tints.clear();
}

// ---- Grid lines and the map panel ----

void MAP_EDIT::DrawGridLines() {
  const int gx = GetGridStepX(), gy = GetGridStepY();
  // A step of 0 in either direction draws no grid; a negative step (a
  // damaged setting) would never reach the map's end.
  if (gx <= 0 || gy <= 0 || !GlobalGraph) return;
  GRAPH& g = *GlobalGraph;
  const VECTOR2 origin = *GetViewOrigin();
  const VECTOR2 size = GetSize();
  const float width = g.GetScreenX(), height = g.GetScreenY();
  // The first line at or after the view's edge, then every step within the
  // view and the map.
  auto firstAtOrAfter = [](float edge, int step) {
    return edge <= 0.0f ? 0.0f : std::ceil(edge / float(step)) * float(step);
  };
  for (float y = firstAtOrAfter(origin.y, gy); y < size.y && y < origin.y + height; y += float(gy))
    g.DrawLineXY(0.0f, ToScreenY(y), width, ToScreenY(y), COLOR_GREY);
  for (float x = firstAtOrAfter(origin.x, gx); x < size.x && x < origin.x + width; x += float(gx))
    g.DrawLineXY(ToScreenX(x), 0.0f, ToScreenX(x), height, COLOR_GREY);
}

void MAP_EDIT::DrawMapPanel() {
  if (!TestEditFlag(EDIT_MAP_PANEL) || !GlobalGraph) return;
  GRAPH& g = *GlobalGraph;
  const float right = g.GetViewportRight(), bottom = g.GetViewportBottom();
  frame_.minimap.Show(right - kMinimapWidth, bottom - kMinimapHeight, kMinimapWidth, kMinimapHeight);
  frame_.minimap.Draw();
  frame_.minimap.OnMouse(GetInput());

  const HEIGHT_GRID& grid = GetHeightGrid();
  const VECTOR2 pointer = GetInput().GetCursorPtr();
  const int cx = TruncToInt(pointer.x) / kGridCell, cy = TruncToInt(pointer.y) / kGridCell;
  for (int j = -kPreviewReach; j <= kPreviewReach; ++j) {
    const int r = cy + j;
    if (r < 0 || r >= grid.GetHeight()) continue;
    for (int k = -kPreviewReach; k <= kPreviewReach; ++k) {
      const int c = cx + k;
      if (c < 0 || c >= grid.GetWidth()) continue;
      // Heights above twice 255 show as white.
      const int v = std::min(255, int(std::max(grid.At(0, c, r), grid.At(1, c, r))) / 2);
      g.DrawBigPixel(VECTOR2(right - kPreviewLeft + float(2 * k), bottom - kPreviewTop + float(2 * j)),
                     COLOR(v, v, v));
    }
  }
}

// ---- Keys after the frame is drawn ----

void MAP_EDIT::HeightKeys() {
  if (TestEditFlag(EDIT_TACTIC) && GetSelection().Count() > 0) return;
  INPUT& input = GetInput();
  const int key = input.Get(IM_KEYDOWN);
  float step = 1.0f;
  if (input.Get(IM_SHIFT))
    step = float(GetBigStepZ());
  else if (GetKind() == KIND_RAILWAY && MouseCursorSprite)
    step = MouseCursorSprite->GetVid()->SizeXYZ.z;
  if (key == '[' || key == '{')
    SetZOffset(GetZOffset() - step);
  else if (key == ']' || key == '}')
    SetZOffset(GetZOffset() + step);
  else if (key >= '0' && key <= '9')
    SetZOffset(float((key - '0') * 10));
  else if (const int wheel = input.Get(IA_MOUSEWHEEL); wheel != 0 && !IsPointerOverPanel())
    SetZOffset(GetZOffset() + float(wheel) * step);
}

bool MAP_EDIT::IsPointerOverPanel() {
  return GetControlPanel() && GlobalGraph && GetInput().GetMousePos().x > GlobalGraph->GetViewportRight();
}

VECTOR3 MAP_EDIT::KeyMoveOf(const SPRITE* sprite, const SPRITE* first) {
  INPUT& input = GetInput();
  const int key = input.Get(IM_KEYDOWN);
  const int wheel = input.Get(IA_MOUSEWHEEL);
  const bool shift = input.Get(IM_SHIFT) != 0;
  const float big = float(GetBigStepZ());
  if (wheel != 0) {
    if (input.Get(IM_CTRL)) {
      const float s = shift ? big : 1.0f;
      return VECTOR3(0.0f, float(wheel) * s, float(wheel) * s);
    }
    float t = shift ? big : 1.0f;
    if (GetKind() == KIND_RAILWAY) t = sprite->GetVid()->SizeXYZ.z;
    return VECTOR3(0.0f, 0.0f, float(wheel) * t);
  }
  if (shift) {
    switch (key) {
      case kKeyRight: return VECTOR3(1.0f, 0.0f, 0.0f);
      case kKeyLeft: return VECTOR3(-1.0f, 0.0f, 0.0f);
      case kKeyUp: return VECTOR3(0.0f, -1.0f, 0.0f);
      case kKeyDown: return VECTOR3(0.0f, 1.0f, 0.0f);
      default: break;
    }
  }
  switch (key) {
    case ']': return VECTOR3(0.0f, 0.0f, 1.0f);
    case '[': return VECTOR3(0.0f, 0.0f, -1.0f);
    case '}': return VECTOR3(0.0f, 0.0f, big);
    case '{': return VECTOR3(0.0f, 0.0f, -big);
    case '\'': {
      const VECTOR2 d = input.GetCursorPtr() - first->GetCoor2();
      return VECTOR3(d.x, d.y, 0.0f);
    }
    default: return VECTOR3();
  }
}

void MAP_EDIT::MoveSelectionByKeys() {
  INPUT& input = GetInput();
  const int key = input.Get(IM_KEYDOWN);
  const uint32_t now = plat::TimeGetTime();
  MOVE_RUN& run = frame_.moves;
  if (key == 0 && input.Get(IA_MOUSEWHEEL) == 0 && now - run.lastMove > kMoveRunPause) {
    run.start = 0;
    run.speed = 1.0f;
    return;
  }
  SPRITE_LIST& selection = GetSelection();
  if (selection.Count() == 0) return;
  SPRITE* first = selection[0];
  VECTOR3 d;
  for (int i = selection.Count() - 1; i >= 0; --i) {
    SPRITE* s = selection[i];
    d = KeyMoveOf(s, first);
    if (d.x != 0.0f || d.y != 0.0f || d.z != 0.0f) {
      d = d * run.speed;
      // A unit moved sideways stays on the ground; menu sprites keep their
      // height on the screen.
      if (!s->TestVidMask(U_MENU) && TestEditFlag(EDIT_GROUND0) && (d.x != 0.0f || d.y != 0.0f))
        d.z = GetVidGroundZ(s->GetVid(), VECTOR2(s->GetX() + d.x, s->GetY() + d.y), s->GetDirection()) - s->GetZ();
      s->SetCoor(s->GetCoor() + d);
      if (TestEditFlag(EDIT_SHIFT_STACKS)) ShiftStackCoordinates(s, d);
    }
    if (key == ',' || key == '.')
      s->SetDirectionIndex(StepDirectionIndex(s->GetDirectionIndex(), key == ',' ? -1 : 1, s->GetVid()->NoDir));
  }
  if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) return;
  run.lastMove = now;
  if (run.start == 0) run.start = now;
  if (now - run.start > kMoveRunAccelerateAfter && run.speed < kMoveSpeedLimit)
    run.speed = std::min(run.speed * kMoveAcceleration, kMoveSpeedLimit);
}

void MAP_EDIT::EditKeys() {
  INPUT& input = GetInput();
  const int key = input.Get(IM_KEYDOWN);
  if (input.Get(IM_SHIFT)) {
    const int dx = key == kKeyRight ? 1 : key == kKeyLeft ? -1 : 0;
    const int dy = key == kKeyDown ? 1 : key == kKeyUp ? -1 : 0;
    if (dx != 0 || dy != 0) {
      if (TestEditFlag(EDIT_CELL_STEP)) {
        SetCellOffset(GetCellOffsetX() + dx, GetCellOffsetY() + dy);
      } else {
        const VECTOR2 centre = *GetViewOrigin() + GetScreenSize() * 0.5f;
        LookAt(centre + VECTOR2(float(dx), float(dy)), 0);
      }
    }
  } else if (key == kKeyInsert) {
    SetEditFlag(EDIT_DELETE, false);
  } else if (key == kKeyDelete) {
    SetEditFlag(EDIT_DELETE, true);
  } else if (const int dir = DirectionOfKey(key); dir >= 0) {
    if (MOUSE* mouse = dynamic_cast<MOUSE*>(MouseCursorSprite)) mouse->SetDirection(DIRECTION(uint8_t(dir)));
  } else if (key == ',' || key == '.') {
    if (MOUSE* mouse = dynamic_cast<MOUSE*>(MouseCursorSprite)) {
      const int index = StepDirectionIndex(mouse->GetDirectionIndex(), key == ',' ? -1 : 1, mouse->GetVid()->NoDir);
      mouse->SetDirection(DIRECTION(uint8_t(index * 256 / std::max(1, mouse->GetVid()->NoDir))));
    }
  } else if (key == kKeyCtrl) {
    if (!TestEditFlag(EDIT_DELETE)) frame_.ctrlDeleteMode = true;
    SetEditFlag(EDIT_DELETE, true);
  }
  // The wheel over the control panel steps the current type.
  const int wheel = input.Get(IA_MOUSEWHEEL);
  if (wheel == 0 || !IsPointerOverPanel()) return;
  for (int n = 0; n < std::abs(wheel); ++n) {
    const int number = wheel > 0 ? SelectPrev(GetKind()) : SelectNext(GetKind());
    if (number >= 0) SetCurrentVid(GetVid(number), GetKind());
  }
}

void MAP_EDIT::EndCtrlDeleteMode() {
  if (GetInput().Get(IM_CTRL) || !frame_.ctrlDeleteMode) return;
  SetEditFlag(EDIT_DELETE, false);
  frame_.ctrlDeleteMode = false;
}

// ---- The toolbar ----

void MAP_EDIT::UpdateToolbarStates() {
  const bool tactic = TestEditFlag(EDIT_TACTIC);
  GROUP* firstGroup = GetGroups().FirstGroup();
  EnableButton(CMD_PREV_VID, CanSelectPrev());
  EnableButton(CMD_NEXT_VID, CanSelectNext());
  EnableButton(CMD_UNDO, undo_.GetLevel() > 0);
  EnableButton(CMD_REDO, undo_.CanRedo() != 0);
  CheckButton(CMD_DELETE_MODE, TestEditFlag(EDIT_DELETE));
  if (!tactic) return;
  SPRITE_LIST& selection = GetSelection();
  EnableButton(CMD_PROPERTIES, selection.Count() > 0);
  EnableButton(CMD_GROUP, selection.Count() > 0);
  const bool isGroup = firstGroup && selection.IsEqual(firstGroup);
  if (isGroup) firstGroup->DrawLinks();
  CheckButton(CMD_GROUP, isGroup);
}

// ---- The overlay ----

void MAP_EDIT::DrawDebugInfo() {
  // 1.
  if (TestEditFlag(EDIT_DRAW_NAMES) && GlobalSpriteCollector) GlobalSpriteCollector->DrawNames();
  // 2.
  MAP::DrawDebugInfo();
  if (!GlobalGraph) return;
  GRAPH& g = *GlobalGraph;
  // 3.
  INPUT& input = GetInput();
  const VECTOR2 pointer = input.GetCursorPtr();
  const float top = g.GetViewportTop();
  g.PrintfXY(200.0f, top, "%-8i %-8i", TruncToInt(pointer.x), TruncToInt(pointer.y));
  SPRITE* cursor = MouseCursorSprite;
  const float ground = cursor ? GetVidGroundZ(cursor->GetVid(), pointer, cursor->GetDirection()) : 0.0f;
  g.PrintfXY(300.0f, top, "%6i+%i", TruncToInt(GetZOffset()), TruncToInt(ground));
  g.PrintfXY(400.0f, top, "%i", TruncToInt(g.GetDepthAt(input.GetMousePos())));
  if (IsLaterEdition()) g.PrintfXY(990.0f, top, "%i", int(FrameTextureBytes / 1000000));
  // 4.
  if (GetKind() == KIND_REGION) DrawRegionOverlay();
  // 5.
  g.DrawRect(MapToScreen(VECTOR2(-1.0f, -1.0f)), MapToScreen(GetSize()), COLOR_WHITE);
  // 6.
  if (!TestEditFlag(EDIT_TACTIC)) return;
  SPRITE_LIST& selection = GetSelection();
  for (int i = 0; i < selection.Count(); ++i) {
    SPRITE* s = selection[i];
    s->DrawEditorBox();
    for (int k = 0; k < 4; ++k) s->DrawStack(k);
    if (TestEditFlag(EDIT_DRAW_NAMES))
      g.DrawStringAt(s->GetScreenPosition() - VECTOR2(0.0f, 10.0f), s->GetVid()->Name, COLOR_WHITE);
  }
}

void MAP_EDIT::DrawRegionOverlay() {
  if (GlobalSpriteCollector) {
    int cursor = 0;
    for (SPRITE* s = GlobalSpriteCollector->FirstInLayer(&cursor, kRegionLayer); s;
         s = GlobalSpriteCollector->NextInLayer(&cursor, kRegionLayer))
      if (s->IsClass(B_REGION)) s->DebugText();
  }
  if (REGION* held = GetHeldRegion(); held && GlobalGraph)
    GlobalGraph->DrawRect(held->GetScreenTopLeft() - VECTOR2(1.0f, 1.0f),
                          held->GetScreenBottomRight() + VECTOR2(1.0f, 1.0f), COLOR_RED);
}

// ---- The undo history's part in the editor's own operations ----

void MAP_EDIT::InstallUndoHooks() {
  EditUndoHooks.Clear = [](MAP_EDIT& edit) { edit.GetUndo().Clear(); };
  EditUndoHooks.Undo = [](MAP_EDIT& edit) { edit.GetUndo().Undo(); };
  EditUndoHooks.Redo = [](MAP_EDIT& edit) { edit.GetUndo().Redo(); };
}

namespace {

// The hooks are in place before any editor is made.
struct UNDO_HOOKS_INSTALLER {
  UNDO_HOOKS_INSTALLER() { MAP_EDIT::InstallUndoHooks(); }
} UndoHooksInstaller;

}  // namespace
