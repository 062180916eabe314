/*
 * Applies every change of currencies, boosters, items and flags that must hold together, and
 * answers questions about balances, icons and alert texts. Rewards become an EconomyChange in
 * RewardChange, and Commit turns it into final values, saves those as a journal, applies them and
 * then tells the listeners. A journal found later belongs to a change that was cut short, and it
 * is finished before new balances are computed. The owned items are loaded on first use and shared
 * by all methods here, while the preferences are read and written directly.
 */
#include "economy/item_manager.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>

#include "economy/balances.h"
#include "economy/economy_links.h"
#include "foundation/localization.h"
#include "foundation/player_saves.h"
#include "foundation/resource_io_manager.h"
#include "foundation/values.h"
#include "online/orvik_stat.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/storage/prefs.h"

using pf::PlayerPrefs;

void ItemManager::Awake() {
  if (!KeepAcrossLoadsOrDestroy("ItemManager")) return;
  DressIcons();
  if (itemSystem.items.empty() && pf::Resources::Exists("Configuration/ItemSystem"))
    if (auto json = pf::Resources::LoadJson("Configuration/ItemSystem")) itemSystem = ItemSystem::FromJson(*json);
  // Comes after the catalogue, because each compensation row is checked against its items.
  if (repeatCharacterCompensations.empty() && pf::Resources::Exists(kRepeatCharacterCompensationsKey)) {
    if (auto json = pf::Resources::LoadJson(kRepeatCharacterCompensationsKey))
      repeatCharacterCompensations = ReadRepeatCharacterCompensations(*json, itemSystem);
    else
      pf::Log::Error(std::string(kRepeatCharacterCompensationsKey) + " is not JSON: no repeat-character compensations");
  }
}

// The first entry with the character's rarity wins. The pointer leads into the manager's own list,
// so it must not be kept across a change of that list. Null means no rarity or no entry for it.
const ItemManager::RepeatCharacterCompensation* ItemManager::GetRepeatCharacterCompensation(
    const std::string& characterName) const {
  const std::string rarity = EconomyLinks::Get().characterRarity(characterName);
  if (rarity.empty()) return nullptr;
  for (const auto& entry : repeatCharacterCompensations)
    if (entry.rarity == rarity) return &entry;
  return nullptr;
}

