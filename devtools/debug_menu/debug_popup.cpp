/*
 * Builds the debug menu in code and carries out its buttons, which change saved progress, flags,
 * server, clock and owned content, load scenes and start self-tests. RegisterTemplate stores the
 * builder under kKey; Build creates the component and wires the widgets to it, and Start then
 * fills in the stored state. Typed fields only remember a number in the component, and a separate
 * Set button applies it. Skins, characters and titles are gathered into an EconomyChange and
 * handed to ItemManager in one go, while level, version and server go straight to PlayerPrefs.
 */
#include "devtools/debug_menu/debug_popup.h"

#include <climits>
#include <cstdint>

#include "characters/profile/profile_registry.h"
#include "characters/roster/character_registry.h"
#include "characters/roster/experience_system.h"
#include "characters/roster/skill_level_system.h"
#include "characters/roster/skin_system.h"
#include "devtools/selftest/event_data_manager_test.h"
#include "devtools/selftest/firestore_social_test.h"
#include "economy/ads/ad_manager.h"
#include "economy/iap_manager.h"
#include "economy/item_manager.h"
#include "economy/player_items.h"
#include "foundation/resource_io_manager.h"
#include "foundation/time_manager.h"
#include "foundation/values.h"
#include "online/online_saves.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/scene.h"
#include "platform/storage/prefs.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "progression/events/event_data_manager.h"
#include "start/account/version_checker.h"
#include "ui/popups/alert_popup.h"
#include "ui/popups/popup_look.h"
#include "ui/screens/base_screen.h"

namespace PellmoraKit {
namespace {

constexpr const char* kCountryKey = "__Country__";
constexpr const char* kInvitedKey = "is_invited";

// A decimal integer, or nothing.
std::optional<int64_t> ParseDecimal(const std::string& text) {
  // Ten digits give at most 9999999999, far below the 64-bit limit, so the loop needs no overflow
  // test. Callers that want an int must check the range themselves.
  if (text.empty() || text.size() > 10) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A typed integer, 0 when it does not parse.
int ParseOrZero(const std::string& text) {
  size_t at = 0;
  // Set for a leading sign of either kind, which is then skipped; only a minus negates the value
  // further down. A lone sign leaves an empty string, which does not parse and so gives 0.
  bool negative = !text.empty() && (text[0] == '-' || text[0] == '+');
  if (negative) at = 1;
  const std::optional<int64_t> value = ParseDecimal(text.substr(at));
  if (!value) return 0;
  const int64_t signed_value = text[0] == '-' ? -*value : *value;
  // A number outside the int range becomes 0 and is not clamped: 2147483647 is kept, 2147483648
  // gives 0.
  return signed_value < INT_MIN || signed_value > INT_MAX ? 0 : static_cast<int>(signed_value);
}

void Show(const pf::Ref<pf::GameObject>& object, bool shown) {
  if (pf::GameObject* o = object.Get()) o->SetActive(shown);
}

using PopupLook::Palette;

pf::Text* Label(pf::GameObject* root, const std::string& name, const std::string& text, pf::Vec2 at, pf::Vec2 size,
                float fontSize = 34) {
  return PopupLook::AddText(root, name, text, at, size, fontSize, Palette::Body, pf::TextAnchor::MiddleCenter, true);
}

// The label serves as both the object's name and the text on the button. The action receives the
// popup as a reference, so the lambdas passed in need no capture of it.
template <class F>
pf::Button* Action(pf::GameObject* root, DebugPopup* popup, const std::string& label, pf::Vec2 at, F action,
                   pf::Vec2 size = {280, 84}) {
  pf::Button* button = PopupLook::AddButton(root, label, label, at, size, PopupLook::kNeutralArt);
  if (auto* text = button->GetComponentInChildren<pf::Text>()) text->fontSize = 30;
  PopupLook::OnClick(button, popup, action);
  return button;
}

// A one-line field whose every change goes to the handler.
pf::InputField* Field(pf::GameObject* root, DebugPopup* popup, const std::string& name, const std::string& text,
                      pf::Vec2 at, void (DebugPopup::*handler)(const std::string&)) {
  pf::GameObject* object = PopupLook::Place(root, name, at, {260, 84});
  PopupLook::AddSlicedArt(object, PopupLook::kPanelArt);
  auto* field = object->AddComponent<pf::InputField>();
  field->textComponent = Label(object, "Text", "", {0, 0}, {240, 70}, 36);
  field->contentType = pf::InputField::ContentType::IntegerNumber;
  field->SetTextWithoutNotify(text);
  // Added after the first text is set, so that text never reaches the handler and the popup's
  // member must already hold a matching value. The Ref is asked on each change, and a popup that
  // is gone is skipped.
  field->onValueChanged.Add([ref = pf::Ref<DebugPopup>(popup), handler](const std::string& value) {
    if (DebugPopup* p = ref.Get()) (p->*handler)(value);
  });
  return field;
}

pf::GameObject* Indicator(pf::GameObject* root, const std::string& name, pf::Vec2 at) {
  pf::GameObject* object = PopupLook::Place(root, name, at, {200, 56});
  PopupLook::AddSlicedArt(object, PopupLook::kAcceptArt, pf::Color{0.4f, 0.85f, 0.4f, 1})->raycastTarget = false;
  PopupLook::AddText(object, "Text", name, {0, 0}, {190, 50}, 26, Palette::Label, pf::TextAnchor::MiddleCenter, true);
  return object;
}

pf::GameObject* Build(pf::GameObject* parent, const std::vector<std::string>& sceneNames) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "DebugPopup", {960, 1640});
  PopupLook::AddPanel(root);
  // The component has to exist before the widgets: their handlers are bound to it, and its fields
  // take the texts, indicators and dropdown that later methods update.
  auto* popup = root->AddComponent<DebugPopup>();
  PopupLook::AddText(root, "Title", "Debug", {0, 740}, {600, 90}, 60, Palette::Title, pf::TextAnchor::MiddleCenter, true);

