/*
 * Builds the daily view, the title panel and the achievement screen in code, in place of prefab
 * assets. Small helpers make images, bars, goal rows and badges; the larger builders place them,
 * store them in the components' fields and hook up clicks. Components are wired first and
 * initialised later: the daily view runs Init from its OnOpen event, and the two achievement
 * builders return without calling it. Row and cell builders are handed over as functions, so the
 * panels can make their own rows later. The contents come from the shared catalogues, and an empty
 * catalogue yields fewer children.
 */
#include "economy/daily/daily_templates.h"

#include "economy/daily/achievement_panel.h"
#include "economy/daily/achievement_view.h"
#include "economy/daily/daily_content.h"
#include "economy/daily/daily_view.h"
#include "economy/daily/goal_rows.h"
#include "economy/item_manager.h"
#include "economy/ui/economy_look.h"
#include "economy/ui/reward_views.h"
#include "economy/ui/rewarded_progress_bar.h"
#include "foundation/localization.h"
#include "platform/core/resources.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui.h"
#include "ui/art/art.h"
#include "ui/popups/popup_look.h"
#include "ui/screens/tabs.h"
#include "ui/widgets/dynamic_scroll_rect.h"

namespace DailyTemplates {

namespace {

using PopupLook::AddText;
using PopupLook::Palette;
using PopupLook::Place;
using PopupLook::Tr;

constexpr pf::Color kDim{0.2f, 0.16f, 0.12f, 0.55f};
constexpr pf::Color kGlow{1, 0.9f, 0.45f, 0.9f};
constexpr pf::Color kDone{0.3f, 0.7f, 0.3f, 1};
constexpr pf::Color kTrack{0.35f, 0.25f, 0.16f, 0.35f};
constexpr pf::Color kFill{1, 0.78f, 0.25f, 1};
constexpr pf::Color kRowTint{1, 0.96f, 0.86f, 1};
// Rows are laid out from their centre, so x runs from -450 to 450 and y from -85 to 85.
constexpr float kRowWidth = 900;
constexpr float kRowHeight = 170;

// An image without a sprite shows as a flat rectangle. Hits are off by default so that decoration
// does not take the pointer from a button or scroll area around it.
pf::UIImage* Solid(pf::GameObject* o, pf::Color color, bool hits = false) {
  auto* image = o->AddComponent<pf::UIImage>();
  image->color = color;
  image->raycastTarget = hits;
  return image;
}

pf::UIImage* Disc(pf::GameObject* parent, const std::string& name, pf::Vec2 at, float side, pf::Color color) {
  auto* image = Solid(Place(parent, name, at, {side, side}), color);
  image->SetSprite(Art::Sprite(PopupLook::kCircleArt));
  return image;
}

// The handler keeps a Ref instead of a raw pointer and looks the component up at each click. If
// the component is gone, the click does nothing.
template <class C, class F>
void OnClick(pf::Button* button, C* component, F action) {
  button->onClick.Add([ref = pf::Ref<C>(component), action] {
    if (C* c = ref.Get()) action(*c);
  });
}

// A horizontal bar: track, filled image; the progress bar component on the track.
template <class Bar>
Bar* AddBar(pf::GameObject* parent, const std::string& name, pf::Vec2 at, pf::Vec2 size) {
  pf::GameObject* track = Place(parent, name, at, size);
  Solid(track, kTrack);
  auto* fill = Solid(Place(track, "Fill", {0, 0}, size), kFill);
  fill->type = pf::ImageType::Filled;
  fill->fillMethod = pf::FillMethod::Horizontal;
  fill->fillAmount = 0;
  auto* bar = track->AddComponent<Bar>();
  // Both fields point at the same image: the filled part serves as the bar's mask and its fill.
  bar->mask = fill;
  bar->fill = fill;
  return bar;
}

// A segment reward cell of a bar: icon, amount, threshold, glow, claimed mark.
pf::GameObject* BuildSegmentCell(pf::GameObject* parent) {
  pf::GameObject* cell = Place(parent, "SegmentCell", {0, 0}, {120, 120});
  auto* renderer = cell->AddComponent<SegmentRewardRenderer>();
  renderer->glowObj = Disc(cell, "Glow", {0, 0}, 130, kGlow)->gameObject();
  Disc(cell, "Back", {0, 0}, 104, pf::Color::White());
  renderer->rewardImg = EconomyLook::AddIcon(cell, "Icon", nullptr, {0, 6}, {72, 72});
  renderer->rewardText =
      AddText(cell, "Amount", "", {0, -40}, {120, 40}, 30, Palette::Title, pf::TextAnchor::MiddleCenter, true);
  renderer->thresholdPrefixStr = "";
  renderer->thresholdText =
      AddText(cell, "Threshold", "", {0, -88}, {120, 40}, 30, Palette::Body, pf::TextAnchor::MiddleCenter, true);
  pf::GameObject* mask = Place(cell, "Mask", {0, 0}, {104, 104});
  Solid(mask, kDim)->SetSprite(Art::Sprite(PopupLook::kCircleArt));
  renderer->maskObj = mask;
  pf::GameObject* got = Disc(cell, "Claimed", {34, 34}, 44, kDone)->gameObject();
  // The mask and the claimed mark are stored before they are switched off; the renderer reaches
  // them through its fields, so it can show them later.
  renderer->rewardGottenIndicatorObj = got;
  mask->SetActive(false);
  got->SetActive(false);
  auto* button = cell->AddComponent<pf::Button>();
  renderer->rewardButton = button;
  return cell;
}

// The thresholds and maximum must share one unit, since the thresholds become segments on a range
// from 0 to maximum. With a maximum of 7, a threshold of 7 is the far end. Cells are not built
// here; the bar receives BuildSegmentCell to make them.
Orvik::UI::RewardedProgressBar* AddRewardBar(pf::GameObject* parent, pf::Vec2 at, float width,
                                             const RewardBarContent& content, float maximum) {
  auto* bar = AddBar<Orvik::UI::RewardedProgressBar>(parent, "RewardBar", at, {width, 28});
  bar->segments = content.thresholds;
  bar->SetRewards(content.rewards);
  bar->minimum = 0;
  bar->maximum = maximum;
  bar->rewardCellTemplate = BuildSegmentCell;
  return bar;
}

// The parts of a goal row, on any row component.
template <class Row>
Row* DressGoalRow(pf::GameObject* row, float width) {
  // Row can be any component that has the fields assigned below, which lets quests, achievements
  // and titles share one layout. A missing field fails at compile time.
  auto* r = row->AddComponent<Row>();
  PopupLook::AddSlicedArt(row, PopupLook::kPanelArt, kRowTint)->raycastTarget = false;
  // Parts are placed from the row's left or right edge. At width 900, left is -450, the icon sits
  // at -360 and the claim button at 330, covering 230 to 430.
  const float left = -width / 2;
  Disc(row, "IconBack", {left + 90, 0}, 120, {0.85f, 0.93f, 1, 1});
  r->achievementImage = EconomyLook::AddIcon(row, "Icon", nullptr, {left + 90, 0}, {90, 90});
  r->titleText = AddText(row, "Title", "", {left + 350, 45}, {360, 56}, 34, Palette::Title, pf::TextAnchor::MiddleLeft, true);
  r->descriptionText =
      AddText(row, "Description", "", {left + 350, 0}, {360, 44}, 26, Palette::Body, pf::TextAnchor::MiddleLeft);
  // The title, description and track all begin at left + 170, which is -280 in a 900-wide row. The
  // track's top at -31 stays 9 units under the description's lower edge.
  pf::GameObject* track = Place(row, "Progress", {left + 330, -46}, {320, 30});  // under the texts
  Solid(track, kTrack);
  auto* fill = Solid(Place(track, "Fill", {0, 0}, {320, 30}), kFill);
  fill->type = pf::ImageType::Filled;
  fill->fillMethod = pf::FillMethod::Horizontal;
  r->progressContentImg = fill;
  r->progressText = AddText(track, "Text", "", {0, 0}, {320, 30}, 24, Palette::Title, pf::TextAnchor::MiddleCenter, true);
  auto* rewardIcon = EconomyLook::AddIcon(row, "RewardIcon", nullptr, {left + 590, 10}, {70, 70});
  r->rewardIconImages.emplace_back(rewardIcon);
  r->rewardText =
      AddText(row, "RewardAmount", "", {left + 590, -48}, {120, 40}, 30, Palette::Title, pf::TextAnchor::MiddleCenter, true);
  pf::GameObject* proficiency = Place(row, "Proficiency", {left + 670, 50}, {60, 60});
  Disc(proficiency, "Back", {0, 0}, 56, {0.55f, 0.4f, 0.9f, 1});
  r->proficiencyText =
      AddText(proficiency, "Num", "", {0, 2}, {56, 50}, 28, pf::Color::White(), pf::TextAnchor::MiddleCenter, true);
  r->proficiencyDisplayPanel = proficiency;
  // AddButton hands its text back through this pointer. It must be set by then, as the font size
  // is changed through it without a check.
  pf::Text* label = nullptr;
  pf::Button* claim = PopupLook::AddButton(row, "ClaimButton", "", {width / 2 - 120, 0}, {200, 100},
                                           PopupLook::kAcceptArt, pf::Color::White(), &label);
  r->rewardButton = claim;
  r->claimText = label;
  label->fontSize = 34;
  r->claimButtonImage = claim->GetComponent<pf::UIImage>();
  // The row gets both button sprites up front, so it can change the button's look between finished
  // and unfinished without loading art itself.
  r->finishedButtonSprite = Art::Sprite(PopupLook::kAcceptArt);
  r->unfinishedButtonSprite = Art::Sprite(PopupLook::kNeutralArt);
  // The mask has the claim button's exact place and size and accepts hits, so while it is shown it
  // takes the clicks meant for the button. Turning raycastTarget off would let a claimed row be
  // pressed again.
  pf::GameObject* mask = Place(row, "Mask", {width / 2 - 120, 0}, {200, 100});
  PopupLook::AddSlicedArt(mask, PopupLook::kDeclineArt)->raycastTarget = true;
  AddText(mask, "Done", Tr("Claimed"), {0, 4}, {190, 90}, 32, pf::Color::White(), pf::TextAnchor::MiddleCenter, true);
  r->maskObj = mask;
  r->completeSignObj = Disc(row, "Complete", {width / 2 - 30, 40}, 44, kDone)->gameObject();
  r->rewardIndicatorObj = Disc(claim->gameObject(), "Ready", {90, 40}, 30, {0.92f, 0.22f, 0.2f, 1})->gameObject();
  // A fresh row starts with no mask, tick or ready dot; the row component turns them on from the
  // goal's state.
  mask->SetActive(false);
  r->completeSignObj->SetActive(false);
  r->rewardIndicatorObj->SetActive(false);
  return r;
}

// Takes just the parent, the shape a template slot calls. Each Row type gives its own builder
// function, to be stored without a wrapper.
template <class Row>
pf::GameObject* BuildGoalRow(pf::GameObject* parent) {
  pf::GameObject* row = Place(parent, "GoalRow", {0, 0}, {kRowWidth, kRowHeight});
  DressGoalRow<Row>(row, kRowWidth);
  return row;
}

// Starts from the common goal row and adds the VIP tag that this row type alone has. The tag stays
// hidden until the renderer shows it.
pf::GameObject* BuildQuestRow(pf::GameObject* parent) {
  pf::GameObject* row = BuildGoalRow<DailyQuestEntryRenderer>(parent);
  auto* r = row->GetComponent<DailyQuestEntryRenderer>();
  pf::GameObject* vip = Place(row, "Vip", {-kRowWidth / 2 + 40, 55}, {70, 40});
  Solid(vip, {0.85f, 0.6f, 0.1f, 1});
  AddText(vip, "Text", "VIP", {0, 0}, {70, 40}, 26, pf::Color::White(), pf::TextAnchor::MiddleCenter, true);
  r->vipIndicatorObj = vip;
  vip->SetActive(false);
  return row;
}

// A recycled title row: anchored to the list's top left, with its level frame.
pf::GameObject* BuildTitleRow(pf::GameObject* parent) {
  pf::GameObject* row = pf::CreateUIObject("TitleRow", parent);
  auto* rt = row->GetComponent<pf::RectTransform>();
  // With anchors and pivot both at the top left, a row's position is the offset of its own top
  // left corner: {0, -170} puts a row directly below the first. As the anchors coincide, the size
  // delta is the actual size.
  rt->SetAnchors({0, 1}, {0, 1});
  rt->SetPivot({0, 1});
  rt->SetSizeDelta({kRowWidth, kRowHeight});
  // The row object is positioned by the list, while its parts keep the same layout as the other
  // goal rows because the width passed is the same.
  auto* r = DressGoalRow<PellmoraAchievementRenderer>(row, kRowWidth);
  // The level's frame: a band along the row's left edge.
  pf::GameObject* frame = Place(row, "Frame", {-kRowWidth / 2 + 14, 0}, {20, kRowHeight - 24});
  auto* ring = Solid(frame, pf::Color::White());
  r->frameRenderer = ring;
  return row;
}

// ---- The daily view ----

DailyLoginRewardPanelRenderer* BuildDayCell(pf::GameObject* parent, pf::Vec2 at, int day) {
  // The day counts from 0 here; the object name and the label show it from 1.
  pf::GameObject* cell = Place(parent, "Day" + std::to_string(day + 1), at, {200, 250});
  auto* r = cell->AddComponent<DailyLoginRewardPanelRenderer>();
  // The glow is 224 by 274 behind a 200 by 250 card, so a rim of 12 units shows. It has to be made
  // before the card, or it would cover it.
  r->uiGlowObj = Place(cell, "Glow", {0, 0}, {224, 274});
  PopupLook::AddSlicedArt(r->uiGlowObj.Get(), PopupLook::kPanelArt, kGlow)->raycastTarget = false;
  PopupLook::AddSlicedArt(Place(cell, "Back", {0, 0}, {200, 250}), PopupLook::kPanelArt, kRowTint)->raycastTarget = false;
  AddText(cell, "Label", Translations::Replace(Tr("LoginDayLabel"), {{"$day", std::to_string(day + 1)}}), {0, 92},
          {190, 50}, 32, Palette::Title, pf::TextAnchor::MiddleCenter, true);
  r->rewardImg = EconomyLook::AddIcon(cell, "Icon", nullptr, {0, 4}, {110, 110});
  r->rewardText = AddText(cell, "Amount", "", {0, -84}, {190, 50}, 36, Palette::Title, pf::TextAnchor::MiddleCenter, true);
  pf::GameObject* mask = Place(cell, "Mask", {0, 0}, {200, 250});
  // Unlike a goal row's mask, this one lets clicks through, so a dimmed day still reaches
  // RewardOnClick and that method has to decide what a click does.
  PopupLook::AddSlicedArt(mask, PopupLook::kPanelArt, kDim)->raycastTarget = false;
  r->maskObj = mask;
  pf::GameObject* sign = Place(cell, "Claimed", {0, 0}, {120, 120});
  Disc(sign, "Disc", {0, 0}, 120, kDone);
  AddText(sign, "Text", Tr("Claimed"), {0, 0}, {180, 60}, 30, pf::Color::White(), pf::TextAnchor::MiddleCenter, true);
  r->completeSignT = sign;
  mask->SetActive(false);
  sign->SetActive(false);
  auto* button = cell->AddComponent<pf::Button>();
  OnClick(button, r, [](DailyLoginRewardPanelRenderer& c) { c.RewardOnClick(); });
  return r;
}

// Needs the view as well as the parent because it stores the finished panel in the view's
// dailyLoginPanel field; the other two tab builders leave the view alone.
pf::GameObject* BuildLoginTab(pf::GameObject* parent, DailyView* view) {
  pf::GameObject* tab = Place(parent, "LoginTab", {0, -90}, {960, 1120});
  auto* panel = tab->AddComponent<DailyLoginPanel>();
  const DailyContent& content = DailyContent::Shipped();
  for (size_t i = 0; i < content.dailyRewards.size(); ++i) {
    const int day = static_cast<int>(i);
    // Four days go in the upper row at x -330, -110, 110 and 330, the other three below at -220, 0
    // and 220, centred under them.
    const pf::Vec2 at = day < 4 ? pf::Vec2{-330.f + 220 * day, 380} : pf::Vec2{-220.f + 220 * (day - 4), 100};
    DailyLoginPanel::DailyReward reward;
    reward.entityType = content.dailyRewards[i].entityType;
    reward.id = content.dailyRewards[i].id;
    reward.rewardNum = content.dailyRewards[i].rewardNum;
    reward.dailyLoginRewardPanelRenderer = BuildDayCell(tab, at, day);
    // Pushed in catalogue order, so the index in dailyRewards is the day of the track, with the
    // cell and its reward kept together.
    panel->dailyRewards.push_back(reward);
  }
  AddText(tab, "WeeklyTitle", Tr("WeeklyLoginBar"), {0, -120}, {860, 60}, 38, Palette::Title, pf::TextAnchor::MiddleCenter,
          true);
  // The bar's range is the number of days in a week, so its thresholds are read as days.
  panel->rewardedProgressBar = AddRewardBar(tab, {0, -230}, 780, content.weeklyBar, DailyLoginPanel::kDaysInWeek);
  pf::Text* label = nullptr;
  pf::Button* claim = PopupLook::AddButton(tab, "ClaimButton", Tr("Claim"), {0, -430}, {420, 130}, PopupLook::kAcceptArt,
                                           pf::Color::White(), &label);
  panel->claimButtonObj = claim->gameObject();
  panel->claimButtonText = label;
  OnClick(claim, panel, [](DailyLoginPanel& p) { p.AutoClaimLoginReward(); });
  // A child of the claim button with the button's size, so it moves and hides with the button.
  // While shown it covers the label and takes the hits, which gives a disabled look with the same
  // text.
  pf::GameObject* mask = Place(claim->gameObject(), "Mask", {0, 0}, {420, 130});
  PopupLook::AddSlicedArt(mask, PopupLook::kDeclineArt)->raycastTarget = true;
  AddText(mask, "Text", Tr("Claim"), {0, 6}, {400, 120}, 50, pf::Color::White(), pf::TextAnchor::MiddleCenter, true);
  mask->SetActive(false);
  panel->claimButtonMaskObj = mask;
  view->dailyLoginPanel = panel;
  return tab;
}

// The layout group stacks the rows from the top with 14 units between them, so the row builders
// can leave their own position at zero.
pf::GameObject* AddRowHolder(pf::GameObject* parent, pf::Vec2 at, pf::Vec2 size) {
  pf::GameObject* holder = Place(parent, "Rows", at, size);
  auto* layout = holder->AddComponent<pf::VerticalLayoutGroup>();
  layout->spacing = 14;
  layout->childAlignment = pf::TextAnchor::UpperCenter;
  return holder;
}

pf::GameObject* BuildQuestTab(pf::GameObject* parent) {
  pf::GameObject* tab = Place(parent, "QuestTab", {0, -90}, {960, 1120});
  auto* panel = tab->AddComponent<DailyQuestsPanel>();
  // Stores a pointer to the shared catalogue, not a copy. This works because that object lives in
  // a static.
  panel->dailyQuestSystem = &ShippedDailyQuests();
  panel->dailyQuestEntryPrefab = BuildQuestRow;
  panel->dailyQuestsHolderT = AddRowHolder(tab, {0, 0}, {kRowWidth, 1100});
  return tab;
}

pf::GameObject* BuildMissionTab(pf::GameObject* parent) {
  pf::GameObject* tab = Place(parent, "MissionTab", {0, -90}, {960, 1120});
  auto* panel = tab->AddComponent<BeginnerMissionPanel>();
  const DailyContent& content = DailyContent::Shipped();
  // The missions are copied into the panel day by day, in the same order as the buttons below, so
  // button i belongs to mission list i.
  for (const auto& day : content.beginnerMissions) panel->beginnerMissions.push_back({day});
  pf::GameObject* bar = Place(tab, "Days", {0, 490}, {900, 100});
  auto* days = bar->AddComponent<Orvik::UI::TabSystem>();
  const int dayCount = static_cast<int>(content.beginnerMissions.size());
  for (int i = 0; i < dayCount; ++i) {
    // Buttons are 116 wide on a step of 130, leaving gaps of 14. Seven days run from -390 to 390
    // and just fit the 900-wide bar.
    pf::GameObject* button = Place(bar, "Day" + std::to_string(i + 1), {-390.f + 130 * i, 0}, {116, 96});
    PopupLook::AddSlicedArt(button, PopupLook::kNeutralArt);
    AddText(button, "Label", std::to_string(i + 1), {0, 4}, {110, 90}, 44, pf::Color::White(), pf::TextAnchor::MiddleCenter,
            true);
    auto* tabButton = button->AddComponent<LockTabButtonController>();
    // The plain tab's mask marks the selected day.
    pf::GameObject* selected = Place(button, "Selected", {0, -58}, {96, 12});
    Solid(selected, kFill);
    tabButton->maskObj = selected;
    pf::GameObject* lock = Place(button, "Lock", {0, 0}, {116, 96});
    PopupLook::AddSlicedArt(lock, PopupLook::kDeclineArt)->raycastTarget = false;
    Disc(lock, "Shackle", {0, 8}, 44, {0.45f, 0.45f, 0.48f, 1});
    lock->SetActive(false);
    tabButton->lockObj = lock;
    days->tabs.emplace_back(tabButton);
    auto* click = button->AddComponent<pf::Button>();
    // The handler needs two objects, so it holds a Ref to both and acts only while both exist. It
    // passes the tab button itself, where the main tabs pass an index.
    pf::Ref<Orvik::UI::TabSystem> daysRef(days);
    pf::Ref<LockTabButtonController> tabRef(tabButton);
    click->onClick.Add([daysRef, tabRef] {
      if (daysRef && tabRef) daysRef->TabButtonOnClick(tabRef.Get());
    });
  }
  panel->tabSystem = days;
  panel->missionEntryPrefab = BuildGoalRow<AchievementEntryRenderer>;
  panel->missionEntriesHolderT = AddRowHolder(tab, {0, -60}, {kRowWidth, 980});
  return tab;
}

pf::GameObject* BuildDailyView(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "DailyView", {1020, 1560});
  PopupLook::AddPanel(root);
  auto* view = root->AddComponent<DailyView>();
  // The settings from here to the conditions must be in place before the view is checked or
  // opened.
  view->dailyQuestSystem = &ShippedDailyQuests();
  view->autoClaimLoginReward = false;
  // Opened by the map's checks on arriving from the title while today's login reward waits.
  view->onlyDisplayFirstTime = true;
  // The popup's single condition asks that the claimed entry equals 0. Once a claim stores another
  // value there, the condition no longer holds.
  ConditionedPopup::Condition unclaimed;
  unclaimed.entryName = DailyKeys::IsDailyRewardClaimed;
  unclaimed.integerComparison = ConditionedPopup::IntegerComparison::Equals;
  unclaimed.threshold = 0;
  view->conditionGroups = {ConditionedPopup::ConditionGroup{{}, {unclaimed}}};
  PopupLook::AddText(root, "Title", Tr("DailyViewTitle"), {0, 700}, {800, 100}, 64, Palette::Title,
                     pf::TextAnchor::MiddleCenter, true);
  auto* tabs = root->AddComponent<TabSystemController>();
  view->tabSystemController = tabs;
  // Names and views are matched by position, and the same index is what a click passes on.
  // Reordering one list without the other would open the wrong tab. A name is both the object name
  // and the translation token.
  const char* names[] = {"DailyLoginTab", "DailyQuestTab", "BeginnerMissionTab"};
  // A braced list is evaluated left to right, so the tabs are built in this order and before the
  // buttons, which become later children of the root.
  pf::GameObject* views[] = {BuildLoginTab(root, view), BuildQuestTab(root), BuildMissionTab(root)};
  for (int i = 0; i < 3; ++i) {
    pf::GameObject* button = Place(root, names[i], {-310.f + 310 * i, 570}, {300, 110});
    PopupLook::AddSlicedArt(button, PopupLook::kAcceptArt);
    AddText(button, "Label", Tr(names[i]), {0, 6}, {290, 100}, 40, pf::Color::White(), pf::TextAnchor::MiddleCenter, true);
    // A tab not shown: the pale button with its name in the titles' brown, as easy to read as the rest.
    pf::GameObject* unselected = Place(button, "Unselected", {0, 0}, {300, 110});
    PopupLook::AddSlicedArt(unselected, PopupLook::kDeclineArt, pf::Color{1, 0.97f, 0.9f, 1})->raycastTarget = false;
    AddText(unselected, "Label", Tr(names[i]), {0, 6}, {290, 100}, 40, Palette::Title, pf::TextAnchor::MiddleCenter, true);
    auto* tabButton = button->AddComponent<InfoSwitchTabButtonController>();
    // Here maskObj is the cover for a tab that is not shown, the reverse of the day buttons, where
    // the same field marks the chosen one.
    tabButton->maskObj = unselected;
    // Added after the cover, so the badge stays visible on a tab that is not selected.
    tabButton->rewardIndicator = AddBadge(button, {130, 40});
    tabs->tabs.push_back({tabButton, views[i]});
    auto* click = button->AddComponent<pf::Button>();
    OnClick(click, tabs, [i](TabSystemController& t) { t.TabButtonOnClick(i); });
  }
  pf::Button* close = PopupLook::AddCloseButton(root);
  view->closeButtonObj = close->gameObject();
  OnClick(close, view, [](DailyView& v) { v.Close(); });
  // Init waits for the open event because it may rely on the tabs, buttons and panels wired above.
  // The Ref keeps the handler from calling a view that is gone.
  view->OnOpen.Add([ref = pf::Ref<DailyView>(view)] {
    if (ref) ref->Init();
  });
  return root;
}

}  // namespace

