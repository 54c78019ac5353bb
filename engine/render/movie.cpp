#include "engine/render/movie.h"

#include "engine/foundation/error_log.h"
#include "engine/render/graph.h"
#include "platform/win/cursor.h"
#include "platform/win/window.h"

namespace {

constexpr LONG kVideoWindowStyle = 0x44000000;  // WS_CHILD | WS_CLIPSIBLINGS
constexpr int kMaxWideName = 1024;

void ReleaseInterface(plat::FilterGraph*& p) {
  if (p) p->Release();
  p = nullptr;
}

}  // namespace

MOVIE::~MOVIE() { Stop(); }

void MOVIE::Error(unsigned kind, const char* text, int number) const {
  if (ErrorLog) ErrorLog->Error("MOVIE", kind, text, number);
}

void MOVIE::Play(GRAPH& graph, const STRING& file) {
  Stop();
  graph.FlipToGDI();
  HRESULT hr = plat::CreateFilterGraph(&graph_);
  if (FAILED(hr)) {
    graph_ = nullptr;
    Error(ERR_CREATE, "GraphBuilder", hr);
    return;
  }
  hr = graph_->QueryInterface(plat::MediaInterface::MediaControl, &control_);
  if (FAILED(hr)) {
    control_ = nullptr;
    Error(ERR_CREATE, "MediaControl", hr);
    Stop();
    return;
  }
  if (FAILED(graph_->QueryInterface(plat::MediaInterface::MediaEvent, &event_))) event_ = nullptr;
  char16_t wide[kMaxWideName];
  int n = file.ToWide(wide, kMaxWideName);
  hr = graph_->RenderFile(std::u16string(wide, size_t(n > 1 ? n - 1 : 0)));  // without the terminator
  if (FAILED(hr)) {
    Error(ERR_INVALID, "RenderFile", hr);
    Stop();
    return;
  }
  if (SUCCEEDED(graph_->QueryInterface(plat::MediaInterface::VideoWindow, &video_))) {
    RECT r{LONG(graph.GetViewportLeft()), LONG(graph.GetViewportTop()), LONG(graph.GetViewportRight()),
           LONG(graph.GetViewportBottom())};
    video_->put_Owner(graph.GetWindow());
    video_->put_WindowStyle(kVideoWindowStyle);
    video_->SetWindowPosition(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
  } else {
    video_ = nullptr;
  }
  control_->Run();
  plat::SetCapture(graph.GetWindow());
  plat::SetCursorPos(int(graph.GetScreenX()), int(graph.GetScreenY()));
}

int MOVIE::Update() {
  if (!event_) return 1;
  LONG code = 0;
  return SUCCEEDED(event_->WaitForCompletion(0, &code)) && code == plat::EC_COMPLETE ? 1 : 0;
}

void MOVIE::Stop() {
  plat::ReleaseCapture();
  ReleaseInterface(video_);
  ReleaseInterface(control_);
  ReleaseInterface(event_);
  ReleaseInterface(graph_);
}

void MOVIE::Pause() {
  if (control_) control_->Pause();
}

void MOVIE::Run() {
  if (control_) control_->Run();
}
