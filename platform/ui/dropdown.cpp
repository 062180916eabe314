/*
 * Keeps a dropdown's caption in step with the chosen index and builds its popup list on demand. A
 * left click toggles Show and Hide; Show puts a full-screen blocker and a scrolling list under the
 * root canvas and keeps both in list_ and blocker_. An item's button calls SetValue and then Hide,
 * while the blocker's button only hides. IsExpanded reads list_, so that reference decides whether
 * Show may build another list.
 */
#include "platform/ui/dropdown.h"

#include <algorithm>

#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace pf {

namespace {
constexpr int kBlockerOrder = 29999;
// Must stay above kBlockerOrder, or the blocker would cover the items and take their clicks.
constexpr int kListOrder = 30000;
}  // namespace

void Dropdown::Start() { RefreshShownValue(); }

void Dropdown::OnDisable() {
  // The popup hangs under the root canvas rather than under this object, so disabling the dropdown
  // would not take it along.
  Hide();
  Selectable::OnDisable();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (auto& t : texts) options.push_back({t, nullptr});
  RefreshShownValue();
}

void Dropdown::ClearOptions() {
  options.clear();
  // Written directly instead of through Set, so clearing does not raise onValueChanged.
  value_ = 0;
  RefreshShownValue();
}

void Dropdown::Set(int v, bool notify) {
  // The empty case needs its own branch, because std::clamp is undefined when the upper bound (-1)
  // is below the lower. With three options, 7 becomes 2 and -4 becomes 0.
  int clamped = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
  if (clamped == value_) return;
  value_ = clamped;
  RefreshShownValue();
  if (notify) onValueChanged.Invoke(value_);
}

void Dropdown::RefreshShownValue() {
  // options is public and can shrink without value_ being adjusted, so the index is checked again
  // here; out of range gives an empty caption.
  const OptionData* option = value_ >= 0 && value_ < static_cast<int>(options.size()) ? &options[value_] : nullptr;
  if (Text* t = captionText.Get()) t->text = option ? option->text : "";
  if (UIImage* img = captionImage.Get()) {
    img->sprite = option ? option->image : nullptr;
    img->SetEnabled(option && option->image);
  }
}

std::vector<GameObject*> Dropdown::Items() const {
  std::vector<GameObject*> out;
  for (auto& r : items_)
    if (GameObject* o = r.Get()) out.push_back(o);
  return out;
}

void Dropdown::OnPointerClick(PointerEventData& e) {
  if (e.button != PointerButton::Left || !IsInteractable()) return;
  if (IsExpanded()) Hide();
  else Show();
}

