/*
 * Turns a JSON description, with or without picture files, into a clip of fixed size and length,
 * and plays clips into an image by the clock. Loading checks the rate, size and duration before it
 * hands out a clip. A player keeps the clock reading at which its clip would have begun and
 * derives its position from that on each tick, rather than adding up steps. Control goes from
 * TickAll to Advance, FrameAt turns the position into an index, and Show redraws only when that
 * index has changed.
 */
#include "platform/audio/video.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/audio/mixer.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/time.h"
#include "platform/storage/data_files.h"

namespace fs = std::filesystem;

namespace pf {

namespace {

constexpr uint32_t kDefaultColors[] = {0x2E86DEFF, 0xF5A623FF, 0x7ED321FF};
// The most a clip may ask for: pixels per side, frame files, seconds, frames per second.
constexpr int kMaxSide = 4096;
constexpr size_t kMaxFrameFiles = 1000;
constexpr double kMaxDuration = 24 * 60 * 60;
constexpr double kMaxFrameRate = 1000;

// Kept on the heap and not freed, so that a player destroyed while the program exits still finds
// the list it has to leave.
std::vector<VideoPlayer*>& Players() {
  static auto* players = new std::vector<VideoPlayer*>;
  return *players;
}

// Takes "#rrggbb" or "#rrggbbaa"; the short form gets full alpha, so "#ff8040" becomes 0xFF8040FF.
std::optional<uint32_t> ParseColor(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  std::string text = value.get<std::string>();
  if (text.size() != 7 && text.size() != 9) return std::nullopt;
  if (text[0] != '#') return std::nullopt;
  // stoul would accept a sign or a space and stop quietly at a bad letter, so the digits are
  // checked first; at most eight of them always fit in 32 bits.
  for (size_t i = 1; i < text.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
  uint32_t rgba = static_cast<uint32_t>(std::stoul(text.substr(1), nullptr, 16));
  return text.size() == 7 ? (rgba << 8) | 0xFF : rgba;
}

// Blends the four bytes separately, so no channel carries into its neighbour. This needs t within
// 0 to 1: bytes 0x00 and 0xFF at 0.6 give 153, but a t beyond 1 could pass 255.
uint32_t Lerp(uint32_t a, uint32_t b, double t) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    double x = ((a >> shift) & 0xFF) * (1 - t) + ((b >> shift) & 0xFF) * t;
    out |= static_cast<uint32_t>(std::lround(x)) << shift;
  }
  return out;
}

std::optional<Image> LoadFrame(const std::string& path) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) return std::nullopt;
  // RGBA8888 packs a pixel as 0xRRGGBBAA, as Image does.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA8888, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return std::nullopt;
  Image image(rgba->w, rgba->h);
  SDL_LockSurface(rgba);
  for (int y = 0; y < rgba->h; ++y) {
    // SDL may pad its rows, so a row starts at y times the pitch in bytes, while the image's rows
    // follow each other without gaps.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch);
    std::copy(row, row + rgba->w, image.pixels.begin() + static_cast<ptrdiff_t>(y) * rgba->w);
  }
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return image;
}

}  // namespace

// ---- VideoClip ----

VideoClipPtr VideoClip::Load(const std::string& key) {
  if (!Resources::IsInsideKey(key)) {
    Log::Error("video clip name refused: " + key);
    return nullptr;
  }
  return LoadFile(Resources::PathOf(key + ".json"));
}

