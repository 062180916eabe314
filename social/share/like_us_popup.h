#pragma once
// The rate-us prompt ("Popups/LikeUsPopup"): like opens the store page and closes the popup when
// the player comes back to the game (the window regains focus), running the map's return action;
// don't-like opens a feedback mail; later and close skip. Every answer sets a flag that ends the prompts
// for good.
#include <string>

#include "progression/level_map/rate_us_popup.h"

namespace pf {
class Text;
class UIImage;
}  // namespace pf

class LikeUsPopup : public RateUsPopup {
 public:
  pf::Ref<pf::Text> rateUsTitleText;
  pf::Ref<pf::UIImage> rateUsRewardImage;
  pf::Ref<pf::Text> rateUsRewardAmountText;
  bool isUserJustRated = false;

  void LikeButtonOnClick();
  void NotLikeButtonOnClick();
  void LaterButtonOnClick();
  void OnCloseButtonPressed();
  void OnApplicationPause(bool pause) override;

  // "mailto:<support>?subject=<escaped>&body=<escaped>".
  static std::string FeedbackMailAddress();
  // Percent-escapes everything but letters, digits and "-._~" (UTF-8 bytes one by one).
  static std::string UriEscape(const std::string& text);

  static void RegisterTemplate();
};
