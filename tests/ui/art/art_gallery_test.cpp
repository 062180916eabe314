/*
 * Lays out the art gallery on offscreen renderers of two sizes and checks its geometry. Picture
 * and label must lie inside their cell without overlapping, the label text must fit its box, and
 * no two cells may overlap. The renderer is checked first because the layout dereferences it.
 */
#include "ui/art/art_gallery.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/render/renderer.h"
#include "ui/art/art.h"

namespace {

bool Inside(const pf::Rect& inner, const pf::Rect& outer) {
  // Allows 0.01 pixel of float rounding at each edge.
  const float e = 0.01f;
  return inner.x >= outer.x - e && inner.y >= outer.y - e && inner.x + inner.width <= outer.x + outer.width + e &&
         inner.y + inner.height <= outer.y + outer.height + e;
}

// More than touching.
bool Overlap(const pf::Rect& a, const pf::Rect& b) {
  const float e = 0.01f;
  return a.x + e < b.x + b.width && b.x + e < a.x + a.width && a.y + e < b.y + b.height && b.y + e < a.y + a.height;
}

TEST(ArtGalleryTest, EveryLabelIsReadableAndStaysInItsOwnCell) {
  pf::Log::SetQuiet(true);
  for (auto [w, h] : {std::pair{540, 960}, std::pair{1080, 1920}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    auto renderer = pf::CreateOffscreenRenderer(w, h);
    ASSERT_NE(renderer, nullptr);
    const auto cells = ArtGallery::Layout(*renderer);
    ASSERT_EQ(cells.size(), Art::Keys().size());
    const pf::Rect screen{0, 0, static_cast<float>(w), static_cast<float>(h)};
    for (size_t i = 0; i < cells.size(); ++i) {
      const auto& c = cells[i];
      SCOPED_TRACE(c.key);
      EXPECT_TRUE(Inside(c.cell, screen));
      EXPECT_TRUE(Inside(c.picture, c.cell));
      EXPECT_TRUE(Inside(c.labelBox, c.cell));
      EXPECT_FALSE(Overlap(c.picture, c.labelBox));
      // The minimum is given for a 540 pixel wide screen and grows with the width, so it doubles
      // at 1080.
      EXPECT_GE(c.style.size, ArtGallery::kMinLabelPixels * static_cast<float>(w) / 540.f - 0.01f);
      pf::Vec2 text = renderer->MeasureText(c.label, c.style, c.style.wrap ? c.labelBox.width : 0);
      EXPECT_LE(text.x, c.labelBox.width) << c.label;
      EXPECT_LE(text.y, c.labelBox.height) << c.label;
      for (size_t j = 0; j < i; ++j) EXPECT_FALSE(Overlap(c.cell, cells[j].cell)) << cells[j].key;
    }
    // Names held by two folders say which folder.
    int rainbows = 0;
    // Counts only labels that add something to the bare word, so a plain "Rainbow" would leave the
    // total short.
    for (const auto& c : cells) rainbows += c.label.find("Rainbow") != std::string::npos && c.label != "Rainbow";
    EXPECT_EQ(rainbows, 2);
  }
}

}  // namespace
