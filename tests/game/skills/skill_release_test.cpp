// The skill orb charged by resolved shots, released by a tap, and the animals' releases: the
// magic skills through the animal's own effect, the energy bubble fired by the next shot.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "foundation/values.h"
#include "game/board/blocker_bubble.h"
#include "game/board/board_effects.h"
#include "game/board/special_bubble.h"
#include "game/skills/character.h"
#include "game/skills/character_game_logic.h"
#include "game/skills/skill_launcher.h"
#include "platform/core/log.h"
#include "platform/render/sprite.h"
#include "platform/storage/prefs.h"
#include "platform/ui/animator.h"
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

// The rows a board-effect skill reaches show for a moment as it acts; the end of the game takes
// the band away at once.
TEST(SkillOrbTest, TheRangeShowsWhileABoardEffectActs) {
  struct Case {
    MagicType type;
    bool preview;
  };
  const Case cases[] = {{MagicType::RemoveCovers, true},        {MagicType::TriggerBoosters, true},
                        {MagicType::ColorEliminationMagic, true}, {MagicType::ColorChange, true},
                        {MagicType::AddBubble, false},          {MagicType::RandomRemoveBubbles, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    SkillScene s("Red Blue Green\n Yellow Red", Animal(Magic(c.type), SkillConditionType::EffectiveShootNum, 1));
    s.orb->rangeIndicator = pf::GameObject::Create("Band");
    s.orb->rangeIndicator->SetActive(false);
    int rowsAsked = 0;
    s.orb->setupRangeIndication = [&rowsAsked](pf::Transform&, int rows) {
      rowsAsked = rows;
      return true;
    };
    s.FillAndTap();
    s.scene.runner.StepSeconds(SkillLauncher::kSkillDelay + 0.05);
    EXPECT_EQ(s.orb->RangeShown(), c.preview);
    if (!c.preview) continue;
    EXPECT_EQ(rowsAsked, s.scene.logic->MainSkillNumber());
    s.scene.runner.StepSeconds(SkillLauncher::kRangePreviewTime);
    EXPECT_FALSE(s.orb->RangeShown());
    // Cut short by the end of the game.
    s.orb->ExecuteSkillLogic(c.type);
    EXPECT_TRUE(s.orb->RangeShown());
    s.orb->OnGameEnded();
    EXPECT_FALSE(s.orb->RangeShown());
  }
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

bool Logged(const std::string& text) {
  for (const auto& line : pf::Log::Captured())
    if (line.text == text) return true;
  return false;
}

TEST(AnimalsTest, ReactionsGoToTheAnimatorsOrWarn) {
  SkillScene lion("Red Blue", Animal(Magic(MagicType::RandomRemoveBubbles), SkillConditionType::EffectiveShootNum, 1));
  EXPECT_NE(dynamic_cast<Lion*>(lion.animal), nullptr);
  // Without animators every reaction only warns.
  pf::Log::ClearCaptured();
  lion.animal->PlayHappyAnimation();
  EXPECT_TRUE(Logged("animal has no body animator"));
  lion.orb->OnBubbleShot();
  EXPECT_TRUE(Logged("animal has no arms animator"));
  // With them, each reaction is its trigger and the animator plays its state.
  auto* body = lion.animal->gameObject()->AddComponent<pf::Animator>();
  body->AddState("Idle", 1, true);
  for (const char* state : {"Happy", "Sad"}) {
    body->AddState(state, 0.5f);
    body->AddTransition(pf::Animator::kAnyState, state).OnTrigger(state);
  }
  auto* arms = pf::GameObject::Create("Arms")->AddComponent<pf::Animator>();
  arms->AddState("Idle", 1, true);
  arms->AddState("Shooting", 0.2f);
  arms->AddTransition(pf::Animator::kAnyState, "Shooting").OnTrigger("Shooting");
  lion.animal->bodyAnimator = body;
  lion.animal->armsAnimator = arms;
  struct Case {
    std::function<void()> play;
    pf::Animator* animator;
    const char* state;
  };
  const Case cases[] = {{[&] { lion.animal->PlayHappyAnimation(); }, body, "Happy"},
                        {[&] { lion.animal->PlaySadAnimation(); }, body, "Sad"},
                        {[&] { lion.orb->OnBubbleShot(); }, arms, "Shooting"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    c.play();
    lion.scene.runner.Step();
    EXPECT_EQ(c.animator->currentStateName(), c.state);
  }
}

// Footprints: shown row by row, stamped from their first scale down, faded from
// (rows - 1) x betweenRowPeriod - stompPeriod; then they burst and go with the blockers.
TEST(AnimalsTest, StompFootprintsFollowTheirTimes) {
  SkillScene s("Red RockBubble Blue\n Green Red\nBlue Yellow Red",
               Animal(Magic(MagicType::StrongRemoveBlockers), SkillConditionType::EffectiveShootNum, 1));
  auto* elephant = dynamic_cast<Elephant*>(s.animal);
  ASSERT_NE(elephant, nullptr);
  elephant->bombPrefab = [](pf::GameObject* parent) {
    auto* print = pf::GameObject::Create("Footprint", parent);
    print->AddComponent<pf::SpriteRenderer>();
    print->AddComponent<Bomb>();
    return print;
  };
  std::vector<std::string> sounds;
  BoardSound::SetSink([&sounds](const std::string& name) { sounds.push_back(name); });
  s.FillAndTap();
  s.scene.runner.StepSeconds(SkillLauncher::kSkillDelay + 0.02);
  const auto& prints = elephant->Bombs();
  ASSERT_EQ(prints.size(), 8u);
  auto shown = [&] {
    int n = 0;
    for (const auto& p : prints) n += p && p->activeSelf();
    return n;
  };
  auto alpha = [&](size_t i) { return prints[i]->GetComponent<pf::SpriteRenderer>()->color().a; };
  // Three rows, 0.2 s apart, each stamped over 0.3 s: the fade starts at 0.1 s.
  EXPECT_EQ(shown(), 3);  // the bottom row first
  EXPECT_GT(prints[0]->transform().localScale().x, elephant->footprintFinalScale);
  EXPECT_FLOAT_EQ(alpha(0), 1);
  s.scene.runner.StepSeconds(0.25);
  EXPECT_LT(alpha(0), 1);
  EXPECT_EQ(shown(), 5);
  s.scene.runner.StepSeconds(0.4);
  // Done: the prints are gone, the blocker went, every print thumped once.
  EXPECT_FALSE(elephant->IsPlayingEffect());
  for (const auto& p : prints) EXPECT_EQ(p.Get(), nullptr);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "Bump"), 8);
  ASSERT_TRUE(s.scene.Settle());
  EXPECT_EQ(s.scene.Board().substr(0, 10), "Red . Blue");
}

// Shiba's bombs fly from the animal to their targets, turning, and burst there.
TEST(AnimalsTest, ShibaBombsFlyToTheirTargets) {
  SkillScene s("Red . . . Blue", Animal(Magic(MagicType::RandomExplosions), SkillConditionType::EffectiveShootNum, 1));
  auto* shiba = dynamic_cast<Shiba*>(s.animal);
  ASSERT_NE(shiba, nullptr);
  shiba->transform().SetPosition({0, -6, 0});
  s.FillAndTap();
  s.scene.runner.StepSeconds(SkillLauncher::kSkillDelay + shiba->bombFlyTime / 2);
  ASSERT_FALSE(shiba->Bombs().empty());
  for (const auto& bomb : shiba->Bombs()) {
    const float y = bomb->transform().position().y;
    EXPECT_GT(y, -6.f);  // on its way up
    EXPECT_LT(y, s.scene.Cell(0, 0).y);
    EXPECT_NE(bomb->transform().rotation(), 0.f);
  }
  EXPECT_NE(s.scene.level->GetTile(0, 0), nullptr);  // nothing burst yet
  s.scene.runner.StepSeconds(shiba->bombFlyTime + shiba->bombFadeTime);
  EXPECT_TRUE(shiba->Bombs().empty());
  EXPECT_FALSE(s.hand.skillActive);
}

// A new attempt during a release: the old effect stops, nothing it made stays, it never acts on
// the new board and the input is not left locked.
TEST(AnimalsTest, ARestartCutsAReleaseShortCleanly) {
  struct Case {
    const char* name;
    MagicType type;
  };
  const Case cases[] = {{"Elephant", MagicType::StrongRemoveBlockers},
                        {"Shiba", MagicType::RandomExplosions},
                        {"Panda", MagicType::SelectElimination}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SkillScene s("Red RockBubble Blue\n Green Red", Animal(Magic(c.type), SkillConditionType::EffectiveShootNum, 1));
    s.FillAndTap();
    s.scene.runner.StepSeconds(SkillLauncher::kSkillDelay + 0.05);
    std::vector<pf::Ref<pf::GameObject>> made = s.animal->Bombs();
    s.orb->OnGameStarted();
    s.scene.screen.UnlockInput(InputLockReason::Skill);  // the screen clears its locks for a new attempt
    for (const auto& o : made) EXPECT_EQ(o.Get(), nullptr);
    const std::string board = s.scene.Board();
    s.scene.runner.StepSeconds(2);
    EXPECT_EQ(s.scene.Board(), board);
    EXPECT_TRUE(s.animal->Bombs().empty());
    if (auto* panda = dynamic_cast<Panda*>(s.animal)) {
      EXPECT_FALSE(panda->IsReleasingSkill());
    }
    EXPECT_FALSE(s.scene.screen.locked());
  }
}

}  // namespace
