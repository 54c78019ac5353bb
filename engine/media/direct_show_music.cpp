#include "engine/media/direct_show_music.h"

#include <cstdio>

#include "engine/foundation/error_log.h"

DIRECT_SHOW_MUSIC::DIRECT_SHOW_MUSIC(const STRING& name) : MUSIC(name) {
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
    return;
  }
  hr = graph_->QueryInterface(plat::MediaInterface::MediaSeeking, &seeking_);
  if (FAILED(hr)) {
    seeking_ = nullptr;
    Error(ERR_CREATE, "MediaSeeking", hr);
    return;
  }
  // The piece is named by data or a script: it must be a regular file that
  // lies in the data tree, after every link. The graph plays the file opened
  // here and checked, never the name opened anew, which could lead elsewhere
  // by then.
  bool opened = false;
  hr = plat::RenderDataFile(*graph_, name.c_str(), &opened);
  if (!opened) {
    Error(ERR_OPEN, name, 0);
    return;
  }
  if (FAILED(hr)) Error(ERR_INVALID, "RenderFile", hr);
}

DIRECT_SHOW_MUSIC::~DIRECT_SHOW_MUSIC() {
  Stop();
  if (seeking_) seeking_->Release();
  if (control_) control_->Release();
  if (graph_) graph_->Release();
}

void DIRECT_SHOW_MUSIC::Play() {
  if (!control_) return;
  LONGLONG start = 0;
  if (!seeking_ || FAILED(seeking_->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr,
                                                  AM_SEEKING_NoPositioning))) {
    control_->Stop();
  }
  control_->Run();
}

void DIRECT_SHOW_MUSIC::Stop() {
  if (control_) control_->Stop();
}

void DIRECT_SHOW_MUSIC::Pause() {
  if (control_) control_->Pause();
}

void DIRECT_SHOW_MUSIC::Resume() {
  if (control_) control_->Run();
}

bool DIRECT_SHOW_MUSIC::IsPlaying() {
  if (!control_ || !seeking_) return false;
  OAFilterState state = State_Stopped;
  // The platform graph answers at once; no frame waits for it.
  if (FAILED(control_->GetState(3000, &state)) || state != State_Running) return false;
  LONGLONG current = 0, stop = 0;
  seeking_->GetCurrentPosition(&current);
  seeking_->GetStopPosition(&stop);
  return current != stop;
}

void DIRECT_SHOW_MUSIC::SetVolume(int v) {
  if (!graph_) return;
  volume = v;
  plat::FilterGraph* audio = nullptr;
  HRESULT hr = graph_->QueryInterface(plat::MediaInterface::BasicAudio, &audio);
  if (FAILED(hr)) {
    Error(ERR_GET, "BasicAudio", hr);
    return;
  }
  LONG current = 0;
  hr = audio->get_Volume(&current);
  if (hr == E_NOTIMPL) {
    // A file without sound: nothing to set.
  } else if (FAILED(hr)) {
    Error(ERR_GET, "Volume", hr);
  } else {
    hr = audio->put_Volume(v);
    if (FAILED(hr)) Error(ERR_SET, "Volume", hr);
  }
  audio->Release();
}