// Bad rows are logged and left out while the good ones stay, so one mistake does not cost the
// whole table. The result may be empty.
std::vector<ItemManager::RepeatCharacterCompensation> ItemManager::ReadRepeatCharacterCompensations(
    const pf::Json& json, const ItemSystem& catalogue) {
  std::vector<RepeatCharacterCompensation> read;
  const auto list = json.is_object() ? json.find("repeatCharacterCompensations") : json.end();
  if (list == json.end() || !list->is_array()) {
    pf::Log::Error("repeat-character compensations: no list \"repeatCharacterCompensations\"");
    return read;
  }
  for (size_t i = 0; i < list->size(); ++i) {
    const pf::Json& row = (*list)[i];
    const std::string where = "repeat-character compensation " + std::to_string(i) + ": ";
    // row.end() stands for "not found", so a row that is not an object reads as one without
    // members and is left out for its missing rarity.
    auto text = [&](const char* key) {
      auto it = row.is_object() ? row.find(key) : row.end();
      return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    auto whole = [&](const char* key) {
      auto it = row.is_object() ? row.find(key) : row.end();
      return it != row.end() ? pf::JsonToInt<int>(*it) : std::nullopt;
    };
    RepeatCharacterCompensation entry{text("rarity"), whole("compensationItemId").value_or(-1),
                                      whole("compensationItemAmount").value_or(0)};
    if (entry.rarity.empty()) {
      pf::Log::Error(where + "no rarity; left out");
    } else if (!catalogue.FetchItemById(entry.compensationItemId)) {
      pf::Log::Error(where + "no item " + std::to_string(entry.compensationItemId) + " in the catalogue; left out");
    } else if (entry.compensationItemAmount < 1) {
      pf::Log::Error(where + "an amount below 1; left out");
    } else {
      read.push_back(entry);
    }
  }
  return read;
}

// Fills only what is still empty, so icons set beforehand stay and calling it again replaces
// nothing. Without a resolver it leaves the icons as they are.
void ItemManager::DressIcons() {
  const auto& spriteResolver = EconomyLinks::Get().spriteResolver;
  if (!spriteResolver) return;
  if (!coinSprite) coinSprite = spriteResolver("Economy/Coin");
  if (!heartSprite) heartSprite = spriteResolver("Economy/Heart");
  if (!gemSprite) gemSprite = spriteResolver("Economy/Gem");
  if (gemSpriteDisplays.empty()) gemSpriteDisplays = {{kGemPileThreshold, spriteResolver("Economy/GemPile")}};
  // The position in this list is the booster index that GetEntitySprite looks up, so the order
  // must match the names in BoosterName.
  if (boosterSprites.empty())
    for (const char* key : {"Booster/SuperAim", "Booster/Rainbow", "Booster/HorizontalBomb", "Booster/CircleBomb"})
      boosterSprites.push_back(spriteResolver(key));
}

// ---- Balances ----

int ItemManager::GetCoinNum() const { return CoinsSystem::Instance().Get(); }
int ItemManager::GetDiamondNum() const { return DiamondsSystem::Instance().Get(); }
int ItemManager::GetLiveNum() const { return LivesSystem::Instance().Get(); }

bool ItemManager::AddCoins(int coinNum, bool nonnegativeGuard) {
  return CoinsSystem::Instance().BuyCoins(coinNum, nonnegativeGuard);
}
bool ItemManager::AddDiamonds(int diamondNum) { return DiamondsSystem::Instance().BuyDiamonds(diamondNum); }
// A negative stored number reads as 0, so AddBooster also counts from 0 in that case.
int ItemManager::GetBoosterNum(int boosterIdx) {
  return std::max(EconomySaves::Booster(boosterIdx).Get(), 0);
}

bool ItemManager::AddBooster(int boosterIdx, int amount) {
  // Added in 64 bits so that an overflow shows up instead of wrapping: 2147483647 plus 1 gives
  // 2147483648 and is refused, and so is 2 minus 3. The value is written directly, without a
  // journal, as only one entry changes.
  const int64_t value = int64_t{GetBoosterNum(boosterIdx)} + amount;
  if (value < 0 || value > INT32_MAX) {
    pf::Log::Error("refused: booster " + std::to_string(boosterIdx) + " would become " + std::to_string(value));
    return false;
  }
  EconomySaves::Booster(boosterIdx).Set(static_cast<int>(value));
  return true;
}

// ---- Grants ----

namespace {

// A stored number as the stores read it: a balance never stored reads as its starting value, and
// a negative stored number (an older build's) as 0.
int CurrentValue(const std::string& key) {
  // The balances ask their own systems because the plain read below falls back to 0. With a
  // starting balance of 100 that was never stored, adding 50 has to give 150, not 50.
  if (key == CoinsSystem::KEY) return CoinsSystem::Instance().Get();
  if (key == DiamondsSystem::KEY) return DiamondsSystem::Instance().Get();
  if (key == LivesSystem::KEY) return LivesSystem::Instance().Get();
  for (int i = 0; i < ItemManager::kBoosterCount; ++i)
    if (key == ItemManager::BoosterEntryName(i)) return ItemManager::GetBoosterNum(i);
  const int stored = PlayerPrefs::GetInt(key, 0);
  if (stored >= 0) return stored;
  pf::Log::Warning(key + " is stored as " + std::to_string(stored) + "; read as 0");
  return 0;
}

// Other keys have no listeners here and pass through without effect. Commit calls this after
// everything is written, so a listener that reads another balance sees its new value too.
void Announce(const std::string& key, int value) {
  if (key == CoinsSystem::KEY) CoinsSystem::Instance().onCoinsUpdated.Invoke(value);
  if (key == DiamondsSystem::KEY) DiamondsSystem::Instance().onDiamondsUpdated.Invoke(value);
  if (key == LivesSystem::KEY) LivesSystem::Instance().onLivesUpdate.Invoke(value);
}

// The totals are 64-bit, so an overflow is still visible here. The upper bound also keeps each
// journal number readable, as JournalNumber accepts only an int.
bool InRange(int64_t value) { return value >= 0 && value <= INT32_MAX; }

// A journal entry's number; throws for anything else (an unreadable journal is dropped whole).
int JournalNumber(const pf::Json& value) {
  if (auto n = pf::JsonToInt<int>(value)) return *n;
  throw std::invalid_argument("not a whole number: " + value.dump());
}

// A new entry of the owned items: the catalogue's record of the id, or one under the id alone.
void AddEntryTo(PlayerItems& owned, const ItemSystem& catalogue, int id, int amount) {
  Item item;
  if (const Item* known = catalogue.FetchItemById(id)) {
    item = *known;
  } else {
    pf::Log::Warning("item " + std::to_string(id) + " is not in the catalogue; kept under its id");
    item.id = id;
  }
  owned.itemStatuses.emplace_back(std::move(item), amount);
}

// Finishes a journal over the owned items. The items go first and are saved before any preference
// is written, so a journal whose items cannot be saved leaves nothing of it behind: the items are
// put back as they were, the journal is dropped, false. A journal found after a kill whose items
// are already in the file (they were saved before the kill) needs no save. Targets, not amounts to
// add: finishing a journal twice gives the same result.
bool ApplyJournalTo(const pf::Json& journal, PlayerItems& owned, const ItemSystem& catalogue,
                    const std::function<bool()>& saveItems) {
  // The whole journal is read into lists before anything is touched. A bad entry throws from here,
  // while the items and preferences are still unchanged.
  std::vector<std::pair<int, int>> itemTargets;
  for (const auto& entry : journal.at("items"))
    itemTargets.emplace_back(JournalNumber(entry.at("id")), JournalNumber(entry.at("amount")));
  std::vector<std::pair<std::string, int>> prefTargets;
  for (const auto& entry : journal.at("prefs"))
    prefTargets.emplace_back(entry.at("key").get<std::string>(), JournalNumber(entry.at("value")));
  std::vector<std::pair<std::string, std::string>> textTargets;
  // The texts may be absent, and a journal without them is still finished.
  if (auto texts = journal.find("texts"); texts != journal.end())
    for (const auto& entry : *texts)
      textTargets.emplace_back(entry.at("key").get<std::string>(), entry.at("value").get<std::string>());

  // The copy is what the items go back to when the file cannot be saved.
  const PlayerItems before = owned;
  bool changed = false;
  for (const auto& [id, amount] : itemTargets) {
    if (auto* status = owned.GetItemStatus(id)) {
      // Say 3 of an item were owned, 2 were added, and the journal says 5. If the kill came after
      // the file was saved, 5 is found here, changed stays false, and only the preferences are
      // written again.
      changed |= status->amount != amount;
      status->amount = amount;
    } else {
      AddEntryTo(owned, catalogue, id, amount);
      changed = true;
    }
  }
  if (changed && !saveItems()) {
    owned = before;
    EconomySaves::Journal().Delete();
    pf::Log::Error("economy change dropped: the items file could not be saved, so none of it is kept");
    return false;
  }
  for (const auto& [key, value] : prefTargets) PlayerPrefs::SetInt(key, value);
  for (const auto& [key, text] : textTargets) PlayerPrefs::SetString(key, text);
  // Goes last, after all preferences. A kill before this point leaves the journal in place, and
  // the next run writes the same values once more.
  EconomySaves::Journal().Delete();
  return true;
}

// The journal left behind, parsed; nothing (and the journal dropped, with an error line) when it
// cannot be read.
std::optional<pf::Json> PendingJournal() {
  if (!EconomySaves::Journal().Exists()) return std::nullopt;
  std::string error;
  auto journal = pf::TryParseJson(EconomySaves::Journal().Get(), error);
  // Checks only the outer shape. Bad entries inside the lists come to light in ApplyJournalTo,
  // whose exceptions FinishJournal catches.
  if (journal && journal->is_object() && journal->contains("prefs") && journal->contains("items")) return journal;
  pf::Log::Error("interrupted economy change unreadable, dropped: " + (error.empty() ? std::string("not a change") : error));
  EconomySaves::Journal().Delete();
  return std::nullopt;
}

void FinishJournal(const pf::Json& journal, PlayerItems& owned, const ItemSystem& catalogue,
                   const std::function<bool()>& saveItems) {
  pf::Log::Warning("finishing an economy change that was interrupted");
  // An exception must not leave the journal behind, because it would be picked up and fail again
  // at each later Commit.
  try {
    ApplyJournalTo(journal, owned, catalogue, saveItems);
  } catch (const std::exception& e) {
    pf::Log::Error(std::string("interrupted economy change unreadable, dropped: ") + e.what());
    EconomySaves::Journal().Delete();
  }
}

}  // namespace

// The other change's entries go after the present ones. The order counts for sets: when both name
// the same key, Commit keeps the later value.
EconomyChange& EconomyChange::Append(const EconomyChange& other) {
  prefAdds.insert(prefAdds.end(), other.prefAdds.begin(), other.prefAdds.end());
  itemAdds.insert(itemAdds.end(), other.itemAdds.begin(), other.itemAdds.end());
  prefSets.insert(prefSets.end(), other.prefSets.begin(), other.prefSets.end());
  textSets.insert(textSets.end(), other.textSets.begin(), other.textSets.end());
  return *this;
}

// Turns the change into final values, checks them all, saves them as a journal and applies it. On
// false none of this change is kept, and lastRefusal tells whether trying again later can help
// (Passing) or not (Lasting).
bool ItemManager::Commit(const EconomyChange& change) {
  // Set in advance for the early return below: a pending journal can be cleared later, so the
  // caller may try again.
  lastRefusal = Refusal::Passing;
  // A change that a kill left behind is finished before anything is computed from the balances;
  // one that cannot be finished is never written over.
  if (EconomySaves::Journal().Exists()) {
    RecoverJournal();
    // The journal is still there when a recovery is already running further up the call stack,
    // because RecoverJournal then returns at once. Writing a new journal would destroy the
    // unfinished one.
    if (EconomySaves::Journal().Exists()) {
      pf::Log::Error("change refused: an interrupted economy change is still pending");
      return false;
    }
  }
  lastRefusal = Refusal::None;
  // Tested after the recovery, so even an empty change finishes one that was left behind.
  if (change.empty()) return true;
  // Read before this change's journal exists, so its first reading never takes it for a left-over.
  GetPlayerItems();
  // The map holds one total per key, and the vector remembers the order in which keys first
  // appeared. Journal and announcements follow that order, not the alphabet.
  std::map<std::string, int64_t> prefs;
  std::vector<std::string> prefOrder;
  // Sets come before adds, so an add to a key that is also set counts from the set value: set 1
  // and add 2 gives 3, whatever was stored before.
  for (const auto& [key, value] : change.prefSets) {
    auto [it, fresh] = prefs.try_emplace(key, value);
    if (fresh) prefOrder.push_back(key);
    // When a key is set twice, the last value stays.
    it->second = value;
  }
  for (const auto& [key, add] : change.prefAdds) {
    auto [it, fresh] = prefs.try_emplace(key, 0);
    // The stored value is read only at the first add to a key, and later adds build on the total.
    // With a balance of 10, adding 5 and then 3 gives 18.
    if (fresh) {
      prefOrder.push_back(key);
      it->second = CurrentValue(key);
    }
    it->second += add;
  }
  // Items are totalled in the same way, starting from the owned amount, which is 0 for an item not
  // yet owned.
  std::map<int, int64_t> items;
  std::vector<int> itemOrder;
  for (const auto& [id, add] : change.itemAdds) {
    auto [it, fresh] = items.try_emplace(id, 0);
    if (fresh) {
      itemOrder.push_back(id);
      it->second = GetItemAmount(id);
    }
    it->second += add;
  }
  // All totals are checked before the journal is written, so a refusal leaves nothing to undo.
  // Only the end result counts: 5 minus 8 plus 4 is 1 and passes, although it was negative on the
  // way.
  for (const auto& key : prefOrder)
    if (!InRange(prefs[key])) {
      pf::Log::Error("change refused: " + key + " would become " + std::to_string(prefs[key]));
      // Trying the same change again with the same balances would fail again, so the caller should
      // not wait for another chance.
      lastRefusal = Refusal::Lasting;
      return false;
    }
  for (int id : itemOrder)
    if (!InRange(items[id])) {
      pf::Log::Error("change refused: item " + std::to_string(id) + " would become " + std::to_string(items[id]));
      lastRefusal = Refusal::Lasting;
      return false;
    }
  // The journal holds final values, not differences. For a balance going from 10 to 18 it stores
  // the key with value 18, which can be written any number of times.
  pf::Json journal = {{"prefs", pf::Json::array()}, {"items", pf::Json::array()}, {"texts", pf::Json::array()}};
  for (const auto& key : prefOrder) journal["prefs"].push_back({{"key", key}, {"value", prefs[key]}});
  for (const auto& [key, text] : change.textSets) journal["texts"].push_back({{"key", key}, {"value", text}});
  for (int id : itemOrder) journal["items"].push_back({{"id", id}, {"amount", items[id]}});
  // From here on the change survives a kill. Nothing may be applied before this line, or an
  // interruption would leave a part of it that no journal can finish.
  EconomySaves::Journal().Set(journal.dump());
  if (!ApplyJournal(journal)) {
    // The items file could not be saved. The items were put back and the journal deleted, so the
    // same change can be tried again later.
    lastRefusal = Refusal::Passing;
    return false;
  }
  for (const auto& key : prefOrder) Announce(key, static_cast<int>(prefs[key]));
  return true;
}

bool ItemManager::ApplyJournal(const pf::Json& journal) {
  return ApplyJournalTo(journal, GetPlayerItems(), itemSystem, [this] { return SavePlayerItems(); });
}

// GetPlayerItems may have to load the file here, and LoadPlayerItems calls this method itself. The
// flag makes that inner call return, so the journal is not finished twice in one go.
void ItemManager::RecoverJournal() {
  if (recovering) return;
  recovering = true;
  if (auto journal = PendingJournal())
    FinishJournal(*journal, GetPlayerItems(), itemSystem, [this] { return SavePlayerItems(); });
  recovering = false;
}

// Works on a copy of the items read from the given folder, not on a manager's list, so it can run
// before any manager exists.
void ItemManager::FinishInterruptedChange(const std::string& dataFolder) {
  auto journal = PendingJournal();
  if (!journal) return;
  // The items file and the catalogue as the manager reads them, without a manager in a scene.
  auto loaded = ResourceIOManager::LoadJsonFileFromPersistenData<PlayerItems>(Values::PLAYER_ITEMS, dataFolder);
  // Without a readable file the journal is applied to an empty list, and the file is written only
  // if the journal names an item.
  PlayerItems owned = loaded ? std::move(*loaded) : PlayerItems{};
  ItemSystem catalogue;
  if (pf::Resources::Exists("Configuration/ItemSystem"))
    if (auto json = pf::Resources::LoadJson("Configuration/ItemSystem")) catalogue = ItemSystem::FromJson(*json);
  FinishJournal(*journal, owned, catalogue, [&] {
    if (ResourceIOManager::SaveJsonFileFromPersistentData(owned, Values::PLAYER_ITEMS, dataFolder)) return true;
    pf::Log::Error("player items could not be saved; the previous file stays");
    return false;
  });
  // A manager that read the items before this finished them reads them again.
  if (auto* manager = Instance()) manager->playerItems.reset();
}

// The name is assigned afterwards because no constructor takes an id, an amount and a name
// together.
bool ItemManager::GetEntityReward(EntityType entityType, int amount, int id, const std::string& entityName) {
  IapPack::IapReward reward(entityType, id, amount);
  reward.entityName = entityName;
  return GetIapRewards({reward});
}

bool ItemManager::GetIapReward(const IapPack::IapReward& reward) { return GetIapRewards({reward}); }

// Only translates the rewards and writes nothing. One record that cannot be granted gives no
// change at all, so a list is never paid out in part. raisedTitle returns the new highest title,
// or -1 when none was raised.
std::optional<EconomyChange> ItemManager::RewardChange(const std::vector<IapPack::IapReward>& rewards,
                                                       int& raisedTitle) const {
  EconomyChange change;
  raisedTitle = -1;
  int personalTitle = PlayerSaves::PersonalTitleName().Get();
  auto refuse = [](const IapPack::IapReward& reward, const std::string& why) {
    pf::Log::Error("rewards refused whole: " + reward.ToString() + " " + why);
    return std::nullopt;
  };
  for (const auto& reward : rewards) {
    // An amount of 0 passes and simply adds nothing.
    if (reward.amount < 0) return refuse(reward, "has a negative amount");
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
        if (reward.id < 0 || reward.id >= kBoosterCount) return refuse(reward, "names an unknown booster index");
        change.prefAdds.emplace_back(BoosterEntryName(reward.id), reward.amount);
        break;
      case EntityType::Item:
        // Stricter than AddItem, which keeps an id the catalogue lacks.
        if (!GetItemById(reward.id)) return refuse(reward, "names an item the catalogue lacks");
        change.itemAdds.emplace_back(reward.id, reward.amount);
        break;
      case EntityType::Title:
        change.prefSets.emplace_back(Values::GetPersonalTitleEntryName(reward.id), 1);
        // Compared with the highest title seen so far in this list, not just the saved one. With
        // title 2 saved and rewards 5 and 3, both are marked as owned, but only 5 becomes the
        // personal title.
        if (personalTitle < reward.id) {
          personalTitle = raisedTitle = reward.id;
          change.prefSets.emplace_back(PlayerSaves::PersonalTitleName().key(), reward.id);
        }
        break;
      case EntityType::Skin:
        if (reward.entityName.empty()) return refuse(reward, "is a skin without a name");
        // Set to 1 whatever the amount, so winning the same skin again changes nothing.
        change.prefSets.emplace_back("has_skin_" + reward.entityName, 1);
        break;
      case EntityType::Character:
        return refuse(reward, "is a character, given through its has-character flag");
      case EntityType::EventToken: {
        // The tokens of the live event whose window is open.
        const std::string event = EconomyLinks::Get().liveEventName();
        if (event.empty()) return refuse(reward, "is an event token: Try to get event token when no event is presented");
        change.prefAdds.emplace_back(Values::GetEventTokenName(event), reward.amount);
        break;
      }
    }
  }
  return change;
}