  constexpr float kLeft = -300, kMid = 0, kRight = 300;
  Label(root, "CountryCaption", "Server", {kLeft, 630}, {280, 60});
  popup->countryDisplayText = Label(root, "Country", "", {kLeft, 570}, {280, 60}, 40);
  Action(root, popup, "JP server", {kMid, 600}, [](DebugPopup& p) { p.ToJPServer(); });
  Action(root, popup, "US server", {kRight, 600}, [](DebugPopup& p) { p.ToUSServer(); });

  popup->deeplinkIndicatorObj = Indicator(root, "Invited", {kLeft, 480});
  popup->smallSubscriptionIndicatorObj = Indicator(root, "Small card", {kMid, 480});
  popup->midSubscriptionIndicatorObj = Indicator(root, "Mid card", {kRight, 480});
  Action(root, popup, "Small card", {kMid, 390}, [](DebugPopup& p) { p.ToggleSmallMonthSubscription(); });
  Action(root, popup, "Mid card", {kRight, 390}, [](DebugPopup& p) { p.ToggleMidMonthSubscription(); });

  Label(root, "LevelCaption", "Level", {kLeft, 280}, {280, 60});
  Field(root, popup, "LevelField", std::to_string(popup->passedLevelNum), {kMid, 280}, &DebugPopup::OnPassedLevelNumChanged);
  Action(root, popup, "Set level", {kRight, 280}, [](DebugPopup& p) { p.SetLevelButtonOnClick(); });

