/*
 * Runs the special offers and month cards of the shop: their settings, whether and how long they
 * are open, and what a purchase gives. Settings are read from a resource and replaced only as a
 * whole. A purchase starts with a store id, which is later mapped back to an offer name; from that
 * name PurchaseGrant builds the rewards and the state changes that belong to them, and stores
 * nothing itself. AfterGrant follows once the grant is done and handles only analytics, the
 * nickname mark and what the player sees. Availability rests on saved flags and start dates, which
 * the purchase changes set or clear.
 */
#include "economy/shop/offers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "economy/item_manager.h"
#include "economy/shop/purchase_manager.h"
#include "economy/shop/shop_saves.h"
#include "foundation/game_context.h"
#include "economy/ui/reward_views.h"
#include "foundation/localization.h"
#include "foundation/values.h"
#include "online/firebase_manager.h"
#include "online/orvik_stat.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "ui/screens/base_screen.h"

using IapReward = IapPack::IapReward;

namespace {

// The 64-bit type makes the product with a window's hours 64-bit as well: 600 hours are
// 2,160,000,000 ms, more than a 32-bit int holds.
constexpr int64_t kMsPerHour = 3600 * 1000;

// Analytics name of each offer's purchase.
std::string BuyEvent(const std::string& offer) {
  if (offer == Offers::kPiggyBank) return "iap_buy_piggy_bank";
  if (offer == Offers::kBeginnerPack) return "iap_buy_beginner_pack";
  if (offer == Offers::kBoosterPack) return "iap_buy_booster_pack";
  if (offer == Offers::kAreaPack) return "iap_buy_area_pack";
  if (offer == Offers::kGoldenWeekPack) return "iap_buy_golden_week_pack";
  // Without a name AfterGrant logs no event; month cards build theirs from the card's own name.
  return "";
}

}  // namespace

std::string Offers::DiamondAlertText(int amount) {
  return Translations::Replace(Translations::Translate("PurchaseDiamondAlert", "PurchaseDiamondAlert"),
                               {{"$prop", std::to_string(amount)}});
}

namespace {

// An absent field is a success that leaves out as it was, so the earlier or default rewards stay.
// A list that cannot be read whole sets error and also leaves out unchanged; a good one replaces
// the old list entirely.
bool ReadRewards(const pf::Json& json, const char* field, std::vector<IapReward>& out, std::string& error) {
  auto it = json.find(field);
  if (it == json.end()) return true;
  auto list = IapReward::ListFromJson(*it, std::string("Offers.") + field);
  if (!list) {
    error = std::string(field) + ": not a list of rewards that can be given";
    return false;
  }
  out = std::move(*list);
  return true;
}

bool ReadReward(const pf::Json& json, const char* field, IapReward& out, std::string& error) {
  auto it = json.find(field);
  if (it == json.end()) return true;
  auto reward = IapReward::FromJson(*it);
  // A reward that parses but cannot be granted is refused while loading, before any player could
  // claim it.
  if (!reward || !reward->IsGrantable()) {
    error = std::string(field) + ": not a reward that can be given";
    return false;
  }
  out = *reward;
  return true;
}

}  // namespace

// ---- OfferSettings ----

const OfferSettings::MonthCard* OfferSettings::Card(const std::string& entryName) const {
  for (const auto& card : monthCards)
    if (card.entryName == entryName) return &card;
  return nullptr;
}

