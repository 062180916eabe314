#pragma once
// The character promotion: an announcement that presents one character with its picture and a
// video, and leads to the gacha tab of the level map.
#include <functional>
#include <string>

#include "platform/audio/video.h"
#include "progression/announcement_popup.h"

namespace pf {
class Text;
class UIImage;
}  // namespace pf

class PromoteCharacterPopup : public AnnouncementPopup {
 public:
  static constexpr const char* kKey = "Popups/PromoteCharacterPopup";

  pf::Ref<pf::UIImage> characterImage;
  pf::Ref<pf::Text> popupTitleText, characterNameText;
  // Run by the action button after the way to the gacha.
  std::function<void()> functionButtonOnClicked;
  // The character's key and localization token.
  std::string characterName;
  pf::Ref<pf::UIImage> videoPanelRawImage;
  pf::VideoClipPtr videoClip;
  pf::Ref<pf::GameObject> playIconObj;
  bool isPlaying = false;

  void Start() override;
  void Update() override;
  // The name label and the character's picture.
  void Init();
  void Close() override;
  // On the level map: every popup closes and the gacha tab shows; elsewhere nothing happens.
  void ToGachaPopup();
  void PlayVideo();
  void PauseVideo();
  void VideoPanelOnClicked();

  // Also reads "characterName".
  bool ApplyData(const pf::Json& data) override;

  static void RegisterTemplate();
};
