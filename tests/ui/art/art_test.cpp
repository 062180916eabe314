#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/renderer.h"
#include "ui/art/art.h"

namespace {

// Luminance of the middle of a bubble (where the mark sits), normalised to mean 0 and spread 1,
// so two pictures compare by shape only, whatever their colours.
std::vector<double> MiddleShape(const pf::Image& img) {
  std::vector<double> v;
  int c = img.width / 2, r = img.width / 6;
  for (int y = c - r; y < c + r; ++y)
    for (int x = c - r; x < c + r; ++x) {
      pf::Color p = pf::Image::Unpack(img.At(x, y));
      v.push_back(0.2126 * p.r + 0.7152 * p.g + 0.0722 * p.b);
    }
  double mean = 0, var = 0;
  for (double x : v) mean += x;
  mean /= static_cast<double>(v.size());
  for (double x : v) var += (x - mean) * (x - mean);
  double sd = std::sqrt(var / static_cast<double>(v.size())) + 1e-9;
  for (double& x : v) x = (x - mean) / sd;
  return v;
}

// The picture's pixel as it looks over black.
bool LooksLike(uint32_t drawn, uint32_t picture, int tolerance = 3) {
  pf::Color d = pf::Image::Unpack(drawn), p = pf::Image::Unpack(picture);
  float want[3] = {p.r * p.a, p.g * p.a, p.b * p.a}, got[3] = {d.r, d.g, d.b};
  for (int k = 0; k < 3; ++k)
    if (std::fabs(want[k] - got[k]) * 255 > static_cast<float>(tolerance)) return false;
  return true;
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0;
  for (size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s / static_cast<double>(a.size());
}

TEST(ArtTest, EveryBubbleColourHasItsOwnMarkReadableInGrey) {
  std::vector<std::vector<double>> shapes;
  for (int i = 0; i <= Art::kBubbleColorCount; ++i) {  // the last is the rainbow bubble
    auto img = Art::BubbleImage(i);
    ASSERT_NE(img, nullptr);
    ASSERT_EQ(img->width, Art::kTileSize);
    // Round: transparent corners, an opaque middle.
    EXPECT_EQ(img->At(1, 1) & 0xFF, 0u);
    EXPECT_EQ(img->At(img->width / 2, img->height / 2) & 0xFF, 0xFFu);
    shapes.push_back(MiddleShape(*img));
  }
  // The mark, not the colour, tells them apart: grey pictures of two different bubbles never look
  // alike, while a recoloured copy of one still does.
  for (size_t a = 0; a < shapes.size(); ++a)
    for (size_t b = a + 1; b < shapes.size(); ++b)
      EXPECT_LT(std::fabs(Correlation(shapes[a], shapes[b])), 0.8) << Art::BubbleKey(static_cast<int>(a)) << " vs "
                                                                   << Art::BubbleKey(static_cast<int>(b));
  pf::Image recoloured = *Art::BubbleImage(1);
  for (uint32_t& p : recoloured.pixels) {
    pf::Color c = pf::Image::Unpack(p);
    p = pf::Image::Pack({c.b, c.r * 0.8f, c.g, c.a});
  }
  EXPECT_GT(Correlation(MiddleShape(recoloured), shapes[1]), 0.9);

  EXPECT_EQ(Art::BubbleKey(1), "Bubble/Blue");
  EXPECT_EQ(Art::BubbleKey(99), "Bubble/Rainbow");
  std::set<Art::Mark> marks;
  for (int i = 0; i < Art::kBubbleColorCount; ++i) marks.insert(Art::BubbleMark(i));
  EXPECT_EQ(marks.size(), static_cast<size_t>(Art::kBubbleColorCount));
}

TEST(ArtTest, EveryBoardPieceTypeHasAPicture) {
  pf::Log::SetQuiet(true);
  std::vector<std::string> keys;
  for (int t = 1; t <= 6; ++t) keys.push_back(Art::CoverKey(t));
  for (int t = 0; t <= 21; ++t) keys.push_back(Art::BlockerKey(t));
  for (int t = 0; t <= 5; ++t) keys.push_back(Art::BoosterKey(t));
  for (int t = 0; t <= 3; ++t) keys.push_back(Art::PurchasableBoosterKey(t));
  keys.push_back(Art::CollectableKey(0));
  for (const auto& key : keys) {
    ASSERT_TRUE(Art::Has(key)) << key;
    auto img = Art::Picture(key);
    ASSERT_NE(img, nullptr) << key;
    int visible = 0;
    for (uint32_t p : img->pixels) visible += (p & 0xFF) > 128;
    EXPECT_GT(visible, img->width * img->height / 40) << key << " is nearly empty";
  }
  EXPECT_EQ(Art::CoverKey(0), "");  // None
  EXPECT_EQ(Art::BlockerKey(22), "");
  EXPECT_EQ(Art::BoosterKey(-1), "");
  EXPECT_EQ(Art::Picture("Blocker/NoSuch"), nullptr);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "Blocker/NoSuch"));
  // The same picture comes back, drawn once.
  EXPECT_EQ(Art::Picture("Blocker/Stone"), Art::Picture("Blocker/Stone"));
  EXPECT_NE(Art::Picture("Blocker/StoneFactory")->pixels, Art::Picture("Blocker/SkullFactory")->pixels);
}

