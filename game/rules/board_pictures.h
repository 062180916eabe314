#pragma once
// The bubbles on screen as pictures of the board model: each event of the rules moves, changes or
// puts away the bubble objects it is about (the grid of the live board, the pools, the covers,
// the board's particle effects and animation triggers, the leaves, the falls and the scroll).
// Sounds, the HUD and the screen's effects are the game screen's (its RulesPlayer).
#include <functional>
#include <unordered_map>
#include <vector>

#include "foundation/object_pool.h"
#include "game/board/board_links.h"
#include "game/board/board_model.h"
#include "game/board/level.h"
#include "game/rules/rules_events.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

class Bubble;
class BubbleFactory;
class BubblePool;
class FxPool;
class GameScroll;
class RulesTimeline;

namespace PellmoraKit {

class BoardPictures {
 public:
  // ---- The scene's pieces (not owned) ----
  Level* level = nullptr;
  BubbleFactory* factory = nullptr;
  BubblePool* pools = nullptr;
  FxPool* fx = nullptr;
  GameScroll* scroll = nullptr;
  std::vector<pf::Ref<pf::GameObject>>* leaves = nullptr;
  RulesTimeline* timeline = nullptr;
  ScreenLayoutInfo layout;
  // Handed to the bubbles made here (the landing of a later shot).
  SceneLink<LandingLink> landing;
  // Shakes the board around a landed shot; the seconds it takes, which the scroll waits for.
  std::function<float(Bubble* shot)> shakeLanding;

  // Forgets every picture; the bubbles of a new board come with the ids of their pieces.
  void Show(const std::vector<std::pair<PieceId, Bubble*>>& pictures);
  // A bubble that shows a piece from now on (a shot, a bubble fired from hand).
  void Add(PieceId piece, Bubble* bubble);
  // The bubble that shows a piece; null when it has none (any more).
  Bubble* PictureOf(PieceId piece) const;
  // Where a piece is on screen: its bubble's position, or its cell's.
  pf::Vec3 PositionOf(const Piece& piece) const;

  // Moves the pictures for one event.
  void Apply(const RulesEvent& event);

  // Gives a pooled object back to its pool, or destroys one that has none.
  static void ReturnToPool(pf::GameObject* object);

 private:
  using BubbleLife = PooledRef<Bubble>;
  // A new bubble for a piece that appears (a colour from a void, a colour change).
  Bubble* MakePicture(const Piece& piece);
  void ClearCell(const Piece& piece, Bubble* bubble);
  // The old bubble leaves its cell whole, cover and all; the new one takes its place.
  void ReplacePicture(const Piece& old, Bubble* fresh, PieceId freshPiece);
  void Forget(PieceId piece);

  std::unordered_map<PieceId, BubbleLife> pictures;
  std::unordered_map<int, pf::Ref<pf::GameObject>> flights;
  // Where the last skill bubble or bought booster was when it left (its effect shows there).
  pf::Vec3 lastSpecialAt{};
};

}  // namespace PellmoraKit
