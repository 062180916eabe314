/*
 * Turns UTF-8 text into lines of positioned runs, each run set in a single font face, and keeps
 * the results in a cache. LayOut decodes the text, splits it at newlines and passes each paragraph
 * to LayOutParagraph, which picks a face per character, groups characters into unbreakable units,
 * fills lines greedily and cuts each line into runs. LayOut then derives one line height and
 * baseline from the faces that were used. Fonts come from a shared library that opens each face
 * and size on first use; when none can be opened, sizes are estimated from the character count.
 */
#include "platform/render/text_layout.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/core/utf8.h"

namespace pf::text {
namespace {

// Indexed by Face, so the order must match that enum. Both CJK faces use the same file, and Get()
// makes the bold one by style.
const char* const kFontFiles[kFaceCount] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
};

class FontLibrary {
 public:
  FontLibrary() {
    if (TTF_Init() != 0) {
      Log::Error(std::string("text: SDL_ttf could not start: ") + TTF_GetError());
      return;
    }
    ready_ = true;
  }
  ~FontLibrary() {
    // Fonts have to be closed while SDL_ttf is still running, so TTF_Quit comes last.
    for (auto& [key, font] : fonts_)
      if (font) TTF_CloseFont(font);
    fonts_.clear();
    if (ready_) TTF_Quit();
  }

