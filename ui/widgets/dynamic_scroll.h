/*
 * Keeps a window of live entries over a longer vector of items and shifts that window as the
 * scroll rect reports movement. Initiate binds the listeners, switches the rect to unrestricted
 * movement and fills the window through CreateList. From then on OnScroll lets LimitScroll test
 * the ends first, and Recycle then swaps an entry that left for one at the neighbouring index. The
 * shared state is the set of entries in use in objectPool with their indices and anchored
 * positions; the highest, lowest and centred entries are searched from it afresh. Initiate must
 * have succeeded before positions or bounds are asked for.
 */
#pragma once
// A long list of data items in a scroll view that makes only as many entry objects as cover about
// twice the viewport. An entry that leaves the view at one end goes back to the pool and is taken
// again for the item that enters at the other end. One direction only, vertical or horizontal.
// It tracks the entry nearest the viewport's centre, scrolls to an index with an animation, can
// snap to the centred entry when the content stops, holds the content at both ends of the list
// and feeds optional scrollbars.
//
// Coordinates are the anchored positions as they stand: C is the content's position in the
// viewport, an entry E sits at (E.x, E.y) in the content. A vertical list runs downward from
// y = 0, a horizontal one to the right from x = 0; entry templates are anchored to the content's
// top left so that these describe the list as laid out.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/log.h"
#include "platform/tween/tween.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "ui/widgets/dynamic_scroll_rect.h"
#include "ui/widgets/pooling.h"

namespace dynamicscroll {

// A set flag names a direction in which the content may not move further.
enum ScrollDirection : int { NONE = 1, LEFT = 2, RIGHT = 4, UP = 8, DOWN = 16 };

// The part of an entry that does not depend on the item type, so that CompareTo can order entries
// of different lists. The index is the place in the data vector, not in the pool.
class IScrollItem {
 public:
  virtual ~IScrollItem() = default;
  virtual void Reset() = 0;
  virtual int CurrentIndex() const = 0;
  virtual void SetCurrentIndex(int index) = 0;
  virtual pf::RectTransform* RectTransform() = 0;
};

// Base of the row objects for items of type T. The list writes the index, the centred flag and the
// viewport position; a row reads them and shows the item.
template <class T>
class DynamicScrollObject : public pooling::PoolingObject, public IScrollItem {
 public:
  // Initiate sets this to the list's RefreshPosition. A row that changes its own size calls it to
  // have the rows after it moved.
  std::function<void()> refreshListAction;
  bool IsCentralized = false;
  // The entry's middle, measured from the viewport's top or left edge. Refreshed by
  // UpdateObjectsCentralizedPosition, so it is stale between two such calls.
  pf::Vec2 PositionInViewport;
  pf::Vec2 DistanceFromCenter;

  // Looked up on first use and kept. The size getters below answer 0 and the setters do nothing
  // when there is no rect.
  pf::RectTransform* RectTransform() override {
    if (!rect_) rect_ = GetComponent<pf::RectTransform>();
    return rect_.Get();
  }
  virtual float CurrentHeight() { return RectTransform() ? RectTransform()->sizeDelta().y : 0; }
  // Changes this rect alone; the neighbours keep their places until RefreshPosition runs.
  virtual void SetCurrentHeight(float h) {
    if (auto* rt = RectTransform()) rt->SetSizeDelta({rt->sizeDelta().x, h});
  }
  virtual float CurrentWidth() { return RectTransform() ? RectTransform()->sizeDelta().x : 0; }
  virtual void SetCurrentWidth(float w) {
    if (auto* rt = RectTransform()) rt->SetSizeDelta({w, rt->sizeDelta().y});
  }
  int CurrentIndex() const override { return current_index_; }
  void SetCurrentIndex(int index) override { current_index_ = index; }
  void Reset() override {}
  // Row renderers override this to show the item, and call this base step.
  virtual void UpdateScrollObject(const T& /*item*/, int index) {
    SetCurrentIndex(index);
    // A recycled entry may still carry the centred state of the item it showed before, so it is
    // cleared with each new item.
    OnObjectIsNotCentralized();
  }
  virtual void SetRefreshListAction(std::function<void()> action) { refreshListAction = std::move(action); }
  virtual void SetPositionInViewport(pf::Vec2 position, pf::Vec2 distanceFromCenter) {
    PositionInViewport = position;
    DistanceFromCenter = distanceFromCenter;
  }
  virtual void OnObjectIsCentralized() { IsCentralized = true; }
  virtual void OnObjectIsNotCentralized() { IsCentralized = false; }
  // Orders by data index. A null counts as coming later, hence -1.
  int CompareTo(const IScrollItem* other) const {
    if (!other) return -1;
    int a = CurrentIndex(), b = other->CurrentIndex();
    return a < b ? -1 : (a > b ? 1 : 0);
  }

