#pragma once
// The economy facade: balances, grants of every reward kind, priced purchases and the items file.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "economy/economy_saves.h"
#include "economy/entity_type.h"
#include "economy/iap_reward.h"
#include "economy/player_items.h"
#include "foundation/singleton.h"
#include "platform/render/sprite.h"

class BaseScreen;

// Several balance and item changes made as one: after a crash at any point either all of them are
// found on restart or none. The targets are written to a journal in the preference store first
// (EconomySaves::Journal);
// the items file is saved before any preference changes; a journal left behind by a kill is
// finished at start-up (ItemManager::FinishInterruptedChange), before anything reads a balance.
struct EconomyChange {
  std::vector<std::pair<std::string, int>> prefAdds;  // preference key, amount added
  std::vector<std::pair<int, int>> itemAdds;          // item id, amount added (negative: used)
  std::vector<std::pair<std::string, int>> prefSets;  // preference key, value set (before the adds)
  std::vector<std::pair<std::string, std::string>> textSets;  // preference key, text set
  bool empty() const { return prefAdds.empty() && itemAdds.empty() && prefSets.empty() && textSets.empty(); }
  // This change with the other's entries after its own.
  EconomyChange& Append(const EconomyChange& other);
};

class ItemManager : public Singleton<ItemManager> {
 public:
  struct GemSpriteDisplay {
    int threshold = 0;
    pf::SpritePtr gemSprite;
  };
  enum class OpenType { OutOfBubbles, LevelScreen };
  // What a pack gives instead of a character the player owns already, by the character's rarity
  // as its letters read ("N", "R", "SR").
  struct RepeatCharacterCompensation {
    std::string rarity;
    int compensationItemId = 0;
    int compensationItemAmount = 0;
    bool operator==(const RepeatCharacterCompensation&) const = default;
  };
  static constexpr const char* kRepeatCharacterCompensationsKey = "Configuration/RepeatCharacterCompensations";

  // Icons of the reward kinds; dressed through EconomyLinks::spriteResolver.
  pf::SpritePtr coinSprite, heartSprite, gemSprite;
  std::vector<pf::SpritePtr> boosterSprites;  // by booster index
  std::vector<GemSpriteDisplay> gemSpriteDisplays;  // ascending by threshold
  static constexpr int kBoosterCount = 4;
  // Item ids up to this one are character goods (experience food): their jump opens the roster.
  static constexpr int kLastCharacterItemId = 5;
  // SuperAim, RainbowBubble, HorizontalBomb, CircleBomb; empty out of range.
  static std::string BoosterName(int boosterIdx);
  // The key of a booster's stock (EconomySaves::Booster).
  static std::string BoosterEntryName(int boosterIdx) { return EconomySaves::Booster(boosterIdx).key(); }
  // The stock a missing key reads as, wherever it is read (the stock every player starts with).
  static constexpr int kDefaultBoosterNum = EconomySaves::kDefaultBoosterNum;
  static int GetBoosterNum(int boosterIdx);

  ItemSystem itemSystem;
  std::vector<RepeatCharacterCompensation> repeatCharacterCompensations;
  // The first compensation of the character's rarity (EconomyLinks::characterRarity); none for a
  // character whose rarity has none or is not known.
  const RepeatCharacterCompensation* GetRepeatCharacterCompensation(const std::string& characterName) const;
  // The rows of a compensations asset; a row with an empty rarity, an item not in the catalogue or
  // an amount below 1 is left out with an error line.
  static std::vector<RepeatCharacterCompensation> ReadRepeatCharacterCompensations(const pf::Json& json,
                                                                                   const ItemSystem& catalogue);
  // Where "playerItems.json" lives; empty: the platform's persistent data folder.
  std::string dataFolder;

  // A later duplicate destroys itself; the first one is kept across scene loads and reads the
  // catalogue "Configuration/ItemSystem" and the repeat-character compensations when they exist.
  void Awake() override;
  // The icons of the currencies and boosters through EconomyLinks::spriteResolver, where not set
  // already.
  void DressIcons();
  // Diamond amounts from this one up show a pile.
  static constexpr int kGemPileThreshold = 100;

  // ---- Balances ----
  // The balances as their stores read them (a balance never stored reads as its starting value).
  int GetCoinNum() const;
  int GetDiamondNum() const;
  int GetLiveNum() const;
  // Each false (nothing changed, an error line) when the result would leave 0..2^31-1; with the
  // guard, coins that would go below 0 become 0 instead.
  bool AddCoins(int coinNum, bool nonnegativeGuard = false);
  bool AddDiamonds(int diamondNum);
  bool AddBooster(int boosterIdx, int amount);

