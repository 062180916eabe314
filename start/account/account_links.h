#pragma once
// What the online start asks of the folders above it: the level catalogue's rewards for the
// compensation after an update, and the scenes by build index. Filled once by app/.
#include <string>
#include <vector>

#include "economy/reward.h"
#include "foundation/links.h"

struct AccountLinks : LinkTable {
  AccountLinks() : LinkTable("AccountLinks") {}

  // The rewards of a level by index (from 0).
  Link<std::vector<RewardPtr>(int levelIdx)> levelRewards{*this, "levelRewards"};
  // The scenes by build index, as OrvikHolder loads them.
  Link<std::vector<std::string>()> buildScenes{*this, "buildScenes"};

  static AccountLinks& Get() { return GameContext::Current().Links<AccountLinks>(); }
};
