/*
 * Finds sound files under the Sounds folder, reads their length and format from the headers, and
 * hands out one shared clip object per name while the cache holds it. Loading a clip parses only
 * its header; decoded samples are fetched through SDL_mixer the first time voiceData is called
 * with a device open. From then on the mixer tracks the clip, and ReleaseVoiceData has to untrack
 * it before the samples are freed.
 */
#include "platform/audio/audio_clip.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/audio/mixer.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/storage/data_files.h"

namespace fs = std::filesystem;

namespace pf {

namespace {

// Little-endian reads with no bounds check, so callers check the size first. The casts to uint8_t
// stop a signed char from spreading its sign: bytes 44 AC (hex) give 0xAC44, which is 44100.
uint16_t U16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
uint32_t U32(std::string_view b, size_t at) { return U16(b, at) | static_cast<uint32_t>(U16(b, at + 2)) << 16; }
uint64_t U64(std::string_view b, size_t at) { return U32(b, at) | static_cast<uint64_t>(U32(b, at + 4)) << 32; }

// Walks the chunks up to "data". The format chunk has to come before it, or the frequency stays 0
// and the file is refused.
std::optional<ClipInfo> ParseWav(std::string_view b) {
  if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") return std::nullopt;
  ClipInfo info;
  int format = 0, block_align = 0;
  int64_t data_bytes = -1, fact_samples = -1;
  size_t at = 12;
  while (at + 8 <= b.size()) {
    std::string_view id = b.substr(at, 4);
    uint64_t size = U32(b, at + 4);
    size_t body = at + 8;
    uint64_t available = b.size() - body;
    if (id == "fmt " && size >= 16 && available >= 16) {
      format = U16(b, body);
      info.channels = U16(b, body + 2);
      info.frequency = static_cast<int>(U32(b, body + 4));
      block_align = U16(b, body + 12);
    } else if (id == "fact" && size >= 4 && available >= 4) {
      fact_samples = U32(b, body);
    } else if (id == "data") {
      data_bytes = static_cast<int64_t>(std::min(size, available));  // a stream may leave the size open
      break;
    }
    // Chunks are padded to an even size: a 5-byte body at 20 puts the next header at 26.
    at = body + size + (size & 1);
  }
  if (info.frequency <= 0 || info.channels <= 0 || data_bytes < 0) return std::nullopt;
  // Uncompressed samples are counted from the data size: 176400 bytes in blocks of 4 are 44100
  // samples per channel. Other formats need the count from the "fact" chunk.
  const bool linear = format == 1 || format == 3 || format == 0xFFFE;
  if (linear && block_align > 0) {
    info.samples = data_bytes / block_align;
  } else if (fact_samples >= 0) {
    info.samples = fact_samples;
  } else {
    return std::nullopt;
  }
  return info;
}

std::optional<ClipInfo> ParseOgg(std::string_view b) {
  // The first page carries the codec's identification header.
  if (b.size() < 28 || b.substr(0, 4) != "OggS") return std::nullopt;
  const size_t segments = static_cast<uint8_t>(b[26]);
  // The fixed page header is 27 bytes, followed by one length byte per segment; with one segment
  // the packet starts at 28.
  const size_t first_packet = 27 + segments;
  const uint32_t serial = U32(b, 14);
  ClipInfo info;
  int64_t pre_skip = 0;
  if (b.size() >= first_packet + 16 && b.substr(first_packet, 7) == std::string_view("\x01vorbis", 7)) {
    info.channels = static_cast<uint8_t>(b[first_packet + 11]);
    info.frequency = static_cast<int>(U32(b, first_packet + 12));
  } else if (b.size() >= first_packet + 12 && b.substr(first_packet, 8) == "OpusHead") {
    info.channels = static_cast<uint8_t>(b[first_packet + 9]);
    pre_skip = U16(b, first_packet + 10);
    info.frequency = 48000;  // Opus positions always count at 48 kHz
  } else {
    return std::nullopt;
  }
  // The last page of the stream holds the position of its last sample.
  for (size_t at = b.size() >= 27 ? b.size() - 27 : 0;; --at) {
    // Searching backwards from the end, the version byte and the serial number rule out chance
    // matches in the audio data and pages of other streams.
    if (b.compare(at, 4, "OggS") == 0 && b[at + 4] == 0 && U32(b, at + 14) == serial) {
      const uint64_t granule = U64(b, at + 6);
      // All ones means that no packet ends on this page, so an earlier page has to give the
      // position.
      if (granule != ~0ULL) {
        // Opus counts its pre-skip in the position: 48312 less 312 is 48000 samples, one second.
        info.samples = std::max<int64_t>(0, static_cast<int64_t>(granule) - pre_skip);
        break;
      }
    }
    // Checked before the decrement, as the unsigned index would wrap below 0.
    if (at == 0) return std::nullopt;
  }
  if (info.frequency <= 0 || info.channels <= 0) return std::nullopt;
  return info;
}

// In order of preference: when both files exist, Load takes the .wav.
const char* const kExtensions[] = {".wav", ".ogg"};

struct Cache {
  std::map<std::string, AudioClipPtr> clips;
};
// Never destroyed: clips may be released from exit handlers.
Cache& TheCache() {
  static Cache* cache = new Cache;
  return *cache;
}

std::string SoundsFolder() { return Resources::PathOf("Sounds"); }

}  // namespace

std::optional<ClipInfo> ParseClipInfo(std::string_view bytes) {
  if (auto wav = ParseWav(bytes)) return wav;
  return ParseOgg(bytes);
}

// Reads the whole file, because an Ogg stream's length is found at its end.
std::optional<ClipInfo> ReadClipInfo(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ParseClipInfo(ss.str());
}

AudioClip::AudioClip(std::string name, std::string path, ClipInfo info)
    : name_(std::move(name)), path_(std::move(path)), info_(info) {}

AudioClip::~AudioClip() { ReleaseVoiceData(); }

// Only successes are cached, so a failed name is looked up and logged again on the next call. An
// unreadable .wav ends the search without trying the .ogg.
AudioClipPtr AudioClip::Load(const std::string& name) {
  auto& cache = TheCache().clips;
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  if (!DataFiles::IsValidName(name)) {
    Log::Error("audio clip name refused: " + name);
    return nullptr;
  }
  for (const char* extension : kExtensions) {
    std::string path = (fs::path(SoundsFolder()) / (name + extension)).string();
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) continue;
    auto info = ReadClipInfo(path);
    if (!info) {
      Log::Error("audio clip " + name + " could not be read: " + path);
      return nullptr;
    }
    // The clip's own name drops the folders ("UI/Click" becomes "Click"), while the cache key
    // keeps them.
    auto clip = std::make_shared<AudioClip>(fs::path(name).filename().string(), path, *info);
    cache[name] = clip;
    return clip;
  }
  Log::Error("audio clip not found: " + name);
  return nullptr;
}

