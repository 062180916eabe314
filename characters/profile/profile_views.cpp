/*
 * Shows the player's card, title slots and statistics from the saved values and writes the
 * player's choices back. Avatar and title are picked in a popup that gets two callbacks: one saves
 * the pick, the other saves it and then sends the profile to the service. A nickname goes the
 * other way round: it is sent first and saved only once the service has taken it. What is sent is
 * one full nickname that also carries avatar and titles, so these must be saved before the send.
 */
#include "characters/profile/profile_views.h"

#include <algorithm>

#include "characters/character_saves.h"
#include "characters/profile/profile_registry.h"
#include "economy/economy_links.h"
#include "economy/item_manager.h"
#include "foundation/game_context.h"
#include "foundation/localization.h"
#include "foundation/player_saves.h"
#include "foundation/values.h"
#include "online/orvik_stat.h"
#include "platform/core/log.h"
#include "platform/core/utf8.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "ui/screens/base_screen.h"

namespace {

BaseScreen* SceneScreen() { return BaseScreen::Current(); }

void Show(pf::GameObject* object, bool show) {
  if (object) object->SetActive(show);
}

// An empty key means no picture and is not passed to the resolver.
pf::SpritePtr ArtSprite(const std::string& key) {
  return key.empty() ? nullptr : EconomyLinks::Get().spriteResolver(key);
}

}  // namespace

// ---- Saved profile ----

namespace Profile {

namespace {
// The running game's count of nickname changes sent.
struct NickNameChanges {
  // Counted for the whole game and not per card, so changes started from different cards are
  // ordered against each other.
  int latest = 0;
};
int& LatestNickNameChange() { return GameContext::Current().Own<NickNameChanges>().latest; }
}  // namespace

// Cuts to the limit first and removes '_' and '@' afterwards, so the removed marks use up places:
// with a limit of 5, "ab_cdef" becomes "ab_cd" and then "abcd". The result may be empty, which the
// caller has to handle.
std::string ValidNickName(const std::string& text) {
  std::string cut;
  size_t i = 0;
  for (size_t n = 0; n < kNickNameLimit && i < text.size(); ++n) {
    // Decode moves i past the character it read, while n counts characters, so the cut does not
    // fall inside one. Broken bytes end the name and drop what follows.
    char32_t cp = pf::utf8::Decode(text, i);
    if (cp == pf::utf8::kInvalid) break;
    pf::utf8::Append(cp, cut);
  }
  // An underscore must not stay in a nickname, since ChangeNickName may take the first one as the
  // end of the name. Both marks are single bytes that do not occur inside longer UTF-8 characters,
  // so removing them byte by byte is enough.
  cut.erase(std::remove_if(cut.begin(), cut.end(), [](char c) { return c == '_' || c == '@'; }), cut.end());
  return cut;
}

std::string AvatarName() { return PlayerSaves::AvatarName().Get(); }

// Until a nickname has been saved, the trimmed user id stands in for it.
std::string NickName() {
  const SavedValue<std::string>& saved = PlayerSaves::NickName();
  return saved.Exists() ? saved.Get() : OrvikStat::TrimmedUid();
}

void SetUserBasicInformation() {
  if (OrvikStat* stat = OrvikStat::Instance()) stat->SendUserSetBasicInformation(Values::GetFullNickName(), 0, 25);
}

void ChangeNickName(const std::string& nickname, std::function<void(bool saved)> done) {
  // The full nickname begins with the nickname in use; the rest (avatar, titles, marks) stays.
  const std::string current = NickName();
  const std::string full = Values::GetFullNickName();
  // With "Ann" in use and the full name "Ann_x", the rest is "_x" and a change to "Bob" sends
  // "Bob_x". If the full name begins otherwise, the rest starts at its first underscore. Without
  // one, min turns npos into the size, which gives an empty rest where substr(npos) would throw.
  const std::string rest = full.compare(0, current.size(), current) == 0 ? full.substr(current.size())
                                                                          : full.substr(std::min(full.find('_'), full.size()));
  OrvikStat* stat = OrvikStat::Instance();
  if (!stat) {
    // Without a service the refusal is reported before this returns, so the caller must be ready
    // for done at that point.
    if (done) done(false);
    return;
  }
  // Only the latest change is saved: an earlier one answered late never takes its place.
  const int change = ++LatestNickNameChange();
  // Name and callback are captured by value because the answer may come after the caller's own
  // variables are gone.
  stat->SendUserSetBasicInformation(nickname + rest, 0, 25, [nickname, done, change](bool taken) {
    // If changes 1 and 2 are under way and 1 is answered first, 1 no longer equals the latest
    // count 2, so its name is not saved.
    if (taken && change != LatestNickNameChange()) {
      pf::Log::Info("an earlier nickname was taken after a later change; the later one stays");
    } else if (taken) {
      PlayerSaves::NickName().Set(nickname);
    } else {
      pf::Log::Warning("the new nickname was not taken by the service; the old one stays");
    }
    // Passes on whether the service took the name; for an overtaken change that is true although
    // nothing was saved.
    if (done) done(taken);
  });
}

}  // namespace Profile

