/*
 * Tests text lookup by language in two forms: token tables read through Translations, and the
 * country table held by a Localization component. The fixture swaps in a new preference store,
 * sets the locale variables and reloads the tables before each test, because these are shared by
 * the whole process. Some tests read the shipped JSON files, others write their own tables with
 * UseTables or fill the component directly. The label tests need a HeadlessRunner: labels start on
 * a Step and hear of a country change on a later one, while a language change in Translations
 * reaches a running TranslatedText at once.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cctype>
#include <map>
#include <set>

#include "foundation/foundation_saves.h"
#include "foundation/localization.h"
#include "foundation/localization_labels.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/render/sprite.h"
#include "platform/ui/ui.h"

namespace fs = std::filesystem;

namespace {

// Scans from each '$' over letters, digits and underscores and keeps the names found, with their
// '$'. The result is a set, so two texts compare equal when they use the same names in another
// order or a different number of times.
std::set<std::string> Placeholders(const std::string& text) {
  std::set<std::string> found;
  // The cast matters because isalnum is undefined for negative values, and the bytes of Japanese
  // or Chinese UTF-8 text are negative where char is signed.
  auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '$') continue;
    size_t end = i + 1;
    while (end < text.size() && isWord(text[end])) ++end;
    // In "Deals $prop damage" i is 6 and end stops at 11, which gives the five characters "$prop".
    // A '$' with no word after it leaves end at i + 1 and adds nothing.
    if (end > i + 1) found.insert(text.substr(i, end - i));
  }
  return found;
}

class LocalizationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    // By the usual locale rules these variables come before LANG, so one left over from the
    // machine running the tests would hide the value set below.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) unsetenv(name);
    setenv("LANG", "en_US.UTF-8", 1);
    Translations::Reload();
  }
  // The asset root is moved off the temporary folder and the tables are reloaded before the folder
  // is deleted, so the next test does not start from this test's tables.
  void TearDown() override {
    pf::Resources::SetAssetRoot("");
    Translations::Reload();
    if (!dir.empty()) fs::remove_all(dir);
  }
  // A throw-away asset folder with the given tables.
  void UseTables(const std::map<std::string, pf::Json>& tables) {
    // The process id keeps test programs that run at the same time out of each other's folders.
    dir = (fs::temp_directory_path() / ("loc_test_" + std::to_string(::getpid()))).string();
    fs::create_directories(fs::path(dir) / "Localization");
    // Each ofstream is a temporary that is flushed and closed at the end of its statement, so the
    // files are complete before Reload.
    for (auto& [language, json] : tables) std::ofstream(fs::path(dir) / "Localization" / (language + ".json")) << json.dump();
    pf::Resources::SetAssetRoot(dir);
    Translations::Reload();
  }
  // Set by UseTables. While it is empty, TearDown has no folder to remove.
  std::string dir;
};

// English is the reference: its tokens are checked against a fixed list, then each translation is
// checked against English.
TEST_F(LocalizationTest, ShippedTablesCoverTheSameTokensWithTheSamePlaceholders) {
  auto english = pf::Resources::LoadJson("Localization/English");
  ASSERT_TRUE(english && english->is_object());
  for (const char* token :
       {"NetworkError", "OK", "Loading", "NoUidError", "DownloadAlertStr", "CoinNotEnough", "DiamondNotEnough",
        "LivesNotEnough", "Day", "Hour", "Minute", "Second", "Level", "Difficult", "DifficultMode", "FirstPassReward",
        "Bonus", "LoseRewardAlert", "LoseHeartWarning", "RestartGameDescription", "QuitGameDescription",
        "OutOfBubblesDescriptionPrefix", "OutOfBubblesDescriptionSuffix", "FreeAddBubbleButtonStr",
        "ChallengeLevelStatusPrefix", "ChallengeLevelStatusSuffix", "EventLevelChainResetAlert",
        "EventLevelChainResetShortAlert", "FinishAllChallengeDescription", "CannotChangeGameOptionAlert",
        "RemainedLevelBubbleNumber", "BubbleNumberOnScreen", "SuperAim", "RainbowBubbleDescription",
        "HorizontalBomb", "CircleBombDescription", "Sticky", "Void", "HorizontalBoosterBomb", "Fish", "Random3"})
    EXPECT_TRUE(english->contains(token)) << token;
  for (int i = 1; i <= 7; ++i) EXPECT_TRUE(english->contains("TransitionTip" + std::to_string(i)));

  for (const char* language : {"Japanese", "Chinese"}) {
    SCOPED_TRACE(language);
    auto table = pf::Resources::LoadJson(std::string("Localization/") + language);
    ASSERT_TRUE(table && table->is_object());
    for (auto& [token, text] : english->items()) {
      ASSERT_TRUE(table->contains(token)) << token;
      const auto& translated = (*table)[token];
      ASSERT_TRUE(translated.is_string() && !translated.get<std::string>().empty()) << token;
      // Compares the names as sets, since a translation may need its placeholders in another
      // order.
      EXPECT_EQ(Placeholders(translated.get<std::string>()), Placeholders(text.get<std::string>())) << token;
    }
    // The loop has found each English token in this table, so equal sizes mean that the
    // translation has no extra tokens either.
    EXPECT_EQ(table->size(), english->size());
  }
}

// A token written twice in one table silently keeps only its last text.
TEST_F(LocalizationTest, ShippedTablesDefineEachTokenOnce) {
  for (const char* language : {"English", "Japanese", "Chinese"}) {
    SCOPED_TRACE(language);
    // Reads the file itself and not the loaded table, because a repeated key has already been
    // merged away once the object is built.
    std::ifstream in(std::string(PELLMORA_ASSET_DIR) + "/Localization/" + language + ".json");
    ASSERT_TRUE(in.good());
    std::map<std::string, int> count;
    // The parser calls back for each key it meets, before duplicates are merged. Keys of the
    // outermost object come at depth 1, so keys of nested objects are not counted. Returning true
    // keeps the parsed value. A token written twice counts 2 here although the finished table
    // holds it once.
    const nlohmann::json table = nlohmann::json::parse(in, [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
      if (depth == 1 && event == nlohmann::json::parse_event_t::key) ++count[parsed.get<std::string>()];
      return true;
    });
    EXPECT_TRUE(table.is_object());
    for (const auto& [token, n] : count) EXPECT_EQ(n, 1) << token;
  }
}

// The order under test is the current language's table, then English, then the caller's second
// argument, and an empty text if the caller gave none.
TEST_F(LocalizationTest, LookupFallsBackToTheDefaultLanguageThenToTheCallersText) {
  // "Broken" holds a number in Japanese and has no English entry, so its lookup has to go through
  // both tables and end at the caller's text.
  UseTables({{"English", {{"Hello", "Hello"}, {"OnlyEnglish", "Only in English"}}},
             {"Japanese", {{"Hello", "こんにちは"}, {"Broken", 3}}}});
  ASSERT_TRUE(Translations::SetCurrentLanguage("Japanese"));
  EXPECT_EQ(Translations::Translate("Hello"), "こんにちは");
  EXPECT_EQ(Translations::Translate("OnlyEnglish"), "Only in English");
  EXPECT_EQ(Translations::Translate("Missing"), "");
  EXPECT_EQ(Translations::Translate("Missing", "Missing"), "Missing");
  EXPECT_EQ(Translations::Translate("Missing", "an item's own description"), "an item's own description");
  EXPECT_EQ(Translations::Translate("Broken", "Broken"), "Broken");  // not a text: ignored
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "no translation for the token Missing"));
  ASSERT_TRUE(Translations::SetCurrentLanguage("Chinese"));  // no table at all
  // The switch succeeded without a Chinese table, so the lookup goes straight on to English.
  EXPECT_EQ(Translations::Translate("Hello"), "Hello");
}

TEST_F(LocalizationTest, CurrentLanguageIsPickedFromTheSystemOnceThenSaved) {
  setenv("LANG", "ja_JP.UTF-8", 1);
  EXPECT_EQ(Translations::CurrentLanguage(), "Japanese");
  // The first read of the language also stores it, which is why the changed LANG below has no
  // effect.
  EXPECT_EQ(LanguageSaves::CurrentLanguage().Get(), "Japanese");
  setenv("LANG", "zh_CN.UTF-8", 1);
  EXPECT_EQ(Translations::CurrentLanguage(), "Japanese");  // saved choice wins

  int changes = 0;
  auto id = Translations::LanguageChanged().Add([&] { ++changes; });
  EXPECT_TRUE(Translations::SetCurrentLanguage("English"));
  // An unknown language is refused: the call returns false, no change is announced, and the saved
  // language stays English, as the two checks below show.
  EXPECT_FALSE(Translations::SetCurrentLanguage("Klingon"));
  Translations::LanguageChanged().Remove(id);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(LanguageSaves::CurrentLanguage().Get(), "English");

  // A fresh store with a damaged value starts from the system language again.
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  LanguageSaves::CurrentLanguage().Set("Elvish");
  // LANG is still zh_CN from the step above, so the unusable saved value gives way to Chinese.
  EXPECT_EQ(Translations::CurrentLanguage(), "Chinese");
}

TEST_F(LocalizationTest, PlaceholdersAreReplacedByWholeWord) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // "$character" is the beginning of "$characterName" and comes first in the list. Plain substring
  // replacement in this order would turn "$characterName" into "FoxName". The value of "$name"
  // looks like a placeholder itself, to show that inserted text is left as it is.
  const std::vector<std::pair<std::string, std::string>> values = {
      {"$prop", "5"}, {"$character", "Fox"}, {"$characterName", "Lilfox"}, {"$name", "$prop"}};
  const Case cases[] = {
      {"Deals $prop damage", "Deals 5 damage"},
      {"$prop + $prop", "5 + 5"},
      {"$characterName meets $character", "Lilfox meets Fox"},
      {"Hi $name!", "Hi $prop!"},  // replaced text is not scanned again
      {"$unknown stays", "$unknown stays"},
      {"costs $ 5", "costs $ 5"},
      {"ends with $", "ends with $"},
      {"$propeller", "$propeller"},
  };
  for (const auto& c : cases) EXPECT_EQ(Translations::Replace(c.text, values), c.expected) << c.text;
}

// Counts its notices, so a test can tell a scheduled call from a delivered one and see how many
// arrived.
struct Label : pf::Component, ILocalizationObserver {
  int changes = 0;
  void ChangeLanguage() override { ++changes; }
};

TEST_F(LocalizationTest, CountryTableLooksUpAndTellsItsLabels) {
  pf::HeadlessRunner runner;
  auto* table = pf::GameObject::Create("Localization")->AddComponent<Localization>();
  // Two entries share the id "Title", one for each country. The entry with a numeric id and the
  // bare string are dropped without failing the rest, which leaves two.
  table->datas = Localization::ParseDatas(pf::Json::parse(R"([
      {"id": "Title", "data": [{"countryId": "US", "value": "Bubbles"}]},
      {"id": "Title", "data": [{"countryId": "JP", "value": "バブル"}]},
      {"id": 5},
      "junk"])"));
  ASSERT_EQ(table->datas.size(), 2u);
  table->language = "JP";
  // The first "Title" entry knows US and not JP, so the search must go on to later entries with
  // the same id.
  EXPECT_EQ(table->GetString("Title"), "バブル");
  table->language = "FR";
  EXPECT_EQ(table->GetString("Title"), "");
  EXPECT_EQ(table->GetString("Nothing"), "");

  auto* label = pf::GameObject::Create("label")->AddComponent<Label>();
  table->Register(label);
  table->Register(label);
  table->setLanguage("US");
  table->setLanguage("US");
  EXPECT_EQ(label->changes, 0);  // scheduled, not run at once
  runner.Step();
  // The label was registered twice and the language set twice, yet it hears two calls and not
  // four.
  EXPECT_EQ(label->changes, 2);
  table->Unregister(label);
  table->setLanguage("JP");
  runner.Step();
  EXPECT_EQ(label->changes, 2);

  // A second table destroys itself; once the first is gone a new one takes over.
  auto* duplicate = pf::GameObject::Create("Localization2");
  // The Ref turns false when its object is destroyed, so it can still be tested after the Step,
  // when the raw pointer may no longer be used.
  pf::Ref<pf::GameObject> duplicateObject(duplicate);
  duplicate->AddComponent<Localization>();
  runner.Step();
  EXPECT_FALSE(duplicateObject);
  EXPECT_EQ(Localization::Instance(), table);
  pf::Destroy(table->gameObject());
  // Destroy takes effect by the end of this Step. After that Instance is null and the place is
  // free for the next table.
  runner.Step();
  EXPECT_EQ(Localization::Instance(), nullptr);
  auto* next = pf::GameObject::Create("Localization3")->AddComponent<Localization>();
  EXPECT_EQ(Localization::Instance(), next);
}

TEST_F(LocalizationTest, LabelsFollowTheCountryTable) {
  pf::HeadlessRunner runner;
  const pf::SpritePtr us = pf::Sprite::FromShape(pf::SpriteShape::Circle, "us");
  const pf::SpritePtr jp = pf::Sprite::FromShape(pf::SpriteShape::Square, "jp");
  const pf::SpritePtr jpLast = pf::Sprite::FromShape(pf::SpriteShape::Diamond, "jpLast");

  auto* table = pf::GameObject::Create("Localization")->AddComponent<Localization>();
  table->datas = {{"Title", {{"US", "Bubbles"}, {"JP", "バブル"}}}};
  table->language = "US";
  pf::GameObject* canvas = pf::GameObject::Create("Canvas");
  canvas->AddComponent<pf::Canvas>();

  // A label with a text and a sprite renderer.
  pf::GameObject* titleObject = pf::CreateUIObject("title", canvas);
  // The parts of a label are wired by hand: an id for the text lookup, the text to fill, and a
  // sprite renderer or an image for the country's picture. Parts left unset are passed over.
  auto* title = titleObject->AddComponent<LocalizationAuto>();
  title->id = "Title";
  title->text = titleObject->AddComponent<pf::Text>();
  title->spriteRenderer = pf::GameObject::Create("flag")->AddComponent<pf::SpriteRenderer>();
  // JP is listed twice on purpose. The later entry wins, so the checks below expect jpLast and not
  // jp.
  title->images = {{"US", us}, {"JP", jp}, {"JP", jpLast}};
  // A picture only: its text is left alone.
  pf::GameObject* badgeObject = pf::CreateUIObject("badge", canvas);
  auto* badge = badgeObject->AddComponent<LocalizationAuto>();
  // The badge gets no id, so its caption must still read "fixed" after each switch although the
  // text is wired.
  auto* badgeText = pf::CreateUIObject("caption", badgeObject)->AddComponent<pf::Text>();
  badgeText->text = "fixed";
  badge->text = badgeText;
  badge->image = badgeObject->AddComponent<pf::UIImage>();
  badge->images = {{"JP", jp}};

  runner.Step();  // the labels start
  EXPECT_EQ(title->text->text, "Bubbles");
  EXPECT_EQ(title->spriteRenderer->sprite(), us);
  EXPECT_FALSE(badge->image->sprite);  // no picture for US: unchanged

  table->setLanguage("JP");
  EXPECT_EQ(title->text->text, "Bubbles");  // on the next frame
  runner.Step();
  EXPECT_EQ(title->text->text, "バブル");
  EXPECT_EQ(title->spriteRenderer->sprite(), jpLast);
  EXPECT_EQ(badge->image->sprite, jp);
  EXPECT_EQ(badgeText->text, "fixed");

  table->setLanguage("FR");  // nothing for this country: an empty text, the pictures stay
  runner.Step();
  EXPECT_EQ(title->text->text, "");
  EXPECT_EQ(title->spriteRenderer->sprite(), jpLast);

  // A label destroyed before the switch is never reached (ASan catches a call on it).
  pf::Destroy(titleObject);
  table->setLanguage("US");
  runner.Step();

  // Without a table a label stays as it is.
  pf::Destroy(table->gameObject());
  // The table must be gone before the lone label starts, or the label would find it and fill in
  // its text.
  runner.Step();
  pf::GameObject* loneObject = pf::CreateUIObject("lone", canvas);
  auto* lone = loneObject->AddComponent<LocalizationAuto>();
  lone->id = "Title";
  lone->text = loneObject->AddComponent<pf::Text>();
  lone->text->text = "as built";
  runner.Step();
  EXPECT_EQ(lone->text->text, "as built");
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "label lone found no Localization"));
}

// Unlike the country labels, a TranslatedText takes a language change inside the
// SetCurrentLanguage call. The Step below is there to start the label.
TEST_F(LocalizationTest, TranslatedTextFollowsTheCurrentLanguage) {
  UseTables({{"English", {{"Play", "Play"}}}, {"Japanese", {{"Play", "プレイ"}}}});
  ASSERT_TRUE(Translations::SetCurrentLanguage("English"));
  pf::HeadlessRunner runner;
  pf::GameObject* canvas = pf::GameObject::Create("Canvas");
  canvas->AddComponent<pf::Canvas>();
  pf::GameObject* button = pf::CreateUIObject("button", canvas);
  auto* text = button->AddComponent<pf::Text>();
  auto* label = button->AddComponent<TranslatedText>();
  label->token = "Play";
  runner.Step();
  EXPECT_EQ(text->text, "Play");

  ASSERT_TRUE(Translations::SetCurrentLanguage("Japanese"));
  EXPECT_EQ(text->text, "プレイ");

  label->token = "Missing";  // no translation: the token shows
  // The test calls Refresh after it sets the token, since no language change comes along to update
  // the text.
  label->Refresh();
  EXPECT_EQ(text->text, "Missing");

  label->token = "Play";
  label->SetEnabled(false);
  ASSERT_TRUE(Translations::SetCurrentLanguage("English"));
  // The token is "Play" again and the language is English, yet the text still shows the result of
  // the last Refresh.
  EXPECT_EQ(text->text, "Missing");  // a disabled label does not follow
  label->SetEnabled(true);
  // Enabling the label brings it up to date without a Step, so the change it missed while disabled
  // is not lost.
  EXPECT_EQ(text->text, "Play");
}

}  // namespace
