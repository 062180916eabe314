#pragma once
// The real-money offers: the piggy bank, the beginner, booster, area and golden-week packs and the
// two month cards. Offers owns their store products: what each purchase gives and the offer's own
// saved state (bought flags, counters, the piggy bank's new window) are committed by the purchase
// pipeline together with its marker, whether or not a popup of the offer is open; the popups only
// show. It also holds each offer's rules on the game clock: windows, timers and availability.
#include <optional>
#include <string>
#include <vector>

#include "economy/iap_manager.h"
#include "economy/iap_reward.h"
#include "foundation/time_manager.h"
#include "platform/core/json.h"

class BaseScreen;

// Bundles and amounts of the offers ("Configuration/Offers"), and the game configuration's values
// that the program copies in (wins needed, window hours, the area pack's minutes).
struct OfferSettings {
  struct MonthCard {
    std::string entryName;      // the subscription's flag key
    std::string monthCardName;  // analytics name
    std::string alertToken;     // thank-you alert
    std::vector<IapPack::IapReward> rewards;
  };
  int piggyBankLevelNum = 10;
  int piggyBankRemainHourNum = 24;
  int piggyBankDiamondAmount = 0;
  int areaPackMinutes = 2880;
  std::vector<IapPack::IapReward> beginnerRewards;
  // Given by the beginner pack; when it is owned already, its repeat-character compensation
  // (ItemManager::GetRepeatCharacterCompensation) comes instead.
  std::string beginnerCharacter;
  std::vector<IapPack::IapReward> boosterRewards;
  std::vector<IapPack::IapReward> goldenWeekRewards;
  std::vector<MonthCard> monthCards;
  IapPack::IapReward smallDailyReward, smallPeriodReward, midPeriodReward;

  const MonthCard* Card(const std::string& entryName) const;
  // Reads the bundles over this record's values; false (error set) for a record it cannot use.
  bool ReadJson(const pf::Json& json, std::string& error);

 private:
  bool ReadFields(const pf::Json& json, std::string& error);
};

class Offers : public ISpecialProductOwner {
 public:
  // SpecialOfferName of the offers' special products.
  static constexpr const char* kPiggyBank = "PiggyBank";
  static constexpr const char* kBeginnerPack = "BeginnerPack";
  static constexpr const char* kBoosterPack = "BoosterPack";
  static constexpr const char* kAreaPack = "AreaPack";
  static constexpr const char* kGoldenWeekPack = "GoldenWeekPack";
  static constexpr const char* kGoldenWeekFlag = "golden_week_pack_2021";
  static constexpr const char* kSettingsKey = "Configuration/Offers";
  static constexpr int kAreaPackCoins = 7000;
  static constexpr int kAreaPackItemId = 2;

  static Offers& Instance();
  OfferSettings settings;

  // Reads "Configuration/Offers" over the settings; a missing or broken asset is logged and the
  // settings are kept.
  void LoadSettings();
  // Becomes the owner of the manager's special and subscription products.
  void Connect(IapManager& iap);

  // ---- Products ----
  // The special entry of an offer; null (with the error "No special iap item named <name> set in
  // game config.") when the configuration has none.
  static const SpecialIapItem* SpecialItem(const std::string& offerName);
  static const SubscriptionItem* Subscription(const std::string& entryName);
  // The store's price of a product; nothing when the store does not list it.
  static std::optional<double> StorePrice(const std::string& storeId, std::string* currency = nullptr);
  // Starts the purchase of a product through the purchase manager (the store directly without
  // one).
  static void StartPurchase(const std::string& storeId);
  // The translation of "PurchaseDiamondAlert" with the amount.
  static std::string DiamondAlertText(int amount);
  // The screen the offers show on when no popup of theirs is open.
  static BaseScreen* CurrentScreen();

  // ---- Piggy bank ----
  // Wins needed: the configured number, 3 while the release flag is clear.
  int PiggyLimit() const;
  int PiggyProgress() const;  // wins in the window, at most the limit
  bool PiggyPurchasable() const { return PiggyProgress() == PiggyLimit(); }
  // What is left of the window, after the window check (a window over or never started starts now).
  TimeManager::TimeSpan PiggyRemaining() const;
  // "HH:MM:SS" with whole hours (more than 99 stay whole), up to the whole second, never below zero.
  static std::string ClockText(TimeManager::TimeSpan span);

  // ---- Packs ----
  bool BeginnerAvailable() const;
  // "<s> USD 7</s>": the price / 0.3 to the nearest whole (a half to the even one), 20 and over
  // rounded down to a multiple of 10.
  static std::string StruckThroughPrice(double localizedPrice, const std::string& isoCode);
  // Coins and cakes that grow with the map unlocked.
  static std::vector<IapPack::IapReward> AreaBundle(int mapIdx);
  // The item a pack gives instead of a character the player owns already; none without an entry
  // for its rarity.
  static std::optional<IapPack::IapReward> RepeatCompensation(const std::string& characterName);
  // A map was unlocked: its area pack is offered from now.
  void OnMapUnlocked(int mapIdx);
  // Minutes left of the area pack; negative once over.
  int AreaRemainMinutes() const;
  bool AreaAvailable() const;
  // "<h> Hour\n<m> Minute" with the translated units.
  static std::string AreaTimeText(int remainingMinutes);
  bool GoldenWeekAvailable() const;

  // ---- Subscriptions ----
  // The period or daily reward of a subscription, with its claimed flag set in the same change;
  // false (nothing given) when already claimed or the subscription is not running.
  bool ClaimSubscriptionReward(const std::string& entryName, const std::string& claimedKey,
                               const IapPack::IapReward& reward);

  // ---- ISpecialProductOwner ----
  std::optional<SpecialPurchase> PurchaseGrant(const std::string& storeId) override;
  void AfterGrant(const std::string& storeId, const SpecialPurchase& purchase, bool shownByPanel) override;

 private:
  // The offer name of a special product, or the subscription entry name; empty when neither.
  static std::string OfferOf(const std::string& storeId, bool& subscription);
};
