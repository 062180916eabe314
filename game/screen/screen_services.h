#pragma once
// What the game screen asks of the level map, story and live-event side of the game. Those
// folders sit above the screen, so they implement this and the program hands it over through the
// screen's link (GameScreenLinks::services); without one there is no challenge catalogue, no
// running event and no story.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "economy/iap_reward.h"

namespace PellmoraKit {

class LevelInfo;

class GameScreenServices {
 public:
  virtual ~GameScreenServices() = default;
  // The asset name of challenge level index (from 1); "" outside the catalogue.
  virtual std::string GetChallengeLevelName(int /*index*/) const { return ""; }
  virtual int ChallengeLevelCount() const { return 0; }
  // Challenge level n (from 1) was won in a run with these stars.
  virtual void ChallengeLevelWon(int /*level*/, int /*stars*/) {}
  // The current level of the running event; null when no event runs.
  virtual std::shared_ptr<LevelInfo> GetCurrentEventLevelInfo() const { return nullptr; }
  // The bubbles left for the running event's chain (the level's own count without an event).
  virtual int GetRemainedLevelBubbleNum(int levelBubbles) const { return levelBubbles; }
  // A won event level: the chain moves on; winning its last level pays the chain's rewards in the
  // same saved change as its completion.
  virtual void PassEventLevel(int /*remainBubbleNum*/) {}
  // The running event's level chains: the chain and the level within it the player is at (from
  // 0), and how many levels the current chain has (0 without an event).
  virtual int CurrentLevelChainIdx() const { return 0; }
  virtual int CurrentLevelIdx() const { return 0; }
  virtual int CurrentLevelChainLength() const { return 0; }
  // What completing the current chain pays (shown by the win popup; PassEventLevel pays it).
  virtual std::vector<IapPack::IapReward> GetCurrentEventLevelChainRewards() const { return {}; }
  // The last level of the chain is won: the next chain begins.
  virtual void OnLevelChainComplete() {}
  // A lost event level: the chain starts over from its first level.
  virtual void ResetLevelChainProgress() {}
  // Plays a story once per install; false when there is none of that name or it has played.
  virtual bool CheckStartIntroductionStory(const std::string& /*storyName*/, std::function<void()> /*onFinished*/) {
    return false;
  }
  virtual void EndStory() {}
  // Plays a story whatever its once-only flag; nothing without a story player.
  virtual void StartStory(const std::string& /*storyName*/) {}

  // The services of the running game (its link; the defaults without one).
  static GameScreenServices& Current();
  // Sets the running game's link to these services (not owned); null goes back to none.
  static void Install(GameScreenServices* services);
};

}  // namespace PellmoraKit