  // ---- Grants ----
  // Grants one reward, saved before returning; false when it is refused (see GetIapRewards).
  bool GetEntityReward(EntityType entityType, int amount, int id, const std::string& entityName);
  bool GetIapReward(const IapPack::IapReward& reward);
  // Grants a whole list as one change: balances, boosters, items, title and skin flags, event
  // tokens. The list is refused whole (an error line, nothing granted, false) when a record cannot
  // be granted: a negative amount, a character, a skin without a name, an unknown booster index or
  // item id, event tokens while no event runs, or a result outside 0..2^31-1.
  bool GetIapRewards(const std::vector<IapPack::IapReward>& rewards) { return GetIapRewards(rewards, {}); }
  // The same, with `alongside` committed in the same change as the rewards (the flag that says they
  // were paid, a price, a purchase's own bookkeeping): after a kill either all of it is found or
  // none. False: nothing of the rewards nor of `alongside` was written.
  bool GetIapRewards(const std::vector<IapPack::IapReward>& rewards, const EconomyChange& alongside);
  // Applies the change as one, or nothing (false, an error line) when a balance, count or item
  // would leave 0..2^31-1, when the items file cannot be saved, or while an interrupted change is
  // still pending.
  bool Commit(const EconomyChange& change);
  // Why the last refused change was refused: Lasting when the change itself can't be taken (out of
  // range, a reward that can't be granted), so trying it again fails again; Passing when it could
  // not be saved now (the items file, an interrupted change still pending).
  enum class Refusal { None, Lasting, Passing };
  Refusal LastRefusal() const { return lastRefusal; }
  // Finishes a change that a kill interrupted; nothing when none is pending. Commit runs it first.
  void RecoverJournal();
  // The same at program start-up, over the items file of the folder (empty: the platform's
  // persistent data folder), before any scene or balance reader exists. A change whose items file
  // cannot be saved is dropped whole.
  static void FinishInterruptedChange(const std::string& dataFolder = {});

  // ---- Display ----
  pf::SpritePtr GetEntitySprite(EntityType entityType, int id, int amount, const std::string& entityName) const;
  pf::SpritePtr GetEntitySprite(const IapPack::IapReward& reward) const {
    return GetEntitySprite(reward.entityType, reward.id, reward.amount, reward.entityName);
  }
  pf::SpritePtr GetItemSpriteById(int id) const;
  // What a reward gave, from the translated templates.
  std::string GetEntityAlertString(EntityType entityType, int amount, int id, const std::string& entityName) const;
  OpenType GetOpenType() const;
  std::string GetOpenTypePrefix() const { return GetOpenType() == OpenType::OutOfBubbles ? "out_of_bubbles_" : ""; }
  void ItemJumpAction(int itemId) const;

  // ---- Priced purchases ----
  // Takes cost from the balance of a currency (coins, diamonds, lives) and runs successAction.
  // When the balance is short, or the kind is not a currency, or the cost is negative, nothing is
  // taken and failureAction runs (after the not-enough alert is asked for, for a shortage): false.
  bool PurchaseButtonOnClick(BaseScreen* screen, EntityType entityType, int cost,
                             const std::function<void()>& successAction,
                             const std::function<void()>& failureAction);
  // The same with what the price buys: the price and `bought` are one change, committed before
  // successAction runs; a refused change takes nothing and runs failureAction.
  bool PurchaseButtonOnClick(BaseScreen* screen, EntityType entityType, int cost, const EconomyChange& bought,
                             const std::function<void()>& successAction,
                             const std::function<void()>& failureAction);
  // The not-enough alert of a currency (through EconomyLinks::notEnoughAlert); without one only
  // logged.
  void ShowNotEnoughAlert(BaseScreen* screen, EntityType entityType, int amount);
  // The coin or diamond shop on the screen (through EconomyLinks::showShopPanel); without one
  // only logged.
  void ShowShopPanel(BaseScreen* screen, EntityType currency) const;
  // How many times the balance covers the cost.
  int GetPurchaseLimit(EntityType entityType, int cost) const;

  // ---- Items ----
  // The owned items; the file is read on first use.
  PlayerItems& GetPlayerItems();
  // Reads the items file. A missing, empty or unreadable file gives a new empty record, saved at
  // once; an unreadable file is first kept aside under another name.
  void LoadPlayerItems();
  bool SavePlayerItems();  // false (with an error line) when the file could not be written
  // The owned entry; for an item not owned the catalogue record with amount 0 (not added); nothing
  // for an id the catalogue lacks.
  std::optional<PlayerItems::ItemStatus> GetItemStatus(int id);
  int GetItemAmount(int id);
  const Item* GetItemById(int id) const { return itemSystem.FetchItemById(id); }
  // Each saved before returning; false (nothing changed) when the amount would leave 0..2^31-1 or
  // the items file cannot be saved.
  bool AddItem(int id, int amount);
  // False when nothing was taken (not owned, or more than owned without the guard).
  bool UseItem(int id, int amount, bool nonnegativeGuard = false);
  bool UpdateItemAmount(int id, int amount);

 private:
  Refusal lastRefusal = Refusal::None;
  // The change that grants the rewards; nothing when one of them cannot be granted. raisedTitle:
  // the personal title it raises, or -1.
  std::optional<EconomyChange> RewardChange(const std::vector<IapPack::IapReward>& rewards, int& raisedTitle) const;
  bool SetItemAmount(int id, int amount);
  // Sets each item and key to its target (items saved first), clears the journal; false when the
  // items could not be saved (then nothing of it is kept).
  bool ApplyJournal(const pf::Json& journal);
  std::optional<PlayerItems> playerItems;
  bool recovering = false;
};
