/*
 * Carries out the events of the rules on the bubble objects of the scene. A map from piece ids to
 * bubbles ties the model to the scene: Show fills it for a new board, and Apply looks up the
 * event's piece, moves, animates, swaps or removes its object and keeps the level's grid in step.
 * Objects come from pools and go back there, so leftover state has to be reset. Factory objects in
 * the air are held apart in flights until they land. Delayed steps go to the timeline and test
 * their references, since the targets may be gone by then.
 */
#include "game/rules/board_pictures.h"

#include "game/board/blocker_bubble.h"
#include "game/board/board_effects.h"
#include "game/board/booster_bubble.h"
#include "game/board/bubble.h"
#include "game/board/bubble_factory.h"
#include "game/board/bubble_pools.h"
#include "game/board/color_bubble.h"
#include "game/board/falling.h"
#include "game/board/game_scroll.h"
#include "game/board/level_utils.h"
#include "game/board/special_bubble.h"
#include "game/rules/rules_model.h"
#include "game/rules/rules_timeline.h"
#include "platform/core/log.h"
#include "platform/render/sprite.h"

namespace PellmoraKit {

namespace {

// The pool marker of a bubble, looked up once: the pool adds it when it makes the copy.
PooledObject* PoolMarker(Bubble* b) {
  // The flag is kept apart from the pointer because a bubble without a marker is a valid answer
  // that must be remembered too.
  if (!b->poolMarkerKnown) {
    b->poolMarker = b->GetComponent<PooledObject>();
    b->poolMarkerKnown = true;
  }
  return b->poolMarker;
}

void SetSortingLayer(pf::GameObject* object, const std::string& layer) {
  if (!object) return;
  for (auto* renderer : object->GetComponentsInChildren<pf::SpriteRenderer>(true)) renderer->SetSortingLayerName(layer);
}

void HangCover(pf::GameObject* cover, Bubble* bubble) {
  cover->SetParent(bubble->gameObject(), false);
  cover->transform().SetLocalPosition({0, 0, 0});
  // Index 1 is a contract: CoverRemoved takes child 1 for the cover, and child 0 is the one the
  // pop and touch animations run on.
  cover->SetSiblingIndex(1);
}

}  // namespace

void BoardPictures::ReturnToPool(pf::GameObject* object) {
  if (!object) return;
  auto* marker = object->GetComponent<PooledObject>();
  if (ObjectPool* pool = marker ? marker->Pool.Get() : nullptr)
    pool->ReturnObject(object);
  else
    pf::Destroy(object);
}

void BoardPictures::Show(const std::vector<std::pair<PieceId, Bubble*>>& shown) {
  // Only the links are dropped; this call does not touch the old bubbles themselves. Emptying
  // flights makes a late landing from the old board do nothing.
  pictures.clear();
  flights.clear();
  for (auto [piece, bubble] : shown) Add(piece, bubble);
}

void BoardPictures::Add(PieceId piece, Bubble* bubble) {
  // Id 0 means no piece. Adding an id that is already there replaces its bubble.
  if (!piece || !bubble) return;
  pictures[piece] = BubbleLife(bubble, PoolMarker(bubble));
}

Bubble* BoardPictures::PictureOf(PieceId piece) const {
  auto it = pictures.find(piece);
  return it == pictures.end() ? nullptr : it->second.Get();
}

void BoardPictures::Forget(PieceId piece) { pictures.erase(piece); }

pf::Vec3 BoardPictures::PositionOf(const Piece& piece) const {
  if (Bubble* b = PictureOf(piece.id)) return b->transform().position();
  const pf::Vec2 at = LevelUtils::CalculatePosition(layout, piece.row, piece.column);
  return {at.x, at.y, 0};
}

// Handles only colours and blockers; other kinds end in the error below. The caller still has to
// set Row and Column, place the bubble and Add it under its id.
Bubble* BoardPictures::MakePicture(const Piece& piece) {
  pf::GameObject* object = nullptr;
  if (piece.IsColor()) {
    object = factory ? factory->CreateColorBubble(piece.color) : nullptr;
  } else if (piece.IsBlocker()) {
    ObjectPool* pool = pools ? pools->GetBlockerBubblePool(piece.blocker) : nullptr;
    object = pool ? pool->GetObject() : nullptr;
    // A pooled copy may still carry the cracks or the count of its last use.
    if (auto* rock = object ? object->GetComponent<RockBubble>() : nullptr) rock->Reset();
    if (auto* timed = object ? object->GetComponent<TimedBlockerBubble>() : nullptr) timed->ResetCount();
  }
  Bubble* bubble = object ? object->GetComponent<Bubble>() : nullptr;
  if (!bubble) {
    pf::Log::Error("no bubble to show a " + piece.Name() + " with");
    return nullptr;
  }
  bubble->GameLogic = landing;
  return bubble;
}

void BoardPictures::ClearCell(const Piece& piece, Bubble* bubble) {
  if (!level || piece.row < 0 || piece.row >= static_cast<int>(level->Tiles.size())) return;
  auto& slots = level->Tiles[static_cast<size_t>(piece.row)];
  if (piece.column < 0 || piece.column >= static_cast<int>(slots.size())) return;
  auto& slot = slots[static_cast<size_t>(piece.column)];
  // With a bubble given, the slot is emptied only while it still holds that bubble, so a successor
  // already placed there survives. Null empties it whatever it holds.
  if (!bubble || slot.Get() == bubble) slot.Reset();
}

// The order of steps matters: the new bubble copies the old one's position while that is still on
// the board, the old one is stripped and put away, and its id is forgotten before the new one is
// added, so the new link survives even if both ids are equal. With no fresh bubble the cell just
// ends up empty.
void BoardPictures::ReplacePicture(const Piece& old, Bubble* fresh, PieceId freshPiece) {
  Bubble* target = PictureOf(old.id);
  if (fresh) {
    if (target) fresh->transform().SetPosition(target->transform().position());
    fresh->Row = old.row;
    fresh->Column = old.column;
  }
  if (target) {
    // The old bubble leaves whole, cover and all: it is not popped, scores nothing, and no ice
    // keeps it on the board outside its cell.
    target->IsBeingDestroyed = true;
    target->SetColliderEnabled(false);
    if (auto* color = As<ColorBubble>(target); color && color->CoverType != CoverType::None) {
      color->ReturnCoverObject();
      color->CoverType = CoverType::None;
    }
    ClearCell(old, target);
    if (auto* rock = As<RockBubble>(target)) rock->Reset();
    ReturnToPool(target->gameObject());
  } else {
    ClearCell(old, nullptr);
  }
  Forget(old.id);
  if (fresh) {
    if (level) level->SetTile(old.row, old.column, fresh);
    Add(freshPiece, fresh);
  }
}

void BoardPictures::Apply(const RulesEvent& e) {
  const Piece& p = e.piece;
  switch (e.kind) {
    case RulesEventKind::Placed: {
      Bubble* shot = PictureOf(p.id);
      const pf::Vec2 at = LevelUtils::CalculatePosition(layout, p.row, p.column);
      if (timeline && shot) timeline->Move(shot->gameObject(), {at.x, at.y, 0}, RulesModel::kSlideTime);
      if (level) {
        // A non-zero amount adds a row first, because the row has to exist before SetTile: with
        // rows 0 to 4, a landing in row 5 needs it.
        if (e.amount) level->AddBottomRow();
        level->SetTile(p.row, p.column, shot);
      }
      if (shot) {
        shot->Row = p.row;
        shot->Column = p.column;
      }
      // The shake is started here and returns its length in seconds, which becomes the delay of
      // the scroll; without a shot or a handler the delay is 0.
      const float shake = shakeLanding && shot ? shakeLanding(shot) : 0.f;
      if (timeline) {
        pf::Ref<GameScroll> ref(scroll);
        timeline->After(shake, [ref] {
          if (GameScroll* s = ref.Get()) s->PerformScroll();
        });
      }
      break;
    }
    case RulesEventKind::Discarded:
      if (Bubble* shot = PictureOf(p.id)) ReturnToPool(shot->gameObject());
      Forget(p.id);
      break;
    case RulesEventKind::BlockerTouched: {
      Bubble* blocker = PictureOf(p.id);
      if (!blocker) break;
      const bool trigger = p.blocker == BlockerBubbleType::SpikeBubble || p.blocker == BlockerBubbleType::SkullBubble;
      if (trigger) BoardAnimation::Trigger(blocker->gameObject()->GetChild(0), "Trigger");
      if ((p.blocker == BlockerBubbleType::SkullBubble || p.blocker == BlockerBubbleType::LandMine) && fx)
        PlaceEffect(fx->GetCoverParticlePool(CoverType::MinusThree), blocker->transform().position());
      break;
    }
    case RulesEventKind::BoosterTouched:
      if (p.booster == BoosterBubbleType::BubbleTreasure)
        if (Bubble* treasure = PictureOf(p.id)) BoardAnimation::Play(treasure->gameObject(), "Shake");
      break;
    case RulesEventKind::Popped:
      if (Bubble* b = PictureOf(p.id)) {
        // The link stays in place, so that a later event for this piece can still find the bubble.
        b->Explode();
        BoardAnimation::Trigger(b->gameObject()->GetChild(0), "Explode");
      }
      break;
    case RulesEventKind::Destroyed: {
      Bubble* b = PictureOf(p.id);
      Forget(p.id);
      if (!b) {
        ClearCell(p, nullptr);
        break;
      }
      b->IsBeingDestroyed = true;
      b->SetColliderEnabled(false);
      // Has to be read before the bubble is pooled or destroyed; SpecialShotEnded uses it when the
      // piece is no longer there.
      if (p.IsSpecial() || p.IsBought()) lastSpecialAt = b->transform().position();
      if (PooledObject* marker = PoolMarker(b)) {
        if (auto* rock = As<RockBubble>(b)) rock->Reset();
        if (ObjectPool* pool = marker->Pool.Get())
          pool->ReturnObject(b->gameObject());
        else
          pf::Destroy(b->gameObject());
      } else {
        pf::Destroy(b->gameObject());
      }
      if (!e.flag) ClearCell(p, b);
      break;
    }
    case RulesEventKind::Destroying:
      if (Bubble* b = PictureOf(p.id)) {
        if (auto* timed = As<TimedBlockerBubble>(b)) timed->ResetCount();
        if (p.CanBeDestroyed()) b->ShowExplosionFx(fx);
      }
      break;
    case RulesEventKind::Cracked:
      if (auto* rock = As<RockBubble>(PictureOf(p.id))) {
        rock->Downgrade();
        if (fx) PlaceEffect(fx->GetBlockerBubbleParticlePool(BlockerBubbleType::Stone), rock->transform().position());
      }
      break;
    case RulesEventKind::Loosened:
      if (Bubble* b = PictureOf(p.id)) {
        if (p.IsBlocker()) {
          if (p.blocker != BlockerBubbleType::IronBubble) b->ShowExplosionFx(fx);
        } else if (p.IsColor()) {
          BoardAnimation::Trigger(b->gameObject(), "Falling");
        }
      }
      break;
    case RulesEventKind::Fell: {
      Bubble* b = PictureOf(p.id);
      // The bubble is unlinked and its cell freed first, since from here on its Falling component
      // takes over; it is not pooled here.
      Forget(p.id);
      ClearCell(p, b);
      if (b)
        if (auto* falling = b->GetComponent<Falling>()) falling->Fall();
      break;
    }
    case RulesEventKind::LeafReleased: {
      if (!leaves || e.column < 0 || e.column >= static_cast<int>(leaves->size())) break;
      auto& entry = (*leaves)[static_cast<size_t>(e.column)];
      pf::GameObject* leafObject = entry.Get();
      if (!leafObject) break;
      BoardAnimation::Trigger(leafObject, "Release");
      if (auto* leaf = leafObject->GetComponent<Leaf>()) leaf->Destroy();
      // An empty entry marks the column as leafless, both for a repeated event and when GameLogic
      // next counts the leaves.
      entry.Reset();
      break;
    }
    case RulesEventKind::CoverRemoved: {
      Bubble* b = PictureOf(p.id);
      pf::GameObject* object = b ? b->gameObject() : nullptr;
      // Child 0 belongs to the bubble and child 1 is the cover, so fewer than two children means
      // there is nothing to remove.
      if (!object || object->ChildCount() < 2) {
        pf::Log::Error("has less than two childs when in remove cover, abort!");
        if (auto* color = As<ColorBubble>(b)) color->CoverType = CoverType::None;
        break;
      }
      if (auto* color = As<ColorBubble>(b)) color->CoverType = CoverType::None;
      // Taken now because the bubble may have moved or been reused when the delayed step runs.
      const pf::Vec3 at = object->transform().position();
      pf::GameObject* cover = object->GetChild(1);
      BoardAnimation::Trigger(cover, "Explode");
      if (!timeline) break;
      pf::Ref<pf::GameObject> coverRef(cover), owner(object);
      pf::Ref<FxPool> effects(fx);
      const CoverType old = e.cover;
      timeline->After(RulesModel::kDestroyDelay, [coverRef, owner, effects, old, at] {
        if (FxPool* f = effects.Get()) PlaceEffect(f->GetCoverParticlePool(old), at);
        // Only while it still hangs under that bubble: a bubble gone to its pool took its cover along.
        pf::GameObject* c = coverRef.Get();
        if (c && owner && c->Parent() == owner.Get()) ReturnToPool(c);
      });
      break;
    }
    case RulesEventKind::CoverAdded: {
      auto* color = As<ColorBubble>(PictureOf(p.id));
      if (!color) break;
      color->CoverType = e.cover;
      ObjectPool* pool = pools ? pools->GetCoverPool(e.cover) : nullptr;
      if (pf::GameObject* cover = pool ? pool->GetObject() : nullptr) HangCover(cover, color);
      break;
    }
    case RulesEventKind::VoidTransformed: {
      Bubble* fresh = MakePicture(e.other);
      Bubble* old = PictureOf(p.id);
      if (fresh) {
        fresh->Row = p.row;
        fresh->Column = p.column;
        if (old) fresh->transform().SetPosition(old->transform().position());
        if (level) level->SetTile(p.row, p.column, fresh);
        Add(e.other.id, fresh);
      } else {
        ClearCell(p, old);
      }
      // Comes after Add, so the new piece needs an id of its own: with the same id the new link
      // would be erased here.
      Forget(p.id);
      if (old) {
        old->ShowExplosionFx(fx);
        ReturnToPool(old->gameObject());
      }
      break;
    }
    case RulesEventKind::Replaced: ReplacePicture(p, MakePicture(e.other), e.other.id); break;
    case RulesEventKind::TimerCounted:
      if (auto* timed = As<TimedBlockerBubble>(PictureOf(p.id))) timed->SetCount(p.roundCount);
      break;
    case RulesEventKind::FactoryFlight: {
      pf::GameObject* object = nullptr;
      if (e.cover != CoverType::None) {
        ObjectPool* pool = pools ? pools->GetCoverPool(e.cover) : nullptr;
        object = pool ? pool->GetObject() : nullptr;
      } else {
        ObjectPool* pool = pools ? pools->GetBlockerBubblePool(e.blocker) : nullptr;
        object = pool ? pool->GetObject() : nullptr;
        if (object) {
          if (auto* b = object->GetComponent<Bubble>()) {
            // A blocker in the air must not stop shots; its collider is switched on again when it
            // lands.
            b->SetColliderEnabled(false);
            b->GameLogic = landing;
          }
          if (auto* rock = object->GetComponent<RockBubble>()) rock->Reset();
          if (auto* t = object->GetComponent<TimedBlockerBubble>()) t->ResetCount();
        }
      }
      if (!object) break;
      object->transform().SetPosition(PositionOf(p));
      SetSortingLayer(object, "GameHover");
      if (timeline) timeline->Move(object, PositionOf(e.other), RulesModel::kFlyPeriod);
      flights[e.flight] = object;
      break;
    }
    case RulesEventKind::FlightLanded: {
      auto it = flights.find(e.flight);
      if (it == flights.end()) break;
      pf::GameObject* object = it->second.Get();
      // Erased at once, so a second landing with the same number finds nothing.
      flights.erase(it);
      if (!object) break;
      Bubble* target = PictureOf(e.other.id);
      // A Bubble component tells a flying blocker from a flying cover. A blocker takes the
      // target's cell, a cover hangs on the target if that is a colour bubble; with the flag unset
      // or the target gone, both are put away.
      if (auto* blocker = object->GetComponent<Bubble>()) {
        if (e.flag && target) {
          ReplacePicture(e.other, blocker, p.id);
          blocker->SetColliderEnabled(true);
        } else {
          ReturnToPool(object);
        }
      } else if (auto* color = As<ColorBubble>(target); e.flag && color) {
        color->CoverType = e.cover;
        HangCover(object, color);
      } else {
        ReturnToPool(object);  // its bubble left the board, or got a cover meanwhile
      }
      // Undoes the hover layer from the start of the flight, also for a copy that went back to its
      // pool and will be handed out again.
      SetSortingLayer(object, "Game");
      break;
    }
    case RulesEventKind::SpecialShotEnded: {
      if (!fx) break;
      ObjectPool* pool = p.kind == BubbleKind::HorizontalBombBooster
                             ? fx->GetBoosterBubbleParticlePool(BoosterBubbleType::HorizontalBomb)
                             : fx->EnergyBubblePool.Get();
      // The flag chooses the place where the special bubble was destroyed; otherwise the effect
      // goes to the other piece, and with neither none is shown.
      if (e.flag)
        PlaceEffect(pool, lastSpecialAt);
      else if (e.other)
        PlaceEffect(pool, PositionOf(e.other));
      break;
    }
    case RulesEventKind::Scroll:
      if (scroll) scroll->PerformScroll();
      break;
    // The remaining kinds change no picture and are left to GameLogic::Play and its listener.
    default: break;
  }
}

}  // namespace PellmoraKit
