// MOVIE: the player of video files that the renderer owns: a media graph with
// its control, its event and its video window, shown over the viewport of
// the main window while the mouse is captured. The video window's picture
// is a texture that takes each new frame of the graph and that the renderer
// draws over the window's place as it ends each frame.
#pragma once

#include <memory>

#include "engine/foundation/text_string.h"
#include "engine/render/texture.h"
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
  // Releases the mouse, the four interfaces and the picture.
  void Stop();
  void Pause();
  void Run();
  void Error(unsigned kind, const char* text, int number) const;

  // Takes the graph's newest frame into the picture and draws the picture
  // over the video window's place; nothing without a video window.
  void DrawPicture(GRAPH& graph);
  // The texture of the last frame taken (null before the first); its top-left
  // GetPictureWidth() x GetPictureHeight() texels hold the frame.
  TEXTURE* GetPicture() const { return picture_.get(); }
  int GetPictureWidth() const { return frame_.width; }
  int GetPictureHeight() const { return frame_.height; }

 private:
  void TakePicture();

  plat::FilterGraph* graph_ = nullptr;
  plat::FilterGraph* control_ = nullptr;
  plat::FilterGraph* event_ = nullptr;
  plat::FilterGraph* video_ = nullptr;
  plat::VideoFrame frame_;
  std::unique_ptr<TEXTURE> picture_;
  bool pictureRefused_ = false;
};
