// The skill orb charged by resolved shots, released by a tap, and the animals' releases: the
// magic skills through the animal's own effect, the energy bubble fired by the next shot.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/values.h"
#include "game/board/blocker_bubble.h"
#include "game/board/special_bubble.h"
#include "game/skills/character.h"
#include "game/skills/character_game_logic.h"
#include "game/skills/skill_launcher.h"
#include "platform/storage/prefs.h"
#include "tests/game/rules/board_scene.h"

namespace {

using namespace rules_test;
using namespace PellmoraKit;
using Scene = BasicBoardScene<CharacterGameLogic>;
using MagicType = MagicSkillData::MagicSkillType;
using EnergyType = SpecialBubble::SpecialBubbleType;

// The launcher as the skill side sees it: idle, counting what the skill asks of it.
struct SkillHand : TestLauncher {
  SkillLauncher* orb = nullptr;
  bool skillActive = false;
  pf::GameObject* loaded = nullptr;
  void UpdateSkillReleaseStatus() override { orb->UpdateSkillReleaseStatus(); }
  bool CanReleaseSkill() const override { return !skillActive; }
  void BeginSkill() override { skillActive = true; }
  void LoadSpecialBubble(pf::GameObject* bubble) override { loaded = bubble; }
  void AfterSkillReleased() override {
    TestLauncher::AfterSkillReleased();
    skillActive = false;
  }
  void OnSpecialBubbleShot() override {
    TestLauncher::OnSpecialBubbleShot();
    skillActive = false;
  }
};

std::shared_ptr<CharacterData> Animal(std::shared_ptr<SkillData> skill, SkillConditionType charge, int threshold) {
  auto data = std::make_shared<CharacterData>();
  data->characterName = "TestAnimal";
  for (auto type : CharacterData::BonusKindsReadInPlay()) data->propertySystem.properties.push_back({type, 0, 0});
  SkillCondition condition;
  condition.skillConditionType = charge;
  condition.threshold = threshold;
  skill->skillConditions.push_back(condition);
  data->skillDatas.push_back(std::move(skill));
  return data;
}

std::shared_ptr<SkillData> Magic(MagicType type) {
  auto skill = std::make_shared<MagicSkillData>();
  skill->magicSkillType = type;
  return skill;
}

// A game with an animal, its orb and the launcher's stand-in.
struct SkillScene {
  explicit SkillScene(const char* board, std::shared_ptr<CharacterData> data) {
    scene.Load(board);
    auto goal = std::make_shared<CollectBubblesGoal>();
    goal->Type = ColorBubbleType::Purple;
    goal->Amount = 99;
    scene.info->Goals.push_back(goal);
    auto* object = pf::GameObject::Create("Animal");
    animal = AddCharacterComponent(*object, data);
    orb = object->AddComponent<SkillLauncher>();
    orb->gameLogic = scene.logic;
    orb->launcher = &hand;
    orb->gameScreen = &scene.screen;
    orb->energyBubblePool = scene.pools->EnergyBubblePool.Get();
    hand.orb = orb;
    scene.logic->playerBubbles = &hand;
    scene.logic->SetupCharacter(data);
    orb->SetupCharacter(animal, true);
    orb->OnGameStarted();
  }
  // The orb full, its raise over, then a tap.
  void FillAndTap() {
    orb->FillSkillProgress();
    scene.runner.StepSeconds(SkillLauncher::kReadyTime + 0.05);
    orb->ProcessSkillInput();
  }
  Scene scene;
  SkillHand hand;
  Character* animal = nullptr;
  SkillLauncher* orb = nullptr;
};

TEST(SkillOrbTest, EachConditionTypeChargesFromAResolvedShot) {
  // One red shot pops three reds; nothing bounces, falls or goes through.
  struct Case {
    SkillConditionType type;
    const char* progress;
  };
  const Case cases[] = {
      {SkillConditionType::ComboNum, "1/5"},
      {SkillConditionType::EffectiveShootNum, "1/5"},
      {SkillConditionType::NonEffectiveShootNum, "0/5"},
      {SkillConditionType::DestroyBubbleNum, "3/5"},
      {SkillConditionType::Passive, "0/5"},
      {SkillConditionType::EffectiveBounceShootNum, "0/5"},
      {SkillConditionType::EffectivePenetrateShootNum, "0/5"},
      {SkillConditionType::FallingShootNum, "0/5"},
      {SkillConditionType::BigShootNum, "0/5"},
      {SkillConditionType::MegaShootNum, "0/5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(EnumName(c.type));
    SkillScene s("Red Red Blue Blue", Animal(Magic(MagicType::ColorChange), c.type, 5));
    s.scene.ShootInto(ColorBubbleType::Red, 1, 0);
    ASSERT_TRUE(s.scene.Settle());
    s.scene.runner.Step(3);
    EXPECT_EQ(s.orb->ProgressText(), c.progress);
    EXPECT_FALSE(s.orb->IsMainSkillReady());
  }
  // A shot that reaches the threshold turns the orb ready, after its raise.
  SkillScene s("Red Red Blue Blue", Animal(Magic(MagicType::ColorChange), SkillConditionType::DestroyBubbleNum, 3));
  s.scene.ShootInto(ColorBubbleType::Red, 1, 0);
  ASSERT_TRUE(s.scene.Settle());
  s.scene.runner.Step(3);
  EXPECT_TRUE(s.orb->IsMainSkillReady());
  EXPECT_EQ(s.orb->Fill(), 1.f);
  s.scene.runner.StepSeconds(SkillLauncher::kReadyTime);
  EXPECT_TRUE(s.orb->IsSkillReady());
}

TEST(SkillOrbTest, TapReleasesOnlyOnceTheOrbHasRisen) {
  SkillScene s("Red Blue Green\n Yellow Pink",
               Animal(Magic(MagicType::RandomRemoveBubbles), SkillConditionType::DestroyBubbleNum, 4));
  s.orb->FillSkillProgress();
  s.scene.runner.StepSeconds(SkillLauncher::kReadyTime / 2);
  EXPECT_TRUE(s.orb->ProcessSkillInput());  // the orb takes the tap, but is still rising
  EXPECT_FALSE(s.hand.skillActive);
  s.scene.runner.StepSeconds(SkillLauncher::kReadyTime);
  const int rounds = s.scene.logic->CheckGoalCount();
  s.orb->ProcessSkillInput();
  EXPECT_TRUE(s.hand.skillActive);
  EXPECT_EQ(s.orb->ProgressText(), "0/4");
  EXPECT_TRUE(s.scene.screen.locked());
  EXPECT_EQ(pf::PlayerPrefs::GetInt(Values::SKILL_RELEASE_NUM, 0), 1);
  // The lion bombs all five bubbles (ten wanted) half a second later.
  ASSERT_TRUE(s.scene.Settle());
  EXPECT_EQ(s.scene.Board(), Trim(". . .\n. ."));
  EXPECT_EQ(s.scene.logic->CheckGoalCount() - rounds, 1);
  EXPECT_FALSE(s.hand.skillActive);
  // Nothing happens while another skill runs or the orb is empty.
  s.orb->ProcessSkillInput();
  EXPECT_EQ(pf::PlayerPrefs::GetInt(Values::SKILL_RELEASE_NUM, 0), 1);
}

TEST(SkillOrbTest, PressShowsTheDescriptionOrFillsInBuildsWithoutTheReleaseFlag) {
  SkillScene s("Red Blue", Animal(Magic(MagicType::ColorChange), SkillConditionType::EffectiveShootNum, 3));
  const bool release = Values::IsReleaseVersion;
  Values::IsReleaseVersion = true;
  EXPECT_TRUE(s.orb->ProcessSkillDescription());
  EXPECT_TRUE(s.orb->DescriptionShown());
  EXPECT_FALSE(s.orb->IsMainSkillReady());
  s.orb->ShowSkillDescriptionTooltip(false);
  Values::IsReleaseVersion = false;
  EXPECT_TRUE(s.orb->ProcessSkillDescription());
  EXPECT_FALSE(s.orb->DescriptionShown());
  EXPECT_TRUE(s.orb->IsMainSkillReady());
  Values::IsReleaseVersion = release;
  // A challenge level hides the orb: it takes no touch, and nothing is released.
  s.orb->SetupCharacter(s.animal, false);
  s.scene.runner.StepSeconds(SkillLauncher::kReadyTime + 0.05);
  EXPECT_FALSE(s.orb->ProcessSkillInput());
  EXPECT_FALSE(s.hand.skillActive);
}

TEST(SkillOrbTest, EnergyBubbleFliesIntoTheLauncherAndTheNextShotFiresIt) {
  auto energy = std::make_shared<SpecialBubbleSkillData>();
  energy->specialBubbleType = EnergyType::RowElimination;
  SkillScene s("Red Blue Green Yellow\n Purple Orange Pink\nRed . Blue Green",
               Animal(energy, SkillConditionType::EffectiveShootNum, 2));
  s.FillAndTap();
  pf::GameObject* loaded = s.orb->EnergyBubble();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(s.hand.loaded, loaded);
  EXPECT_FALSE(s.scene.screen.locked());
  auto* special = loaded->GetComponent<SpecialBubble>();
  EXPECT_EQ(special->specialBubbleType, EnergyType::RowElimination);
  EXPECT_EQ(special->propNum, 3);  // 2L + 1 at skill level 1
  // The next shot: it comes to rest in (2, 1) and takes its row three cells each way.
  special->GameLogic = s.scene.logic;
  special->transform().SetPosition({s.scene.Cell(2, 1).x, s.scene.Cell(2, 1).y, 0});
  s.scene.Fire(special);
  s.scene.logic->HandleMatches(special, s.scene.level->GetTile(2, 0));
  ASSERT_TRUE(s.scene.Settle());
  EXPECT_EQ(s.scene.Board(), Trim("Red Blue Green Yellow\nPurple Orange Pink\n. . . ."));
  EXPECT_EQ(s.hand.specialShots, 1);
  EXPECT_FALSE(s.hand.skillActive);
}

TEST(AnimalsTest, EachAnimalReleasesItsSkillAndClosesIt) {
  struct Case {
    const char* name;
    MagicType type;
    const char* board;
    const char* after;
  };
  const Case cases[] = {
      // Footprints on the lowest three rows: the blockers go, rocks at once for the elephant.
      {"Elephant", MagicType::StrongRemoveBlockers, "Red RockBubble Blue\n IronBubble Green", "Red . Blue\n. Green"},
      {"Giraffe: the rock only cracks", MagicType::WeakRemoveBlockers, "Red RockBubble Blue", "Red Stone Blue"},
      {"Lion", MagicType::RandomRemoveBubbles, "Red Blue\n Green", ". .\n."},
      {"Shiba", MagicType::RandomExplosions, "Red Blue", ". ."},
      // Around the blocker; the iron centre itself is not forced.
      {"Tiger", MagicType::StrongBlockerExplosions, "IronBubble Red Blue Green Yellow Pink Purple",
       "IronBubble . Blue Green Yellow Pink Purple"},
      {"Wolf, no covered bubble", MagicType::CoverExplosions, "Red Blue", "Red Blue"},
      {"Wolf", MagicType::CoverExplosions, "Red+Cloud Blue Green Yellow Pink", ". . Green Yellow Pink"},
      // The tapping animal: two bubbles for three taps; it ends when none is left.
      {"Panda", MagicType::SelectElimination, "Red Blue", ". ."},
      {"Fox with a board effect", MagicType::TriggerBoosters, "Red Bomb Blue Green", ". . . Green"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SkillScene s(c.board, Animal(Magic(c.type), SkillConditionType::EffectiveShootNum, 1));
    const int rounds = s.scene.logic->CheckGoalCount();
    s.FillAndTap();
    ASSERT_TRUE(s.hand.skillActive);
    if (auto* panda = dynamic_cast<Panda*>(s.animal)) {
      s.scene.runner.StepSeconds(SkillLauncher::kSkillDelay + 0.05);
      ASSERT_TRUE(panda->IsReleasingSkill());
      EXPECT_FALSE(panda->TapBubble(nullptr));  // a tap on empty space costs nothing
      EXPECT_TRUE(panda->TapBubble(s.scene.level->GetTile(0, 0)));
      EXPECT_EQ(panda->RemainSelectionNum(), 1);
      EXPECT_TRUE(panda->TapBubble(s.scene.level->GetTile(0, 1)));
      EXPECT_FALSE(panda->IsReleasingSkill());
    }
    ASSERT_TRUE(s.scene.Settle(2000));
    s.scene.runner.Step(10);
    EXPECT_EQ(s.scene.Board().substr(0, std::string(c.after).size()), Trim(c.after));
    EXPECT_EQ(s.scene.logic->CheckGoalCount() - rounds, 1);
    EXPECT_EQ(s.hand.skillsClosed, 1);
    EXPECT_FALSE(s.hand.skillActive);
    EXPECT_FALSE(s.scene.screen.locked());
  }
}

TEST(AnimalsTest, ReactionsAndTheirClasses) {
  SkillScene lion("Red Blue", Animal(Magic(MagicType::RandomRemoveBubbles), SkillConditionType::EffectiveShootNum, 1));
  EXPECT_NE(dynamic_cast<Lion*>(lion.animal), nullptr);
  lion.animal->PlayHappyAnimation();
  EXPECT_EQ(lion.animal->reaction, "Happy");
  lion.animal->PlaySadAnimation();
  EXPECT_EQ(lion.animal->reaction, "Sad");
  lion.orb->OnBubbleShot();
  EXPECT_EQ(lion.animal->reaction, "Shooting");
}

}  // namespace
