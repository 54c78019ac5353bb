// MOVIE: the player of video files that the renderer owns: a media graph with
// its control, its event and its video window, shown over the viewport of
// the main window while the mouse is captured.
#pragma once

#include "engine/foundation/text_string.h"
#include "platform/audio/filter_graph.h"

class GRAPH;

class MOVIE {
 public:
  MOVIE() = default;
  ~MOVIE();
  MOVIE(const MOVIE&) = delete;
  MOVIE& operator=(const MOVIE&) = delete;

  // Plays the file over the renderer's viewport in its window.
  void Play(GRAPH& graph, const STRING& file);
  // 1 when the movie has completed or there is no media event, 0 while it runs.
  int Update();
  int IsPlaying() const { return graph_ != nullptr; }
  // Releases the mouse and the four interfaces.
  void Stop();
  void Pause();
  void Run();
  void Error(unsigned kind, const char* text, int number) const;

 private:
  plat::FilterGraph* graph_ = nullptr;
  plat::FilterGraph* control_ = nullptr;
  plat::FilterGraph* event_ = nullptr;
  plat::FilterGraph* video_ = nullptr;
};