VideoClipPtr VideoClip::LoadFile(const std::string& json_path) {
  std::ifstream in(json_path, std::ios::binary);
  if (!in) {
    Log::Error("video clip not found: " + json_path);
    return nullptr;
  }
  std::ostringstream text;
  text << in.rdbuf();
  auto json = ParseJson(text.str(), "video clip " + json_path);
  if (!json) return nullptr;
  if (!json->is_object()) {
    Log::Error("video clip " + json_path + ": not an object");
    return nullptr;
  }
  auto clip = std::make_shared<VideoClip>();
  clip->name_ = fs::path(json_path).stem().string();
  const Json& j = *json;
  auto number = [&](const char* field, double fallback) {
    return j.contains(field) && j[field].is_number() ? j[field].get<double>() : fallback;
  };
  clip->frame_rate_ = number("frameRate", 12);
  // The negated range also refuses a NaN, which fails every comparison. A rate of 0 passes and
  // means a still with one frame.
  if (!(clip->frame_rate_ >= 0 && clip->frame_rate_ <= kMaxFrameRate)) {
    Log::Error("video clip " + json_path + ": frame rate out of range");
    return nullptr;
  }
  if (j.contains("frames")) {
    if (!j["frames"].is_array()) {
      Log::Error("video clip " + json_path + ": frames is not a list");
      return nullptr;
    }
    if (j["frames"].size() > kMaxFrameFiles) {
      Log::Error("video clip " + json_path + ": more than " + std::to_string(kMaxFrameFiles) + " frames");
      return nullptr;
    }
    const fs::path folder = fs::path(json_path).parent_path();
    for (const Json& entry : j["frames"]) {
      std::string file = entry.is_string() ? entry.get<std::string>() : "";
      if (!DataFiles::IsValidName(file)) {
        Log::Error("video clip " + json_path + ": frame name refused: " + entry.dump());
        return nullptr;
      }
      auto frame = LoadFrame((folder / file).string());
      if (!frame) {
        Log::Error("video clip " + json_path + ": frame " + file + " could not be read: " + IMG_GetError());
        return nullptr;
      }
      clip->frames_.push_back(std::move(*frame));
    }
  }
  const bool has_frames = !clip->frames_.empty();
  // Checked as doubles: a cast of one past int's range would be undefined.
  const double width = number("width", has_frames ? clip->frames_[0].width : 160);
  const double height = number("height", has_frames ? clip->frames_[0].height : 90);
  // Keeps the default duration from dividing by zero: 24 files at rate 12 last 2 seconds, and at
  // rate 0 each file counts for one second.
  const double frame_rate = clip->frame_rate_ > 0 ? clip->frame_rate_ : 1;
  clip->duration_ = number("duration", has_frames ? clip->frames_.size() / frame_rate : 1);
  if (!(width >= 1 && width <= kMaxSide && height >= 1 && height <= kMaxSide && clip->duration_ >= 0 &&
        clip->duration_ <= kMaxDuration)) {
    Log::Error("video clip " + json_path + ": size or duration out of range");
    return nullptr;
  }
  // The cast drops a fraction, so 160.9 becomes 160; the check above has made sure that at least 1
  // is left.
  clip->width_ = static_cast<int>(width);
  clip->height_ = static_cast<int>(height);
  if (j.contains("colors") && j["colors"].is_array()) {
    for (const Json& c : j["colors"]) {
      auto color = ParseColor(c);
      if (!color) {
        Log::Error("video clip " + json_path + ": colour not understood: " + c.dump());
        return nullptr;
      }
      clip->colors_.push_back(*color);
    }
  }
  return clip;
}

// Pulls size and duration into range instead of refusing them, so a width of 0 becomes 1 and one
// of 5000 becomes 4096.
VideoClipPtr VideoClip::Make(std::string name, double duration, double frame_rate, int width, int height,
                             std::vector<uint32_t> colors) {
  auto clip = std::make_shared<VideoClip>();
  clip->name_ = std::move(name);
  clip->duration_ = std::clamp(duration, 0.0, kMaxDuration);
  clip->frame_rate_ = frame_rate;
  clip->width_ = std::clamp(width, 1, kMaxSide);
  clip->height_ = std::clamp(height, 1, kMaxSide);
  clip->colors_ = std::move(colors);
  return clip;
}