// Rewards and the caller's own entries succeed or fail together. A purchase relies on this to save
// its transaction entry with the reward.
bool ItemManager::GetIapRewards(const std::vector<IapPack::IapReward>& rewards, const EconomyChange& alongside) {
  int raisedTitle = -1;
  std::optional<EconomyChange> change = RewardChange(rewards, raisedTitle);
  if (!change) {
    // Commit was never reached, so the reason is set here. Without it, LastRefusal would still
    // answer for an earlier change.
    lastRefusal = Refusal::Lasting;
    return false;
  }
  // The caller's entries go first, so if a reward sets the same key, the reward's value wins.
  EconomyChange whole = alongside;
  whole.Append(*change);
  if (!Commit(whole)) return false;
  // Reported only after the commit, and only when a title in this list went above the saved one.
  if (raisedTitle >= 0)
    if (auto* stat = OrvikStat::Instance()) stat->SendUserSetBasicInformation(Values::GetFullNickName(), 0, 25);
  return true;
}

// ---- Display ----

pf::SpritePtr ItemManager::GetItemSpriteById(int id) const {
  if (!GetItemById(id)) return nullptr;
  const std::string key = itemSystem.SpriteKeyOf(id);
  return key.empty() ? nullptr : EconomyLinks::Get().spriteResolver(key);
}