 private:
  int current_index_ = 0;
  pf::Ref<pf::RectTransform> rect_;
};

template <class T, class T1>
class DynamicScroll {
 public:
  static constexpr float CONTENT_OFFSET_FIXER_LIMIT = 1000;

  float spacing = 15;
  pooling::Pooling<T1> objectPool;
  // Kept raw for the comparison in SetCentralizedObject; centralized_ref_ tells whether the object
  // still exists before it is called.
  T1* CentralizedObject = nullptr;
  bool centralizeOnStop = false;
  std::function<void(pf::Vec2)> OnDragEvent;
  pf::Event<const pf::PointerEventData*> OnBeginDragEvent, OnEndDragEvent;
  pf::Ref<pf::VerticalLayoutGroup> mVerticalLayoutGroup;
  pf::Ref<pf::HorizontalLayoutGroup> mHorizontalLayoutGroup;
  pf::Ref<pf::GridLayoutGroup> mGridLayoutGroup;
  pf::Ref<pf::ContentSizeFitter> mContentSizeFitter;
  bool mIsVertical = false, mIsHorizontal = false;
  bool mIsDragging = false;
  // The flags from the last OnScroll, which CanMove reads.
  int mLastInvalidDirections = 0;
  // The type the rect had when Initiate replaced it by Unrestricted; HitLimit goes by this one.
  pf::ScrollRect::MovementType mMovementType = pf::ScrollRect::MovementType::Elastic;
  // mLastPos has to follow whenever the content is placed outside OnScroll, or the next scroll
  // event reads the jump as velocity.
  pf::Vec2 mNewAnchoredPosition, mScrollVelocity, mLastPos, mClampedPosition;
  std::vector<T> infoList;
  // The one running animation of the content. A new MoveToIndex, a drag or a reached end kills it.
  pf::Tween forceMoveTween;

  DynamicScroll() = default;
  DynamicScroll(const DynamicScroll&) = delete;
  DynamicScroll& operator=(const DynamicScroll&) = delete;
  // The flag goes down before anything else, so a callback that still holds this object returns at
  // its guard. Detach does not remove the scrollbar callbacks, so these rely on the guard.
  ~DynamicScroll() {
    *alive_ = false;
    Detach();
    forceMoveTween.Kill();
  }

  DynamicScrollRect* ScrollRect() const { return scroll_.Get(); }

