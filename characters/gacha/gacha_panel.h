#pragma once
// One gacha pool as a panel: its price buttons take the price through the economy, draw one result
// or ten plus one, grant every result at once (a new character's ownership, or the repeat item of
// a character already owned) and then start the reveal, which only shows what was granted.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "characters/gacha/gacha_pool_info.h"
#include "economy/item_manager.h"
#include "platform/core/object.h"
#include "platform/core/resources.h"

namespace pf {
class Text;
class UIImage;
}  // namespace pf
class BaseScreen;
class GachaAnimationView;

// A price: the currency's icon and the amount.
class EntityRenderer : public pf::Component {
 public:
  pf::Ref<pf::UIImage> entityImage;
  pf::Ref<pf::Text> entityAmountText;
  void Init(EntityType entityType, int entityAmount);
};

// Whether a story runs (CharacterLinks::isInStory).
bool GachaInStory();

// A drawn character and what it gave.
struct GachaResult {
  std::shared_ptr<CharacterData> character;
  bool isRepeat = false;  // already owned: the repeat item was given instead
  GachaPoolInfo::RarityWeight repeatReward;
};

// Where a panel's reveal comes from and who else holds it (the gacha tab, the popup twin).
class GachaHost {
 public:
  virtual ~GachaHost() = default;
  pf::TemplateBuilder gachaAnimationViewPrefab;
  pf::Ref<pf::GameObject> gachaAnimationViewObj;
};

class GachaPanel : public pf::Component {
 public:
  static constexpr const char* kWorldChat = "world_chat";
  static constexpr const char* kGachaSystemMessage = "GetGachaSystemMessage";
  static constexpr const char* kTutorialCharacter = "Deer";
  static constexpr int kTenGachaNum = 10;

  std::optional<GachaPoolInfo> gachaPoolInfo;
  pf::Ref<pf::UIImage> backgroundImage;
  pf::Ref<pf::Text> titleText;
  pf::Ref<pf::UIImage> topCharacterImage;  // the featured character
  pf::Ref<EntityRenderer> oneGachaEntityRenderer, tenGachaEntityRenderer;
  pf::Ref<pf::GameObject> SRchanceDoubledStickerObj;
  pf::Ref<pf::GameObject> startButtonObj;

  pf::Ref<BaseScreen> screen;
  GachaHost* gachaView = nullptr;
  pf::Ref<pf::Component> gachaViewComponent;  // the host as a component, to see it destroyed
  bool isPlaying = false;
  pf::Ref<pf::GameObject> gachaAnimationViewObj;

  const std::string& GachaPanelName() const;
  bool IsPlaying() const { return isPlaying; }

  void Init(BaseScreen* screen, GachaHost* gachaView, pf::Component* hostComponent, GachaPoolInfo pool);
  void RenderPanel();

  void PurchaseButtonOnClick();
  void PurchaseTenGachaButtonOnClick();
  void InfoButtonOnClick();

  // Draws, grants what was drawn and starts the reveal (the price is already taken).
  void StartGacha(bool isTenGacha);
  void EndGacha();
  // Announces each distinct super-rare character of the results once, in order of first appearance.
  void CheckAnnounceGachaResult(const std::vector<std::shared_ptr<CharacterData>>& results);

  std::vector<std::shared_ptr<CharacterData>> GetGachaResults(bool isTenGacha);
  std::shared_ptr<CharacterData> GetGachaResult();
  std::shared_ptr<CharacterData> GetGachaResult(Rarity guaranteedRarity);
  std::shared_ptr<CharacterData> GetGachaResultWithFixedRarity(Rarity rarity);
  Rarity GetRarity();
  Rarity GetRarity(Rarity guaranteedRarity);
  static Rarity GetRarity(const std::vector<GachaPoolInfo::RarityWeight>& rarityWeights);
  // The rarity the walk over the rows gives for the drawn number r in [0, total of the weights):
  // the first row whose running sum of weights exceeds r, else the last row.
  static Rarity RarityAt(const std::vector<GachaPoolInfo::RarityWeight>& rarityWeights, int r);

  // Grants the results in order as one change with `alongside` (the price): a character drawn twice
  // is new the first time and a repeat the second. Tells what each gave; empty when nothing was
  // drawn or the change could not be saved (then nothing of it is).
  std::vector<GachaResult> GrantResults(const std::vector<std::shared_ptr<CharacterData>>& results,
                                        const EconomyChange& alongside = {}) const;

  // What the running draw gave, in reveal order.
  const std::vector<GachaResult>& CurrentResults() const { return currentResults; }

 private:
  // Takes the price when the balance covers it, else lets the spend path tell the shortage.
  void Purchase(bool isTenGacha);
  void Play(bool isTenGacha, const EconomyChange& price);
  void Report(bool isTenGacha) const;
  void OnResultShown(int index);
  void OnRevealClosed();
  std::vector<GachaResult> currentResults;
};
