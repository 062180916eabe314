// The shipped roster: every character, the experience and skill tables, the skins and the release
// schedule load; together they cover every rarity, bonus kind and skill type, and every name the
// screens show has its picture and its texts in each language.
#include <gtest/gtest.h>

#include <set>

#include "characters/roster/character_art.h"
#include "characters/roster/character_registry.h"
#include "characters/roster/skill_level_system.h"
#include "characters/roster/skin_system.h"
#include "foundation/localization.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"

using PellmoraKit::Rarity;
using PellmoraKit::SkillConditionType;

namespace {

// Loads the shipped character tables through Asset and hands each to the reader of its own class,
// which returns nothing and fills an error text when the table is bad. The first test judges the
// tables one by one: experience curve, skill limits, skins, release schedule. The second walks the
// characters once, gathers rarities, bonuses, skill kinds and text tokens in sets, and compares
// the sets afterwards, so one character may cover several kinds. The log capture and the current
// language are shared by the process, so the tests clear or reset them by hand.
std::optional<pf::Json> Asset(const char* path) { return pf::Resources::LoadJson(path); }

TEST(RosterContentTest, TablesLoadAndFitTheLevelMaximums) {
  std::string error;
  auto experience = Asset(ExperienceSystem::kAssetPath);
  ASSERT_TRUE(experience);
  // The loop below stops one short of the threshold because a step leads from a level to the next:
  // with a maximum of 30, the last step asked for would be 29 to 30.
  auto curve = ExperienceSystem::FromJson(*experience, error);
  ASSERT_TRUE(curve) << error;
  // Every step up to the highest maximum asks for experience.
  for (int level = 1; level < ExperienceSystem::GetLevelThreshold(Rarity::SuperRare); ++level)
    EXPECT_GT(curve->GetLevelUpExperience(Rarity::SuperRare, level), 0) << level;

  auto skills = Asset(SkillLevelSystem::kAssetPath);
  ASSERT_TRUE(skills);
  auto steps = SkillLevelSystem::FromJson(*skills, error);
  ASSERT_TRUE(steps) << error;
  for (int skill = 0; skill < SkillLevelSystem::kSkillCount; ++skill) {
    // A higher rarity never has a lower skill maximum, and every rarity can raise each skill.
    const int normal = steps->GetSkillLevelLimit(skill, Rarity::Normal);
    // Checking the lowest rarity is enough: the next two lines show that the limit never falls
    // with rarity, so Rare and SuperRare are above 1 as well.
    EXPECT_GT(normal, 1) << skill;
    EXPECT_LE(normal, steps->GetSkillLevelLimit(skill, Rarity::Rare)) << skill;
    EXPECT_LE(steps->GetSkillLevelLimit(skill, Rarity::Rare), steps->GetSkillLevelLimit(skill, Rarity::SuperRare));
  }

  auto skins = Asset(SkinSystem::kAssetPath);
  ASSERT_TRUE(skins);
  auto catalogue = SkinSystem::FromJson(*skins, error);
  ASSERT_TRUE(catalogue) << error;
  std::set<SkinSystem::SkinType> kinds;
  for (const auto& skin : catalogue->skinDatas) {
    kinds.insert(skin.skinType);
    EXPECT_TRUE(CharacterArt::HasSkin(skin.Name())) << skin.Name();
  }
  // The set drops repeated types, so equal sizes mean that each skin type has at least one skin in
  // the catalogue.
  EXPECT_EQ(kinds.size(), static_cast<size_t>(SkinSystem::kSkinTypeCount));

  CharacterRegistry registry;
  // The schedule's bad entries are looked for in the log, so lines captured earlier must go first
  // or they could fail this check.
  pf::Log::ClearCaptured();
  auto schedule = Asset(CharacterRegistry::kReleaseAssetPath);
  ASSERT_TRUE(schedule);
  registry.ReadSchedule(*schedule);
  EXPECT_FALSE(pf::Log::Contains(pf::LogLevel::Error, "release entry"));
  // A release entry is only useful if its name leads to a character, so each name is looked up in
  // the registry.
  for (const auto& info : registry.characterReleaseInfos)
    EXPECT_NE(registry.GetCharacterData(info.characterName), nullptr) << info.characterName;
}

TEST(RosterContentTest, TheRosterCoversEveryRarityBonusAndSkillKindWithPicturesAndTexts) {
  const auto all = CharacterRegistry::LoadAllCharacterDatas();
  // A character file that the loader dropped would leave this list shorter than the folder.
  ASSERT_EQ(all.size(), pf::Resources::List(CharacterRegistry::kCharacterFolder).size());
  std::set<Rarity> rarities;
  std::set<SkillConditionType> bonuses;
  std::set<std::string> skillTypes, magic, special;
  std::set<std::string> tokens = {"LevelNotEnough", "CoinNotEnough", "ItemNotEnough", "SaveSkinChangeAlert",
                                  "DiamondFillInsufficientItemDescription", "FaceWear", "HeadWear", "Wing"};
  for (const auto& data : all) {
    SCOPED_TRACE(data->characterName);
    rarities.insert(data->rarity);
    bonuses.insert(data->bonusConditions.begin(), data->bonusConditions.end());
    EXPECT_TRUE(CharacterArt::HasAnimal(data->characterPrefab));
    EXPECT_TRUE(CharacterArt::HasAnimal(data->characterSprite));
    // The skill table is asked for limits of the indexes below kSkillCount only, so a character
    // may not carry more skills than that.
    EXPECT_LE(data->skillDatas.size(), static_cast<size_t>(SkillLevelSystem::kSkillCount));
    tokens.insert(data->characterName);
    for (const auto& skill : data->skillDatas) {
      skillTypes.insert(skill->GetSkillTypeStr());
      // The keys are built from the bare name: a skill named "Freeze" needs the texts
      // "FreezeSkill" and "FreezeSkillDescription".
      tokens.insert(skill->skillName + "Skill");
      tokens.insert(skill->skillName + "SkillDescription");
      tokens.insert(skill->GetSkillTypeStr());
      // The cast gives null for a skill of another class, so only magic skills add their type
      // here.
      if (auto* m = dynamic_cast<const PellmoraKit::MagicSkillData*>(skill.get()))
        magic.insert(std::string(PellmoraKit::EnumName(m->magicSkillType)));
      if (auto* s = dynamic_cast<const PellmoraKit::SpecialBubbleSkillData*>(skill.get()))
        special.insert(std::string(PellmoraKit::EnumName(s->specialBubbleType)));
    }
  }
  EXPECT_EQ(rarities.size(), 3u);
  // Only the kinds that play reads are required; another kind may go unused by the roster without
  // failing.
  for (SkillConditionType kind : PellmoraKit::CharacterData::BonusKindsReadInPlay())
    EXPECT_TRUE(bonuses.count(kind)) << "no character with the bonus " << PellmoraKit::EnumName(kind);
  EXPECT_EQ(skillTypes, (std::set<std::string>{"MagicSkill", "SpecialBubbleSkill", "PassiveSkill"}));
  EXPECT_EQ(magic.size(), PellmoraKit::EnumNames<PellmoraKit::MagicSkillData::MagicSkillType>::names.size());
  EXPECT_EQ(special.size(), PellmoraKit::EnumNames<SpecialBubble::SpecialBubbleType>::names.size());

  for (const auto& name : CharacterArt::SkinNames()) tokens.insert(name);
  for (const auto& lang : Translations::Languages()) {
    // Find looks in the current language, so a failed switch has to stop the test before the
    // tokens are judged against the wrong texts.
    ASSERT_TRUE(Translations::SetCurrentLanguage(lang));
    for (const auto& token : tokens) EXPECT_TRUE(Translations::Find(token)) << lang << ": " << token;
  }
  Translations::SetCurrentLanguage("English");
}

}  // namespace
