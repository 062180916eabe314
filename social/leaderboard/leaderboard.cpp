/*
 * Opening a tab makes its list ask the statistics service for a board, and the reply becomes rows
 * in a recycling scroll view. LeaderboardPanel gives the tab bar two callbacks: one initialises a
 * list on its first opening and then starts its countdown, the other stops the countdown when the
 * tab is left. The reply is turned into row data, joined with the prize of each rank, and handed
 * to the scroll view, whose row objects fill themselves from it. Callbacks that can outlive their
 * list or panel hold a Ref and test it before use.
 */
#include "social/leaderboard/leaderboard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "economy/ui/reward_views.h"
#include "platform/core/log.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "social/friends/basic_player_info_renderer.h"
#include "social/friends/player_profile_popup.h"
#include "social/leaderboard/rank_reward_popup.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/tabs.h"

namespace {

// Rank 1 gets the gold sprite, 2 the silver, and 3, 4 and 5 share the bronze; from rank 6 on the
// slot image is transparent.
constexpr int kLastMedalRank = 5;
constexpr float kMedalTextDrop = -14;

void SetText(const pf::Ref<pf::Text>& text, const std::string& value) {
  if (pf::Text* t = text.Get(); t && t->text != value) t->text = value;
}

// The player card of the full nickname; a player without a nickname is shown by id.
void ShowCard(const pf::Ref<BasicPlayerInfoRenderer>& card, const LeaderboardUser& user) {
  BasicPlayerInfoRenderer* renderer = card.Get();
  if (!renderer) return;
  renderer->Init(user.nickname);
  if (pf::Text* name = renderer->playerNickNameText.Get(); name && name->text.empty())
    name->text = std::to_string(user.user_id);
}

}  // namespace

std::string LeaderboardClassName(OrvikStat::LeaderboardClass leaderboardClass) {
  return leaderboardClass == OrvikStat::LeaderboardClass::ChallengeModeRecord ? "ChallengeModeRecord"
                                                                               : "CompleteLevelNum";
}

std::string LeaderboardRemainTimeText(TimeManager::TimeSpan remainTime) {
  // The span counts milliseconds. Clamping at zero keeps minus signs out of the fields. 90,061,000
  // ms is 90,061 s and prints as 25:01:01: 25 whole hours, then 1501 minutes modulo 60, then the
  // seconds modulo 60.
  const long long total = std::max<long long>(0, remainTime.count() / 1000);
  char text[48];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  return text;
}

void ShowRankRewardPopup(OrvikStat::LeaderboardClass leaderboardClass, const LeaderboardRewardSystem* table) {
  BaseScreen* screen = BaseScreen::Current();
  if (!screen) return;
  const std::string name = LeaderboardClassName(leaderboardClass);
  // The name is copied into the callback but the table goes in as a bare pointer, so the table has
  // to stay alive for as long as the popup may use it.
  screen->OpenPopup<RankRewardPopup>(RankRewardPopup::kKey, [name, table](RankRewardPopup* popup) {
    popup->Init(name, table);
  });
}

void ShowPlayerProfile(const std::string& userId, const std::string& fullNickName) {
  BaseScreen* screen = BaseScreen::Current();
  if (!screen) return;
  // Both strings are captured by value, because the caller's may be a row's own fields, which
  // change when the row is reused for another player.
  screen->OpenPopup<PlayerProfilePopup>(PlayerProfilePopup::kKey, [userId, fullNickName](PlayerProfilePopup* popup) {
    popup->Init(userId, fullNickName, std::nullopt);
  });
}

// ---- Rows ----

void LeaderboardEntryRenderer::UpdateScrollObject(const LeaderboardEntryData& leaderboardEntryData, int index) {
  // The prize action is stored in the row object and runs on a later press, so it captures copies
  // of these two values and not the reference to the row data.
  const OrvikStat::LeaderboardClass cls = leaderboardEntryData.leaderboardClass;
  const LeaderboardRewardSystem* table = leaderboardEntryData.leaderboardRewardSystem;
  Init(leaderboardEntryData.userInfo, [cls, table] { ::ShowRankRewardPopup(cls, table); },
       leaderboardEntryData.reward, leaderboardEntryData.isCurrentUser);
  DynamicScrollObject<LeaderboardEntryData>::UpdateScrollObject(leaderboardEntryData, index);
}

