/*
 * Builds the panels of the gacha pools for two hosts, the scrolling tab and the paged popup, and
 * fills the popup of rates. Both hosts share one helper, which reads the pools if the host has
 * none, filters and sorts a copy, and makes a panel per pool from the host's template. Until a
 * host's Init has run there are no panels to move to or to take a button from. Panels are found by
 * name as a position in the host's vector, and that position drives the scroll bar or the page
 * slide.
 */
#include "characters/gacha/gacha_view.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "characters/gacha/gacha_animation_view.h"
#include "characters/roster/character_views.h"
#include "foundation/localization.h"
#include "foundation/values.h"
#include "online/firebase_manager.h"
#include "platform/core/log.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/page_widgets.h"

// Takes the list by value, so the erase and the sort work on a copy and the host's gachaPoolInfos
// keeps the pools left out here.
std::vector<GachaPoolInfo> ListedGachaPools(std::vector<GachaPoolInfo> pools) {
  if (!Values::IsTriggered(Values::IS_DURING_EVENT) && Values::IsReleaseVersion)
    pools.erase(std::remove_if(pools.begin(), pools.end(), [](const GachaPoolInfo& p) { return p.isInEvent; }),
                pools.end());
  // Pools of equal priority have no guaranteed order among themselves, as std::sort is not stable.
  std::sort(pools.begin(), pools.end(), [](const auto& a, const auto& b) { return a.priority > b.priority; });
  // Sent on each call, so calling this merely to read the list counts as one more opening of the
  // view.
  if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->Log("open_gacha_view", true);
  return pools;
}

namespace {

// Both callers pass themselves twice, once as host and once as component, because panel->Init
// takes the two separately. Host needs gachaPoolInfos, gachaPanelHolderT and gachaPanelPrefab.
template <class Host>
std::vector<pf::Ref<GachaPanel>> BuildPanels(Host& host, pf::Component& hostComponent, BaseScreen* screen) {
  std::vector<pf::Ref<GachaPanel>> panels;
  // A list set before Init is used as it is; the folder is read only when the list is empty, and
  // the result stays in the host.
  if (host.gachaPoolInfos.empty()) host.gachaPoolInfos = GachaPoolInfo::LoadAll();
  pf::GameObject* holder = host.gachaPanelHolderT.Get();
  if (!holder || !host.gachaPanelPrefab) {
    pf::Log::Error("gacha panels have no template or holder");
    return panels;
  }
  // The loop runs over the returned copy, so moving a pool into its panel leaves the host's own
  // list whole.
  for (auto& pool : ListedGachaPools(host.gachaPoolInfos)) {
    pf::GameObject* object = host.gachaPanelPrefab(holder);
    auto* panel = object ? object->GetComponent<GachaPanel>() : nullptr;
    // A template without a GachaPanel is passed over, so later panels move up and an index counts
    // built panels, not listed pools.
    if (!panel) continue;
    panel->Init(screen, &host, &hostComponent, std::move(pool));
    panels.emplace_back(panel);
  }
  return panels;
}

// The first match wins and -1 means none. Empty references are passed over but still count as
// positions.
int IndexIn(const std::vector<pf::Ref<GachaPanel>>& panels, const std::string& name) {
  for (size_t i = 0; i < panels.size(); ++i)
    if (panels[i] && panels[i]->GachaPanelName() == name) return static_cast<int>(i);
  return -1;
}

pf::GameObject* StartButtonIn(const std::vector<pf::Ref<GachaPanel>>& panels, const std::string& name) {
  const int i = IndexIn(panels, name);
  if (i < 0 || i >= static_cast<int>(panels.size()) || !panels[static_cast<size_t>(i)]) return nullptr;
  return panels[static_cast<size_t>(i)]->startButtonObj.Get();
}

pf::GameObject* EndButtonOf(const GachaHost& host) {
  pf::GameObject* view = host.gachaAnimationViewObj.Get();
  auto* reveal = view ? view->GetComponent<GachaAnimationView>() : nullptr;
  return reveal ? reveal->EndGachaButtonObj() : nullptr;
}

}  // namespace

// ---- Tab ----

void GachaView::Init(const std::string& gachaPanelName) {
  // The screen is looked for among the parents, so the tab must hang under its BaseScreen before
  // Init runs.
  gachaPanels = BuildPanels(*this, *this, gameObject()->GetComponentInParent<BaseScreen>());
  IsInitialized = true;
  int index = 0;
  if (!gachaPanelName.empty()) {
    // An unknown name gives -1, which is raised to 0 so that the list opens at its top.
    index = std::max(0, IndexOf(gachaPanelName));
    pf::Log::Info("gacha panel idx : " + std::to_string(index));
  }
  FocusScrollRect(index);
}

void GachaView::OnResume() {
  Panel::OnResume();
  FocusScrollRect(0);
}

int GachaView::IndexOf(const std::string& name) const { return IndexIn(gachaPanels, name); }

void GachaView::FocusScrollRect(int panelIdx) {
  pf::ScrollRect* scroll = gachaPanelsScrollRect.Get();
  if (!scroll) return;
  // With 5 panels, index 1 gives 1 - 1/4 = 0.75 and index 4 gives 0; index 9 is cut to 4. A count
  // of 0 or 1 takes the first branch, which keeps the division away from zero.
  const int count = static_cast<int>(gachaPanels.size());
  // 1 is the top of the list, 0 its bottom.
  const float position = count <= 1 || panelIdx <= 0 ? 1.f : 1.f - static_cast<float>(std::min(panelIdx, count - 1)) / (count - 1);
  scroll->SetVerticalNormalizedPosition(position);
}