  Label(root, "VersionCaption", "Version", {kLeft, 180}, {280, 60});
  pf::GameObject* versionObject = PopupLook::Place(root, "VersionDropDown", {kMid, 180}, {260, 84});
  PopupLook::AddSlicedArt(versionObject, PopupLook::kPanelArt);
  auto* versions = versionObject->AddComponent<pf::Dropdown>();
  versions->captionText = Label(versionObject, "Caption", "", {0, 0}, {240, 70}, 32);
  versions->itemHeight = 70;
  // OnVersionNumchanged parses these texts, so each needs one leading character and then at most
  // four numbers separated by dots. An option in another form would only log an error when picked.
  versions->AddOptions({"v1.0.15", "v1.1.0", "v2.0.0", "v999.999.999"});
  versions->onValueChanged.Add([ref = pf::Ref<DebugPopup>(popup)](int index) {
    if (DebugPopup* p = ref.Get()) p->OnVersionNumchanged(index);
  });
  popup->versionDropDown = versions;
  Action(root, popup, "Set version", {kRight, 180}, [](DebugPopup& p) { p.SetVersionButtonOnClick(); });

  Label(root, "DayOffsetCaption", "Day offset", {kLeft, 80}, {280, 60});
  Field(root, popup, "DayOffsetField", "0", {kMid, 80}, &DebugPopup::OnDayOffSetChanged);
  Action(root, popup, "Set clock", {kRight, 80}, [](DebugPopup& p) { p.SetTimeOffsetButtonOnClick(); });

  Action(root, popup, "All skins", {kLeft, -40}, [](DebugPopup& p) { p.GetAllSkinsButtonOnClick(); });
  Action(root, popup, "All characters", {kMid, -40}, [](DebugPopup& p) { p.GetAllCharactersButtonOnClick(); });
  Action(root, popup, "All titles", {kRight, -40}, [](DebugPopup& p) { p.GetAllAchievementsButtonOnClick(); });
  // The flag is read at the press, not when the menu is built, so each press flips whatever value
  // it has by then.
  Action(root, popup, "Cheat mode", {kLeft, -140},
         [](DebugPopup& p) { p.OnCheatModeValueChanged(!Values::IsTestVersion); });
  Action(root, popup, "No ad wait", {kMid, -140}, [](DebugPopup& p) { p.AdNoCooldown(); });
  Action(root, popup, "Log receipts", {kRight, -140}, [](DebugPopup& p) { p.LogAllReceipts(); });
  Action(root, popup, "Social test", {kLeft, -240}, [](DebugPopup& p) { p.RunSocialSelfTest(); });
  Action(root, popup, "Event test", {kMid, -240}, [](DebugPopup& p) { p.RunEventSelfTest(); });
  Action(root, popup, "Back-end test", {kRight, -240}, [](DebugPopup& p) { p.ShowFirebaseTestPopup(); });

  // Three scene buttons fill a row at x -300, 0 and 300, then the next row starts 100 lower. Nine
  // names take the rows at -360, -460 and -560; a fourth row at -660 would run into the Clean data
  // button at -680.
  float x = kLeft, y = -360;
  for (const std::string& scene : sceneNames) {
    // The name is captured by value, because the button outlives the loop and the list it came
    // from.
    Action(root, popup, scene, {x, y}, [scene](DebugPopup& p) { p.LoadScene(scene); });
    x += 300;
    if (x > kRight) x = kLeft, y -= 100;
  }
  pf::Button* wipe = PopupLook::AddButton(root, "Clean data", "Clean data", {0, -680}, {400, 100}, PopupLook::kNeutralArt,
                                          Palette::Decline);
  PopupLook::OnClick(wipe, popup, [](DebugPopup& p) { p.CleanDataButtonOnClick(); });

  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  PopupLook::OnClick(close, popup, [](DebugPopup& p) { p.Close(); });
  return root;
}

}  // namespace

void DebugPopup::RegisterTemplate(std::vector<std::string> sceneNames) {
  // The builder keeps its own copy of the scene names, so the caller's list need not live until
  // the popup is opened.
  pf::Resources::RegisterTemplate(kKey, [sceneNames](pf::GameObject* parent) { return Build(parent, sceneNames); });
}

