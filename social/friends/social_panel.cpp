/*
 * Runs the social tab: user documents come in, and friend cards, request rows and gift rows come
 * out. SocialPanel listens while it is shown, passes each document through Legalize and hands it
 * to the pending list and the friend panel. Both compare uid lists with their last document and
 * rebuild only on a change, asking for nicknames first and, for friends, their documents too. A
 * render counter drops late replies, and callbacks hold pf::Ref handles because a panel or row may
 * be gone by then. Init with its callback belongs before OnResume, since rows copy that callback
 * when made.
 */
#include "social/friends/social_panel.h"

#include <algorithm>
#include <map>

#include "economy/item_manager.h"
#include "economy/ui/reward_views.h"
#include "foundation/localization.h"
#include "foundation/sound.h"
#include "foundation/values.h"
#include "online/firebase_manager.h"
#include "online/orvik_stat.h"
#include "online/resource_manager.h"
#include "platform/core/crash_keys.h"
#include "platform/core/log.h"
#include "platform/ui/layout.h"
#include "platform/ui/text.h"
#include "social/friends/basic_player_info_renderer.h"
#include "social/friends/find_friends.h"
#include "social/friends/friend_gifts.h"
#include "social/friends/friend_rules.h"
#include "social/friends/player_profile_popup.h"
#include "social/share/invite_friend_popup.h"
#include "ui/popups/confirmation_popup.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/tabs.h"

namespace {

std::string Tr(const std::string& token) { return Translations::Translate(token, token); }

void Show(pf::GameObject* object, bool show) {
  if (object) object->SetActive(show);
}

void LogCounted(const std::string& eventName) {
  if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->Log(eventName, true);
}

BaseScreen* Screen() { return BaseScreen::Current(); }

void ShowAlert(const std::string& text) {
  if (BaseScreen* screen = Screen()) screen->ShowAlertString(text);
}

// Opens the profile without a source, so a request sent from there logs an empty source and no
// per-source event. The strings are captured by value, so the popup doesn't depend on the row or
// card that asked for it.
void OpenProfile(const std::string& uid, const std::string& fullNickname) {
  if (BaseScreen* screen = Screen())
    screen->OpenPopup<PlayerProfilePopup>(PlayerProfilePopup::kKey, [uid, fullNickname](PlayerProfilePopup* popup) {
      popup->Init(uid, fullNickname, std::nullopt);
    });
}

// A full nickname also carries the worn titles; alerts and the accept request need just the name
// part.
std::string NameOf(const std::string& fullNickname) { return Values::ParseNickName(fullNickname).nickname; }

// One nickname request; reply gets the map (none for an unreadable reply), failed the error.
void AskNicknames(const std::vector<std::string>& ids,
                  std::function<void(const std::optional<std::map<std::string, std::string>>&)> reply,
                  std::function<void(const std::string&)> failed = {}) {
  // Without an OrvikStat neither reply nor failed is called, so a caller can't count on being
  // answered.
  OrvikStat* stat = OrvikStat::Instance();
  if (!stat) return;
  stat->SendBatchUserGetBasicInformation(
      ids,
      [reply](const OrvikStat::BatchedUserBasicInfo* info) {
        if (!info) return reply(std::nullopt);
        reply(FriendRules::NicknamesById(*info));
      },
      [failed](const std::string& error) {
        pf::Log::Warning("get batch info failed : " + error);
        // Both callers below leave failed unset, so for them a failed request ends at the warning.
        if (failed) failed(error);
      });
}

// The comparison is by position as well as content: {a, b} against {b, a} counts as a change and
// leads to a rebuild.
bool SameIds(const Orvik::FirestoreUserData::Ids& a, const Orvik::FirestoreUserData::Ids& b) { return a == b; }

}  // namespace

// ---- Request row ----

void PendingFriendRequestRenderer::Init(const std::string& uid, const std::string& fullName, std::function<void()> callback) {
  friendUid = uid;
  fullNickName = fullName;
  finishPendingItemCallback = std::move(callback);
  if (BasicPlayerInfoRenderer* card = basicPlayerInfoRenderer.Get()) card->Init(fullNickName);
}

void PendingFriendRequestRenderer::ShowPlayerProfile() { OpenProfile(friendUid, fullNickName); }

