#pragma once
// Sound clips by name, from assets/Sounds/ (WAV or Ogg).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

// What a clip's file says about its samples.
struct ClipInfo {
  int frequency = 0;     // samples a second
  int channels = 0;
  int64_t samples = 0;   // per channel
  double length() const { return frequency > 0 ? static_cast<double>(samples) / frequency : 0; }
};

// Reads the header of a WAV (PCM, float or with a sample count) or an Ogg Vorbis/Opus stream.
std::optional<ClipInfo> ParseClipInfo(std::string_view bytes);
std::optional<ClipInfo> ReadClipInfo(const std::string& path);

class AudioClip {
 public:
  // A clip of the sounds folder by name ("Shoot" is Sounds/Shoot.wav or Sounds/Shoot.ogg; a name
  // may hold sub-folders). The same object for the same name; null with a log line when there is no
  // such file or it cannot be read.
  static std::shared_ptr<AudioClip> Load(const std::string& name);
  // Names of the clips in the sounds folder (or one of its sub-folders), sorted.
  static std::vector<std::string> List(const std::string& folder = "");
  // Forgets every loaded clip (those still held keep working).
  static void ClearCache();

  AudioClip(std::string name, std::string path, ClipInfo info);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }
  float length() const { return static_cast<float>(info_.length()); }
  int frequency() const { return info_.frequency; }
  int channels() const { return info_.channels; }
  int64_t samples() const { return info_.samples; }

  // The mixer's copy of the samples, loaded on first play with a device (Mix_Chunk*).
  void* voiceData() const;
  void ReleaseVoiceData() const;

 private:
  std::string name_, path_;
  ClipInfo info_;
  mutable void* chunk_ = nullptr;
  mutable bool chunk_failed_ = false;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

}  // namespace pf
