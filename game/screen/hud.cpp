/*
 * Keeps the play display in step with the game and turns booster taps into stock changes. The
 * score path begins with the three star thresholds, then takes running totals that move the bar
 * and light stars. Goal counters are built from the level's goals and afterwards count down on
 * their own from collection events, without the screen passing amounts along. A booster tap either
 * spends one from the saved stock or, when none is left, asks the screen for the purchase popup,
 * which adds a pack to that same stock and refreshes the button it came from.
 */
#include "game/screen/hud.h"

#include "economy/economy_saves.h"
#include "economy/item_manager.h"
#include "foundation/extensions.h"
#include "foundation/localization.h"
#include "game/board/board_effects.h"
#include "game/board/game_configuration.h"
#include "game/board/level_system.h"
#include "game/screen/screen_art.h"
#include "online/firebase_manager.h"
#include "online/orvik_stat.h"
#include "platform/core/log.h"
#include "platform/ui/animator.h"
#include "platform/ui/graphic.h"
#include "platform/ui/particles.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "ui/art/art.h"
#include "ui/popups/popup_look.h"
#include "ui/screens/base_screen.h"

namespace PellmoraKit {

// ---------------------------------------------------------------------------------------------
// Booster stock

int BoosterStock::Get(PurchasableBoosterBubbleType type) {
  return ItemManager::GetBoosterNum(static_cast<int>(type));
}

// Stores an absolute count, not a change, so callers read the stock first and pass the new total.
// No button is redrawn here; that is left to UpdateAmount.
void BoosterStock::Set(PurchasableBoosterBubbleType type, int amount) {
  EconomySaves::Booster(static_cast<int>(type)).Set(amount);
}

// ---------------------------------------------------------------------------------------------
// Score bar

void ScoreStarWidget::Activate() {
  // The flag is set apart from the picture, so IsOn answers correctly even for a star without an
  // image.
  on = true;
  if (auto* image = Image.Get()) image->SetSprite(OnSprite);
}

void ScoreStarWidget::Deactivate() {
  on = false;
  if (auto* image = Image.Get()) image->SetSprite(OffSprite);
}

// The result isn't capped: a score of 1500 against 1000 gives 1.5, and UpdateProgressBar limits it
// for the bar. Rounding goes down, so 333 of 1000 is 33.3 percent and returns 0.33.
float ScoreWidget::FillFor(int score, int star3) {
  // Also keeps the division below away from zero.
  if (star3 <= 0) return 0;
  // Whole percent, as the bar has always moved; computed in floating point.
  const double percent = std::floor(static_cast<double>(score) * 100.0 / static_cast<double>(star3));
  return static_cast<float>(percent / 100.0);
}

// Reports what the bar shows, so it stops at 1 however high the score goes.
float ScoreWidget::FillAmount() const {
  auto* bar = progressBarImage.Get();
  return bar ? bar->fillAmount : 0;
}

// Must run before the first score of a level. Until then the thresholds are all 0, and any score
// from 0 up would light all three stars at once.
void ScoreWidget::Fill(int score1, int score2, int score3) {
  if (auto* bar = progressBarImage.Get()) bar->fillAmount = 0;
  // Stored before the call to UpdateProgressBar, which reads the thresholds to place the star
  // marks.
  stars = {score1, score2, score3};
  for (auto& star : starImages)
    if (auto* s = star.Get()) s->Deactivate();
  UpdateProgressBar(0);
  // Forgets the stars of an earlier level, so each can light and play its effects again.
  achieved = {};
}

// Takes the total score, not the points just won. With thresholds 100, 200 and 300, a jump from 0
// to 250 fills the bar to 0.83 and lights the first two stars in the same call.
void ScoreWidget::UpdateProgressBar(int score) {
  if (auto* text = scoreText.Get()) text->text = std::to_string(score);
  if (auto* bar = progressBarImage.Get()) bar->fillAmount = std::min(1.f, FillFor(score, stars[2]));
  for (size_t k = 0; k < 3; ++k) {
    // A star fires once per Fill: later calls skip it, and a lower score doesn't put it out again.
    if (score < stars[k] || achieved[k]) continue;
    achieved[k] = true;
    if (auto* star = starImages[k].Get()) {
      star->Activate();
      if (auto* animator = star->GetComponent<pf::Animator>()) animator->SetTrigger("Achieved");
    }
    if (auto* particles = starParticles[k].Get()) particles->Play();
    BoardSound::Play("StarProgressBar");
  }
  // The marks sit where their thresholds are on the bar; the third at the bar's end.
  auto* bar = progressBarImage.Get();
  // Without a bar there is no position to measure the marks from; the score text and stars above
  // are already up to date.
  if (!bar) return;
  const pf::Vec3 barAt = bar->transform().localPosition();
  for (size_t k = 0; k < 3; ++k) {
    auto* star = starImages[k].Get();
    if (!star) continue;
    // Uses the same rounding as the bar, so the fill meets a mark when its threshold is reached.
    // With thresholds 300, 600 and 1000 on a bar 600 wide, the marks sit 180, 360 and 600 from its
    // left end, less markOffset. The third share is fixed at 1 because FillFor would give 0 for a
    // third threshold of 0.
    const float share = k == 2 ? 1.f : FillFor(stars[k], stars[2]);
    star->transform().SetLocalPosition({barAt.x + barWidth * share - markOffset, barAt.y, barAt.z});
  }
}

// ---------------------------------------------------------------------------------------------
// Goal counters

void LevelGoalWidget::Setup(int amount) {
  // Clears the finished state too, so a counter can be set up again for another amount.
  remaining = amount;
  done = false;
  if (auto* tick = TickImage.Get()) tick->SetEnabled(false);
  if (auto* text = Text.Get()) text->text = std::to_string(remaining);
}

// Events may bring more than is still needed: with 3 remaining, collecting 5 gives -2, and
// ForceComplete brings that back to 0. Once done, further events are ignored.
void LevelGoalWidget::Collect(int amount) {
  if (done) return;
  remaining -= amount;
  if (remaining <= 0) {
    ForceComplete();
    return;
  }
  if (auto* text = Text.Get()) text->text = std::to_string(remaining);
}

void LevelGoalWidget::ForceComplete() {
  // The sound is tied to the change of state, so completing all goals at once stays silent for
  // those already reached.
  if (!done) BoardSound::Play("ReachedGoal");
  done = true;
  remaining = 0;
  if (auto* tick = TickImage.Get()) tick->SetEnabled(true);
  if (auto* text = Text.Get()) text->text = "0";
}

namespace {

// An index outside the list gives no sprite instead of reading past the end, so a type without a
// picture still gets its counter.
pf::SpritePtr At(const std::vector<pf::SpritePtr>& sprites, int index) {
  return index >= 0 && index < static_cast<int>(sprites.size()) ? sprites[static_cast<size_t>(index)] : nullptr;
}

pf::UIImage* AddImage(pf::GameObject* parent, const std::string& name, pf::SpritePtr sprite, pf::Vec2 at,
                      pf::Vec2 size) {
  pf::GameObject* object = pf::CreateUIObject(name, parent);
  auto* rt = object->GetComponent<pf::RectTransform>();
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(at);
  auto* image = object->AddComponent<pf::UIImage>();
  image->SetSprite(std::move(sprite));
  // Pictures don't take touches, so a tap on the price icon reaches the buy button under it.
  image->raycastTarget = false;
  return image;
}

}  // namespace

// Both texts start empty. Callers write only to the returned face, and the shadow picks the string
// up by itself.
pf::Text* AddOutlinedText(pf::GameObject* parent, const std::string& name, pf::Vec2 at, pf::Vec2 size, float fontSize) {
  pf::Text* shadow = PopupLook::AddText(parent, name + "Outline", "", {at.x + 3, at.y - 3}, size, fontSize,
                                        {0.1f, 0.08f, 0.2f, 0.8f}, pf::TextAnchor::MiddleCenter, true);
  shadow->raycastTarget = false;
  pf::Text* text = PopupLook::AddText(parent, name, "", at, size, fontSize, pf::Color::White(),
                                      pf::TextAnchor::MiddleCenter, true);
  text->raycastTarget = false;
  // The outline follows the face.
  struct Follow : pf::Component {
    pf::Ref<pf::Text> face, shadow;
    void LateUpdate() override {
      // Runs in LateUpdate to catch changes made during the frame's updates, and writes only when
      // the strings differ. Only the string is copied: a new colour or size on the face doesn't
      // reach the shadow.
      if (face && shadow && shadow->text != face->text) shadow->text = face->text;
    }
  };
  auto* follow = text->gameObject()->AddComponent<Follow>();
  follow->face = text;
  follow->shadow = shadow;
  return text;
}

namespace {

// W is the concrete counter class, since that class decides which event is listened to. Every part
// scales with size: at 150 the picture is 108 wide, the tick 60 and the font 45. The caller must
// still call Initialize to set the type and amount.
template <class W>
W* MakeGoalWidget(pf::GameObject* parent, pf::SpritePtr sprite, float size) {
  pf::GameObject* object = pf::CreateUIObject("GoalWidget", parent);
  object->GetComponent<pf::RectTransform>()->SetSizeDelta({size, size});
  auto* widget = object->AddComponent<W>();
  widget->Image = AddImage(object, "Image", std::move(sprite), {0, 12}, {size * 0.72f, size * 0.72f});
  widget->TickImage = AddImage(object, "Tick", ScreenArt::Sprite(ScreenArt::Picture::Tick), {size * 0.3f, size * 0.28f},
                               {size * 0.4f, size * 0.4f});
  widget->Text = AddOutlinedText(object, "Amount", {0, -size * 0.42f}, {size * 1.2f, size * 0.4f}, size * 0.3f);
  return widget;
}

}  // namespace

void LevelGoalsWidget::Initialize(const std::vector<std::shared_ptr<LevelGoal>>& goals) {
  // Removes the counters of an earlier level, so calling this again replaces them instead of
  // adding to them.
  Reset();
  goalWidgets.reserve(goals.size());
  std::vector<pf::GameObject*> made;
  for (const auto& goal : goals) {
    LevelGoalWidget* widget = nullptr;
    if (auto* bubbles = dynamic_cast<const CollectBubblesGoal*>(goal.get())) {
      auto* w = MakeGoalWidget<CollectBubblesGoalWidget>(gameObject(), At(BubbleSprites, static_cast<int>(bubbles->Type)),
                                                         widgetSize);
      w->Initialize(bubbles->Type, bubbles->Amount);
      widget = w;
    } else if (auto* random = dynamic_cast<const CollectRandomBubblesGoal*>(goal.get())) {
      // The colour the goal resolved to, by the factory's rule for the slot.
      auto* w = MakeGoalWidget<CollectBubblesGoalWidget>(
          gameObject(), At(BubbleSprites, static_cast<int>(random->ConcreteType)), widgetSize);
      // The counter matches events by this colour, so the goal must have resolved its colour
      // before the widgets are built.
      w->Initialize(random->ConcreteType, random->Amount);
      widget = w;
    } else if (auto* collectables = dynamic_cast<const CollectCollectablesGoal*>(goal.get())) {
      auto* w = MakeGoalWidget<CollectCollectablesGoalWidget>(
          gameObject(), At(CollectableSprites, static_cast<int>(collectables->Type)), widgetSize);
      w->Initialize(collectables->Type, collectables->Amount);
      widget = w;
    } else if (auto* leaves = dynamic_cast<const CollectLeavesGoal*>(goal.get())) {
      auto* w = MakeGoalWidget<CollectLeavesGoalWidget>(gameObject(), LeafSprite, widgetSize);
      w->Initialize(leaves->Amount);
      widget = w;
    }
    if (!widget) continue;  // a goal kind without a widget
    // Goals without a widget leave no gap here, so an index into this list can differ from the
    // index in the level's goals.
    goalWidgets.emplace_back(widget->gameObject());
    made.push_back(widget->gameObject());
  }
  // Side by side, centred.
  const float step = widgetSize * 1.05f;
  // Half the row lies on each side of the centre. Three widgets of 150 have a step of 157.5 and
  // sit at -157.5, 0 and 157.5.
  const float x0 = -step * static_cast<float>(made.size() - 1) / 2;
  for (size_t i = 0; i < made.size(); ++i)
    made[i]->GetComponent<pf::RectTransform>()->SetAnchoredPosition({x0 + step * static_cast<float>(i), 0});
}

// Gives null for an index past the end and for a counter whose object is gone, so callers test the
// result.
LevelGoalWidget* LevelGoalsWidget::Widget(size_t i) const {
  if (i >= goalWidgets.size() || !goalWidgets[i]) return nullptr;
  return goalWidgets[i]->GetComponent<LevelGoalWidget>();
}

void LevelGoalsWidget::ForceComplete() {
  for (size_t i = 0; i < goalWidgets.size(); ++i)
    if (auto* widget = Widget(i)) widget->ForceComplete();
}

void LevelGoalsWidget::Reset() {
  for (auto& widget : goalWidgets)
    if (widget) {
      // Leaves the event bus now, not at the end of the frame.
      widget->SetActive(false);
      pf::Destroy(widget.Get());
    }
  // Emptied at once, so Widget can't hand out a counter that is waiting to be destroyed.
  goalWidgets.clear();
}

// Copies the picture from the live counter, so this has to run before LevelGoalsWidget::Reset
// removes it. Whether the goal was met comes from the caller, not from the counter.
void EndGameGoalWidget::Initialize(bool completed, const LevelGoalWidget& widget) {
  if (auto* image = Image.Get())
    if (auto* source = widget.Image.Get()) image->SetSprite(source->sprite);
  if (auto* tick = TickImage.Get()) tick->SetEnabled(completed);
  if (auto* cross = CrossImage.Get()) cross->SetEnabled(!completed);
}

// ---------------------------------------------------------------------------------------------
// Booster buttons

void InGameBoosterButton::Initialize(BoosterHost* screen, pf::SpritePtr sprite, int amount, bool available) {
  // Kept for OnButtonPressed, which ignores taps while there is no screen.
  gameScreen = screen;
  isAvailable = available;
  auto show = [](auto& ref, bool on) {
    if (auto* g = ref.Get()) g->gameObject()->SetActive(on);
  };
  if (available) {
    if (auto* image = boosterImage.Get()) image->SetSprite(std::move(sprite));
    show(boosterImage, true);
    show(normalBackgroundImage, true);
    show(lockedBackgroundImage, false);
    // Chooses between the count badge and the "more" picture, which is why neither is switched on
    // above.
    UpdateAmount(amount);
  } else {
    show(normalBackgroundImage, false);
    show(boosterImage, false);
    show(moreImage, false);
    show(amountImage, false);
    show(lockedBackgroundImage, true);
  }
}

void InGameBoosterButton::Shine(bool shine) {
  // A locked booster never glows, even when the whole row is told to shine.
  if (auto* glow = uiGlowObj.Get()) glow->SetActive(shine && isAvailable);
}

// Rewrites the number only. Switching between the badge and the "more" picture is the work of
// UpdateAmount.
void InGameBoosterButton::UpdateBoosterAmountDisplay() {
  if (auto* text = amountText.Get()) text->text = std::to_string(BoosterStock::Get(boosterBubbleType));
}

// Changes the display, not the saved stock. At 0 the badge and number disappear and the "more"
// picture takes their place.
void InGameBoosterButton::UpdateAmount(int newAmount) {
  const bool some = newAmount >= 1;
  if (auto* badge = amountImage.Get()) badge->gameObject()->SetActive(some);
  if (auto* text = amountText.Get()) {
    text->gameObject()->SetActive(some);
    text->text = std::to_string(newAmount);
  }
  if (auto* more = moreImage.Get()) more->gameObject()->SetActive(!some);
}

pf::SpritePtr InGameBoosterButton::GetBoosterSprite() const {
  auto* image = boosterImage.Get();
  return image ? image->sprite : nullptr;
}

void InGameBoosterButton::OnButtonPressed() {
  if (!isAvailable || !gameScreen || gameScreen->IsInputLocked() || gameScreen->IsPlayingEndGameSequence()) return;
  // Checked before the stock, so a super aim that is already on is neither spent twice nor offered
  // for sale.
  if (boosterBubbleType == PurchasableBoosterBubbleType::SuperAim && gameScreen->IsSuperAimEnabled()) return;
  const int stock = BoosterStock::Get(boosterBubbleType);
  if (stock >= 1) {
    // Stands inside the stock branch: an active special bubble blocks using another booster, but
    // not opening the purchase popup.
    if (gameScreen->IsSpecialBubbleActive()) return;
    gameScreen->ApplyBooster(*this, boosterBubbleType);
    // Writes the count read before ApplyBooster, less one, so ApplyBooster must not change this
    // stock itself or its change is overwritten.
    BoosterStock::Set(boosterBubbleType, stock - 1);
    UpdateAmount(stock - 1);
    return;
  }
  // Brings the button in line with the saved stock in case it still showed a count.
  UpdateAmount(0);
  gameScreen->OpenBuyBoostersPopup(*this);
}

// The slot number is also the booster type, so buttons and boosterSprites must both follow the
// enum's order. Set gameScreen and levelSystem first, as both are read here and the screen is
// handed on to each button.
void InGameBoostersWidget::Initialize(int levelIdx) {
  const GameType type = gameScreen ? gameScreen->gameType() : GameType::Main;
  for (int i = 0; i < 4; ++i) {
    auto* button = buttons[static_cast<size_t>(i)].Get();
    if (!button) continue;
    const auto booster = static_cast<PurchasableBoosterBubbleType>(i);
    // Without a level system, each booster is open except in challenge levels.
    const bool available = levelSystem ? levelSystem->IsBoosterPurchasable(levelIdx, type, booster)
                                       : type != GameType::Challenge;
    button->boosterBubbleType = booster;
    button->Initialize(gameScreen, boosterSprites[static_cast<size_t>(i)], BoosterStock::Get(booster), available);
  }
}

void InGameBoostersWidget::ShineBoosters(bool shine) {
  for (auto& button : buttons)
    if (auto* b = button.Get()) b->Shine(shine);
}

void InGameBoostersWidget::UpdateBoosterNumDisplay() {
  for (auto& button : buttons)
    if (auto* b = button.Get()) b->UpdateBoosterAmountDisplay();
}

// ---------------------------------------------------------------------------------------------
// Booster purchase

BoosterOffer OfferOf(const GameConfiguration& config, int type) {
  switch (type) {
    case 1:
      return {config.RainbowBubbleBoosterAmount, config.RainbowBubbleBoosterCost.entityType,
              config.RainbowBubbleBoosterCost.amount};
    case 2:
      return {config.HorizontalBombBoosterAmount, config.HorizontalBombBoosterCost.entityType,
              config.HorizontalBombBoosterCost.amount};
    case 3:
      return {config.CircleBombBoosterAmount, config.CircleBombBoosterCost.entityType,
              config.CircleBombBoosterCost.amount};
    // Type 0, the super aim, is handled here as well.
    default:
      return {config.SuperAimBoosterAmount, config.SuperAimBoosterCost.entityType, config.SuperAimBoosterCost.amount};
  }
}

void BuyBoostersPopup::Start() {
  Popup::Start();
  // The callback has to be set before Start runs, or the top canvas isn't shown for this popup.
  if (showTopCanvas) showTopCanvas(true);
}

// Tied to destruction and not to a button, so the canvas is hidden again whichever way the popup
// was closed.
void BuyBoostersPopup::OnDestroy() {
  if (showTopCanvas) showTopCanvas(false);
}

// Set gameConfig before calling this; without it the name, picture and description appear but the
// amount and price stay blank.
void BuyBoostersPopup::Initialize(PurchasableBoosterBubbleType type, InGameBoosterButton* button) {
  boosterBubbleType = type;
  boosterButton = button;
  // Serves as translation key and as the text shown when no translation is found.
  const std::string name(EnumName(type));
  if (auto* image = boosterImage.Get()) image->SetSprite(Art::Sprite(Art::PurchasableBoosterKey(static_cast<int>(type))));
  if (auto* text = boosterNameText.Get()) text->text = Translations::Translate(name, name);
  if (auto* text = boosterDescriptionText.Get())
    text->text = Translations::Translate(name + "Description", name + "Description");
  const int index = static_cast<int>(type);
  // Types outside 0 to 3 stop here, because OfferOf would answer them with the super aim's price.
  if (!gameConfig || index < 0 || index > 3) return;
  const BoosterOffer offer = OfferOf(*gameConfig, index);
  if (auto* text = boosterAmountText.Get()) text->text = "x" + std::to_string(offer.amount);
  if (auto* icon = boosterPriceIconImage.Get())
    icon->SetSprite(offer.entityType == EntityType::Gem ? Art::Sprite("Booster/ColorBomb")
                                                        : ScreenArt::Sprite(ScreenArt::Picture::Coin));
  if (auto* text = boosterPriceText.Get()) text->text = std::to_string(offer.cost);
}

void BuyBoostersPopup::OnBuyButtonPressed() {
  if (!gameConfig) return;
  // Worked out again from the configuration, so the charge doesn't depend on what the labels say.
  const BoosterOffer offer = OfferOf(*gameConfig, static_cast<int>(boosterBubbleType));
  ItemManager* items = ItemManager::Instance();
  if (!items) {
    pf::Log::Error("no item manager: the booster cannot be bought");
    return;
  }
  // The callback may run after the popup or button is gone, so it holds references it can test,
  // plus its own copies of the type and offer.
  pf::Ref<BuyBoostersPopup> self(this);
  pf::Ref<InGameBoosterButton> button = boosterButton;
  const PurchasableBoosterBubbleType type = boosterBubbleType;
  // The balance isn't checked here. The pack is added only inside the first callback, so nothing
  // is granted unless the item manager calls it.
  items->PurchaseButtonOnClick(
      ParentScreen.Get(), offer.entityType, offer.cost,
      [self, button, type, offer] {
        // Closing may destroy the popup at once: nothing of it is read afterwards.
        if (BuyBoostersPopup* popup = self.Get()) popup->Close();
        const std::string snake = StringExtensions::ToSnakeCase(std::string(EnumName(type)));
        // Gem purchases are reported to both statistics services, coin purchases only to Firebase.
        // Each service may be absent without stopping the delivery below.
        if (offer.entityType == EntityType::Gem) {
          if (OrvikStat* stat = OrvikStat::Instance())
            stat->SendDiamondPurchase(offer.cost, "diamond_buy_booster_" + snake, true);
          if (FirebaseManager* analytics = FirebaseManager::Instance()) {
            analytics->Log("diamond_buy_booster_" + snake, true);
            analytics->Log("diamond_buy_booster", true);
          }
        } else if (offer.entityType == EntityType::Coin) {
          if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->Log("coin_buy_booster_" + snake, true);
        }
        BoardSound::Play("CoinsPopButton");
        // The stock is read now and not when the popup opened, so changes made in between are
        // kept. With 1 in stock, a pack of 3 gives 4.
        const int stock = BoosterStock::Get(type) + offer.amount;
        BoosterStock::Set(type, stock);
        // The stock is already saved, so a button that no longer exists costs only the redraw.
        if (InGameBoosterButton* b = button.Get()) b->UpdateAmount(stock);
      },
      [] {});
}

// Texts and pictures are left empty for Initialize to fill; gameConfig and showTopCanvas have to
// be supplied by whoever opens the popup.
pf::GameObject* BuyBoostersPopup::Build(pf::GameObject* parent) {
  using PopupLook::Palette;
  pf::GameObject* root = PopupLook::MakeRoot(parent, "BuyBoostersPopup", {820, 900});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<BuyBoostersPopup>();
  popup->boosterNameText = PopupLook::AddText(root, "Name", "", {0, 340}, {700, 100}, 64, Palette::Title,
                                              pf::TextAnchor::MiddleCenter, true);
  popup->boosterImage = AddImage(root, "Booster", nullptr, {0, 150}, {220, 220});
  popup->boosterAmountText = PopupLook::AddText(root, "Amount", "", {150, 70}, {200, 80}, 56, Palette::Title,
                                                pf::TextAnchor::MiddleCenter, true);
  popup->boosterDescriptionText = PopupLook::AddText(root, "Description", "", {0, -70}, {700, 200}, 40, Palette::Body,
                                                     pf::TextAnchor::MiddleCenter);
  pf::Text* label = nullptr;
  pf::Button* buy = PopupLook::AddButton(root, "BuyButton", "", {0, -300}, {380, 130}, PopupLook::kAcceptArt,
                                         pf::Color::White(), &label);
  // The buy button's own label doubles as the price text.
  popup->boosterPriceText = label;
  popup->boosterPriceIconImage = AddImage(buy->gameObject(), "PriceIcon", nullptr, {-120, 0}, {80, 80});
  // The click handlers hold this reference instead of the raw pointer, so a click after the popup
  // is gone does nothing.
  pf::Ref<BuyBoostersPopup> self(popup);
  buy->onClick.Add([self] {
    if (auto* p = self.Get()) p->OnBuyButtonPressed();
  });
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  close->onClick.Add([self] {
    if (auto* p = self.Get()) p->Close();
  });
  return root;
}

}  // namespace PellmoraKit
