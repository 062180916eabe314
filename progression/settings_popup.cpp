/*
 * Builds the settings popup from code and keeps what it shows in step with the stored settings.
 * Build makes the widgets, hands those that change later to the SettingsPopup component and ties
 * each button to a handler. The music, sound and language handlers change a setting outside the
 * popup and then call Refresh, which reads everything again, so the popup keeps no copy of the
 * state. Titles, switches and the copy button are translated by token, while the language buttons
 * show fixed names.
 */
#include "progression/settings_popup.h"

#include "foundation/localization.h"
#include "foundation/localization_labels.h"
#include "foundation/sound.h"
#include "online/orvik_stat.h"
#include "platform/core/desktop.h"
#include "platform/core/resources.h"
#include "platform/storage/prefs.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "ui/popups/popup_look.h"

namespace {

using PopupLook::Palette;
constexpr pf::Color kSwitchOff{0.45f, 0.45f, 0.45f, 1};
constexpr pf::Color kOtherLanguage{0.62f, 0.62f, 0.62f, 1};

// A key that was never saved reads as 1, so music and sound count as on until they are turned off.
bool Enabled(const std::string& key) { return pf::PlayerPrefs::GetInt(key, 1) != 0; }

// Each language's name in that language.
std::string LanguageName(const std::string& language) {
  if (language == "Japanese") return "日本語";
  if (language == "Chinese") return "中文";
  // Any language not named above gets the English name, so a new language needs its own line here.
  return "English";
}

// A label that follows the current language.
void Follow(pf::Text* text, const std::string& token) {
  // The label is translated at once, since callers may pass a text made with an empty string; the
  // component keeps the token for later refreshes.
  auto* translated = text->gameObject()->AddComponent<TranslatedText>();
  translated->token = token;
  translated->text = pf::Ref<pf::Text>(text);
  translated->Refresh();
}

pf::Button* AddButton(pf::GameObject* root, const std::string& name, const std::string& token, pf::Vec2 at,
                      pf::Vec2 size, const char* art, pf::Text** label = nullptr) {
  pf::Text* text = nullptr;
  pf::Button* button = PopupLook::AddButton(root, name, PopupLook::Tr(token), at, size, art, pf::Color::White(), &text);
  if (text) Follow(text, token);
  if (label) *label = text;
  return button;
}

pf::GameObject* Build(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "SettingsPopup", {860, 1060});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<SettingsPopup>();
  Follow(PopupLook::AddText(root, "SettingsTitle", "", {0, 410}, {700, 110}, 72, Palette::Title, pf::TextAnchor::MiddleCenter,
                            true),
         "Settings");

  pf::Button* music = AddButton(root, "MusicButton", "Music", {-180, 250}, {320, 120}, PopupLook::kNeutralArt);
  popup->musicButtonImage = music->GetComponent<pf::UIImage>();
  PopupLook::OnClick(music, popup, [](SettingsPopup& p) { p.OnMusicButtonPressed(); });
  pf::Button* sound = AddButton(root, "SoundButton", "Sound", {180, 250}, {320, 120}, PopupLook::kNeutralArt);
  popup->soundButtonImage = sound->GetComponent<pf::UIImage>();
  PopupLook::OnClick(sound, popup, [](SettingsPopup& p) { p.OnSoundButtonPressed(); });

  Follow(PopupLook::AddText(root, "LanguageTitle", "", {0, 100}, {700, 70}, 46, Palette::Body,
                            pf::TextAnchor::MiddleCenter, true),
         "Language");
  const auto& languages = Translations::Languages();
  const float step = 250;
  // Centres the row on x = 0: three languages give -250 * 2 / 2 = -250, so the buttons stand at
  // -250, 0 and 250, and their width of 230 leaves gaps of 20.
  float x = -step * static_cast<float>(languages.size() - 1) / 2;
  for (const std::string& language : languages) {
    pf::Button* button = PopupLook::AddButton(root, language + "Button", LanguageName(language), {x, -10}, {230, 110},
                                              PopupLook::kAcceptArt);
    // Added in list order, because Refresh pairs image i with language i.
    popup->languageButtonImages.emplace_back(button->GetComponent<pf::UIImage>());
    // The name is captured by value, because the handler runs after the loop has ended.
    PopupLook::OnClick(button, popup, [language](SettingsPopup& p) { p.OnLanguageButtonPressed(language); });
    x += step;
  }

