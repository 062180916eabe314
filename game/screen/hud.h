#pragma once
// The head-up display of the game screen: the score with its three star marks, one counter per
// level goal, and the four booster buttons with the popup that sells more of them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "economy/entity_type.h"
#include "game/board/enums.h"
#include "game/board/game_type.h"
#include "game/board/level_goal.h"
#include "game/rules/game_state.h"
#include "platform/core/object.h"
#include "platform/render/sprite.h"
#include "ui/screens/popup.h"

class BaseScreen;
namespace pf {
class ParticleEmitter;
class Text;
class UIImage;
}  // namespace pf

namespace PellmoraKit {

class GameConfiguration;
class LevelSystem;

// The booster stock "num_boosters_" + type; a missing key reads as the stock every player starts
// with, wherever it is read.
class BoosterStock {
 public:
  static constexpr int kDefault = 2;
  static int Get(PurchasableBoosterBubbleType type);
  static void Set(PurchasableBoosterBubbleType type, int amount);
};

class ScoreStarWidget : public pf::Component {
 public:
  pf::Ref<pf::UIImage> Image;
  pf::SpritePtr OnSprite, OffSprite;
  void Awake() override { Deactivate(); }
  void Activate();
  void Deactivate();
  bool IsOn() const { return on; }

 private:
  bool on = false;
};

class ScoreWidget : public pf::Component {
 public:
  pf::Ref<pf::Text> scoreText;
  pf::Ref<pf::UIImage> progressBarImage;
  std::array<pf::Ref<ScoreStarWidget>, 3> starImages;
  std::array<pf::Ref<pf::ParticleEmitter>, 3> starParticles;
  // Width of the bar in its local units, and how far in from its threshold a star mark sits
  // (the bar's local position is its left end).
  float barWidth = 600;
  float markOffset = 0;

  void Fill(int score1, int score2, int score3);
  void UpdateProgressBar(int score);
  float FillAmount() const;
  bool StarAchieved(int k) const { return achieved[static_cast<size_t>(k)]; }
  const std::array<int, 3>& Thresholds() const { return stars; }
  // The bar's fill for a score: whole percent of the third threshold, in floating point; 0
  // for a third threshold of 0 or less.
  static float FillFor(int score, int star3);

 private:
  std::array<int, 3> stars{};
  std::array<bool, 3> achieved{};
};

class GameUi : public pf::Component {
 public:
  pf::Ref<PellmoraKit::ScoreWidget> ScoreWidget;
  void UpdateScore(int score) {
    if (auto* w = ScoreWidget.Get()) w->UpdateProgressBar(score);
  }
};

class LevelGoalWidget : public pf::Component {
 public:
  pf::Ref<pf::UIImage> Image, TickImage;
  pf::Ref<pf::Text> Text;
  virtual void ForceComplete();
  int Remaining() const { return remaining; }
  bool IsDone() const { return done; }

 protected:
  void Setup(int amount);
  void Collect(int amount);
  int remaining = 0;
  bool done = false;
};

class CollectBubblesGoalWidget : public LevelGoalWidget, public IEventListener<BubblesCollectedEvent> {
 public:
  ColorBubbleType colorBubbleType = ColorBubbleType::Black;
  void Initialize(ColorBubbleType type, int amount) {
    colorBubbleType = type;
    Setup(amount);
  }
  void Start() override { EventManager::RegisterListener<BubblesCollectedEvent>(this); }
  void OnDestroy() override { EventManager::UnregisterListener<BubblesCollectedEvent>(this); }
  void HandleEvent(const BubblesCollectedEvent& evt) override {
    if (evt.Type == colorBubbleType) Collect(evt.Amount);
  }
};

class CollectCollectablesGoalWidget : public LevelGoalWidget, public IEventListener<CollectablesCollectedEvent> {
 public:
  CollectableBubbleType collectableType = CollectableBubbleType::Fish;
  void Initialize(CollectableBubbleType type, int amount) {
    collectableType = type;
    Setup(amount);
  }
  void Start() override { EventManager::RegisterListener<CollectablesCollectedEvent>(this); }
  void OnDestroy() override { EventManager::UnregisterListener<CollectablesCollectedEvent>(this); }
  void HandleEvent(const CollectablesCollectedEvent& evt) override {
    if (evt.Type == collectableType) Collect(evt.Amount);
  }
};

class CollectLeavesGoalWidget : public LevelGoalWidget, public IEventListener<LeavesCollectedEvent> {
 public:
  void Initialize(int amount) { Setup(amount); }
  void Start() override { EventManager::RegisterListener<LeavesCollectedEvent>(this); }
  void OnDestroy() override { EventManager::UnregisterListener<LeavesCollectedEvent>(this); }
  void HandleEvent(const LeavesCollectedEvent& evt) override { Collect(evt.Amount); }
};

class LevelGoalsWidget : public pf::Component {
 public:
  // Pictures by ColorBubbleType and CollectableBubbleType.
  std::vector<pf::SpritePtr> BubbleSprites, CollectableSprites;
  pf::SpritePtr LeafSprite;
  std::vector<pf::Ref<pf::GameObject>> goalWidgets;
  float widgetSize = 150;