void LeaderboardEntryRenderer::Init(const LeaderboardUser& userInfo, std::function<void()> showRankRewardPopup,
                                    const std::optional<IapPack::IapReward>& reward, bool isCurrentUser) {
  showRankRewardPopupAction = std::move(showRankRewardPopup);
  fullNickName = userInfo.nickname;
  ShowCard(basicPlayerInfoRenderer, userInfo);
  SetText(scoreText, std::to_string(userInfo.score));
  SetText(rankingText, std::to_string(userInfo.rank));
  const bool medal = userInfo.rank <= kLastMedalRank;
  // On a medal the number sits on its disc, below the ribbon.
  if (pf::Text* rank = rankingText.Get())
    if (auto* rt = rank->GetComponent<pf::RectTransform>()) rt->SetAnchoredPosition({0, medal ? kMedalTextDrop : 0.f});
  if (pf::UIImage* slot = rankingSlotImage.Get()) {
    if (medal) {
      slot->SetSprite(userInfo.rank == 1 ? goldMedalSprite : userInfo.rank == 2 ? silverMedalSprite : bronzeMedalSprite);
      slot->color = pf::Color::White();
    } else {
      // The slot is made transparent and not switched off because the rank number is its child
      // object and would vanish with it. A reused row that gets a medal again is set back to white
      // above.
      slot->color = pf::Color{1, 1, 1, 0};
    }
  }
  if (RewardPanelRenderer* prize = rewardPanelRenderer.Get()) {
    prize->gameObject()->SetActive(reward.has_value());
    if (reward) prize->Init(*reward);
  }
  userId = std::to_string(userInfo.user_id);
  if (pf::GameObject* glow = glowObj.Get()) glow->SetActive(isCurrentUser);
}

void LeaderboardEntryRenderer::UserProfileButtonOnClicked() { ShowPlayerProfile(userId, fullNickName); }

void LeaderboardEntryRenderer::LeaderboardRewardOnClicked() {
  if (showRankRewardPopupAction) showRankRewardPopupAction();
}

// ---- One list ----

void LeaderBoardRenderer::Init() {
  if (IsInitialized) return;
  IsInitialized = true;
  OrvikStat* stat = OrvikStat::Instance();
  if (!stat) return;
  pf::Ref<LeaderBoardRenderer> self(this);
  stat->GetLeaderboard(OrvikStat::LeaderboardType::Today, leaderboardClass,
                       [self](const OrvikStat::LeaderBoardData* data) {
                         if (LeaderBoardRenderer* list = self.Get()) list->OnLeaderBoardDataReceived(data);
                       });
}

void LeaderBoardRenderer::OnResume() {
  Panel::OnResume();
  // Opening a tab and resuming the whole panel can both lead here, so a running countdown is kept;
  // a second registration would overwrite the handle that OnHide needs to remove the first.
  if (timeCountingTask) return;
  TimeManager* clock = TimeManager::Instance();
  if (!clock) {
    pf::Log::Warning("no game clock: the leaderboard's reset time is not shown");
    return;
  }
  pf::Ref<LeaderBoardRenderer> self(this);
  pf::Ref<TimeManager> clockRef(clock);
  // The first callback supplies the time left, zero once the clock is gone; the second logs the
  // reset; the third writes the time into the text.
  timeCountingTask = clock->AddTimeCountingTaskListener(
      [clockRef] { return clockRef ? clockRef->GetTimeUntilMidNight() : TimeManager::TimeSpan{0}; },
      [] { pf::Log::Info("time count reset"); },
      [self](TimeManager::TimeSpan remain) {
        if (LeaderBoardRenderer* list = self.Get()) list->RenderRemainTime(remain);
      },
      this);
}

void LeaderBoardRenderer::OnHide() {
  Panel::OnHide();
  if (!timeCountingTask) return;
  if (TimeManager* clock = TimeManager::Instance()) clock->RemoveTimeCountingTaskListener(timeCountingTask);
  timeCountingTask.reset();
}

