#pragma once
// A level's button on the map: current, played (with its earned stars) or locked, and the press
// that hands the level over to the start popup.
#include <memory>

#include "platform/core/object.h"
#include "platform/render/sprite.h"

namespace pf {
class Text;
class UIImage;
}  // namespace pf

namespace PellmoraKit {

class GameConfiguration;
class LevelSystem;

class LevelButton : public pf::Component {
 public:
  int NumLevel = 0;
  std::shared_ptr<GameConfiguration> gameConfig;
  std::shared_ptr<LevelSystem> levelSystem;
  pf::SpritePtr currentButtonSprite, playedButtonSprite, lockedButtonSprite;
  pf::Ref<pf::UIImage> buttonImage;
  pf::Ref<pf::Text> numLevelTextBlue, numLevelTextPink;
  pf::Ref<pf::UIImage> star1, star2, star3;

  // Stars earned on a played level as shown: the stored count kept within 0 to 3.
  static int ShownStars(int storedStars);

  // Renders the button's state from the saved progress.
  void Init(pf::SpritePtr yellowStarSprite, pf::SpritePtr difficultStarSprite);
  // The level hand-over.
  void OnButtonPressed();
};

}  // namespace PellmoraKit