// A part of a frame at the end counts as a whole one: 2.5 seconds at rate 1 give 3 frames. The
// small subtraction keeps a product that rounding put just above 36 from becoming 37.
long long VideoClip::frameCount() const {
  if (frame_rate_ <= 0) return 1;
  return std::max(1LL, static_cast<long long>(std::ceil(duration_ * frame_rate_ - 1e-9)));
}

// The small addition lets a time that rounding left just short of a frame's start count as that
// frame. The end itself belongs to the last frame: 3 seconds at rate 12 give 36, clamped to 35.
long long VideoClip::FrameAt(double seconds) const {
  if (frame_rate_ <= 0) return 0;
  long long index = static_cast<long long>(std::floor(seconds * frame_rate_ + 1e-9));
  return std::clamp(index, 0LL, frameCount() - 1);
}

// Expects an index from 0 to frameCount() - 1, as FrameAt gives; the blend weights and the bar's
// place are worked out from it and would leave their ranges otherwise.
void VideoClip::DrawFrame(long long index, Image& into) const {
  if (into.width != width_ || into.height != height_) into = Image(width_, height_);
  if (!frames_.empty()) {
    // Files are shown in turn, scaled to the clip's size when theirs differs.
    const Image& source = frames_[static_cast<size_t>(index % static_cast<long long>(frames_.size()))];
    // Nearest pixel, multiplied before dividing to keep the precision: from a source 80 wide to a
    // clip 160 wide, x = 159 reads column 79.
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        into.Set(x, y, source.At(x * source.width / width_, y * source.height / height_));
    return;
  }
  // Drawn: the background moves through the colours over the clip.
  std::vector<uint32_t> colors = colors_;
  if (colors.empty()) colors.assign(std::begin(kDefaultColors), std::end(kDefaultColors));
  const long long count = frameCount();
  // Divides by the last index, so that the last frame reaches exactly 1; a clip of one frame stays
  // at 0 instead of dividing by zero.
  const double progress = count > 1 ? static_cast<double>(index) / (count - 1) : 0;
  const double along = progress * (colors.size() - 1);
  // With three colours and progress 0.75, along is 1.5: halfway from the second colour to the
  // third. At progress 1 both indices rest on the last colour.
  const size_t from = std::min(colors.size() - 1, static_cast<size_t>(along));
  const size_t to = std::min(colors.size() - 1, from + 1);
  const uint32_t background = Lerp(colors[from], colors[to], along - from);
  std::fill(into.pixels.begin(), into.pixels.end(), background);
  // A light bar sweeping from left to right.
  const int bar_width = std::max(1, width_ / 16);
  // The sweep is shortened by the bar's own width, so the bar ends flush with the right edge: at
  // width 160 it is 10 wide and goes from 0 to 150.
  const int bar_x = static_cast<int>(progress * (width_ - bar_width));
  const uint32_t bar = Lerp(background, 0xFFFFFFFF, 0.6);
  for (int y = 0; y < height_; ++y)
    for (int x = bar_x; x < bar_x + bar_width; ++x) into.Set(x, y, bar);
  // The frame number in binary, lowest bit on the left, as white and black squares.
  const int cell = std::max(1, std::min(width_ / 24, height_ / 8));
  // At 160 by 90 a cell is 6 pixels and all 16 bits take 96. A narrow clip drops the high bits
  // that do not fit. Frame 5 starts white, black, white.
  for (int bit = 0; bit < 16 && (bit + 1) * cell <= width_; ++bit) {
    const uint32_t mark = (index >> bit) & 1 ? 0xFFFFFFFF : 0x000000FF;
    for (int y = 0; y < cell && y < height_; ++y)
      for (int x = bit * cell; x < (bit + 1) * cell; ++x) into.Set(x, y, mark);
  }
}

// ---- VideoPlayer ----