  // Binds the list to the view and builds it. Fails (and builds nothing) without a view or a
  // template.
  bool Initiate(DynamicScrollRect* scrollRect, std::vector<T> items, int startIndex, pf::TemplateBuilder objReference,
                bool createMoreIfNeeded = true, std::optional<int> forceAmount = std::nullopt) {
    // The three checks come before Detach, so a failed call leaves an existing binding and its
    // entries as they were.
    if (!scrollRect) {
      pf::Log::Error("No scroll rect in gameObject.");
      return false;
    }
    if (!objReference) {
      pf::Log::Error("No Reference GameObject setted.");
      return false;
    }
    if (!scrollRect->content) {
      pf::Log::Error("No content in the scroll rect.");
      return false;
    }
    // A repeated Initiate must drop the old listeners first, or one scroll event would be handled
    // twice.
    Detach();
    scroll_ = scrollRect;
    // The lambdas hold a weak pointer beside the raw this: locking fails once the list is gone,
    // and the flag covers the time its destructor runs.
    std::weak_ptr<bool> alive = alive_;
    auto guard = [alive] { auto a = alive.lock(); return a && *a; };
    scrollRect->InitiateVerticalScrollbar([this, guard](float r) { if (guard()) SetVerticalNormalizedPosition(r); });
    scrollRect->InitiateHorizontalScrollbar([this, guard](float r) { if (guard()) SetHorizontalNormalizedPosition(r); });
    infoList = std::move(items);
    value_listener_ = scrollRect->onValueChanged.Add([this, guard](pf::Vec2 p) { if (guard()) OnScroll(p); });
    begin_listener_ = scrollRect->onBeginDrag.Add([this, guard](const pf::PointerEventData* e) { if (guard()) OnBeginDrag(e); });
    end_listener_ = scrollRect->onEndDrag.Add([this, guard](const pf::PointerEventData* e) { if (guard()) OnEndDrag(e); });
    stop_listener_ = scrollRect->onStopMoving.Add([this, guard](const pf::PointerEventData* e) { if (guard()) OnStopMoving(e); });
    scrollRect->onScrollbarUpdate = [this, guard](pf::Vec2 offset) { if (guard()) UpdateScrollbars(offset); };

    // The content's rect is stretched to the viewport later and does not span the list, so the
    // rect cannot hold the ends by itself. LimitScroll does that, and the configured type is
    // remembered here and on the rect.
    mMovementType = scrollRect->movementType;
    scrollRect->realMovementType = mMovementType;
    scrollRect->movementType = pf::ScrollRect::MovementType::Unrestricted;

    pf::GameObject* content = Content()->gameObject();
    mVerticalLayoutGroup = content->GetComponent<pf::VerticalLayoutGroup>();
    mHorizontalLayoutGroup = content->GetComponent<pf::HorizontalLayoutGroup>();
    mGridLayoutGroup = content->GetComponent<pf::GridLayoutGroup>();
    mContentSizeFitter = content->GetComponent<pf::ContentSizeFitter>();
    if (mVerticalLayoutGroup) mVerticalLayoutGroup->spacing = spacing;
    if (mHorizontalLayoutGroup) mHorizontalLayoutGroup->spacing = spacing;
    if (mGridLayoutGroup) mGridLayoutGroup->spacing = {spacing, spacing};

    mIsHorizontal = scrollRect->horizontal;
    mIsVertical = scrollRect->vertical;
    // With both directions set, vertical wins, and the rect's own flag is cleared too so that the
    // rect and the list agree.
    if (mIsHorizontal && mIsVertical) {
      pf::Log::Error(
          "DynamicScroll doesn't support scrolling in both directions, please choose one direction (horizontal or "
          "vertical)");
      mIsHorizontal = false;
      scrollRect->horizontal = false;
    }

    objectPool.createMoreIfNeeded = createMoreIfNeeded;
    objectPool.Initialize(forceAmount.value_or(0), std::move(objReference), content, false);
    CreateList(startIndex);
    for (auto& ref : objectPool)
      if (T1* entry = ref.Get()) {
        entry->SetRefreshListAction([this, guard] { if (guard()) RefreshPosition(); });
        entry->OnObjectIsNotCentralized();
      }
    SetCentralizedObject();
    // The layout components must be off before scrolling starts, since they would overwrite the
    // positions that Recycle gives the entries.
    DisableGridComponents();
    // Read last, because DisableGridComponents resets the content's offsets and can move it.
    mLastPos = Content()->anchoredPosition();
    return true;
  }

  // Replaces the items; startIndex -1 keeps the item now at the top (or left).
  void ChangeList(std::vector<T> items, int startIndex = -1, bool resetContentPosition = false) {
    // Without a view the items are only stored and no entries are made.
    if (!scroll_ || !Content()) {
      infoList = std::move(items);
      return;
    }
    // The index has to be read before the entries are released below. With none in use the list
    // starts at 0.
    if (startIndex == -1) {
      T1* highest = GetHighest();
      startIndex = highest ? highest->CurrentIndex() : 0;
    }
    // Left-over inertia would otherwise carry on into the new list.
    scroll_->StopMovement();
    Content()->SetAnchoredPosition({0, 0});
    for (T1* entry : objectPool.GetAllWithState(true)) objectPool.Release(entry);
    if (resetContentPosition) Content()->SetAnchoredPosition(mIsHorizontal ? pf::Vec2{spacing, 0} : pf::Vec2{0, spacing});
    infoList = std::move(items);
    CreateList(startIndex);
    mLastPos = Content()->anchoredPosition();
  }