  Follow(PopupLook::AddText(root, "AccountIdTitle", "", {0, -150}, {700, 70}, 46, Palette::Body,
                            pf::TextAnchor::MiddleCenter, true),
         "AccountId");
  popup->accountIdText = PopupLook::AddText(root, "AccountIdText", "", {0, -230}, {700, 80}, 52, Palette::Title,
                                            pf::TextAnchor::MiddleCenter, true);
  pf::Text* copyLabel = nullptr;
  pf::Button* copy = AddButton(root, "CopyButton", "Copy", {0, -370}, {360, 120}, PopupLook::kAcceptArt, &copyLabel);
  popup->copyButton = pf::Ref<pf::Button>(copy);
  popup->copyButtonText = pf::Ref<pf::Text>(copyLabel);
  PopupLook::OnClick(copy, popup, [](SettingsPopup& p) { p.OnCopyButtonPressed(); });

  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  PopupLook::OnClick(close, popup, [](SettingsPopup& p) { p.Close(); });
  return root;
}

}  // namespace

void SettingsPopup::Start() {
  Popup::Start();
  // Build leaves the account id empty and the buttons without their state colours, so this first
  // Refresh fills them in.
  Refresh();
}

void SettingsPopup::Refresh() {
  if (auto* image = musicButtonImage.Get())
    image->color = Enabled(PellmoraKit::SoundSystem::MUSIC_ENABLED) ? pf::Color::White() : kSwitchOff;
  if (auto* image = soundButtonImage.Get())
    image->color = Enabled(PellmoraKit::SoundSystem::SOUND_ENABLED) ? pf::Color::White() : kSwitchOff;
  const auto& languages = Translations::Languages();
  const std::string current = Translations::CurrentLanguage();
  for (size_t i = 0; i < languageButtonImages.size() && i < languages.size(); ++i)
    if (auto* image = languageButtonImages[i].Get())
      image->color = languages[i] == current ? pf::Color::White() : kOtherLanguage;
  // Without an id the text shows "-" and there is nothing to copy, so the button is turned off.
  const std::string uid = OrvikStat::TrimmedUid();
  if (auto* text = accountIdText.Get()) text->text = uid.empty() ? "-" : uid;
  if (auto* button = copyButton.Get()) button->SetInteractable(!uid.empty());
}

void SettingsPopup::OnMusicButtonPressed() {
  // Asks for the opposite of the stored value; Refresh then colours the button by what is stored,
  // not by what was asked for.
  PellmoraKit::SoundPlayer::SetMusicEnabled(!Enabled(PellmoraKit::SoundSystem::MUSIC_ENABLED));
  Refresh();
}

void SettingsPopup::OnSoundButtonPressed() {
  PellmoraKit::SoundPlayer::SetSoundEnabled(!Enabled(PellmoraKit::SoundSystem::SOUND_ENABLED));
  Refresh();
}

void SettingsPopup::OnLanguageButtonPressed(const std::string& language) {
  Translations::SetCurrentLanguage(language);
  Refresh();
}

void SettingsPopup::OnCopyButtonPressed() {
  const std::string uid = OrvikStat::TrimmedUid();
  if (uid.empty()) return;
  pf::Desktop::SetClipboardText(uid);
  if (pf::Text* label = copyButtonText.Get()) {
    if (auto* translated = label->GetComponent<TranslatedText>()) {
      // Changing the token and not just the text lets "Copied" be translated again if the language
      // changes. Nothing here turns it back to "Copy".
      translated->token = "Copied";
      translated->Refresh();
    } else {
      label->text = PopupLook::Tr("Copied");
    }
  }
}

void SettingsPopup::RegisterTemplate() { pf::Resources::RegisterTemplate(kKey, Build); }