// Runs the finish callback right after handing over the request, without waiting for an outcome.
// The row doesn't remove itself; it goes when a document with changed lists makes
// SocialPendingListPanel rebuild its rows.
void PendingFriendRequestRenderer::Accept() {
  if (ResourceManager* resources = ResourceManager::Instance()) resources->AcceptFriendRequest(friendUid, NameOf(fullNickName));
  if (finishPendingItemCallback) finishPendingItemCallback();
}

void PendingFriendRequestRenderer::Reject() {
  if (ResourceManager* resources = ResourceManager::Instance()) resources->DeclineFriendRequest(friendUid);
  if (finishPendingItemCallback) finishPendingItemCallback();
}

// ---- Gift row ----

void PendingGiftRenderer::Init(const std::string& uid, const std::string& name, std::function<void()> callback) {
  // nickName receives the full nickname string, titles included. The card needs it in that form,
  // and Accept cuts it down with NameOf for the alert.
  friendUid = uid;
  nickName = name;
  finishPendingItemCallback = std::move(callback);
  if (BasicPlayerInfoRenderer* card = basicPlayerInfoRenderer.Get()) card->Init(nickName);
  if (pf::Text* text = pendingGiftDescriptionText.Get())
    text->text = Translations::Replace(Tr("PendingGiftDescription"), {{"$prop", std::to_string(Values::friendGiftCoinAmount)}});
}

// Claims the gift of this one friend. isClaiming blocks further presses until the claim answers,
// so one row has at most one claim under way.
void PendingGiftRenderer::Accept() {
  if (isClaiming) return;
  isClaiming = true;
  pf::Ref<PendingGiftRenderer> self(this);
  // The answer may come after a newer document has destroyed this row, so everything the alert and
  // the callback need is copied here; only isClaiming is reached through the row.
  const std::string uid = friendUid, full = nickName;
  std::function<void()> callback = finishPendingItemCallback;
  FriendGifts::Claim(std::vector<std::string>{uid}, [self, uid, full, callback](const std::vector<std::string>& paid) {
    // Cleared before the result is looked at, so that an unpaid claim can be tried again from the
    // same row.
    if (PendingGiftRenderer* row = self.Get()) row->isClaiming = false;
    // Nothing paid means no finish callback either, so the tab's pending count keeps including
    // this gift.
    if (paid.empty()) return;
    if (callback) callback();
    PellmoraKit::SoundPlayer::PlaySoundFx("Coin");
    std::string name = NameOf(full);
    // The alert needs some name to show: uid "u7" with an empty nickname gives "guestu7".
    if (name.empty()) {
      pf::Log::Error("nick name is null or empty!!!");
      name = "guest" + uid;
    }
    ShowAlert(Translations::Replace(Tr("GetGiftFromFriend"),
                                    {{"$prop", std::to_string(Values::friendGiftCoinAmount)}, {"$name", name}}));
  });
}

// ---- Pending list ----

void SocialPendingListPanel::RemoveRows() {
  // Goes from the last child to the first, because destroying a child shifts the indices of those
  // after it. DestroyImmediate takes the old rows out of the holder before new ones are added.
  if (pf::GameObject* holder = socialPendingItemsHolderT.Get())
    for (int i = holder->transform().childCount() - 1; i >= 0; --i)
      pf::DestroyImmediate(holder->transform().GetChild(i)->gameObject());
}