// ---- Card ----

void AvatarRenderer::Init() {
  Show(VIPindicatorObj.Get(), Values::IsTriggered(Values::IS_MID_SUBSCRIPTION));
  if (pf::InputField* input = nickNameInputField.Get()) input->gameObject()->SetActive(false);
  ShowAvatar(ProfileRegistry::GetAvatarSpriteByName(Profile::AvatarName()));
  if (pf::Text* label = playerNickNameText.Get()) {
    label->text = Profile::NickName();
    label->gameObject()->SetActive(true);
  }
  // A card built without a frame image skips this step.
  if (avatarFrameImage) InitAvatarFrameImage();
}

void AvatarRenderer::ShowAvatar(const pf::SpritePtr& sprite) {
  if (pf::UIImage* image = avatarImage.Get()) image->SetSprite(sprite);
}

void AvatarRenderer::InitAvatarFrameImage() {
  pf::UIImage* frame = avatarFrameImage.Get();
  if (!frame) return;
  // A negative value means no personal title: the sprite then stays null and the frame object is
  // hidden below, as it also is when no sprite is found.
  const int personal = PlayerSaves::PersonalTitleName().Get();
  pf::SpritePtr sprite;
  if (personal >= 0)
    if (ItemManager* manager = ItemManager::Instance()) sprite = manager->GetEntitySprite(EntityType::Title, personal, 0, "");
  frame->SetSprite(sprite);
  frame->gameObject()->SetActive(sprite != nullptr);
}

std::vector<pf::SpritePtr> AvatarRenderer::AvatarChoices() {
  std::vector<pf::SpritePtr> choices;
  for (const auto& sprite : ProfileRegistry::GetAvatarSprites())
    if (sprite && CharacterSaves::Owns(sprite->name())) choices.push_back(sprite);
  return choices;
}

void AvatarRenderer::AvatarPanelOnClicked() {
  BaseScreen* screen = SceneScreen();
  if (!screen) return;
  const std::string current = Profile::AvatarName();
  const std::vector<pf::SpritePtr> choices = AvatarChoices();
  // Stays -1 when the current avatar is not among the owned ones, so no cell is marked at the
  // start.
  int initial = -1;
  for (size_t i = 0; i < choices.size(); ++i)
    if (choices[i]->name() == current) initial = static_cast<int>(i);
  pf::Ref<AvatarRenderer> self(this);
  // Saves the pick and shows it on the card if the card still exists. It owns a copy of the
  // choices, so the index means the same picture for as long as the popup is open. The result
  // tells whether the index was valid.
  auto choose = [self, choices](int i) {
    if (i < 0 || i >= static_cast<int>(choices.size())) return false;
    PlayerSaves::AvatarName().Set(choices[static_cast<size_t>(i)]->name());
    if (AvatarRenderer* card = self.Get()) card->ShowAvatar(choices[static_cast<size_t>(i)]);
    return true;
  };
  screen->OpenPopup<SelectionPopup>("Popups/SelectionPopup", [choices, initial, choose](SelectionPopup* popup) {
    popup->Init(
        static_cast<int>(choices.size()), initial,
        [choices](int i, pf::GameObject* cell) {
          if (auto* icon = cell->GetComponent<SelectableAvatarIcon>()) icon->Init(choices[static_cast<size_t>(i)]);
        },
        [choose](int i) { choose(i); },
        [choose](int i) {
          // The send comes after the save, so that it carries the new avatar, and is skipped when
          // the index named no picture.
          if (choose(i)) Profile::SetUserBasicInformation();
        });
  });
}

