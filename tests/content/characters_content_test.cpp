// The gacha pools and the profile's titles and avatars that ship load and keep the rules the
// draws and the profile rely on.
#include <gtest/gtest.h>

#include <algorithm>

#include "characters/gacha/gacha_pool_info.h"
#include "characters/profile/profile_registry.h"
#include "economy/player_items.h"
#include "foundation/localization.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "tests/content/shipped_content_test.h"
#include "ui/art/art.h"

namespace {

using CharactersContentTest = ShippedContentTest;

// Both tests load shipped content through the game's own loaders, check it entry by entry, and
// gather text keys in a token list that goes to ExpectTranslated once at the end. ASSERT guards
// what later lines build on, while EXPECT lets the loop go on, so one run can report several bad
// entries.
TEST_F(CharactersContentTest, EveryGachaPoolLoadsWithItsRepeatItemsInTheCatalogue) {
  const auto files = pf::Resources::List(GachaPoolInfo::kFolder);
  const auto pools = GachaPoolInfo::LoadAll();
  // A pool file that yields no pool makes the counts differ, so it can't drop out unnoticed.
  ASSERT_EQ(pools.size(), files.size());
  ASSERT_TRUE(std::any_of(pools.begin(), pools.end(), [](const auto& p) { return p.gachaPoolName == "NormalCoinGacha"; }));
  auto json = pf::Resources::LoadJson("Configuration/ItemSystem");
  ASSERT_TRUE(json);
  ItemSystem catalogue = ItemSystem::FromJson(*json);
  std::vector<std::string> tokens = {"GachaTitle", "GachaOnce", "GachaTenTimes", "RepeatCharacterDescription"};
  for (const auto& pool : pools) {
    SCOPED_TRACE(pool.gachaPoolName);
    EXPECT_GT(pool.cost, 0);
    for (const auto& row : pool.rarityWeights) {
      EXPECT_TRUE(catalogue.FetchItemById(row.repeatRewardItemId)) << row.repeatRewardItemId;
      EXPECT_GT(row.repeatRewardAmount, 0);
    }
    EXPECT_TRUE(pool.topCharacterData);
    tokens.push_back(pool.gachaPoolName);
  }
  ExpectTranslated(tokens);
}

TEST_F(CharactersContentTest, EveryTitleLoadsWithItsPictureRankAndTexts) {
  auto titles = std::make_optional(TitleSystem::Shipped());
  ASSERT_FALSE(titles->GetAchievementEntries().empty());
  // The loop below asks for ranks 0 to 3, so the count has to hold first.
  ASSERT_EQ(titles->titleRankInfos.size(), 4u);
  EXPECT_FALSE(titles->personalTitles.empty());
  std::vector<std::string> tokens = {"Titles", "Statistics", "NickName", "ChooseAvatar", "ChooseTitle"};
  for (int level = 0; level < 4; ++level) tokens.push_back(TitleSystem::RankName(titles->GetTitleRankInfo(level).rank));
  for (const auto& title : titles->GetAchievementEntries()) {
    SCOPED_TRACE(title.achievementName);
    EXPECT_TRUE(Art::Has(title.achievementSprite)) << title.achievementSprite;
    // A name with '#' has to start at level 1; one without it may also be level 0.
    EXPECT_GE(title.level, title.achievementName.find('#') == std::string::npos ? 0 : 1);
    EXPECT_LE(title.level, 4);
    EXPECT_GT(title.threshold, 0);
    // Only the part before '#' is translated: "Name#2" gives "Name". Without a '#', find returns
    // npos and substr keeps the whole name.
    tokens.push_back(title.achievementName.substr(0, title.achievementName.find('#')));
    tokens.push_back(title.achievementDescription);
  }
  ExpectTranslated(tokens);
}

}  // namespace