std::vector<std::string> AudioClip::List(const std::string& folder) {
  std::vector<std::string> names;
  if (!folder.empty() && !DataFiles::IsValidName(folder)) return names;
  fs::path dir = folder.empty() ? fs::path(SoundsFolder()) : fs::path(SoundsFolder()) / folder;
  std::error_code ec;
  // With the error code, a missing folder gives an empty list instead of an exception.
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::error_code type_ec;
    if (!entry.is_regular_file(type_ec)) continue;
    std::string ext = entry.path().extension().string();
    if (std::find(std::begin(kExtensions), std::end(kExtensions), ext) == std::end(kExtensions)) continue;
    std::string stem = entry.path().stem().string();
    names.push_back(folder.empty() ? stem : folder + "/" + stem);
  }
  std::sort(names.begin(), names.end());
  // A clip present as both .wav and .ogg yields the same name twice; unique needs the sorted
  // order.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// A later Load of the same name builds a new object, distinct from one still held.
void AudioClip::ClearCache() { TheCache().clips.clear(); }

void* AudioClip::voiceData() const {
  // A failed load is remembered, so later plays return null without reading the file or logging
  // again.
  if (chunk_ || chunk_failed_ || !detail::MixerHasDevice()) return chunk_;
  chunk_ = Mix_LoadWAV(path_.c_str());
  if (!chunk_) {
    chunk_failed_ = true;
    Log::Error("audio clip " + name_ + " could not be loaded for playing: " + Mix_GetError());
  } else {
    detail::MixerTrack(this);
  }
  return chunk_;
}

void AudioClip::ReleaseVoiceData() const {
  if (!chunk_) return;
  // Must come before the free: it halts the voices still playing these samples.
  detail::MixerForget(this, chunk_);
  Mix_FreeChunk(static_cast<Mix_Chunk*>(chunk_));
  chunk_ = nullptr;
  chunk_failed_ = false;
}

}  // namespace pf
