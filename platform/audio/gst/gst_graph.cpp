// The media graph on GStreamer: one playbin playing the file's sound and
// decoding its video into a picture sink (subtitles switched off). GStreamer
// runs the pipeline on its own threads; every call here only asks or tells it
// and returns at once, reading the end of the file and errors from the bus
// and the newest picture from the sink without waiting.
#include <fcntl.h>
#include <gst/gst.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/audio/filter_graph.h"
#include "platform/base/codepage.h"
#include "platform/base/paths.h"

namespace plat {

namespace {

// playbin's flags: play the video and the audio, with its own volume element.
constexpr guint kPlayFlagVideo = 0x1;
constexpr guint kPlayFlagAudio = 0x2;
constexpr guint kPlayFlagSoftVolume = 0x10;

// Pictures come as 8-bit blue, green, red, alpha bytes: 0xAARRGGBB read as
// a little-endian word, the layout of the picture the engine draws.
constexpr const char* kPictureCaps = "video/x-raw,format=BGRA";
constexpr int kMaxPictureSide = 8192;

// The video window's picture: an application sink that keeps only the
// newest frame, shows the first one as soon as the graph is built (preroll)
// and does not hold back the end of the stream. It keeps to the clock, as
// a video renderer does, unless GW_GST_VIDEOSYNC=0 (tests: frames as fast as
// they are decoded). Null when the sink is not installed.
GstElement* MakePictureSink() {
  GstElement* sink = gst_element_factory_make("appsink", nullptr);
  if (!sink) return nullptr;
  GstCaps* caps = gst_caps_from_string(kPictureCaps);
  const char* sync = std::getenv("GW_GST_VIDEOSYNC");
  g_object_set(sink, "caps", caps, "max-buffers", 1u, "drop", TRUE, "wait-on-eos", FALSE, "sync",
               (sync && std::strcmp(sync, "0") == 0) ? FALSE : TRUE, nullptr);
  gst_caps_unref(caps);
  return sink;
}

// Copies a BGRA sample into the frame; false for a sample that is not one.
bool CopyPicture(GstSample* sample, VideoFrame& frame) {
  GstCaps* caps = gst_sample_get_caps(sample);
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  if (!caps || !buffer || gst_caps_get_size(caps) == 0) return false;
  const GstStructure* st = gst_caps_get_structure(caps, 0);
  int width = 0, height = 0;
  if (!gst_structure_get_int(st, "width", &width) || !gst_structure_get_int(st, "height", &height)) return false;
  if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) return false;
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return false;
  const size_t rowBytes = size_t(width) * 4;
  const bool whole = map.size >= rowBytes * size_t(height);
  if (whole) {
    frame.width = width;
    frame.height = height;
    frame.argb.resize(size_t(width) * size_t(height));
    const guint8* p = map.data;
    for (uint32_t& pixel : frame.argb) {
      pixel = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[0]);
      p += 4;
    }
  }
  gst_buffer_unmap(buffer, &map);
  return whole;
}

bool StartGstreamer() {
  static const bool ok = [] {
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
      std::fprintf(stderr, "audio: GStreamer unavailable: %s\n", error ? error->message : "?");
      if (error) g_error_free(error);
      return false;
    }
    return true;
  }();
  return ok;
}

