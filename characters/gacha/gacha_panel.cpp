/*
 * Runs one gacha pool from the button press to the closed reveal. Purchase compares price and
 * balance and hands the price to Play as a change not yet saved; Play draws, lets GrantResults
 * commit price and rewards together, reports the draw and only then builds the reveal view. The
 * view calls back through OnResultShown for a shown result and OnRevealClosed at the end, which
 * announces and cleans up. Between those steps currentResults holds what was granted, and
 * isPlaying keeps the purchase and info buttons from acting until the run is over.
 */
#include "characters/gacha/gacha_panel.h"

#include <algorithm>

#include "characters/character_links.h"
#include "characters/character_saves.h"
#include "characters/gacha/gacha_animation_view.h"
#include "characters/roster/character_registry.h"
#include "characters/gacha/gacha_view.h"
#include "economy/balances.h"
#include "economy/economy_links.h"
#include "economy/item_manager.h"
#include "foundation/localization.h"
#include "foundation/player_saves.h"
#include "foundation/values.h"
#include "online/firebase_manager.h"
#include "online/orvik_stat.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/screen_links.h"
#include "ui/screens/top_canvas_handler.h"

using PellmoraKit::EnumName;

// ---- Links ----

bool GachaInStory() { return CharacterLinks::Get().isInStory(); }

// ---- EntityRenderer ----

void EntityRenderer::Init(EntityType entityType, int entityAmount) {
  if (pf::UIImage* image = entityImage.Get())
    if (auto* manager = ItemManager::Instance()) image->SetSprite(manager->GetEntitySprite(entityType, 0, 0, ""));
  if (pf::Text* text = entityAmountText.Get()) text->text = std::to_string(entityAmount);
}

// ---- Panel ----

const std::string& GachaPanel::GachaPanelName() const {
  // Static because the method returns a reference: a local empty string would be gone by the time
  // the caller read it.
  static const std::string none;
  return gachaPoolInfo ? gachaPoolInfo->gachaPoolName : none;
}

// The host arrives twice, as a raw pointer to use and as a component reference that tells whether
// it still exists, so both arguments must stand for the same object. The pool has to be stored
// before RenderPanel, which reads it.
void GachaPanel::Init(BaseScreen* baseScreen, GachaHost* host, pf::Component* hostComponent, GachaPoolInfo pool) {
  screen = baseScreen;
  gachaView = host;
  gachaViewComponent = hostComponent;
  gachaPoolInfo = std::move(pool);
  RenderPanel();
}

void GachaPanel::RenderPanel() {
  if (!gachaPoolInfo) {
    pf::Log::Error("gacha pool info is not assigned!!!");
    return;
  }
  const GachaPoolInfo& pool = *gachaPoolInfo;
  // The prefab's own background stays when the pool names no sprite or no resolver is installed.
  if (pf::UIImage* image = backgroundImage.Get())
    if (!pool.backgroundSprite.empty() && EconomyLinks::Get().spriteResolver)
      image->SetSprite(EconomyLinks::Get().spriteResolver(pool.backgroundSprite));
  if (pf::Text* title = titleText.Get()) title->text = Translations::Translate(pool.gachaPoolName, pool.gachaPoolName);
  if (pf::UIImage* top = topCharacterImage.Get(); top && pool.topCharacterData)
    top->SetSprite(GachaAnimationView::CharacterPicture(*pool.topCharacterData));
  if (EntityRenderer* one = oneGachaEntityRenderer.Get()) one->Init(pool.entityType, pool.cost);
  // Ten times the single price, although the draw yields eleven results: at a cost of 30 this
  // shows 300. Purchase computes its cost from the same constant, so the label and the charge
  // agree.
  if (EntityRenderer* ten = tenGachaEntityRenderer.Get()) ten->Init(pool.entityType, pool.cost * kTenGachaNum);
  if (pf::GameObject* sticker = SRchanceDoubledStickerObj.Get()) sticker->SetActive(pool.hasSRchanceDoubled);
}

void GachaPanel::PurchaseButtonOnClick() { Purchase(false); }
void GachaPanel::PurchaseTenGachaButtonOnClick() { Purchase(true); }

// Takes nothing itself. At a cost of 30, a ten draw with a balance of 300 passes a change of -300
// to Play, while a balance of 299 goes to the spend path and draws nothing.
void GachaPanel::Purchase(bool isTenGacha) {
  if (isPlaying || !gachaPoolInfo) return;
  ItemManager* manager = ItemManager::Instance();
  if (!manager) return;
  const EntityType currency = gachaPoolInfo->entityType;
  const int cost = gachaPoolInfo->cost * (isTenGacha ? kTenGachaNum : 1);
  // A currency other than Gem is measured against coins here, but the test below sends whatever is
  // neither Coin nor Gem to the spend path regardless of this number.
  const int balance = currency == EntityType::Gem ? manager->GetDiamondNum() : manager->GetCoinNum();
  if (balance < cost || (currency != EntityType::Coin && currency != EntityType::Gem)) {
    // The spend path tells the shortage and opens the shop; nothing is taken.
    manager->PurchaseButtonOnClick(screen.Get(), currency, cost, {}, {});
    return;
  }
  // The price and what it buys are saved as one change: a crash keeps both or neither.
  EconomyChange price;
  price.prefAdds.emplace_back(currency == EntityType::Gem ? DiamondsSystem::KEY : CoinsSystem::KEY, -cost);
  Play(isTenGacha, price);
}