// Rebuilds the rows when the request or gift uids differ from the last document. The old rows go
// at once and the new ones appear when the nicknames arrive, so the list is empty in between.
void SocialPendingListPanel::RenderUserData(const Orvik::FirestoreUserData& userData, std::function<void()> callback) {
  // Stored before the comparison below, so that a new callback is taken over even when the lists
  // are the same. Rows already built keep the copy they were given.
  finishPendingItemCallback = std::move(callback);
  if (currentUserData && SameIds(currentUserData->PendingFriendUids, userData.PendingFriendUids) &&
      SameIds(currentUserData->GiftSentUids, userData.GiftSentUids)) {
    pf::Log::Warning("No change in social pending list, abort!");
    return;
  }
  currentUserData = userData;
  // Numbers this render so that its reply can be recognised. If document 2 arrives while the names
  // for document 1 are still on their way, renders is 2 and the reply carrying 1 is dropped.
  const int render = ++renders;
  if (IRewardIndicator* badge = rewardIndicator.Get()) badge->Init(userData.GetPendingEventCount());
  RemoveRows();
  std::vector<std::string> ids = userData.PendingFriendUids;
  // One request covers the names for both kinds of row. With two requests and one gift it asks for
  // three uids, and a friend in both lists is asked for twice but gets one row of each kind.
  ids.insert(ids.end(), userData.GiftSentUids.begin(), userData.GiftSentUids.end());
  if (ids.empty()) return;
  pf::Ref<SocialPendingListPanel> self(this);
  AskNicknames(ids, [self, render, userData](const std::optional<std::map<std::string, std::string>>& names) {
    SocialPendingListPanel* panel = self.Get();
    if (!panel || render != panel->renders) return;  // a later document is shown
    if (!names) {
      pf::Log::Error("null batched user basic info");
      return;
    }
    pf::GameObject* holder = panel->socialPendingItemsHolderT.Get();
    if (!holder) return;
    // Makes one row and passes it with the full nickname to init. A uid without a nickname is
    // logged and skipped, so one missing name doesn't hold back the other rows.
    auto make = [&](const std::string& id, const pf::TemplateBuilder& prefab, auto init) {
      auto it = names->find(id);
      if (it == names->end()) {
        pf::Log::Error("uid " + id + " has not corresponding nickname");
        return;
      }
      if (!prefab) return;
      if (pf::GameObject* row = prefab(holder)) init(row, it->second);
    };
    for (const std::string& id : userData.PendingFriendUids)
      make(id, panel->pendingFriendRequestPrefab, [&](pf::GameObject* row, const std::string& full) {
        // Reads the callback from the panel now, not from the time of the request, so rows get the
        // one stored last.
        if (auto* r = row->GetComponent<PendingFriendRequestRenderer>()) r->Init(id, full, panel->finishPendingItemCallback);
      });
    for (const std::string& id : userData.GiftSentUids)
      make(id, panel->pendingGiftPrefab, [&](pf::GameObject* row, const std::string& full) {
        if (auto* r = row->GetComponent<PendingGiftRenderer>()) r->Init(id, full, panel->finishPendingItemCallback);
      });
  });
}

// ---- Friend card ----

void FriendInfoRenderer::Init(const std::string& full, const Orvik::FirestoreUserData& friendUserData, const std::string& uid,
                              bool gift, bool sent) {
  friendUid = uid;
  userData = friendUserData;
  fullNickname = full;
  if (BasicPlayerInfoRenderer* card = basicPlayerInfoRenderer.Get()) card->Init(fullNickname);
  SetGiftStates(gift, sent);
}

// Sets both flags outright, so it can turn a mark off as well as on. The two Check methods below
// change a single flag in one direction.
void FriendInfoRenderer::SetGiftStates(bool gift, bool sent) {
  hasGift = gift;
  isSent = sent;
  ShowGiftStates();
}

void FriendInfoRenderer::ShowGiftStates() {
  Show(giftSentMaskObj.Get(), isSent);
  Show(getGiftButtonObj.Get(), hasGift);
}

void FriendInfoRenderer::RenderOnlineStatus(const Orvik::Timestamp& now) {
  if (pf::Text* text = lastOnlineTimeText.Get()) text->text = FriendRules::OnlineStatusText(userData.LastOnlineTime, now);
}

// Marks the gift as sent and returns true just for the call that changed the flag. The single
// button and SendAllButtonOnClick both go through here, so a card marked by one isn't sent again
// by the other.
bool FriendInfoRenderer::CheckSendGift() {
  if (isSent) return false;
  isSent = true;
  ShowGiftStates();
  return true;
}

// The counterpart for receiving: it hides the button at once and returns true only if a gift was
// there. GetGiftButtonOnClick uses the result as its guard, while ClaimAllButtonOnClick calls it
// just to update cards that were paid.
bool FriendInfoRenderer::CheckGetGift() {
  if (!hasGift) return false;
  hasGift = false;
  ShowGiftStates();
  return true;
}