class GstGraph final : public FilterGraph {
 public:
  explicit GstGraph(GstElement* playbin) : pipe_(playbin) {
    // The pipeline owns the sink; this keeps a reference to read its pictures.
    picture_ = MakePictureSink();
    if (picture_) {
      gst_object_ref_sink(picture_);
      g_object_set(pipe_, "video-sink", picture_, nullptr);
    }
    g_object_set(pipe_, "flags", (picture_ ? kPlayFlagVideo : 0u) | kPlayFlagAudio | kPlayFlagSoftVolume, nullptr);
    // A different sink for tests and machines without sound (GW_GST_AUDIOSINK=fakesink).
    if (const char* sinkName = std::getenv("GW_GST_AUDIOSINK")) {
      if (GstElement* sink = gst_element_factory_make(sinkName, nullptr)) {
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "sync")) {
          g_object_set(sink, "sync", FALSE, nullptr);
        }
        g_object_set(pipe_, "audio-sink", sink, nullptr);
      }
    }
    bus_ = gst_element_get_bus(pipe_);
  }

  ~GstGraph() override {
    gst_element_set_state(pipe_, GST_STATE_NULL);
    if (picture_) gst_object_unref(picture_);
    gst_object_unref(bus_);
    gst_object_unref(pipe_);
    CloseOwnFile();
  }

  HRESULT RenderFile(const std::u16string& file) override {
    std::string name;
    for (char16_t c : file) name += static_cast<char>(UnicodeToCp1251(c));
    if (!FileExists(name)) return VFW_E_NOT_FOUND;
    std::string path = ResolvePath(name);
    if (!path.empty() && path[0] != '/') path = CurrentDir() + "/" + path;
    return RenderPath(path);
  }

  HRESULT RenderOpenedFile(const std::u16string&, int fd) override {
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return VFW_E_NOT_FOUND;
    const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return VFW_E_NOT_FOUND;
    CloseOwnFile();
    ownFile_ = own;
    // The descriptor's entry under /proc opens the very file that is open,
    // whatever its name leads to by now.
    return RenderPath("/proc/self/fd/" + std::to_string(own));
  }

  HRESULT Run() override { return Change(State_Running, GST_STATE_PLAYING); }
  HRESULT Pause() override { return Change(State_Paused, GST_STATE_PAUSED); }
  HRESULT Stop() override { return Change(State_Stopped, GST_STATE_PAUSED); }

  HRESULT GetState(DWORD, OAFilterState* state) override {
    if (!state) return E_POINTER;
    ReadBus();
    if (failed_) {
      *state = State_Stopped;
      return S_OK;
    }
    *state = target_;
    if (!rendered_) return S_OK;
    GstState current = GST_STATE_VOID_PENDING;
    const GstStateChangeReturn r = gst_element_get_state(pipe_, &current, nullptr, 0);
    return r == GST_STATE_CHANGE_ASYNC ? VFW_S_STATE_INTERMEDIATE : S_OK;
  }

  HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override {
    if (!rendered_) return E_FAIL;
    (void)stop;
    (void)stopFlags;
    if (!current || (currentFlags & 0x3) != AM_SEEKING_AbsolutePositioning) return S_OK;
    const gint64 ns = *current * 100;
    if (!gst_element_seek_simple(pipe_, GST_FORMAT_TIME,
                                 static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), ns)) {
      return E_FAIL;
    }
    eos_ = false;
    lastPosition_ = *current;
    return S_OK;
  }

  HRESULT GetCurrentPosition(LONGLONG* position) override {
    if (!position) return E_POINTER;
    ReadBus();
    LONGLONG stop = 0;
    if (eos_) {
      GetStopPosition(&stop);
      lastPosition_ = stop;
    } else {
      gint64 ns = 0;
      if (rendered_ && gst_element_query_position(pipe_, GST_FORMAT_TIME, &ns)) lastPosition_ = ns / 100;
    }
    *position = lastPosition_;
    return S_OK;
  }

  HRESULT GetStopPosition(LONGLONG* position) override {
    if (!position) return E_POINTER;
    gint64 ns = 0;
    if (rendered_ && !gst_element_query_duration(pipe_, GST_FORMAT_TIME, &ns)) {
      // On a busy machine the file may still be being recognised when its
      // length is first asked for; the length is known once that ends.
      if (gst_element_get_state(pipe_, nullptr, nullptr, 0) == GST_STATE_CHANGE_ASYNC &&
          gst_element_get_state(pipe_, nullptr, nullptr, 5 * GST_SECOND) != GST_STATE_CHANGE_FAILURE) {
        gst_element_query_duration(pipe_, GST_FORMAT_TIME, &ns);
      }
    }
    if (ns > 0) duration_ = ns / 100;
    *position = duration_;
    return S_OK;
  }

  // The sink queues only its newest frame, and each frame is taken once. The
  // first frame waits apart (the preroll) until the graph runs; taking from
  // the queue lets it go, so it is asked for first.
  bool TakeVideoFrame(VideoFrame& frame) override {
    if (!picture_ || !rendered_) return false;
    GstSample* first = Pull("try-pull-preroll");
    GstSample* sample = Pull("try-pull-sample");
    if (!sample) {
      sample = first;
    } else if (first) {
      gst_sample_unref(first);
    }
    if (!sample) return false;
    const bool copied = CopyPicture(sample, frame);
    gst_sample_unref(sample);
    return copied;
  }

  HRESULT get_Volume(LONG* volume) override {
    if (!volume) return E_POINTER;
    if (!rendered_ || !HasAudio()) return E_NOTIMPL;
    *volume = volume_;
    return S_OK;
  }

  HRESULT put_Volume(LONG volume) override {
    if (!rendered_ || !HasAudio()) return E_NOTIMPL;
    if (volume < -10000 || volume > 0) return E_INVALIDARG;
    volume_ = volume;
    const double linear = volume <= -10000 ? 0.0 : std::pow(10.0, volume / 2000.0);
    g_object_set(pipe_, "volume", linear, nullptr);
    return S_OK;
  }

 private:
  HRESULT RenderPath(const std::string& path) {
    gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
    if (!uri) return VFW_E_CANNOT_RENDER;
    g_object_set(pipe_, "uri", uri, nullptr);
    g_free(uri);
    // Building the graph waits briefly for the file to be recognised, so that
    // a file nothing can play is refused here, as building a graph refuses it.
    if (gst_element_set_state(pipe_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) return VFW_E_CANNOT_RENDER;
    if (gst_element_get_state(pipe_, nullptr, nullptr, GST_SECOND) == GST_STATE_CHANGE_FAILURE) {
      ReadBus();
      return VFW_E_CANNOT_RENDER;
    }
    ReadBus();
    if (failed_) return VFW_E_CANNOT_RENDER;
    rendered_ = true;
    return S_OK;
  }

  void CloseOwnFile() {
    if (ownFile_ >= 0) close(ownFile_);
    ownFile_ = -1;
  }

  HRESULT Change(OAFilterState logical, GstState state) {
    if (!rendered_) return S_FALSE;
    target_ = logical;
    const GstStateChangeReturn r = gst_element_set_state(pipe_, state);
    if (r == GST_STATE_CHANGE_FAILURE) return E_FAIL;
    return r == GST_STATE_CHANGE_ASYNC ? S_FALSE : S_OK;
  }

  // A sample the picture sink has ready, without waiting; null when none.
  GstSample* Pull(const char* action) {
    GstSample* sample = nullptr;
    g_signal_emit_by_name(picture_, action, guint64(0), &sample);
    return sample;
  }

  // Whether the file has a sound stream; a file still being recognised counts as having one.
  bool HasAudio() {
    gint streams = 0;
    GstState current = GST_STATE_VOID_PENDING;
    if (gst_element_get_state(pipe_, &current, nullptr, 0) == GST_STATE_CHANGE_ASYNC) return true;
    g_object_get(pipe_, "n-audio", &streams, nullptr);
    return streams > 0;
  }

  void ReadBus() {
    while (GstMessage* m = gst_bus_pop_filtered(bus_, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
      if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS) {
        eos_ = true;
      } else {
        GError* error = nullptr;
        gst_message_parse_error(m, &error, nullptr);
        std::fprintf(stderr, "audio: media player: %s\n", error ? error->message : "error");
        if (error) g_error_free(error);
        failed_ = true;
      }
      gst_message_unref(m);
    }
  }

  GstElement* pipe_;
  GstElement* picture_ = nullptr;  // the video sink
  GstBus* bus_;
  int ownFile_ = -1;  // the duplicate of an opened file the pipeline reads
  bool rendered_ = false;
  bool eos_ = false;
  bool failed_ = false;
  OAFilterState target_ = State_Stopped;
  LONGLONG lastPosition_ = 0;
  LONGLONG duration_ = 0;
  LONG volume_ = 0;
};

}  // namespace

FilterGraph* MakeGstGraph() {
  if (!StartGstreamer()) return nullptr;
  GstElement* playbin = gst_element_factory_make("playbin", nullptr);
  if (!playbin) return nullptr;
  return new GstGraph(playbin);
}

}  // namespace plat
