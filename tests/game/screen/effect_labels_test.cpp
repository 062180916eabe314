// The labels over the board in play (the score of each popped bubble, "Combo N", the bonus
// banner with its "Nice!") never stand over one another: a newer one sends the older ones it
// would cover away, and the combo text has a place of its own beside the banner.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "game/screen/effects.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "tests/game/screen/screen_scene.h"

namespace {

using namespace screen_test;
using PellmoraKit::AutoPlayer;

struct Label {
  std::string text;
  pf::Rect box;  // screen pixels
};

// The screen box of a centred text's glyphs.
pf::Rect GlyphBox(pf::Text& text) {
  auto* rt = text.GetComponent<pf::RectTransform>();
  const pf::Rect screen = rt->worldRect();
  const pf::Rect local = rt->rect();
  const float k = local.width > 0 ? screen.width / local.width : 1;
  const pf::Vec2 size = text.GetLayout().size * k;
  return {screen.x + (screen.width - size.x) / 2, screen.y + (screen.height - size.y) / 2, size.x, size.y};
}

bool Overlap(const pf::Rect& a, const pf::Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The labels shown at full strength: floating texts not yet fading, and the banner while shown.
std::vector<Label> Standing(GameScreen& screen) {
  std::vector<Label> out;
  for (auto* label : pf::GameObject::FindObjectsOfType<PellmoraKit::ScoreText>()) {
    pf::Text* face = label->scoreText.Get();
    if (face && !face->text.empty() && face->color.a >= 0.99f) out.push_back({face->text, GlyphBox(*face)});
  }
  if (auto* banner = screen.bonusPointRenderer.Get())
    if (auto* panel = banner->bonusPanelObj.Get(); panel && panel->activeInHierarchy())
      out.push_back({"banner " + banner->bonusTitleText->text, panel->GetComponent<pf::RectTransform>()->worldRect()});
  return out;
}

TEST(EffectLabelsTest, ScoreComboAndBannerNeverStandOverOneAnother) {
  ScreenScene scene;
  scene.Open(5);
  int shots = 0, combos = 0, banners = 0, scores = 0, overlapping = 0;
  std::ostringstream overlaps;  // the first few
  while (shots < 12 && scene.WaitForShot() && scene.ShootChosen(AutoPlayer::Aim::Match)) {
    ++shots;
    bool combo = false, banner = false;
    for (int frame = 0; frame < 120; ++frame) {
      scene.runner.Step();
      const std::vector<Label> labels = Standing(*scene.screen);
      for (const Label& l : labels) {
        combo |= l.text.starts_with("Combo");
        banner |= l.text.starts_with("banner");
        scores += !l.text.starts_with("Combo") && !l.text.starts_with("banner");
      }
      for (size_t a = 0; a < labels.size(); ++a)
        for (size_t b = a + 1; b < labels.size(); ++b)
          if (Overlap(labels[a].box, labels[b].box) && ++overlapping <= 8)
            overlaps << "\n  shot " << shots << ", frame " << frame << ": '" << labels[a].text << "' and '"
                     << labels[b].text << "'";
    }
    combos += combo;
    banners += banner;
  }
  // The play showed every kind of label, several times.
  EXPECT_GE(combos, 2);
  EXPECT_GE(banners, 2);
  EXPECT_GT(scores, 0);
  EXPECT_EQ(overlapping, 0) << "times two labels stood over one another (frame by frame), the first:" << overlaps.str();
}

}  // namespace