void FriendInfoRenderer::UserProfileButtonOnClicked() { OpenProfile(friendUid, fullNickname); }

void FriendInfoRenderer::SendGiftButtonOnClick() {
  if (!CheckSendGift()) return;
  LogCounted("SendGift");
  PellmoraKit::SoundPlayer::PlaySoundFx("Coin");
  if (ResourceManager* resources = ResourceManager::Instance()) resources->SendGift(friendUid);
}

void FriendInfoRenderer::GetGiftButtonOnClick() {
  if (!CheckGetGift()) return;
  PellmoraKit::SoundPlayer::PlaySoundFx("Coin");
  pf::Ref<FriendInfoRenderer> self(this);
  FriendGifts::Claim(std::vector<std::string>{friendUid}, [self](const std::vector<std::string>& paid) {
    if (paid.empty()) {
      // The button was hidden before the claim was answered. The list's handler sets the gift
      // states again from its latest document, which brings the button back if this uid is still
      // in GiftSentUids.
      if (FriendInfoRenderer* card = self.Get(); card && card->onClaimNotPaid) card->onClaimNotPaid();
      return;
    }
    ItemManager* items = ItemManager::Instance();
    if (items) ShowAlert(items->GetEntityAlertString(EntityType::Coin, Values::friendGiftCoinAmount, -1, ""));
  });
}

void FriendInfoRenderer::RemoveFriendButtonOnClick() {
  BaseScreen* screen = Screen();
  if (!screen) return;
  // Copied because the card may be rebuilt or destroyed while the confirmation is open.
  const std::string uid = friendUid, name = NameOf(fullNickname);
  screen->OpenPopup<ConfirmationPopup>("Popups/RemoveFriendPopup", [uid, name](ConfirmationPopup* popup) {
    pf::Ref<ConfirmationPopup> ref(popup);
    popup->SetInfo("", Translations::Replace(Tr("RemoveFriendAlertDescription"), {{"$name", name}}), [ref, uid, name] {
      ResourceManager* resources = ResourceManager::Instance();
      const bool started = resources && resources->RemoveFriend(uid);
      if (ConfirmationPopup* p = ref.Get()) p->Close();
      // When no removal was started the popup just closes, with neither event nor alert.
      if (!started) return;
      LogCounted("RemoveFriend");
      ShowAlert(Translations::Replace(Tr("RemoveFriendSuccess"), {{"$name", name}}));
    });
  });
}

// Opens or closes this card's extra panel and makes the card the last child. Since every opened
// card ends up last, only the last child can have an open panel left over: opening A and then B
// finds A there and closes it.
void FriendInfoRenderer::MoreActionButtonOnClicked() {
  pf::GameObject* holder = gameObject()->Parent();
  if (holder) {
    // With the layout running, becoming the last child would move the card to the end of the
    // column. It stays off until SortInfo or a rebuild of the list turns it on again.
    if (auto* layout = holder->GetComponent<pf::VerticalLayoutGroup>()) layout->SetEnabled(false);
    const int count = holder->transform().childCount();
    if (count > 0)
      if (auto* last = holder->transform().GetChild(count - 1)->gameObject()->GetComponent<FriendInfoRenderer>(); last && last != this)
        last->ResetExtendedPanel();
  }
  if (pf::GameObject* panel = extendedPanelObj.Get()) panel->SetActive(!panel->activeSelf());
  gameObject()->transform().SetAsLastSibling();
}

void FriendInfoRenderer::ResetExtendedPanel() { Show(extendedPanelObj.Get(), false); }

// ---- Friend list ----

void FriendListRenderer::Start() {
  if (Orvik::UI::TabSystem* tabs = tabSytem.Get()) {
    pf::Ref<FriendListRenderer> self(this);
    tabs->onTabIndexChanged.Add([self](int index) {
      if (FriendListRenderer* list = self.Get()) list->SetSortOption(index);
    });
  }
}

// A clock that has been set replaces the real time, which makes the sent-today check and the
// online text repeatable.
Orvik::Timestamp FriendListRenderer::Now() const { return clock ? clock() : Orvik::Timestamp::Now(); }