// Brings the indicators and the server name in line with the stored values, since Build creates
// them without looking at those. From then on the toggles and the server switch update them
// themselves.
void DebugPopup::Start() {
  Popup::Start();
  Show(deeplinkIndicatorObj, Values::IsTriggered(kInvitedKey));
  Show(smallSubscriptionIndicatorObj, Values::IsTriggered(Values::IS_SMALL_SUBSCRIPTION));
  Show(midSubscriptionIndicatorObj, Values::IsTriggered(Values::IS_MID_SUBSCRIPTION));
  UpdateServerDisplay();
}

std::string DebugPopup::CountryName(OrvikStat::Country country) {
  switch (country) {
    case OrvikStat::Country::JP: return "JP";
    case OrvikStat::Country::US: return "US";
    default: return "OTHER";
  }
}

void DebugPopup::UpdateServerDisplay() {
  // With no country stored, 0 is read and the text shows the name for that value; a number outside
  // JP and US shows as OTHER.
  if (pf::Text* text = countryDisplayText.Get())
    text->text = CountryName(static_cast<OrvikStat::Country>(pf::PlayerPrefs::GetInt(kCountryKey, 0)));
}

void DebugPopup::ToggleSmallMonthSubscription() {
  // The new state is worked out once and used for both the stored flag and the indicator, so the
  // two agree after the press.
  const bool on = !Values::IsTriggered(Values::IS_SMALL_SUBSCRIPTION);
  Values::SetTriggered(Values::IS_SMALL_SUBSCRIPTION, on ? 1 : 0);
  Show(smallSubscriptionIndicatorObj, on);
}

void DebugPopup::ToggleMidMonthSubscription() {
  const bool on = !Values::IsTriggered(Values::IS_MID_SUBSCRIPTION);
  Values::SetTriggered(Values::IS_MID_SUBSCRIPTION, on ? 1 : 0);
  Show(midSubscriptionIndicatorObj, on);
}

void DebugPopup::LoadScene(const std::string& sceneName) { pf::SceneManager::LoadScene(sceneName); }

void DebugPopup::LogAllReceipts() {
  if (IapManager* iap = IapManager::Instance()) iap->LogAllReceipts();
}

void DebugPopup::AdNoCooldown() {
  AdManager* ads = AdManager::Instance();
  if (ads) ads->coolDownTime = 0;
  Alert("Ad cooldown time becomes " + std::to_string(ads ? static_cast<int>(ads->coolDownTime) : 0));
}

void DebugPopup::ShowFirebaseTestPopup() {
  if (BaseScreen* screen = ParentScreen.Get()) screen->OpenPopup(std::string(BaseScreen::kPopupPrefix) + "FirebaseTestPopup");
}

void DebugPopup::OnDayOffSetChanged(const std::string& text) { dayOffset = ParseOrZero(text); }

void DebugPopup::SetTimeOffsetButtonOnClick() {
  TimeManager* clock = TimeManager::Instance();
  // The offset is set before the time is read, so the alert shows the shifted date. The event
  // manager is initialised last, so that a date it reads is already the shifted one.
  if (clock) clock->SetDateOffset(dayOffset);
  const std::string now = clock ? TimeManager::FormatDate(clock->GetCurrentTimeInstant()) : "-";
  AlertOnLoadedScene("dayOffset : " + std::to_string(dayOffset) + ", current time : " + now);
  if (EventDataManager* events = EventDataManager::Instance()) events->Init();
}

// Asks first: the country is stored and the statistics initialised again only in the confirm
// callback. Without a parent screen there is nowhere to ask, and nothing changes.
void DebugPopup::SwitchServer(OrvikStat::Country country) {
  BaseScreen* screen = ParentScreen.Get();
  if (!screen) return;
  const std::string name = CountryName(country);
  // The answer can come after this menu is gone, so the callback holds a Ref instead of this. The
  // switch still takes place then; only the display and the success message are left out.
  pf::Ref<DebugPopup> self(this);
  auto confirm = [self, country, name] {
    // Stored ahead of Init, so that an Init reading the country finds the new one.
    pf::PlayerPrefs::SetInt(kCountryKey, static_cast<int>(country));
    if (OrvikStat* stat = OrvikStat::Instance()) stat->Init();
    if (DebugPopup* popup = self.Get()) {
      popup->UpdateServerDisplay();
      popup->Alert("You have switched to " + name + " server successfully!");
    }
  };
  screen->OpenPopup<AlertPopup>(std::string(BaseScreen::kPopupPrefix) + "AlertPopup", [name, confirm](AlertPopup* alert) {
    alert->Init("Do you want to switch to " + name + " server ?", "Yes", confirm, false);
  });
}

