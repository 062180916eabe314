#pragma once
// Announcements: self-deciding popups with news, a feature or an offer, shown at most once per
// installation when their template says so, reporting their impression and conversions, and
// optionally sending the player somewhere on the level map. The level map shows those of the
// remote asset label "announcements" (RemoteAnnouncements).
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "foundation/saved_value.h"
#include "online/resource_manager.h"
#include "platform/core/json.h"
#include "platform/core/object.h"
#include "progression/level_map/level_screen.h"
#include "ui/screens/conditioned_popup.h"

namespace pf {
class Text;
}
class BaseScreen;

class AnnouncementPopup : public ConditionedPopup {
 public:
  static constexpr const char* kKey = "Popups/AnnouncementPopup";

  // Names the announcement in its saved flag and its analytics events.
  std::string announcementName;
  bool logEvents = true;
  bool onlyDisplayOnceWholeGame = false;
  // The registered template this popup is made from; a remote announcement opens a new copy of it.
  std::string templateKey = kKey;
  // The texts' tokens (the popup's own look; either may be empty).
  std::string titleToken, bodyToken;
  pf::Ref<pf::Text> titleText, bodyText;
  // The link of the action button (the button shows only with a link) and its conversion's type.
  pf::Ref<PellmoraKit::LevelScreenLinkComponent> linkComponent;
  pf::Ref<pf::GameObject> linkButtonObj;
  std::string linkEventType;
  bool hasLink = false;

  // Set (true) whenever the condition passed.
  static SavedValue<bool> HasShown(const std::string& announcementName) {
    return {announcementName + "HasShown", false};
  }

  // The impression is reported when the popup closes, while logEvents is set.
  void Awake() override;
  void Start() override;
  bool CheckPopupCondition(bool isFromHomeScreen) override;

  void LogImpression();
  void LogConversion(const std::string& eventType);
  // Opens the link on the level map; on any other screen nothing happens.
  void ToLink(const PellmoraKit::LevelScreenLinkComponent& link);
  // The action button: the conversion, the link, then the popup closes.
  void OnLinkButtonPressed();

  // The template's data (a remote announcement's): its name, flags, show conditions, texts and
  // link ({"link": n, "args": {key: text}, "eventType": text}).
  // False, with a log line naming what is wrong, for data it cannot take; the popup is unchanged.
  virtual bool ApplyData(const pf::Json& data);

  // Registers the "Popups/AnnouncementPopup" template.
  static void RegisterTemplate();
};

// The level map's remote-announcement step.
class RemoteAnnouncements {
 public:
  // The templates of the label "announcements" (ResourceManager::LoadRemoteTemplates), then
  // every one whose condition passes, one after another; next runs after the last one closed, at
  // once offline or when they cannot be loaded.
  static void Check(BaseScreen& screen, bool isFromHomeScreen, std::function<void()> next);
  // Takes templates from the queue until one passes its condition, opens it and goes on with the
  // rest when it closes; next runs once the queue is empty.
  static void CheckInQueue(BaseScreen& screen, std::shared_ptr<std::deque<pf::Ref<pf::GameObject>>> queue,
                           bool isFromHomeScreen, std::function<void()> next);
  // The announcement a remote template carries, its data applied; null (with a log line) when it
  // carries none or its data is refused.
  static AnnouncementPopup* Prepare(pf::GameObject* remoteTemplate);
  // A template that builds a new copy of the announcement under the screen.
  static PopupPrefab PrefabOf(pf::GameObject* remoteTemplate);
};
