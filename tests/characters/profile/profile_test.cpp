/*
 * Checks the profile page: the title catalogue, the card with nickname, avatar and frame, the
 * three title slots and the statistics. Tests put saved values in place first and then call Init,
 * since Init brings them to the display; a choice in a picker goes the other way, into the saved
 * values. The nickname tests add a service running in process behind a transport that can go
 * offline, and follow a new name from the input field to the service and only then into the saved
 * values.
 */
#include <gtest/gtest.h>

#include "characters/character_saves.h"
#include "characters/character_links.h"
#include "characters/profile/profile_registry.h"
#include "characters/profile/profile_views.h"
#include "economy/economy_links.h"
#include "economy/item_manager.h"
#include "foundation/localization.h"
#include "foundation/values.h"
#include "online/orvik_stat.h"
#include "online/resource_manager.h"
#include "platform/cloud/transport.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "support/cloud_test.h"
#include "support/temp_dir.h"
#include "ui/popups/alert_popup.h"
#include "ui/popups/selection_popup.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/base_screen.h"

using pf::PlayerPrefs;

namespace {

// Two categories (levels 1..4 each) and two single titles; four rank colours.
TitleSystem Catalogue() {
  std::string error;
  // Popper takes its thresholds from a base power and Walker from equal steps of 25, so both rules
  // are covered.
  auto system = TitleSystem::FromJson(pf::Json::parse(R"({
    "achievementCategories": [
      {"categoryName": "Popper", "categorySprite": "", "categoryPackageName": "destroyed_bubble_num", "basePowerForThreshold": 0},
      {"categoryName": "Walker", "categoryPackageName": "passed_level_num", "IsEqualSpacingThreshold": true, "equalSpacingBase": 25}],
    "achievementEntries": [{"achievementName": "IceBreaker", "level": 2}, {"achievementName": "Friend", "level": 3}],
    "personalTitles": [{"personalTitleSprite": "Frame/A", "titleRank": "Beginner"},
                       {"personalTitleSprite": "Frame/B", "titleRank": "Expert"},
                       {"personalTitleSprite": "Frame/C", "titleRank": "Legendary"}],
    "titleRankInfos": [{"rank": "Beginner", "color": "#FF0000"}, {"rank": "Intermediate", "color": "#00FF00"},
                       {"rank": "Expert", "color": "#0000FF"}, {"rank": "Legendary", "color": "#FFFF00"}]})"),
                                      error);
  EXPECT_TRUE(system) << error;
  return system ? *system : TitleSystem{};
}

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    Translations::SetCurrentLanguage("English");
    OrvikStat::SetTrimmedUid("P123456");
    ProfileRegistry::SetTitleSystem(Catalogue());
    CharacterLinks::Get().avatarPictures = [] {
      std::vector<pf::SpritePtr> pictures;
      for (const char* name : {"Fox", "Lion", "Panda", "Tiger"})
        pictures.push_back(pf::Sprite::FromShape(pf::SpriteShape::Circle, name));
      return pictures;
    };
    StandardPopups::RegisterTemplates();
    ProfileLook::RegisterTemplates();
    pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>()->InitPopupPrefabDict();
    pf::GameObject* canvasObject = pf::CreateUIObject("Canvas");
    auto* canvas = canvasObject->AddComponent<pf::Canvas>();
    canvas->referenceResolution = {1080, 1920};
    screen = canvasObject->AddComponent<BaseScreen>();
    screen->Canvas = canvas;
    ProfileLook::BuildProfile(canvasObject);
    // The panels exist only once BuildProfile has put them under the canvas.
    card = canvasObject->GetComponentInChildren<AvatarRenderer>();
    titles = canvasObject->GetComponentInChildren<TitlesPanel>();
  }
  // The uid is static and would otherwise stay set for the next test.
  void TearDown() override { OrvikStat::ClearTrimmedUid(); }
  SelectionPopup* Picker() const { return dynamic_cast<SelectionPopup*>(screen->GetCurrentPopup()); }
  template <class Cell>
  std::vector<Cell*> Cells(SelectionPopup* popup) const {
    // A selectable of another type leaves a null in its place, so positions here match the
    // picker's indices.
    std::vector<Cell*> cells;
    for (auto* s : popup->selectables) cells.push_back(dynamic_cast<Cell*>(s));
    return cells;
  }

  pf::HeadlessRunner runner;
  BaseScreen* screen = nullptr;
  AvatarRenderer* card = nullptr;
  TitlesPanel* titles = nullptr;
};

