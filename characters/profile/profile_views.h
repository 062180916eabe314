#pragma once
// The player's profile: the own card (avatar, frame, nickname and its editor), the avatar and
// title pickers' cells, the three title slots with their tinted frames, and the statistics page.
// Everything is drawn from the saved values; every finished change sends the full nickname.
#include <functional>
#include <string>
#include <vector>

#include "characters/profile/title_system.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/resources.h"
#include "platform/render/sprite.h"
#include "ui/popups/selection_popup.h"
#include "ui/screens/panel.h"

namespace pf {
class Button;
class InputField;
class Text;
class UIImage;
}  // namespace pf

namespace Profile {
// At most this many characters in a nickname, and never the full nickname's separators "_" and "@".
constexpr size_t kNickNameLimit = 10;
std::string ValidNickName(const std::string& text);
// The saved avatar name ("Fox" when none is saved) and nickname (the player id when none is).
std::string AvatarName();
std::string NickName();
// Sends the full nickname to the statistics service.
void SetUserBasicInformation();
// Publishes the full nickname with `nickname` in place of the saved one, and saves it only once the
// statistics service has taken it; done(false) leaves the saved nickname as it was.
void ChangeNickName(const std::string& nickname, std::function<void(bool saved)> done);
}  // namespace Profile

class AvatarRenderer : public pf::Component {
 public:
  pf::Ref<pf::GameObject> VIPindicatorObj;
  pf::Ref<pf::UIImage> avatarImage, avatarFrameImage;
  pf::Ref<pf::Text> playerNickNameText;
  pf::Ref<pf::InputField> nickNameInputField;

  void Init();
  void InitAvatarFrameImage();
  // Opens the avatar picker with the owned characters' pictures.
  void AvatarPanelOnClicked();
  void StartEditNickName();
  void OnValidateName(const std::string& name);
  // A valid new name is shown and published; it is saved once the service has it. An empty name,
  // or one the service did not take (the network alert), leaves the old name on the card.
  void OnEndEdit(const std::string& newNickName);
  void SetUserBasicInformation() { Profile::SetUserBasicInformation(); }
  // The owned characters' avatar pictures, in the set's order.
  static std::vector<pf::SpritePtr> AvatarChoices();

 private:
  void ShowAvatar(const pf::SpritePtr& sprite);
  void ShowNickName(const std::string& name);
  bool endingEdit = false;
  // Counts the changes sent, so only the latest one's answer touches the card.
  int nickNameChange = 0;
};

class SelectableAvatarIcon : public pf::Component, public ISelectable {
 public:
  pf::Ref<pf::UIImage> avatarIconImage;
  pf::Ref<pf::GameObject> selectionIndicatorObj;
  pf::Ref<pf::Button> selectionButton;

  void Init(pf::SpritePtr avatarSprite);
  bool IsSelectable() override { return true; }
  void OnSelected() override;
  void OnDeselected() override;
  void AddSelectedListener(std::function<void()> action) override;
};

class FrameRenderer : public pf::Component {
 public:
  pf::Ref<pf::UIImage> frameImg, slotMaskImg, shineImg;
  // The colour of the title level's rank.
  void Init(int level);
  void Init(pf::Color color);
  static void SetColorWithoutChangingAlpha(pf::UIImage* img, pf::Color color);
};

class SelectableTitleIcon : public pf::Component, public ISelectable {
 public:
  pf::Ref<pf::UIImage> titleIconImage;
  pf::Ref<pf::Text> titleText;
  pf::Ref<pf::GameObject> selectionIndicatorObj;
  pf::Ref<FrameRenderer> frameRenderer;
  pf::Ref<pf::Button> selectionButton;
  bool isSelectable = true;
  bool isOwned = false;

  void Init(const TitleSystem::Entry& achievementEntry, bool isSelectable, bool isOwned);
  bool IsSelectable() override { return isSelectable; }
  void OnSelected() override;
  void OnDeselected() override;
  void AddSelectedListener(std::function<void()> action) override;
};

// One title slot.
class TitleRenderer : public pf::Component {
 public:
  pf::Ref<FrameRenderer> frameRenderer;
  pf::Ref<pf::UIImage> titleImage;
  pf::Ref<pf::Text> rankTitleText, titleText;
  pf::TemplateBuilder titleIconPrefab;
  int slotIdx = 0;
  std::string titleTokenName;
  bool displayOnly = false;

  void Init(int slotIdx, const std::string& titleTokenName, pf::TemplateBuilder titleIconPrefab, bool displayOnly);
  // Opens the title picker: owned titles not held by another slot can be picked.
  void SetTitleButtonOnClick();
  void TitleOnClick() {}
};

class TitlesPanel : public Panel {
 public:
  pf::TemplateBuilder titleRendererPrefab, titleIconPrefab;
  pf::Ref<pf::GameObject> titlesHolderT;
  std::vector<pf::Ref<TitleRenderer>> titleRenderers;

  // The own titles, the shown ones from the first slot on.
  void Init() override;
  void Init(const std::vector<std::string>& titleNames, bool displayOnly);
  void OnResume() override;
};

class StatInfoRenderer : public pf::Component {
 public:
  pf::Ref<pf::Text> entryTitleText, entryContentText;
  void Init(const std::string& entryTitleStr, const std::string& entryContentStr);
};

// The lifetime counters, one row each, built once.
class StatisticsPanel : public Panel {
 public:
  pf::Ref<pf::GameObject> statInfoHolderT;
  pf::TemplateBuilder statInfoPrefab;
  void Init() override;
};

namespace ProfileLook {

void RegisterTemplates();
// The avatar frame of a personal title, painted in its rank's colour; null out of range.
pf::SpritePtr PersonalTitleSprite(int index);
// The own profile under the parent: the card, the title slots and the statistics page; its root.
pf::GameObject* BuildProfile(pf::GameObject* parent);
// Its parts, for pages that place them apart: the own card (980 x 380), the titles' caption
// above their three slots (980 x 460), the statistics' caption above their page (980 x 860).
AvatarRenderer* BuildCard(pf::GameObject* parent, pf::Vec2 at);
TitlesPanel* BuildTitles(pf::GameObject* parent, pf::Vec2 at);
StatisticsPanel* BuildStatistics(pf::GameObject* parent, pf::Vec2 at);

}  // namespace ProfileLook