  // Animates the content so that entry i (clamped to the list) is centred, with the out-quint ease.
  void MoveToIndex(int i, std::optional<float> totalTime = std::nullopt,
                   std::optional<float> timePerElement = std::nullopt) {
    // One of the two times is required; totalTime wins when both are given.
    if (!totalTime && !timePerElement) {
      pf::Log::Error("Either send totalTime or timePerElement to make MoveToIndex work.");
      return;
    }
    if (!scroll_ || infoList.empty()) return;
    std::vector<T1*> used = objectPool.GetAllWithState(true);
    if (used.empty()) return;
    T1* first = used.front();
    i = std::clamp(i, 0, static_cast<int>(infoList.size()) - 1);
    // Two tweens would write the same coordinate, and the rect's own movement would work against
    // the new one.
    forceMoveTween.Kill();
    scroll_->StopMovement();
    scroll_->needElasticReturn = false;
    T1* central = GetCentralizedObject();
    // The distance in entries from the centred one, or from index 0 without one. With
    // timePerElement 0.05, going from 4 to 10 takes 6 * 0.05 = 0.3 s.
    int n = std::abs((central ? central->CurrentIndex() : 0) - i);
    float duration = totalTime ? *totalTime : *timePerElement * static_cast<float>(n);
    pf::Vec2 view = ViewSize();
    pf::RectTransform* content = Content();
    // The tween's lambdas hold a reference instead of the raw pointer, as the content may be
    // destroyed while the tween runs.
    pf::Ref<pf::RectTransform> target(content);
    if (mIsVertical) {
      // Takes the first entry in use as the size of each entry and expects entry 0 at y = 0. With
      // height 100, spacing 15, a view of 600 and i = 10: 1150 - 300 + 50 = 900, which puts the
      // entry's middle, 1200 down, at the view's middle. For i = 0 the result is -250, past the
      // start, where LimitScroll ends the tween.
      float y = (first->CurrentHeight() + spacing) * i - view.y / 2 + first->CurrentHeight() / 2;
      forceMoveTween = pf::Tweens::To(
          content, [target] { return target ? target->anchoredPosition().y : 0.f; },
          [target](float v) { if (target) target->SetAnchoredPosition({target->anchoredPosition().x, v}); }, y,
          duration);
    } else {
      // The same sum negated, because the content moves to negative x to show later entries. Width
      // 200, spacing 15, view 800, i = 3: -(645 - 400 + 100) = -345.
      float x = -((first->CurrentWidth() + spacing) * i - view.x / 2 + first->CurrentWidth() / 2);
      forceMoveTween = pf::Tweens::To(
          content, [target] { return target ? target->anchoredPosition().x : 0.f; },
          [target](float v) { if (target) target->SetAnchoredPosition({v, target->anchoredPosition().y}); }, x,
          duration);
    }
    forceMoveTween.SetEase(pf::Ease::OutQuint);
  }

  // Lays the entries in use out again after a size change, from the highest one down.
  void RefreshPosition() {
    T1* previous = GetHighest();
    if (!previous) return;
    float sum = mIsVertical ? previous->CurrentHeight() : previous->CurrentWidth();
    std::vector<T1*> used = objectPool.GetAllWithState(true);
    // Goes by index, not by pool order, since recycling mixes the objects. The first index without
    // an entry in use ends the walk.
    for (int index = previous->CurrentIndex() + 1;; ++index) {
      T1* next = nullptr;
      for (T1* e : used)
        if (e->CurrentIndex() == index) next = e;
      if (!next) break;
      pf::Vec2 p = Pos(previous), own = Pos(next);
      // In a vertical list the first entry stays put and each next one hangs below it: one at -230
      // that grew to 160 puts the next at -230 - 160 - 15 = -405.
      if (mIsVertical) SetPos(next, {own.x, p.y - previous->CurrentHeight() - spacing});
      else SetPos(next, {p.x + previous->CurrentWidth() + spacing, own.y});
      sum += mIsVertical ? next->CurrentHeight() : next->CurrentWidth();
      previous = next;
    }
    ToggleScroll(sum > (mIsHorizontal ? ViewSize().x : ViewSize().y));
    SetCentralizedObject();
    LimitScroll();
  }

  // The share of the hidden length already scrolled past, not clamped: content 2000, view 500 and
  // y = 750 give 0.5. Equal sizes would divide by zero and give 0 instead.
  float verticalNormalizedPosition() {
    float hidden = GetContentBounds().size.y - scroll_->GetViewBounds().size.y;
    return hidden != 0 ? Content()->anchoredPosition().y / hidden : 0;
  }
  float horizontalNormalizedPosition() {
    float hidden = GetContentBounds().size.x - scroll_->GetViewBounds().size.x;
    return hidden != 0 ? -Content()->anchoredPosition().x / hidden : 0;
  }
  void SetVerticalNormalizedPosition(float ratio) {
    pf::Log::Info("set vertical normalized position : " + std::to_string(ratio));
    SetNormalizedPosition(ratio, 1);
  }
  void SetHorizontalNormalizedPosition(float ratio) { SetNormalizedPosition(ratio, 0); }
  // The reverse of the two getters above. Horizontal positions are negated because the content's x
  // falls as the list advances.
  void SetNormalizedPosition(float value, int axis) {
    if (!scroll_ || !Content()) return;
    float p = CalNewPosition(value, axis);
    if (axis == 0) p = -p;
    pf::Vec2 c = Content()->anchoredPosition();
    // A difference of 0.01 or less is not written, which spares needless content moves.
    if (std::fabs(pf::VecAxis(c, axis) - p) > 0.01f) {
      pf::SetVecAxis(c, axis, p);
      Content()->SetAnchoredPosition(c);
    }
  }
  float CalNewPosition(float value, int axis) {
    return (pf::VecAxis(GetContentBounds().size, axis) - pf::VecAxis(scroll_->GetViewBounds().size, axis)) * value;
  }
  // Estimated size of the whole list, from the centred entry.
  pf::ScrollRect::Bounds GetContentBounds() {
    T1* g = GetCentralizedObject();
    float n = static_cast<float>(infoList.size());
    // Takes the centred entry's size for each item and drops the spacing after the last: 20 items
    // of 100 with spacing 15 give 115 * 20 - 15 = 2285. With entries of mixed sizes the estimate
    // changes with the centred one.
    float h = g ? (g->CurrentHeight() + spacing) * n - spacing : 0;
    float w = g ? (g->CurrentWidth() + spacing) * n - spacing : 0;
    return {{w / 2, h / 2}, {w, h}};
  }
  void UpdateScrollbars(pf::Vec2 /*offset*/) {
    if (!scroll_) return;
    pf::ScrollRect::Bounds content = GetContentBounds();
    pf::ScrollRect::Bounds view = scroll_->GetViewBounds();
    if (pf::Scrollbar* bar = scroll_->dynamicVerticalScrollbar.Get()) {
      // The handle shows the visible share, and fills the bar when the list has no length.
      bar->SetSize(content.size.y > 0 ? pf::Clamp01(view.size.y / content.size.y) : 1.f);
      // A notifying setter would come back through SetVerticalNormalizedPosition and move the
      // content while it is being scrolled.
      bar->SetValueWithoutNotify(verticalNormalizedPosition());
    }
    if (pf::Scrollbar* bar = scroll_->dynamicHorizontalScrollbar.Get()) {
      bar->SetSize(content.size.x > 0 ? pf::Clamp01(view.size.x / content.size.x) : 1.f);
      bar->SetValueWithoutNotify(horizontalNormalizedPosition());
    }
  }