// The component sits on the holder, which stays active, and switches just the Dot child on and
// off. Hiding the holder instead would deactivate the indicator itself. The count text is inside
// the dot and disappears with it.
RewardIndicator* AddBadge(pf::GameObject* parent, pf::Vec2 at) {
  pf::GameObject* holder = Place(parent, "Badge", at, {64, 64});
  auto* indicator = holder->AddComponent<RewardIndicator>();
  pf::GameObject* badge = Place(holder, "Dot", {0, 0}, {64, 64});
  Disc(badge, "Red", {0, 0}, 64, {0.92f, 0.22f, 0.2f, 1});
  indicator->rewardCountText =
      AddText(badge, "Count", "0", {0, 2}, {64, 60}, 38, pf::Color::White(), pf::TextAnchor::MiddleCenter, true);
  indicator->rewardIndicatorObj = badge;
  badge->SetActive(false);
  return indicator;
}

AchievementPanel* BuildAchievementPanel(pf::GameObject* parent, pf::Vec2 size) {
  pf::GameObject* root = Place(parent, "AchievementPanel", {0, 0}, size);
  auto* panel = root->AddComponent<AchievementPanel>();
  const AchievementContent& content = AchievementContent::Shipped();
  AddText(root, "BarTitle", Tr("TitleProgressBar"), {0, size.y / 2 - 50}, {size.x - 80, 60}, 38, Palette::Title,
          pf::TextAnchor::MiddleCenter, true);
  // The bar's range is the number of titles, so a threshold of 10 among 40 titles is a quarter of
  // the way. It changes with the catalogue, while the thresholds are fixed numbers in the asset.
  const float total = static_cast<float>(AchievementPanel::Titles().size());
  panel->rewardedProgressBar = AddRewardBar(root, {0, size.y / 2 - 150}, size.x - 200, content.titleBar, total);
  pf::GameObject* frame = Place(root, "List", {0, -130}, {kRowWidth, size.y - 300});
  frame->AddComponent<pf::Mask>();
  // The mask needs a graphic to clip the list to its shape. Alpha 0.01 makes that graphic almost
  // invisible, and its hits are on so that drags over the row backgrounds and gaps, which take
  // none, still reach the scroll.
  Solid(frame, pf::Color{1, 1, 1, 0.01f}, true);
  pf::GameObject* viewport = pf::CreateUIObject("Viewport", frame);
  // Stretched over the frame, so the visible area follows the list's size without numbers of its
  // own.
  viewport->GetComponent<pf::RectTransform>()->Stretch();
  pf::GameObject* holder = pf::CreateUIObject("Content", viewport);
  auto* scroll = frame->AddComponent<dynamicscroll::DynamicScrollRect>();
  scroll->horizontal = false;
  panel->verticalScroll = scroll;
  panel->achievementsHolderT = holder;
  // The scroll list gets a title row builder in place of finished rows, so no row exists until the
  // panel asks for one.
  panel->achievementPrefab = BuildTitleRow;
  return panel;
}