bool OfferSettings::ReadJson(const pf::Json& json, std::string& error) {
  // A member of the wrong type refuses the record like any other fault.
  try {
    return ReadFields(json, error);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

bool OfferSettings::ReadFields(const pf::Json& json, std::string& error) {
  if (!json.is_object()) {
    error = "not an object";
    return false;
  }
  // Everything is read into a copy that replaces the settings in the last step. A refusal or an
  // exception halfway therefore leaves the current settings intact, and absent fields keep their
  // current values.
  OfferSettings read = *this;
  if (auto it = json.find("piggyBankDiamondAmount"); it != json.end()) {
    auto amount = pf::JsonToInt<int>(*it);
    if (!amount || *amount < 0) {
      error = "piggyBankDiamondAmount: not a whole number of 0 or more";
      return false;
    }
    read.piggyBankDiamondAmount = *amount;
  }
  if (auto it = json.find("beginnerPack"); it != json.end()) {
    if (!ReadRewards(*it, "rewards", read.beginnerRewards, error)) return false;
    // The current character stays only when the member is absent; a value of the wrong type
    // throws, and ReadJson turns that into a refusal.
    read.beginnerCharacter = it->value("character", read.beginnerCharacter);
    if (it->contains("compensation"))
      pf::Log::Warning("beginnerPack.compensation is not read: an owned character's compensation comes from " +
                       std::string(ItemManager::kRepeatCharacterCompensationsKey));
  }
  if (auto it = json.find("boosterPack"); it != json.end() && !ReadRewards(*it, "rewards", read.boosterRewards, error))
    return false;
  if (auto it = json.find("goldenWeekPack");
      it != json.end() && !ReadRewards(*it, "rewards", read.goldenWeekRewards, error))
    return false;
  if (auto it = json.find("monthCards"); it != json.end()) {
    if (!it->is_array()) {
      error = "monthCards: not a list";
      return false;
    }
    // A list in the file replaces all cards instead of merging with them, so an empty list leaves
    // none.
    read.monthCards.clear();
    for (const auto& entry : *it) {
      MonthCard card;
      card.entryName = entry.value("entryName", "");
      card.monthCardName = entry.value("monthCardName", "");
      card.alertToken = entry.value("alertToken", "");
      // Card finds a card by its entryName, so one without it could not be matched to a purchase.
      // The name is tested first; when the rewards are at fault ReadRewards has already set the
      // error, and the text below is not used.
      if (card.entryName.empty() || !ReadRewards(entry, "rewards", card.rewards, error)) {
        if (error.empty()) error = "monthCards: a card without an entryName";
        return false;
      }
      read.monthCards.push_back(std::move(card));
    }
  }
  if (!ReadReward(json, "smallDailyReward", read.smallDailyReward, error) ||
      !ReadReward(json, "smallPeriodReward", read.smallPeriodReward, error) ||
      !ReadReward(json, "midPeriodReward", read.midPeriodReward, error))
    return false;
  *this = std::move(read);
  return true;
}

// ---- Offers ----

Offers& Offers::Instance() { return GameContext::Current().Own<Offers>(); }

void Offers::LoadSettings() {
  auto json = pf::Resources::LoadJson(kSettingsKey);
  if (!json) {
    pf::Log::Error(std::string("no offer settings ") + kSettingsKey + "; the offers keep their defaults");
    return;
  }
  std::string error;
  // A refused file leaves the settings as they were before the call, and the game goes on with
  // them.
  if (!settings.ReadJson(*json, error))
    pf::Log::Error(std::string("offer settings ") + kSettingsKey + ".json refused: " + error);
}

void Offers::Connect(IapManager& iap) { iap.SetSpecialProductOwner(this); }

// The pointer aims into the IapManager's configuration and must not outlive that list. Null comes
// back, with an error line, both when there is no manager and when no item carries the name.
const SpecialIapItem* Offers::SpecialItem(const std::string& offerName) {
  if (IapManager* iap = IapManager::Instance())
    for (const auto& item : iap->GameConfig.SpecialIapItems)
      if (item.SpecialOfferName == offerName) return &item;
  pf::Log::Error("No special iap item named " + offerName + " set in game config.");
  return nullptr;
}

const SubscriptionItem* Offers::Subscription(const std::string& entryName) {
  if (IapManager* iap = IapManager::Instance())
    for (const auto& item : iap->GameConfig.subscriptionItems)
      if (item.entryName == entryName) return &item;
  pf::Log::Error("No subscription item with entryName : " + entryName);
  return nullptr;
}

// Nothing is returned when the manager, the store or the product is absent; currency is then left
// unwritten, so a caller must not read it without checking the result.
std::optional<double> Offers::StorePrice(const std::string& storeId, std::string* currency) {
  IapManager* iap = IapManager::Instance();
  pf::SimulatedStore* store = iap ? iap->Store() : nullptr;
  const pf::StoreProduct* product = store ? store->GetProduct(storeId) : nullptr;
  if (!product) return std::nullopt;
  if (currency) *currency = product->currency;
  return product->price;
}

void Offers::StartPurchase(const std::string& storeId) {
  // The PurchaseManager goes first because it also takes the current screen; the IapManager is the
  // fallback and gets the store id alone.
  if (auto* manager = PellmoraKit::PurchaseManager::Instance())
    manager->Purchase(storeId, CurrentScreen());
  else if (IapManager* iap = IapManager::Instance())
    iap->Purchase(storeId);
  else
    pf::Log::Error("no store manager to purchase " + storeId);
}

BaseScreen* Offers::CurrentScreen() { return BaseScreen::Current(); }

// The reverse of the two lookups above: from a store id to the offer's name. The flag tells the
// caller which kind of name it got, a special offer's or a subscription's entryName. An unknown id
// or an absent manager gives an empty name with the flag false.
std::string Offers::OfferOf(const std::string& storeId, bool& subscription) {
  subscription = false;
  IapManager* iap = IapManager::Instance();
  if (!iap) return "";
  for (const auto& item : iap->GameConfig.SpecialIapItems)
    if (item.StoreId == storeId) return item.SpecialOfferName;
  for (const auto& item : iap->GameConfig.subscriptionItems)
    if (item.StoreId == storeId) {
      subscription = true;
      return item.entryName;
    }
  return "";
}

// ---- Piggy bank ----

int Offers::PiggyLimit() const { return Values::IsReleaseVersion ? settings.piggyBankLevelNum : 3; }

int Offers::PiggyProgress() const {
  // Wins beyond the limit do not show: with a limit of 3, five wins count as 3.
  return std::min(Values::GetWinInPackage(Values::PIGGY_BANK_LEVEL_PROGRESS), PiggyLimit());
}

TimeManager::TimeSpan Offers::PiggyRemaining() const {
  TimeManager* clock = TimeManager::Instance();
  if (!clock) return TimeManager::TimeSpan{0};
  // Although this method is const, it changes the clock: the configured hours are handed over and
  // the piggy bank is initialised before the start date is read below.
  clock->piggyBankRemainHourNum = settings.piggyBankRemainHourNum;
  clock->InitializePiggyBank();
  const TimeManager::TimeSpan window{settings.piggyBankRemainHourNum * kMsPerHour};
  // A window that has passed gives zero, not a negative span: 48 hours with 50 elapsed would be -2
  // hours and becomes 0.
  return std::max(TimeManager::TimeSpan{0}, window - clock->GetTimeSpanWithPreviousEntry(Values::PIGGY_BANK_START_DATE_STR));
}

// The hours are not wrapped into days, so 100 hours read 100:00:00. A single millisecond left
// gives (1 + 999) / 1000 = 1 and reads 00:00:01.
std::string Offers::ClockText(TimeManager::TimeSpan span) {
  // Up to the whole second, so the clock reads 00:00:00 only once the time is over.
  const int64_t seconds = std::max<int64_t>(0, (span.count() + 999) / 1000);
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

// ---- Packs ----

bool Offers::BeginnerAvailable() const { return !Values::IsTriggered(Values::IS_BEGINNER_PACK_PURCHASED); }

// The price to strike out is the real one divided by 0.3, and from 20 up it is cut to a multiple
// of ten. 9.99 gives 33.3, then 33, then 30; 4.99 gives 16.6 and stays at 17.
std::string Offers::StruckThroughPrice(double localizedPrice, const std::string& isoCode) {
  long n = std::lrint(localizedPrice / 0.3);  // the default rounding sends a half to the even one
  if (n >= 20) n -= n % 10;
  return "<s> " + isoCode + " " + std::to_string(n) + "</s>";
}

// The item count grows by one every five maps through integer division: index 0 gives 1 / 5 + 2 =
// 2, index 4 gives 3 and index 9 gives 4. A negative index counts as 0.
std::vector<IapReward> Offers::AreaBundle(int mapIdx) {
  return {IapReward(EntityType::Coin, -1, kAreaPackCoins),
          IapReward(EntityType::Item, kAreaPackItemId, (std::max(mapIdx, 0) + 1) / 5 + 2)};
}

// Opens the area pack afresh for this map. The stored index later decides the bundle in
// PurchaseGrant, the new date restarts the countdown, and the flag opens the offer again even if
// an earlier purchase had cleared it.
void Offers::OnMapUnlocked(int mapIdx) {
  ShopSaves::AreaPackLevel().Set(mapIdx);
  if (TimeManager* clock = TimeManager::Instance()) clock->SetCurrentDateOnEntry(Values::AREA_PACK_START_DATE_STR);
  Values::SetTriggered(Values::IS_AREA_PACK_AVAILABLE, 1);
}

int Offers::AreaRemainMinutes() const {
  TimeManager* clock = TimeManager::Instance();
  // Without a clock the time counts as over, so AreaAvailable reports the pack as closed.
  if (!clock) return -1;
  return settings.areaPackMinutes - clock->GetMinuteDifferenceWithPreviousEntry(Values::AREA_PACK_START_DATE_STR);
}

bool Offers::AreaAvailable() const {
  // The flag alone is not enough, because it stays set when the time runs out; only a purchase
  // clears it in this code.
  return Values::IsTriggered(Values::IS_AREA_PACK_AVAILABLE) && AreaRemainMinutes() > 0;
}

std::string Offers::AreaTimeText(int remainingMinutes) {
  // 135 minutes read as 2 hours and 15 minutes; an overrun countdown shows zeros instead of
  // negative parts.
  const int minutes = std::max(remainingMinutes, 0);
  return std::to_string(minutes / 60) + " " + Translations::Translate("Hour", "Hour") + "\n" +
         std::to_string(minutes % 60) + " " + Translations::Translate("Minute", "Minute");
}

bool Offers::GoldenWeekAvailable() const { return !Values::IsTriggered(kGoldenWeekFlag); }

// ---- Subscriptions ----

bool Offers::ClaimSubscriptionReward(const std::string& entryName, const std::string& claimedKey, const IapReward& reward) {
  // The entryName serves as the saved flag of a running subscription. A claim needs that flag set
  // and the claimed flag clear, so a reward already marked as claimed is not given a second time.
  if (!Values::IsTriggered(entryName) || Values::IsTriggered(claimedKey)) return false;
  ItemManager* items = ItemManager::Instance();
  if (!items) {
    pf::Log::Error("no item manager to give " + claimedKey);
    return false;
  }
  EconomyChange claimed;
  claimed.prefSets = {{claimedKey, 1}};
  // The reward's own kind, id and name, with its claimed flag in the same change.
  return items->GetIapRewards({reward}, claimed);
}

// ---- Purchases ----

std::optional<IapReward> Offers::RepeatCompensation(const std::string& characterName) {
  const ItemManager* items = ItemManager::Instance();
  const auto* entry = items ? items->GetRepeatCharacterCompensation(characterName) : nullptr;
  // Without an entry for the character the caller adds no compensation, and the rest of the pack
  // is still granted.
  if (!entry) return std::nullopt;
  return IapReward(EntityType::Item, entry->compensationItemId, entry->compensationItemAmount);
}

// Only describes the grant: the rewards and, in alongside, the saved values that must change with
// them. No window or availability flag is tested here, so a purchase delivered late still gets its
// contents. Nothing is returned for a store id that matches no offer, or for a subscription
// without a month card in the settings.
std::optional<SpecialPurchase> Offers::PurchaseGrant(const std::string& storeId) {
  bool subscription = false;
  const std::string offer = OfferOf(storeId, subscription);
  SpecialPurchase purchase;
  EconomyChange& state = purchase.alongside;
  if (subscription) {
    const OfferSettings::MonthCard* card = settings.Card(offer);
    if (!card) {
      pf::Log::Error("no month card sells " + offer);
      return std::nullopt;
    }
    purchase.rewards = card->rewards;
    // The mark is reset with the purchase, so one left from an earlier card does not carry over
    // into the new one.
    state.prefSets = {{offer + "_daily_diamond_claimed", 0}};
    return purchase;
  }
  if (offer == kPiggyBank) {
    // A purchase delivered after its window ended is still the player's: always granted.
    purchase.rewards = {IapReward(EntityType::Gem, -1, settings.piggyBankDiamondAmount)};
    // The purchase also starts a new round: both win counters go back to 0 and the start date
    // below becomes the current time.
    state.prefSets = {{Values::PIGGY_BANK_LEVEL_PROGRESS + "Win", 0}, {Values::PIGGY_BANK_PREVIOUS_LEVEL_PROGRESS + "Win", 0}};
    TimeManager* clock = TimeManager::Instance();
    state.textSets = {{Values::PIGGY_BANK_START_DATE_STR + "_prev_date_time",
                       TimeManager::FormatDate(clock ? clock->GetCurrentTimeInstant() : pf::DateTime{})}};
  } else if (offer == kBeginnerPack) {
    purchase.rewards = settings.beginnerRewards;
    const std::string& character = settings.beginnerCharacter;
    // A character the player already has is replaced by its compensation. Otherwise the saved flag
    // is set, for example "HasFox" for a character "Fox". An empty name adds neither.
    if (!character.empty() && Values::HasCharacter(character)) {
      if (auto compensation = RepeatCompensation(character)) purchase.rewards.push_back(*compensation);
    } else if (!character.empty()) {
      state.prefSets.emplace_back("Has" + character, 1);
    }
    state.prefSets.emplace_back(Values::IS_BEGINNER_PACK_PURCHASED, 1);
  } else if (offer == kBoosterPack) {
    purchase.rewards = settings.boosterRewards;
    // The booster pack only counts its purchases and sets no flag that would close it, unlike the
    // beginner and golden week packs.
    state.prefAdds = {{Values::BOOSTER_PACK_PURCHASE_NUM, 1}};
  } else if (offer == kAreaPack) {
    // The bundle depends on the map index saved by OnMapUnlocked at the time of delivery, so index
    // 9 gives 4 items. Clearing the flag closes the offer until another map is unlocked.
    purchase.rewards = AreaBundle(ShopSaves::AreaPackLevel().Get());
    state.prefSets = {{Values::IS_AREA_PACK_AVAILABLE, 0}};
    state.prefAdds = {{Values::AREA_PACK_PURCHASE_NUM, 1}};
  } else if (offer == kGoldenWeekPack) {
    purchase.rewards = settings.goldenWeekRewards;
    // This flag is the one GoldenWeekAvailable tests, so a single purchase ends the offer.
    state.prefSets = {{kGoldenWeekFlag, 1}};
  } else {
    return std::nullopt;
  }
  return purchase;
}

// Adds nothing to the player's holdings. The store id is resolved again because the purchase
// record does not carry the offer's name.
void Offers::AfterGrant(const std::string& storeId, const SpecialPurchase& purchase, bool shownByPanel) {
  bool subscription = false;
  const std::string offer = OfferOf(storeId, subscription);
  // The card is null for special offers, whose event name then comes from BuyEvent.
  const OfferSettings::MonthCard* card = subscription ? settings.Card(offer) : nullptr;
  pf::Log::Warning("after purchase is completed");
  if (auto* firebase = FirebaseManager::Instance()) {
    const std::string event = card ? "iap_buy_" + card->monthCardName : BuyEvent(offer);
    if (!event.empty()) firebase->Log(event, true);
  }
  // The subscriber mark of the nickname follows at once.
  if (offer == Values::IS_MID_SUBSCRIPTION)
    if (auto* stat = OrvikStat::Instance()) stat->SendUserSetBasicInformation(Values::GetFullNickName(), 0, 25);
  // The steps above run for every purchase; only the display is left out when a panel has already
  // shown the rewards.
  if (shownByPanel) return;
  BaseScreen* screen = CurrentScreen();
  if (!screen) return;
  // The piggy bank announces its gems with a text alert and skips the reward display used by the
  // other offers.
  if (offer == kPiggyBank) {
    screen->ShowAlertString(DiamondAlertText(settings.piggyBankDiamondAmount));
    return;
  }
  // The callback runs later, when the screen may be gone, so it holds a reference it can test and
  // its own copy of the alert token. Special offers leave the token empty and show no alert
  // afterwards.
  pf::Ref<BaseScreen> screenRef(screen);
  std::string alert = card ? card->alertToken : "";
  RewardsRenderer::ShowRewards(screen, purchase.rewards, [screenRef, alert] {
    if (BaseScreen* s = screenRef.Get(); s && !alert.empty()) s->ShowAlertWithToken(alert);
  });
}