void AvatarRenderer::StartEditNickName() {
  pf::InputField* input = nickNameInputField.Get();
  if (!input) return;
  if (pf::Text* label = playerNickNameText.Get()) {
    // Filled without notice, so that putting in the current name does not run OnValidateName.
    input->SetTextWithoutNotify(label->text);
    label->gameObject()->SetActive(false);
  }
  input->gameObject()->SetActive(true);
  input->ActivateInputField();
}

void AvatarRenderer::OnValidateName(const std::string& name) {
  const std::string valid = Profile::ValidNickName(name);
  // Written back without notice, otherwise the correction would call this handler again.
  if (pf::InputField* input = nickNameInputField.Get(); input && input->text() != valid) input->SetTextWithoutNotify(valid);
}

void AvatarRenderer::OnEndEdit(const std::string& newNickName) {
  // Hiding the input ends its edit again; that second report is not a new name.
  if (endingEdit) return;
  // Raised just around the hiding below and lowered right after it, so the next edit is heard
  // again.
  endingEdit = true;
  const std::string name = Profile::ValidNickName(newNickName);
  const std::string old = Profile::NickName();
  if (pf::InputField* input = nickNameInputField.Get()) input->gameObject()->SetActive(false);
  endingEdit = false;
  // Nothing usable was typed, for example only underscores: the old name returns and nothing is
  // sent.
  if (name.empty()) {
    pf::Log::Error("newNickName is null or empty");
    ShowNickName(old);
    return;
  }
  // The new name is shown before the service has answered; the callback below puts the saved one
  // back if it is refused.
  ShowNickName(name);
  // An unchanged name is still sent when none was saved yet: a player who confirms the shown user
  // id gets it stored as nickname.
  if (name == old && PlayerSaves::NickName().Exists()) return;
  const int change = ++nickNameChange;
  pf::Ref<AvatarRenderer> self(this);
  Profile::ChangeNickName(name, [self, change](bool saved) {
    AvatarRenderer* card = self.Get();
    // A refusal acts only if it belongs to this card's latest change; otherwise the label already
    // shows a newer name that must stay.
    if (saved || !card || card->nickNameChange != change) return;
    card->ShowNickName(Profile::NickName());
    if (BaseScreen* screen = SceneScreen()) screen->OpenNetworkErrorAlert();
  });
}

void AvatarRenderer::ShowNickName(const std::string& name) {
  if (pf::Text* label = playerNickNameText.Get()) {
    label->text = name;
    label->gameObject()->SetActive(true);
  }
}

// ---- Picker cells ----

void SelectableAvatarIcon::Init(pf::SpritePtr avatarSprite) {
  Show(selectionIndicatorObj.Get(), false);
  if (pf::UIImage* image = avatarIconImage.Get()) image->SetSprite(std::move(avatarSprite));
}

void SelectableAvatarIcon::OnSelected() { Show(selectionIndicatorObj.Get(), true); }
void SelectableAvatarIcon::OnDeselected() { Show(selectionIndicatorObj.Get(), false); }

void SelectableAvatarIcon::AddSelectedListener(std::function<void()> action) {
  if (pf::Button* button = selectionButton.Get(); button && action) button->onClick.Add(std::move(action));
}

