/*
 * Links tab buttons to the content they show, in three independent ways. NavigationGroup joins a
 * TabGroup to a PanelGroup: an accepted tab raises onTabIndexChanged, and the panel group swaps
 * the active panel and slides the strip to it. TabSystem works only on buttons, which may refuse
 * selection, and reports accepted taps through its event. TabSystemController switches a view
 * together with each button and calls plain callbacks. All three keep track of one current tab and
 * deselect it before selecting another.
 */
#include "ui/screens/tabs.h"

#include <algorithm>
#include <stdexcept>

#include "foundation/player_saves.h"
#include "foundation/sound.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/tween/tween.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "ui/screens/screen_saves.h"

namespace {

constexpr pf::Color kGray{0.5f, 0.5f, 0.5f, 1};

void SetShown(const pf::Ref<pf::GameObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}

}  // namespace

namespace Orvik::UI {

// ---- PanelGroup ----

Panel* PanelGroup::PanelAt(int idx) const {
  // An index out of range gives null, which callers treat as no panel to hide or resume.
  if (idx < 0 || idx >= static_cast<int>(panels.size())) return nullptr;
  return panels[static_cast<size_t>(idx)].Get();
}

// Puts the strip at the default panel without a slide and initialises every panel, but resumes at
// most the default one.
void PanelGroup::Init(int defaultFragmentIdx, bool triggerOnResume) {
  contentTransform = GetComponent<pf::RectTransform>();
  const pf::Vec3 rest = GetFragmentAnchoredPosition(defaultFragmentIdx);
  if (contentTransform) contentTransform->SetAnchoredPosition({rest.x, rest.y});
  currentPanelIdx = defaultFragmentIdx;
  for (auto& panel : panels)
    if (panel) panel->Init();
  if (triggerOnResume)
    if (Panel* current = GetCurrentPanel()) current->OnResume();
}

void PanelGroup::SwitchToPanel(int idx) {
  // For the panel already current, hide and resume are skipped, but the slide below still runs and
  // brings the strip back into place.
  if (idx != currentPanelIdx) {
    if (Panel* old = GetCurrentPanel()) old->OnHide();
    // The new panel is resumed before the slide starts, so it is active while it moves into view.
    if (Panel* next = PanelAt(idx)) next->OnResume();
    currentPanelIdx = idx;
  }
  if (movingCoroutine) StopCoroutine(movingCoroutine);
  movingCoroutine = StartCoroutine(Slide(idx));
}

pf::Vec3 PanelGroup::GetFragmentAnchoredPosition(int idx) const {
  // With screenWidthRef 1000, panel 0 rests at -500 and panel 2 at -2500.
  return {-(static_cast<float>(idx) + 0.5f) * screenWidthRef, 0, 0};
}

Panel* PanelGroup::GetCurrentPanel() const { return PanelAt(currentPanelIdx); }

void PanelGroup::Hide() {
  if (Panel* p = GetCurrentPanel()) p->OnHide();
}

void PanelGroup::Resume() {
  if (Panel* p = GetCurrentPanel()) p->OnResume();
}

void PanelGroup::ActionAfterSwitchingPanel(std::function<void(Panel*)> callback) {
  StartCoroutine(AfterSlide(std::move(callback)));
}

pf::Routine PanelGroup::AfterSlide(std::function<void(Panel*)> callback) {
  while (IsSliding()) co_await pf::NextFrame{};
  // The callback gets the panel current when the wait ends, which may differ from the one current
  // at the call.
  if (callback) callback(GetCurrentPanel());
}

pf::Routine PanelGroup::Slide(int idx) {
  const pf::Vec3 target = GetFragmentAnchoredPosition(idx);
  // Starting from the present position lets a slide that replaces another continue without a jump.
  const pf::Vec2 start = contentTransform ? contentTransform->anchoredPosition() : pf::Vec2{};
  float elapsed = 0;
  while (elapsed < fragTransitionTime) {
    const float t = std::clamp(elapsed / fragTransitionTime, 0.f, 1.f);
    if (contentTransform)
      contentTransform->SetAnchoredPosition({start.x + (target.x - start.x) * t, start.y + (target.y - start.y) * t});
    elapsed += pf::Time::deltaTime();
    co_await pf::NextFrame{};
  }
  // The loop ends before t is applied as 1, so this step lands exactly on the target; with a
  // transition time of 0 it is the whole move.
  if (contentTransform) contentTransform->SetAnchoredPosition({target.x, target.y});
}

}  // namespace Orvik::UI

