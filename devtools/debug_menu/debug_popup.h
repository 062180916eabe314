#pragma once
// The developer's debug menu: level progress, stored app version, clock day offset, server
// country, subscription and cheat flags, grants of every character, skin and title, the data wipe
// that keeps the account, the ad cool-down, the store receipts, scene switches and the self-tests.
// Only in a developer build; its entry buttons hide themselves while the release flag is set.
#include <optional>
#include <string>
#include <vector>

#include "online/orvik_stat.h"
#include "platform/core/object.h"
#include "ui/screens/popup.h"

namespace pf {
class Dropdown;
class GameObject;
class Text;
}  // namespace pf
class SkillLevelSystem;

namespace PellmoraKit {

class CharacterData;

class DebugPopup : public Popup {
 public:
  static constexpr const char* kKey = "Popups/DebugPopup";
  // The version a fresh menu stores (1.0.15), and the one that skips the old-version compensation.
  static constexpr int kInitialVersion = 1000015;
  static constexpr int kSkipCompensationVersion = 999999999;

  pf::Ref<pf::GameObject> deeplinkIndicatorObj, smallSubscriptionIndicatorObj, midSubscriptionIndicatorObj;
  pf::Ref<pf::Dropdown> versionDropDown;
  pf::Ref<pf::Text> countryDisplayText;

  int passedLevelNum = 100;
  int versionNum = kInitialVersion;
  int dayOffset = 0;
  bool isAllSkinsAvailable = false;

  void Start() override;

  void UpdateServerDisplay();
  void ToggleSmallMonthSubscription();
  void ToggleMidMonthSubscription();
  void LoadScene(const std::string& sceneName);
  void LogAllReceipts();
  void AdNoCooldown();
  void ShowFirebaseTestPopup();
  void OnDayOffSetChanged(const std::string& text);
  void SetTimeOffsetButtonOnClick();
  void ToJPServer() { SwitchServer(OrvikStat::Country::JP); }
  void ToUSServer() { SwitchServer(OrvikStat::Country::US); }
  void SwitchServer(OrvikStat::Country country);
  void OnVersionNumchanged(int menuIndex);
  void SetVersionButtonOnClick();
  void OnPassedLevelNumChanged(const std::string& text);
  void SetLevelButtonOnClick();
  void OnCheatModeValueChanged(bool on);
  void CleanDataButtonOnClick();
  void GetAllSkinsButtonOnClick();
  void GetAllSkins(bool owned);
  void GetAllCharactersButtonOnClick();
  void GetAllAchievementsButtonOnClick();
  // The self-tests of the social back-end and of the event calendar.
  void RunSocialSelfTest();
  void RunEventSelfTest();

  // The index of the first skill-level condition above the highest level of the character's rarity;
  // the number of conditions when none is.
  static int GetSkillLevelLimit(const SkillLevelSystem& system, const CharacterData& characterData, int skillIdx);
  // "v1.0.15" -> 1000015: the first character dropped, the parts weighted by powers of 1000 from
  // the right. Nothing when a part is not a decimal number or the sum leaves an int.
  static std::optional<int> ParseVersionNumber(const std::string& optionText);
  static std::string CountryName(OrvikStat::Country country);

  // Registers the "Popups/DebugPopup" template, with a button per scene it switches to.
  static void RegisterTemplate(std::vector<std::string> sceneNames);

 private:
  void Alert(const std::string& text);
  void AlertOnLoadedScene(const std::string& text);
};

}  // namespace PellmoraKit
