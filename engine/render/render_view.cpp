// The installed render view, and the stand-in the renderer uses without one.
#include "engine/render/render_view.h"

namespace {

// The answers of a renderer without a map.
class NO_RENDER_VIEW : public RENDER_VIEW {
 public:
  bool HasMap() override { return false; }
  VECTOR2 ViewOrigin() override { return VECTOR2(); }
  void LookAt(const VECTOR2&, bool) override {}
  VECTOR2 MapToScreenScaled(const VECTOR2& point) override { return point; }
  VECTOR2 ScreenToMapSimple(const VECTOR2& point) override { return point; }
  bool IsTimePaused() override { return false; }
  void DrawTopCursor() override {}
  uint32_t PictureFramePeriod(VID*) override { return 0; }
  void DrawPicture(VID*, const VECTOR2&, DIRECTION, int&) override {}
  void DrawScreenText(const STRING&, int, int) override {}
};

NO_RENDER_VIEW g_noView;
RENDER_VIEW* g_view = nullptr;

}  // namespace

void SetRenderView(RENDER_VIEW* view) { g_view = view; }
RENDER_VIEW* GetRenderView() { return g_view; }
RENDER_VIEW& RenderView() { return g_view ? *g_view : g_noView; }