// Levels in the catalogue count from 1 and colours from 0, so an entry of level 1 asks for colour
// 0.
void SelectableTitleIcon::Init(const TitleSystem::Entry& entry, bool selectable, bool owned) {
  isSelectable = selectable;
  isOwned = owned;
  Show(selectionIndicatorObj.Get(), !isSelectable);
  if (pf::UIImage* image = titleIconImage.Get()) image->SetSprite(ArtSprite(entry.achievementSprite));
  if (pf::Text* text = titleText.Get()) text->text = entry.GetLocalizedName();
  if (FrameRenderer* frame = frameRenderer.Get()) frame->Init(entry.level - 1);
}

// The flag and the mark change together: a picked title looks and counts as taken until
// OnDeselected frees it.
void SelectableTitleIcon::OnSelected() {
  isSelectable = false;
  Show(selectionIndicatorObj.Get(), true);
}

void SelectableTitleIcon::OnDeselected() {
  isSelectable = true;
  Show(selectionIndicatorObj.Get(), false);
}

void SelectableTitleIcon::AddSelectedListener(std::function<void()> action) {
  if (pf::Button* button = selectionButton.Get(); button && action) button->onClick.Add(std::move(action));
}

// ---- Frames ----

void FrameRenderer::Init(int level) { Init(ProfileRegistry::GetTitleColor(level)); }

void FrameRenderer::Init(pf::Color color) {
  if (pf::UIImage* frame = frameImg.Get()) frame->color = color;
  SetColorWithoutChangingAlpha(slotMaskImg.Get(), color);
  SetColorWithoutChangingAlpha(shineImg.Get(), color);
}

// The alpha is read from the image itself, so tinting again does not wear away what the template
// set.
void FrameRenderer::SetColorWithoutChangingAlpha(pf::UIImage* img, pf::Color color) {
  if (img) img->color = color.WithAlpha(img->color.a);
}

// ---- Slots ----

void TitleRenderer::Init(int slot, const std::string& token, pf::TemplateBuilder iconPrefab, bool onlyDisplay) {
  // The fields are stored before the early return because an empty slot can be tapped too, and its
  // picker needs the index and the template.
  slotIdx = slot;
  titleTokenName = token;
  titleIconPrefab = std::move(iconPrefab);
  displayOnly = onlyDisplay;
  pf::GameObject* frame = frameRenderer ? frameRenderer->gameObject() : nullptr;
  const TitleSystem::Entry* title = token.empty() ? nullptr : ProfileRegistry::GetTitleByTokenName(token);
  if (!title) {
    Show(frame, false);
    return;
  }
  frameRenderer->Init(title->level - 1);
  if (pf::UIImage* image = titleImage.Get()) image->SetSprite(ArtSprite(title->achievementSprite));
  if (pf::Text* rank = rankTitleText.Get()) rank->text = ProfileRegistry::GetTitleRankStr(title->level - 1);
  if (pf::Text* name = titleText.Get()) name->text = title->GetLocalizedName();
  Show(frame, true);
}

