#include <gtest/gtest.h>

#include <memory>

#include "platform/storage/prefs.h"
#include "progression/level_services.h"
#include "progression/progression_saves.h"

namespace {

// An introduction story plays once per install: its flag is saved when it starts, so neither a
// second call nor a fresh story manager (the next run) plays it again.
TEST(StoryManagerTest, AnIntroductionStoryPlaysOncePerInstall) {
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  EXPECT_EQ(ProgressionSaves::StoryFinished("Intro").key(), "FinishStoryIntro");
  PellmoraKit::StoryManager stories;
  stories.AddStory("Intro", {"Hello", "Bye"});
  int finished = 0;
  EXPECT_FALSE(stories.CheckStartIntroductionStory("Missing", [&] { ++finished; }));
  ASSERT_TRUE(stories.CheckStartIntroductionStory("Intro", [&] { ++finished; }));
  EXPECT_EQ(pf::PlayerPrefs::GetInt("FinishStoryIntro", 0), 1);
  ASSERT_NE(stories.CurrentLine(), nullptr);
  EXPECT_EQ(*stories.CurrentLine(), "Hello");
  stories.NextMessage();
  stories.NextMessage();
  EXPECT_FALSE(stories.IsInStory);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(stories.CheckStartIntroductionStory("Intro", [&] { ++finished; }));
  PellmoraKit::StoryManager nextRun;
  nextRun.AddStory("Intro", {"Hello"});
  EXPECT_FALSE(nextRun.CheckStartIntroductionStory("Intro", [&] { ++finished; }));
  EXPECT_EQ(finished, 1);
}

}  // namespace
