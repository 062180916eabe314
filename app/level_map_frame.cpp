#include "app/level_map_frame.h"

#include <algorithm>
#include <string>

#include "app/level_screens.h"
#include "app/scenes.h"
#include "characters/gacha/gacha_view.h"
#include "characters/profile/profile_views.h"
#include "characters/roster/character_art.h"
#include "characters/roster/character_selection.h"
#include "characters/roster/character_views.h"
#include "economy/check_for_free_lives.h"
#include "economy/daily/daily_templates.h"
#include "economy/daily/daily_view.h"
#include "economy/shop/piggy_bank.h"
#include "economy/shop/shop_ui.h"
#include "economy/shop/shop_view.h"
#include "economy/ui/balance_widgets.h"
#include "economy/ui/economy_look.h"
#include "economy/ui/reward_views.h"
#include "foundation/values.h"
#include "platform/core/engine.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "social/leaderboard/leaderboard_look.h"
#include "social/mailbox/mailbox_views.h"
#include "ui/art/art.h"
#include "ui/art/canvas.h"
#include "ui/popups/popup_look.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/tabs.h"

namespace app {
namespace {

using Rendering = PellmoraKit::SpecialOfferButtonRendering;

constexpr float kCanvasWidth = 1080, kCanvasHeight = 1920;
// The top bar's band and the tab bar's band; the panels fill what lies between them.
constexpr float kTopBand = 170, kTabBarHeight = 200;
constexpr float kPanelHeight = kCanvasHeight - kTopBand - kTabBarHeight;
constexpr float kPanelCenterY = (kTabBarHeight - kTopBand) / 2;
constexpr int kTabCount = 5;
constexpr float kTabWidth = kCanvasWidth / kTabCount;
// The map's side buttons: a column at each edge, from the top of the map's place.
constexpr float kSideButton = 150, kSideX = kCanvasWidth / 2 - 95, kSideTop = kPanelHeight / 2 - 105, kSidePitch = 220;

pf::RectTransform* Rect(pf::GameObject* object) { return object->GetComponent<pf::RectTransform>(); }

// A band across the canvas at the top or the bottom.
pf::GameObject* Band(pf::GameObject* parent, const std::string& name, bool top, float height, pf::Color color) {
  pf::GameObject* band = pf::CreateUIObject(name, parent);
  pf::RectTransform* rt = Rect(band);
  rt->SetAnchors({0, top ? 1.f : 0.f}, {1, top ? 1.f : 0.f});
  rt->SetPivot({0.5f, top ? 1.f : 0.f});
  rt->SetSizeDelta({0, height});
  rt->SetAnchoredPosition({0, 0});
  band->AddComponent<pf::UIImage>()->color = color;
  return band;
}

// A best-fitting label of one line.
pf::Text* FitLabel(pf::GameObject* parent, const std::string& token, pf::Vec2 at, pf::Vec2 size, float fontSize) {
  pf::Text* label = PopupLook::AddText(parent, "Label", PopupLook::Tr(token), at, size, fontSize, pf::Color::White(),
                                       pf::TextAnchor::MiddleCenter, true);
  label->resizeTextForBestFit = true;
  label->resizeTextMaxSize = fontSize;
  label->resizeTextMinSize = std::min(fontSize, 18.f);
  return label;
}

// ---- The tab bar and the panel row ----

struct TabLook {
  const char* name;
  const char* token;
  pf::SpritePtr picture;
};

Orvik::UI::TabGroup* BuildTabBar(pf::GameObject* canvas) {
  pf::GameObject* bar = Band(canvas, "TabBar", false, kTabBarHeight, pf::Color{0.24f, 0.36f, 0.62f, 0.96f});
  auto* group = bar->AddComponent<Orvik::UI::TabGroup>();
  const TabLook looks[kTabCount] = {
      {"ShopTab", "Shop", Art::Sprite("Economy/GemChest")},
      {"CharacterTab", "MenuCharacters", CharacterArt::Animal(std::string("Character/") + CharacterSelection::kDefaultCharacter)},
      {"MapTab", "MenuMap", Art::Sprite("Menu/Map")},
      {"GachaTab", "MenuGacha", Art::Sprite("Offer/Pack")},
      {"ProfileTab", "MenuProfile", Art::Sprite("Item/Book")},
  };
  for (int i = 0; i < kTabCount; ++i) {
    const TabLook& look = looks[i];
    pf::GameObject* cell = PopupLook::Place(bar, look.name, {kTabWidth * (static_cast<float>(i) - 2), 0},
                                            {kTabWidth - 8, kTabBarHeight - 10});
    auto* press = cell->AddComponent<pf::UIImage>();
    press->color = pf::Color{1, 1, 1, 0.01f};  // a press anywhere on the cell counts
    auto* button = cell->AddComponent<pf::Button>();
    // The picture grows when its tab is selected; the name stays below it.
    pf::UIImage* picture = EconomyLook::AddIcon(cell, "Picture", look.picture, {0, 24}, {104, 104});
    MenuTabButton* tab = nullptr;
    if (i == PellmoraKit::LevelScreen::kProfileTab) {
      // The profile's badge: what can be claimed in it, as its view counts it.
      auto* info = picture->gameObject()->AddComponent<InfoMenuTabButton>();
      info->rewardCountEntryName = Values::PLAYER_INFO_REWARD_COUNT;
      info->rewardIndicator = DailyTemplates::AddBadge(cell, {kTabWidth / 2 - 40, 40});
      tab = info;
    } else {
      tab = picture->gameObject()->AddComponent<MenuTabButton>();
    }
    FitLabel(cell, look.token, {0, -66}, {kTabWidth - 16, 48}, 34);
    group->tabs.emplace_back(tab);
    button->onClick.Add([groupRef = pf::Ref<Orvik::UI::TabGroup>(group), tabRef = pf::Ref<MenuTabButton>(tab)] {
      if (groupRef && tabRef) groupRef->TabButtonOnClick(tabRef.Get());
    });
  }
  return group;
}

// One slot of the row for each tab, side by side; the row's left edge is its pivot, so the group
// shows slot i at the centre when it stands at -(i + 0.5) canvas widths.
std::vector<pf::GameObject*> BuildPanelRow(pf::GameObject* canvas, Orvik::UI::PanelGroup*& group) {
  pf::GameObject* area = PopupLook::Place(canvas, "PanelArea", {0, kPanelCenterY}, {kCanvasWidth, kPanelHeight});
  pf::GameObject* row = pf::CreateUIObject("Panels", area);
  pf::RectTransform* rowRT = Rect(row);
  rowRT->SetPivot({0, 0.5f});
  rowRT->SetSizeDelta({kCanvasWidth * kTabCount, kPanelHeight});
  group = row->AddComponent<Orvik::UI::PanelGroup>();
  group->screenWidthRef = kCanvasWidth;
  rowRT->SetAnchoredPosition({group->GetFragmentAnchoredPosition(PellmoraKit::LevelScreen::kMapTab).x, 0});
  static const char* const names[kTabCount] = {"ShopSlot", "CharacterSlot", "MapSlot", "GachaSlot", "ProfileSlot"};
  std::vector<pf::GameObject*> slots;
  for (int i = 0; i < kTabCount; ++i) {
    pf::GameObject* slot = pf::CreateUIObject(names[i], row);
    pf::RectTransform* rt = Rect(slot);
    rt->SetAnchors({0, 0.5f}, {0, 0.5f});
    rt->SetSizeDelta({kCanvasWidth, kPanelHeight});
    rt->SetAnchoredPosition({kCanvasWidth * (static_cast<float>(i) + 0.5f), 0});
    slots.push_back(slot);
  }
  return slots;
}

// A view drawn for the whole canvas, shrunk to the slot's height.
pf::GameObject* FittedHolder(pf::GameObject* slot) {
  pf::GameObject* holder = PopupLook::Place(slot, "Fit", {0, 0}, {kCanvasWidth, kCanvasHeight});
  const float scale = kPanelHeight / kCanvasHeight;
  holder->transform().SetLocalScale({scale, scale, 1});
  return holder;
}

// ---- The buttons at the sides ----

// A square picture button with its name below; the object carries the given name.
pf::Button* SideButton(pf::GameObject* parent, const char* name, const char* token, pf::SpritePtr picture, pf::Vec2 at) {
  pf::GameObject* object = PopupLook::Place(parent, name, at, {kSideButton, kSideButton});
  auto* back = object->AddComponent<pf::UIImage>();
  back->SetSprite(Art::Sprite("UI/Circle"));
  back->color = pf::Color{1, 1, 1, 0.55f};
  auto* button = object->AddComponent<pf::Button>();
  EconomyLook::AddIcon(object, "Picture", std::move(picture), {0, 8}, {kSideButton - 24, kSideButton - 24});
  // Room for a name of two short lines.
  pf::GameObject* plate = PopupLook::Place(object, "NamePlate", {0, -kSideButton / 2 + 6}, {kSideButton + 30, 58});
  PopupLook::AddSlicedArt(plate, PopupLook::kNeutralArt);
  FitLabel(plate, token, {0, 2}, {kSideButton + 6, 52}, 26)->resizeTextMinSize = 15;
  return button;
}

void OnPress(pf::Button* button, const std::shared_ptr<LevelMapFrameActions>& actions,
             std::function<void()> LevelMapFrameActions::*action) {
  button->onClick.Add([actions, action] {
    const std::function<void()>& f = (*actions).*action;
    if (f) f();
  });
}

// Counts the daily rewards once the scene runs (the game clock is read by then) and shows the badge.
class DailyBadgeCounter : public pf::Component {
 public:
  pf::Ref<DailyViewButtonRenderer> button;
  void Start() override {
    DailyView::CountRewards();
    if (button) button->Init();
  }
};

PiggyBankButton* BuildPiggyBankButton(pf::GameObject* parent, const std::shared_ptr<LevelMapFrameActions>& actions) {
  pf::Button* button = SideButton(parent, kPiggyBankButton, "PiggyBank", Art::Sprite("Offer/Piggy"), {kSideX, kSideTop});
  pf::GameObject* object = button->gameObject();
  auto* piggy = object->AddComponent<PiggyBankButton>();
  piggy->buttonImage = object->GetComponent<pf::UIImage>();
  piggy->lockedSprite = Art::Sprite("Offer/PiggyBackLocked");
  piggy->unlockedSprite = Art::Sprite("Offer/PiggyBackUnlocked");
  // The mark that the offer can be bought: a small gem at the upper right.
  piggy->discountIndicatorObj = EconomyLook::AddIcon(object, "Discount", Art::Sprite("Economy/Gem"), {52, 52}, {56, 56})->gameObject();
  pf::Text* clock = PopupLook::AddText(object, "RemainTime", "", {0, -kSideButton / 2 - 46}, {kSideButton + 20, 34}, 26,
                                       pf::Color::White(), pf::TextAnchor::MiddleCenter, true);
  piggy->remainTimeText = clock;
  OnPress(button, actions, &LevelMapFrameActions::showPiggyBank);
  return piggy;
}

DailyViewButtonRenderer* BuildDailyViewButton(pf::GameObject* parent, const std::shared_ptr<LevelMapFrameActions>& actions) {
  pf::Button* button = SideButton(parent, kDailyViewButton, "DailyViewTitle", Art::Sprite("Item/Ticket"),
                                  {-kSideX, kSideTop});
  auto* renderer = button->gameObject()->AddComponent<DailyViewButtonRenderer>();
  renderer->rewardIndicator = DailyTemplates::AddBadge(button->gameObject(), {52, 52});
  button->gameObject()->AddComponent<DailyBadgeCounter>()->button = renderer;
  OnPress(button, actions, &LevelMapFrameActions::showDailyView);
  return renderer;
}

// A golden cup.
pf::SpritePtr TrophySprite() {
  static pf::SpritePtr trophy;
  if (trophy) return trophy;
  art::Canvas c(128, 128, 64);
  const pf::Color rim{0.55f, 0.36f, 0.05f, 1}, gold{1.0f, 0.8f, 0.22f, 1};
  const auto cup = art::sdf::Union({art::sdf::Intersect(art::sdf::Circle({0, 0.45f}, 0.62f), art::sdf::Box({0, 0.2f}, {0.7f, 0.6f})),
                                    art::sdf::Outline(art::sdf::Circle({-0.58f, 0.3f}, 0.22f), 0.07f),
                                    art::sdf::Outline(art::sdf::Circle({0.58f, 0.3f}, 0.22f), 0.07f),
                                    art::sdf::Box({0, -0.35f}, {0.1f, 0.25f}), art::sdf::Box({0, -0.72f}, {0.42f, 0.12f}, 0.05f)});
  c.Fill(art::sdf::Grow(cup, 0.06f), rim);
  c.Fill(cup, art::Lit(gold, 0.35f));
  c.Fill(art::sdf::Star({0, 0.28f}, 0.26f, 0.11f, 5), pf::Color{1, 1, 0.85f, 1});
  return trophy = pf::Sprite::FromImage(c.ToImage(), 128, "Map/Trophy");
}

// The challenge levels, below the offers of the left column.
void BuildChallengeButton(pf::GameObject* parent, const std::shared_ptr<LevelMapFrameActions>& actions) {
  pf::Button* button =
      SideButton(parent, kChallengeButton, "ChallengeButton", TrophySprite(), {-kSideX, kSideTop - 3 * kSidePitch});
  OnPress(button, actions, &LevelMapFrameActions::showChallenge);
}

// The daily leaderboards, below the offers of the right column.
void BuildLeaderboardButton(pf::GameObject* parent, const std::shared_ptr<LevelMapFrameActions>& actions) {
  pf::Button* button = SideButton(parent, kLeaderboardButton, "LeaderboardButton", LeaderboardLook::MedalSprite(1),
                                  {kSideX, kSideTop - 3 * kSidePitch});
  OnPress(button, actions, &LevelMapFrameActions::showLeaderboard);
}

// The notices and the mailbox, below the leaderboards in the right column; its badge counts the
// mails that wait.
void BuildNoticeButton(pf::GameObject* parent, const std::shared_ptr<LevelMapFrameActions>& actions) {
  pf::Button* button = SideButton(parent, kNoticeButton, "NoticeTitle", MailboxLook::EnvelopeSprite(),
                                  {kSideX, kSideTop - 4 * kSidePitch});
  auto* notice = button->gameObject()->AddComponent<NoticeButton>();
  notice->rewardIndicator = DailyTemplates::AddBadge(button->gameObject(), {52, 52});
  OnPress(button, actions, &LevelMapFrameActions::showNotice);
}

struct OfferLook {
  const char* name;
  const char* token;
  const char* art;
  bool right;  // the column at the right edge
  int row;     // from the top of its column
  std::function<void()> LevelMapFrameActions::*action;
  int levelIdx;
  Rendering::ShowConditionType showConditionType;
  bool availableWhenEntryIsTriggered;
  const std::string* entryName;
};

std::vector<Rendering> BuildOfferButtons(pf::GameObject* parent, const std::shared_ptr<LevelMapFrameActions>& actions) {
  using Condition = Rendering::ShowConditionType;
  // The beginner pack is bought once; the area pack waits for a map to be opened; the month cards
  // are always on sale once the player is some way in. Below the piggy bank and the daily view.
  const OfferLook looks[] = {
      {kBeginnerPackButton, "BeginnerPack", "Offer/GoldenPack", false, 1, &LevelMapFrameActions::showBeginnerPack, 3,
       Condition::OneTimeBuying, false, &Values::IS_BEGINNER_PACK_PURCHASED},
      {kAreaPackButton, "AreaPack", "Offer/Pack", false, 2, &LevelMapFrameActions::showAreaPack, 1,
       Condition::OneTimeBuying, true, &Values::IS_AREA_PACK_AVAILABLE},
      {kSmallMonthCardButton, "DiamondMonthCard", "Offer/MonthCard", true, 1, &LevelMapFrameActions::showSmallMonthCard, 8,
       Condition::TimePeriod, false, nullptr},
      {kMidMonthCardButton, "VIPMonthCard", "Offer/VipCard", true, 2, &LevelMapFrameActions::showMidMonthCard, 8,
       Condition::TimePeriod, false, nullptr},
  };
  std::vector<Rendering> renderings;
  for (const OfferLook& look : looks) {
    const pf::Vec2 at{look.right ? kSideX : -kSideX, kSideTop - kSidePitch * static_cast<float>(look.row)};
    pf::Button* button = SideButton(parent, look.name, look.token, Art::Sprite(look.art), at);
    OnPress(button, actions, look.action);
    Rendering rendering;
    rendering.specialOfferButtonObj = button->gameObject();
    rendering.levelIdx = look.levelIdx;
    rendering.showConditionType = look.showConditionType;
    rendering.availableWhenEntryIsTriggered = look.availableWhenEntryIsTriggered;
    if (look.entryName) rendering.entryName = *look.entryName;
    renderings.push_back(std::move(rendering));
  }
  return renderings;
}

// Joins the tab bar to the panel row once the popup templates are registered: the panels' Init
// and the first one's resume may open popups, and the shop shows the store's prices by then.
class TabsStarter : public pf::Component {
 public:
  pf::Ref<Orvik::UI::TabGroup> tabGroup;
  pf::Ref<Orvik::UI::PanelGroup> panelGroup;
  void Start() override { StartCoroutine(JoinWhenReady()); }