void FriendListRenderer::RemoveCards() {
  if (pf::GameObject* holder = friendInfosHolderT.Get())
    for (int i = holder->transform().childCount() - 1; i >= 0; --i)
      pf::DestroyImmediate(holder->transform().GetChild(i)->gameObject());
  friendInfoRenderers.clear();
}

// Loads the cards in two steps, nicknames and then the friends' documents, and swaps them in only
// when both are there. Until then the old cards stay visible. With no friends it clears the list
// without asking anything.
void FriendListRenderer::RenderUserData(const Orvik::FirestoreUserData& userData) {
  latestUserData = userData;
  // Also raised for an empty friend list, so a reply still under way can't bring removed cards
  // back.
  const int render = ++renders;
  // The count shown is capped, so a list longer than FRIEND_LIMIT reads as the limit on both sides
  // of the slash.
  if (pf::Text* text = friendNumberIndicatorText.Get())
    text->text = Tr("FriendNumber") + " : " +
                 std::to_string(std::min<size_t>(userData.FriendUids.size(), Values::FRIEND_LIMIT)) + " / " +
                 std::to_string(Values::FRIEND_LIMIT);
  if (userData.FriendUids.empty()) {
    RemoveCards();
    return;
  }
  pf::Ref<FriendListRenderer> self(this);
  AskNicknames(userData.FriendUids, [self, render, userData](const std::optional<std::map<std::string, std::string>>& names) {
    FriendListRenderer* list = self.Get();
    if (!list || render != list->renders) return;
    if (!names) {
      pf::CrashKeys::SetCustomKey("Render user data with null batchedUserBasicInfo", "true");
      if (BaseScreen* screen = Screen()) screen->OpenNetworkErrorAlert();
      return;
    }
    ResourceManager* resources = ResourceManager::Instance();
    if (!resources) return;
    resources->GetFriendsUserData(userData, [self, render, names](const Orvik::PlayerDocs& docs) {
      FriendListRenderer* l = self.Get();
      // Checked a second time because a newer document can arrive during this request as well.
      // RefreshGiftStates doesn't raise the counter, so a change in gifts alone leaves this load
      // valid.
      if (!l || render != l->renders) return;
      l->RemoveCards();
      // An opened extra panel may have switched the layout off, and the new cards need it to be
      // placed.
      if (pf::GameObject* holder = l->friendInfosHolderT.Get())
        if (auto* layout = holder->GetComponent<pf::VerticalLayoutGroup>()) layout->SetEnabled(true);
      for (const auto& [id, doc] : docs) {
        auto it = names->find(id);
        // A friend whose nickname didn't come back gets no card; the others are still shown.
        if (it == names->end()) continue;
        if (FriendInfoRenderer* card = l->InstantiateFriendInfo(id, it->second, doc)) l->friendInfoRenderers.emplace_back(card);
      }
      l->SortInfo();
    });
  });
}

// Makes one card and works out its gift states from the player's own document, not from the
// friend's. Returns null if that document, the holder or the prefab's component is missing, and
// the caller then leaves the friend out.
FriendInfoRenderer* FriendListRenderer::InstantiateFriendInfo(const std::string& uid, const std::string& fullNickname,
                                                              const Orvik::FirestoreUserData& friendData) {
  if (!latestUserData) {
    pf::Log::Error("no own user data for the card of " + uid);
    return nullptr;
  }
  pf::GameObject* holder = friendInfosHolderT.Get();
  if (!holder || !friendInfoPrefab) return nullptr;
  pf::GameObject* made = friendInfoPrefab(holder);
  auto* card = made ? made->GetComponent<FriendInfoRenderer>() : nullptr;
  if (!card) return nullptr;
  // Read from latestUserData, which RefreshGiftStates may have replaced since the load began, so
  // the card starts with the newest gift states.
  const auto& gifts = latestUserData->GiftSentUids;
  const bool hasGift = std::find(gifts.begin(), gifts.end(), uid) != gifts.end();
  auto sent = latestUserData->SendGiftTimeDict.find(uid);
  // An entry in the dictionary isn't enough; its time must also count as today against Now(), so
  // an older gift leaves the card free to send.
  const bool isSent = sent != latestUserData->SendGiftTimeDict.end() && FriendRules::IsSentToday(sent->second, Now());
  card->Init(fullNickname, friendData, uid, hasGift, isSent);
  card->RenderOnlineStatus(Now());
  pf::Ref<FriendListRenderer> self(this);
  card->onClaimNotPaid = [self] {
    if (FriendListRenderer* list = self.Get(); list && list->latestUserData) list->RefreshGiftStates(*list->latestUserData);
  };
  return card;
}

