#pragma once
// The economy facade: balances, grants of every reward kind, priced purchases and the items file.
#include <functional>
#include <optional>
#include <string>

#include "economy/entity_type.h"
#include "economy/iap_reward.h"
#include "economy/player_items.h"
#include "foundation/singleton.h"

class BaseScreen;

class ItemManager : public Singleton<ItemManager> {
 public:
  // Booster stock "num_boosters_" + index.
  static std::string BoosterEntryName(int boosterIdx) { return "num_boosters_" + std::to_string(boosterIdx); }
  // The stock a missing key reads as, wherever it is read (the stock every player starts with).
  static constexpr int kDefaultBoosterNum = 2;
  static int GetBoosterNum(int boosterIdx);

  ItemSystem itemSystem;
  // Where "playerItems.json" lives; empty: the platform's persistent data folder.
  std::string dataFolder;
  // Shows the not-enough alert of a currency on the screen and opens its shop when the alert
  // closes (screens set this; without it a shortage is only logged).
  static inline std::function<void(BaseScreen*, EntityType, int)> notEnoughAlert;

  // A later duplicate destroys itself; the first one is kept across scene loads and reads the
  // catalogue "Configuration/ItemSystem" when it exists.
  void Awake() override;

  // ---- Balances ----
  // The balances as their stores read them (a balance never stored reads as its starting value).
  int GetCoinNum() const;
  int GetDiamondNum() const;
  int GetLiveNum() const;
  void AddCoins(int coinNum, bool nonnegativeGuard = false);
  void AddDiamonds(int diamondNum);
  void AddBooster(int boosterIdx, int amount);

  // ---- Grants ----
  void GetEntityReward(EntityType entityType, int amount, int id, const std::string& entityName);
  void GetIapReward(const IapPack::IapReward& reward);

  // ---- Priced purchases ----
  // Takes cost from the balance of a currency (coins, diamonds, lives) and runs successAction.
  // When the balance is short, or the kind is not a currency, or the cost is negative, nothing is
  // taken and failureAction runs (after the not-enough alert is asked for, for a shortage).
  void PurchaseButtonOnClick(BaseScreen* screen, EntityType entityType, int cost,
                             const std::function<void()>& successAction,
                             const std::function<void()>& failureAction);
  void ShowNotEnoughAlert(BaseScreen* screen, EntityType entityType, int amount);
  // How many times the balance covers the cost.
  int GetPurchaseLimit(EntityType entityType, int cost) const;

  // ---- Items ----
  // The owned items; the file is read on first use.
  PlayerItems& GetPlayerItems();
  // Reads the items file. A missing, empty or unreadable file gives a new empty record, saved at
  // once; an unreadable file is first kept aside under another name.
  void LoadPlayerItems();
  void SavePlayerItems();
  // The owned entry; for an item not owned the catalogue record with amount 0 (not added); nothing
  // for an id the catalogue lacks.
  std::optional<PlayerItems::ItemStatus> GetItemStatus(int id);
  int GetItemAmount(int id);
  const Item* GetItemById(int id) const { return itemSystem.FetchItemById(id); }
  void AddItem(int id, int amount);
  void UseItem(int id, int amount, bool nonnegativeGuard = false);
  void UpdateItemAmount(int id, int amount);

 private:
  PlayerItems::ItemStatus& AddEntry(int id, int amount);
  std::optional<PlayerItems> playerItems;
};