void GachaPanel::InfoButtonOnClick() {
  if (isPlaying || !gachaPoolInfo) return;
  BaseScreen* s = screen.Get();
  if (!s) return;
  const std::string title = titleText ? titleText->text : gachaPoolInfo->gachaPoolName;
  // The popup callback captures copies of the title, weights and characters, so it needs nothing
  // from the panel when it runs. The character list is the released one, the same that draws pick
  // from.
  const auto weights = gachaPoolInfo->rarityWeights;
  const auto characters = gachaPoolInfo->GetReleasedCharacterPool();
  s->OpenPopup<GachaInfoPopup>("Popups/GachaInfoPopup", [title, weights, characters](GachaInfoPopup* popup) {
    popup->Init(title, weights, characters);
  });
}

// Negative weights count as 0 both here and in RarityAt; the two must agree, or the drawn number
// would not match the running sums. With a total of 0 no random number is drawn and RarityAt falls
// through to the last row.
Rarity GachaPanel::GetRarity(const std::vector<GachaPoolInfo::RarityWeight>& rarityWeights) {
  int total = 0;
  for (const auto& row : rarityWeights) total += std::max(0, row.weight);
  return RarityAt(rarityWeights, total > 0 ? pf::Random::Range(0, total) : 0);
}

// With weights 70, 25 and 5 the running sums are 70, 95 and 100: r = 69 gives the first row, 70
// the second, 94 still the second and 95 the third. A row of weight 0 never raises the sum, so it
// is passed over. An empty table gives Normal.
Rarity GachaPanel::RarityAt(const std::vector<GachaPoolInfo::RarityWeight>& rarityWeights, int r) {
  if (rarityWeights.empty()) return Rarity::Normal;
  int sum = 0;
  for (const auto& row : rarityWeights) {
    sum += std::max(0, row.weight);
    if (sum > r) return row.rarity;
  }
  return rarityWeights.back().rarity;
}

Rarity GachaPanel::GetRarity() { return GetRarity(gachaPoolInfo ? gachaPoolInfo->rarityWeights : decltype(gachaPoolInfo->rarityWeights){}); }

// Drops the rows below the guarantee and draws among the rest with their weights unchanged, so
// their shares grow. If 70, 25 and 5 lose the 70, the total is 30 and the last row's chance rises
// from 5 in 100 to 5 in 30. The comparison relies on Rarity's enumerators running from common to
// rare.
Rarity GachaPanel::GetRarity(Rarity guaranteedRarity) {
  std::vector<GachaPoolInfo::RarityWeight> rows;
  if (gachaPoolInfo)
    for (const auto& row : gachaPoolInfo->rarityWeights)
      if (row.rarity >= guaranteedRarity) rows.push_back(row);
  pf::Log::Debug("After filtering with guaranteedRarity : " + std::string(EnumName(guaranteedRarity)));
  for (const auto& row : rows) pf::Log::Debug("rarity : " + std::string(EnumName(row.rarity)));
  return GetRarity(rows);
}

// Picks evenly among the released characters of that rarity, so a rarity drawn 5 times in 100 with
// five characters gives each of them 1 in 100. Returns null when there is no candidate;
// GetGachaResults filters that out.
std::shared_ptr<CharacterData> GachaPanel::GetGachaResultWithFixedRarity(Rarity rarity) {
  if (!gachaPoolInfo) return nullptr;
  std::vector<std::shared_ptr<CharacterData>> candidates;
  for (const auto& c : gachaPoolInfo->GetReleasedCharacterPool())
    if (c->rarity == rarity) candidates.push_back(c);
  if (candidates.empty()) {
    // Refused at load; kept safe should the release schedule change during the run.
    pf::Log::Error("gacha pool '" + gachaPoolInfo->gachaPoolName + "' has no released " +
                   std::string(EnumName(rarity)) + " character");
    return nullptr;
  }
  return candidates[static_cast<size_t>(pf::Random::Range(0, static_cast<int>(candidates.size())))];
}

std::shared_ptr<CharacterData> GachaPanel::GetGachaResult() { return GetGachaResultWithFixedRarity(GetRarity()); }