TEST(TitleSystemTest, CategoriesYieldFourLevelsEachThenTheSingleTitles) {
  TitleSystem system = Catalogue();
  std::vector<std::string> names;
  std::vector<int> thresholds;
  for (const auto& e : system.GetAchievementEntries()) names.push_back(e.achievementName), thresholds.push_back(e.threshold);
  EXPECT_EQ(names, (std::vector<std::string>{"Popper#1", "Popper#2", "Popper#3", "Popper#4", "Walker#1", "Walker#2",
                                             "Walker#3", "Walker#4", "IceBreaker", "Friend"}));
  // With a base power of 0 the levels run 1, 5, 10, 50, by turns five times and twice the one
  // before. Walker's are 25 times the level. The two single titles at the end belong to no
  // category and are left out.
  EXPECT_EQ(std::vector<int>(thresholds.begin(), thresholds.begin() + 8), (std::vector<int>{1, 5, 10, 50, 25, 50, 75, 100}));
  AchievementView::AchievementCategory b3;
  b3.basePowerForThreshold = 3;
  // A base power of 3 starts the same run three places later: past 1, 5 and 10 it begins at 50.
  EXPECT_EQ((std::vector<int>{b3.GetThresholdNum(1), b3.GetThresholdNum(2), b3.GetThresholdNum(3), b3.GetThresholdNum(4)}),
            (std::vector<int>{50, 100, 500, 1000}));

  ASSERT_NE(system.GetTitle("Popper#3", 0), nullptr);
  EXPECT_EQ(system.GetTitle("Popper#3", 0)->level, 3);
  EXPECT_EQ(system.GetTitle("Popper#3", 2), nullptr);
  EXPECT_EQ(system.GetTitle("Nobody", 0), nullptr);
  // Levels beyond the rank table take its first or last entry.
  EXPECT_EQ(system.GetTitleColor(-1), (pf::Color{1, 0, 0, 1}));
  EXPECT_EQ(system.GetTitleColor(10), (pf::Color{1, 1, 0, 1}));
  EXPECT_EQ(system.GetTitleRankInfo(2).rank, TitleSystem::TitleRank::Expert);

  struct Roman {
    int n;
    const char* text;
  };
  // 1994 splits into M, CM, XC and IV and so uses three subtractive pairs, while 0 has no numeral
  // at all.
  for (auto [n, text] : {Roman{0, ""}, Roman{4, "IV"}, Roman{14, "XIV"}, Roman{1994, "MCMXCIV"}})
    EXPECT_EQ(AchievementView::AchievementEntry::ToRoman(n), text);

  std::string error;
  // The name is what a title is looked up and claimed by, so it may occur only once.
  EXPECT_FALSE(TitleSystem::FromJson(
      pf::Json::parse(R"({"achievementEntries": [{"achievementName": "A"}, {"achievementName": "A"}]})"), error));
  EXPECT_NE(error.find("named twice"), std::string::npos) << error;
  EXPECT_FALSE(TitleSystem::FromJson(pf::Json::parse(R"({"titleRankInfos": [{"rank": "Beginner", "color": "red"}]})"), error));
}

