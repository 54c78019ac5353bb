// The player for music in formats other than Ogg Vorbis and for movies,
// shaped as the engine expects a media filter graph: render a file, run,
// pause, stop, ask the state, seek, read the positions, set the volume, and
// the video window with its picture. One object answers for the graph, its
// media control, its media seeking, its basic audio, its media event and its
// video window; the engine queries each of them, as it would separate
// interfaces, and releases each query.
//
// Nothing here blocks the frame: GetState answers at once, with
// VFW_S_STATE_INTERMEDIATE while a change is still under way.
//
// Backends follow the sound device's (dsound.h): "sdl" plays through
// GStreamer's playbin, "null" is a scripted graph for tests (null_audio.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/wintypes.h"

using LONGLONG = int64_t;  // media times in units of 100 ns
using REFERENCE_TIME = LONGLONG;

enum FILTER_STATE : int32_t { State_Stopped = 0, State_Paused = 1, State_Running = 2 };
using OAFilterState = int32_t;

constexpr DWORD AM_SEEKING_NoPositioning = 0x0;
constexpr DWORD AM_SEEKING_AbsolutePositioning = 0x1;
constexpr DWORD AM_SEEKING_RelativePositioning = 0x2;

constexpr HRESULT VFW_S_STATE_INTERMEDIATE = 0x00040237;
constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216u);
constexpr HRESULT VFW_E_CANNOT_RENDER = static_cast<HRESULT>(0x80040218u);
constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = static_cast<HRESULT>(0x80040265u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);

namespace plat {

// What the engine asks a graph for.
enum class MediaInterface { MediaControl, MediaSeeking, BasicAudio, MediaEvent, VideoWindow };

// Media event codes.
constexpr LONG EC_COMPLETE = 1;

// One picture of the video window: rows from top to bottom, each pixel
// 0xAARRGGBB with alpha 0xFF (the video is opaque).
struct VideoFrame {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;
};

class FilterGraph {
 public:
  virtual ~FilterGraph() = default;
  ULONG AddRef() { return ++refs_; }
  ULONG Release() {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  // Gives the same object with one more reference, or E_NOINTERFACE.
  virtual HRESULT QueryInterface(MediaInterface which, FilterGraph** out);

  // Builds the graph for a file; the name is UTF-16 as the program passes it.
  virtual HRESULT RenderFile(const std::u16string& file) = 0;
  // Builds the graph for a file the caller has opened (and checked) itself,
  // given by its descriptor: the graph plays what that open file holds and
  // never opens the name again, so the file cannot be swapped for another
  // between the check and the play. The graph keeps a duplicate of the
  // descriptor while it needs it; the caller still owns fd. The name is the
  // one the program knows the piece by.
  virtual HRESULT RenderOpenedFile(const std::u16string& file, int fd) = 0;

  // Media control.
  virtual HRESULT Run() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Stop() = 0;
  // The state; VFW_S_STATE_INTERMEDIATE while changing. Never waits longer
  // than the state already known: the timeout is accepted for the caller's sake.
  virtual HRESULT GetState(DWORD timeoutMs, OAFilterState* state) = 0;

  // Media seeking.
  virtual HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) = 0;
  virtual HRESULT GetCurrentPosition(LONGLONG* position) = 0;
  virtual HRESULT GetStopPosition(LONGLONG* position) = 0;

  // Basic audio: volume in hundredths of a decibel (-10000..0); E_NOTIMPL for
  // a file without sound.
  virtual HRESULT get_Volume(LONG* volume) = 0;
  virtual HRESULT put_Volume(LONG volume) = 0;

  // Media event: EC_COMPLETE in eventCode once the graph has played to its
  // stop position; E_ABORT while it has not (the time-out is not waited:
  // nothing here blocks the frame).
  virtual HRESULT WaitForCompletion(LONG timeoutMs, LONG* eventCode);

  // Video window: the window whose client area shows the video, its style
  // and its place in the owner's client area.
  virtual HRESULT put_Owner(HWND owner);
  virtual HRESULT put_WindowStyle(LONG style);
  virtual HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height);
  // The video window's picture: the newest frame decoded since the last
  // call goes into `frame` (its buffer reused) and the answer is true; false
  // while no new frame has come, and always for a file without video. The
  // first frame is there once RenderFile has succeeded, before Run.
  virtual bool TakeVideoFrame(VideoFrame& frame);
  HWND GetVideoOwner() const { return videoOwner_; }
  LONG GetVideoStyle() const { return videoStyle_; }
  RECT GetVideoPosition() const { return videoPosition_; }

 protected:
  FilterGraph() = default;

 private:
  ULONG refs_ = 1;
  HWND videoOwner_ = nullptr;
  LONG videoStyle_ = 0;
  RECT videoPosition_{};
};

// Creates an empty graph on the chosen backend; REGDB_E_CLASSNOTREG when the
// media framework is not available.
HRESULT CreateFilterGraph(FilterGraph** out);

// Builds the graph for a piece of the data tree named in code page 1251: the
// file is opened once through the data-tree check (a regular file inside the
// tree, after every link) and the graph plays that open file. *opened tells
// whether the check let the file open; VFW_E_NOT_FOUND when it did not.
HRESULT RenderDataFile(FilterGraph& graph, std::string_view name, bool* opened = nullptr);

}  // namespace plat
