// One GStreamer playbin for the media player, run from the UI thread's
// message waits (a wait source over the pipeline's bus and a frame signal),
// so every state change and every picture is handled on the UI thread.
//
// Sinks: the picture goes to an app sink in 32-bit BGRx, the sound to the
// system's audio sink. With PLATFORM_MEDIA_SINK=fake both are fake sinks
// that do not wait for the clock (tests play a file to its end at once).
//
// No GStreamer or GLib type crosses this header. UI thread only, except
// where a member says otherwise.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/user/wait_sources.h"

namespace platform::media {

enum class PipelineState { Stopped, Opening, Playing, Paused, Ended, Failed };

class PipelineListener {
 public:
  virtual void OnPipelineState(PipelineState state) = 0;
  virtual void OnPipelineFrame() = 0;

 protected:
  ~PipelineListener() = default;
};

// A copy of the latest picture: width x height pixels, 0xFFRRGGBB, rows top
// to bottom.
struct VideoFrame {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

class MediaPipeline : public platform::WaitSource {
 public:
  // Null (logged) when GStreamer cannot start or has no playbin.
  static std::shared_ptr<MediaPipeline> Create(PipelineListener* listener);
  ~MediaPipeline() override;

  // Plays `uri` ("file:///...", "http://..."); false (logged) when the
  // pipeline refuses to start.
  bool Play(const std::string& uri);
  // Stops and lets go of the media.
  void Stop();
  // The listener goes away: no more calls.
  void Detach() { listener_ = nullptr; }
  // The latest picture, false when none arrived yet.
  bool LatestFrame(VideoFrame& frame) const;

  int Prepare(std::vector<pollfd>& fds) override;
  void Dispatch(const std::vector<pollfd>& fds) override;

  struct Impl;

 private:
  MediaPipeline() = default;
  void SetState(PipelineState state);

  std::unique_ptr<Impl> impl_;
  PipelineListener* listener_ = nullptr;
};

// A file path in Windows or Linux form, or a URI, as a URI for the player.
// Empty when the text names nothing playable.
std::string MediaUri(const std::u16string& location);

}  // namespace platform::media