pf::SpritePtr ItemManager::GetEntitySprite(EntityType entityType, int id, int amount,
                                           const std::string& entityName) const {
  switch (entityType) {
    case EntityType::Coin:
      return coinSprite;
    case EntityType::Gem: {
      // Starts with the plain icon and takes the last display whose threshold the amount reaches.
      // The break needs the displays in ascending order: with thresholds 10 and 100, an amount of
      // 50 gets the icon for 10.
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
      // Checked against the list's real size, because it stays empty when no resolver was set.
      return id >= 0 && id < static_cast<int>(boosterSprites.size()) ? boosterSprites[id] : nullptr;
    case EntityType::Title:
    case EntityType::EventToken:
    case EntityType::Skin:
      return EconomyLinks::Get().externalSprite(entityType, id, entityName);
  }
  return nullptr;
}

std::string ItemManager::GetEntityAlertString(EntityType entityType, int amount, int id,
                                              const std::string& entityName) const {
  // The token is its own fallback, so a missing translation shows the token instead of an empty
  // text.
  auto tr = [](const std::string& token) { return Translations::Translate(token, token); };
  const std::string n = std::to_string(amount);
  switch (entityType) {
    case EntityType::Coin:
      return Translations::Replace(tr("GetCoinsAlert"), {{"$prop", n}});
    case EntityType::Gem:
      return Translations::Replace(tr("GetDiamondsAlert"), {{"$prop", n}});
    case EntityType::Item: {
      const Item* item = GetItemById(id);
      // An id the catalogue lacks leaves the name in the alert empty.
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
  // Indexed by booster, in the same order as the icon keys in DressIcons. An index outside the
  // table gives an empty name.
  static const char* const names[kBoosterCount] = {"SuperAim", "RainbowBubble", "HorizontalBomb", "CircleBomb"};
  return boosterIdx >= 0 && boosterIdx < kBoosterCount ? names[boosterIdx] : "";
}

ItemManager::OpenType ItemManager::GetOpenType() const {
  return EconomyLinks::Get().isOutOfBubblesOpen() ? OpenType::OutOfBubbles : OpenType::LevelScreen;
}

void ItemManager::ItemJumpAction(int itemId) const {
  if (itemId <= kLastCharacterItemId) EconomyLinks::Get().itemJumpAction(itemId);
}

// ---- Priced purchases ----

bool ItemManager::PurchaseButtonOnClick(BaseScreen* screen, EntityType entityType, int cost,
                                        const std::function<void()>& successAction,
                                        const std::function<void()>& failureAction) {
  return PurchaseButtonOnClick(screen, entityType, cost, EconomyChange{}, successAction, failureAction);
}

// Takes the price and gives what was bought in one commit, then calls at most one of the two
// actions. The success action runs after the commit, so it must not hand out the goods again when
// they are already in bought.
bool ItemManager::PurchaseButtonOnClick(BaseScreen* screen, EntityType entityType, int cost,
                                        const EconomyChange& bought, const std::function<void()>& successAction,
                                        const std::function<void()>& failureAction) {
  pf::Log::Info("Purchase button on click " + std::string(EntityTypeName(entityType)) + " : " + std::to_string(cost));
  // Every refusal leaves through here, so the failure action runs once for each failed attempt, if
  // there is one.
  auto fail = [&] {
    if (failureAction) failureAction();
    return false;
  };
  // A negative cost would turn into a credit below, where the cost is subtracted.
  if (cost < 0) {
    pf::Log::Error("purchase with a negative cost refused");
    return fail();
  }
  int balance = 0;
  const char* key = nullptr;
  switch (entityType) {
    case EntityType::Coin:
      balance = GetCoinNum();
      key = CoinsSystem::KEY;
      break;
    case EntityType::Gem:
      balance = GetDiamondNum();
      key = DiamondsSystem::KEY;
      break;
    case EntityType::Heart:
      balance = GetLiveNum();
      key = LivesSystem::KEY;
      break;
    default:
      pf::Log::Warning("purchase priced in " + std::string(EntityTypeName(entityType)) + " is not possible");
      return fail();
  }
  // Commit would also refuse a balance below 0, but only with a log line. Testing here lets the
  // player see the alert.
  if (balance < cost) {
    ShowNotEnoughAlert(screen, entityType, -1);
    return fail();
  }
  // The price and what it buys in one change: after a kill either both are found or neither.
  EconomyChange purchase;
  // The price is an add with the sign turned: a balance of 100 and a cost of 30 leaves 70. As the
  // cost is not negative here, turning the sign cannot overflow.
  purchase.prefAdds.emplace_back(key, -cost);
  purchase.Append(bought);
  if (!Commit(purchase)) return fail();
  if (successAction) successAction();
  return true;
}

void ItemManager::ShowShopPanel(BaseScreen* screen, EntityType currency) const {
  if (const auto& showShopPanel = EconomyLinks::Get().showShopPanel)
    showShopPanel(screen, currency);
  else
    pf::Log::Warning(std::string("no shop to open for ") + std::string(EntityTypeName(currency)));
}

void ItemManager::ShowNotEnoughAlert(BaseScreen* screen, EntityType entityType, int amount) {
  if (entityType != EntityType::Coin && entityType != EntityType::Gem && entityType != EntityType::Heart) return;
  if (const auto& notEnoughAlert = EconomyLinks::Get().notEnoughAlert)
    notEnoughAlert(screen, entityType, amount);
  else
    pf::Log::Warning("not enough " + std::string(EntityTypeName(entityType)) + "; no screen shows the alert");
}

int ItemManager::GetPurchaseLimit(EntityType entityType, int cost) const {
  // Also keeps the divisions below from dividing by 0. They round down, so 250 coins at a cost of
  // 60 allow 4 purchases.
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
  // The file is read on first use, and again after FinishInterruptedChange has reset the list.
  // That reset ends the life of the returned object, so no reference should be kept across it.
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
  // Comes last because the recovery works on the list that was just filled. When the load itself
  // was started by a recovery, this call returns at once.
  RecoverJournal();
}

bool ItemManager::SavePlayerItems() {
  if (!playerItems) return false;
  if (ResourceIOManager::SaveJsonFileFromPersistentData(*playerItems, Values::PLAYER_ITEMS, dataFolder)) return true;
  pf::Log::Error("player items could not be saved; the previous file stays");
  return false;
}

// Returns a copy, so changing it does not change what is owned. A catalogue item that is not owned
// comes back with amount 0, and only an unknown id gives nothing.
std::optional<PlayerItems::ItemStatus> ItemManager::GetItemStatus(int id) {
  if (auto* owned = GetPlayerItems().GetItemStatus(id)) return *owned;
  if (const Item* item = GetItemById(id)) return PlayerItems::ItemStatus(*item, 0);
  pf::Log::Error("no item with id : " + std::to_string(id));
  return std::nullopt;
}

// Gives 0 for an unowned id as well as for an unknown one, without an error line.
int ItemManager::GetItemAmount(int id) {
  if (auto* owned = GetPlayerItems().GetItemStatus(id)) return owned->amount;
  return 0;
}

// Goes through Commit and so gets its range check and journal. A negative amount takes items away
// as long as the total stays at 0 or more: 5 owned and -2 added leaves 3.
bool ItemManager::AddItem(int id, int amount) {
  EconomyChange change;
  change.itemAdds.emplace_back(id, amount);
  return Commit(change);
}

bool ItemManager::UseItem(int id, int amount, bool nonnegativeGuard) {
  // Using nothing reports false without an error line and saves nothing.
  if (amount == 0) return false;
  if (amount < 0) {
    pf::Log::Error("attempting to use a negative number of items");
    return false;
  }
  auto* owned = GetPlayerItems().GetItemStatus(id);
  if (!owned) {
    pf::Log::Error("attempting to use item that is not owned");
    return false;
  }
  const int rest = owned->amount - amount;  // both within 0..2^31-1: no overflow
  // The guard decides what happens when too few are owned. With 3 owned and 5 used, it takes the
  // amount to 0 and the call succeeds; without it the call is refused and the 3 stay.
  if (rest < 0 && !nonnegativeGuard) {
    pf::Log::Error("attempting to use item more than owned");
    return false;
  }
  return SetItemAmount(id, rest < 0 ? 0 : rest);
}

// Replaces the owned amount instead of adding to it: 5 owned and 2 given here leaves 2.
bool ItemManager::UpdateItemAmount(int id, int amount) {
  if (amount < 0) {
    pf::Log::Error("refused: item " + std::to_string(id) + " set to " + std::to_string(amount));
    return false;
  }
  return SetItemAmount(id, amount);
}

// Only the items file changes, so no journal is needed to keep it in step with the preferences. An
// id not yet owned gets a new entry.
bool ItemManager::SetItemAmount(int id, int amount) {
  PlayerItems& owned = GetPlayerItems();
  const PlayerItems before = owned;
  if (auto* status = owned.GetItemStatus(id))
    status->amount = amount;
  else
    AddEntryTo(owned, itemSystem, id, amount);
  if (SavePlayerItems()) return true;
  // After a failed save the list goes back to its former state, so memory does not run ahead of
  // the file.
  owned = before;
  return false;
}
