/*
 * Builds the announcement popup, fills it from JSON data and shows remotely loaded announcements
 * one after another. RemoteAnnouncements::Check loads the templates and CheckInQueue takes them in
 * order: Prepare applies a template's data, the template's own AnnouncementPopup decides whether
 * to show, and PrefabOf gives OpenPopup a builder that makes a fresh popup with the same data.
 * ApplyData changes fields only; Start later puts them on the widgets. The rest of the queue
 * travels in a callback, so screens and templates are held through pf::Ref and checked before use.
 */
#include "progression/announcement_popup.h"

#include <deque>
#include <map>
#include <stdexcept>

#include "foundation/extensions.h"
#include "foundation/localization_labels.h"
#include "foundation/network_manager.h"
#include "foundation/remote_asset_system.h"
#include "online/firebase_manager.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "ui/popups/popup_look.h"
#include "ui/screens/base_screen.h"

namespace {

using Json = pf::Json;

// Reads the data's field into out when present; a field of another type throws.
template <class T>
void Read(const Json& data, const char* field, T& out) {
  // An absent field leaves out untouched, so callers put the default there first.
  if (auto it = data.find(field); it != data.end()) out = it->template get<T>();
}

// The data holds the enum as a number, and last is the highest one accepted, so it must be raised
// when the enum grows. With last = 2, the values 0 to 2 pass and 3 throws, which makes ApplyData
// refuse the data.
template <class E>
E ReadEnum(const Json& data, const char* field, E fallback, int last) {
  int value = static_cast<int>(fallback);
  Read(data, field, value);
  if (value < 0 || value > last) throw std::out_of_range(std::string(field) + " " + std::to_string(value));
  return static_cast<E>(value);
}

// Fields missing from the data keep the defaults of a new Condition.
ConditionedPopup::Condition ReadCondition(const Json& data) {
  ConditionedPopup::Condition c;
  c.conditionType = ReadEnum(data, "conditionType", c.conditionType, 4);
  Read(data, "entryName", c.entryName);
  if (data.contains("uDateTime")) c.uDateTime = data.at("uDateTime").get<PellmoraKit::UDateTime>();
  Read(data, "boolFlag", c.boolFlag);
  c.integerComparison = ReadEnum(data, "integerComparison", c.integerComparison, 3);
  Read(data, "threshold", c.threshold);
  return c;
}

std::vector<ConditionedPopup::Condition> ReadConditions(const Json& data) {
  std::vector<ConditionedPopup::Condition> out;
  if (auto it = data.find("conditions"); it != data.end())
    for (const Json& c : it->get<std::vector<Json>>()) out.push_back(ReadCondition(c));
  return out;
}

// Reads two levels: a group has conditions and inner groups, and an inner group has conditions
// only. A "conditionGroups" field inside an inner group is not looked at.
std::vector<ConditionedPopup::ConditionGroup> ReadGroups(const Json& data) {
  std::vector<ConditionedPopup::ConditionGroup> groups;
  if (auto it = data.find("conditionGroups"); it != data.end()) {
    for (const Json& g : it->get<std::vector<Json>>()) {
      ConditionedPopup::ConditionGroup group;
      group.conditions = ReadConditions(g);
      if (auto end = g.find("conditionGroups"); end != g.end())
        for (const Json& e : end->get<std::vector<Json>>()) group.conditionGroups.push_back({ReadConditions(e)});
      groups.push_back(std::move(group));
    }
  }
  return groups;
}

// Ties a text to a translation token. An existing TranslatedText is reused, so a second call
// replaces the token instead of adding a rival component. Refresh comes last because it needs both
// the token and the text.
void Follow(pf::Text* text, const std::string& token) {
  if (!text) return;
  auto* translated = text->gameObject()->GetComponent<TranslatedText>();
  if (!translated) translated = text->gameObject()->AddComponent<TranslatedText>();
  translated->token = token;
  translated->text = pf::Ref<pf::Text>(text);
  translated->Refresh();
}

// Makes the popup's objects and wires its buttons. The component is added before the widgets so
// that its references can be filled in as they are made. Title and body stay empty and the link
// button hidden until Start, which knows the announcement's data.
pf::GameObject* Build(pf::GameObject* parent) {
  using PopupLook::Palette;
  pf::GameObject* root = PopupLook::MakeRoot(parent, "AnnouncementPopup", {880, 1000});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<AnnouncementPopup>();
  popup->titleText = PopupLook::AddText(root, "Title", "", {0, 370}, {760, 180}, 60, Palette::Title,
                                        pf::TextAnchor::MiddleCenter, true);
  popup->bodyText = PopupLook::AddText(root, "Body", "", {0, 60}, {740, 440}, 42, Palette::Body,
                                       pf::TextAnchor::MiddleCenter);
  pf::Text* goLabel = nullptr;
  pf::Button* go = PopupLook::AddButton(root, "LinkButton", PopupLook::Tr("AnnouncementGo"), {0, -250}, {540, 120},
                                        PopupLook::kNeutralArt, pf::Color::White(), &goLabel);
  Follow(goLabel, "AnnouncementGo");
  // The link target lives on the button's object; ApplyData writes it there and
  // OnLinkButtonPressed reads it back.
  popup->linkComponent = go->gameObject()->AddComponent<PellmoraKit::LevelScreenLinkComponent>();
  popup->linkButtonObj = go->gameObject();
  go->gameObject()->SetActive(false);
  PopupLook::OnClick(go, popup, [](AnnouncementPopup& p) { p.OnLinkButtonPressed(); });
  pf::Text* okLabel = nullptr;
  pf::Button* ok = PopupLook::AddButton(root, "OkButton", PopupLook::Tr("OK"), {0, -395}, {380, 120},
                                        PopupLook::kAcceptArt, pf::Color::White(), &okLabel);
  Follow(okLabel, "OK");
  PopupLook::OnClick(ok, popup, [](AnnouncementPopup& p) { p.Close(); });
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  PopupLook::OnClick(close, popup, [](AnnouncementPopup& p) { p.Close(); });
  return root;
}

}  // namespace