std::shared_ptr<CharacterData> GachaPanel::GetGachaResult(Rarity guaranteedRarity) {
  const Rarity rarity = GetRarity(guaranteedRarity);
  pf::Log::Debug("guaranteedRarity " + std::string(EnumName(guaranteedRarity)) + ", obtained rarity : " +
                 std::string(EnumName(rarity)));
  return GetGachaResultWithFixedRarity(rarity);
}

// A ten draw makes ten normal draws and then an eleventh, which alone is bound by the guarantee.
// The guaranteed result is thus the last one, whatever the first ten gave.
std::vector<std::shared_ptr<CharacterData>> GachaPanel::GetGachaResults(bool isTenGacha) {
  std::vector<std::shared_ptr<CharacterData>> results;
  const int n = isTenGacha ? kTenGachaNum : 1;
  for (int i = 0; i < n; ++i) results.push_back(GetGachaResult());
  if (isTenGacha) {
    if (gachaPoolInfo && gachaPoolInfo->hasTenGachaGuarantee) {
      pf::Log::Debug("hasTenGachaGuarantee!!!");
      results.push_back(GetGachaResult(gachaPoolInfo->tenGachaGuaranteeRarity));
    } else {
      results.push_back(GetGachaResult());
    }
  }
  // GrantResults dereferences each character without a check, so failed draws must go here; the
  // list can end up shorter than the number of draws.
  results.erase(std::remove(results.begin(), results.end(), nullptr), results.end());
  return results;
}

// Collects the price, new ownership flags and repeat items in one change and commits it at the
// end, so nothing is saved while the loop runs.
std::vector<GachaResult> GachaPanel::GrantResults(const std::vector<std::shared_ptr<CharacterData>>& results,
                                                  const EconomyChange& alongside) const {
  std::vector<GachaResult> granted;
  EconomyChange change = alongside;
  std::vector<std::string> newlyOwned;
  for (const auto& character : results) {
    GachaResult result{character};
    const std::string& name = character->characterName;
    // Owns cannot see a character first drawn earlier in this same batch, because its flag is
    // still waiting in the change. newlyOwned fills that gap.
    const bool owned =
        CharacterSaves::Owns(name) || std::find(newlyOwned.begin(), newlyOwned.end(), name) != newlyOwned.end();
    if (!owned) {
      // The change adds to the stored number rather than setting it, so the amount is chosen to
      // land on 1: a flag of 0 gets 1, a flag of -2 gets 3.
      const SavedValue<int> flag = CharacterSaves::Owned(name);
      // The flag reads as owned once it is above 0.
      change.prefAdds.emplace_back(flag.key(), 1 - std::min(0, flag.Get()));
      newlyOwned.push_back(name);
      pf::Log::Info("Set has character " + name);
    } else {
      result.isRepeat = true;
      // Without a row for the rarity the result still counts as a repeat, but its reward keeps the
      // default values and no item is added.
      if (const auto* row = gachaPoolInfo ? gachaPoolInfo->FindRarityWeight(character->rarity) : nullptr) {
        result.repeatReward = *row;
        if (row->repeatRewardAmount > 0) change.itemAdds.emplace_back(row->repeatRewardItemId, row->repeatRewardAmount);
      }
    }
    granted.push_back(result);
  }
  ItemManager* manager = ItemManager::Instance();
  // An empty draw stops before Commit, so the price is not taken either.
  if (results.empty() || !manager || !manager->Commit(change)) {
    pf::Log::Error("gacha results could not be saved");
    return {};
  }
  return granted;
}

// Dereferences the pool unchecked; Play has tested it before calling. Gem draws go to both
// services with the full price, coin draws only to analytics.
void GachaPanel::Report(bool isTenGacha) const {
  const GachaPoolInfo& pool = *gachaPoolInfo;
  const std::string suffix = isTenGacha ? "_10" : "";
  if (pool.entityType == EntityType::Gem) {
    const std::string name = "buy_diamond_gacha" + suffix;
    if (OrvikStat* stat = OrvikStat::Instance()) stat->SendDiamondPurchase(pool.cost * (isTenGacha ? kTenGachaNum : 1), name, true);
    if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->Log(name, true);
  } else if (pool.entityType == EntityType::Coin) {
    if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->Log("buy_coin_gacha" + suffix, true);
  }
}

void GachaPanel::StartGacha(bool isTenGacha) { Play(isTenGacha, {}); }

