#include "platform/audio/filter_graph.h"

#include "platform/audio/dsound.h"

namespace plat {

FilterGraph* MakeNullGraph();  // null/null_graph.cpp
FilterGraph* MakeGstGraph();   // gst/gst_graph.cpp; null when GStreamer cannot start

HRESULT FilterGraph::QueryInterface(MediaInterface, FilterGraph** out) {
  if (!out) return E_POINTER;
  AddRef();
  *out = this;
  return S_OK;
}

HRESULT CreateFilterGraph(FilterGraph** out) {
  if (!out) return E_POINTER;
  *out = AudioBackend() == "null" ? MakeNullGraph() : MakeGstGraph();
  return *out ? S_OK : REGDB_E_CLASSNOTREG;
}

}  // namespace plat
