/*
 * Builds the daily view and the achievement tab as separate scenes over a throw-away save, with
 * one screen class serving both. Each builder runs BuildCommon first, which swaps the preference
 * store and registers the popup templates, and then makes its canvas. The achievement scene is
 * seeded during the build, because its panel is initialised there too. The login scene is seeded
 * later, from the screen's coroutine, just before its popup opens. The daily view's button at the
 * end of the chain stands apart: it can be put on another screen and brings its own badge and
 * counter.
 */
#include "app/daily_demo.h"

#include "app/economy_demo.h"
#include "app/scenes.h"
#include "economy/daily/achievement_panel.h"
#include "economy/daily/daily_content.h"
#include "economy/daily/daily_saves.h"
#include "economy/daily/daily_templates.h"
#include "economy/daily/daily_view.h"
#include "economy/item_manager.h"
#include "economy/ui/balance_widgets.h"
#include "economy/ui/economy_ui.h"
#include "economy/ui/reward_views.h"
#include "foundation/player_saves.h"
#include "foundation/time_manager.h"
#include "foundation/values.h"
#include "online/resource_manager.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui.h"
#include "ui/art/art.h"
#include "ui/popups/popup_look.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/tabs.h"

using pf::PlayerPrefs;

namespace {

// A save of a few days' play: today's login open, earlier days claimed, quests under way.
void SeedDailySave() {
  TimeManager* clock = TimeManager::Instance();
  // Without a clock the seed falls back to a default DateTime, so the scene still opens, only on
  // another weekday.
  const pf::DateTime now = clock ? clock->GetCurrentTimeInstant() : pf::DateTime{};
  const int today = WeekdayIndex(now);
  // Marks the days before today and leaves today's reward open. With a weekday index of 3, days 0,
  // 1 and 2 are marked and the cumulative login count becomes 3; with index 0 nothing is marked
  // and the count is 0.
  for (int day = 0; day < today; ++day) Values::SetTriggered(Values::DAILY_LOGIN_REWARD + std::to_string(day));
  ProgressSaves::WeeklyCumulativeLoginNum().Set(today);
  Values::SetPrevDateTimeString(Values::LAST_LOGIN_DATE_STR, TimeManager::FormatDate(now));
  // Goes back two days in wall-clock milliseconds: 2 * 24 * 3600 * 1000 = 172,800,000.
  const pf::DateTime registered = TimeManager::FromWallMillis(TimeManager::WallMillis(now) - 2LL * 24 * 3600 * 1000);
  Values::SetPrevDateTimeString(Values::REGISTRATION_DATE_STR, TimeManager::FormatDate(registered));
  ProgressSaves::NextLevel().Set(6);
  Values::IncreaseWinInPackage("GamePlayDaily", 3);
  Values::IncreaseWinInPackage("PassLevelDaily", 1);
  ProgressSaves::CompletedLevelNum().Set(5);
  DailySaves::GoalCounter(Values::DESTROYED_BUBBLE_NUM).Set(240);
}

// Titles of a player some way in: a few owned, a few ready.
void SeedAchievementSave() {
  DailySaves::GoalCounter(Values::DESTROYED_BUBBLE_NUM).Set(640);
  DailySaves::GoalCounter(Values::FALL_BUBBLE_NUM).Set(120);
  ProgressSaves::PassedLevelNum().Set(8);
  ProgressSaves::CompletedLevelNum().Set(9);
  // The first two levels of the first category, the first of the second, the first plain title.
  const AchievementContent& titles = AchievementContent::Shipped();
  const auto entries = titles.Entries();
  // The entries lie in one flat list, category after category, so the index kLevelsPerCategory is
  // the first level of the second category. An index beyond a short table is skipped.
  for (size_t i : {size_t{0}, size_t{1}, size_t{AchievementView::kLevelsPerCategory}})
    if (i < entries.size()) Values::SetTriggered(entries[i].achievementName);
  if (!titles.achievements.empty()) Values::SetTriggered(titles.achievements[0].achievementName);
}

// Has to run before any seeding: values written earlier would go to the store that UseStore
// replaces here.
void BuildCommon() {
  PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  app::AddManagers();
  StandardPopups::RegisterTemplates();
  EconomyUi::RegisterTemplates();
  DailyTemplates::RegisterTemplates();
  pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
  auto* manager = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
  // Setting the folder after AddComponent is early enough, since the manager reads its items file
  // only at its first item question. It must be set before that, or the demo would work on another
  // folder's items.
  manager->dataFolder = app::FreshDemoFolder("pellmora-daily-demo");
  manager->DressIcons();
}

pf::GameObject* MakeCanvas() {
  pf::GameObject* canvas = app::BuildDemoCanvas();
  auto* screen = canvas->AddComponent<DailyDemoScreen>();
  screen->Canvas = canvas->GetComponent<pf::Canvas>();
  return canvas;
}

}  // namespace