void AnnouncementPopup::Awake() {
  Popup::Awake();
  // The impression is logged on closing. logEvents is read at that moment, so data applied after
  // Awake still counts, and the Ref turns the callback into a no-op if the popup is gone.
  OnClose.Add([self = pf::Ref<AnnouncementPopup>(this)] {
    if (AnnouncementPopup* popup = self.Get(); popup && popup->logEvents) popup->LogImpression();
  });
}

// Brings the tokens and hasLink to the widgets, so ApplyData has to run earlier for its values to
// show. An empty token leaves its text as it was built.
void AnnouncementPopup::Start() {
  Popup::Start();
  if (!titleToken.empty()) Follow(titleText.Get(), titleToken);
  if (!bodyToken.empty()) Follow(bodyText.Get(), bodyToken);
  if (pf::GameObject* button = linkButtonObj.Get()) button->SetActive(hasLink);
}

// The flag is stored under announcementName, so the template checked here and the popup built from
// it share one record, and a renamed announcement counts as new. It is set only after the base
// conditions pass; one turned down today can therefore still appear later.
bool AnnouncementPopup::CheckPopupCondition(bool isFromHomeScreen) {
  if (onlyDisplayOnceWholeGame && HasShown(announcementName).Get()) {
    pf::Log::Info("popup is shown once, abort!");
    return false;
  }
  if (!ConditionedPopup::CheckPopupCondition(isFromHomeScreen)) return false;
  HasShown(announcementName).Set(true);
  return true;
}

void AnnouncementPopup::LogImpression() {
  if (FirebaseManager* analytics = FirebaseManager::Instance())
    analytics->Log(StringExtensions::ToSnakeCase(announcementName + "Impression"));
}

// Checks logEvents itself, whereas for LogImpression the close callback does it. For "SpringSale"
// the text before the event type is "SpringSaleOnClicked", and the whole is then turned into snake
// case.
void AnnouncementPopup::LogConversion(const std::string& eventType) {
  if (!logEvents) return;
  if (FirebaseManager* analytics = FirebaseManager::Instance())
    analytics->Log(StringExtensions::ToSnakeCase(announcementName + "OnClicked" +
                                                 StringExtensions::ToCapitalizedCase(eventType)));
}

void AnnouncementPopup::ToLink(const PellmoraKit::LevelScreenLinkComponent& link) {
  // Links work only on a screen that is a LevelMapHost; with no parent screen or another kind the
  // cast gives null and the link is ignored.
  auto* map = dynamic_cast<PellmoraKit::LevelMapHost*>(ParentScreen.Get());
  if (!map) return;
  // The first value of a repeated key counts.
  std::map<std::string, std::string> args;
  for (const auto& pair : link.argKeyValuePairs) args.emplace(pair.key, pair.value);
  map->OpenLink(link.link, &args);
}

