#pragma once
// The gacha reveal: the camera pushes through the foliage, a bush shakes, glows and bursts into a
// white flash, then the results come up one at a time (a ten-draw ends with a grid of all of them).
// It grants nothing: the panel has already granted every result; the view tells it which result
// it has just shown and when the player leaves.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "characters/gacha/gacha_pool_info.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/resources.h"
#include "platform/core/routine.h"
#include "platform/render/sprite.h"

namespace pf {
class Animator;
class CanvasGroup;
class Graphic;
class ParticleEmitter;
class RectTransform;
class Text;
class Transform;
class UIImage;
}  // namespace pf
class BaseScreen;
namespace PellmoraKit {
class PlaySound;
}

class GachaAnimationView : public pf::Component {
 public:
  static constexpr pf::Color kSuperRareColor{1.0f, 215.0f / 255.0f, 0.0f, 1};  // #FFD700

  // One foliage layer the camera passes.
  struct ZoomInObject {
    pf::Ref<pf::RectTransform> targetRT;
    float distance = 10;         // from the camera
    float targetXDisplace = 1;   // its sign picks the side the layer leaves to
    pf::Vec2 originalAnchoredPosition;
    float ClippedDistance() const { return clippedDistance; }
    // The start position, the side-way travel (1.2 screen widths) and the travel at which the
    // layer stops growing (its scale then reaches clippedEnlargeRatio).
    void Init(float screenWidth, float clippedEnlargeRatio);
    void SetAnchoredPositionDisplacement(float x, float y);
    float clippedDistance = 0;
  };

  // The picture of a character.
  static pf::SpritePtr CharacterPicture(const CharacterData& data);

  std::vector<ZoomInObject> zoomInObjects;
  float cameraZoomInSpeed = 12;
  float clippedEnlargeRatio = 2.5f;
  float beforeZoomInPeriod = 0.2f;
  pf::Ref<pf::Animator> bushAnimator, glowBushAnimator;
  std::vector<pf::Ref<pf::UIImage>> bushObjs, glowBushObjs;
  float beforeShakePeriod = 0.3f, afterShakePeriod = 0.3f, glowPeriod = 0.8f;
  pf::SpritePtr coinBerry, diamondBerry;
  pf::Ref<pf::UIImage> berryImage;
  std::vector<pf::Ref<pf::ParticleEmitter>> berryParticleSystems;
  pf::Ref<pf::ParticleEmitter> releaseParticleSystem;
  pf::SpritePtr colorHeartMat, colorStarMat;  // the release particles' look
  std::vector<pf::Ref<pf::ParticleEmitter>> bushAbsorbParticleSystems, bushReleaseParticleSystems;
  pf::Ref<pf::UIImage> shineT, whiteMaskImage;
  float whiteOutPeriod = 0.35f, shinePeriod = 0.45f;
  pf::Ref<pf::UIImage> characterGlowObj;
  pf::Ref<pf::GameObject> characterButtonPanelObj;  // its first child is the end button
  pf::Ref<pf::Text> characterNameText, characterRarityText;
  pf::Ref<pf::GameObject> characterHolderT, characterArmHolderT;
  pf::Ref<pf::GameObject> skipButtonObj;
  pf::Ref<pf::RectTransform> characterPanelRT;
  pf::Ref<pf::CanvasGroup> repeatCharacterPanelCanvasGroup;
  pf::Ref<pf::Text> descriptionText, amountText;
  pf::Ref<pf::UIImage> itemImage;
  pf::Ref<pf::GameObject> socialSharePanel;
  pf::TemplateBuilder tenGachaCharacterPrefab;  // its picture is the child "Character"
  pf::Ref<pf::GameObject> tenGachaCharactersHolderT;

  pf::Ref<pf::GameObject> refCanvasT;  // the screen's canvas
  pf::Ref<pf::GameObject> characterObj, characterArmObj;
  bool isTenGachaResultRendered = false;
  float moveDistance = 0;
  pf::Ref<PellmoraKit::PlaySound> playSound;
  std::function<void(int)> endAnimationCallback;
  std::function<void()> closeViewCallback;
  std::vector<std::shared_ptr<CharacterData>> characterDatas;
  int currentResultCharacterIdx = 0;

  // The end button the tutorial points at.
  pf::GameObject* EndGachaButtonObj() const;

  void Awake() override;
  void OnDestroy() override;

  void Init(pf::Transform* canvasT, GachaType gachaType, std::function<void(int)> endAnimationCallback,
            std::function<void()> closeViewCallback);
  void StartGachaAnimation(std::vector<std::shared_ptr<CharacterData>> characterDatas);
  // Shows the item an owned character gave (already granted by the panel).
  void HandleRepeatCharacterResult(BaseScreen* screen, const GachaPoolInfo::RarityWeight& rarityWeight);

  void NextResultButtonOnClick();
  void SkipToResult();
  void CloseViewButtonOnClick();
  void BerryOnPressed();

  // The longest time a layer needs to reach its stop.
  float GetLimitTime() const;
  // True from the first result on.
  bool IsShowingResults() const { return currentResultCharacterIdx > 0; }

 private:
  pf::Routine Opening();
  pf::Routine ZoomIn();
  pf::Routine ShakeBushes();
  pf::Routine ShakeBush(pf::Animator* animator, int shakeTimes);
  pf::Routine Glow();
  pf::Routine Burst();
  pf::Routine ShowResult(bool isSkipped);
  pf::Routine ShowTenGachaResults();
  void InstantiateCharacter(const CharacterData& data);
  void ResetResult();
  static void ActivateEffect(const std::vector<pf::Ref<pf::ParticleEmitter>>& systems, bool play);
  static void SetAlpha(pf::Graphic* image, float alpha);
  void KillResultTweens();
  void StartResultRoutine(bool isSkipped);

  pf::RoutineHandle openingRoutine, resultRoutine;
};
