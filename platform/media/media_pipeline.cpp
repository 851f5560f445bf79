/*
 * Plays one media item at a time through a playbin and passes its progress to a listener. Two
 * threads meet here: the streaming thread stores the newest picture under a mutex and writes to an
 * event descriptor, while the UI thread polls that descriptor together with the bus and handles
 * both in Dispatch. State reports all go through SetState, whether they come from Play, Stop or a
 * bus message. Pictures are not pushed: the listener is told that one arrived and copies it out
 * with LatestFrame.
 */
#include "platform/media/media_pipeline.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/base/paths.h"
#include "platform/base/utf.h"

namespace platform::media {

struct MediaPipeline::Impl {
  GstElement* playbin = nullptr;
  GstBus* bus = nullptr;
  GPollFD busFd{};
  // Written by the app sink's streaming thread when a picture arrived, read
  // by the UI thread's wait source.
  int frameSignal = -1;
  mutable std::mutex frameMutex;
  GstSample* latest = nullptr;  // under frameMutex
  PipelineState state = PipelineState::Stopped;

  // The playbin goes to NULL first because that ends the streaming threads, whose callback uses
  // latest and frameSignal. Only then can both be released without the lock. Members may still be
  // unset when Create gave up early.
  ~Impl() {
    if (playbin != nullptr) {
      gst_element_set_state(playbin, GST_STATE_NULL);
      gst_object_unref(playbin);
    }
    if (bus != nullptr) gst_object_unref(bus);
    if (latest != nullptr) gst_sample_unref(latest);
    if (frameSignal >= 0) close(frameSignal);
  }

  void DropFrame() {
    std::lock_guard lock(frameMutex);
    if (latest != nullptr) gst_sample_unref(latest);
    latest = nullptr;
  }
};

namespace {

// Initialisation is tried once per process; a failure is remembered, so later calls return false
// without another attempt.
bool StartGStreamer() {
  static const bool started = [] {
    GError* error = nullptr;
    if (gst_init_check(nullptr, nullptr, &error)) return true;
    std::fprintf(stderr, "media: GStreamer cannot start: %s\n", error ? error->message : "unknown error");
    g_clear_error(&error);
    return false;
  }();
  return started;
}

bool FakeSinks() {
  const char* value = std::getenv("PLATFORM_MEDIA_SINK");
  return value != nullptr && std::strcmp(value, "fake") == 0;
}

// Streaming thread: keeps the newest picture and signals the UI thread.
GstFlowReturn OnNewSample(GstAppSink* sink, gpointer data) {
  auto* impl = static_cast<MediaPipeline::Impl*>(data);
  // The pulled sample belongs to us, and its reference passes to latest below. A picture nobody
  // fetched in time is simply replaced.
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (sample == nullptr) return GST_FLOW_OK;
  {
    std::lock_guard lock(impl->frameMutex);
    if (impl->latest != nullptr) gst_sample_unref(impl->latest);
    impl->latest = sample;
  }
  const std::uint64_t one = 1;
  // Each write adds one to the event counter, so three pictures before the next Dispatch are read
  // as a single 3 and cause one callback. The result can be ignored: a full counter is already
  // readable.
  [[maybe_unused]] const ssize_t n = write(impl->frameSignal, &one, sizeof(one));
  return GST_FLOW_OK;
}

GstElement* MakeFakeSink() {
  GstElement* sink = gst_element_factory_make("fakesink", nullptr);
  if (sink != nullptr) g_object_set(sink, "sync", FALSE, nullptr);
  return sink;
}

GstElement* MakePictureSink(MediaPipeline::Impl* impl) {
  GstElement* sink = gst_element_factory_make("appsink", nullptr);
  if (sink == nullptr) return nullptr;
  GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr);
  // The sink queues a single buffer and discards the old one, so a slow UI thread never holds up
  // streaming.
  g_object_set(sink, "caps", caps, "max-buffers", 1, "drop", TRUE, nullptr);
  gst_caps_unref(caps);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = &OnNewSample;
  // The callback structure is copied, so it may live on the stack, but impl is kept as a bare
  // pointer and must outlive the sink's streaming.
  gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, impl, nullptr);
  return sink;
}

}  // namespace