// Packs a version text into one int, with three decimal digits for each part after the first. The
// leading character is dropped unchecked, so "v1.0.15" becomes 15 + 0 * 1000 + 1 * 1000000 =
// 1000015. Nothing is returned for an empty part, a non-digit, more than four parts or a sum that
// does not fit.
std::optional<int> DebugPopup::ParseVersionNumber(const std::string& optionText) {
  if (optionText.size() < 2) return std::nullopt;
  const std::string digits = optionText.substr(1);
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t dot; (dot = digits.find('.', from)) != std::string::npos; from = dot + 1)
    parts.push_back(digits.substr(from, dot - from));
  // The piece after the last dot. A trailing dot makes it empty, and ParseDecimal then refuses the
  // whole text.
  parts.push_back(digits.substr(from));
  // Four parts at most keep every weight and product inside 64 bits.
  if (parts.size() > 4) return std::nullopt;
  int64_t sum = 0, weight = 1;
  // Runs from the last part to the first, so the last part has weight 1 however many parts there
  // are.
  for (auto part = parts.rbegin(); part != parts.rend(); ++part, weight *= 1000) {
    const std::optional<int64_t> value = ParseDecimal(*part);
    // The bound on a part also guards the product: INT_MAX times the top weight of 1000000000 is
    // about 2.1e18 and fits in 64 bits, while ten nines times that weight would not.
    if (!value || *value > INT_MAX) return std::nullopt;
    sum += *value * weight;
    if (sum > INT_MAX) return std::nullopt;
  }
  return static_cast<int>(sum);
}

// Picking an option only remembers its number; SetVersionButtonOnClick stores it. An index or text
// that cannot be used is logged and leaves the earlier number in place.
void DebugPopup::OnVersionNumchanged(int menuIndex) {
  pf::Dropdown* dropdown = versionDropDown.Get();
  if (!dropdown || menuIndex < 0 || menuIndex >= static_cast<int>(dropdown->options.size())) {
    pf::Log::Error("no version option " + std::to_string(menuIndex));
    return;
  }
  const std::string& text = dropdown->options[static_cast<size_t>(menuIndex)].text;
  const std::optional<int> number = ParseVersionNumber(text);
  if (!number) {
    pf::Log::Error("version option \"" + text + "\" is not a version number");
    return;
  }
  versionNum = *number;
  // This one version takes effect on the checker as soon as it is picked, before the Set button is
  // pressed.
  if (versionNum == kSkipCompensationVersion)
    if (VersionChecker* checker = VersionChecker::Instance()) checker->SetCheckUpdateFromOldVersion(false);
}

void DebugPopup::SetVersionButtonOnClick() {
  pf::PlayerPrefs::SetInt("previous_bundle_version", versionNum);
  AlertOnLoadedScene("version is set to " + std::to_string(versionNum));
}

void DebugPopup::OnPassedLevelNumChanged(const std::string& text) {
  pf::Log::Info("level num string : " + text);
  passedLevelNum = ParseOrZero(text);
  pf::Log::Info("passedLevelNum : " + std::to_string(passedLevelNum));
}

