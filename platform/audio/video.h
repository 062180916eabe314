#pragma once
// Video stand-in: clips of our own format played into an image that a renderer can upload to a
// texture.
//
// A clip is a JSON asset ("Videos/Promo" is assets/Videos/Promo.json):
//   {"duration": 3.0, "frameRate": 12, "width": 160, "height": 90,
//    "frames": ["Promo/0.png", "Promo/1.png"],   optional, relative to the JSON file's folder
//    "colors": ["#ff8040", "#4080ff"]}           optional, the colours of drawn frames
// With PNG frames, they are shown in turn (repeating when the clip has more frames than files) and
// the duration defaults to one frame each; without, frames are drawn by code: a background moving
// through the colours, a bar sweeping across, and the frame number in small squares along the top.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/render/renderer.h"

namespace pf {

class VideoClip {
 public:
  // Nothing, with a log line, when the asset is missing or malformed.
  static std::shared_ptr<VideoClip> Load(const std::string& key);
  static std::shared_ptr<VideoClip> LoadFile(const std::string& json_path);
  // Drawn frames only; colours are 0xRRGGBBAA.
  static std::shared_ptr<VideoClip> Make(std::string name, double duration, double frame_rate, int width,
                                         int height, std::vector<uint32_t> colors = {});

  const std::string& name() const { return name_; }
  double duration() const { return duration_; }
  double frameRate() const { return frame_rate_; }
  int width() const { return width_; }
  int height() const { return height_; }
  long long frameCount() const;
  // The frame shown at a time (clamped into the clip).
  long long FrameAt(double seconds) const;
  // Draws a frame into the image, at the clip's size.
  void DrawFrame(long long index, Image& into) const;

 private:
  std::string name_;
  double duration_ = 0, frame_rate_ = 0;
  int width_ = 0, height_ = 0;
  std::vector<Image> frames_;
  std::vector<uint32_t> colors_;
};

using VideoClipPtr = std::shared_ptr<VideoClip>;

// Plays a clip into its image, on the engine's unscaled time (or the scaled game time when asked),
// moved on at the start of each frame while its object is active.
class VideoPlayer : public Component {
 public:
  VideoPlayer();
  ~VideoPlayer() override;

  const VideoClipPtr& clip() const { return clip_; }
  // A different clip stops the player.
  void SetClip(VideoClipPtr clip);
  bool isLooping() const { return looping_; }
  void SetLooping(bool looping) { looping_ = looping; }
  bool useGameTime() const { return game_time_; }
  void SetUseGameTime(bool game_time);

  // Starts from the beginning, or goes on after a pause. Shows its first frame at once.
  void Play();
  // Keeps the time and the frame shown.
  void Pause();
  // Back to the start; the image is cleared.
  void Stop();
  bool isPlaying() const { return playing_; }
  bool isPaused() const { return paused_; }
  double time() const { return time_; }
  // The frame shown, -1 when none.
  long long frame() const { return frame_; }

  // The frame buffer: the clip's size, transparent before the first frame.
  const Image& image() const { return image_; }
  // Goes up with every frame drawn into the image, so that an upload can be skipped when unchanged.
  uint64_t imageVersion() const { return image_version_; }

  // Fires when the clip reaches its end: once at the end of a clip that does not loop (which then
  // stops on its last frame), at every pass of a looping one.
  Event<>& finished() { return finished_; }

  // The frame hook's step.
  static void TickAll();

 private:
  void Advance();
  void Show(long long index);
  double Now() const;

  VideoClipPtr clip_;
  bool looping_ = false, game_time_ = false;
  bool playing_ = false, paused_ = false;
  double time_ = 0;
  double origin_ = 0;  // the clock's reading at the clip's start
  long long frame_ = -1;
  Image image_;
  uint64_t image_version_ = 0;
  Event<> finished_;
};

}  // namespace pf