 private:
  pf::Routine JoinWhenReady() {
    co_await pf::WaitUntil{[] { return ResourceManager::IsPopupRegistryReady(); }};
    auto* navigation = gameObject()->AddComponent<Orvik::UI::NavigationGroup>();
    navigation->tabGroup = tabGroup;
    navigation->panelGroup = panelGroup;
    navigation->defaultPanelIdx = PellmoraKit::LevelScreen::kMapTab;
  }
};

pf::GameObject* BuildGlow(pf::Transform* parent) {
  pf::GameObject* glow = pf::CreateUIObject("UIGlow", parent ? parent->gameObject() : nullptr);
  auto* image = glow->AddComponent<pf::UIImage>();
  image->SetSprite(Art::Sprite("UI/Circle"));
  image->color = pf::Color{1, 0.93f, 0.45f, 0.75f};
  image->raycastTarget = false;
  return glow;
}

}  // namespace

LevelMapFrame BuildLevelMapFrame(pf::GameObject* canvas, BaseScreen* screen, Panel* mapPanel) {
  // The shop's products come from the store manager; on a first scene it is not made yet.
  AddManagers();
  LevelMapFrame frame;
  frame.actions = std::make_shared<LevelMapFrameActions>();

  Orvik::UI::PanelGroup* group = nullptr;
  const std::vector<pf::GameObject*> slots = BuildPanelRow(canvas, group);
  frame.panelGroup = group;
  // The map's own buttons slide with it, over the map.
  pf::GameObject* mapHolder = pf::CreateUIObject("MapHolder", slots[PellmoraKit::LevelScreen::kMapTab]);
  Rect(mapHolder)->Stretch();
  pf::GameObject* buttons = pf::CreateUIObject("MapButtons", slots[PellmoraKit::LevelScreen::kMapTab]);
  Rect(buttons)->Stretch();
  frame.mapHolder = mapHolder;
  PellmoraKit::ShopView* shop = ShopUi::BuildShopTab(slots[PellmoraKit::LevelScreen::kShopTab], {kCanvasWidth - 40, kPanelHeight - 20});
  CharacterView* roster = CharacterView::Build(FittedHolder(slots[PellmoraKit::LevelScreen::kCharacterTab]), {kCanvasWidth, kCanvasHeight});
  roster->ParentScreen = screen;
  GachaView* gacha = GachaLook::BuildGachaView(FittedHolder(slots[PellmoraKit::LevelScreen::kGachaTab]));
  PlayerInfoView* profile = ProfileLook::BuildPlayerInfoView(FittedHolder(slots[PellmoraKit::LevelScreen::kProfileTab]));
  if (mapPanel && mapPanel->gameObject() != canvas) {
    mapPanel->transform().SetParent(&mapHolder->transform(), false);
    if (auto* rt = mapPanel->GetComponent<pf::RectTransform>()) rt->Stretch();
  }
  group->panels = {pf::Ref<Panel>(shop), pf::Ref<Panel>(roster), pf::Ref<Panel>(mapPanel), pf::Ref<Panel>(gacha),
                   pf::Ref<Panel>(profile)};

  // The balances in the middle of their band; hiding the band hides both.
  pf::GameObject* topBand = Band(canvas, "TopBand", true, kTopBand, pf::Color{0.24f, 0.36f, 0.62f, 0.9f});
  topBand->GetComponent<pf::UIImage>()->raycastTarget = false;
  Rect(BalanceWidgets::BuildTopBar(topBand))->SetAnchoredPosition({0, 0});
  frame.topCanvasObj = topBand;
  // The lives count down on the map too.
  if (!Service<CheckForFreeLives>()) pf::GameObject::Create("FreeLivesChecker")->AddComponent<CheckForFreeLives>();

  frame.piggyBankButton = BuildPiggyBankButton(buttons, frame.actions);
  frame.dailyViewButtonRenderer = BuildDailyViewButton(buttons, frame.actions);
  frame.specialOfferButtonRenderings = BuildOfferButtons(buttons, frame.actions);
  BuildChallengeButton(buttons, frame.actions);
  BuildLeaderboardButton(buttons, frame.actions);
  BuildNoticeButton(buttons, frame.actions);
  frame.uiGlowTemplate = BuildGlow;

  Orvik::UI::TabGroup* tabs = BuildTabBar(canvas);
  frame.tabGroup = tabs;
  auto* starter = canvas->AddComponent<TabsStarter>();
  starter->tabGroup = tabs;
  starter->panelGroup = group;
  if (PiggyBankButton* piggy = frame.piggyBankButton.Get()) piggy->Init();
  return frame;
}

void RegisterLevelMapFrameScene(pf::Engine& engine) {
  engine.RegisterScene(kLevelMapFrameScene, [](pf::Scene&) {
    pf::GameObject* canvas = BuildScreenCanvas({0.42f, 0.7f, 0.9f, 1});
    auto* screen = canvas->AddComponent<LevelMapFrameScreen>();
    screen->Canvas = canvas->GetComponent<pf::Canvas>();
    pf::GameObject* map = pf::CreateUIObject("MapPanel", canvas);
    map->AddComponent<pf::UIImage>()->color = pf::Color{0.55f, 0.8f, 0.45f, 1};
    screen->frame = BuildLevelMapFrame(canvas, screen, map->AddComponent<Panel>());
  });
}

}  // namespace app