void Dropdown::Show() {
  if (IsExpanded() || !IsInteractable()) return;
  Canvas* parent_canvas = GetComponentInParent<Canvas>();
  Canvas* root = parent_canvas ? parent_canvas->rootCanvas() : nullptr;
  RectTransform* own = GetComponent<RectTransform>();
  if (!root || !own) return;
  RectTransform* root_rt = root->rectTransform();

  // A full-screen catcher below the list: a press anywhere else closes it.
  GameObject* blocker = CreateUIObject("Blocker", root->gameObject());
  auto* blocker_canvas = blocker->AddComponent<Canvas>();
  blocker_canvas->overrideSorting = true;
  blocker_canvas->sortingOrder = kBlockerOrder;
  blocker->GetComponent<RectTransform>()->Stretch();
  // Draw returns early at zero alpha, but RaycastAll does not look at colour, so the invisible
  // image still catches presses.
  blocker->AddComponent<UIImage>()->color = Color::Clear();
  Ref<Dropdown> self(this);
  blocker->AddComponent<Button>()->onClick.Add([self] {
    if (self) self->Hide();
  });

  // The list, under or (when there is no room) above the dropdown.
  int count = static_cast<int>(options.size());
  // With the default look, 4 options give 240, while 12 would need 720 and are held to 600,
  // leaving 120 to scroll.
  float height = std::min(maxListHeight, itemHeight * static_cast<float>(count));
  auto corners = own->GetWorldCorners();
  Vec3 bottom = root_rt->transform().InverseTransformPoint((corners[0] + corners[3]) * 0.5f);
  Vec3 top = root_rt->transform().InverseTransformPoint((corners[1] + corners[2]) * 0.5f);
  float width = own->size().x;
  Rect root_rect = root_rt->rect();
  // y grows upwards. With the bottom edge at -100, a height of 240 and a root rect starting at
  // -300, the list would end at -340, so it opens above.
  bool below = bottom.y - height >= root_rect.y;

  GameObject* list = CreateUIObject("Dropdown List", root->gameObject());
  auto* list_canvas = list->AddComponent<Canvas>();
  list_canvas->overrideSorting = true;
  list_canvas->sortingOrder = kListOrder;
  RectTransform* list_rt = list->GetComponent<RectTransform>();
  list_rt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  // The pivot sits on the edge that touches the dropdown, so the list grows away from it.
  list_rt->SetPivot({0.5f, below ? 1.f : 0.f});
  list_rt->SetSizeDelta({width, height});
  list_rt->SetAnchoredPosition(below ? Vec2{bottom.x, bottom.y} : Vec2{top.x, top.y});
  list->AddComponent<UIImage>()->color = listBackgroundColor;

  GameObject* view = CreateUIObject("Viewport", list);
  view->GetComponent<RectTransform>()->Stretch();
  view->AddComponent<UIImage>()->color = Color::Clear();
  view->AddComponent<Mask>();
  GameObject* content = CreateUIObject("Content", view);
  RectTransform* content_rt = content->GetComponent<RectTransform>();
  content_rt->SetAnchors({0, 1}, {1, 1});
  content_rt->SetPivot({0.5f, 1});
  content_rt->SetSizeDelta({0, itemHeight * static_cast<float>(count)});
  content_rt->SetAnchoredPosition({0, 0});
  auto* scroll = list->AddComponent<ScrollRect>();
  scroll->content = content_rt;
  scroll->viewport = view->GetComponent<RectTransform>();
  scroll->horizontal = false;
  scroll->movementType = ScrollRect::MovementType::Clamped;

  items_.clear();
  for (int i = 0; i < count; ++i) {
    GameObject* item = CreateUIObject("Item " + std::to_string(i) + ": " + options[i].text, content);
    RectTransform* rt = item->GetComponent<RectTransform>();
    rt->SetAnchors({0, 1}, {1, 1});
    rt->SetPivot({0.5f, 1});
    rt->SetSizeDelta({0, itemHeight});
    // Item i hangs i heights below the top of the content: item 2 is at -120 by default.
    rt->SetAnchoredPosition({0, -itemHeight * static_cast<float>(i)});
    item->AddComponent<UIImage>()->color = i == value_ ? selectedItemColor : itemColor;
    item->AddComponent<Button>()->onClick.Add([self, i] {
      if (!self) return;
      self->SetValue(i);
      self->Hide();
    });
    GameObject* label = CreateUIObject("Item Label", item);
    RectTransform* lrt = label->GetComponent<RectTransform>();
    lrt->Stretch();
    lrt->SetOffsetMin({20, 0});
    lrt->SetOffsetMax({-20, 0});
    auto* text = label->AddComponent<Text>();
    text->text = options[i].text;
    text->fontSize = itemFontSize;
    text->color = itemTextColor;
    text->alignment = TextAnchor::MiddleLeft;
    text->richText = false;
    // Keeps the label out of ray casts, so the press lands on the item's own image.
    text->raycastTarget = false;
    if (onItemCreated) onItemCreated(item, i);
    items_.emplace_back(item);
  }
  list_ = list;
  blocker_ = blocker;
}

void Dropdown::Hide() {
  if (GameObject* l = list_.Get()) Destroy(l);
  if (GameObject* b = blocker_.Get()) Destroy(b);
  // Resetting at once makes IsExpanded false without depending on when Destroy takes effect.
  // Calling Hide on a closed list changes nothing.
  list_.Reset();
  blocker_.Reset();
  items_.clear();
}

}  // namespace pf
