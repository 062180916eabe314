#pragma once
// The registry of characters: every character asset of the resource folder "Characters" (keyed by
// characterName), the release schedule, and the roster's shared configuration (experience, skill
// levels, skins). The online folder's ResourceManager cannot see characters, so the character half
// of the game's registry lives here; Instance() is the running game's, held by its context.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "characters/roster/experience_system.h"
#include "characters/roster/skill_level_system.h"
#include "foundation/udate_time.h"
#include "game/skills/character_data.h"
#include "platform/core/clock.h"
#include "platform/core/json.h"

using CharacterDataPtr = std::shared_ptr<PellmoraKit::CharacterData>;

// One entry of the release schedule: the character counts as released from releaseDate on.
struct CharacterReleaseInfo {
  std::string characterName;
  PellmoraKit::UDateTime releaseDate;
};

class CharacterRegistry {
 public:
  static constexpr const char* kCharacterFolder = "Characters";
  static constexpr const char* kReleaseAssetPath = "Configuration/CharacterRelease";

  std::vector<CharacterReleaseInfo> characterReleaseInfos;
  float newlyReleasedPeriod = 7;  // days
  ExperienceSystem experienceSystem;
  SkillLevelSystem skillLevelSystem;
  // The game clock's current instant; unset: TimeManager's, or the engine clock without one.
  std::function<pf::DateTime()> now;

  // The running game's registry (its context's), its schedule and configuration read on first use.
  static CharacterRegistry& Instance();
  // Reads the schedule and the experience and skill-level assets; a schedule that can't be used leaves it empty
  // (every character released) with one error line.
  void Load();
  // The schedule's JSON; entries without a character or with an unreadable date are skipped, each
  // with an error line.
  void ReadSchedule(const pf::Json& json);

  // The character of that name whatever its release; null when there is none. The folder's list is
  // read on the first call and kept.
  CharacterDataPtr GetCharacterData(const std::string& characterName);
  // The released characters, in folder order, from a fresh read of the folder.
  std::vector<CharacterDataPtr> GetReleasedCharacterDatas() const;
  // True without a schedule entry; else from the entry's date on.
  bool IsCharacterReleased(const PellmoraKit::CharacterData& characterData) const;
  std::vector<CharacterDataPtr> FilterUnreleasedCharacterData(const std::vector<CharacterDataPtr>& datas) const;
  // The first schedule entry whose [date, date + newlyReleasedPeriod days] holds now; null when none.
  CharacterDataPtr GetNewlyReleasedCharacterData() const;
  // Every character of the folder owned and at its rarity's maximum level (true for none).
  bool HasAllCharactersMaxLevel() const;

  // Every character asset of the folder, in folder order (unusable ones skipped).
  static std::vector<CharacterDataPtr> LoadAllCharacterDatas();
  // Forgets the kept list (tests that change the folder).
  void ClearCache() { characterDatas.clear(); }

 private:
  pf::DateTime Now() const;
  std::vector<CharacterDataPtr> characterDatas;
};
