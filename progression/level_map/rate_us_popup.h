#pragma once
// What the level map sets on the rate-us popup it offers ("Popups/LikeUsPopup", made by the social
// folder): the action to run once the player comes back from rating the game.
#include <functional>

#include "ui/screens/popup.h"

class RateUsPopup : public Popup {
 public:
  std::function<void()> rateUsReturnCallback;
};
