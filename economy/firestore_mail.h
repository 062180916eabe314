#pragma once
// A mail in the player's cloud mailbox ("mails" under the user document): localized texts by
// language name, optional rewards, the sender's date and the read and claimed flags.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "economy/iap_reward.h"
#include "online/firestore_manager.h"
#include "platform/core/json.h"

struct FirestoreReward {
  // Largest amount a mail reward may carry; a stored amount outside 1..this converts to nothing.
  static constexpr int kAmountCap = 100000;

  std::string rewardType;  // an EntityType name, e.g. "Gem"
  int id = -1;
  int amount = 0;

  FirestoreReward() = default;
  FirestoreReward(std::string type, int rewardId, int rewardAmount)
      : rewardType(std::move(type)), id(rewardId), amount(rewardAmount) {}

  // The universal reward record; nothing (with an error line) for an unknown kind or an amount
  // outside 1..kAmountCap. Coin, Gem and Heart carry no id.
  std::optional<IapPack::IapReward> ToPellmoraReward() const;
};

struct FirestoreMail {
  using Texts = std::map<std::string, std::optional<std::string>>;
  std::optional<Texts> Title, ShortDescription, Description;
  std::optional<std::vector<FirestoreReward>> Rewards;
  Orvik::Timestamp Date;
  std::optional<std::string> Params;
  bool IsRead = false;
  bool IsClaimed = false;

  bool HasReward() const { return Rewards && !Rewards->empty(); }
  // The text of the current language; "" when absent.
  static std::string GetLocalizedString(const std::optional<Texts>& localizationDict);

  pf::Json ToFields() const;
  // Fields absent from the document keep the parameterless values.
  static FirestoreMail FromFields(const pf::Json& fields);
  // The rewards of every unclaimed mail, converted and merged by kind and id; each sum is clamped
  // to kAmountCap.
  static std::vector<IapPack::IapReward> MergeUnclaimedRewards(const std::vector<FirestoreMail>& mails);
};