void DebugPopup::SetLevelButtonOnClick() {
  const int n = passedLevelNum;
  // Progress only, no balance: an unparsed 0 stores -1 passed levels, which a change refuses.
  pf::PlayerPrefs::SetInt(Values::PASSED_LEVEL_NUM, n - 1);
  pf::PlayerPrefs::SetInt(Values::NEXT_LEVEL, n);
  // Kept at 1 or above. Typing 12 stores 11 passed, 12 next and 11 last selected; typing 1 stores
  // 0 passed, 1 next and 1 last selected.
  pf::PlayerPrefs::SetInt(Values::LAST_SELECTED_LEVEL, std::max(n - 1, 1));
  AlertOnLoadedScene("passed level: " + std::to_string(n));
}

void DebugPopup::OnCheatModeValueChanged(bool on) {
  Values::IsTestVersion = on;
  pf::Log::Info(std::string("IsTestVersion is now : ") + (on ? "True" : "False"));
}

void DebugPopup::CleanDataButtonOnClick() {
  // The account stays: its two entries are read into memory, the store is wiped and the same
  // entries are written back; the values are never logged nor kept anywhere else.
  const int country = pf::PlayerPrefs::GetInt(kCountryKey, 0);
  // The account entries are looked up under the package name plus a suffix for the country: .jp,
  // .us, or none for another value. Only the entries of the country now selected are carried over
  // the wipe.
  std::string package = OrvikStat::settings().packageIdentifier;
  if (country == static_cast<int>(OrvikStat::Country::JP)) package += ".jp";
  if (country == static_cast<int>(OrvikStat::Country::US)) package += ".us";
  const SavedValue<std::string> username = AccountSaves::Of(package, "username");
  const SavedValue<std::string> password = AccountSaves::Of(package, "password");
  const std::string kept[2] = {username.Get(), password.Get()};
  pf::PlayerPrefs::DeleteAll();
  username.Set(kept[0]);
  password.Set(kept[1]);
  // Put back so that the restored account and the selected server still belong together after the
  // wipe.
  pf::PlayerPrefs::SetInt(kCountryKey, country);
  pf::PlayerPrefs::Save();
  // The items live in a file of their own, which wiping the prefs leaves alone. If one can be
  // loaded it is replaced by an empty set, and the live manager reloads so that it does not go on
  // with the old items.
  if (ResourceIOManager::LoadJsonFileFromPersistenData<PlayerItems>(Values::PLAYER_ITEMS)) {
    ResourceIOManager::SaveJsonFileFromPersistentData(PlayerItems{}, Values::PLAYER_ITEMS);
    if (ItemManager* items = ItemManager::Instance()) items->LoadPlayerItems();
  }
  Alert("Data is cleared!");
}

void DebugPopup::GetAllSkinsButtonOnClick() {
  // Presses alternate between giving and taking back; the flag holds which of the two comes next.
  GetAllSkins(!isAllSkinsAvailable);
  isAllSkinsAvailable = !isAllSkinsAvailable;
}

void DebugPopup::GetAllSkins(bool owned) {
  // Every skin goes into one change with a single commit, so there is one result to report. Taking
  // back writes 0 to each entry and does not remove it.
  EconomyChange change;
  for (const SkinSystem::SkinData& skin : SkinSystem::Shipped().skinDatas)
    change.prefSets.emplace_back(Values::HasSkinEntry(skin.skinSprite).key(), owned ? 1 : 0);
  if (ItemManager* items = ItemManager::Instance(); items && items->Commit(change))
    Alert(owned ? "You got all skins!" : "You reset all skins!");
}

// Counts the leading skill conditions that a character can meet at the top level of its rarity.
// With limit levels 1, 20 and 40 and a top level of 30, the third is the first out of reach and
// its index, 2, is the answer; a top level of 40 gives 3. The scan stops at the first failure, so
// the conditions must be in rising order. A skill without conditions gives 0.
int DebugPopup::GetSkillLevelLimit(const SkillLevelSystem& system, const CharacterData& characterData, int skillIdx) {
  const std::vector<SkillLevelSystem::SkillLevelCondition>* conditions = system.GetSkillLevelCondition(skillIdx);
  if (!conditions) return 0;
  const int maxLevel = ExperienceSystem::GetLevelThreshold(characterData.rarity);
  for (size_t i = 0; i < conditions->size(); ++i)
    if ((*conditions)[i].limitLevel > maxLevel) return static_cast<int>(i);
  return static_cast<int>(conditions->size());
}

