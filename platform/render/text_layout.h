#pragma once
// Fonts and line layout for the SDL renderer (platform-internal). Latin text is set in DejaVu Sans,
// Japanese and Chinese (and whatever DejaVu lacks) in WenQuanYi Micro Hei, picked per run of
// characters. Lines break at spaces, between CJK characters and at "\n".
#include <memory>
#include <string>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace pf::text {

enum Face { kRegular = 0, kBold = 1, kCjk = 2, kCjkBold = 3, kFaceCount = 4 };

struct Run {
  int face = kRegular;
  std::string utf8;
  float x = 0;         // from the line's left edge
  float y_offset = 0;  // from the line's top to the run's top, so baselines line up
  float width = 0;
};

struct Line {
  std::vector<Run> runs;
  float width = 0;
};

struct Layout {
  std::vector<Line> lines;
  int size = 0;
  float line_height = 0;
  float width = 0;   // widest line
  float height = 0;  // lines * line_height
  bool fonts = true; // false: no font could be opened, sizes are estimates and nothing is drawn
};

// The font of a face at a pixel size; null when its file is missing.
TTF_Font* Font(int face, int size);
int ClampSize(float size);

// Lays text out at a pixel size; wrap_width <= 0 never wraps. Results are cached.
std::shared_ptr<const Layout> LayOut(const std::string& utf8, int size, bool bold, float wrap_width);

// Decoding helpers, exposed for the tests.
std::vector<char32_t> DecodeUtf8(const std::string& utf8);
std::string EncodeUtf8(const std::vector<char32_t>& code_points, size_t begin, size_t end);
bool IsCjk(char32_t c);

}  // namespace pf::text