void TitleRenderer::SetTitleButtonOnClick() {
  BaseScreen* screen = SceneScreen();
  if (displayOnly || !screen) return;
  const std::vector<const TitleSystem::Entry*> owned = ProfileRegistry::GetOwnedTitles();
  // Copied into the callbacks below, so saving from the popup does not need this renderer.
  const SavedValue<std::string> slot = ProfileSaves::TitleSlot(slotIdx);
  int initial = -1;
  for (size_t i = 0; i < owned.size(); ++i)
    if (owned[i]->achievementName == titleTokenName) initial = static_cast<int>(i);
  // Holds the titles of all the slots, not just this one, so that a title in another slot is
  // marked as held in the picker.
  const std::vector<std::string> chosen = Values::GetCurrentTitleNames();
  // Names, not pointers: the picker may outlive a rebuild of the catalogue.
  std::vector<std::string> names;
  for (const auto* t : owned) names.push_back(t->achievementName);
  auto save = [slot, names](int i) {
    if (i < 0 || i >= static_cast<int>(names.size())) return false;
    slot.Set(names[static_cast<size_t>(i)]);
    return true;
  };
  const pf::TemplateBuilder prefab = titleIconPrefab;
  screen->OpenPopup<SelectionPopup>(
      "Popups/TitleSelectionPopup", [prefab, names, chosen, initial, save, slot](SelectionPopup* popup) {
        popup->Init(
            prefab, static_cast<int>(names.size()), initial,
            [names, chosen](int i, pf::GameObject* cell) {
              // Looked up afresh by name; a title the catalogue no longer has leaves its cell as
              // the template built it.
              const TitleSystem::Entry* title = ProfileRegistry::GetTitleByTokenName(names[static_cast<size_t>(i)]);
              auto* icon = cell->GetComponent<SelectableTitleIcon>();
              if (!title || !icon) return;
              const bool held = std::find(chosen.begin(), chosen.end(), title->achievementName) != chosen.end();
              // Owned is true without a test because the list was made from owned titles alone.
              icon->Init(*title, !held, true);
            },
            [save](int i) { save(i); },
            [save, slot, names](int i) {
              // save tests the range, which the access to names[i] below relies on, and stores the
              // title before the profile is sent.
              if (!save(i)) return;
              pf::Log::Info("set " + slot.key() + " as " + names[static_cast<size_t>(i)]);
              Profile::SetUserBasicInformation();
            });
      });
}

void TitlesPanel::Init() { Init(Values::GetCurrentTitleNames(), false); }

void TitlesPanel::Init(const std::vector<std::string>& titleNames, bool displayOnly) {
  pf::GameObject* holder = titlesHolderT.Get();
  // Returns before IsInitialized is set, so a panel without holder or template does not count as
  // initialized.
  if (!holder || !titleRendererPrefab) return;
  for (int i = 0; i < Values::TITLE_SLOT_NUM; ++i) {
    pf::GameObject* slot = titleRendererPrefab(holder);
    auto* renderer = slot ? slot->GetComponent<TitleRenderer>() : nullptr;
    if (!renderer) continue;
    const size_t at = static_cast<size_t>(i);
    // The number of slots is fixed, so missing names become empty slots: given two names, the slot
    // at index 2 gets "".
    renderer->Init(i, at < titleNames.size() ? titleNames[at] : "", titleIconPrefab, displayOnly);
    titleRenderers.emplace_back(renderer);
  }
  IsInitialized = true;
}

// Rebuilds the slots so that titles changed meanwhile show up. The old ones are destroyed at once,
// before the new ones join the same holder, and the list is cleared so it holds the new set alone.
// The plain Init used here shows the player's own titles with slots that can be changed.
void TitlesPanel::OnResume() {
  for (auto& renderer : titleRenderers)
    if (renderer) pf::DestroyImmediate(renderer->gameObject());
  titleRenderers.clear();
  Init();
  Panel::OnResume();
}

// ---- Statistics ----

void StatInfoRenderer::Init(const std::string& title, const std::string& content) {
  if (pf::Text* t = entryTitleText.Get()) t->text = title;
  if (pf::Text* t = entryContentText.Get()) t->text = content;
}

void StatisticsPanel::Init() {
  // A second call would add the rows again below the first ones. The flag is set before the holder
  // is tested, so a failed first call is not repeated.
  if (IsInitialized) return;
  IsInitialized = true;
  pf::GameObject* holder = statInfoHolderT.Get();
  if (!holder || !statInfoPrefab) return;
  // The key has two uses: translated it is the label, and as it stands it names the saved number.
  // Renaming a key would therefore read another saved value.
  for (const auto& key : Values::gameStatisticsKeys) {
    pf::GameObject* row = statInfoPrefab(holder);
    if (auto* renderer = row ? row->GetComponent<StatInfoRenderer>() : nullptr)
      renderer->Init(Translations::Translate(key, key), std::to_string(ProfileSaves::Statistic(key).Get()));
  }
}
