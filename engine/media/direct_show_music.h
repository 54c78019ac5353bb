// DIRECT_SHOW_MUSIC: plays a music file of any other format through the
// platform's media graph.
#pragma once

#include "engine/media/music.h"
#include "platform/audio/filter_graph.h"

class DIRECT_SHOW_MUSIC : public MUSIC {
 public:
  explicit DIRECT_SHOW_MUSIC(const STRING& name);
  ~DIRECT_SHOW_MUSIC() override;

  bool IsPlaying() override;
  void Pause() override;
  void Resume() override;
  void Stop() override;
  void Play() override;
  void SetVolume(int v) override;

 private:
  plat::FilterGraph* graph_ = nullptr;
  plat::FilterGraph* control_ = nullptr;
  plat::FilterGraph* seeking_ = nullptr;
};
