#pragma once
// Turns the cells of a level into bubbles, decides the colours of the bubbles handed to the
// player and puts covers on colour bubbles.
#include <map>
#include <optional>
#include <vector>

#include "game/board/board_links.h"
#include "game/board/bubble_pools.h"
#include "game/board/level.h"
#include "game/board/level_info.h"
#include "platform/core/object.h"


class BubbleFactory : public pf::Component {
 public:
  PellmoraKit::SceneLink<PellmoraKit::LandingLink> GameLogic;
  pf::Ref<::BubblePool> BubblePool;
  // Colour pools of the level's random cells, in the level's shuffled colour order.
  PoolList RandomizedColorBubblePrefabs;
  // The colours of those pools, in the same order.
  std::vector<PellmoraKit::ColorBubbleType> RandomizedColors;
  // Colour pools the bubbles in hand are drawn from.
  PoolList ShootingColorBubblePrefabs;
  // Weights parallel to the shooting list; none until the first colour analysis.
  std::optional<std::vector<int>> colorWeights;
  bool poolsInitialized = false;

  // The key of a place of the saved colour order (BoardSaves::AvailableColor).
  static std::string ColorKey(int index);
  // The level's colours shuffled and saved as the order of its random colours.
  static void SaveColorOrder(PellmoraKit::LevelInfo& levelInfo);
  // The saved order; empty when none is saved or it is damaged.
  static std::vector<PellmoraKit::ColorBubbleType> ReadColorOrder();
  static void DeleteColorOrder();

  // Before the board is built: the shuffled colour order of the level (saved by the start
  // popup, or made here) and the pools of its random cells.
  void PreLevelInitialize(PellmoraKit::LevelInfo& levelInfo);
  // After the board is built: bubbles in hand take the colours of the board, in the order first
  // met from row 0, column 0.
  void PostLevelInitialize(const Level& level);
  // After a colour analysis: the colours still in play, weighted by their counts.
  void PostLevelInitialize(const PellmoraKit::LevelInfo& levelInfo,
                           const std::vector<PellmoraKit::ColorBubbleType>& colors,
                           const std::map<PellmoraKit::ColorBubbleType, int>* colorBubbleCounts);
  // Bubbles in hand take every colour of the level again; the weights stay.
  void ResetAvailableShootingBubbles(const PellmoraKit::LevelInfo& levelInfo);
  void Reset();

  // A bubble in hand of a colour drawn by the weights (uniformly before the first analysis).
  pf::GameObject* CreateRandomColorBubble();
  // A bubble in hand of the shooting colour at that index; a draw when there is none.
  pf::GameObject* CreateRandomColorBubble(int randomColorIdx);
  pf::GameObject* CreateColorBubble(PellmoraKit::ColorBubbleType type);
  // The bubble of a cell; null for an empty cell or a kind without a pool.
  pf::GameObject* CreateBubble(const PellmoraKit::TileInfo* tile);
  // Sets the bubble's cover and hangs a cover object under it (its second child).
  void AddCover(pf::GameObject* bubble, PellmoraKit::CoverType type);
  // An index drawn with chances proportional to the weights; the last index when all are 0.
  static int GetRandomIndexFromWeights(const std::vector<int>& weights);

  // The live board of a level: a bubble for every non-empty cell, in its cell, at its position.
  Level CreateLevel(const PellmoraKit::LevelInfo& levelInfo, ScreenLayoutInfo layout);

 private:
  pf::GameObject* Take(ObjectPool* pool);
  ObjectPool* ColorPool(PellmoraKit::ColorBubbleType type) const;
};

// Shuffles lists in place. The draws come from the platform's generator, which the engine seeds,
// so a replay with the same seed shuffles the same way.
class ListShuffle {
 public:
  template <class T>
  static void Shuffle(std::vector<T>& list) {
    size_t n = list.size();
    while (n > 1) {
      size_t k = static_cast<size_t>(Draw(static_cast<int>(n)));
      --n;
      std::swap(list[k], list[n]);
    }
  }

 private:
  // A uniform integer in [0, n).
  static int Draw(int n);
};
