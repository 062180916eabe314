#pragma once
// Small feedback animations of the game screen: the floating score and combo texts over the
// board, the bonus-points banner after a good shot, the reward badge and first-pass banner of the
// win popup, a pulsing target marker, a rotating glow, a pseudo zoom of interface layers and a
// flying coin number. None keeps state beyond its object.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/sprite.h"

class ObjectPool;
namespace pf {
class Animator;
class RectTransform;
class Text;
class UIImage;
}  // namespace pf

namespace PellmoraKit {

// The labels shown over the board (the score and combo texts, the bonus banner) never cover one
// another: a label that appears sends away the older ones it would cover. A text starts its
// fade at once, the banner closes early.
class BoardLabel {
 public:
  virtual ~BoardLabel() = default;
  // The part of the screen the label covers now (screen pixels); empty when it shows nothing.
  virtual pf::Rect CoveredBox() = 0;
  // Whether it still stands (shown and not on its way out).
  virtual bool IsStanding() const = 0;
  // Makes way for a newer label.
  virtual void GiveWay() = 0;

 protected:
  // Called by a label once it is placed and shows its text; a label that stops showing leaves.
  static void Appear(pf::Component* self);
  static void Leave(pf::Component* self);
};

// A floating text taken from the screen's score-text pool; it fades after textDuration and goes
// back to its pool. The caller places it first, then initialises it.
class ScoreText : public pf::Component, public BoardLabel {
 public:
  float textDuration = 1.0f;
  float fadeDuration = 0.2f;
  pf::Ref<pf::Text> scoreText, scoreTextBorder;
  float accTime = 0;

  void Initialize(int score, bool isBonus);
  void Initialize(const std::string& msg, float scale);
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  pf::Rect CoveredBox() override;
  bool IsStanding() const override { return shown && !fading; }
  void GiveWay() override { StartFade(); }

 private:
  void SetBoth(const std::string& text, float scale);
  void StartFade();
  bool fading = false;
  bool shown = false;
};

class BonusPointRenderer : public pf::Component, public BoardLabel {
 public:
  pf::Ref<pf::GameObject> bonusPanelObj;
  pf::Ref<pf::Text> bonusTitleText;
  // The titles shown above the number.
  std::string greatTitle = "Great!", perfectTitle = "Perfect!", niceTitle = "Nice!";
  // Children of numbersHolderT show one digit each.
  pf::Ref<pf::GameObject> numbersHolderT;
  static constexpr float kShowSeconds = 0.5f;

  void ShowBonusPointAnimation(int bonusPoint);
  void Setup(int bonusPoint);
  const std::string& TitleFor(int bonusPoint) const;

  pf::Rect CoveredBox() override;
  bool IsStanding() const override;
  void GiveWay() override {
    StopCoroutine(showing);
    Hide();
  }

 private:
  pf::Routine Show(int bonusPoint);
  void Hide();
  pf::RoutineHandle showing;
};

class BonusIndicator : public pf::Component {
 public:
  pf::Ref<pf::Text> bonusText;
  pf::Ref<pf::UIImage> bonusIconImage;
  pf::SpritePtr hardModeIconSprite, firstPassIconSprite;
  bool canBeShown = false;

  void Init(bool isFirstPass, bool isDifficultMode, bool isDoubleBonus);
  void ShowIndicator(const std::function<void()>& showIndicatorCallback);
};

class FirstPassEffect : public pf::Component {
 public:
  pf::Ref<pf::UIImage> effectIconImage;
  pf::Ref<pf::Text> effectText;
  pf::Ref<pf::Animator> animator;

  void Awake() override;
  void Init(float duration, pf::SpritePtr effectIconSprite, const std::string& effectStr,
            std::function<void()> callback);

 private:
  pf::Routine Play(float duration, std::function<void()> callback);
};

// A pulsing marker: half-transparent, its sprite fading while it spreads, then a pause.
class TargetRenderer : public pf::Component {
 public:
  float spreadCoolDown = 0.5f;
  float spreadScale = 1.6f;
  void Start() override;

 private:
  pf::Routine Pulse();
};

class GlowRotator : public pf::Component {
 public:
  float rotSpeed = 90;  // degrees per second
  void Init() { gameObject()->SetActive(true); }
  void Update() override;
};

class FakeZoomInEffect : public pf::Component {
 public:
  struct ZoomInObject {
    pf::Ref<pf::RectTransform> targetRT;
    float distance = 10;
    float targetXDisplace = 0;
    pf::Vec2 originalAnchoredPosition{};
  };
  std::vector<ZoomInObject> zoomInObjects;
  float cameraZoomInSpeed = 1;
  float clippedDistance = 1;
  float moveDistance = 0;

  void StartZoomIn();

 private:
  pf::Routine ZoomIn();
};

// A coin number that shivers where it was made, then flies to its target and shrinks away.
class CoinEffect : public pf::Component {
 public:
  pf::Ref<pf::Text> textMesh;
  pf::Ref<pf::UIImage> coinSpriteRenderer;
  float fadeTime = 1;
  float vibrationOffset = 0.5f;
  float flyTime = 0.2f;
  pf::Ref<pf::GameObject> flyTarget;  // the object it flies to
  std::function<void(int)> onFlyComplete;
  int coinNumber = 0;
  float elapse = 0;
  bool isFlyStart = false;
  pf::Vec3 startFlyPosition{}, startFlyScale{}, targetPosition{};

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool hadTarget = false;
  float baseX = 0;
};

}  // namespace PellmoraKit