// The link is followed before closing, while the popup still has its parent screen and link
// component at hand. It closes even when there was nothing to follow.
void AnnouncementPopup::OnLinkButtonPressed() {
  LogConversion(linkEventType);
  if (auto* link = linkComponent.Get()) ToLink(*link);
  Close();
}

// All or nothing: either every field read is taken over, or the popup is unchanged and the result
// is false. Fields missing from the data keep their current values, so applying the same data
// twice gives the same popup.
bool AnnouncementPopup::ApplyData(const pf::Json& data) {
  if (!data.is_object()) {
    pf::Log::Error("announcement data refused: it is not an object");
    return false;
  }
  // Read into a copy first, so refused data leaves the popup as it was.
  struct Fields {
    // Filled by position from the list below, so the members and that list must stay in the same
    // order.
    std::string announcementName, titleToken, bodyToken;
    bool logEvents, onlyDisplayOnceWholeGame, onlyDisplayFirstTime;
    int minVersionNumber;
    Location location;
    std::vector<ConditionGroup> conditionGroups;
    bool hasLink;
    PellmoraKit::LevelScreenLink link;
    std::vector<PellmoraKit::LevelScreenLinkComponent::ArgKeyValuePair> args;
    std::string eventType;
  } read{announcementName, titleToken, bodyToken, logEvents, onlyDisplayOnceWholeGame, onlyDisplayFirstTime,
         minVersionNumber, location, conditionGroups, hasLink, PellmoraKit::LevelScreenLink::LevelScreenTab, {},
         linkEventType};
  if (auto* component = linkComponent.Get()) {
    read.link = component->link;
    read.args = component->argKeyValuePairs;
  }
  try {
    Read(data, "announcementName", read.announcementName);
    Read(data, "logEvents", read.logEvents);
    Read(data, "onlyDisplayOnceWholeGame", read.onlyDisplayOnceWholeGame);
    Read(data, "onlyDisplayFirstTime", read.onlyDisplayFirstTime);
    Read(data, "minVersionNumber", read.minVersionNumber);
    read.location = ReadEnum(data, "location", location, 2);
    // Given groups replace the old ones as a whole; they are not merged.
    if (data.contains("conditionGroups")) read.conditionGroups = ReadGroups(data);
    Read(data, "titleToken", read.titleToken);
    Read(data, "bodyToken", read.bodyToken);
    if (auto it = data.find("link"); it != data.end()) {
      const Json& link = *it;
      if (!link.is_object()) throw std::invalid_argument("link is not an object");
      // A link object describes the whole target: without a "link" number it means LevelScreenTab,
      // and without "args" it has no arguments, whatever was set before. Only the event type keeps
      // its earlier value when missing.
      read.hasLink = true;
      read.link = ReadEnum(link, "link", PellmoraKit::LevelScreenLink::LevelScreenTab, 10);
      read.args.clear();
      if (auto a = link.find("args"); a != link.end())
        for (const auto& [key, value] : a->get<std::map<std::string, std::string>>()) read.args.push_back({key, value});
      Read(link, "eventType", read.eventType);
    }
  } catch (const std::exception& e) {
    pf::Log::Error("announcement " + read.announcementName + " data refused: " + e.what());
    return false;
  }
  // The name is the key of the shown-once record and the start of the analytics event names, so
  // data that leaves it empty is refused.
  if (read.announcementName.empty()) {
    pf::Log::Error("announcement data refused: it has no announcementName");
    return false;
  }
  // Nothing past this point can refuse the data.
  announcementName = read.announcementName;
  logEvents = read.logEvents;
  onlyDisplayOnceWholeGame = read.onlyDisplayOnceWholeGame;
  onlyDisplayFirstTime = read.onlyDisplayFirstTime;
  minVersionNumber = read.minVersionNumber;
  location = read.location;
  conditionGroups = std::move(read.conditionGroups);
  titleToken = read.titleToken;
  bodyToken = read.bodyToken;
  hasLink = read.hasLink;
  linkEventType = read.eventType;
  if (auto* component = linkComponent.Get()) {
    component->link = read.link;
    component->argKeyValuePairs = read.args;
  }
  return true;
}

// Has to run before pf::Resources is asked to instantiate a popup by kKey.
void AnnouncementPopup::RegisterTemplate() { pf::Resources::RegisterTemplate(kKey, Build); }

// ---- RemoteAnnouncements ----