std::shared_ptr<MediaPipeline> MediaPipeline::Create(PipelineListener* listener) {
  if (!StartGStreamer()) return nullptr;
  std::shared_ptr<MediaPipeline> pipeline(new MediaPipeline());
  pipeline->listener_ = listener;
  pipeline->impl_ = std::make_unique<Impl>();
  Impl& impl = *pipeline->impl_;
  impl.playbin = gst_element_factory_make("playbin", nullptr);
  if (impl.playbin == nullptr) {
    std::fprintf(stderr, "media: GStreamer has no playbin\n");
    return nullptr;
  }
  // A new element carries a floating reference; taking it over gives the one that the destructor
  // releases.
  gst_object_ref_sink(impl.playbin);
  // Non-blocking, so neither the streaming thread's write nor the UI thread's read can stall.
  impl.frameSignal = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  const bool fake = FakeSinks();
  GstElement* video = fake ? MakeFakeSink() : MakePictureSink(&impl);
  GstElement* audio = fake ? MakeFakeSink() : gst_element_factory_make("autoaudiosink", nullptr);
  // A sink that is missing is left to playbin's own choice.
  if (video != nullptr) g_object_set(impl.playbin, "video-sink", video, nullptr);
  if (audio != nullptr) g_object_set(impl.playbin, "audio-sink", audio, nullptr);
  impl.bus = gst_element_get_bus(impl.playbin);
  gst_bus_get_pollfd(impl.bus, &impl.busFd);
  return pipeline;
}

MediaPipeline::~MediaPipeline() = default;

// Repeated states are not reported. The new state is stored before the callback, so a listener
// that calls Play or Stop from inside it works from the current value.
void MediaPipeline::SetState(PipelineState state) {
  if (impl_->state == state) return;
  impl_->state = state;
  if (listener_ != nullptr) listener_->OnPipelineState(state);
}