  // Uses magnitudes because entries lie at negative y while the content moves to positive y. An
  // entry at -460 of height 100 with the content at 400 has its middle at 460 - 400 + 50 = 110; in
  // a view of 600 it is 190 from the centre.
  void UpdateObjectsCentralizedPosition() {
    pf::Vec2 c = Content()->anchoredPosition(), v = ViewSize();
    objectPool.ForEachWithState(true, [&](T1* e) {
      pf::Vec2 at = Pos(e);
      pf::Vec2 p{std::fabs(at.x) - std::fabs(c.x) + e->CurrentWidth() / 2,
                 std::fabs(at.y) - std::fabs(c.y) + e->CurrentHeight() / 2};
      e->SetPositionInViewport(p, {std::fabs(p.x - v.x / 2), std::fabs(p.y - v.y / 2)});
    });
  }
  // Refreshes the viewport positions first, so callers need not. Null when no entry is in use.
  T1* GetCentralizedObject() {
    if (!scroll_) return nullptr;
    UpdateObjectsCentralizedPosition();
    T1* best = nullptr;
    float bestDistance = 0;
    pf::Vec2 v = ViewSize();
    objectPool.ForEachWithState(true, [&](T1* e) {
      float d = mIsVertical ? std::fabs(e->PositionInViewport.y - v.y / 2) : std::fabs(e->PositionInViewport.x - v.x / 2);
      // With equal distances the entry visited later wins.
      if (!best || d <= bestDistance) {
        best = e;
        bestDistance = d;
      }
    });
    return best;
  }
  // The callbacks run only when the centred object changes, the old one being told before the new
  // one.
  void SetCentralizedObject() {
    T1* now = GetCentralizedObject();
    if (now == CentralizedObject) return;
    if (CentralizedObject && centralized_ref_) CentralizedObject->OnObjectIsNotCentralized();
    CentralizedObject = now;
    centralized_ref_ = now;
    if (now) now->OnObjectIsCentralized();
  }

  // Highest means the largest coordinate: the top entry of a vertical list, but the rightmost of a
  // horizontal one.
  T1* GetHighest() { return Extreme(true); }
  T1* GetLowest() { return Extreme(false); }