// Brings the existing cards up to date without any request, used when the friends are the same and
// after a claim that paid nothing. The gift button follows the document alone, while the sent mark
// is only added here and not taken away.
void FriendListRenderer::RefreshGiftStates(const Orvik::FirestoreUserData& userData) {
  latestUserData = userData;
  const Orvik::Timestamp now = Now();
  for (auto& ref : friendInfoRenderers) {
    FriendInfoRenderer* card = ref.Get();
    if (!card) continue;
    const auto& gifts = userData.GiftSentUids;
    const bool hasGift = std::find(gifts.begin(), gifts.end(), card->friendUid) != gifts.end();
    auto sent = userData.SendGiftTimeDict.find(card->friendUid);
    // A gift marked on the card and not yet in the document stays marked.
    const bool isSent =
        card->isSent || (sent != userData.SendGiftTimeDict.end() && FriendRules::IsSentToday(sent->second, now));
    card->SetGiftStates(hasGift, isSent);
  }
}

void FriendListRenderer::SetSortOption(int index) {
  pf::Log::Info("set sort option : " + std::to_string(index));
  // An index outside the options leaves the current order alone. The tab index is cast straight to
  // SortOption, so the tabs must stand in the order of the enum.
  if (index < 0 || index >= kSortOptionCount) return;
  sortOption = static_cast<SortOption>(index);
  SortInfo();
}

// Puts the card objects in the chosen order and ends any opened state, since moving cards needs
// the layout on and the extra panel closed.
void FriendListRenderer::SortInfo() {
  pf::GameObject* holder = friendInfosHolderT.Get();
  if (!holder || holder->transform().childCount() == 0) return;
  // MoreActionButtonOnClicked makes the opened card the last child, so this must run before the
  // indices change below.
  if (auto* last = holder->transform().GetChild(holder->transform().childCount() - 1)->gameObject()->GetComponent<FriendInfoRenderer>())
    last->ResetExtendedPanel();
  if (auto* layout = holder->GetComponent<pf::VerticalLayoutGroup>()) layout->SetEnabled(true);
  // The comparators and the loop at the end use the refs without checking them, so refs to
  // destroyed cards have to go first.
  std::erase_if(friendInfoRenderers, [](const pf::Ref<FriendInfoRenderer>& r) { return !r; });
  // Latest online first; a friend with no time counts as a default Timestamp. The stable sort
  // keeps friends with equal times in their previous order.
  if (sortOption == SortOption::OnlineTime)
    std::stable_sort(friendInfoRenderers.begin(), friendInfoRenderers.end(), [](const auto& a, const auto& b) {
      return a->userData.LastOnlineTime.value_or(Orvik::Timestamp{}) > b->userData.LastOnlineTime.value_or(Orvik::Timestamp{});
    });
  else
    std::stable_sort(friendInfoRenderers.begin(), friendInfoRenderers.end(),
                     [](const auto& a, const auto& b) { return a->friendUid < b->friendUid; });
  // Ascending order matters: placing card i leaves cards 0 to i-1 where they are.
  for (size_t i = 0; i < friendInfoRenderers.size(); ++i)
    friendInfoRenderers[i]->gameObject()->transform().SetSiblingIndex(static_cast<int>(i));
}

// ---- Friend panel ----

void FriendPanel::RenderUserData(const Orvik::FirestoreUserData& userData) {
  // With the same friends in the same order, the cards are kept and only their gift states change,
  // which saves the nickname and document requests. The first document has nothing to compare with
  // and takes the full path.
  if (currentUserData && SameIds(currentUserData->FriendUids, userData.FriendUids)) {
    pf::Log::Warning("No change in friend panel, abort!");
    // The same friends: the cards take the gift states of the newer document.
    currentUserData = userData;
    if (FriendListRenderer* list = friendListRenderer.Get()) list->RefreshGiftStates(userData);
    return;
  }
  currentUserData = userData;
  if (FriendListRenderer* list = friendListRenderer.Get()) list->RenderUserData(userData);
  RefreshSearchButtonText();
}