TEST(ArtTest, TexturesAreMadeOncePerRenderer) {
  EXPECT_EQ(Art::Texture("Bubble/Red"), nullptr);  // no renderer yet
  auto first = pf::CreateOffscreenRenderer(64, 64);
  pf::SetCurrentRenderer(first.get());
  auto a = Art::BubbleTexture(7);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, Art::Texture("Bubble/Red"));
  EXPECT_EQ(a->width(), Art::kTileSize);
  auto second = pf::CreateOffscreenRenderer(64, 64);
  pf::SetCurrentRenderer(second.get());
  auto b = Art::BubbleTexture(7);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  // Drawn on the second renderer, the texture shows the picture.
  second->BeginFrame(pf::Color::Black());
  second->DrawTexture(*b, {32, 32}, {64, 64}, 0, pf::Color::White());
  second->EndFrame();
  pf::Color middle = pf::Image::Unpack(second->ReadPixels().At(20, 44));
  EXPECT_GT(middle.r, 0.4f);
  EXPECT_LT(middle.g, 0.3f);
  second.reset();
  first.reset();
  EXPECT_EQ(Art::Texture("Bubble/Red"), nullptr);
}

TEST(ArtTest, NineSliceKeepsCornersAndFillsTheMiddle) {
  auto r = pf::CreateOffscreenRenderer(300, 100);
  Art::Slices s = Art::NineSlice("UI/Panel");
  EXPECT_GT(s.left, 0);
  EXPECT_EQ(Art::NineSlice("Bubble/Red").left, 0);
  auto panel = Art::Picture("UI/Panel");
  r->BeginFrame(pf::Color::Black());
  Art::DrawNineSlice(*r, "UI/Panel", {20, 10, 260, 80});
  r->EndFrame();
  pf::Image img = r->ReadPixels();
  // The middle shows the picture's middle colour; the corner region is the picture's corner, 1:1.
  EXPECT_TRUE(LooksLike(img.At(150, 50), panel->At(panel->width / 2, panel->height / 2)));
  for (int k = 0; k < s.left; ++k) EXPECT_TRUE(LooksLike(img.At(20 + k, 10 + s.top / 2), panel->At(k, s.top / 2))) << k;
  EXPECT_EQ(img.At(10, 50), 0x000000FFu);  // outside the rectangle
  EXPECT_EQ(img.At(290, 50), 0x000000FFu);
}


TEST(ArtTest, MapKeysCountFromZeroAndComeRoundAfterTheTenthMap) {
  const std::pair<int, const char*> cases[] = {{0, "Map/Map1"}, {4, "Map/Map5"}, {9, "Map/Map10"},
                                               {10, "Map/Map1"}, {13, "Map/Map4"}, {-1, "Map/Map10"}};
  for (auto [index, key] : cases) {
    EXPECT_EQ(Art::MapKey(index), key) << index;
    EXPECT_TRUE(Art::Has(Art::MapKey(index))) << index;
  }
}

// Every map is a tall opaque landscape of its own palette with scenery on it, small enough to keep
// ten of them, and its area strip is a wide picture of the same look.
TEST(ArtTest, EveryMapHasALookOfItsOwn) {
  std::vector<pf::Color> means;
  for (int map = 0; map < 10; ++map) {
    SCOPED_TRACE(map);
    auto picture = Art::Picture(Art::MapKey(map));
    ASSERT_NE(picture, nullptr);
    EXPECT_LE(picture->pixels.size() * 4, 1u << 20);
    const double aspect = static_cast<double>(picture->height) / picture->width;
    EXPECT_NEAR(aspect, 1920.0 / 1080.0, 0.05);
    double r = 0, g = 0, b = 0;
    std::set<uint32_t> shades;
    for (uint32_t px : picture->pixels) {
      const pf::Color c = pf::Image::Unpack(px);
      ASSERT_EQ(px & 0xFFu, 0xFFu) << "a see-through pixel";
      r += c.r, g += c.g, b += c.b;
      shades.insert(px & 0xF0F0F000u);
    }
    const double n = static_cast<double>(picture->pixels.size());
    means.push_back({static_cast<float>(r / n), static_cast<float>(g / n), static_cast<float>(b / n), 1});
    EXPECT_GT(shades.size(), 60u) << "more than a plain ground";
    for (int other = 0; other < map; ++other) {
      const pf::Color a = means.back(), o = means[static_cast<size_t>(other)];
      EXPECT_GT(std::fabs(a.r - o.r) + std::fabs(a.g - o.g) + std::fabs(a.b - o.b), 0.08f) << "like map " << other;
    }
    auto area = Art::Picture("Map/Area" + std::to_string(map + 1));
    ASSERT_NE(area, nullptr);
    EXPECT_GE(area->width, 2 * area->height);
  }
}

}  // namespace