// ---- MenuTabButton ----

bool MenuTabButton::IsSelectable() { return ProgressSaves::NextLevel().Get() >= unlockLevelIdx; }

void MenuTabButton::Init() {
  tabButtonImage = GetComponent<pf::UIImage>();
  if (tabButtonImage) tabButtonImage->color = IsSelectable() ? pf::Color::White() : kGray;
}

void MenuTabButton::OnSelected() {
  // Stop the earlier scale tween first, or quick changes of tab would leave two tweens pulling the
  // scale in different directions.
  pf::Tweens::Kill(gameObject());
  pf::Tweens::Scale(transform(), kSelectedScale, scalePeriod);
}

void MenuTabButton::OnDeselected() {
  pf::Tweens::Kill(gameObject());
  pf::Tweens::Scale(transform(), 1.f, scalePeriod);
}

void MenuTabButton::AddSelectedListener(std::function<void()>) {
  throw std::logic_error("MenuTabButton::AddSelectedListener is not implemented");
}

// The count is read only here, so a changed saved value shows after another Init, such as through
// TabGroup::UpdateTabsInfo.
void InfoMenuTabButton::Init() {
  MenuTabButton::Init();
  const int count = ScreenSaves::Entry(rewardCountEntryName).Get();
  pf::Log::Warning(rewardCountEntryName + " has reward count : " + std::to_string(count));
  if (rewardIndicator) rewardIndicator->Init(count);
}

namespace Orvik::UI {

// ---- TabGroup ----

void TabGroup::Init(int defaultTabIdx) {
  for (auto& tab : tabs)
    if (tab) tab->Init();
  // The default tab is taken without asking IsSelectable and without raising onTabIndexChanged;
  // NavigationGroup hands the same index to the panel group itself.
  currentTabIdx = defaultTabIdx;
  if (defaultTabIdx >= 0 && defaultTabIdx < static_cast<int>(tabs.size()) && tabs[static_cast<size_t>(defaultTabIdx)])
    tabs[static_cast<size_t>(defaultTabIdx)]->OnSelected();
}

void TabGroup::SetCurrentTabIndex(int tabIdx) {
  if (tabIdx == currentTabIdx) return;
  if (tabIdx < 0 || tabIdx >= static_cast<int>(tabs.size())) {
    pf::Log::Error("tabIdx : " + std::to_string(tabIdx) + " is out of range");
    return;
  }
  MenuTabButton* next = tabs[static_cast<size_t>(tabIdx)].Get();
  // A tab that is not selectable yet leaves the current one in place, with no sound and no event.
  if (!next || !next->IsSelectable()) return;
  PellmoraKit::SoundPlayer::PlaySoundFx("PopupOpen");
  if (currentTabIdx >= 0 && currentTabIdx < static_cast<int>(tabs.size()))
    if (MenuTabButton* old = tabs[static_cast<size_t>(currentTabIdx)].Get()) old->OnDeselected();
  // Stored before the event, so listeners that read the index see the new tab.
  currentTabIdx = tabIdx;
  next->OnSelected();
  onTabIndexChanged.Invoke(tabIdx);
}

void TabGroup::TabButtonOnClick(MenuTabButton* tab) {
  auto it = std::find_if(tabs.begin(), tabs.end(), [tab](const pf::Ref<MenuTabButton>& t) { return t.Get() == tab; });
  // A button outside the group becomes -1, which is never a valid tab to switch to.
  SetCurrentTabIndex(it == tabs.end() ? -1 : static_cast<int>(it - tabs.begin()));
}

// Running Init again refreshes what the tabs derive from saved values, such as tint and reward
// count; the selection stays as it is.
void TabGroup::UpdateTabsInfo() {
  for (auto& tab : tabs)
    if (tab) tab->Init();
}

// ---- NavigationGroup ----

void NavigationGroup::Start() {
  PellmoraKit::SoundPlayer::Initialize();
  Init();
}

void NavigationGroup::Init() {
  // This must come first, as it may change defaultPanelIdx, which both groups are initialised with
  // below.
  CheckSuggestion();
  if (!tabGroup || !panelGroup) {
    pf::Log::Error("a navigation group needs its tab group and panel group");
    return;
  }
  tabGroup->Init(defaultPanelIdx);
  panelGroup->Init(defaultPanelIdx, true);
  pf::Ref<PanelGroup> panels = panelGroup;
  tabGroup->onTabIndexChanged.Add([panels](int idx) {
    if (panels) panels->SwitchToPanel(idx);
  });
}

void NavigationGroup::CheckSuggestion() {
  const std::string suggestion = ScreenSaves::Suggestion().Get();
  if (suggestion == "Shop")
    defaultPanelIdx = 0;
  else if (suggestion == "Character")
    defaultPanelIdx = 1;
  else if (suggestion == "Gacha")
    defaultPanelIdx = 3;
  // Cleared whatever it held, so a suggestion works once; an unknown word leaves defaultPanelIdx
  // alone.
  ScreenSaves::Suggestion().Set("");
}

}  // namespace Orvik::UI

