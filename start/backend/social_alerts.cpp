/*
 * Wraps the current screen in an alert host that forwards each call to it.
 */
#include "start/backend/social_alerts.h"

#include <optional>

#include "online/resource_manager.h"
#include "ui/screens/base_screen.h"

namespace {

class ScreenAlerts : public SocialAlertHost {
 public:
  explicit ScreenAlerts(BaseScreen* screen) : screen_(screen) {}
  void ShowAlertWithToken(const std::string& alertToken) override { screen_->ShowAlertWithToken(alertToken); }
  void ShowAlertText(const std::string& text) override { screen_->ShowAlertString(text); }
  void OpenNetworkErrorAlert() override { screen_->OpenNetworkErrorAlert(); }

 private:
  // Not owned; the screen must outlive its use here.
  BaseScreen* screen_;
};

// The alerts last handed out, kept by the game's context.
struct ShownAlerts {
  std::optional<ScreenAlerts> alerts;
};

}  // namespace

SocialAlertHost* SocialAlerts::Host() {
  BaseScreen* screen = BaseScreen::Current();
  if (!screen) return nullptr;
  auto& alerts = GameContext::Current().Own<ShownAlerts>().alerts;
  // Rebuilt on each call, in the context's storage, so the returned pointer outlives the call.
  // Callers should ask again and not keep it, since the screen may change.
  alerts.emplace(screen);
  return &*alerts;
}