void FriendPanel::RefreshSearchButtonText() {
  if (pf::Text* text = searchButtonText.Get()) text->text = Tr(isInSearchMode ? "FriendsButton" : "SearchButton");
}

void FriendPanel::SearchButtonOnClick() {
  isInSearchMode = !isInSearchMode;
  Show(friendListObj.Get(), !isInSearchMode);
  if (SearchFriendPanel* search = searchFriendPanel.Get()) {
    search->gameObject()->SetActive(isInSearchMode);
    // The search view is given the document only on entering search mode, and null if none has
    // arrived yet.
    if (isInSearchMode) search->Init(currentUserData ? &*currentUserData : nullptr);
  }
  RefreshSearchButtonText();
}

void FriendPanel::AddFriendButtonOnClick() {
  BaseScreen* screen = Screen();
  if (!screen) return;
  // Copied into the lambda, so later documents don't affect the popup. The pointer passed to Init
  // refers to that copy and is valid only as long as the lambda exists.
  std::optional<Orvik::FirestoreUserData> doc = currentUserData;
  screen->OpenPopup<AddFriendPopup>(AddFriendPopup::kKey, [doc](AddFriendPopup* popup) { popup->Init(doc ? &*doc : nullptr); });
}

void FriendPanel::InviteFriend() {
  BaseScreen* screen = Screen();
  if (!screen) return;
  std::optional<Orvik::FirestoreUserData> doc = currentUserData;
  screen->OpenPopup<InviteFriendPopup>(InviteFriendPopup::kKey,
                                       [doc](InviteFriendPopup* popup) { popup->Init(doc ? &*doc : nullptr); });
}

void FriendPanel::DirectShareLink() { InviteFriendPopup::DirectShareLink(); }

// Collects the friends whose cards weren't marked yet and marks them on the way. With A and C
// unsent and B sent, the batch is {A, C}; a second press finds none and ends before the request,
// the sound and the event.
void FriendPanel::SendAllButtonOnClick() {
  std::vector<std::string> ids;
  if (FriendListRenderer* list = friendListRenderer.Get())
    for (auto& ref : list->friendInfoRenderers)
      if (FriendInfoRenderer* card = ref.Get(); card && card->CheckSendGift()) ids.push_back(card->friendUid);
  pf::Log::Info("send " + std::to_string(ids.size()) + " gifts");
  if (ids.empty()) return;
  if (ResourceManager* resources = ResourceManager::Instance()) resources->SendGiftBatch(ids);
  PellmoraKit::SoundPlayer::PlaySoundFx("Coin");
  LogCounted("SendGiftsAll");
}

void FriendPanel::ClaimAllButtonOnClick() {
  pf::Ref<FriendPanel> self(this);
  FriendGifts::Claim(std::nullopt, [self](const std::vector<std::string>& paid) {
    FriendPanel* panel = self.Get();
    // The cards are updated only if the panel still exists, but the result popup below doesn't
    // depend on it.
    if (panel)
      if (FriendListRenderer* list = panel->friendListRenderer.Get())
        for (auto& ref : list->friendInfoRenderers)
          if (FriendInfoRenderer* card = ref.Get(); card && std::find(paid.begin(), paid.end(), card->friendUid) != paid.end())
            card->CheckGetGift();
    const int n = static_cast<int>(paid.size());
    pf::Log::Info("get " + std::to_string(n) + " gifts");
    const std::string text =
        Translations::Replace(Tr("ItemObtainAlert"), {{"$num", std::to_string(n)}, {"$item", Tr("FriendGift")}});
    // The coins are shown as one sum: three paid gifts give a single reward of 3 *
    // friendGiftCoinAmount.
    const std::vector<IapPack::IapReward> shown{IapPack::IapReward(EntityType::Coin, -1, n * Values::friendGiftCoinAmount)};
    if (BaseScreen* screen = Screen())
      screen->OpenPopup<IRewardListPopup>("Popups/ObtainMailPopup", [text, shown](IRewardListPopup* popup) { popup->Init(text, shown); });
  });
}

