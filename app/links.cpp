#include "app/links.h"

#include "characters/roster/character_art.h"
#include "characters/roster/character_registry.h"
#include "economy/balance_config.h"
#include "economy/item_manager.h"
#include "economy/shop/offer_popups.h"
#include "economy/shop/offers.h"
#include "economy/time_limited.h"
#include "economy/ui/economy_ui.h"
#include "foundation/network_manager.h"
#include "game/board/game_configuration.h"
#include "platform/core/log.h"
#include "social/obtain_mail_popup.h"
#include "ui/popups/selection_popup.h"
#include "ui/screens/screen_services.h"
#include "ui/screens/transition_manager.h"

namespace app {

void ConnectGameConfiguration() {
  auto config = PellmoraKit::GameConfiguration::Load();
  if (!config) {
    pf::Log::Warning("the balances keep their built-in starting values");
    return;
  }
  BalanceConfig& balances = BalanceConfig::Current();
  balances.InitialCoins = config->InitialCoins;
  balances.MaxLives = config->MaxLives;
  balances.TimeToNextLife = config->TimeToNextLife;
  balances.LivesRefillCost = config->LivesRefillCost;
}

void ConnectNetworkGate() { ScreenServices::IsInternetReachable = NetworkManager::IsInternetReachable; }

void ConnectShopPopups() {
  NumberSelectionPopup::ItemLookup = [](int itemId) {
    NumberSelectionPopup::ItemTexts texts;
    if (ItemManager* items = ItemManager::Instance())
      if (const Item* item = items->GetItemById(itemId)) texts = {item->title, item->description};
    return texts;
  };
}

}  // namespace app

namespace app {

void ConnectEconomy() {
  EconomyUi::RegisterTemplates();
  ObtainMailPopup::RegisterTemplate();
  EconomyUi::Connect();
  TimeLimitButton::timeLimitLookup = [](const std::string& key) -> std::optional<int> {
    static const auto config = PellmoraKit::GameConfiguration::Load();
    if (!config) return std::nullopt;
    for (const auto& entry : config->timedEntries)
      if (entry.entryName == key) return config->GetTimeLimitInMinutes(key);
    return std::nullopt;
  };
}

}  // namespace app

namespace app {

void ConnectOffers() {
  OfferPopups::RegisterTemplates();
  OfferSettings& settings = Offers::Instance().settings;
  if (auto config = PellmoraKit::GameConfiguration::Load()) {
    settings.piggyBankLevelNum = config->piggyBankLevelNum;
    settings.piggyBankRemainHourNum = config->piggyBankRemainHourNum;
    settings.areaPackMinutes = config->GetTimeLimitInMinutes(Offers::kAreaPack);
  }
  Offers::Instance().LoadSettings();
}

void ConnectOfferProducts(IapManager& iap) {
  if (auto config = PellmoraKit::GameConfiguration::Load()) {
    iap.GameConfig.SpecialIapItems = OfferPopups::SpecialItemsFromJson(config->SpecialIapItems);
    iap.GameConfig.subscriptionItems.clear();
    for (const auto& item : config->subscriptionItems)
      iap.GameConfig.subscriptionItems.push_back({item.StoreId, item.usdPrice, item.purchaseSucceedAlertToken, item.entryName});
  }
  Offers::Instance().Connect(iap);
}

void ConnectCharacters() {
  SceneTransitionController::ReleasedCharacterPictures = [] {
    std::vector<pf::SpritePtr> pictures;
    for (const auto& data : CharacterRegistry::Instance().GetReleasedCharacterDatas())
      pictures.push_back(CharacterArt::Animal(data->characterSprite));
    return pictures;
  };
}

}  // namespace app