// ---- Tab buttons ----

bool TabButtonController::GetSelected(bool selected) {
  // Despite its name this sets the look; the result tells whether the tab accepted the change, and
  // TabSystem relies on it.
  SetShown(maskObj, selected);
  return true;
}

bool LockTabButtonController::GetSelected(bool selected) {
  // Only selection is refused; a locked tab can still be deselected.
  if (selected && isLocked) return false;
  return TabButtonController::GetSelected(selected);
}

void LockTabButtonController::Init(bool locked) {
  isLocked = locked;
  SetShown(lockObj, locked);
  if (locked) SetShown(maskObj, true);
}

void InfoTabButtonController::Init(int rewardCount) {
  if (rewardIndicator) rewardIndicator->Init(rewardCount);
}

void InfoTabButtonController::DecreaseCount() {
  if (rewardIndicator) rewardIndicator->DecreaseCount();
}

bool InfoSwitchTabButtonController::GetSelected(bool selected) {
  // The mask works the other way round here: it covers the tab while it is not selected.
  SetShown(maskObj, !selected);
  // Later siblings are drawn on top, so the selected tab moves to the end and an unselected one to
  // the front of the list.
  if (pf::GameObject* parent = gameObject()->Parent())
    gameObject()->SetSiblingIndex(selected ? parent->ChildCount() - 1 : 0);
  return true;
}

bool ToggleSpriteTab::GetSelected(bool selected) {
  TabButtonController::GetSelected(selected);
  if (buttonImage) buttonImage->SetSprite(selected ? selectedSprite : unselectedSprite);
  return true;
}

