// The characters' links as the game connects them, through the animals screen: the information
// popup's gacha button opens the gacha screen, and a skill step the balances don't cover is
// offered for diamonds, which raise the skill once paid.
#include <gtest/gtest.h>

#include <string>

#include "app/game.h"
#include "app/links.h"
#include "app/player_screens.h"
#include "app/scenes.h"
#include "characters/character_links.h"
#include "characters/character_saves.h"
#include "characters/roster/character_registry.h"
#include "characters/roster/character_views.h"
#include "characters/roster/experience_feeding.h"
#include "economy/balances.h"
#include "economy/item_manager.h"
#include "economy/shop/shop_popups.h"
#include "economy/ui/inventory.h"
#include "foundation/localization.h"
#include "foundation/values.h"
#include "foundation/game_context.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "ui/widgets/progress_bar.h"
#include "ui/screens/base_screen.h"

namespace {

class RosterLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    app::ConnectShop();
    app::ConnectCharacters();
    app::RegisterScenes(runner.engine());
  }
  // Loads the animals screen and waits for its tab to be set up.
  void OpenCharacters() {
    ASSERT_TRUE(runner.engine().LoadSceneNow(app::kCharactersScene));
    ASSERT_TRUE(runner.StepUntil(
        [] {
          auto* view = pf::GameObject::FindObjectOfType<CharacterView>();
          return view && view->currentCharacterData;
        },
        300));
    screen = pf::GameObject::FindObjectOfType<BaseScreen>();
    ASSERT_NE(screen, nullptr);
  }
  template <class P>
  P* Front() const {
    Popup* popup = screen->GetCurrentPopup();
    return popup ? popup->gameObject()->GetComponent<P>() : nullptr;
  }
  // The first object of that name under root, depth first.
  static pf::GameObject* Under(pf::GameObject* root, const std::string& name) {
    for (int i = 0; root && i < root->ChildCount(); ++i) {
      pf::GameObject* child = root->GetChild(i);
      if (child->Name() == name) return child;
      if (pf::GameObject* found = Under(child, name)) return found;
    }
    return nullptr;
  }
  static void Press(pf::GameObject* root, const std::string& name) {
    pf::GameObject* object = Under(root, name);
    ASSERT_NE(object, nullptr) << name;
    ASSERT_NE(object->GetComponent<pf::Button>(), nullptr) << name;
    object->GetComponent<pf::Button>()->Press();
  }

  pf::HeadlessRunner runner;
  BaseScreen* screen = nullptr;
};

TEST_F(RosterLinksTest, TheGameFillsEveryCharacterLink) {
  GameContext& context = GameContext::Current();
  app::DeclareLinkTables(context);
  for (const std::string& missing : context.MissingLinks())
    EXPECT_NE(missing.rfind("CharacterLinks::", 0), 0u) << missing;
}

TEST_F(RosterLinksTest, TheInformationPopupsGachaButtonOpensTheGacha) {
  OpenCharacters();
  Press(screen->gameObject(), "InfoButton");
  runner.Step(40);
  auto* info = Front<CharacterInfoView>();
  ASSERT_NE(info, nullptr);
  Press(info->gameObject(), "ToGacha");
  EXPECT_TRUE(runner.StepUntil([&] { return runner.engine().activeScene().name() == app::kGachaScene; }, 600));
}

TEST_F(RosterLinksTest, ASkillStepShortOfCoinsIsFilledWithDiamonds) {
  CharacterSaves::Owned("Fox").Set(1);
  CharacterSaves::Level("Fox").Set(16);  // the first skill's next step asks for level 15, coins and a book
  pf::PlayerPrefs::SetInt(CoinsSystem::KEY, 0);
  pf::PlayerPrefs::SetInt(DiamondsSystem::KEY, 100000);
  OpenCharacters();
  Press(screen->gameObject(), "UpgradeButton");
  runner.Step(40);
  auto* detail = Front<CharacterDetailPopup>();
  ASSERT_NE(detail, nullptr);
  Press(detail->gameObject(), "LevelUpButton");
  runner.Step(40);
  EXPECT_EQ(detail->skillUpgradePanel->lastResult, "CoinNotEnough");
  auto* fill = Front<PellmoraKit::AlertDiamondFillPopup>();
  ASSERT_NE(fill, nullptr);
  EXPECT_TRUE(fill->GetCloseButton()->activeSelf());
  EXPECT_EQ(CharacterSaves::SkillLevel("Fox", 0).Get(), 1);
  const int price = fill->fillDiamondAmount;
  EXPECT_GT(price, 0);
  Press(fill->gameObject(), "FillButton");
  runner.Step(40);
  EXPECT_EQ(CharacterSaves::SkillLevel("Fox", 0).Get(), 2);
  EXPECT_EQ(ItemManager::Instance()->GetDiamondNum(), 100000 - price);
}

}  // namespace