TEST_F(ProfileTest, OwnedTitlesFollowTheirClaimFlagsInListOrder) {
  EXPECT_EQ(ProfileRegistry::GetOwnedTitleNum(), 0);
  // Set in a different order from the catalogue, and with one flag that belongs to no title: the
  // result follows the catalogue and leaves that flag out.
  for (const char* flag : {"Friend", "Popper#2", "Unknown"}) Values::SetTriggered(flag);
  auto owned = ProfileRegistry::GetOwnedTitles();
  ASSERT_EQ(owned.size(), 2u);
  EXPECT_EQ(owned[0]->achievementName, "Popper#2");
  EXPECT_EQ(owned[1]->achievementName, "Friend");
  EXPECT_EQ(ProfileRegistry::GetTitleRankStr(2), "Expert");
  EXPECT_EQ(ProfileRegistry::GetTitleRankStr(99), "Legendary");
  EXPECT_EQ(ProfileRegistry::GetTitleByTokenName("Walker#4")->level, 4);
}

TEST_F(ProfileTest, ANewPlayersCardShowsTheFoxTheirIdNoFrameAndEmptySlots) {
  card->Init();
  titles->Init();
  // Nothing is saved, so the card falls back to the Fox picture and, for the name, to the player's
  // id.
  EXPECT_EQ(card->avatarImage->sprite, ProfileRegistry::GetAvatarSpriteByName("Fox"));
  EXPECT_EQ(card->playerNickNameText->text, "P123456");
  EXPECT_FALSE(card->avatarFrameImage->gameObject()->activeSelf());
  EXPECT_FALSE(card->VIPindicatorObj->activeSelf());
  ASSERT_EQ(titles->titleRenderers.size(), 3u);
  for (auto& slot : titles->titleRenderers) EXPECT_FALSE(slot->frameRenderer->gameObject()->activeSelf());
}

TEST_F(ProfileTest, TheNicknameKeepsTenCharactersWithoutEitherSeparator) {
  struct Case {
    const char* typed;
    const char* kept;
  };
  // The text is cut to ten characters before the separators go: "ab_defghijklm" becomes
  // "ab_defghij" and then the nine letters "abdefghij". Length is counted in characters, not
  // bytes, so ten kana stay although UTF-8 needs 30 bytes for them.
  const Case cases[] = {{"ab_defghijklm", "abdefghij"}, {"Mina", "Mina"}, {"Mi@ka@4", "Mika4"}, {"a_b@c", "abc"},
                        {"ねこねこねこねこねこねこ", "ねこねこねこねこねこ"}, {"__", ""}, {"@_@", ""}};
  for (const auto& c : cases) EXPECT_EQ(Profile::ValidNickName(c.typed), c.kept) << c.typed;

  card->Init();
  card->StartEditNickName();
  EXPECT_TRUE(card->nickNameInputField->gameObject()->activeSelf());
  EXPECT_EQ(card->nickNameInputField->text(), "P123456");
  card->OnValidateName("ab_defghijklm");
  EXPECT_EQ(card->nickNameInputField->text(), "abdefghij");
  card->OnValidateName("Mi@ka");
  EXPECT_EQ(card->nickNameInputField->text(), "Mika");
}