bool MediaPipeline::Play(const std::string& uri) {
  // The playbin takes up a new URI only when started afresh, so it is brought back to NULL first.
  // If something was playing, the listener sees Stopped and then Opening.
  Stop();
  g_object_set(impl_->playbin, "uri", uri.c_str(), nullptr);
  // Success only means that starting is under way; Playing, or a later failure, arrives as a bus
  // message in Dispatch.
  if (gst_element_set_state(impl_->playbin, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    std::fprintf(stderr, "media: cannot play %s\n", uri.c_str());
    gst_element_set_state(impl_->playbin, GST_STATE_NULL);
    SetState(PipelineState::Failed);
    return false;
  }
  SetState(PipelineState::Opening);
  return true;
}

void MediaPipeline::Stop() {
  gst_element_set_state(impl_->playbin, GST_STATE_NULL);
  // Messages of the media that was playing (its end, its errors) are stale.
  gst_bus_set_flushing(impl_->bus, TRUE);
  // Flushing has to be switched off again, or the bus would discard the next media's messages too.
  gst_bus_set_flushing(impl_->bus, FALSE);
  // Dropped after the streaming has ended, so no late picture can replace it. A signal already
  // written may still cause a frame callback, for which LatestFrame then returns false.
  impl_->DropFrame();
  SetState(PipelineState::Stopped);
}

bool MediaPipeline::LatestFrame(VideoFrame& frame) const {
  // Held during the whole copy, since the caps and buffer below are borrowed from the sample and
  // would go with it.
  std::lock_guard lock(impl_->frameMutex);
  if (impl_->latest == nullptr) return false;
  GstCaps* caps = gst_sample_get_caps(impl_->latest);
  GstBuffer* buffer = gst_sample_get_buffer(impl_->latest);
  const GstStructure* shape = caps ? gst_caps_get_structure(caps, 0) : nullptr;
  int width = 0;
  int height = 0;
  if (shape == nullptr || buffer == nullptr || !gst_structure_get_int(shape, "width", &width) ||
      !gst_structure_get_int(shape, "height", &height) || width <= 0 || height <= 0)
    return false;
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return false;
  // Rows of BGRx are 4-byte aligned already: the stride is width * 4.
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  // 1920 x 1080 needs 2,073,600 pixels, or 8,294,400 bytes. A smaller buffer leaves the caller's
  // frame untouched.
  const bool whole = map.size >= count * 4;
  if (whole) {
    frame.width = width;
    frame.height = height;
    frame.pixels.resize(count);
    std::memcpy(frame.pixels.data(), map.data, count * 4);
    // The fourth byte of BGRx is undefined, so it is forced to opaque: 0x00123456 becomes
    // 0xFF123456.
    for (auto& pixel : frame.pixels) pixel |= 0xFF000000u;
  }
  gst_buffer_unmap(buffer, &map);
  return whole;
}

int MediaPipeline::Prepare(std::vector<pollfd>& fds) {
  // The order matters: Dispatch expects the frame signal at index 1.
  fds.push_back(pollfd{impl_->busFd.fd, POLLIN, 0});
  fds.push_back(pollfd{impl_->frameSignal, POLLIN, 0});
  return -1;
}

void MediaPipeline::Dispatch(const std::vector<pollfd>& fds) {
  if (fds.size() == 2 && (fds[1].revents & POLLIN)) {
    std::uint64_t drained = 0;
    // Reading resets the counter to zero; otherwise the descriptor would stay readable and wake
    // every wait.
    [[maybe_unused]] const ssize_t n = read(impl_->frameSignal, &drained, sizeof(drained));
    if (listener_ != nullptr) listener_->OnPipelineFrame();
  }
  // The bus is emptied whichever descriptor woke the thread.
  while (GstMessage* message = gst_bus_pop(impl_->bus)) {
    switch (GST_MESSAGE_TYPE(message)) {
      case GST_MESSAGE_EOS:
        SetState(PipelineState::Ended);
        break;
      case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        std::fprintf(stderr, "media: %s\n", error ? error->message : "playing failed");
        g_clear_error(&error);
        gst_element_set_state(impl_->playbin, GST_STATE_NULL);
        SetState(PipelineState::Failed);
        break;
      }
      case GST_MESSAGE_STATE_CHANGED:
        // Elements inside the playbin post state changes too; only its own describe the whole.
        if (GST_MESSAGE_SRC(message) == GST_OBJECT(impl_->playbin)) {
          GstState old = GST_STATE_NULL, now = GST_STATE_NULL, pending = GST_STATE_NULL;
          gst_message_parse_state_changed(message, &old, &now, &pending);
          // Pausing counts only when coming from Playing, so the passage through PAUSED while
          // opening is not reported.
          if (now == GST_STATE_PLAYING)
            SetState(PipelineState::Playing);
          else if (now == GST_STATE_PAUSED && old == GST_STATE_PLAYING && impl_->state == PipelineState::Playing)
            SetState(PipelineState::Paused);
        }
        break;
      default:
        break;
    }
    gst_message_unref(message);
  }
}

std::string MediaUri(const std::u16string& location) {
  if (location.empty()) return {};
  const std::string text = platform::Utf16ToUtf8(location);
  // Text that already has a scheme is passed on as it is, with no check that it can be played.
  if (text.find("://") != std::string::npos) return text;
  const std::string path = platform::ToLinuxPath(location);
  if (path.empty()) return {};
  GError* error = nullptr;
  gchar* uri = gst_filename_to_uri(path.c_str(), &error);
  g_clear_error(&error);
  if (uri == nullptr) return {};
  std::string result = uri;
  g_free(uri);
  return result;
}

}  // namespace platform::media
