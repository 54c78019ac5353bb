#include "engine/render/movie.h"

#include <cstdio>

#include "engine/foundation/error_log.h"
#include "engine/render/graph.h"
#include "platform/gfx/pixel_format.h"
#include "platform/win/cursor.h"
#include "platform/win/window.h"

namespace {

constexpr LONG kVideoWindowStyle = 0x44000000;  // WS_CHILD | WS_CLIPSIBLINGS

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
  // The movie is named by data or a script: it must be a regular file that
  // lies in the data tree, after every link. The graph plays the file opened
  // and checked here, never the name opened anew. One that cannot be opened
  // fails as the graph fails a file it cannot find.
  hr = plat::RenderDataFile(*graph_, file.c_str());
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
  picture_.reset();
  frame_ = plat::VideoFrame{};
  pictureRefused_ = false;
}

// A new frame goes into the picture; a frame of another size makes the
// texture again (the device may make it larger than asked: the frame fills
// its top-left part).
void MOVIE::TakePicture() {
  if (pictureRefused_) return;
  const int oldWidth = frame_.width, oldHeight = frame_.height;
  if (!video_->TakeVideoFrame(frame_)) return;
  if (!picture_ || frame_.width != oldWidth || frame_.height != oldHeight) {
    picture_ = std::make_unique<TEXTURE>(frame_.width, frame_.height, D3DFMT_A8R8G8B8, TEXTURE::KIND_MANAGED);
    if (!picture_->IsCreated() || picture_->GetWidth() < frame_.width || picture_->GetHeight() < frame_.height) {
      // The device cannot hold this movie's frames: the rest of it has no picture.
      Error(ERR_CREATE, "picture", frame_.width);
      picture_.reset();
      pictureRefused_ = true;
      return;
    }
  }
  int pitch = 0;
  auto* bits = static_cast<uint8_t*>(picture_->Lock(pitch, nullptr));
  if (!bits) return;
  for (int y = 0; y < frame_.height; ++y)
    plat::gfx::ArgbToRow(picture_->GetFormat(), &frame_.argb[size_t(y) * size_t(frame_.width)], frame_.width,
                         bits + size_t(y) * size_t(pitch), nullptr);
  picture_->Unlock();
}

void MOVIE::DrawPicture(GRAPH& graph) {
  if (!video_) return;
  TakePicture();
  if (!picture_) return;
  const RECT place = video_->GetVideoPosition();
  const RECT frame{0, 0, frame_.width, frame_.height};
  graph.DrawPicture(*picture_, place, frame);
}

void MOVIE::Pause() {
  if (control_) control_->Pause();
}

void MOVIE::Run() {
  if (control_) control_->Run();
}