// The card's nickname editor against the back-end in process, signed in as a new player; the
// transport can go offline.
class NicknameEditorTest : public ProfileTest {
 protected:
  void SetUp() override {
    ProfileTest::SetUp();
    // The base set up an id of its own. It has to go, or the wait below would end before the
    // sign-in has given a real one.
    OrvikStat::ClearTrimmedUid();
    // The recorder sits outside the faulty transport, which sits outside the embedded one. The
    // assignment inside the argument keeps hold of the middle layer, so that a test can switch its
    // fault on and off.
    transport = std::make_shared<RecordingTransport>(
        faulty = std::make_shared<pf::cloud::FaultyTransport>(pf::cloud::MakeEmbeddedTransport(dir.path.string())));
    PlayerPrefs::SetInt("__Country__", 1);
    stat = OrvikStat::Instance();
    // The transport has to be in place before Init, which starts the sign-in.
    stat->SetCloud(std::make_shared<pf::cloud::Cloud>(transport));
    stat->Init(7, false, false);
    ASSERT_TRUE(StepUntilReal(runner, [] { return !OrvikStat::TrimmedUid().empty(); }));
  }
  void TearDown() override {
    pf::DestroyImmediate(stat->gameObject());
    ProfileTest::TearDown();
  }
  // The nickname the service holds for the player.
  std::string Published() {
    // Stays empty until an answer comes, which tells no answer yet from an answer with an empty
    // name. An unexpected reply gives "?" and an error "failed", so neither passes for a nickname.
    std::optional<std::string> name;
    stat->SendBatchUserGetBasicInformation(
        {OrvikStat::TrimmedUid()},
        [&](const OrvikStat::BatchedUserBasicInfo* info) {
          name = info && info->result.size() == 1 ? info->result[0].nickname : "?";
        },
        [&](const std::string&) { name = "failed"; });
    EXPECT_TRUE(StepUntilReal(runner, [&] { return name.has_value(); }));
    return name.value_or("");
  }
  size_t Sends() { return transport->To("/user/set_basic_information").size(); }
  void Edit(const std::string& typed) {
    card->StartEditNickName();
    card->OnEndEdit(typed);
  }

  TempDir dir;
  std::shared_ptr<pf::cloud::FaultyTransport> faulty;
  std::shared_ptr<RecordingTransport> transport;
  OrvikStat* stat = nullptr;
};

TEST_F(NicknameEditorTest, ANewNicknameIsSavedOnlyOnceTheServiceHasIt) {
  PlayerPrefs::SetString(Values::NICK_NAME, "Mina");
  card->Init();
  const std::string before = Published();

  // Offline: the alert, the old name on the card and in the saved values, nothing published.
  faulty->SetFault(pf::cloud::FaultyTransport::Fault::Offline);
  Edit("Neko");
  EXPECT_TRUE(StepUntilReal(runner, [&] { return screen->GetCurrentPopup() != nullptr; }));
  auto* alert = screen->GetCurrentPopup()->gameObject()->GetComponent<AlertPopup>();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->textLabel->text, Translations::Translate("NetworkError", "NetworkError"));
  EXPECT_EQ(card->playerNickNameText->text, "Mina");
  EXPECT_EQ(PlayerPrefs::GetString(Values::NICK_NAME), "Mina");
  // A search for the prefix at position 0 only, so 0 means that the full name starts with it:
  // nickname, underscore, avatar.
  EXPECT_EQ(Values::GetFullNickName().rfind("Mina_Fox", 0), 0u);
  // Cleared away so that the later checks for no popup speak of the later edits alone.
  screen->CloseAllPopups(true);
  runner.Step(40);

  // Separators only, or nothing: the old name stays and nothing goes out.
  faulty->SetFault(pf::cloud::FaultyTransport::Fault::None);
  EXPECT_EQ(Published(), before);
  const size_t sent = Sends();
  for (const char* typed : {"", "_@_"}) {
    // Cleared for each input, so the second has to log the error itself.
    pf::Log::ClearCaptured();
    Edit(typed);
    EXPECT_EQ(card->playerNickNameText->text, "Mina") << typed;
    EXPECT_FALSE(card->nickNameInputField->gameObject()->activeSelf());
    EXPECT_EQ(PlayerPrefs::GetString(Values::NICK_NAME), "Mina");
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "newNickName is null or empty"));
  }
  runner.Step(10);
  EXPECT_EQ(Sends(), sent);
  EXPECT_EQ(screen->GetCurrentPopup(), nullptr);

  // Online: saved once the service has the full nickname with it.
  Edit("Ne@ko_");
  // The card shows the new name at once, while the saved value waits for the service to answer.
  EXPECT_EQ(card->playerNickNameText->text, "Neko");
  ASSERT_TRUE(StepUntilReal(runner, [] { return PlayerPrefs::GetString(Values::NICK_NAME) == "Neko"; }));
  EXPECT_EQ(Published(), Values::GetFullNickName());
  EXPECT_EQ(Published().rfind("Neko_Fox", 0), 0u);
  EXPECT_EQ(screen->GetCurrentPopup(), nullptr);
}

