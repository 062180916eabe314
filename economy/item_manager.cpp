#include "economy/item_manager.h"

#include "economy/balances.h"
#include "foundation/resource_io_manager.h"
#include "foundation/values.h"
#include "online/orvik_stat.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/storage/prefs.h"

using pf::PlayerPrefs;

void ItemManager::Awake() {
  for (auto* other : pf::GameObject::FindObjectsOfType<ItemManager>(true)) {
    if (other != this && !other->IsDestroyPending() && !other->gameObject()->IsDestroyPending()) {
      pf::Destroy(gameObject());
      return;
    }
  }
  pf::DontDestroyOnLoad(gameObject());
  if (itemSystem.items.empty() && pf::Resources::Exists("Configuration/ItemSystem"))
    if (auto json = pf::Resources::LoadJson("Configuration/ItemSystem")) itemSystem = ItemSystem::FromJson(*json);
}

// ---- Balances ----

int ItemManager::GetCoinNum() const { return CoinsSystem::Instance().Get(); }
int ItemManager::GetDiamondNum() const { return DiamondsSystem::Instance().Get(); }
int ItemManager::GetLiveNum() const { return LivesSystem::Instance().Get(); }

void ItemManager::AddCoins(int coinNum, bool nonnegativeGuard) {
  CoinsSystem::Instance().BuyCoins(coinNum, nonnegativeGuard);
}
void ItemManager::AddDiamonds(int diamondNum) { DiamondsSystem::Instance().BuyDiamonds(diamondNum); }
int ItemManager::GetBoosterNum(int boosterIdx) {
  return pf::PlayerPrefs::GetInt(BoosterEntryName(boosterIdx), kDefaultBoosterNum);
}

void ItemManager::AddBooster(int boosterIdx, int amount) {
  pf::PlayerPrefs::SetInt(BoosterEntryName(boosterIdx), GetBoosterNum(boosterIdx) + amount);
}

// ---- Grants ----

void ItemManager::GetEntityReward(EntityType entityType, int amount, int id, const std::string& entityName) {
  switch (entityType) {
    case EntityType::Coin:
      AddCoins(amount, false);
      break;
    case EntityType::Gem:
      AddDiamonds(amount);
      break;
    case EntityType::Heart:
      LivesSystem::Instance().AddLife(amount);
      break;
    case EntityType::Item:
      AddItem(id, amount);
      break;
    case EntityType::Character:
      pf::Log::Warning("a character reward is given through its has-character flag, not here: " + entityName);
      break;
    case EntityType::Booster:
      AddBooster(id, amount);
      break;
    case EntityType::Title:
      Values::SetTriggered(Values::GetPersonalTitleEntryName(id), 1);
      if (PlayerPrefs::GetInt(Values::PERSONAL_TITLE_NAME, -1) < id) {
        PlayerPrefs::SetInt(Values::PERSONAL_TITLE_NAME, id);
        if (auto* stat = OrvikStat::Instance()) stat->SendUserSetBasicInformation(Values::GetFullNickName(), 0, 25);
      }
      break;
    case EntityType::EventToken:
      // Event tokens belong to the running live event; none runs in this build.
      pf::Log::Error("event token reward of " + std::to_string(amount) + " outside a live event is not given");
      break;
    case EntityType::Skin:
      if (!entityName.empty()) Values::SetHasSkin(entityName, 1);
      break;
  }
}

void ItemManager::GetIapReward(const IapPack::IapReward& reward) {
  GetEntityReward(reward.entityType, reward.amount, reward.id, reward.entityName);
}

// ---- Priced purchases ----

void ItemManager::PurchaseButtonOnClick(BaseScreen* screen, EntityType entityType, int cost,
                                        const std::function<void()>& successAction,
                                        const std::function<void()>& failureAction) {
  pf::Log::Info("Purchase button on click " + std::string(EntityTypeName(entityType)) + " : " + std::to_string(cost));
  auto fail = [&] {
    if (failureAction) failureAction();
  };
  if (cost < 0) {
    pf::Log::Error("purchase with a negative cost refused");
    fail();
    return;
  }
  int balance = 0;
  switch (entityType) {
    case EntityType::Coin:
      balance = GetCoinNum();
      break;
    case EntityType::Gem:
      balance = GetDiamondNum();
      break;
    case EntityType::Heart:
      balance = GetLiveNum();
      break;
    default:
      pf::Log::Warning("purchase priced in " + std::string(EntityTypeName(entityType)) + " is not possible");
      fail();
      return;
  }
  if (balance < cost) {
    ShowNotEnoughAlert(screen, entityType, -1);
    fail();
    return;
  }
  if (entityType == EntityType::Coin)
    AddCoins(-cost, false);
  else if (entityType == EntityType::Gem)
    AddDiamonds(-cost);
  else
    LivesSystem::Instance().AddLife(-cost);
  if (successAction) successAction();
}