VideoPlayer::VideoPlayer() {
  // The list holds plain pointers, so the destructor has to take this one out again.
  Players().push_back(this);
  detail::EnsureFrameHook(&VideoPlayer::TickAll);
}

VideoPlayer::~VideoPlayer() { std::erase(Players(), this); }

void VideoPlayer::TickAll() {

  // Handlers of the finished event may create or destroy players.
  std::vector<Ref<VideoPlayer>> players(Players().begin(), Players().end());
  for (const auto& ref : players) {
    // Null for a player that an earlier handler destroyed during this pass. Players created during
    // it are not in the copy and get their first tick on a later pass.
    VideoPlayer* player = ref.Get();
    if (!player) continue;
    if (player->isActiveAndEnabled()) player->Advance();
    else player->origin_ = player->Now() - player->time_;  // hidden: the position holds
  }
}

void VideoPlayer::SetClip(VideoClipPtr clip) {
  // Setting the same clip again leaves playback undisturbed.
  if (clip == clip_) return;
  Stop();
  clip_ = std::move(clip);
}

void VideoPlayer::Play() {
  if (!clip_) return;
  detail::EnsureFrameHook(&VideoPlayer::TickAll);
  if (playing_) return;
  if (!paused_) time_ = 0;  // stopped or at the end: from the start
  // Pausing leaves origin_ behind while the clock runs on, so it is set anew here: resuming at 1.5
  // with the clock at 20 gives 18.5.
  origin_ = Now() - time_;
  playing_ = true;
  paused_ = false;
  Show(clip_->FrameAt(time_));
}

double VideoPlayer::Now() const { return game_time_ ? Time::time() : Time::unscaledTime(); }

void VideoPlayer::SetUseGameTime(bool game_time) {
  if (game_time == game_time_) return;
  // Set before origin_ is worked out, because Now() picks its clock by this flag.
  game_time_ = game_time;
  origin_ = Now() - time_;  // the position carries over to the other clock
}

void VideoPlayer::Pause() {
  if (!playing_) return;
  playing_ = false;
  paused_ = true;
}

void VideoPlayer::Stop() {
  playing_ = false;
  paused_ = false;
  time_ = 0;
  // Makes the next Show draw even frame 0, which the cleared image no longer holds.
  frame_ = -1;
  if (!image_.pixels.empty()) {
    std::fill(image_.pixels.begin(), image_.pixels.end(), 0u);
    // Clearing changes the pixels too, so whoever compares versions has to see a new one.
    ++image_version_;
  }
}

// Needs a clip to be set; the callers check that first. Resuming on the frame already shown costs
// no redraw and no new version.
void VideoPlayer::Show(long long index) {
  if (index == frame_) return;
  frame_ = index;
  clip_->DrawFrame(index, image_);
  ++image_version_;
}

void VideoPlayer::Advance() {
  if (!playing_ || !clip_) return;
  const VideoClipPtr clip = clip_;  // a handler may change the clip
  time_ = std::max(0.0, Now() - origin_);
  const double duration = clip->duration();
  int ends = 0;
  if (time_ >= duration) {
    // A looping clip of zero length takes the other branch and ends at once, since it could not be
    // divided into passes.
    if (looping_ && duration > 0) {
      // With a duration of 3 and a time of 7.5, two passes are over: origin_ moves on by 6, the
      // time becomes 1.5 and the event fires twice. The cap limits only the events after a long
      // stall, not the shift in time.
      const double passes = std::floor(time_ / duration);
      ends = static_cast<int>(std::min(1000.0, passes));
      origin_ += passes * duration;
      time_ -= passes * duration;
    } else {
      ends = 1;
      time_ = duration;
      playing_ = false;
    }
  }
  // The frame and the state are settled before any handler runs, so a handler that calls Play or
  // SetClip is not overwritten afterwards.
  Show(clip->FrameAt(time_));
  for (int i = 0; i < ends; ++i) finished_.Invoke();
}

}  // namespace pf