AchievementView* BuildAchievementView(pf::GameObject* parent, pf::Vec2 size) {
  pf::GameObject* root = Place(parent, "AchievementView", {0, 0}, size);
  PopupLook::AddPanel(root);
  auto* view = root->AddComponent<AchievementView>();
  const AchievementContent& content = AchievementContent::Shipped();
  view->achievementCategories = content.categories;
  AddText(root, "Title", Tr("AchievementViewTitle"), {0, size.y / 2 - 70}, {size.x - 100, 90}, 60, Palette::Title,
          pf::TextAnchor::MiddleCenter, true);
  // The first column's centre is 200 in from the left edge. At width 1000 the columns stand at
  // -300, 0 and 300, each 260 wide with 40 between them.
  float x = -size.x / 2 + 200;
  for (const auto& [counter, score] : content.resultEntries) {
    // The counter's name does three jobs: object name, translation token of the caption, and the
    // packageName whose count Init reads. Renaming it in the asset changes all three.
    AddText(root, counter, Tr(counter), {x, size.y / 2 - 160}, {260, 50}, 30, Palette::Body, pf::TextAnchor::MiddleCenter);
    AchievementView::ResultEntry entry;
    entry.packageName = counter;
    entry.score = score;
    entry.resultText = AddText(root, counter + "Count", "0", {x, size.y / 2 - 210}, {260, 50}, 40, Palette::Title,
                               pf::TextAnchor::MiddleCenter, true);
    // The entry keeps a Ref to its number label, which shows 0 until Init writes the real count.
    view->resultEntries.push_back(entry);
    x += 300;
  }
  view->totalScoreText = AddText(root, "TotalScore", "0", {0, size.y / 2 - 280}, {400, 70}, 54, Palette::Title,
                                 pf::TextAnchor::MiddleCenter, true);
  pf::GameObject* holder = AddRowHolder(root, {0, -200}, {kRowWidth, size.y - 420});
  view->achievementsHolderT = holder;
  view->achievementEntryPrefab = BuildGoalRow<AchievementEntryRenderer>;
  return view;
}

// Lists the keys that RegisterTemplates registers, so a new template has to be added in both
// places. The achievement panel and screen are absent because they are built by direct calls.
const std::vector<std::string>& TemplateKeys() {
  static const std::vector<std::string> keys = {DailyView::kTemplateKey};
  return keys;
}

// Stores the builder under its key without building anything, so it has to run before the daily
// view is first requested by that key.
void RegisterTemplates() { pf::Resources::RegisterTemplate(DailyView::kTemplateKey, BuildDailyView); }

}  // namespace DailyTemplates
