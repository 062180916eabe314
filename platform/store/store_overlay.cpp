/*
 * Builds the purchase confirmation card out of UI objects and hands the player's choice back
 * through a callback. Attach plugs Show into the store's confirm hook, so a purchase that has to
 * ask the player creates a root object with the canvas, the dimmed screen, the card and the
 * component that keeps the callback. A button press goes to Answer, and the loss of the object
 * goes to OnDestroy. Both empty answer_ before they call it, so whichever comes first is the one
 * that reports.
 */
#include "platform/store/store_overlay.h"

#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace pf {
namespace {

// Above every canvas of the game.
constexpr int kOverlaySortingOrder = 30000;

GameObject* Box(GameObject* parent, const std::string& name, Vec2 center, Vec2 size, Color color) {
  GameObject* o = CreateUIObject(name, parent);
  auto* rt = o->GetComponent<RectTransform>();
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(center);
  o->AddComponent<UIImage>()->color = color;
  return o;
}

Text* Label(GameObject* parent, const std::string& text, Vec2 center, Vec2 size, float fontSize, Color color,
            bool bold) {
  GameObject* o = CreateUIObject("Label", parent);
  auto* rt = o->GetComponent<RectTransform>();
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(center);
  auto* label = o->AddComponent<Text>();
  label->text = text;
  label->fontSize = fontSize;
  label->bold = bold;
  label->color = color;
  label->alignment = TextAnchor::MiddleCenter;
  // Text takes no touches itself, so a press on a button's caption lands on the button's box.
  label->raycastTarget = false;
  return label;
}

Button* AddButton(GameObject* parent, const std::string& name, const std::string& text, Vec2 center, Color color,
                  StoreOverlay* overlay, bool buy) {
  GameObject* o = Box(parent, name, center, {340, 130}, color);
  Label(o, text, {0, 0}, {320, 120}, 52, Color::White(), true);
  auto* button = o->AddComponent<Button>();
  // The handler keeps a Ref instead of a raw pointer and does nothing once the overlay is gone.
  button->onClick.Add([ref = Ref<StoreOverlay>(overlay), buy] {
    if (StoreOverlay* s = ref.Get()) s->Answer(buy);
  });
  return button;
}

}  // namespace

StoreOverlay* StoreOverlay::Show(const StoreProduct& product, const StoreOverlayTexts& texts,
                                 std::function<void(bool)> answer) {
  GameObject* root = CreateUIObject(OBJECT_NAME);
  auto* canvas = root->AddComponent<Canvas>();
  canvas->sortingOrder = kOverlaySortingOrder;
  canvas->referenceResolution = {1080, 1920};
  auto* overlay = root->AddComponent<StoreOverlay>();
  overlay->answer_ = std::move(answer);
  // The dimmed screen catches every touch below the card.
  GameObject* dim = CreateUIObject("Dim", root);
  dim->GetComponent<RectTransform>()->Stretch();
  dim->AddComponent<UIImage>()->color = {0, 0, 0, 0.6f};

  GameObject* card = Box(root, "Card", {0, -80}, {900, 760}, {0.97f, 0.97f, 0.99f, 1});
  // A centre at 310 plus half the height of 140 gives 380, half the card's 760, so the header ends
  // level with the card's top edge.
  Box(card, "Header", {0, 310}, {900, 140}, {0.16f, 0.36f, 0.72f, 1});
  Label(card, texts.title, {0, 310}, {860, 120}, 56, Color::White(), true);
  Text* name = Label(card, product.Title(texts.language), {0, 160}, {860, 90}, 48, {0.1f, 0.12f, 0.2f, 1}, true);
  name->gameObject()->SetName("ProductTitle");
  Label(card, product.PriceText(), {0, 50}, {860, 130}, 92, {0.1f, 0.12f, 0.2f, 1}, true);
  Label(card, texts.note, {0, -70}, {860, 90}, 34, {0.45f, 0.45f, 0.5f, 1}, false);
  AddButton(card, "CancelButton", texts.cancel, {-200, -250}, {0.6f, 0.6f, 0.64f, 1}, overlay, false);
  AddButton(card, "BuyButton", texts.buy, {200, -250}, {0.2f, 0.62f, 0.25f, 1}, overlay, true);
  return overlay;
}

void StoreOverlay::Attach(SimulatedStore& store, std::function<StoreOverlayTexts()> texts) {
  // An empty texts function falls back to the default English texts.
  store.confirm = [texts](const StoreProduct& product, std::function<void(bool)> answer) {
    Show(product, texts ? texts() : StoreOverlayTexts{}, std::move(answer));
  };
}

// The member is cleared before Destroy, so the OnDestroy that follows finds nothing to send and a
// second press returns at once. The callback runs last, from a local copy, after which no member
// is touched.
void StoreOverlay::Answer(bool buy) {
  if (!answer_) return;
  auto answer = std::move(answer_);
  answer_ = nullptr;
  Destroy(gameObject());
  answer(buy);
}

void StoreOverlay::OnDestroy() {
  if (!answer_) return;
  auto answer = std::move(answer_);
  answer_ = nullptr;
  answer(false);
}

}  // namespace pf