void DebugPopup::GetAllCharactersButtonOnClick() {
  const SkillLevelSystem skills = SkillLevelSystem::Load();
  EconomyChange change;
  for (const CharacterDataPtr& data : CharacterRegistry::LoadAllCharacterDatas()) {
    const std::string& name = data->characterName;
    change.prefSets.emplace_back(Values::HasCharacterEntry(name).key(), 1);
    // The same threshold that GetSkillLevelLimit measures against, so the skill level stored below
    // is one that this character level allows.
    change.prefSets.emplace_back(Values::CharacterLevel(name).key(), ExperienceSystem::GetLevelThreshold(data->rarity));
    change.prefSets.emplace_back(Values::CharacterLevelProgress(name).key(), 0);
    change.prefSets.emplace_back(Values::SkillLevel(name, 0).key(), GetSkillLevelLimit(skills, *data, 0));
  }
  if (ItemManager* items = ItemManager::Instance(); items && items->Commit(change))
    Alert("Get all characters with max level and skill level!");
}

void DebugPopup::GetAllAchievementsButtonOnClick() {
  EconomyChange change;
  for (const auto& entry : ProfileRegistry::GetAchievementEntries()) {
    // An entry already at its threshold is left out, so a higher value is never lowered: a stored
    // 70 stays when the threshold is 50.
    if (pf::PlayerPrefs::GetInt(entry.packageName, 0) >= entry.threshold) continue;
    change.prefSets.emplace_back(entry.packageName, entry.threshold);
    pf::Log::Info("entry " + entry.packageName + " has been set to be " + std::to_string(entry.threshold));
  }
  if (ItemManager* items = ItemManager::Instance(); items && items->Commit(change))
    Alert("All achievement conditions are satisfied !!!");
}

// The social self-test runs against the back-end the game uses, on an object of its own that
// outlives the menu; a second press while one runs starts nothing.
void DebugPopup::RunSocialSelfTest() {
  // The name is the only link to an earlier press, also from a menu since closed. Find and Create
  // must use the same text, or each press would make another test object and the running check
  // would miss the first.
  pf::GameObject* holder = pf::GameObject::Find("FirestoreSocialTest");
  if (!holder) holder = pf::GameObject::Create("FirestoreSocialTest");
  auto* test = holder->GetComponent<devtools::FirestoreSocialTest>();
  if (!test) test = holder->AddComponent<devtools::FirestoreSocialTest>();
  if (test->IsRunning()) {
    pf::Log::Warning("the social back-end self-test is still running");
    return;
  }
  test->Test();
}

// The calendar self-test runs beside the game's event manager, over the calendar it holds.
void DebugPopup::RunEventSelfTest() {
  EventDataManager* events = EventDataManager::Instance();
  if (!events) {
    pf::Log::Error("no event manager: the event calendar self-test has nothing to test");
    return;
  }
  // The test sits on the event manager's own object and is reused, so repeated presses do not pile
  // up components there.
  auto* test = events->gameObject()->GetComponent<devtools::EventDataManagerTest>();
  if (!test) test = events->gameObject()->AddComponent<devtools::EventDataManagerTest>();
  test->Test();
}

// Speaks through the screen that holds this popup and stays silent without one.
void DebugPopup::Alert(const std::string& text) {
  if (BaseScreen* screen = ParentScreen.Get()) screen->ShowAlertString(text);
}

// Speaks through whichever screen is current at the time of the call, not the one this popup was
// opened on.
void DebugPopup::AlertOnLoadedScene(const std::string& text) {
  if (BaseScreen* screen = BaseScreen::Current()) screen->ShowAlertString(text);
}

}  // namespace PellmoraKit