// The leading :: selects the free function; without it the name would find this member, which
// takes no arguments.
void LeaderBoardRenderer::ShowRankRewardPopup() { ::ShowRankRewardPopup(leaderboardClass, leaderboardRewardSystem); }

void LeaderBoardRenderer::OnLeaderBoardDataReceived(const OrvikStat::LeaderBoardData* leaderBoardData) {
  if (!leaderBoardData) return;
  const OrvikStat::LeaderBoardData& data = *leaderBoardData;
  leaderLimit = static_cast<int>(data.leaders.size());
  std::vector<LeaderboardEntryData> rows;
  currentUserEntryIdx = -1;
  for (const LeaderboardUser& leader : data.leaders) AddLeaderboardEntryData(rows, leader);
  // Without a current user the rank is 0, which is never above leaderLimit, so PlayerPosition
  // later answers with the top of the list.
  const int rank = data.hasCurrentUser ? data.current_user.rank : 0;
  if (!data.hasCurrentUser || (!data.hasHigherRankedUser && rank > leaderLimit)) {
    pf::Log::Warning(std::string("the leaderboard reply has no ") +
                     (data.hasCurrentUser ? "higher_ranked_user" : "current_user") + ": no own row is shown");
  } else if (rank > leaderLimit) {
    // With 50 leaders, rank 30 is already listed and adds nothing. Rank 51 adds just the own row,
    // as the player one place higher is leader 50. Rank 80 adds the higher ranked player and then
    // the own row, 52 rows in total.
    if (rank > leaderLimit + 1) AddLeaderboardEntryData(rows, data.higher_ranked_user);
    AddLeaderboardEntryData(rows, data.current_user);
  }
  currentRanking = rank;
  leaderboardEntryDatas = rows;
  mVerticalDynamicScroll.spacing = kSpacing;
  if (verticalScroll) mVerticalDynamicScroll.Initiate(verticalScroll.Get(), std::move(rows), 0, leaderboardEntryTemplate, true);
}

void LeaderBoardRenderer::AddLeaderboardEntryData(std::vector<LeaderboardEntryData>& rows, const LeaderboardUser& leader) {
  LeaderboardEntryData row;
  row.leaderboardRewardSystem = leaderboardRewardSystem;
  row.leaderboardClass = leaderboardClass;
  row.userInfo = leader;
  row.isCurrentUser = std::to_string(leader.user_id) == OrvikStat::TrimmedUid();
  // Taken before push_back, so rows.size() is the index this row is about to get.
  if (row.isCurrentUser) currentUserEntryIdx = static_cast<int>(rows.size());
  if (leaderboardRewardSystem) row.reward = leaderboardRewardSystem->RewardOf(leader.rank);
  rows.push_back(std::move(row));
}

void LeaderBoardRenderer::Move(int index) { mVerticalDynamicScroll.MoveToIndex(index, kMoveSeconds); }

void LeaderBoardRenderer::ScrollToCurrentUserPosition() {
  const bool inRows = currentUserEntryIdx >= 0 && currentUserEntryIdx < static_cast<int>(leaderboardEntryDatas.size());
  Move(inRows ? currentUserEntryIdx : 0);
}

void LeaderBoardRenderer::ScrollToTop() { Move(0); }

void LeaderBoardRenderer::ScrollToBottom() { Move(static_cast<int>(leaderboardEntryDatas.size()) - 1); }

float LeaderBoardRenderer::PlayerPosition(int currentRanking, int leaderLimit, float viewportHeight,
                                          float contentHeight) {
  if (currentRanking > leaderLimit) return 0;
  if (leaderLimit <= 0 || contentHeight <= 0) return 1;
  // Rank 10 of 50, with a view of 1000 over content of 10000, gives 1 - 0.2 + 0.05 = 0.85. Rank 1
  // gives 1.03, which the clamp brings back to 1.
  const float share = static_cast<float>(currentRanking) / static_cast<float>(leaderLimit);
  return std::clamp(1 - share + 0.5f * viewportHeight / contentHeight, 0.f, 1.f);
}

