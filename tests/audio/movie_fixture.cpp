/*
 * Describes a pipeline in GStreamer's text form, runs it and waits until the file is complete or
 * something fails. The library is initialised first, then the pipeline is parsed, played and
 * watched through its bus. Each failure is turned into text in `error` and a false result, and a
 * pipeline that was built is shut down whatever the outcome.
 */
#include "tests/audio/movie_fixture.h"

#include <gst/gst.h>

namespace gwtest {

bool MakeTestMovie(const std::string& path, std::string& error) {
  GError* failure = nullptr;
  if (!gst_init_check(nullptr, nullptr, &failure)) {
    error = failure ? failure->message : "GStreamer does not start";
    if (failure) g_error_free(failure);
    return false;
  }
  // Two parts joined one after the other; the caps after the join fix the
  // size, the rate and the raw format the file stores.
  const std::string description =
      "concat name=parts ! video/x-raw,format=BGRx,width=32,height=24,framerate=25/1 ! avimux ! filesink "
      "location=\"" + path + "\" "
      "videotestsrc num-buffers=2 pattern=green ! parts. "
      "videotestsrc num-buffers=3 pattern=red ! video/x-raw,width=32,height=12,framerate=25/1 ! "
      "videobox bottom=-12 fill=blue ! videoconvert ! parts.";
  GstElement* pipeline = gst_parse_launch(description.c_str(), &failure);
  if (!pipeline) {
    error = failure ? failure->message : "the pipeline cannot be built";
    if (failure) g_error_free(failure);
    return false;
  }
  if (failure) g_error_free(failure);  // a warning about an optional part
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* end = gst_bus_timed_pop_filtered(bus, 20 * GST_SECOND,
                                               static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  // A null `end` means the wait timed out, so it is checked before the message type is read.
  bool ok = end && GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS;
  if (!end) {
    error = "the movie was not finished in 20 seconds";
  } else if (!ok) {
    GError* e = nullptr;
    gst_message_parse_error(end, &e, nullptr);
    error = e ? e->message : "error";
    if (e) g_error_free(e);
  }
  if (end) gst_message_unref(end);
  gst_object_unref(bus);
  // An element must be back in the NULL state before its last reference is dropped.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return ok;
}

}  // namespace gwtest