  TTF_Font* Get(int face, int size) {
    if (!ready_ || face < 0 || face >= kFaceCount || missing_[face]) return nullptr;
    auto key = std::make_pair(face, size);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    TTF_Font* font = TTF_OpenFont(kFontFiles[face], size);
    if (!font) {
      // Marks the face as missing for every size, so a missing file is tried and logged once and
      // not on each look-up.
      missing_[face] = true;
      Log::Error(std::string("text: cannot open font ") + kFontFiles[face] + ": " + TTF_GetError());
      return nullptr;
    }
    if (face == kCjkBold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    fonts_[key] = font;
    return font;
  }

 private:
  bool ready_ = false;
  bool missing_[kFaceCount] = {};
  std::map<std::pair<int, int>, TTF_Font*> fonts_;
};

FontLibrary& Library() {
  static FontLibrary library;
  return library;
}

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t'; }

// Characters a line may not start with, and ones it may not end with.
bool NoBreakBefore(char32_t c) {
  static const std::u32string s = U"、。，．・：；？！ー」』）】〉》〕”’!?,.:;)]}%";
  return s.find(c) != std::u32string::npos || (c >= 0x3041 && c <= 0x3049 && (c % 2) == 1) ||
         c == 0x3063 || c == 0x30C3;
}
bool NoBreakAfter(char32_t c) {
  static const std::u32string s = U"「『（【〈《〔“‘([{";
  return s.find(c) != std::u32string::npos;
}

int FaceOf(char32_t c, bool bold) {
  int latin = bold ? kBold : kRegular;
  int cjk = bold ? kCjkBold : kCjk;
  // CJK characters go to the CJK face even if the Latin one has a glyph. Others prefer Latin and
  // move to CJK only when that alone has the glyph. Coverage is looked up at size 16 whatever size
  // the text will have.
  if (IsCjk(c)) return Font(cjk, 16) ? cjk : latin;
  TTF_Font* f = Font(latin, 16);
  if (!f || TTF_GlyphIsProvided32(f, static_cast<Uint32>(c))) return latin;
  TTF_Font* g = Font(cjk, 16);
  return g && TTF_GlyphIsProvided32(g, static_cast<Uint32>(c)) ? cjk : latin;
}

float RunWidth(int face, int size, const std::string& utf8) {
  if (utf8.empty()) return 0;
  TTF_Font* f = Font(face, size);
  // Without a font each code point counts as 0.55 of the size: ten characters at size 20 measure
  // 110.
  if (!f) return 0.55f * static_cast<float>(size) * static_cast<float>(DecodeUtf8(utf8).size());
  int w = 0, h = 0;
  TTF_SizeUTF8(f, utf8.c_str(), &w, &h);
  return static_cast<float>(w);
}

// An unbreakable piece of a paragraph: code points [begin, end) of which the last ones from
// space_begin are spaces that vanish at the end of a line.
struct Unit {
  size_t begin, space_begin, end;
  float content = 0, spaces = 0;
};

// Sums the span one stretch of equal face at a time, the same grouping that the final runs use.
float MeasureSpan(const std::vector<char32_t>& cps, const std::vector<int>& faces, size_t b, size_t e, int size) {
  float w = 0;
  size_t i = b;
  while (i < e) {
    size_t j = i;
    while (j < e && faces[j] == faces[i]) ++j;
    w += RunWidth(faces[i], size, EncodeUtf8(cps, i, j));
    i = j;
  }
  return w;
}

void LayOutParagraph(const std::vector<char32_t>& cps, int size, bool bold, float wrap, Layout& out) {
  std::vector<int> faces(cps.size());
  for (size_t i = 0; i < cps.size(); ++i) faces[i] = IsSpace(cps[i]) ? (bold ? kBold : kRegular) : FaceOf(cps[i], bold);

  // Split into units.
  std::vector<Unit> units;
  size_t i = 0;
  while (i < cps.size()) {
    size_t j = i + 1;
    // A unit ends where a space is followed by a non-space, or next to a CJK character unless the
    // punctuation rules forbid it. "ab cd" gives "ab " and "cd"; the space stays with the word
    // before it.
    while (j < cps.size()) {
      char32_t prev = cps[j - 1], cur = cps[j];
      if (IsSpace(prev) && !IsSpace(cur)) break;
      if (!IsSpace(cur) && !IsSpace(prev) && (IsCjk(cur) || IsCjk(prev)) && !NoBreakBefore(cur) && !NoBreakAfter(prev))
        break;
      ++j;
    }
    size_t s = j;
    while (s > i && IsSpace(cps[s - 1])) --s;
    // Only the first unit can consist of spaces alone, as later spaces join the unit before them.
    // Counting them as content keeps the indentation.
    if (s == i && i == 0) s = j;  // leading spaces of a paragraph stay
    Unit u{i, s, j};
    u.content = MeasureSpan(cps, faces, i, s, size);
    u.spaces = MeasureSpan(cps, faces, s, j, size);
    units.push_back(u);
    i = j;
  }

  // Greedy lines of code point ranges.
  std::vector<std::pair<size_t, size_t>> ranges;
  size_t line_begin = 0, line_end = 0;  // content end of the line so far
  float line_w = 0;                     // width up to the end of the last unit, spaces included
  bool empty = true;
  auto flush = [&] {
    ranges.emplace_back(line_begin, line_end);
    empty = true;
    line_w = 0;
  };
  for (const Unit& u : units) {
    // The unit's own trailing spaces are left out of the test, since they vanish at a line end.
    // With wrap 100, 60 used and a word of 40 plus a space of 5, the word still fits. The 0.01
    // absorbs rounding in the float sums.
    if (wrap > 0 && !empty && line_w + u.content > wrap + 0.01f) flush();
    if (empty) {
      line_begin = u.begin;
      line_end = u.begin;
      empty = false;
    }
    if (wrap > 0 && line_w == 0 && u.content > wrap + 0.01f) {
      // A word wider than the box: break it between characters.
      size_t k = u.begin;
      while (k < u.space_begin) {
        // Each piece takes at least one character even if that alone is too wide, so the loop
        // always advances. With wrap 50 and twelve characters of 10 each, the pieces hold 5, 5 and
        // 2.
        size_t m = k + 1;
        float w = MeasureSpan(cps, faces, k, m, size);
        while (m < u.space_begin) {
          float w2 = MeasureSpan(cps, faces, k, m + 1, size);
          if (w2 > wrap + 0.01f) break;
          w = w2;
          ++m;
        }
        line_begin = k;
        line_end = m;
        if (m < u.space_begin) {
          flush();
        } else {
          // The last piece stays open, so the next unit can continue on the same line.
          line_w = w + u.spaces;
          empty = false;
        }
        k = m;
      }
      continue;
    }
    line_end = u.space_begin;
    line_w += u.content + u.spaces;
  }
  // An empty paragraph has no units but still adds one line without runs, so a blank line takes up
  // its height.
  if (!empty || ranges.empty()) {
    if (empty) line_begin = line_end = cps.size();
    ranges.emplace_back(line_begin, line_end);
  }

  // Runs of each line.
  for (auto [b, e] : ranges) {
    Line line;
    float x = 0;
    size_t k = b;
    while (k < e) {
      size_t m = k;
      while (m < e && faces[m] == faces[k]) ++m;
      Run run;
      run.face = faces[k];
      run.utf8 = EncodeUtf8(cps, k, m);
      run.x = x;
      run.width = RunWidth(run.face, size, run.utf8);
      x += run.width;
      line.runs.push_back(std::move(run));
      k = m;
    }
    line.width = x;
    out.lines.push_back(std::move(line));
  }
}

}  // namespace

TTF_Font* Font(int face, int size) { return Library().Get(face, size); }

// Rounds to the nearest whole size and limits it to 4..400: 12.5 gives 13 and 2 gives 4. LayOut
// uses its size as given, so callers clamp first.
int ClampSize(float size) { return std::clamp(static_cast<int>(std::lround(size)), 4, 400); }

bool IsCjk(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x303F) || (c >= 0x3040 && c <= 0x33FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) ||
         (c >= 0x20000 && c <= 0x2FFFF);
}