void LeaderBoardRenderer::SetCurrentPlayerPosition(bool fromTop) {
  if (fromTop) mVerticalDynamicScroll.SetVerticalNormalizedPosition(0);
  float view = 0, content = 0;
  if (dynamicscroll::DynamicScrollRect* scroll = mVerticalDynamicScroll.ScrollRect()) {
    view = scroll->GetViewBounds().size.y;
    content = mVerticalDynamicScroll.GetContentBounds().size.y;
  }
  SetScrollVerticleNormalizedPosition(PlayerPosition(currentRanking, leaderLimit, view, content));
}

void LeaderBoardRenderer::SetScrollVerticleNormalizedPosition(float pos) {
  if (!mVerticalDynamicScroll.ScrollRect()) return;
  // An older tween would go on writing the same scroll position, so it is stopped before its
  // successor starts.
  positionTween.Kill();
  // The list counts from its top: 0 there, 1 at the bottom.
  pf::Ref<LeaderBoardRenderer> self(this);
  // Getter and setter both convert with 1 - v, since pos counts from the bottom. A pos of 0.85
  // ends with the list at 0.15.
  positionTween = pf::Tweens::To(
      this,
      [self] { return self ? 1 - self->mVerticalDynamicScroll.verticalNormalizedPosition() : 1.f; },
      [self](float v) {
        if (self) self->mVerticalDynamicScroll.SetVerticalNormalizedPosition(1 - v);
      },
      pos, kPositionSeconds);
}

void LeaderBoardRenderer::RenderRemainTime(TimeManager::TimeSpan remainTime) {
  SetText(remainTimeToResetText, LeaderboardRemainTimeText(remainTime));
}

// ---- The tabs ----

void LeaderboardPanel::Init() {
  if (IsInitialized) return;
  IsInitialized = true;
  TabSystemController* tabs = tabsystemController.Get();
  if (!tabs) return;
  panels.clear();
  // A tab without a panel still gets an entry, a null one, because the tab index is used directly
  // as the index into panels.
  for (const TabSystemController::Tab& tab : tabs->tabs)
    panels.emplace_back(tab.tabViewObj ? tab.tabViewObj->GetComponent<Panel>() : nullptr);
  pf::Ref<LeaderboardPanel> self(this);
  auto panelAt = [self](int i) -> Panel* {
    if (!self || i < 0 || i >= static_cast<int>(self->panels.size())) return nullptr;
    return self->panels[static_cast<size_t>(i)].Get();
  };
  tabs->Init(
      [panelAt](int i) {
        Panel* panel = panelAt(i);
        if (!panel) return;
        if (!panel->IsInitialized) panel->Init();
        panel->OnResume();
      },
      [panelAt](int i) {
        Panel* panel = panelAt(i);
        if (panel && panel->IsInitialized) panel->OnHide();
      },
      0);
}

Panel* LeaderboardPanel::CurrentPanel() const {
  TabSystemController* tabs = tabsystemController.Get();
  if (!tabs || tabs->currentTab < 0 || tabs->currentTab >= static_cast<int>(panels.size())) return nullptr;
  return panels[static_cast<size_t>(tabs->currentTab)].Get();
}

void LeaderboardPanel::OnHide() {
  Panel::OnHide();
  // Hiding is passed on to just the open tab's list; a list left earlier was hidden by the tab
  // callback.
  if (Panel* panel = CurrentPanel()) panel->OnHide();
}

void LeaderboardPanel::OnResume() {
  Panel::OnResume();
  if (Panel* panel = CurrentPanel()) panel->OnResume();
}

// ---- The compact row ----

void ShortPlayerInfoRenderer::Init(const LeaderboardUser& userInfo, bool isCurrentUser) {
  if (pf::UIImage* background = backgroundImg.Get()) background->SetSprite(isCurrentUser ? brightBg : normalBg);
  ShowCard(basicPlayerInfoRenderer, userInfo);
  SetText(scoreText, std::to_string(userInfo.score));
  SetText(rankingText, std::to_string(userInfo.rank));
  userId = userInfo.user_id;
  fullNickName = userInfo.nickname;
}

// The id is kept as a number here and turned into text on the press, since the profile popup is
// opened with a string.
void ShortPlayerInfoRenderer::UserProfileButtonOnClicked() { ShowPlayerProfile(std::to_string(userId), fullNickName); }