AnnouncementPopup* RemoteAnnouncements::Prepare(pf::GameObject* remoteTemplate) {
  // A queued template may have been destroyed by now, in which case its Ref yields null.
  if (!remoteTemplate) return nullptr;
  auto* popup = remoteTemplate->GetComponent<AnnouncementPopup>();
  if (!popup) {
    pf::Log::Error("remote template " + remoteTemplate->Name() + " carries no announcement; skipped");
    return nullptr;
  }
  // A template without remote data is used as it stands; one whose data is refused is dropped.
  if (auto* remote = remoteTemplate->GetComponent<Orvik::RemoteAssetData>())
    if (!popup->ApplyData(remote->data)) return nullptr;
  return popup;
}

PopupPrefab RemoteAnnouncements::PrefabOf(pf::GameObject* remoteTemplate) {
  AnnouncementPopup* popup = Prepare(remoteTemplate);
  if (!popup) return {};
  auto* remote = remoteTemplate->GetComponent<Orvik::RemoteAssetData>();
  // Copied, as is the key, so the builder does not depend on the template still existing when it
  // runs.
  const pf::Json data = remote ? remote->data : pf::Json::object();
  const std::string key = popup->templateKey;
  PopupPrefab prefab;
  prefab.name = remoteTemplate->Name();
  prefab.key = key;
  prefab.builder = [key, data](pf::GameObject* parent) -> pf::GameObject* {
    pf::GameObject* made = pf::Resources::Instantiate(key, parent);
    if (auto* announcement = made ? made->GetComponent<AnnouncementPopup>() : nullptr)
      announcement->ApplyData(data);
    return made;
  };
  return prefab;
}

// Each early exit still calls next, so a missing connection, manager or download does not hold up
// the caller. The exception is a screen that was destroyed during the load: then next is not
// called.
void RemoteAnnouncements::Check(BaseScreen& screen, bool isFromHomeScreen, std::function<void()> next) {
  auto proceed = [next] {
    if (next) next();
  };
  if (!NetworkManager::IsInternetReachable()) {
    pf::Log::Error("skip checking remote announcements due to no internet connection");
    return proceed();
  }
  ResourceManager* manager = ResourceManager::Instance();
  if (!manager) {
    pf::Log::Warning("no resource manager: remote announcements skipped");
    return proceed();
  }
  // Loading may finish after the screen is gone, so the callback holds a Ref and not the
  // reference.
  pf::Ref<BaseScreen> self(&screen);
  manager->LoadRemoteTemplates().Then([self, isFromHomeScreen, next, proceed](const auto& loaded) {
    BaseScreen* s = self.Get();
    if (!s) return;
    if (!loaded.Succeeded()) {
      pf::Log::Warning("remote announcements skipped: " + loaded.Error());
      return proceed();
    }
    // Shared because the walk goes on from a later callback, which must see the entries already
    // taken out.
    auto queue = std::make_shared<std::deque<pf::Ref<pf::GameObject>>>(loaded.Result().begin(), loaded.Result().end());
    CheckInQueue(*s, queue, isFromHomeScreen, next);
  });
}

// Opens the first announcement that may be shown and leaves the remainder to rest. With A, B and C
// queued and A turned down, B opens and the function returns; when rest runs it tries C, and once
// the queue is empty next is called.
void RemoteAnnouncements::CheckInQueue(BaseScreen& screen, std::shared_ptr<std::deque<pf::Ref<pf::GameObject>>> queue,
                                       bool isFromHomeScreen, std::function<void()> next) {
  while (!queue->empty()) {
    pf::GameObject* remoteTemplate = queue->front().Get();
    // Taken out before it is examined, so a template is tried once whatever the outcome.
    queue->pop_front();
    AnnouncementPopup* announcement = Prepare(remoteTemplate);
    if (!announcement || !announcement->CheckPopupCondition(isFromHomeScreen)) continue;
    pf::Ref<BaseScreen> self(&screen);
    auto rest = [self, queue, isFromHomeScreen, next] {
      if (BaseScreen* s = self.Get()) CheckInQueue(*s, queue, isFromHomeScreen, next);
    };
    // A popup that did not open falls through to the next template, since the loop is then what
    // carries the queue on.
    if (screen.OpenPopup<Popup>("", {}, rest, PrefabOf(remoteTemplate))) return;
    pf::Log::Error("the announcement " + announcement->announcementName + " could not be opened");
  }
  if (next) next();
}