void GachaPanel::Play(bool isTenGacha, const EconomyChange& price) {
  if (!gachaPoolInfo) return;
  isPlaying = true;
  std::vector<std::shared_ptr<CharacterData>> results = GetGachaResults(isTenGacha);
  // During a story the random draw is thrown away and the tutorial character is the single result,
  // even for a ten draw. If the registry lacks it, the list stays empty and the grant below fails
  // without charging.
  if (GachaInStory()) {
    auto deer = CharacterRegistry::Instance().GetCharacterData(kTutorialCharacter);
    results.clear();
    if (deer) results.push_back(deer);
  }
  // What the price bought is saved before anything is shown.
  currentResults = GrantResults(results, price);
  if (currentResults.empty()) {
    pf::Log::Error("gacha draw of '" + gachaPoolInfo->gachaPoolName + "' gave nothing");
    isPlaying = false;
    return;
  }
  Report(isTenGacha);
  BaseScreen* s = screen.Get();
  if (auto* top = dynamic_cast<ITopCanvasHandler*>(s)) top->HideTopCanvas(true);
  pf::Transform* canvasT = s ? s->GetCanvasT() : nullptr;
  // The raw pointer is used only while the component reference shows the host alive.
  GachaHost* host = gachaViewComponent ? gachaView : nullptr;
  pf::GameObject* viewObject = nullptr;
  if (host && host->gachaAnimationViewPrefab)
    viewObject = host->gachaAnimationViewPrefab(canvasT ? canvasT->gameObject() : nullptr);
  auto* view = viewObject ? viewObject->GetComponent<GachaAnimationView>() : nullptr;
  // Nothing will call back without a view, so the run is closed by hand: the announcement still
  // goes out, the top canvas returns and isPlaying is cleared.
  if (!view) {
    pf::Log::Error("the gacha reveal could not be made; the results are granted");
    if (viewObject) pf::Destroy(viewObject);
    OnRevealClosed();
    return;
  }
  gachaAnimationViewObj = viewObject;
  host->gachaAnimationViewObj = viewObject;
  // The callbacks hold a reference instead of this, so they do nothing if the panel is destroyed
  // before the reveal finishes.
  pf::Ref<GachaPanel> self(this);
  view->Init(
      canvasT, gachaPoolInfo->gachaType,
      [self](int i) {
        if (GachaPanel* p = self.Get()) p->OnResultShown(i);
      },
      [self] {
        if (GachaPanel* p = self.Get()) p->OnRevealClosed();
      });
  std::vector<std::shared_ptr<CharacterData>> shown;
  for (const auto& r : currentResults) shown.push_back(r.character);
  view->StartGachaAnimation(std::move(shown));
}

// The index counts in the order of the list given to the view, which matches currentResults. Once
// EndGacha has emptied that list, a late call fails the range test.
void GachaPanel::OnResultShown(int index) {
  if (index < 0 || index >= static_cast<int>(currentResults.size())) return;
  const GachaResult& result = currentResults[static_cast<size_t>(index)];
  if (result.isRepeat)
    if (auto* view = gachaAnimationViewObj ? gachaAnimationViewObj->GetComponent<GachaAnimationView>() : nullptr)
      view->HandleRepeatCharacterResult(screen.Get(), result.repeatReward);
  if (GachaInStory()) {
    pf::Log::Info("next message is called");
    CharacterLinks::Get().nextMessage();
  }
}

// The characters must be read before EndGacha, which clears currentResults.
void GachaPanel::OnRevealClosed() {
  std::vector<std::shared_ptr<CharacterData>> results;
  for (const auto& r : currentResults) results.push_back(r.character);
  CheckAnnounceGachaResult(results);
  EndGacha();
}

// A repeat is announced like a new character, since ownership plays no part here. Without a saved
// nickname the player's uid stands in for the name.
void GachaPanel::CheckAnnounceGachaResult(const std::vector<std::shared_ptr<CharacterData>>& results) {
  std::vector<std::string> announced;
  const CharacterLinks& links = CharacterLinks::Get();
  for (const auto& c : results) {
    if (!c || c->rarity != Rarity::SuperRare) continue;
    if (std::find(announced.begin(), announced.end(), c->characterName) != announced.end()) continue;
    announced.push_back(c->characterName);
    const std::string uid = OrvikStat::TrimmedUid();
    const SavedValue<std::string>& nickName = PlayerSaves::NickName();
    links.sendChatMessage(kWorldChat, kGachaSystemMessage,
                          {{"#fullNickName", Values::GetFullNickName()},
                           {"#playerName", nickName.Exists() ? nickName.Get() : uid},
                           {"#uid", uid},
                           {"characterName", c->characterName}});
  }
}

// Undoes what Play set up: the view, both references to it, the hidden top canvas and the playing
// flag. The host's reference is cleared only if the host still exists.
void GachaPanel::EndGacha() {
  if (pf::GameObject* view = gachaAnimationViewObj.Get()) pf::Destroy(view);
  gachaAnimationViewObj = nullptr;
  if (gachaViewComponent && gachaView) gachaView->gachaAnimationViewObj = nullptr;
  if (auto* top = dynamic_cast<ITopCanvasHandler*>(screen.Get())) top->HideTopCanvas(false);
  isPlaying = false;
  currentResults.clear();
}