TEST_F(ProfileTest, ThePersonalTitleFramesTheAvatarWhenItsIndexHasOne) {
  EconomyLinks::Get().externalSprite = [](EntityType type, int id, const std::string&) {
    return type == EntityType::Title ? ProfileLook::PersonalTitleSprite(id) : nullptr;
  };
  pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
  struct Case {
    int index;
    bool framed;
  };
  // The catalogue has three personal titles, 0 to 2, so 3 is the first index past the end. The
  // frameless cases follow the framed ones, so a frame left over from before would show.
  for (auto [index, framed] : {Case{2, true}, Case{0, true}, Case{3, false}, Case{-1, false}}) {
    PlayerPrefs::SetInt(Values::PERSONAL_TITLE_NAME, index);
    card->Init();
    EXPECT_EQ(card->avatarFrameImage->gameObject()->activeSelf(), framed) << index;
    if (framed) {
      EXPECT_EQ(card->avatarFrameImage->sprite->name(), index == 2 ? "Frame/C" : "Frame/A");
    }
  }
}

TEST_F(ProfileTest, TheAvatarPickerOffersOwnedCharactersOnly) {
  CharacterSaves::Owned("Fox").Set(1);
  CharacterSaves::Owned("Panda").Set(1);
  PlayerPrefs::SetString(Values::AVATAR_NAME, "Tiger");  // saved, but not owned
  card->Init();
  card->AvatarPanelOnClicked();
  SelectionPopup* picker = Picker();
  ASSERT_NE(picker, nullptr);
  ASSERT_EQ(picker->selectables.size(), 2u);
  // The saved Tiger is not among the two offered, so no cell starts out selected.
  EXPECT_EQ(picker->currentSelectedIdx, -1);
  picker->Close();  // nothing chosen: nothing changes
  EXPECT_EQ(PlayerPrefs::GetString(Values::AVATAR_NAME), "Tiger");

  runner.Step(40);
  card->AvatarPanelOnClicked();
  picker = Picker();
  ASSERT_NE(picker, nullptr);
  // The cells are Fox and Panda, so 1 is Panda. The choice is saved on selection, before the
  // picker closes.
  picker->OnSelected(1);
  EXPECT_EQ(PlayerPrefs::GetString(Values::AVATAR_NAME), "Panda");
  EXPECT_EQ(card->avatarImage->sprite->name(), "Panda");
  picker->Close();
  // With no nickname saved the id takes its place, so the full name starts "P123456_Panda" and the
  // part is found at 7.
  EXPECT_EQ(Values::GetFullNickName().find("_Panda"), std::string("P123456").size());
}