std::vector<char32_t> DecodeUtf8(const std::string& s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    // Decode moves i forward itself, which is why the loop has no increment. Invalid input becomes
    // the replacement character U+FFFD and is not dropped.
    char32_t cp = utf8::Decode(s, i);
    out.push_back(cp == utf8::kInvalid ? 0xFFFD : cp);
  }
  return out;
}

std::string EncodeUtf8(const std::vector<char32_t>& cps, size_t begin, size_t end) {
  std::string out;
  for (size_t i = begin; i < end && i < cps.size(); ++i) utf8::Append(cps[i], out);
  return out;
}

std::shared_ptr<const Layout> LayOut(const std::string& utf8, int size, bool bold, float wrap_width) {
  static std::unordered_map<std::string, std::shared_ptr<const Layout>> cache;
  // Every negative width means no wrapping, so they all share one cache entry.
  if (wrap_width < 0) wrap_width = 0;
  // One key buffer for every look-up: finding a cached layout allocates nothing.
  static std::string key;
  key.clear();
  char number[24];
  key.append(number, std::to_chars(number, number + sizeof number, size).ptr);
  key += bold ? 'b' : 'r';
  // The width is keyed in quarter pixels: size 16, bold, wrap 100.1 and text Hi give 16b400|Hi.
  // Widths that round alike share the layout made for the first of them. The text comes last, so
  // nothing in it can be mistaken for another field.
  key.append(number, std::to_chars(number, number + sizeof number, std::lround(wrap_width * 4)).ptr);
  key += '|';
  key += utf8;
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  // The whole cache is emptied once it holds more than 4096 layouts. Those already handed out live
  // on through their shared pointers.
  if (cache.size() > 4096) cache.clear();

  auto layout = std::make_shared<Layout>();
  layout->size = size;
  int latin = bold ? kBold : kRegular;
  TTF_Font* primary = Font(latin, size);
  layout->fonts = primary != nullptr || Font(bold ? kCjkBold : kCjk, size) != nullptr;

  std::vector<char32_t> cps;
  for (char32_t c : DecodeUtf8(utf8))
    if (c != U'\r') cps.push_back(c == U'\t' ? U' ' : c);
  if (!cps.empty()) {
    size_t b = 0;
    // Runs one step past the end to close the last paragraph. "a\n" therefore gives two lines, the
    // second blank, while empty text gives none and has height 0.
    for (size_t i = 0; i <= cps.size(); ++i) {
      if (i == cps.size() || cps[i] == U'\n') {
        std::vector<char32_t> para(cps.begin() + static_cast<long>(b), cps.begin() + static_cast<long>(i));
        LayOutParagraph(para, size, bold, wrap_width, *layout);
        b = i + 1;
      }
    }
  }

  // Common line height and baseline over the faces in use.
  float ascent = 0, line_height = 0;
  bool any = false;
  for (auto& line : layout->lines)
    for (auto& run : line.runs) {
      if (TTF_Font* f = Font(run.face, size)) {
        ascent = std::max(ascent, static_cast<float>(TTF_FontAscent(f)));
        line_height = std::max(line_height, static_cast<float>(TTF_FontLineSkip(f)));
        any = true;
      }
    }
  // Reached when there are no runs, as in empty or blank text, or when none of their fonts opened.
  // The estimate for size 20 is ascent 18 and line height 24.
  if (!any) {
    if (primary) {
      ascent = static_cast<float>(TTF_FontAscent(primary));
      line_height = static_cast<float>(TTF_FontLineSkip(primary));
    } else {
      ascent = 0.9f * static_cast<float>(size);
      line_height = 1.2f * static_cast<float>(size);
    }
  }
  for (auto& line : layout->lines)
    for (auto& run : line.runs)
      if (TTF_Font* f = Font(run.face, size)) run.y_offset = ascent - static_cast<float>(TTF_FontAscent(f));
  layout->line_height = line_height;
  for (auto& line : layout->lines) layout->width = std::max(layout->width, line.width);
  layout->height = line_height * static_cast<float>(layout->lines.size());
  // The key still holds this call's text and settings, so nothing between the look-up and here may
  // touch it.
  cache[key] = layout;
  return layout;
}

}  // namespace pf::text
