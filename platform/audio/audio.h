#pragma once
// The audio device. It opens on first use: silent when PELLMORA_HEADLESS is set (tests, CI) or
// when no device can be opened, else SDL_mixer on the default device. Silent or not, sources keep
// their state and position on the engine's unscaled clock, so game code behaves the same.
#include "platform/audio/audio_clip.h"

namespace pf {

class AudioSource;

enum class AudioMode { Auto, Silent, Device };

class Audio {
 public:
  // Opens (Auto: as described above) unless already open; true when a device plays sound.
  static bool Open(AudioMode mode = AudioMode::Auto);
  // Closes the device; playing sources go on silently. The next use opens it again.
  static void Close();
  static bool IsSilent();

  // The listener's volume, 0 to 1, over every source.
  static float volume();
  static void SetVolume(float volume);

  // The music source: a looping source on an object kept across scene loads ("Music"), made on
  // first call; null with no running engine.
  static AudioSource* Music();
};

}  // namespace pf
