#pragma once
// The title's settings: music and sound switches, the language, and the player's account id with
// a button that copies it.
#include <string>

#include "platform/core/object.h"
#include "ui/screens/popup.h"

namespace pf {
class Button;
class Text;
class UIImage;
}  // namespace pf

class SettingsPopup : public Popup {
 public:
  static constexpr const char* kKey = "Popups/SettingsPopup";

  pf::Ref<pf::UIImage> musicButtonImage, soundButtonImage;
  // One button per language, in the order of Translations::Languages().
  std::vector<pf::Ref<pf::UIImage>> languageButtonImages;
  pf::Ref<pf::Text> accountIdText;
  pf::Ref<pf::Button> copyButton;
  pf::Ref<pf::Text> copyButtonText;

  void Start() override;

  void OnMusicButtonPressed();
  void OnSoundButtonPressed();
  void OnLanguageButtonPressed(const std::string& language);
  // Copies the account id; the button then reads "Copied".
  void OnCopyButtonPressed();
  // Shows the switches, the current language and the account id as they are now.
  void Refresh();

  // Registers the "Popups/SettingsPopup" template.
  static void RegisterTemplate();
};