  // Holds the content at the list's ends; answers the directions in which it may not move on.
  int LimitScroll() {
    if (!scroll_) return NONE;
    pf::Vec2 c = Content()->anchoredPosition(), v = ViewSize();
    int last = static_cast<int>(infoList.size()) - 1;
    // NONE stays set only while no end is hit; OnScroll tests this bit.
    int r = NONE;
    if (mIsVertical) {
      T1* top = GetHighest();
      T1* bottom = GetLowest();
      if (!top || !bottom) return NONE;
      // The start may show a gap of one spacing: with entry 0 at y = 0 and spacing 15 the content
      // is held at -15.
      if (top->CurrentIndex() == 0 && Pos(top).y + c.y + spacing < 0) {
        mClampedPosition = {c.x, -Pos(top).y - spacing};
        r = DOWN;
        HitLimit();
      }
      // The end leaves the same gap below the last entry. For one at -1150 of height 100 in a view
      // of 600 the limit is 100 + 1150 - 600 + 15 = 665, where its lower edge is 15 above the
      // view's.
      if (bottom->CurrentIndex() == last && Pos(bottom).y + c.y + v.y - spacing > bottom->CurrentHeight()) {
        mClampedPosition = {c.x, bottom->CurrentHeight() - Pos(bottom).y - v.y + spacing};
        scroll_->clampedPosition = mClampedPosition;
        // Masking drops NONE but keeps DOWN, for a list so short that both ends are hit at once.
        r = (r & DOWN) | UP;
        HitLimit();
      }
    } else if (mIsHorizontal) {
      T1* left = GetLowest();
      T1* right = GetHighest();
      if (!left || !right) return NONE;
      // The last entry's right edge stops one spacing before the view's: at x = 1935, width 200
      // and view 800 the content is held at 800 - 1935 - 15 - 200 = -1350.
      if (right->CurrentIndex() == last && Pos(right).x + c.x + spacing + right->CurrentWidth() < v.x) {
        mClampedPosition = {v.x - Pos(right).x - spacing - right->CurrentWidth(), c.y};
        scroll_->clampedPosition = mClampedPosition;
        r = LEFT;
        HitLimit();
      }
      // The left end has no gap, unlike the other three limits.
      if (left->CurrentIndex() == 0 && Pos(left).x + c.x > 0) {
        mClampedPosition = {-Pos(left).x, c.y};
        r = (r & LEFT) | RIGHT;
        HitLimit();
      }
    }
    return r;
  }
  // False as soon as one asked direction was blocked at the last scroll event. NONE is not among
  // the tested flags and has no effect.
  bool CanMove(int directions) const {
    for (int d : {DOWN, UP, LEFT, RIGHT})
      if ((directions & d) && (mLastInvalidDirections & d)) return false;
    return true;
  }

  // Turning scrolling off also puts the content back to its origin, so a list that fits is not
  // left shifted.
  void ToggleScroll(bool active) {
    if (!scroll_) return;
    scroll_->SetEnabled(active);
    if (pf::RectTransform* viewport = scroll_->viewport.Get()) {
      viewport->SetAnchors({0, 0}, {1, 1});
      viewport->SetOffsetMin({0, 0});
      viewport->SetOffsetMax({0, 0});
      viewport->SetPivot({0.5f, 0.5f});
    }
    if (!active) Content()->SetAnchoredPosition({0, 0});
  }
  void DisableGridComponents() {
    if (mVerticalLayoutGroup) mVerticalLayoutGroup->SetEnabled(false);
    if (mHorizontalLayoutGroup) mHorizontalLayoutGroup->SetEnabled(false);
    if (mGridLayoutGroup) mGridLayoutGroup->SetEnabled(false);
    if (mContentSizeFitter) mContentSizeFitter->SetEnabled(false);
    pf::RectTransform* content = Content();
    // Stretches the content over the viewport, so its rect no longer tells the list's length;
    // GetContentBounds works that out instead.
    content->SetAnchors({0, 0}, {1, 1});
    content->SetOffsetMin({0, 0});
    content->SetOffsetMax({0, 0});
  }
  // Leaves the rect enabled, even if it was disabled before the call.
  void StopScrollAndChangeContentPosition(pf::Vec2 position) {
    scroll_->StopMovement();
    scroll_->SetEnabled(false);
    Content()->SetAnchoredPosition(position);
    scroll_->SetEnabled(true);
  }
  // Keeps coordinates small: moves the content back by 1000 and every entry the other way.
  void ApplyOffsetIfNeeded() {
    pf::Vec2 c = Content()->anchoredPosition();
    int axis = mIsVertical ? 1 : 0;
    float now = pf::VecAxis(c, axis);
    if (std::fabs(now) <= CONTENT_OFFSET_FIXER_LIMIT) return;
    float shift = now > 0 ? -CONTENT_OFFSET_FIXER_LIMIT : CONTENT_OFFSET_FIXER_LIMIT;
    pf::SetVecAxis(c, axis, now + shift);
    Content()->SetAnchoredPosition(c);
    for (auto& ref : objectPool)
      if (T1* e = ref.Get()) {
        pf::Vec2 p = Pos(e);
        // The opposite shift keeps each entry where it is seen: content 1200 and entry -1150
        // become 200 and -150, and both sums are 50. Unused pool entries are shifted too.
        pf::SetVecAxis(p, axis, pf::VecAxis(p, axis) - shift);
        SetPos(e, p);
      }
    mLastPos = Content()->anchoredPosition();
  }

