#pragma once
// Developer popup "Popups/FirebaseTestPopup": probes the back-end and the advertisements. Its
// labels show the analytics' state, one remote configuration value, a realtime-database
// write-and-read check and the user-document checks. The document checks read and write the
// signed-in player's own document: the back-end writes no other player's.
#include <string>

#include "platform/core/object.h"
#include "ui/screens/popup.h"

namespace pf {
class Text;
}

namespace PellmoraKit {

class FirebaseTestPopup : public Popup {
 public:
  static constexpr const char* kKey = "Popups/FirebaseTestPopup";
  static constexpr const char* kProbeNode = "RandomTestInt";
  static constexpr const char* kRemoteConfigKey = "ad_cooldown_period_potential_iap";

  pf::Ref<pf::Text> remoteConfigText, tokenText, realtimeDatabaseCheckResultText, firestoreCheckResultText;

  void Start() override;
  void CheckInterstitial();
  void CheckRewardedAd();
  // Writes a random number to the probe node, then reads it back: "success", "failed" or
  // "node not found".
  void CheckRealtimeDatabase();
  // The own user document through the social facade (made when missing): "Success" or "null".
  void CheckFireStore();
  // The own user document straight from the document store; when missing, written and read again.
  void CheckFirestoreAsync();

  static void RegisterTemplate();

 private:
  void SetLabel(const pf::Ref<pf::Text>& label, const std::string& text);
};

}  // namespace PellmoraKit
