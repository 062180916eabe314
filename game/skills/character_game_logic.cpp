/*
 * Connects the animal in play to the rules of a level. SetupCharacter stores the animal, the bonus
 * methods turn its saved level into score, and UpdateSkillReleasedStatus charges its skills from
 * the model's record of the shot. A magic skill takes its strength from MainSkillNumber, gathers
 * piece ids from the lowest rows and hands them to the model. The skill methods here end in
 * CloseSkill on each path, early exits included, because that step gives the input back.
 * UpdateColorInfo passes the colours left on the board to the factory and the launcher.
 */
#include "game/skills/character_game_logic.h"

#include <algorithm>
#include <deque>
#include <set>
#include <string>

#include "foundation/values.h"
#include "game/board/booster_bubble.h"
#include "game/board/bubble.h"
#include "game/board/bubble_factory.h"
#include "game/board/color_bubble.h"
#include "game/board/level.h"
#include "game/board/level_info.h"
#include "game/board/pieces.h"
#include "platform/core/log.h"
#include "platform/core/random.h"

namespace PellmoraKit {

namespace {

constexpr const char* kEmptyBoard = "No bubbles on board when removing covers";

bool Holds(const std::vector<Bubble*>& list, const Bubble* b) {
  return std::find(list.begin(), list.end(), b) != list.end();
}

}  // namespace

void CharacterGameLogic::SetupCharacter(std::shared_ptr<CharacterData> data) {
  character = std::move(data);
  // Reads the name through character, since data has just been moved from. A null animal is
  // accepted and counts as level 1.
  characterLevel = character ? Values::GetCharacterLevel(character->characterName) : 1;
}

// The level is read from the saved values at each call, so characterLevel, taken once in
// SetupCharacter, plays no part here. A falling bubble earns the FallingShootNum bonus on top of
// the DestroyBubbleNum one.
int CharacterGameLogic::GetBonusPointForDestroyingBubble(bool isFall) {
  if (!character) return 0;
  const int level = Values::GetCharacterLevel(character->characterName);
  int bonus = character->GetBonusPoint(SkillConditionType::DestroyBubbleNum, level);
  if (isFall) bonus += character->GetBonusPoint(SkillConditionType::FallingShootNum, level);
  return bonus;
}

int CharacterGameLogic::GetShotBonus(int destroyBubbleNum) {
  if (!character) return 0;
  const ShotStatus& shot = model().shot();
  return character->GetShotBonusPoint(shot.effective, shot.bounced, shot.penetrated, destroyBubbleNum,
                                      model().comboNum);
}

// ---------------------------------------------------------------------------------------------
// Skills

int CharacterGameLogic::GetSkillIdx(const SkillData* skillData) const {
  // Skills are matched by address, so an equal copy of a skill is not found and gives -1.
  if (!character) return -1;
  for (size_t i = 0; i < character->skillDatas.size(); ++i)
    if (character->skillDatas[i].get() == skillData) return static_cast<int>(i);
  return -1;
}

// The saved level is looked up by the animal's name and the skill's place in the list, so
// reordering the skills of an asset changes which saved level each one gets.
int CharacterGameLogic::GetSkillLevel(const SkillData* skillData) const {
  if (!character) return 1;
  return Values::GetSkillLevelOfCharacter(character->characterName, GetSkillIdx(skillData));
}

// Callers treat a result of 0 differently: ColorChange and TriggerBoosters still work on one row,
// while ColorEliminationMagic then covers no row at all.
int CharacterGameLogic::MainSkillNumber() const {
  if (!character || character->skillDatas.empty() || !character->skillDatas[0]) return 0;
  const SkillData* skill = character->skillDatas[0].get();
  return skill->GetPropNum(GetSkillLevel(skill));
}

// The charge is written into the conditions of the shared CharacterData, not into this object. The
// conditions come first so that playerBubbles refreshes from the new counts, and that refresh runs
// even without an animal.
void CharacterGameLogic::UpdateSkillReleasedStatus() {
  const ShotStatus& shot = model().shot();
  if (character)
    for (auto& skill : character->skillDatas)
      if (skill)
        for (auto& condition : skill->skillConditions)
          condition.UpdateCondition(shot.effective, shot.bounced, shot.penetrated, shot.falling, shot.destroyed,
                                    shot.fell);
  if (playerBubbles) playerBubbles->UpdateSkillReleaseStatus();
}

// ---------------------------------------------------------------------------------------------
// Rows near the bottom

std::vector<int> CharacterGameLogic::GetRowsNearBottom(int rowNum) const {
  std::vector<int> rows;
  const int bottom = GetBottomRowIdx();
  if (bottom < 0) {
    pf::Log::Error(kEmptyBoard);
    return rows;
  }
  // The test on r == bottom lets the bottom row in even when rowNum is 0 or less. With bottom 5
  // and rowNum 3 the rows are 5, 4, 3; with bottom 1 they stop at 1, 0.
  for (int r = bottom; r >= 0 && (r == bottom || static_cast<int>(rows.size()) < rowNum); --r) rows.push_back(r);
  return rows;
}

void CharacterGameLogic::IterateBottomRow(int bottomRowIdx, int layerNum,
                                          const std::function<void(const Piece&)>& visit) const {
  const BoardModel& board = model().board();
  if (bottomRowIdx < 0) return;
  // Both ends are included, hence the + 1: bottom row 7 with 3 layers gives top 5, so rows 7, 6
  // and 5 are walked.
  const int top = std::max(0, bottomRowIdx - std::max(1, layerNum) + 1);
  for (int r = bottomRowIdx; r >= top; --r)
    for (int c = 0; c < board.Width(r); ++c)
      if (const Piece* p = board.At(r, c); p && p->IsColor()) visit(*p);
}

// ---------------------------------------------------------------------------------------------
// Magic skills

void CharacterGameLogic::ColorChange() {
  const int n = MainSkillNumber();
  const int bottom = GetBottomRowIdx();
  if (bottom < 0) {
    // A cleared board has ended the level already; the skill still lets go of the input.
    pf::Log::Error(kEmptyBoard);
    CloseSkill();
    return;
  }
  std::vector<ColorBubbleType> colors;
  IterateBottomRow(bottom, n, [&](const Piece& p) {
    if (std::find(colors.begin(), colors.end(), p.color) == colors.end()) colors.push_back(p.color);
  });
  // A board with a single colour in these rows has nothing to turn into, so it stays as it is and
  // only the closing step runs.
  if (colors.size() >= 2 && bubbleFactory) {
    const int k = static_cast<int>(colors.size());
    const int i = pf::Random::Range(0, k);
    int j = pf::Random::Range(0, k - 1);
    if (j == i) j = i + 1;
    const ColorBubbleType from = colors[static_cast<size_t>(i)];
    const ColorBubbleType to = colors[static_cast<size_t>(j)];
    // Ids are gathered first and replaced after the walk, because the visitor receives references
    // into the board that Replace is about to change.
    std::vector<PieceId> targets;
    IterateBottomRow(bottom, n, [&](const Piece& p) {
      if (p.color == from) targets.push_back(p.id);
    });
    for (PieceId target : targets) model().Replace(target, Piece::Color(to));
  }
  CloseSkill();
}

void CharacterGameLogic::TriggerBoosters() {
  const int n = MainSkillNumber();
  const int bottom = GetBottomRowIdx();
  if (bottom < 0) {
    pf::Log::Error(kEmptyBoard);
    CloseSkill();
    return;
  }
  const BoardModel& board = model().board();
  std::vector<PieceId> boosters;
  // The same window of rows as in IterateBottomRow, which can't be used here because it passes on
  // colour pieces only.
  for (int r = bottom; r >= std::max(0, bottom - std::max(1, n) + 1); --r)
    for (int c = 0; c < board.Width(r); ++c)
      if (const Piece* p = board.At(r, c); p && p->IsBooster()) boosters.push_back(p->id);
  model().DestroyTiles(std::move(boosters), {.transformVoids = false});
  CloseSkill();
}

// When the bubble in hand is not a ColorBubble, or the board is empty, the list stays empty and
// the skill still closes. The row count is not raised to one here: with bottom 8, n = 5 covers
// rows 8 to 4, and n = 0 covers none. Pieces off the screen are left out.
void CharacterGameLogic::ColorEliminationMagic(Bubble* primaryColorBubble) {
  const int n = MainSkillNumber();
  const int bottom = GetBottomRowIdx();
  const BoardModel& board = model().board();
  std::vector<PieceId> list;
  if (auto* inHand = As<ColorBubble>(primaryColorBubble); inHand && bottom >= 0)
    for (int r = bottom; r >= std::max(0, bottom - n + 1); --r)
      for (int c = 0; c < board.Width(r); ++c)
        if (const Piece* p = board.At(r, c); p && p->IsColor() && p->color == inHand->Type && OnScreen(*p))
          list.push_back(p->id);
  model().DestroyTiles(std::move(list));
  CloseSkill();
}

void CharacterGameLogic::RemoveBubbles(const std::vector<Bubble*>& bubblesToExplode) {
  DestroyTiles(bubblesToExplode, {.simulateExplode = false});
  CloseSkill();
}

void CharacterGameLogic::RandomExplosions(const std::vector<Bubble*>& explosionCenterBubbles, bool forceDestroyCenter) {
  // Ids are kept once each, so a piece lying near two centres is handed over a single time. All
  // neighbourhoods are collected before anything is destroyed, so the first blast can't shrink the
  // area of the next.
  std::vector<PieceId> sampled;
  // Around the cell of each centre, gone or not.
  for (Bubble* centre : explosionCenterBubbles)
    if (centre)
      for (PieceId id : model().board().NeighboursInRadius(centre->Row, centre->Column))
        if (std::find(sampled.begin(), sampled.end(), id) == sampled.end()) sampled.push_back(id);
  pf::Log::Info("sampled bubble count : " + std::to_string(sampled.size()));
  model().DestroyTiles(std::move(sampled), {.simulateExplode = false});
  // A second pass aimed at the centres themselves, with forceDestroy set, after their surroundings
  // have been handled.
  if (forceDestroyCenter) DestroyTiles(explosionCenterBubbles, {.forceDestroy = true, .simulateExplode = false});
  CloseSkill();
}

// ---------------------------------------------------------------------------------------------
// Random targets

std::vector<Bubble*> CharacterGameLogic::GetRandomBubbles(int bubbleNum) const {
  return RulesModel::SelectSampling(GetVisibleBubbles(), bubbleNum);
}

std::vector<Bubble*> CharacterGameLogic::GetRandomNonoverlappingBubbles(
    int bubbleNum, int range, const std::function<bool(Bubble*)>& filterCondition) const {
  // Each pick removes its surroundings from the candidates and parks them in overlapped, which is
  // drawn on only when the candidates run out. Every bubble is thus in one list at a time and
  // can't be picked twice.
  std::vector<Bubble*> candidates;
  for (Bubble* b : GetVisibleBubbles())
    if (!filterCondition || filterCondition(b)) candidates.push_back(b);
  std::vector<Bubble*> overlapped, result;
  for (int k = 0; k < bubbleNum; ++k) {
    if (candidates.empty()) {
      pf::Log::Warning("Unable to avoid overlapping! Turn to sample on overlapped area");
      // Fills only the places still open: with bubbleNum 5 and three picks made, k is 3 and two
      // more are sampled.
      for (Bubble* b : RulesModel::SelectSampling(overlapped, bubbleNum - k)) result.push_back(b);
      break;
    }
    const int at = pf::Random::Range(0, static_cast<int>(candidates.size()));
    Bubble* pick = candidates[static_cast<size_t>(at)];
    // The pick leaves the list before its surroundings are searched, or it could land in
    // overlapped and be chosen again.
    candidates.erase(candidates.begin() + at);
    // Two areas of radius range can share a cell while their centres are up to 2 x range rings
    // apart, so everything that near is excluded. For range 1 that is two rings.
    const std::vector<Bubble*> near = BubblesOf(model().board().NeighboursInRadius(pick->Row, pick->Column, 2 * range));
    // Walks backwards so that erasing an entry doesn't shift the ones still to be tested.
    for (int i = static_cast<int>(candidates.size()) - 1; i >= 0; --i)
      if (Holds(near, candidates[static_cast<size_t>(i)])) {
        overlapped.push_back(candidates[static_cast<size_t>(i)]);
        candidates.erase(candidates.begin() + i);
      }
    result.push_back(pick);
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Colour analysis

void CharacterGameLogic::UpdateColorInfo() {
  const BoardModel& board = model().board();
  const auto counts = GetBFSAchievableColorsInLevel(board);
  const auto colors = GetAvailableColorsInLevel(board);
  // The factory gets a pointer to the local map, good only for the duration of this call, and null
  // when the board is empty. The colours list covers the whole board, reachable or not.
  if (bubbleFactory && levelInfo) bubbleFactory->PostLevelInitialize(*levelInfo, colors, counts ? &*counts : nullptr);
  if (playerBubbles) playerBubbles->UpdateAvailableColors(colors);
}

std::vector<ColorBubbleType> CharacterGameLogic::GetAvailableColorsInLevel(const BoardModel& board) {
  return board.ColorsInReadingOrder();
}

std::vector<ColorBubbleType> CharacterGameLogic::GetAvailableColorsInLevel(const Level& level) {
  return GetAvailableColorsInLevel(BoardOf(level));
}

// A breadth-first search that starts from every cell of the bottom row, spreads through empty
// cells and stops at the first piece on each path. Colour pieces are counted, others merely block.
// An empty board gives no map, while a board whose reached pieces have no colour gives an empty
// one.
std::optional<std::map<ColorBubbleType, int>> CharacterGameLogic::GetBFSAchievableColorsInLevel(
    const BoardModel& board) {
  const int bottom = board.GetGround();
  if (bottom < 0) return std::nullopt;
  const int top = std::max(0, bottom - (kVisibleRows - 1));
  std::map<ColorBubbleType, int> counts;
  std::deque<std::pair<int, int>> queue;
  std::set<std::pair<int, int>> visited;
  for (int c = 0; c < board.Width(bottom); ++c) {
    queue.emplace_back(bottom, c);
    visited.emplace(bottom, c);
  }
  while (!queue.empty()) {
    const auto p = queue.front();
    queue.pop_front();
    // Neighbours are queued unclipped, column -1 included, so positions are checked here before
    // the board is read.
    if (p.first < top || IsOutOfBound(p, board)) continue;
    if (const Piece* piece = board.At(p.first, p.second)) {
      if (piece->IsColor()) ++counts[piece->color];
      continue;
    }
    // Cells are marked when queued, not when taken out, so a piece touched from several sides is
    // counted once.
    for (const auto& next : GetNeighborPosition(p))
      if (visited.insert(next).second) queue.push_back(next);
  }
  return counts;
}

std::optional<std::map<ColorBubbleType, int>> CharacterGameLogic::GetBFSAchievableColorsInLevel(const Level& level) {
  return GetBFSAchievableColorsInLevel(BoardOf(level));
}

bool CharacterGameLogic::IsOutOfBound(std::pair<int, int> pos, const BoardModel& board) {
  const auto [r, c] = pos;
  // The row has to be checked before Width(r) is asked, as the width depends on the row.
  return r < 0 || r >= board.Rows || c < 0 || c >= board.Width(r);
}

// Gives the two side cells and the two above; the search never steps down. Odd rows sit half a
// cell to the right, so (3, 2) has (2, 2) and (2, 3) above it, while (4, 2) has (3, 1) and (3, 2).
std::vector<std::pair<int, int>> CharacterGameLogic::GetNeighborPosition(std::pair<int, int> pos) {
  const auto [r, c] = pos;
  if (r % 2 != 0) return {{r, c - 1}, {r, c + 1}, {r - 1, c}, {r - 1, c + 1}};
  return {{r, c - 1}, {r, c + 1}, {r - 1, c - 1}, {r - 1, c}};
}

}  // namespace PellmoraKit