  // Every content move: holds the ends, tracks the centre and recycles entries that left.
  void OnScroll(pf::Vec2 /*normalized*/) {
    if (!scroll_ || infoList.empty()) return;
    pf::Vec2 c = Content()->anchoredPosition();
    // The distance moved since the last event, not a speed per second. Its sign decides which end
    // is recycled.
    mScrollVelocity = c - mLastPos;
    mLastPos = c;
    if (OnDragEvent) OnDragEvent(mScrollVelocity);
    mLastInvalidDirections = LimitScroll();
    // At an end the rect is asked to return and recycling is skipped for this event.
    if (!(mLastInvalidDirections & NONE)) {
      scroll_->needElasticReturn = true;
      return;
    }
    if (mIsDragging) scroll_->needElasticReturn = false;
    UpdateObjectsCentralizedPosition();
    SetCentralizedObject();
    pf::Vec2 v = ViewSize();
    int count = static_cast<int>(infoList.size());
    if (mIsHorizontal) {
      if (mScrollVelocity.x > 0) {
        // One event can pass several entries, so both ends are read again after each swap. The
        // test l != r keeps one entry as the anchor for placing the others. With view 800 and
        // width 200 the right entry goes once its x in the view exceeds 820.
        for (T1 *l = GetLowest(), *r = GetHighest(); l && r && l != r &&
                                                    Pos(r).x + c.x > v.x + 0.1f * r->CurrentWidth() &&
                                                    l->CurrentIndex() - 1 >= 0;
             l = GetLowest(), r = GetHighest()) {
          Recycle(r, l->CurrentIndex() - 1, true, [&](T1*) { return pf::Vec2{Pos(l).x - l->CurrentWidth() - spacing, Pos(l).y}; });
        }
      } else if (mScrollVelocity.x < 0) {
        // Entries on the left stay longer: with the same sizes one goes when its middle is below
        // -420, half a view and a tenth of its width past the edge.
        for (T1 *l = GetLowest(), *r = GetHighest();
             l && r && l != r && Pos(l).x + c.x + 0.5f * l->CurrentWidth() < -0.5f * v.x - 0.1f * l->CurrentWidth() &&
             r->CurrentIndex() + 1 < count;
             l = GetLowest(), r = GetHighest()) {
          Recycle(l, r->CurrentIndex() + 1, true, [&](T1* n) { return pf::Vec2{Pos(r).x + n->CurrentWidth() + spacing, Pos(r).y}; });
        }
      }
    } else {
      if (mScrollVelocity.y > 0) {
        // The top entry likewise stays for half a view. With view 600 and height 100 it goes once
        // its top is more than 50 + 300 + 10 = 360 above the edge.
        for (T1 *t = GetHighest(), *b = GetLowest();
             t && b && t != b && Pos(t).y + c.y - 0.5f * t->CurrentHeight() > 0.5f * v.y + 0.1f * t->CurrentHeight() &&
             b->CurrentIndex() + 1 < count;
             t = GetHighest(), b = GetLowest()) {
          // The lower neighbour hangs from the old bottom entry's lower edge: -1150 - 100 - 15 =
          // -1265.
          Recycle(t, b->CurrentIndex() + 1, false, [&](T1*) { return pf::Vec2{Pos(b).x, Pos(b).y - b->CurrentHeight() - spacing}; });
        }
      } else if (mScrollVelocity.y < 0) {
        // The bottom entry goes sooner: with the same sizes its top has to be more than 60 below
        // the view's lower edge.
        for (T1 *t = GetHighest(), *b = GetLowest();
             t && b && t != b && Pos(b).y + c.y + 0.5f * t->CurrentHeight() < -(v.y + 0.1f * b->CurrentHeight()) &&
             t->CurrentIndex() - 1 >= 0;
             t = GetHighest(), b = GetLowest()) {
          // Above the top entry the new entry's own height counts, which is known only after it
          // has been filled.
          Recycle(b, t->CurrentIndex() - 1, true, [&](T1* n) { return pf::Vec2{Pos(t).x, Pos(t).y + n->CurrentHeight() + spacing}; });
        }
      }
    }
  }

  void OnBeginDrag(const pf::PointerEventData* e) {
    mIsDragging = true;
    // The user's drag takes over from a running animation.
    forceMoveTween.Kill();
    OnBeginDragEvent.Invoke(e);
  }
  void OnEndDrag(const pf::PointerEventData* e) {
    mIsDragging = false;
    OnEndDragEvent.Invoke(e);
  }
  void OnStopMoving(const pf::PointerEventData* /*e*/) {
    // Snapping reuses MoveToIndex with a fixed 0.2 s, so it starts from the entry nearest the
    // centre.
    if (!centralizeOnStop) return;
    if (T1* central = GetCentralizedObject()) MoveToIndex(central->CurrentIndex(), 0.2f);
  }