namespace {

// Counts once the scene runs (the game clock is read by then), then shows the badge.
class DailyButtonCounter : public pf::Component {
 public:
  // Start tests this before use, so the rewards are counted even when no button is set.
  pf::Ref<DailyViewButtonRenderer> button;
  void Start() override {
    // The count has to come before Init, which puts its result on the badge.
    DailyView::CountRewards();
    if (button) button->Init();
  }
};

}  // namespace

// The renderer, the badge and the counter all hang on the button's own object, so they share its
// lifetime. The counting itself waits for the counter's Start; nothing is counted while the button
// is being built.
void app::AddDailyViewButton(pf::GameObject* canvas, BaseScreen* screen, pf::Vec2 at) {
  pf::Button* button =
      PopupLook::AddButton(canvas, "DailyViewButton", PopupLook::Tr("DailyViewTitle"), at, {460, 140}, PopupLook::kAcceptArt);
  auto* renderer = button->gameObject()->AddComponent<DailyViewButtonRenderer>();
  RewardIndicator* indicator = DailyTemplates::AddBadge(button->gameObject(), {210, 50});
  renderer->rewardIndicator = indicator;
  button->gameObject()->AddComponent<DailyButtonCounter>()->button = renderer;
  // The handler keeps a Ref and not the bare pointer, so a tap after the screen is gone does
  // nothing.
  button->onClick.Add([ref = pf::Ref<BaseScreen>(screen)] {
    if (BaseScreen* s = ref.Get()) s->OpenPopup(DailyView::kTemplateKey);
  });
}

void DailyDemoScreen::Start() {
  BaseScreen::Start();
  StartCoroutine(Script());
}

// Waits for the popup registry, because OpenPopup finds the view by its key. Finding no
// AchievementPanel below the canvas is what marks the login scene; the achievement scene has built
// its panel by now and needs nothing more from here.
pf::Routine DailyDemoScreen::Script() {
  co_await pf::WaitUntil{[] { return ResourceManager::IsPopupRegistryReady(); }};
  if (!GetComponentInChildren<AchievementPanel>()) {
    SeedDailySave();
    OpenPopup(DailyView::kTemplateKey);
  }
}

void DailyDemoScreen::BuildDaily(pf::Scene&) {
  BuildCommon();
  MakeCanvas();
}

void DailyDemoScreen::BuildAchievements(pf::Scene&) {
  BuildCommon();
  SeedAchievementSave();
  pf::GameObject* canvas = MakeCanvas();
  pf::GameObject* sheet = PopupLook::Place(canvas, "Sheet", {0, -90}, {1020, 1620});
  PopupLook::AddPanel(sheet);
  // The tab's button with its badge, as the player-information view shows it.
  pf::GameObject* tab = PopupLook::Place(sheet, "AchievementTabButton", {0, 740}, {420, 110});
  PopupLook::AddSlicedArt(tab, PopupLook::kAcceptArt);
  PopupLook::AddText(tab, "Label", PopupLook::Tr("AchievementTab"), {0, 6}, {400, 100}, 44, pf::Color::White(),
                     pf::TextAnchor::MiddleCenter, true);
  auto* badge = tab->AddComponent<InfoSwitchTabButtonController>();
  RewardIndicator* indicator = DailyTemplates::AddBadge(tab, {190, 40});
  badge->rewardIndicator = indicator;
  pf::GameObject* body = PopupLook::Place(sheet, "Body", {0, -60}, {1000, 1480});
  AchievementPanel* panel = DailyTemplates::BuildAchievementPanel(body, {1000, 1480});
  pf::Ref<InfoSwitchTabButtonController> badgeRef(badge);
  // The panel's Init runs first, and what it returns is the count the badge starts with. The
  // callback lowers that count later on, and holds a Ref so that it does nothing once the badge is
  // gone.
  badge->Init(panel->Init([badgeRef] {
    if (badgeRef) badgeRef->DecreaseCount();
  }, true));
}