void ItemManager::ShowNotEnoughAlert(BaseScreen* screen, EntityType entityType, int amount) {
  if (entityType != EntityType::Coin && entityType != EntityType::Gem && entityType != EntityType::Heart) return;
  if (notEnoughAlert)
    notEnoughAlert(screen, entityType, amount);
  else
    pf::Log::Warning("not enough " + std::string(EntityTypeName(entityType)) + "; no screen shows the alert");
}

int ItemManager::GetPurchaseLimit(EntityType entityType, int cost) const {
  if (cost <= 0) return 0;
  switch (entityType) {
    case EntityType::Coin:
      return GetCoinNum() / cost;
    case EntityType::Gem:
      return GetDiamondNum() / cost;
    case EntityType::Heart:
      return GetLiveNum() / cost;
    default:
      return 0;
  }
}

// ---- Items ----

PlayerItems& ItemManager::GetPlayerItems() {
  if (!playerItems) LoadPlayerItems();
  return *playerItems;
}

void ItemManager::LoadPlayerItems() {
  // Through the resource helper: an unusable file is kept aside before the defaults are saved.
  auto loaded = ResourceIOManager::LoadJsonFileFromPersistenData<PlayerItems>(Values::PLAYER_ITEMS, dataFolder);
  if (loaded) {
    playerItems = std::move(loaded);
    return;
  }
  pf::Log::Info("player items are null");
  playerItems = PlayerItems{};
  SavePlayerItems();
}

void ItemManager::SavePlayerItems() {
  if (!playerItems) return;
  if (!ResourceIOManager::SaveJsonFileFromPersistentData(*playerItems, Values::PLAYER_ITEMS, dataFolder))
    pf::Log::Error("player items could not be saved; the previous file stays");
}

std::optional<PlayerItems::ItemStatus> ItemManager::GetItemStatus(int id) {
  if (auto* owned = GetPlayerItems().GetItemStatus(id)) return *owned;
  if (const Item* item = GetItemById(id)) return PlayerItems::ItemStatus(*item, 0);
  pf::Log::Error("no item with id : " + std::to_string(id));
  return std::nullopt;
}

int ItemManager::GetItemAmount(int id) {
  if (auto* owned = GetPlayerItems().GetItemStatus(id)) return owned->amount;
  return 0;
}

PlayerItems::ItemStatus& ItemManager::AddEntry(int id, int amount) {
  Item item;
  if (const Item* known = GetItemById(id)) {
    item = *known;
  } else {
    pf::Log::Warning("item " + std::to_string(id) + " is not in the catalogue; kept under its id");
    item.id = id;
  }
  auto& list = GetPlayerItems().itemStatuses;
  list.emplace_back(std::move(item), amount);
  return list.back();
}

void ItemManager::AddItem(int id, int amount) {
  if (auto* owned = GetPlayerItems().GetItemStatus(id))
    owned->amount += amount;
  else
    AddEntry(id, amount);
  SavePlayerItems();
}

void ItemManager::UseItem(int id, int amount, bool nonnegativeGuard) {
  if (amount == 0) return;
  auto* owned = GetPlayerItems().GetItemStatus(id);
  if (!owned) {
    pf::Log::Error("attempting to use item that is not owned");
    return;
  }
  int rest = owned->amount - amount;
  if (rest < 0 && !nonnegativeGuard) {
    pf::Log::Error("attempting to use item more than owned");
    return;
  }
  owned->amount = rest < 0 ? 0 : rest;
  SavePlayerItems();
}

void ItemManager::UpdateItemAmount(int id, int amount) {
  if (auto* owned = GetPlayerItems().GetItemStatus(id))
    owned->amount = amount;
  else
    AddEntry(id, amount);
  SavePlayerItems();
}
