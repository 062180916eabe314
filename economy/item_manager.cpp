#include "economy/item_manager.h"

#include <cstdint>
#include <map>
#include <stdexcept>

#include "economy/balances.h"
#include "foundation/localization.h"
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
  DressIcons();
  if (itemSystem.items.empty() && pf::Resources::Exists("Configuration/ItemSystem"))
    if (auto json = pf::Resources::LoadJson("Configuration/ItemSystem")) itemSystem = ItemSystem::FromJson(*json);
}

void ItemManager::DressIcons() {
  if (!spriteResolver) return;
  if (!coinSprite) coinSprite = spriteResolver("Economy/Coin");
  if (!heartSprite) heartSprite = spriteResolver("Economy/Heart");
  if (!gemSprite) gemSprite = spriteResolver("Economy/Gem");
  if (gemSpriteDisplays.empty()) gemSpriteDisplays = {{kGemPileThreshold, spriteResolver("Economy/GemPile")}};
  if (boosterSprites.empty())
    for (const char* key : {"Booster/SuperAim", "Booster/Rainbow", "Booster/HorizontalBomb", "Booster/CircleBomb"})
      boosterSprites.push_back(spriteResolver(key));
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

namespace {

// A stored number as the stores read it: a balance never stored reads as its starting value.
int CurrentValue(const std::string& key) {
  if (key == CoinsSystem::KEY) return CoinsSystem::Instance().Get();
  if (key == DiamondsSystem::KEY) return DiamondsSystem::Instance().Get();
  if (key == LivesSystem::KEY) return LivesSystem::Instance().Get();
  for (int i = 0; i < ItemManager::kBoosterCount; ++i)
    if (key == ItemManager::BoosterEntryName(i)) return ItemManager::GetBoosterNum(i);
  return PlayerPrefs::GetInt(key, 0);
}

void Announce(const std::string& key, int value) {
  if (key == CoinsSystem::KEY) CoinsSystem::Instance().onCoinsUpdated.Invoke(value);
  if (key == DiamondsSystem::KEY) DiamondsSystem::Instance().onDiamondsUpdated.Invoke(value);
  if (key == LivesSystem::KEY) LivesSystem::Instance().onLivesUpdate.Invoke(value);
}

}  // namespace

EconomyChange& EconomyChange::Append(const EconomyChange& other) {
  prefAdds.insert(prefAdds.end(), other.prefAdds.begin(), other.prefAdds.end());
  itemAdds.insert(itemAdds.end(), other.itemAdds.begin(), other.itemAdds.end());
  prefSets.insert(prefSets.end(), other.prefSets.begin(), other.prefSets.end());
  textSets.insert(textSets.end(), other.textSets.begin(), other.textSets.end());
  return *this;
}

bool ItemManager::Commit(const EconomyChange& change) {
  if (change.empty()) return true;
  std::map<std::string, int64_t> prefs;
  std::vector<std::string> prefOrder;
  for (const auto& [key, value] : change.prefSets) {
    auto [it, fresh] = prefs.try_emplace(key, value);
    if (fresh) prefOrder.push_back(key);
    it->second = value;
  }
  for (const auto& [key, add] : change.prefAdds) {
    auto [it, fresh] = prefs.try_emplace(key, CurrentValue(key));
    if (fresh) prefOrder.push_back(key);
    it->second += add;
  }
  std::map<int, int64_t> items;
  std::vector<int> itemOrder;
  for (const auto& [id, add] : change.itemAdds) {
    auto [it, fresh] = items.try_emplace(id, GetItemAmount(id));
    if (fresh) itemOrder.push_back(id);
    it->second += add;
  }
  for (const auto& [key, value] : prefs)
    if (value < 0 || value > INT32_MAX) {
      pf::Log::Error("change refused: " + key + " would become " + std::to_string(value));
      return false;
    }
  for (const auto& [id, value] : items)
    if (value < 0 || value > INT32_MAX) {
      pf::Log::Error("change refused: item " + std::to_string(id) + " would become " + std::to_string(value));
      return false;
    }
  pf::Json journal = {{"prefs", pf::Json::array()}, {"items", pf::Json::array()}, {"texts", pf::Json::array()}};
  for (const auto& key : prefOrder) journal["prefs"].push_back({{"key", key}, {"value", prefs[key]}});
  for (const auto& [key, text] : change.textSets) journal["texts"].push_back({{"key", key}, {"value", text}});
  for (int id : itemOrder) journal["items"].push_back({{"id", id}, {"amount", items[id]}});
  PlayerPrefs::SetString(JOURNAL_KEY, journal.dump());
  ApplyJournal(journal);
  for (const auto& key : prefOrder) Announce(key, static_cast<int>(prefs[key]));
  return true;
}

void ItemManager::ApplyJournal(const pf::Json& journal) {
  // Targets, not amounts to add: applying a journal twice gives the same result.
  auto number = [](const pf::Json& value) {
    if (auto n = pf::JsonToInt<int>(value)) return *n;
    throw std::invalid_argument("not a whole number: " + value.dump());
  };
  for (const auto& entry : journal.at("prefs"))
    PlayerPrefs::SetInt(entry.at("key").get<std::string>(), number(entry.at("value")));
  if (auto texts = journal.find("texts"); texts != journal.end())
    for (const auto& entry : *texts)
      PlayerPrefs::SetString(entry.at("key").get<std::string>(), entry.at("value").get<std::string>());
  for (const auto& entry : journal.at("items")) {
    int id = number(entry.at("id")), amount = number(entry.at("amount"));
    if (auto* owned = GetPlayerItems().GetItemStatus(id))
      owned->amount = amount;
    else
      AddEntry(id, amount);
  }
  if (journal.at("items").empty() || SavePlayerItems()) PlayerPrefs::DeleteKey(JOURNAL_KEY);
}

void ItemManager::RecoverJournal() {
  if (!PlayerPrefs::HasKey(JOURNAL_KEY) || recovering) return;
  recovering = true;
  std::string error;
  auto journal = pf::TryParseJson(PlayerPrefs::GetString(JOURNAL_KEY, ""), error);
  try {
    if (!journal) throw std::invalid_argument(error);
    pf::Log::Warning("finishing an economy change that was interrupted");
    ApplyJournal(*journal);
  } catch (const std::exception& e) {
    pf::Log::Error(std::string("interrupted economy change unreadable, dropped: ") + e.what());
    PlayerPrefs::DeleteKey(JOURNAL_KEY);
  }
  recovering = false;
}

bool ItemManager::GetEntityReward(EntityType entityType, int amount, int id, const std::string& entityName) {
  IapPack::IapReward reward(entityType, id, amount);
  reward.entityName = entityName;
  return GetIapRewards({reward});
}

bool ItemManager::GetIapReward(const IapPack::IapReward& reward) { return GetIapRewards({reward}); }

bool ItemManager::GetIapRewards(const std::vector<IapPack::IapReward>& rewards, const EconomyChange& alongside) {
  EconomyChange change = alongside;
  std::vector<const IapPack::IapReward*> flags;
  bool ok = true;
  for (const auto& reward : rewards) {
    switch (reward.entityType) {
      case EntityType::Coin:
        change.prefAdds.emplace_back(CoinsSystem::KEY, reward.amount);
        break;
      case EntityType::Gem:
        change.prefAdds.emplace_back(DiamondsSystem::KEY, reward.amount);
        break;
      case EntityType::Heart:
        change.prefAdds.emplace_back(LivesSystem::KEY, reward.amount);
        break;
      case EntityType::Booster:
        if (reward.id < 0 || reward.id >= kBoosterCount) {
          pf::Log::Error("booster reward with unknown index " + std::to_string(reward.id) + " not given");
          ok = false;
        } else {
          change.prefAdds.emplace_back(BoosterEntryName(reward.id), reward.amount);
        }
        break;
      case EntityType::Item:
        if (!GetItemById(reward.id)) {
          pf::Log::Error("item reward with unknown id " + std::to_string(reward.id) + " not given");
          ok = false;
        } else {
          change.itemAdds.emplace_back(reward.id, reward.amount);
        }
        break;
      case EntityType::Title:
      case EntityType::Skin:
        flags.push_back(&reward);
        break;
      case EntityType::Character:
        pf::Log::Error("a character is given through its has-character flag, not as a reward: " + reward.ToString());
        ok = false;
        break;
      case EntityType::EventToken:
        // Event tokens belong to the running live event; none runs in this build.
        pf::Log::Error("event token reward of " + std::to_string(reward.amount) + " outside a live event is not given");
        ok = false;
        break;
    }
  }
  // Flags first: setting one twice is harmless, so a crash before the commit loses nothing.
  for (const auto* reward : flags) {
    if (reward->entityType == EntityType::Skin) {
      if (reward->entityName.empty()) {
        pf::Log::Error("skin reward without a name not given");
        ok = false;
      } else {
        Values::SetHasSkin(reward->entityName, 1);
      }
      continue;
    }
    int titleId = reward->id;
    Values::SetTriggered(Values::GetPersonalTitleEntryName(titleId), 1);
    if (PlayerPrefs::GetInt(Values::PERSONAL_TITLE_NAME, -1) < titleId) {
      PlayerPrefs::SetInt(Values::PERSONAL_TITLE_NAME, titleId);
      if (auto* stat = OrvikStat::Instance()) stat->SendUserSetBasicInformation(Values::GetFullNickName(), 0, 25);
    }
  }
  if (!Commit(change)) ok = false;
  return ok;
}

// ---- Display ----

pf::SpritePtr ItemManager::GetItemSpriteById(int id) const {
  if (!GetItemById(id)) return nullptr;
  const std::string key = itemSystem.SpriteKeyOf(id);
  return key.empty() || !spriteResolver ? nullptr : spriteResolver(key);
}

pf::SpritePtr ItemManager::GetEntitySprite(EntityType entityType, int id, int amount,
                                           const std::string& entityName) const {
  switch (entityType) {
    case EntityType::Coin:
      return coinSprite;
    case EntityType::Gem: {
      pf::SpritePtr sprite = gemSprite;
      for (const auto& display : gemSpriteDisplays) {
        if (display.threshold > amount) break;
        sprite = display.gemSprite;
      }
      return sprite;
    }
    case EntityType::Heart:
      return heartSprite;
    case EntityType::Item:
      return GetItemSpriteById(id);
    case EntityType::Character:
      return nullptr;
    case EntityType::Booster:
      return id >= 0 && id < static_cast<int>(boosterSprites.size()) ? boosterSprites[id] : nullptr;
    case EntityType::Title:
    case EntityType::EventToken:
    case EntityType::Skin:
      return externalSprite ? externalSprite(entityType, id, entityName) : nullptr;
  }
  return nullptr;
}

std::string ItemManager::GetEntityAlertString(EntityType entityType, int amount, int id,
                                              const std::string& entityName) const {
  auto tr = [](const std::string& token) { return Translations::Translate(token, token); };
  const std::string n = std::to_string(amount);
  switch (entityType) {
    case EntityType::Coin:
      return Translations::Replace(tr("GetCoinsAlert"), {{"$prop", n}});
    case EntityType::Gem:
      return Translations::Replace(tr("GetDiamondsAlert"), {{"$prop", n}});
    case EntityType::Item: {
      const Item* item = GetItemById(id);
      return Translations::Replace(tr("GetItemsAlert"), {{"$amount", n}, {"$id", item ? tr(item->title) : ""}});
    }
    case EntityType::Booster:
      return Translations::Replace(tr("GetItemsAlert"), {{"$amount", n}, {"$id", tr(BoosterName(id))}});
    case EntityType::EventToken:
      return Translations::Replace(tr("GetItemsAlert"), {{"$amount", n}, {"$id", tr("EventTokenName")}});
    case EntityType::Skin:
      return Translations::Replace(tr("GetSkinAlert"), {{"$id", tr(entityName)}});
    default:
      return "You got entities";
  }
}

std::string ItemManager::BoosterName(int boosterIdx) {
  static const char* const names[kBoosterCount] = {"SuperAim", "RainbowBubble", "HorizontalBomb", "CircleBomb"};
  return boosterIdx >= 0 && boosterIdx < kBoosterCount ? names[boosterIdx] : "";
}

ItemManager::OpenType ItemManager::GetOpenType() const {
  return isOutOfBubblesOpen && isOutOfBubblesOpen() ? OpenType::OutOfBubbles : OpenType::LevelScreen;
}

void ItemManager::ItemJumpAction(int itemId) const {
  if (itemId <= kLastCharacterItemId && itemJumpAction) itemJumpAction(itemId);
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

void ItemManager::ShowShopPanel(BaseScreen* screen, EntityType currency) const {
  if (showShopPanel)
    showShopPanel(screen, currency);
  else
    pf::Log::Warning(std::string("no shop to open for ") + std::string(EntityTypeName(currency)));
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
  } else {
    pf::Log::Info("player items are null");
    playerItems = PlayerItems{};
    SavePlayerItems();
  }
  RecoverJournal();
}

bool ItemManager::SavePlayerItems() {
  if (!playerItems) return false;
  if (ResourceIOManager::SaveJsonFileFromPersistentData(*playerItems, Values::PLAYER_ITEMS, dataFolder)) return true;
  pf::Log::Error("player items could not be saved; the previous file stays");
  return false;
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

bool ItemManager::UseItem(int id, int amount, bool nonnegativeGuard) {
  if (amount == 0) return false;
  auto* owned = GetPlayerItems().GetItemStatus(id);
  if (!owned) {
    pf::Log::Error("attempting to use item that is not owned");
    return false;
  }
  int rest = owned->amount - amount;
  if (rest < 0 && !nonnegativeGuard) {
    pf::Log::Error("attempting to use item more than owned");
    return false;
  }
  owned->amount = rest < 0 ? 0 : rest;
  SavePlayerItems();
  return true;
}

void ItemManager::UpdateItemAmount(int id, int amount) {
  if (auto* owned = GetPlayerItems().GetItemStatus(id))
    owned->amount = amount;
  else
    AddEntry(id, amount);
  SavePlayerItems();
}