TEST_F(ProfileTest, SlotsFillFromTheFirstAndThePickerKeepsATitleInOneSlot) {
  for (const char* flag : {"Popper#2", "Walker#1", "Friend"}) Values::SetTriggered(flag);
  // Saved under the second entry with the first left empty; the title still goes to the first
  // slot, because slots fill without gaps.
  PlayerPrefs::SetString(Values::GetTitleEntryName(1), "Walker#1");
  titles->Init();
  ASSERT_EQ(titles->titleRenderers.size(), 3u);
  TitleRenderer* first = titles->titleRenderers[0].Get();
  EXPECT_EQ(first->titleTokenName, "Walker#1");
  EXPECT_TRUE(first->frameRenderer->gameObject()->activeSelf());
  EXPECT_EQ(first->titleText->text, "Walker I");
  EXPECT_EQ(first->rankTitleText->text, "Beginner");
  EXPECT_EQ(first->frameRenderer->frameImg->color, (pf::Color{1, 0, 0, 1}));
  EXPECT_FALSE(titles->titleRenderers[1]->frameRenderer->gameObject()->activeSelf());

  // The first slot's picker: its own title starts selected, the held one cannot be picked.
  first->SetTitleButtonOnClick();
  SelectionPopup* picker = Picker();
  ASSERT_NE(picker, nullptr);
  auto cells = Cells<SelectableTitleIcon>(picker);
  ASSERT_EQ(cells.size(), 3u);  // Popper#2, Walker#1, Friend
  EXPECT_EQ(picker->currentSelectedIdx, 1);
  EXPECT_TRUE(cells[0]->IsSelectable());
  EXPECT_FALSE(cells[1]->IsSelectable());
  // Friend goes to the first entry, since that is the slot whose picker was open, and Walker#1
  // stays under the second.
  picker->OnSelected(2);
  picker->Close();
  EXPECT_EQ(PlayerPrefs::GetString(Values::GetTitleEntryName(0)), "Friend");
  EXPECT_EQ(PlayerPrefs::GetString(Values::GetTitleEntryName(1)), "Walker#1");

  // A second slot's picker marks the titles of the other slots.
  runner.Step(40);
  // Reads the saved titles again: Friend now fills the first slot and Walker#1 moves to the
  // second.
  titles->OnResume();
  ASSERT_EQ(titles->titleRenderers.size(), 3u);
  EXPECT_EQ(titles->titleRenderers[0]->titleTokenName, "Friend");
  titles->titleRenderers[2]->SetTitleButtonOnClick();
  picker = Picker();
  ASSERT_NE(picker, nullptr);
  cells = Cells<SelectableTitleIcon>(picker);
  // The third slot is empty, so nothing starts selected, and only Popper#2, held by no other slot,
  // can be picked.
  EXPECT_EQ(picker->currentSelectedIdx, -1);
  EXPECT_TRUE(cells[0]->IsSelectable());
  EXPECT_FALSE(cells[1]->IsSelectable());
  EXPECT_FALSE(cells[2]->IsSelectable());
}

TEST_F(ProfileTest, AnotherPlayersTitlesOnlyDisplay) {
  // The true makes the slots display only. Three slots are there for two names, and a name without
  // a title leaves its slot empty.
  titles->Init({"Popper#4", "NoSuchTitle"}, true);
  ASSERT_EQ(titles->titleRenderers.size(), 3u);
  EXPECT_TRUE(titles->titleRenderers[0]->frameRenderer->gameObject()->activeSelf());
  EXPECT_FALSE(titles->titleRenderers[1]->frameRenderer->gameObject()->activeSelf());
  titles->titleRenderers[0]->SetTitleButtonOnClick();
  EXPECT_EQ(Picker(), nullptr);
}

TEST_F(ProfileTest, TheStatisticsPageListsEveryCounterOnce) {
  PlayerPrefs::SetInt(Values::PASSED_LEVEL_NUM, 42);
  auto* page = screen->gameObject()->GetComponentInChildren<StatisticsPanel>();
  page->Init();
  // A second call must not add a second set of rows.
  page->Init();
  pf::Transform& rows = page->statInfoHolderT->transform();
  ASSERT_EQ(rows.childCount(), static_cast<int>(Values::gameStatisticsKeys.size()));
  for (int i = 0; i < rows.childCount(); ++i) {
    auto* row = rows.GetChild(i)->gameObject()->GetComponent<StatInfoRenderer>();
    const std::string& key = Values::gameStatisticsKeys[static_cast<size_t>(i)];
    EXPECT_EQ(row->entryTitleText->text, Translations::Translate(key, key));
    // Only one counter was set; the others have no saved value and read as 0.
    EXPECT_EQ(row->entryContentText->text, key == Values::PASSED_LEVEL_NUM ? "42" : "0");
  }
}

}  // namespace