namespace Orvik::UI {

// ---- TabSystem ----

int TabSystem::IndexOf(const TabButtonController* tab) const {
  if (!tab) return -1;
  for (size_t i = 0; i < tabs.size(); ++i)
    if (tabs[i].Get() == tab) return static_cast<int>(i);
  return -1;
}

void TabSystem::Start() {
  if (tabs.empty()) return;
  for (auto& tab : tabs)
    if (tab) tab->GetSelected(false);
  if (tabs[0]) tabs[0]->GetSelected(true);
  // With no current tab yet, this makes tab 0 current and raises the event with 0, unless the tab
  // refuses.
  TabButtonOnClick(tabs[0].Get());
}

void TabSystem::TabButtonOnClick(TabButtonController* tab) {
  const int i = IndexOf(tab);
  if (i < 0) {
    pf::Log::Error("tabIdx : " + std::to_string(i) + " is out of range");
    return;
  }
  if (currentTab == tab) return;
  // Kept for a refusal: going from tab 0 to a locked tab 2 deselects 0, fails on 2, then selects 0
  // again, and no event is raised because the current tab is still the previous one.
  pf::Ref<TabButtonController> previous = currentTab;
  SelectCurrentTab(false);
  currentTab = tabs[static_cast<size_t>(i)];
  if (!SelectCurrentTab(true)) {
    // A locked tab refuses: the previous one stays current and selected.
    currentTab = previous;
    SelectCurrentTab(true);
  }
  if (currentTab != previous) onTabIndexChanged.Invoke(i);
}

// Switches from code without raising onTabIndexChanged, and does not go back when the tab refuses.
void TabSystem::SetCurrentTabIndex(int tabIdx) {
  if (tabIdx < 0 || tabIdx >= static_cast<int>(tabs.size())) {
    pf::Log::Error("Trying to set tab index out of range of array size");
    return;
  }
  SelectCurrentTab(false);
  currentTab = tabs[static_cast<size_t>(tabIdx)];
  SelectCurrentTab(true);
}

int TabSystem::GetCurrentTabIndex() const { return IndexOf(currentTab.Get()); }

bool TabSystem::SelectCurrentTab(bool selected) { return currentTab ? currentTab->GetSelected(selected) : false; }

}  // namespace Orvik::UI

// ---- TabSystemController ----

void TabSystemController::Start() {
  // A controller that was already set up by its owner keeps those callbacks and that tab.
  if (!isInitialized) Init({}, {}, 0);
}

void TabSystemController::Init(std::function<void(int)> onClick, std::function<void(int)> onHide,
                               int defaultPanelIdx) {
  // Once initialised, a call without a click action changes nothing; one with an action replaces
  // both callbacks and opens the default tab afresh.
  if (!onClick && isInitialized) return;
  tabOnClickAction = std::move(onClick);
  tabOnHideAction = std::move(onHide);
  if (!tabs.empty()) {
    for (Tab& tab : tabs) {
      SetShown(tab.tabViewObj, false);
      if (tab.tabButton) tab.tabButton->GetSelected(false);
    }
    // With -1 the click below is not taken for a repeat of the current tab, and no hide callback
    // runs for a tab from before.
    currentTab = -1;
    TabButtonOnClick(defaultPanelIdx);
  }
  isInitialized = true;
}

void TabSystemController::TabButtonOnClick(int tabIdx) {
  if (isLocked) return;
  if (tabIdx < 0 || tabIdx >= static_cast<int>(tabs.size())) {
    pf::Log::Warning("tabIdx " + std::to_string(tabIdx) + " out of range, return");
    return;
  }
  const int old = currentTab;
  if (tabIdx == old) return;
  // The order matters to the callbacks: going from 0 to 2 calls the hide action with 0 while view
  // 0 is still up, swaps the views, then calls the click action with 2 once view 2 is shown.
  if (old != -1 && tabOnHideAction) tabOnHideAction(old);
  SelectCurrentTab(false);
  currentTab = tabIdx;
  SelectCurrentTab(true);
  if (tabOnClickAction) tabOnClickAction(tabIdx);
}

void TabSystemController::SelectCurrentTab(bool selected) {
  // Before the first selection currentTab is -1, and there is nothing to deselect.
  if (currentTab < 0 || currentTab >= static_cast<int>(tabs.size())) return;
  Tab& tab = tabs[static_cast<size_t>(currentTab)];
  SetShown(tab.tabViewObj, selected);
  if (tab.tabButton) tab.tabButton->GetSelected(selected);
}