// The list jumps without a slide, so the callback runs before this returns.
void GachaView::MoveToTargetGachaPool(const std::string& name, const std::function<void()>& callback) {
  FocusScrollRect(IndexOf(name));
  if (callback) callback();
}

pf::GameObject* GachaView::GetGachaStartButton(const std::string& name) const { return StartButtonIn(gachaPanels, name); }
pf::GameObject* GachaView::GetEndGachaButton() const { return EndButtonOf(*this); }

// ---- Popup twin ----

void GachaPopup::Init(const std::string& gachaPanelName) {
  gachaPanels = BuildPanels(*this, *this, ParentScreen.Get());
  int index = 0;
  if (!gachaPanelName.empty()) {
    index = std::max(0, IndexIn(gachaPanels, gachaPanelName));
    pf::Log::Info("gacha panel idx : " + std::to_string(index));
  }
  Orvik::UI::SlideWindowPanel* slide = slideWindowPanel.Get();
  if (!slide) return;
  // Page i sits where the holder's move to page i brings it to the middle.
  std::vector<pf::GameObject*> pages;
  for (size_t i = 0; i < gachaPanels.size(); ++i)
    if (GachaPanel* panel = gachaPanels[i].Get()) {
      // With a panelWidth of 1000, pages 0, 1 and 2 sit at x 500, 1500 and 2500.
      panel->transform().SetLocalPosition({(static_cast<float>(i) + 0.5f) * slide->panelWidth, 0, 0});
      pages.push_back(panel->gameObject());
    }
  // The height of the first page stands for all of them; 1000 remains when there is no page or it
  // has no rect.
  float pageSize = 1000;
  if (pf::GameObject* first = pages.empty() ? nullptr : pages.front())
    if (auto* rt = first->GetComponent<pf::RectTransform>()) pageSize = rt->size().y;
  // Opened at its page at once; later moves slide.
  if (slide->panelsHolderT) slide->panelsHolderT->SetLocalPosition(slide->GetPanelPosition(index));
  slide->Init(pages, pageSize, index);
}

void GachaPopup::MoveToTargetGachaPool(const std::string& name, const std::function<void()>& callback) {
  // With a slide the callback is handed to the move; without one it is called at once, so the
  // caller still gets its answer.
  if (Orvik::UI::SlideWindowPanel* slide = slideWindowPanel.Get())
    slide->MoveToPanel(std::max(0, IndexIn(gachaPanels, name)), callback);
  else if (callback)
    callback();
}

pf::GameObject* GachaPopup::GetGachaStartButton(const std::string& name) const { return StartButtonIn(gachaPanels, name); }
pf::GameObject* GachaPopup::GetEndGachaButton() const { return EndButtonOf(*this); }

void GachaPopup::CloseButtonOnClick() {
  // One playing panel is enough to drop the press; it is not kept for when the draw ends.
  for (const auto& panel : gachaPanels)
    if (panel && panel->IsPlaying()) return;
  Close();
}

// ---- Rates ----

void EntryInfoRenderer::Init(const std::string& title, const std::string& content, std::shared_ptr<CharacterData> data) {
  if (pf::Text* t = entryTitleText.Get()) t->text = title;
  if (pf::Text* t = entryContentText.Get()) t->text = content;
  characterData = std::move(data);
}

void EntryInfoRenderer::InfoButtonOnClicked() {
  BaseScreen* screen = BaseScreen::Current();
  if (!screen || !characterData) return;
  // The lambda holds its own shared pointer instead of this, so it does not depend on the row when
  // it runs.
  std::shared_ptr<CharacterData> data = characterData;
  screen->OpenPopup<CharacterInfoView>(CharacterInfoView::kKey, [data](CharacterInfoView* view) { view->Init(data); });
}

// Weights 70 and 30 with four characters of the second rarity give 30 / 100 / 4, shown as "7.50%".
// Rows of the same rarity are added up. A rarity without characters, or a table whose weights sum
// to 0, gives "0.00%".
std::string GachaInfoPopup::ChanceText(const std::vector<GachaPoolInfo::RarityWeight>& rarityWeights,
                                       const std::vector<std::shared_ptr<CharacterData>>& characterDatas, Rarity rarity) {
  float total = 0, weight = 0;
  for (const auto& row : rarityWeights) {
    total += static_cast<float>(row.weight);
    if (row.rarity == rarity) weight += static_cast<float>(row.weight);
  }
  const auto count = std::count_if(characterDatas.begin(), characterDatas.end(),
                                   [&](const auto& c) { return c && c->rarity == rarity; });
  const float share = total > 0 ? weight / total : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%.2f%%", count > 0 ? share / static_cast<float>(count) * 100 : 0.f);
  return text;
}

void GachaInfoPopup::Init(const std::string& titleStr, const std::vector<GachaPoolInfo::RarityWeight>& rarityWeights,
                          std::vector<std::shared_ptr<CharacterData>> characterDatas) {
  if (pf::Text* title = gachaPoolTitleText.Get()) title->text = titleStr;
  // Stable, so characters of one rarity keep their pool order. The comparison and the rows below
  // read through each pointer, so the list must hold no null.
  std::stable_sort(characterDatas.begin(), characterDatas.end(),
                   [](const auto& a, const auto& b) { return a->rarity > b->rarity; });
  pf::GameObject* holder = entryInfoHolderT.Get();
  if (!holder || !entryInfoPrefab) return;
  for (const auto& c : characterDatas) {
    pf::GameObject* row = entryInfoPrefab(holder);
    if (auto* renderer = row ? row->GetComponent<EntryInfoRenderer>() : nullptr)
      renderer->Init(Translations::Translate(c->characterName, c->characterName) + "(" + c->GetRarityString() + ")",
                     ChanceText(rarityWeights, characterDatas, c->rarity), c);
  }
}
