/*
 * Checks text drawing in two ways: by the pixels it leaves in an offscreen frame and by the lines
 * and runs the layout step returns. Pixel tests draw white or red text on black and reduce the
 * frame to the bounding box and count of its bright pixels, with tolerances because glyph shapes
 * depend on the font. Layout tests look at line widths, break positions and the font chosen for
 * each run. UTF-8 decoding is tested on its own with broken input.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/log.h"
#include "platform/render/renderer.h"
#include "platform/render/text_layout.h"

namespace {

using pf::Color;
using pf::Rect;
using pf::TextAlign;
using pf::TextStyle;
using pf::TextVAlign;

// Bounding box (y-up) of the pixels brighter than the black background.
struct Ink {
  // The minimums start huge and the maximums at -1, so the first pixel found sets all four; with
  // no ink they keep these values, hence any() should be checked first.
  int min_x = 1 << 30, min_y = 1 << 30, max_x = -1, max_y = -1, count = 0;
  bool any() const { return count > 0; }
};
Ink FindInk(const pf::Image& img) {
  Ink ink;
  for (int row = 0; row < img.height; ++row)
    for (int x = 0; x < img.width; ++x) {
      uint32_t p = img.At(x, row);
      // Sums red, green and blue and ignores alpha. Faint antialiased edges fall below 200, while
      // pure red at 255 still counts.
      if (((p >> 24) & 0xFF) + ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) < 200) continue;
      // Rows run from the top, the box is y-up.
      int y = img.height - 1 - row;
      ink.min_x = std::min(ink.min_x, x);
      ink.max_x = std::max(ink.max_x, x);
      ink.min_y = std::min(ink.min_y, y);
      ink.max_y = std::max(ink.max_y, y);
      ++ink.count;
    }
  return ink;
}

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    renderer = pf::CreateOffscreenRenderer(200, 100);
    ASSERT_NE(renderer, nullptr);
  }
  pf::Image Draw(const std::string& text, Rect box, TextStyle style) {
    renderer->BeginFrame(Color::Black());
    renderer->DrawText(text, box, style);
    renderer->EndFrame();
    return renderer->ReadPixels();
  }
  std::unique_ptr<pf::Renderer> renderer;
};

TEST_F(TextTest, AlignmentPlacesTheInkInTheBox) {
  // The box spans x 20 to 180 and y 10 to 90, so its centre is (100, 50); the limits below come
  // from these numbers.
  Rect box{20, 10, 160, 80};
  TextStyle style;
  style.size = 20;
  struct Case {
    TextAlign align;
    TextVAlign valign;
  } cases[] = {{TextAlign::Left, TextVAlign::Top}, {TextAlign::Center, TextVAlign::Middle},
               {TextAlign::Right, TextVAlign::Bottom}};
  Ink ink[3];
  for (int i = 0; i < 3; ++i) {
    style.align = cases[i].align;
    style.valign = cases[i].valign;
    ink[i] = FindInk(Draw("Hello", box, style));
    // Stops before the comparisons, which would mean nothing on an empty box.
    ASSERT_TRUE(ink[i].any());
    EXPECT_GE(ink[i].min_x, 20);
    EXPECT_LE(ink[i].max_x, 180);
    EXPECT_GE(ink[i].min_y, 10);
    EXPECT_LE(ink[i].max_y, 90);
  }
  EXPECT_LT(ink[0].min_x, 25);         // left
  EXPECT_GT(ink[0].max_y, 82);         // top
  EXPECT_NEAR((ink[1].min_x + ink[1].max_x) / 2.0, 100, 3);  // centred
  EXPECT_NEAR((ink[1].min_y + ink[1].max_y) / 2.0, 50, 5);
  EXPECT_GT(ink[2].max_x, 174);        // right
  EXPECT_LT(ink[2].min_y, 18);         // bottom
  // The ink is as wide as measured.
  pf::Vec2 m = renderer->MeasureText("Hello", style);
  // Both ends are inclusive, so the width in pixels is max - min + 1.
  EXPECT_NEAR(ink[0].max_x - ink[0].min_x + 1, m.x, 4);
  EXPECT_GT(m.y, 18);
  EXPECT_LT(m.y, 30);
}

TEST_F(TextTest, ColourAndBoldShowInThePixels) {
  TextStyle style;
  style.size = 30;
  style.color = Color::Red();
  pf::Image img = Draw("III", {0, 0, 200, 100}, style);
  bool red = false, other = false;
  for (uint32_t p : img.pixels) {
    if (p == 0xFF0000FF) red = true;
    // Looks at green and blue. Red edges blended into black only lose red, so any real green or
    // blue would mean a wrong colour.
    if ((p >> 8 & 0xFF) > 10 || (p >> 16 & 0xFF) > 10) other = true;
  }
  EXPECT_TRUE(red);
  EXPECT_FALSE(other);
  style.color = Color::White();
  Ink regular = FindInk(Draw("III", {0, 0, 200, 100}, style));
  style.bold = true;
  Ink bold = FindInk(Draw("III", {0, 0, 200, 100}, style));
  // Bold must cover over 20 percent more pixels than regular, not just differ by a few edge
  // pixels.
  EXPECT_GT(bold.count, regular.count * 1.2);
}

TEST_F(TextTest, WrapsAtSpacesAndBetweenCjkCharacters) {
  TextStyle style;
  style.size = 16;
  float one_line = renderer->MeasureText("one two three four", style).y;
  pf::Vec2 wrapped = renderer->MeasureText("one two three four", style, 60);
  EXPECT_LE(wrapped.x, 60);
  EXPECT_GE(wrapped.y, 3 * one_line);
  // Three newlines make four lines; the empty one between b and c takes full height.
  EXPECT_FLOAT_EQ(renderer->MeasureText("a\nb\n\nc", style).y, 4 * one_line);
  style.wrap = false;
  // With wrapping off the width limit of 60 is ignored and the text stays on one line.
  EXPECT_FLOAT_EQ(renderer->MeasureText("one two three four", style, 60).y, one_line);
  style.wrap = true;

  // The sentence has no spaces, so each break has to fall between two characters.
  auto layout = pf::text::LayOut("日本語のテキストです。", 16, false, 50);
  ASSERT_GE(layout->lines.size(), 3u);
  for (auto& line : layout->lines) {
    // Half a pixel of slack allows for rounding in the summed widths.
    EXPECT_LE(line.width, 50.5f);
    ASSERT_FALSE(line.runs.empty());
    EXPECT_EQ(line.runs[0].face, pf::text::kCjk);
    // rfind with position 0 only matches at the start of the string, so a result of 0 would mean
    // that the line begins with the full stop.
    EXPECT_NE(line.runs[0].utf8.rfind("。", 0), 0u) << "a line never starts with a full stop";
  }
  // A word wider than the box is broken between letters.
  auto long_word = pf::text::LayOut("abcdefghijklmnopqrstuvwxyz", 16, false, 40);
  // Twenty-six letters without a space must still fit a width of 40, which takes at least four
  // lines.
  EXPECT_GE(long_word->lines.size(), 4u);
  for (auto& line : long_word->lines) EXPECT_LE(line.width, 40.5f);
}

TEST_F(TextTest, CjkTextUsesTheCjkFontPerRun) {
  // A width of 0 means no limit here: the whole text stays on one line.
  auto layout = pf::text::LayOut("Score 得点 100", 16, false, 0);
  ASSERT_EQ(layout->lines.size(), 1u);
  const auto& runs = layout->lines[0].runs;
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].face, pf::text::kRegular);
  // Spaces stay with the Latin text beside them, so the line splits into three runs and not more.
  EXPECT_EQ(runs[0].utf8, "Score ");
  EXPECT_EQ(runs[1].face, pf::text::kCjk);
  EXPECT_EQ(runs[1].utf8, "得点");
  EXPECT_EQ(runs[2].utf8, " 100");
  EXPECT_GT(runs[1].x, runs[0].x);

  // Two different ideographs draw different pictures (a missing glyph would draw the same box).
  TextStyle style;
  style.size = 40;
  pf::Image a = Draw("日", {0, 0, 200, 100}, style);
  pf::Image b = Draw("月", {0, 0, 200, 100}, style);
  EXPECT_TRUE(FindInk(a).any());
  EXPECT_NE(a.pixels, b.pixels);
  pf::Image hangul = Draw("한", {0, 0, 200, 100}, style);
  EXPECT_TRUE(FindInk(hangul).any());
}

TEST_F(TextTest, Utf8DecodingSurvivesBrokenBytes) {
  // The bytes are one character each of one, two, three and four bytes, then a byte that can't
  // start a sequence and a three-byte lead cut off by the end. Each of the last two becomes one
  // U+FFFD, which makes six code points.
  auto cps = pf::text::DecodeUtf8("a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80\xFF\xE6");
  ASSERT_EQ(cps.size(), 6u);
  EXPECT_EQ(cps[0], U'a');
  EXPECT_EQ(cps[1], U'é');
  EXPECT_EQ(cps[2], U'日');
  EXPECT_EQ(cps[3], char32_t{0x1F600});
  EXPECT_EQ(cps[4], char32_t{0xFFFD});
  EXPECT_EQ(cps[5], char32_t{0xFFFD});
  // Encoding the first four, the valid ones, must give back the original bytes.
  EXPECT_EQ(pf::text::EncodeUtf8(cps, 0, 4), "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80");
  // Drawing broken text does not crash and measures something.
  EXPECT_GT(renderer->MeasureText("\xFF\xFE broken", TextStyle{}).x, 0);
}

}  // namespace
