/*
 * Converts mails to and from the typed field values of a cloud document, and turns their stored
 * rewards into the economy's own reward records. Reading is lenient about shape: a field of the
 * wrong kind is mostly treated as absent, and a reward's kind and amount are taken as stored. They
 * are judged only in the conversion, which the merge runs on each reward of an unclaimed mail.
 * Nothing here grants a reward or sets a flag.
 */
#include "economy/firestore_mail.h"

#include <algorithm>

#include "foundation/localization.h"
#include "platform/cloud/documents.h"
#include "platform/core/log.h"

namespace V = pf::cloud::Value;
using pf::Json;

std::optional<IapPack::IapReward> FirestoreReward::ToPellmoraReward() const {
  auto type = EntityTypeFromName(rewardType);
  if (!type) {
    pf::Log::Error("Cannot parse reward type " + rewardType);
    return std::nullopt;
  }
  if (amount < 1 || amount > kAmountCap) {
    pf::Log::Error("mail reward " + rewardType + " has an amount out of range: " + std::to_string(amount));
    return std::nullopt;
  }
  // The kinds up to Heart lose whatever id was stored, so Gem with id 5 and Gem with id 7 both
  // become id -1 and merge into one entry. Reordering EntityType would break this comparison.
  int keptId = static_cast<int>(*type) > static_cast<int>(EntityType::Heart) ? id : -1;
  return IapPack::IapReward(*type, keptId, amount);
}

std::string FirestoreMail::GetLocalizedString(const std::optional<Texts>& localizationDict) {
  if (!localizationDict) return "";
  auto it = localizationDict->find(Translations::CurrentLanguage());
  // A language can be present with a null text, so the value is tested before it is dereferenced.
  if (it == localizationDict->end() || !it->second) return "";
  return *it->second;
}

namespace {
Json TextsValue(const FirestoreMail::Texts& texts) {
  Json m = Json::object();
  // A language without a text is written as an explicit null, which keeps its key through a write
  // and a read.
  for (auto& [lang, text] : texts) m[lang] = text ? V::String(*text) : V::Null();
  return V::Map(m);
}
std::optional<FirestoreMail::Texts> ReadTexts(const Json& fields, const char* name) {
  auto it = fields.find(name);
  if (it == fields.end() || !it->is_object() || !it->contains("map") || !(*it)["map"].is_object()) return std::nullopt;
  FirestoreMail::Texts out;
  for (auto& [lang, v] : (*it)["map"].items()) {
    if (v.is_object() && v.contains("string") && v["string"].is_string())
      out[lang] = v["string"].get<std::string>();
    else
      out[lang] = std::nullopt;
  }
  return out;
}
bool ReadBool(const Json& fields, const char* name) {
  auto it = fields.find(name);
  return it != fields.end() && it->is_object() && it->value("boolean", false);
}
long long ReadInt(const Json& map, const char* name, long long fallback) {
  auto it = map.find(name);
  if (it == map.end() || !it->is_object() || !it->contains("integer") || !(*it)["integer"].is_number_integer()) return fallback;
  return (*it)["integer"].get<long long>();
}
}  // namespace

Json FirestoreMail::ToFields() const {
  // The optional fields are left out when unset; the date and both flags are written every time.
  Json f = Json::object();
  if (Title) f["Title"] = TextsValue(*Title);
  if (ShortDescription) f["ShortDescription"] = TextsValue(*ShortDescription);
  if (Description) f["Description"] = TextsValue(*Description);
  if (Rewards) {
    std::vector<Json> list;
    for (auto& r : *Rewards)
      list.push_back(V::Map({{"rewardType", V::String(r.rewardType)}, {"id", V::Integer(r.id)}, {"amount", V::Integer(r.amount)}}));
    f["Rewards"] = V::Array(list);
  }
  f["Date"] = V::Timestamp(Date.seconds, Date.nanos);
  if (Params) f["Params"] = V::String(*Params);
  f["IsRead"] = V::Boolean(IsRead);
  f["IsClaimed"] = V::Boolean(IsClaimed);
  return f;
}

FirestoreMail FirestoreMail::FromFields(const Json& fields) {
  FirestoreMail mail;
  if (!fields.is_object()) return mail;
  mail.Title = ReadTexts(fields, "Title");
  mail.ShortDescription = ReadTexts(fields, "ShortDescription");
  mail.Description = ReadTexts(fields, "Description");
  if (auto it = fields.find("Rewards"); it != fields.end() && it->is_object() && it->contains("array") && (*it)["array"].is_array()) {
    // Set before the loop, so a stored empty array reads back as an empty list and not as an
    // absent one.
    mail.Rewards.emplace();
    for (auto& e : (*it)["array"]) {
      // A malformed element is skipped and the rest of the list is still read.
      if (!e.is_object() || !e.contains("map") || !e["map"].is_object()) continue;
      const Json& m = e["map"];
      FirestoreReward r;
      if (auto t = m.find("rewardType"); t != m.end() && t->is_object() && t->contains("string") && (*t)["string"].is_string())
        r.rewardType = (*t)["string"];
      // Clamped before narrowing, because a plain cast could wrap: an amount of 4294967297 would
      // become 1 and pass the range check. Clamped, it stays far above kAmountCap and the
      // conversion refuses it.
      r.id = static_cast<int>(std::clamp<long long>(ReadInt(m, "id", -1), INT32_MIN, INT32_MAX));
      r.amount = static_cast<int>(std::clamp<long long>(ReadInt(m, "amount", 0), INT32_MIN, INT32_MAX));
      mail.Rewards->push_back(r);
    }
  }
  if (auto it = fields.find("Date"); it != fields.end() && it->is_object() && it->contains("timestamp") && (*it)["timestamp"].is_object())
    mail.Date = {(*it)["timestamp"].value("seconds", 0LL), static_cast<int>((*it)["timestamp"].value("nanos", 0LL))};
  if (auto it = fields.find("Params"); it != fields.end() && it->is_object() && it->contains("string") && (*it)["string"].is_string())
    mail.Params = (*it)["string"].get<std::string>();
  mail.IsRead = ReadBool(fields, "IsRead");
  mail.IsClaimed = ReadBool(fields, "IsClaimed");
  return mail;
}

std::vector<IapPack::IapReward> FirestoreMail::MergeUnclaimedRewards(const std::vector<FirestoreMail>& mails) {
  std::vector<IapPack::IapReward> merged;
  for (auto& mail : mails) {
    if (mail.IsClaimed || !mail.HasReward()) continue;
    for (auto& stored : *mail.Rewards) {
      auto reward = stored.ToPellmoraReward();
      // One bad reward drops out alone; the mail's others still count.
      if (!reward) continue;
      auto same = std::find_if(merged.begin(), merged.end(), [&](const IapPack::IapReward& r) {
        return r.entityType == reward->entityType && r.id == reward->id;
      });
      if (same == merged.end()) {
        merged.push_back(*reward);
      } else {
        // The excess over the cap is lost: 60000 and 70000 of one kind and id give 100000.
        same->amount = static_cast<int>(std::min<long long>(static_cast<long long>(same->amount) + reward->amount, FirestoreReward::kAmountCap));
      }
    }
  }
  return merged;
}
