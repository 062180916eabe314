/*
 * Builds and runs an announcement popup that promotes one character, with a picture, a video that
 * plays in the same panel and a button to the gacha tab. Build creates the object tree and wires
 * the clicks; Start then fills in the name and picture from characterName, so ApplyData should set
 * that name beforehand. isPlaying is the state shared by the click, play, pause and close paths,
 * and Update copies video frames to the panel while it is set.
 */
#include "progression/promote_character_popup.h"

#include "characters/roster/character_art.h"
#include "characters/roster/character_registry.h"
#include "foundation/localization.h"
#include "foundation/sound.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/render/sprite.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "ui/art/art.h"
#include "ui/popups/popup_look.h"

namespace {

pf::GameObject* Build(pf::GameObject* parent) {
  using PopupLook::Palette;
  pf::GameObject* root = PopupLook::MakeRoot(parent, "PromoteCharacterPopup", {880, 1160});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<PromoteCharacterPopup>();
  popup->templateKey = PromoteCharacterPopup::kKey;
  popup->popupTitleText = PopupLook::AddText(root, "Title", "", {0, 470}, {760, 110}, 60, Palette::Title,
                                             pf::TextAnchor::MiddleCenter, true);
  // Both fields point to one text object, so a title written through either shows in the same
  // place.
  popup->titleText = popup->popupTitleText;
  pf::GameObject* video = PopupLook::Place(root, "VideoPanel", {0, 120}, {620, 520});
  popup->videoPanelRawImage = video->AddComponent<pf::UIImage>();
  auto* videoButton = video->AddComponent<pf::Button>();
  PopupLook::OnClick(videoButton, popup, [](PromoteCharacterPopup& p) { p.VideoPanelOnClicked(); });
  // The character and the play icon are children of the video panel, so they are placed relative
  // to its centre and move with it.
  pf::GameObject* character = PopupLook::Place(video, "CharacterImage", {0, 0}, {420, 420});
  popup->characterImage = character->AddComponent<pf::UIImage>();
  popup->characterImage->preserveAspect = true;
  pf::GameObject* play = PopupLook::Place(video, "PlayIcon", {230, -180}, {110, 110});
  play->AddComponent<pf::UIImage>()->SetSprite(Art::Sprite(PopupLook::kCircleArt));
  PopupLook::AddText(play, "Arrow", "▶", {4, 0}, {110, 110}, 56, Palette::Title, pf::TextAnchor::MiddleCenter, true);
  popup->playIconObj = play;
  popup->characterNameText = PopupLook::AddText(root, "CharacterName", "", {0, -200}, {760, 90}, 56, Palette::Title,
                                                pf::TextAnchor::MiddleCenter, true);
  popup->bodyText = PopupLook::AddText(root, "Body", "", {0, -300}, {760, 100}, 40, Palette::Body,
                                       pf::TextAnchor::MiddleCenter);
  pf::Button* toGacha = PopupLook::AddButton(root, "ToGachaButton", PopupLook::Tr("AnnouncementGo"), {0, -450},
                                             {460, 130}, PopupLook::kAcceptArt);
  // The conversion is logged before the link is followed, and the optional callback runs last,
  // even when ToGachaPopup finds no map to act on.
  PopupLook::OnClick(toGacha, popup, [](PromoteCharacterPopup& p) {
    p.LogConversion("gacha");
    p.ToGachaPopup();
    if (p.functionButtonOnClicked) p.functionButtonOnClicked();
  });
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  PopupLook::OnClick(close, popup, [](PromoteCharacterPopup& p) { p.Close(); });
  return root;
}

}  // namespace

void PromoteCharacterPopup::Start() {
  AnnouncementPopup::Start();
  Init();
}

// A character outside the roster still gets its name shown; just the picture is left as it was.
void PromoteCharacterPopup::Init() {
  if (pf::Text* name = characterNameText.Get()) name->text = Translations::Translate(characterName, characterName);
  CharacterDataPtr data = CharacterRegistry::Instance().GetCharacterData(characterName);
  if (!data) pf::Log::Warning("the promoted character " + characterName + " is not in the roster");
  if (pf::UIImage* image = characterImage.Get(); image && data) image->SetSprite(CharacterArt::Animal(data->characterSprite));
}

void PromoteCharacterPopup::Update() {
  // The video's frames show on the panel while it plays.
  if (!isPlaying) return;
  VideoPlayerManager* videos = VideoPlayerManager::Instance();
  pf::UIImage* panel = videoPanelRawImage.Get();
  // Until the player has delivered pixels the panel keeps its present picture instead of turning
  // blank.
  if (!videos || !panel || videos->videoRenderTexture().pixels.empty()) return;
  panel->SetSprite(pf::Sprite::FromImage(videos->videoRenderTexture()));
}

void PromoteCharacterPopup::Close() {
  // Ignores repeated calls, so the base close and the pause run once per closing.
  if (IsClosing()) return;
  pf::Log::Error("Close promoted character popup");
  AnnouncementPopup::Close();
  // The video player is a shared instance that does not belong to this popup, so it has to be told
  // to pause.
  if (isPlaying) PauseVideo();
}

void PromoteCharacterPopup::ToGachaPopup() {
  // The link needs the level map as parent screen; under another screen, or none, the cast gives
  // null and nothing happens.
  auto* map = dynamic_cast<PellmoraKit::LevelMapHost*>(ParentScreen.Get());
  if (!map) return;
  // With a panel name the gacha link only switches the tab (the name's value is not used).
  const std::map<std::string, std::string> args{{"GachaPanelName", ""}};
  // args is a local passed by pointer, so it is valid just for the length of this call.
  map->OpenLink(PellmoraKit::LevelScreenLink::Gacha, &args);
}

void PromoteCharacterPopup::PlayVideo() {
  if (pf::GameObject* icon = playIconObj.Get()) icon->SetActive(false);
  // Set even when there is no video player. Update then finds no player and leaves the panel
  // alone, and the next click goes back to paused.
  isPlaying = true;
  if (VideoPlayerManager* videos = VideoPlayerManager::Instance()) videos->Play(videoClip);
}

void PromoteCharacterPopup::PauseVideo() {
  if (pf::GameObject* icon = playIconObj.Get()) icon->SetActive(true);
  isPlaying = false;
  if (VideoPlayerManager* videos = VideoPlayerManager::Instance()) videos->Pause();
}

void PromoteCharacterPopup::VideoPanelOnClicked() {
  if (isPlaying)
    PauseVideo();
  else
    PlayVideo();
}

// Works on a copy of the name and stores it last, so data refused here or by the base class leaves
// characterName unchanged. An absent field keeps the current name. The texts are not refreshed: a
// name applied after Start shows only once Init runs again.
bool PromoteCharacterPopup::ApplyData(const pf::Json& data) {
  std::string name = characterName;
  // find is called on objects only; other JSON skips this block and is left to the base class to
  // judge.
  if (auto it = data.is_object() ? data.find("characterName") : data.end(); data.is_object() && it != data.end()) {
    if (!it->is_string()) {
      pf::Log::Error("announcement " + announcementName + " data refused: characterName is not a text");
      return false;
    }
    name = it->get<std::string>();
  }
  if (!AnnouncementPopup::ApplyData(data)) return false;
  characterName = name;
  return true;
}

// Must run before the popup is requested by kKey, since this is what ties the key to Build.
void PromoteCharacterPopup::RegisterTemplate() { pf::Resources::RegisterTemplate(kKey, Build); }