  // One widget per goal, side by side. A random-colour goal shows the colour it resolved to.
  void Initialize(const std::vector<std::shared_ptr<LevelGoal>>& goals);
  void ForceComplete();
  void Reset();
  LevelGoalWidget* Widget(size_t i) const;
};

class EndGameGoalWidget : public pf::Component {
 public:
  pf::Ref<pf::UIImage> Image, TickImage, CrossImage;
  void Initialize(bool completed, const LevelGoalWidget& widget);
};

class InGameBoosterButton;

// What the booster buttons ask of the game screen.
class BoosterHost {
 public:
  virtual ~BoosterHost() = default;
  virtual bool IsInputLocked() const = 0;
  virtual bool IsPlayingEndGameSequence() const = 0;
  virtual bool IsSuperAimEnabled() const = 0;
  virtual bool IsSpecialBubbleActive() const = 0;
  virtual GameType gameType() const = 0;
  virtual void ApplyBooster(InGameBoosterButton& button, PurchasableBoosterBubbleType type) = 0;
  virtual void OpenBuyBoostersPopup(InGameBoosterButton& button) = 0;
};

class InGameBoosterButton : public pf::Component {
 public:
  pf::Ref<pf::GameObject> uiGlowObj;
  PurchasableBoosterBubbleType boosterBubbleType = PurchasableBoosterBubbleType::HorizontalBomb;
  pf::Ref<pf::UIImage> normalBackgroundImage, lockedBackgroundImage, boosterImage, moreImage, amountImage;
  pf::Ref<pf::Text> amountText;
  BoosterHost* gameScreen = nullptr;  // not owned
  bool isAvailable = true;

  void Initialize(BoosterHost* screen, pf::SpritePtr sprite, int amount, bool available);
  void Shine(bool shine);
  void UpdateBoosterAmountDisplay();
  void UpdateAmount(int newAmount);
  void OnButtonPressed();
  pf::SpritePtr GetBoosterSprite() const;
};

class InGameBoostersWidget : public pf::Component {
 public:
  std::shared_ptr<const LevelSystem> levelSystem;
  BoosterHost* gameScreen = nullptr;  // not owned
  std::array<pf::SpritePtr, 4> boosterSprites;
  std::array<pf::Ref<InGameBoosterButton>, 4> buttons;

  void Initialize(int levelIdx);
  void ShineBoosters(bool shine);
  void UpdateBoosterNumDisplay();
};

class BuyBoostersPopup : public Popup {
 public:
  std::shared_ptr<const GameConfiguration> gameConfig;
  pf::Ref<pf::UIImage> boosterImage, boosterPriceIconImage;
  pf::Ref<pf::Text> boosterNameText, boosterAmountText, boosterDescriptionText, boosterPriceText;
  PurchasableBoosterBubbleType boosterBubbleType = PurchasableBoosterBubbleType::SuperAim;
  pf::Ref<InGameBoosterButton> boosterButton;
  // Shows and hides the screen's top canvas while the popup is open.
  std::function<void(bool)> showTopCanvas;

  void Start() override;
  void OnDestroy() override;
  void Initialize(PurchasableBoosterBubbleType type, InGameBoosterButton* button);
  void OnBuyButtonPressed();

  static constexpr const char* kKey = "Popups/BuyBoostersPopup";
  // The template (the game screen registers it).
  static pf::GameObject* Build(pf::GameObject* parent);
};

// A bold white text with a dark outline that follows it.
pf::Text* AddOutlinedText(pf::GameObject* parent, const std::string& name, pf::Vec2 at, pf::Vec2 size, float fontSize);

// The pack size and price of a booster type; types outside 0 to 3 have the super aim's price.
struct BoosterOffer {
  int amount = 0;
  EntityType entityType = EntityType::Coin;
  int cost = 0;
};
BoosterOffer OfferOf(const GameConfiguration& config, int type);

}  // namespace PellmoraKit