 private:
  pf::RectTransform* Content() const { return scroll_ ? scroll_->content.Get() : nullptr; }
  pf::Vec2 ViewSize() const {
    pf::RectTransform* view = scroll_ ? scroll_->viewRect() : nullptr;
    return view ? view->size() : pf::Vec2{};
  }
  // Needs an entry that has a rect; unlike the size getters it does not test for one.
  static pf::Vec2 Pos(T1* e) { return e->RectTransform()->anchoredPosition(); }
  static void SetPos(T1* e, pf::Vec2 p) { e->RectTransform()->SetAnchoredPosition(p); }

  void CreateList(int startIndex) {
    int count = static_cast<int>(infoList.size());
    if (count == 0) {
      // An empty list makes no entries, turns scrolling off and returns the content to its origin.
      ToggleScroll(false);
      return;
    }
    int i = std::clamp(startIndex, 0, count - 1);
    pf::Vec2 p{0, 0}, v = ViewSize();
    float sum = 0;
    // Twice the view leaves spare entries outside it for OnScroll to move. View 600 and entries of
    // 100 + 15 need 1200, so 11 are made, 1265 in sum.
    float limit = 2 * (mIsHorizontal ? v.x : v.y);
    while (true) {
      T1* n = objectPool.Collect(nullptr, std::nullopt, true);
      // A pool that has nothing more to give ends the list early with a shorter window.
      if (!n) break;
      // Filling comes before the size is read, as a row may resize itself to its item.
      n->UpdateScrollObject(infoList[i], i);
      // Index 0 sits at the origin and later ones get the spacing in front: 0, -115, -230 for
      // heights of 100.
      if (i == 0) {
        p = {0, 0};
      } else {
        if (mIsHorizontal) p.x += spacing;
        if (mIsVertical) p.y -= spacing;
      }
      SetPos(n, p);
      if (mIsVertical) p.y -= n->CurrentHeight();
      sum += (mIsVertical ? n->CurrentHeight() : n->CurrentWidth()) + spacing;
      ++i;
      if (i >= count || sum >= limit) break;
      if (mIsHorizontal) p.x += n->CurrentWidth();
    }
    ToggleScroll(sum > (mIsHorizontal ? v.x : v.y));
  }

  // A plain search by position, since pool order says nothing about place. On a tie the first one
  // visited stays; null when none is in use.
  T1* Extreme(bool highest) {
    T1* best = nullptr;
    float bestValue = 0;
    objectPool.ForEachWithState(true, [&](T1* e) {
      float value = mIsHorizontal ? Pos(e).x : Pos(e).y;
      if (!best || (highest ? value > bestValue : value < bestValue)) {
        best = e;
        bestValue = value;
      }
    });
    return best;
  }

  template <class Where>
  void Recycle(T1* x, int k, bool asFirstChild, Where where) {
    // Releasing before collecting lets the pool hand out the same object again instead of needing
    // another one.
    objectPool.Release(x);
    T1* n = objectPool.Collect(nullptr, std::nullopt, true);
    if (!n) return;
    n->UpdateScrollObject(infoList[k], k);
    if (asFirstChild) n->transform().SetAsFirstSibling();
    else n->transform().SetAsLastSibling();
    // The place is asked for after the item is shown, because the callback may use the new entry's
    // height.
    mNewAnchoredPosition = where(n);
    SetPos(n, mNewAnchoredPosition);
  }

  // Stops the animation at either end, but puts the content back at once only for the Clamped
  // type; otherwise OnScroll asks for the elastic return.
  void HitLimit() {
    forceMoveTween.Kill();
    if (mMovementType == pf::ScrollRect::MovementType::Clamped) StopScrollAndChangeContentPosition(mClampedPosition);
  }

  // Does nothing when the view is gone or was never bound, so the destructor can call it at any
  // time.
  void Detach() {
    if (DynamicScrollRect* s = scroll_.Get()) {
      s->onValueChanged.Remove(value_listener_);
      s->onBeginDrag.Remove(begin_listener_);
      s->onEndDrag.Remove(end_listener_);
      s->onStopMoving.Remove(stop_listener_);
      s->onScrollbarUpdate = nullptr;
    }
  }

  pf::Ref<DynamicScrollRect> scroll_;
  pf::Ref<T1> centralized_ref_;
  // Shared only so that the callbacks can watch it weakly; the list is its owner.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  pf::EventHandlerId value_listener_ = 0, begin_listener_ = 0, end_listener_ = 0, stop_listener_ = 0;
};

}  // namespace dynamicscroll
