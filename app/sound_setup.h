#pragma once
// The game's sound: every scene holds a sound system over the game's sound collection, and the
// title, the level list and the game screen make the music object when there is none yet.

namespace app {

// The sound collection every scene plays from.
inline constexpr const char* kGameSounds = "Sounds/Collections/Game";
// The clip the music object starts with.
inline constexpr const char* kMusicClip = "Bgm";

// A sound system in the scene being loaded: the game's clips and a pool of sound objects.
// Nothing when the scene has one already.
void AddSoundSystem();
// The music object (kept across scene loads) looping the music clip, muted while music is
// switched off so that switching it on is heard at once. Nothing when one exists.
void AddBackgroundMusic();

}  // namespace app