// ---- Social panel ----

void SocialPanel::Start() { Show(debugButton.Get(), !Values::IsReleaseVersion); }

void SocialPanel::OnDestroy() { userDataListener.reset(); }

// Fetches the document once to get the pending count for the tab and the host. It draws no rows;
// it keeps the document in prevUserData, from which PreRenderData can draw them.
void SocialPanel::Init() {
  if (IsInitialized) return;
  IsInitialized = true;
  ResourceManager* resources = ResourceManager::Instance();
  if (!resources) return;
  pf::Ref<SocialPanel> self(this);
  resources->GetCurrentUserInfo([self](const Orvik::FirestoreUserData& raw) {
    SocialPanel* panel = self.Get();
    if (!panel) return;
    Orvik::FirestoreUserData doc = FriendRules::Legalize(raw, ResourceManager::Uid());
    panel->prevUserData = doc;
    const int n = doc.GetPendingEventCount();
    if (InfoTabButtonController* tab = panel->infoTab.Get()) tab->Init(n);
    if (panel->onPendingCountReceived) panel->onPendingCountReceived(n);
  });
}

// Wraps the host's callback so that each finished row also lowers the tab's count by one. The
// count itself is reported through onPendingCountReceived, as the return value is always 0.
int SocialPanel::Init(std::function<void()> getRewardCallback, bool /*isCountingReward*/) {
  Init();
  pf::Ref<SocialPanel> self(this);
  finishPendingItemCallback = [self, getRewardCallback] {
    if (getRewardCallback) getRewardCallback();
    if (SocialPanel* panel = self.Get())
      if (InfoTabButtonController* tab = panel->infoTab.Get()) tab->DecreaseCount();
  };
  return 0;
}

void SocialPanel::OnResume() {
  Panel::OnResume();
  // Drops the old registration before asking for a new one, so resuming twice without hiding
  // doesn't leave two held.
  userDataListener.reset();
  ResourceManager* resources = ResourceManager::Instance();
  if (!resources) return;
  pf::Ref<SocialPanel> self(this);
  auto registration = resources->AddUserDataListener([self](const Orvik::FirestoreUserData& doc) {
    if (SocialPanel* panel = self.Get()) panel->OnUserDataReceived(&doc);
  });
  if (registration) userDataListener = std::move(*registration);
}

void SocialPanel::OnHide() {
  userDataListener.reset();
  Panel::OnHide();
}

// Draws the last known document without waiting for the listener, and does nothing if there is
// none. The copy keeps the pointer from referring to prevUserData, which OnUserDataReceived
// overwrites.
void SocialPanel::PreRenderData() {
  if (prevUserData) {
    Orvik::FirestoreUserData doc = *prevUserData;
    OnUserDataReceived(&doc);
  }
}

void SocialPanel::ResetUserData() {
  if (SocialPendingListPanel* pending = socialPendingListPanel.Get()) pending->ResetUserData();
  if (FriendPanel* friends = friendPanel.Get()) friends->ResetUserData();
}

void SocialPanel::SwitchUserIconOnClicked() {
  if (BaseScreen* screen = Screen()) screen->OpenPopup(kDebugSwitchUserPopup);
}

// The common entry for documents from the listener and from PreRenderData. Both child panels get
// the same legalized copy, so they work from one state, and it is kept for the next PreRenderData.
void SocialPanel::OnUserDataReceived(const Orvik::FirestoreUserData* userData) {
  if (!userData) {
    pf::Log::Error("null current user data");
    return;
  }
  Orvik::FirestoreUserData doc = FriendRules::Legalize(*userData, ResourceManager::Uid());
  if (SocialPendingListPanel* pending = socialPendingListPanel.Get()) pending->RenderUserData(doc, finishPendingItemCallback);
  if (FriendPanel* friends = friendPanel.Get()) friends->RenderUserData(doc);
  prevUserData = doc;
}

// ---- Own card ----

void SelfRenderInfoComponent::Start() {
  // Looks on its own object, so it has to sit beside the card it starts. Init without a nickname
  // is the form used for the player's own card.
  if (auto* card = GetComponent<BasicPlayerInfoRenderer>()) card->Init();
}