namespace {

// The level map opens the newly released character's view by its key; it is an information view
// of that character under its banner, and its gacha button takes the same link.
TEST_F(RosterLinksTest, TheNewlyReleasedCharactersViewOpensByItsKey) {
  OpenCharacters();
  CharacterDataPtr lion = CharacterRegistry::Instance().GetCharacterData("Lion");
  ASSERT_NE(lion, nullptr);
  screen->OpenPopup<CharacterInfoView>(CharacterInfoView::kNewlyIntroKey, [&](CharacterInfoView* v) { v->Init(lion); });
  runner.Step(40);
  auto* intro = Front<CharacterInfoView>();
  ASSERT_NE(intro, nullptr);
  EXPECT_EQ(intro->gameObject()->Name(), "CharacterNewlyIntroPopup");
  EXPECT_EQ(intro->characterNameText->text, Translations::Translate("Lion", "Lion"));
  EXPECT_EQ(intro->skillNameText->text, Translations::Translate(lion->skillDatas.at(0)->skillName + "Skill", ""));
  EXPECT_EQ(intro->propertyCells.size(), lion->bonusConditions.size());
  pf::GameObject* banner = Under(intro->gameObject(), "NewCharacter");
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->GetComponent<pf::Text>()->text, Translations::Translate("NewCharacterIntro", ""));
  EXPECT_FALSE(banner->GetComponent<pf::Text>()->text.empty());
  Press(intro->gameObject(), "ToGacha");
  EXPECT_TRUE(runner.StepUntil([&] { return runner.engine().activeScene().name() == app::kGachaScene; }, 600));
}

// The add-experience popup opened by its key feeds by its twin's rules: "Lv L" alone, no daily
// count, and at the maximum level its bar still shows progress / need.
TEST_F(RosterLinksTest, TheAddExperiencePopupOpensByItsKeyAndFeedsAsTheTwin) {
  OpenCharacters();
  CharacterDataPtr fox = CharacterRegistry::Instance().GetCharacterData("Fox");
  ASSERT_NE(fox, nullptr);
  ItemManager* items = ItemManager::Instance();
  ASSERT_NE(items, nullptr);
  ASSERT_TRUE(items->AddItem(0, 3));
  auto open = [&] {
    screen->OpenPopup<AddExperiencePopup>(AddExperiencePopup::kKey, [&](AddExperiencePopup* p) { p->Init(fox); });
    runner.Step(40);
    return Front<AddExperiencePopup>();
  };
  AddExperiencePopup* popup = open();
  ASSERT_NE(popup, nullptr);
  AddExperiencePanel& panel = *popup->panel;
  const int before = CharacterSaves::Level("Fox").Get();
  panel.consumableInventory->consumableItemControllers.at(0)->UseItem();
  const int after = CharacterSaves::Level("Fox").Get();
  EXPECT_EQ(items->GetItemAmount(0), 2);
  EXPECT_EQ(panel.levelText->text, "Lv " + std::to_string(after));
  EXPECT_EQ(Values::GetWinInPackage("LevelUpCharacterDaily"), 0);
  EXPECT_GE(after, before);
  popup->Close();
  runner.Step(40);

  const ExperienceSystem& system = CharacterRegistry::Instance().experienceSystem;
  const int max = ExperienceSystem::GetLevelThreshold(fox->rarity);
  const int need = system.GetLevelUpExperience(fox->rarity, max);
  ASSERT_GT(need, 1);
  CharacterSaves::Level("Fox").Set(max);
  CharacterSaves::LevelProgress("Fox").Set(need / 2);
  popup = open();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->panel->levelText->text, "Lv " + std::to_string(max));
  EXPECT_NEAR(popup->panel->progressBar->progressContentT->localScale().x, static_cast<float>(need / 2) / need, 1e-4f);
}

}  // namespace

namespace {

// As the game connects them, an owned animal's compensation is looked up by its own rarity in
// the shipped compensations.
TEST_F(RosterLinksTest, AnOwnedAnimalsCompensationFollowsItsRarity) {
  OpenCharacters();
  ItemManager* items = ItemManager::Instance();
  ASSERT_NE(items, nullptr);
  ASSERT_FALSE(items->repeatCharacterCompensations.empty());
  for (const char* name : {"Fox", "Lion", "Panda"}) {
    SCOPED_TRACE(name);
    CharacterDataPtr data = CharacterRegistry::Instance().GetCharacterData(name);
    ASSERT_NE(data, nullptr);
    const auto* compensation = items->GetRepeatCharacterCompensation(name);
    ASSERT_NE(compensation, nullptr);
    EXPECT_EQ(compensation->rarity, data->GetRarityString());
    EXPECT_GT(compensation->compensationItemAmount, 0);
  }
  EXPECT_EQ(items->GetRepeatCharacterCompensation("NoSuchAnimal"), nullptr);
}

}  // namespace
