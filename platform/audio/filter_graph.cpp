/*
 * Gives media graphs their default behaviour and holds the functions that create a graph and load
 * a file into it. The defaults only store the video window's settings and report no picture. The
 * backend follows the sound device's setting at the moment of creation.
 */
#include "platform/audio/filter_graph.h"

#include <cstdio>

#include "platform/audio/dsound.h"
#include "platform/base/codepage.h"
#include "platform/base/paths.h"

namespace plat {

FilterGraph* MakeNullGraph();  // null/null_graph.cpp
FilterGraph* MakeGstGraph();   // gst/gst_graph.cpp; null when GStreamer cannot start

HRESULT FilterGraph::QueryInterface(MediaInterface, FilterGraph** out) {
  if (!out) return E_POINTER;
  AddRef();
  *out = this;
  return S_OK;
}

HRESULT FilterGraph::WaitForCompletion(LONG, LONG* eventCode) {
  if (!eventCode) return E_POINTER;
  LONGLONG at = 0, stop = 0;
  // Completion is judged from the positions alone, so a graph reporting 0 for both counts as
  // complete; on E_ABORT eventCode stays untouched.
  if (FAILED(GetCurrentPosition(&at)) || FAILED(GetStopPosition(&stop)) || at < stop) return E_ABORT;
  *eventCode = EC_COMPLETE;
  return S_OK;
}

HRESULT FilterGraph::put_Owner(HWND owner) {
  videoOwner_ = owner;
  return S_OK;
}

HRESULT FilterGraph::put_WindowStyle(LONG style) {
  videoStyle_ = style;
  return S_OK;
}

bool FilterGraph::TakeVideoFrame(VideoFrame&) { return false; }

HRESULT FilterGraph::SetWindowPosition(LONG left, LONG top, LONG width, LONG height) {
  // RECT holds edges, not sizes: left 10 and width 320 give right 330.
  videoPosition_ = RECT{left, top, left + width, top + height};
  return S_OK;
}

HRESULT RenderDataFile(FilterGraph& graph, std::string_view name, bool* opened) {
  FILE* file = name.empty() ? nullptr : OpenDataFile(name);
  if (opened) *opened = file != nullptr;
  if (!file) return VFW_E_NOT_FOUND;
  const HRESULT hr = graph.RenderOpenedFile(Cp1251ToUtf16(name), fileno(file));
  // The graph plays from its own duplicate of the descriptor, so the file can be closed whether
  // rendering succeeded or not.
  std::fclose(file);
  return hr;
}

HRESULT CreateFilterGraph(FilterGraph** out) {
  if (!out) return E_POINTER;
  *out = AudioBackend() == "null" ? MakeNullGraph() : MakeGstGraph();
  return *out ? S_OK : REGDB_E_CLASSNOTREG;
}

}  // namespace plat
