/*
 * Builds the game scene, chooses and loads a level, and takes it from the goals popup to the
 * result. BuildScene creates the objects and links them; Start sets up the character, then the
 * level, and opens the goals popup. Input is locked from Awake until StartPlay. The end of a level
 * runs through coroutines that pause, ask for an interstitial and open a popup; ShowResult stands
 * in for a missing popup template. The board's cell positions and leaves live here and are lent by
 * address to rules and scroll.
 */
#include "game/screen/game_screen.h"

#include <algorithm>
#include <cmath>

#include "characters/roster/character_views.h"
#include "economy/ads/ad_manager.h"
#include "economy/check_for_free_lives.h"
#include "economy/item_manager.h"
#include "foundation/canvas_utils.h"
#include "foundation/localization.h"
#include "foundation/network_manager.h"
#include "foundation/object_pool.h"
#include "foundation/player_id.h"
#include "foundation/player_saves.h"
#include "foundation/sound.h"
#include "foundation/values.h"
#include "game/board/board_effects.h"
#include "game/board/bubble.h"
#include "game/board/bubble_factory.h"
#include "game/board/bubble_pools.h"
#include "game/board/bubble_templates.h"
#include "game/board/color_bubble.h"
#include "game/board/falling.h"
#include "game/board/game_configuration.h"
#include "game/board/game_scroll.h"
#include "game/board/level_system.h"
#include "game/board/level_utils.h"
#include "game/board/top_bound.h"
#include "game/screen/effects.h"
#include "game/rules/rules_saves.h"
#include "game/screen/rules_player.h"
#include "game/screen/screen_saves.h"
#include "game/screen/screen_art.h"
#include "game/screen/screen_popups.h"
#include "game/screen/screen_links.h"
#include "game/screen/screen_services.h"
#include "game/shooting/input_detector.h"
#include "game/shooting/player_bubbles.h"
#include "game/shooting/shooter.h"
#include "game/shooting/shooting_saves.h"
#include "game/skills/character.h"
#include "game/skills/character_game_logic.h"
#include "game/skills/skill_condition_widgets.h"
#include "game/skills/skill_launcher.h"
#include "online/firebase_manager.h"
#include "online/firestore_manager.h"
#include "online/orvik_stat.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/scene.h"
#include "platform/render/camera.h"
#include "platform/render/draw_passes.h"
#include "platform/render/sprite.h"
#include "platform/storage/prefs.h"
#include "platform/tween/tween.h"
#include "platform/ui/animator.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/particles.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "ui/art/art.h"
#include "ui/popups/popup_look.h"
#include "ui/popups/flash_alert_popup.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/conditioned_popup.h"

namespace PellmoraKit {

namespace {

// The side of a board cell in world units. The pools, the launcher's offsets, the animal's size
// and the skill effects are scaled from it, so it is changed here and not in one of them.
constexpr float kTile = 1.0f;
// Where the launcher sits, as a share of the screen's height from the bottom.
constexpr float kLauncherShare = 0.2f;

// ---- Small scene pieces ----

// The sky behind the board: a gradient whose colours follow the level's background name.
struct Sky {
  pf::Color top{0.16f, 0.24f, 0.5f, 1}, bottom{0.45f, 0.72f, 0.9f, 1};
};
// Looks for a word anywhere in the name, and the first hit wins: a name with both Sunset and
// Forest gets the sunset colours. A name with none of the words gets the blue defaults of Sky.
Sky SkyOf(const std::string& background) {
  if (background.find("Sunset") != std::string::npos) return {{0.35f, 0.2f, 0.45f, 1}, {0.98f, 0.65f, 0.45f, 1}};
  if (background.find("Night") != std::string::npos) return {{0.05f, 0.06f, 0.2f, 1}, {0.2f, 0.25f, 0.5f, 1}};
  if (background.find("Forest") != std::string::npos) return {{0.12f, 0.3f, 0.25f, 1}, {0.55f, 0.8f, 0.55f, 1}};
  return {};
}

// Paints from the bottom edge upwards, y growing towards the top: band 0 has the bottom colour,
// band 63 the top colour, since t runs from 0 to 63/63. Hills and light spots go over the finished
// gradient because they are partly transparent.
void DrawSky(pf::Renderer& r, const Sky& sky) {
  const int bands = 64;
  const float w = static_cast<float>(r.width()), h = static_cast<float>(r.height()) / bands;
  for (int i = 0; i < bands; ++i) {
    const float t = static_cast<float>(i) / (bands - 1);
    // One pixel taller than the step, so that neighbouring bands overlap and fractional heights
    // leave no gap between them. On a screen 1920 high the step is 30 and the band 31.
    r.FillRect({0, h * static_cast<float>(i), w, h + 1}, pf::Color::Lerp(sky.bottom, sky.top, t));
  }
  // Soft hills along the bottom and a few light spots.
  const float W = w, H = static_cast<float>(r.height());
  // Five circles centred just below the lower edge at 10, 30, 50, 70 and 90 percent of the width;
  // the radius alternates between 22 and 26 percent, so the hills overlap into one uneven line.
  for (int i = 0; i < 5; ++i) {
    const float x = W * (0.1f + 0.2f * static_cast<float>(i));
    r.FillCircle({x, -H * 0.02f}, W * (0.22f + 0.04f * static_cast<float>(i % 2)), {0.25f, 0.55f, 0.3f, 0.55f});
  }
  for (int i = 0; i < 6; ++i) {
    const float x = W * (0.08f + 0.17f * static_cast<float>(i));
    // (i * 5) % 6 gives 0, 5, 4, 3, 2, 1, so the spots use six different heights from 0.3 to 0.8
    // of the screen without a table and without random numbers: the sky looks the same in each
    // frame.
    const float y = H * (0.3f + 0.1f * static_cast<float>((i * 5) % 6));
    r.FillCircle({x, y}, W * 0.03f + 4.f * static_cast<float>(i % 3), {1, 1, 1, 0.06f});
  }
}

// Size and position are in the canvas's reference units, the position counted from the anchor in
// the parent. Bars that stretch with the screen change anchors and pivot after this call and then
// set size and position again.
pf::GameObject* UiObject(const std::string& name, pf::GameObject* parent, pf::Vec2 at, pf::Vec2 size) {
  pf::GameObject* object = pf::CreateUIObject(name, parent);
  auto* rt = object->GetComponent<pf::RectTransform>();
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(at);
  return object;
}

pf::UIImage* UiImage(const std::string& name, pf::GameObject* parent, pf::Vec2 at, pf::Vec2 size, pf::SpritePtr sprite,
                     pf::Color color = pf::Color::White()) {
  auto* image = UiObject(name, parent, at, size)->AddComponent<pf::UIImage>();
  image->SetSprite(std::move(sprite));
  image->color = color;
  // Decoration must not take the presses meant for the board or for a button behind it. A caller
  // that wants touches on the image switches this on again, as BuildScene does for the orb's fill.
  image->raycastTarget = false;
  return image;
}

pf::Text* OutlinedText(pf::GameObject* parent, const std::string& name, pf::Vec2 at, pf::Vec2 size, float fontSize) {
  return AddOutlinedText(parent, name, at, size, fontSize);
}

// ---- The HUD ----

ScoreWidget* BuildScoreBar(pf::GameObject* bar) {
  auto* widget = bar->AddComponent<ScoreWidget>();
  // The same 520 as the width of the empty bar and its fill below; the three have to change
  // together, or the star marks and the fill no longer agree.
  widget->barWidth = 520;
  // The frame, the empty bar and its fill.
  PopupLook::AddSlicedArt(UiObject("Frame", bar, {40, -22}, {560, 58}), "UI/Panel", {0.55f, 0.45f, 0.7f, 1});
  UiImage("Empty", bar, {40, -22}, {520, 30}, Art::Sprite("UI/White"), {0.16f, 0.12f, 0.3f, 1});
  auto* fill = UiImage("Fill", bar, {40, -22}, {520, 30}, Art::Sprite("UI/White"), {1, 0.78f, 0.22f, 1});
  // The image keeps its full width and shows only the share given by fillAmount, starting from
  // nothing.
  fill->type = pf::ImageType::Filled;
  fill->fillMethod = pf::FillMethod::Horizontal;
  fill->fillAmount = 0;
  widget->progressBarImage = fill;
  // The index ties a star, its emitter and a score limit together: slot 0 is the first star. The
  // emitters neither loop nor play on their own, so sparkles appear only when something starts
  // them.
  for (size_t k = 0; k < 3; ++k) {
    pf::GameObject* star = UiObject("Star" + std::to_string(k + 1), bar, {0, -22}, {70, 70});
    auto* image = star->AddComponent<pf::UIImage>();
    image->raycastTarget = false;
    auto* s = star->AddComponent<ScoreStarWidget>();
    s->Image = image;
    s->OnSprite = ScreenArt::Sprite(ScreenArt::Picture::StarOn);
    s->OffSprite = ScreenArt::Sprite(ScreenArt::Picture::StarOff);
    s->Deactivate();
    widget->starImages[k] = s;
    auto* particles = UiObject("Sparkles", star, {0, 0}, {10, 10})->AddComponent<pf::ParticleEmitter>();
    particles->loop = false;
    particles->duration = 0.4f;
    particles->startColor = {1, 0.95f, 0.5f, 1};
    particles->playOnAwake = false;
    widget->starParticles[k] = particles;
  }
  // The fill grows from the bar's left end, which is where the marks count from.
  auto* fillRT = fill->GetComponent<pf::RectTransform>();
  // Moving the pivot to the left end would shift the bar by half its width, so the position is set
  // anew: the middle at 40 less half of 520 gives -220, and fill and empty bar still lie on each
  // other.
  fillRT->SetPivot({0, 0.5f});
  fillRT->SetAnchoredPosition({40 - 260, -22});
  widget->scoreText = OutlinedText(bar, "Score", {190, 44}, {300, 60}, 48);
  return widget;
}

InGameBoosterButton* BuildBoosterButton(pf::GameObject* parent, int type, pf::Vec2 at) {
  pf::GameObject* root = UiObject("Booster" + std::to_string(type), parent, at, {170, 170});
  auto* button = root->AddComponent<InGameBoosterButton>();
  // The number is cast straight to the enum, so the 0 to 3 that BuildScene passes must stay the
  // values of PurchasableBoosterBubbleType; the sprite and button arrays use the same index.
  button->boosterBubbleType = static_cast<PurchasableBoosterBubbleType>(type);
  pf::GameObject* glow = UiObject("Glow", root, {0, 0}, {230, 230});
  glow->AddComponent<pf::UIImage>()->SetSprite(ScreenArt::Sprite(ScreenArt::Picture::Glow));
  glow->GetComponent<pf::UIImage>()->raycastTarget = false;
  glow->AddComponent<GlowRotator>()->rotSpeed = 40;
  // The glow object exists from the start but is off; GlowRotator turns it while it is on.
  glow->SetActive(false);
  button->uiGlowObj = glow;
  auto* normal = PopupLook::AddSlicedArt(UiObject("Normal", root, {0, 0}, {160, 160}), "UI/ButtonBlue");
  button->normalBackgroundImage = normal;
  auto* locked = PopupLook::AddSlicedArt(UiObject("Locked", root, {0, 0}, {160, 160}), "UI/ButtonDisabled");
  UiImage("Lock", locked->gameObject(), {0, 0}, {80, 80}, ScreenArt::Sprite(ScreenArt::Picture::Lock));
  button->lockedBackgroundImage = locked;
  button->boosterImage = UiImage("Icon", root, {0, 6}, {118, 118}, nullptr);
  // The plus sign and the amount badge share one corner, at the same place and size, so the two
  // are meant to be told apart by which of them is visible, not by where they stand.
  button->moreImage = UiImage("More", root, {52, -52}, {64, 64}, ScreenArt::Sprite(ScreenArt::Picture::Plus));
  button->amountImage =
      UiImage("Badge", root, {52, -52}, {64, 64}, Art::Sprite("UI/Circle"), {0.85f, 0.2f, 0.25f, 1});
  auto* amount = PopupLook::AddText(root, "Amount", "", {52, -52}, {64, 64}, 38, pf::Color::White(),
                                    pf::TextAnchor::MiddleCenter, true);
  amount->raycastTarget = false;
  button->amountText = amount;
  auto* press = root->AddComponent<pf::Button>();
  press->targetGraphic = normal;
  // The click handler keeps a reference that can be checked and not a bare pointer, so a press
  // that arrives after the button component is gone does nothing.
  pf::Ref<InGameBoosterButton> self(button);
  press->onClick.Add([self] {
    if (auto* b = self.Get()) b->OnButtonPressed();
  });
  return button;
}

BonusPointRenderer* BuildBonusBanner(pf::GameObject* canvas) {
  pf::GameObject* holder = UiObject("BonusPoints", canvas, {0, 120}, {10, 10});
  auto* renderer = holder->AddComponent<BonusPointRenderer>();
  pf::GameObject* panel = UiObject("Panel", holder, {0, 0}, {520, 230});
  PopupLook::AddSlicedArt(panel, "UI/Panel", {1, 0.92f, 0.75f, 0.95f});
  renderer->bonusTitleText = PopupLook::AddText(panel, "Title", "", {0, 55}, {480, 90}, 64, {0.85f, 0.35f, 0.1f, 1},
                                                pf::TextAnchor::MiddleCenter, true);
  pf::GameObject* digits = UiObject("Digits", panel, {0, -45}, {480, 100});
  for (int i = 0; i < 6; ++i) {
    // Six places 50 apart, from -125 to 125. BonusPointRenderer::Setup fills them from the left,
    // so 1250 uses the ones at -125, -75, -25 and 25. The child order is the digit order; nothing
    // else may be added to this holder.
    auto* digit = PopupLook::AddText(digits, "Digit" + std::to_string(i), "", {-125 + 50.f * static_cast<float>(i), 0},
                                     {60, 90}, 72, {0.35f, 0.22f, 0.12f, 1}, pf::TextAnchor::MiddleCenter, true);
    digit->raycastTarget = false;
  }
  renderer->numbersHolderT = digits;
  renderer->bonusPanelObj = panel;
  // Hidden until the first good shot. While the panel is off, IsStanding is false and the banner
  // covers no part of the screen.
  panel->SetActive(false);
  return renderer;
}

// A floating score text, as the score-text pool copies it.
pf::GameObject* MakeScoreText(pf::GameObject* parent) {
  pf::GameObject* root = UiObject("ScoreText", parent, {0, 0}, {300, 120});
  auto* text = root->AddComponent<ScoreText>();
  // The border is a darker copy of the face, 3 units right and down. ScoreText writes the same
  // string to both and waits for the border's fade before it hands the object back, so the two
  // belong together.
  text->scoreTextBorder = PopupLook::AddText(root, "Border", "", {3, -3}, {300, 120}, 44, {0.1f, 0.05f, 0.2f, 1},
                                             pf::TextAnchor::MiddleCenter, true);
  text->scoreText = PopupLook::AddText(root, "Face", "", {0, 0}, {300, 120}, 44, {1, 0.95f, 0.5f, 1},
                                       pf::TextAnchor::MiddleCenter, true);
  // The texts float over the board, where the player aims; they must let presses through.
  text->scoreText->raycastTarget = text->scoreTextBorder->raycastTarget = false;
  return root;
}

constexpr float kPi = 3.14159265f;

// The animal's body: it breathes while idle, hops when happy and droops when sad.
pf::Animator* AddBodyAnimator(pf::GameObject* body) {
  auto* animator = body->AddComponent<pf::Animator>();
  pf::Ref<pf::GameObject> ref(body);
  // Sets scale, rotation and tint together, so a state that interrupts another leaves nothing of
  // the earlier pose behind. The reference is checked because the animator's callbacks hold on to
  // it.
  auto look = [ref](float sx, float sy, float degrees, pf::Color tint) {
    pf::GameObject* o = ref.Get();
    if (!o) return;
    o->transform().SetLocalScale({sx, sy, 1});
    o->transform().SetLocalRotation(degrees);
    if (auto* sprite = o->GetComponent<pf::SpriteRenderer>()) sprite->SetColor(tint);
  };
  animator->AddState("Idle", 2, true).onUpdate = [look](float t) {
    look(1, 1 + 0.025f * std::sin(t * 2 * kPi), 0, pf::Color::White());
  };
  animator->AddState("Happy", 0.8f).onUpdate = [look](float t) {
    const float hop = std::sin(t * 2 * kPi);
    look(1 - 0.08f * hop, 1 + 0.16f * hop, 10 * std::sin(t * 4 * kPi), {1, 1, 0.9f, 1});
  };
  animator->AddState("Sad", 1.2f).onUpdate = [look](float t) {
    // The curve is 0 at t = 0 and t = 1 and 1 halfway, so the animal sinks and is upright again
    // when the state ends; the change back to Idle shows no jump.
    const float droop = std::sin(t * kPi);
    look(1 + 0.05f * droop, 1 - 0.12f * droop, -8 * droop, pf::Color::Lerp(pf::Color::White(), {0.7f, 0.75f, 0.95f, 1}, droop));
  };
  for (const char* state : {"Happy", "Sad"}) {
    // The change may start from any state, so a sad animal can turn happy halfway through; both
    // moods then fall back to Idle when they have played once.
    animator->AddTransition(pf::Animator::kAnyState, state).OnTrigger(state);
    animator->AddTransition(state, "Idle").AtExitTime(1);
  }
  animator->SetDefaultState("Idle");
  return animator;
}

// The arms swing up for a throw.
pf::Animator* AddArmsAnimator(pf::GameObject* arms) {
  auto* animator = arms->AddComponent<pf::Animator>();
  pf::Ref<pf::GameObject> ref(arms);
  // lift runs from 0 (resting) to 1 (raised by 0.3 and turned by 6 degrees). Idle sets it once on
  // entry; Shooting goes up to 1 halfway and returns to 0.
  auto pose = [ref](float lift) {
    if (pf::GameObject* o = ref.Get()) {
      o->transform().SetLocalPosition({0, 0.3f * lift, 0});
      o->transform().SetLocalRotation(6 * lift);
    }
  };
  animator->AddState("Idle", 1, true).onEnter = [pose] { pose(0); };
  animator->AddState("Shooting", 0.25f).onUpdate = [pose](float t) { pose(std::sin(t * kPi)); };
  animator->AddTransition(pf::Animator::kAnyState, "Shooting").OnTrigger("Shooting");
  animator->AddTransition("Shooting", "Idle").AtExitTime(1);
  animator->SetDefaultState("Idle");
  return animator;
}

// The effect object of a skill animal: its picture over a cell, and the burst it leaves.
pf::TemplateBuilder SkillEffectTemplate(ScreenArt::Picture picture, float side, pf::Color burst) {
  // Picture, size and colour are captured by value, so the builder can be kept and called long
  // after this function has returned. Each call makes a fresh object under the parent it is given.
  return [picture, side, burst](pf::GameObject* parent) {
    auto* object = pf::GameObject::Create("SkillEffect", parent);
    auto* sprite = object->AddComponent<pf::SpriteRenderer>();
    sprite->SetSprite(ScreenArt::Sprite(picture));
    sprite->SetSize({side, side});
    sprite->SetSortingOrder(40);
    auto* bomb = object->AddComponent<Bomb>();
    auto* explosion = pf::GameObject::Create("Explosion", object);
    auto* particles = explosion->AddComponent<pf::ParticleEmitter>();
    // The burst must not go off when the effect is made, so nothing plays by itself; the explosion
    // object is handed to the Bomb below.
    particles->playOnAwake = false;
    particles->loop = false;
    particles->duration = 0.1f;
    // With no steady rate, the 16 particles of the burst at time 0 are the whole effect.
    particles->rateOverTime = 0;
    particles->bursts = {{0, 16}};
    particles->startLifetime = {0.3f, 0.5f};
    particles->startSpeed = {2, 4.5f};
    particles->startSize = {0.12f, 0.26f};
    particles->startColor = burst;
    particles->useColorOverLifetime = true;
    particles->endColor = {1, 1, 1, 0};
    particles->endSizeMultiplier = 0.3f;
    particles->shape = pf::ParticleEmitter::Shape::Circle;
    particles->simulateInWorldSpace = true;
    bomb->explosionEffectObj = explosion;
    return object;
  };
}

// Moves a UI object to the canvas point over a world point.
void PlaceOverWorld(pf::GameObject* object, pf::Vec3 world) {
  auto* rt = object->GetComponent<pf::RectTransform>();
  pf::Canvas* canvas = pf::Canvas::RootOf(object);
  // Without a rect or a canvas above it the object stays where it is.
  if (!rt || !canvas) return;
  pf::Vec3 at = CanvasUtils::WorldToCanvasPosition(*canvas, world);
  rt->SetAnchoredPosition({at.x, at.y});
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pure layout rules

std::string GameScreen::PackageLevelName(const std::string& package, int number) {
  // The package name is both folder and prefix: package Event and number 3 give Event/Event3.
  return package + "/" + package + std::to_string(number);
}

// A package name other than the two known ones counts as a time challenge, so a mistyped name does
// not fall back to the main game.
GameType GameScreen::GameTypeOfPackage(const std::string& package) {
  if (package.empty()) return GameType::Main;
  if (package == "Challenge") return GameType::Challenge;
  if (package == "Event") return GameType::Event;
  return GameType::TimeChallenge;
}

// Works with the screen's height as it would be at a width of 1080. From 1920 up, each 240 of
// extra height adds 90 to a base of 140, but never below 170: 1080 x 1920 gives 170, the slope
// takes over at 2000, and 1080 x 2340 gives 297.5. A width of zero returns the minimum.
float GameScreen::TopBarHeight(float w, float h) {
  if (w <= 0) return 170;
  return std::max((h / (w / 1080.f) - 1920.f) * 90.f / 240.f + 140.f, 170.f);
}

// The board's width plus 2 percent fills the screen's width, and the height follows from the shape
// of the screen: a board 10 wide on 1080 x 1920 gives 10.2 * 1.778 / 2, about 9.07. Without a
// width there is no ratio, and the board's width is returned.
float GameScreen::CameraHalfHeight(float boardWidth, float w, float h) {
  return w > 0 ? boardWidth * 1.02f * (h / w) * 0.5f : boardWidth;
}

// ---------------------------------------------------------------------------------------------
// Creation and start

void GameScreen::Awake() {
  // Nothing may be shot until the level is built and play starts.
  GameScreenLink::LockInput(InputLockReason::Setup);
}

// Runs before the level is loaded. The saved character is used if its data loads, else the default
// one; if that fails too, currentCharacter stays null and the lines below show a plain picture
// without a skill.
void GameScreen::SetupCharacter() {
  const SavedValue<std::string>& saved = PlayerSaves::CurrentCharacter();
  const std::string wanted = saved.Exists() ? saved.Get() : kDefaultCharacter;
  currentCharacter = CharacterData::Load(wanted);
  if (!currentCharacter && wanted != kDefaultCharacter) {
    pf::Log::Warning("character '" + wanted + "' has no data; playing with " + kDefaultCharacter);
    currentCharacter = CharacterData::Load(kDefaultCharacter);
  }
  if (currentCharacter) currentCharacter->Init();
  if (CharacterGameLogic* logic = GameLogic.Get()) logic->SetupCharacter(currentCharacter);
  if (!PlayerBubbles) return;
  // The animal sits behind the launcher, its arms in front of it.
  pf::Vec2 pivot = PlayerBubbles->primaryPivotPoint;
  pf::GameObject* holder = characterHolderT ? characterHolderT.Get() : nullptr;
  characterObj = pf::GameObject::Create("Character", holder);
  // A first place only. With a camera, CreateLevel moves the launcher and then puts the animal
  // 1.05 tiles under it.
  characterObj->transform().SetPosition({pivot.x, pivot.y - 0.9f * kTile, 0});
  auto* body = characterObj->AddComponent<pf::SpriteRenderer>();
  const std::string key = currentCharacter ? currentCharacter->characterPrefab : "Character/Fox";
  body->SetSprite(ScreenArt::Animal(key));
  body->SetSize({1.9f * kTile, 1.9f * kTile});
  // Body and arms have orders far apart, -5 and 20, so that what is drawn between them, such as
  // the loaded bubble, appears to be held by the animal.
  body->SetSortingOrder(-5);
  AddBodyAnimator(characterObj.Get());
  // The skins the animal wears, around its own drawing order.
  if (currentCharacter) CharacterRenderer::DressInGame(characterObj.Get(), currentCharacter->characterName, 1.9f * kTile, -5);
  if (pf::SpritePtr arms = ScreenArt::Arms(currentCharacter ? currentCharacter->armsPrefab : "")) {
    // The arms are a child of the body and follow when CreateLevel moves it. Without an arms
    // picture no object is made, and the character component gets no arms animator.
    armsObj = pf::GameObject::Create("Arms", characterObj.Get());
    armsObj->transform().SetLocalPosition({0, 0, 0});
    auto* sprite = armsObj->AddComponent<pf::SpriteRenderer>();
    sprite->SetSprite(arms);
    sprite->SetSize({1.9f * kTile, 1.9f * kTile});
    sprite->SetSortingOrder(20);
    AddArmsAnimator(armsObj.Get());
  }
  PlayerBubbles->currentCharacter = characterObj;
  // Without character data there is no skill to run: the picture stays, but neither the character
  // component nor the orb is set up.
  if (!currentCharacter) return;
  character = AddCharacterComponent(*characterObj.Get(), currentCharacter);
  if (armsObj) character->armsAnimator = armsObj->GetComponent<pf::Animator>();
  // What each skill animal leaves on the board: footprints, claw marks or bombs.
  if (auto* stomper = dynamic_cast<Elephant*>(character.Get())) {
    // This animal has a branch of its own because it also sets the time its marks take to fade;
    // the branches below share one base field.
    stomper->bombPrefab = SkillEffectTemplate(ScreenArt::Picture::Footprint, kTile, {0.75f, 0.65f, 0.55f, 1});
    stomper->bombFadeTime = 0.6f;
  }
  else if (dynamic_cast<Shiba*>(character.Get()))
    character->bombPrefab = SkillEffectTemplate(ScreenArt::Picture::Bomb, 0.8f * kTile, {1, 0.6f, 0.15f, 1});
  else if (dynamic_cast<Lion*>(character.Get()) || dynamic_cast<ScratchAnimal*>(character.Get()))
    character->bombPrefab = SkillEffectTemplate(ScreenArt::Picture::Claws, kTile, {1, 0.35f, 0.3f, 1});
  if (SkillLauncher* orb = skillLauncher.Get()) {
    orb->gameLogic = GameLogic.Get();
    orb->launcher = PlayerBubbles.Get();
    orb->gameScreen = this;
    orb->energyBubblePool = BubblePool ? BubblePool->EnergyBubblePool.Get() : nullptr;
    PlayerBubbles->skillOrb = orb;
    // Challenge levels have no skill.
    const std::string package = ProgressSaves::LastSelectedPackage().Get();
    // A main level counts when a level number above 0 is stored; a package counts by its name
    // alone. So no package with level 0 gives no skill, Event gives one, and Challenge gives none.
    const bool hasSkill = package != "Challenge" && (ProgressSaves::LastSelectedLevel().Get() > 0 || !package.empty());
    if (!currentCharacter->skillDatas.empty() && currentCharacter->skillDatas[0])
      orb->skillPicture = Art::Sprite(currentCharacter->skillDatas[0]->skillSprite);
    // Comes last: the orb's links to rules, launcher, screen and energy pool, and its picture, are
    // in place by then.
    orb->SetupCharacter(character.Get(), hasSkill);
  }
}

// The order matters: the character is set up before the level so that CreateLevel can place it,
// and the score texts are pooled before play can show one. When the level is refused, Start stops
// before the goals popup, and the setup lock stays on.
void GameScreen::Start() {
  BaseScreen::Start();
  SoundPlayer::PlayMusicFx("Bgm");
  SetupCharacter();
  if (ObjectPool* pool = ScoreTextPool.Get()) pool->Initialize();
  if (!TryInitializeLevel()) return;
  if (auto* widget = inGameBoostersWidget.Get())
    widget->Initialize(SelectedLevelOr(1));
  OpenGoalsPopup();
}

// Two ways lead on from here. With a template, the popup receives the goals while it opens, and
// the introductions follow when it closes. Without one, both steps run at once, in the same order:
// play first, introductions after.
void GameScreen::OpenGoalsPopup() {
  // The goals popup starts play when it closes itself; without its template play starts at once.
  const std::string key = std::string(kPopupPrefix) + "LevelGoalsPopup";
  if (!pf::Resources::HasTemplate(key)) {
    StartPlay();
    ShowIntroductions();
    return;
  }
  pf::Ref<GameScreen> self(this);
  OpenPopup<ILevelGoalsPopup>(
      key, [self](ILevelGoalsPopup* popup) { popup->SetGoals(self ? self->levelInfo.get() : nullptr); },
      [self] {
        if (auto* s = self.Get()) s->ShowIntroductions();
      });
}

void GameScreen::OpenHelpInfoPopup() { OpenPopup(std::string(kPopupPrefix) + "HelpInfoPopup"); }

void GameScreen::OpenPausePopup() {
  const std::string key = std::string(kPopupPrefix) + "PausePopup";
  // A decided level goes on to its end popups: restarting or quitting it is no longer offered.
  if (IsLevelDecided() || HasOpenPopup() || !pf::Resources::HasTemplate(key)) return;
  // Locked under its own reason, so the pause does not disturb a lock held for a shot or for
  // setup. OnPauseMenuRestart and OnGameContinued lift it.
  LockInput(InputLockReason::Popup);
  OpenPopup(key);
}

// An event or challenge run cannot be restarted from the menu: it goes to its end popup instead.
// Other levels count as a failed attempt in OnEndGame, which may show popups first; only then is
// the lock lifted, a life taken and the level restarted.
void GameScreen::OnPauseMenuRestart() {
  if (currentGameType == GameType::Event) return OpenLoseEventLevelPopupAsync();
  if (currentGameType == GameType::Challenge) return OpenEndChallengePopupAsync();
  const int n = ProgressSaves::LastSelectedLevel().Get();
  if (OrvikStat* stat = OrvikStat::Instance()) stat->SendGameEnd(0, 0, n, 0, 0);
  pf::Ref<GameScreen> self(this);
  // The action may run much later, after a chain of popups, so it checks that the screen is still
  // there.
  OnEndGame([self] {
    GameScreen* s = self.Get();
    if (!s) return;
    pf::Log::Error("Normal mode restart!!!");
    s->UnlockInput(InputLockReason::Popup);
    s->TakeLife();
    if (s->GameLogic) s->GameLogic->RestartGame();
  });
}

// New tiles come first, stories second. A level that introduces no tile goes straight to the
// stories.
void GameScreen::ShowIntroductions() {
  const int n = ProgressSaves::LastSelectedLevel().Get();
  auto tile = levelSystem ? levelSystem->GetTileIntro(n) : std::nullopt;
  if (!tile) {
    OfferStories(n);
    return;
  }
  // Once per tile for the install: its description card, then the stories once it closes.
  Values::TriggerActionIfAbsence("finishIntro" + tile->tileName, [this, n, name = tile->tileName] {
    pf::Log::Info("tile introduction: " + name);
    pf::Ref<GameScreen> self(this);
    // The stories wait for the card: they are handed to it as callbacks, or run at once when there
    // is no card to show.
    auto stories = [self, n] {
      if (auto* s = self.Get()) s->OfferStories(n);
    };
    if (!pf::Resources::HasTemplate(ITileDescriptionPopup::kKey)) {
      pf::Log::Warning("no tile description popup to introduce " + name);
      stories();
      return;
    }
    OpenPopup<ITileDescriptionPopup>(
        ITileDescriptionPopup::kKey, [name](ITileDescriptionPopup* popup) { popup->Init(name); }, stories, {}, false,
        stories);
  });
}

// Plays a booster's story before the level's own. Level 12 asks for Level12Intro; a booster is
// considered only on main levels, where the package is empty.
void GameScreen::OfferStories(int n) {
  GameScreenServices& services = GameScreenServices::Current();
  const std::string levelStory = "Level" + std::to_string(n) + "Intro";
  auto booster = levelSystem ? levelSystem->GetBoosterIntro(n) : std::nullopt;
  const std::string package = ProgressSaves::LastSelectedPackage().Get();
  if (!booster || !package.empty()) {
    services.CheckStartIntroductionStory(levelStory, {});
    return;
  }
  const std::string boosterStory = std::string(EnumName(booster->purchasableBoosterBubbleType)) + "Intro";
  // The result tells whether the booster's story started. If so, the level's story follows from
  // its callback; if not, that callback is not relied on and the level's story is asked for
  // directly.
  if (!services.CheckStartIntroductionStory(boosterStory, [levelStory] {
        GameScreenServices::Current().CheckStartIntroductionStory(levelStory, {});
      }))
    services.CheckStartIntroductionStory(levelStory, {});
}

// The rules start before the setup lock is lifted, so no shot can reach them earlier.
// IncreaseWinInPackage serves here as a plain counter of the day's games, won or lost.
void GameScreen::StartPlay() {
  if (CharacterGameLogic* logic = GameLogic.Get()) logic->StartGame();
  Values::IncreaseWinInPackage("GamePlayDaily");
  GameScreenLink::UnlockInput(InputLockReason::Setup);
  pf::Log::Info("play starts on " + (levelInfo ? "level " + std::to_string(levelInfo->Number) : std::string("?")));
}

// ---------------------------------------------------------------------------------------------
// Level choice and loading

bool GameScreen::TryInitializeLevel() {
  // Cleared first, so each early return reports failure; only SetupGame sets it again, as its last
  // step.
  levelReady = false;
  const std::string package = ProgressSaves::LastSelectedPackage().Get();
  int number = ProgressSaves::LastSelectedLevel().Get();
  // Without a usable stored number the screen's own LevelNum is played.
  if (number <= 0) number = LevelNum;
  currentGameType = GameTypeOfPackage(package);
  if (currentGameType == GameType::Challenge) {
    // A run begins with its full number of continues and no level won. Both are set before
    // InitChallengeLevel, which picks the level from the count.
    RulesSaves::ChallengeContinueChance().Set(GameConfig ? GameConfig->ChallengeLevelContinueChance : 0);
    if (auto* widget = inGameBoostersWidget.Get()) widget->gameObject()->SetActive(Values::IsTestVersion);
    if (GameLogic) GameLogic->completeChallengeNum = 0;
    InitChallengeLevel();
    return levelReady;
  }
  // Switched on again because the challenge branch above may have hidden it.
  if (auto* widget = inGameBoostersWidget.Get()) widget->gameObject()->SetActive(true);
  if (currentGameType == GameType::Event) {
    // An event level comes ready from the services, not from a level file, so an absent result
    // means that no event is running.
    auto info = GameScreenServices::Current().GetCurrentEventLevelInfo();
    if (!info) {
      RefuseLevel("an event level was chosen but no event runs");
      return false;
    }
    levelInfo = std::move(info);
    SetupGame();
    return levelReady;
  }
  // A main level's name is looked up and can be empty. A package's name is put together from the
  // number, so a number that does not exist shows up one step later, when the file fails to load.
  const std::string name =
      package.empty() ? (levelSystem ? levelSystem->GetLevelName(number) : "") : PackageLevelName(package, number);
  if (name.empty()) {
    RefuseLevel("level " + std::to_string(number) + " is not in the level catalogue");
    return false;
  }
  if (!LoadLevelNamed(name)) {
    RefuseLevel("the level asset Levels/" + name + " cannot be loaded");
    return false;
  }
  SetupGame();
  return levelReady;
}

// The fallback is for an install with nothing stored; a stored 0 is returned as it is.
int GameScreen::SelectedLevelOr(int fallback) {
  const SavedValue<int>& selected = ProgressSaves::LastSelectedLevel();
  return selected.Exists() ? selected.Get() : fallback;
}

int GameScreen::CompleteChallengeNum() const { return GameLogic ? GameLogic->completeChallengeNum : 0; }

// The number of levels won decides what is loaded: with 2 won, level 3 is built. When the count
// reaches the catalogue's size the run is over, and the end popup opens after the alert.
void GameScreen::InitChallengeLevel() {
  pf::Log::Info("load challenge level");
  const int completeChallengeNum = CompleteChallengeNum();
  GameScreenServices& services = GameScreenServices::Current();
  // One level per call: the next one, or the end of the run.
  if (completeChallengeNum < services.ChallengeLevelCount()) {
    const std::string name = services.GetChallengeLevelName(completeChallengeNum + 1);
    if (name.empty() || !LoadLevelNamed("Challenge/" + name)) {
      RefuseLevel("challenge level " + std::to_string(completeChallengeNum + 1) + " cannot be loaded");
      return;
    }
    SetupGame();
    return;
  }
  // With an empty catalogue the first test fails at once; this keeps a run with no level from
  // being praised as complete.
  if (completeChallengeNum == 0) {
    RefuseLevel("a challenge was chosen but the challenge catalogue has no level");
    return;
  }
  // Every challenge level is won: the end of the run.
  pf::Log::Info("every challenge level of the run is won");
  ShowAlertString(Translations::Translate("FinishAllChallengeDescription", "FinishAllChallengeDescription"),
                  [self = pf::Ref<GameScreen>(this)] {
                    if (auto* s = self.Get()) s->OpenEndChallengePopupAsync();
                  });
}

void GameScreen::NextChallengeLevel() {
  // Raised before the call, because InitChallengeLevel loads the level after the count.
  if (GameLogic) ++GameLogic->completeChallengeNum;
  InitChallengeLevel();
}

void GameScreen::ContinueChallengeLevel() {
  // The count is unchanged, so this builds the same level again.
  InitChallengeLevel();
  ShowTopCanvas(false);
}

// levelInfo is replaced only after a successful load; a failure leaves the earlier level's data in
// place.
bool GameScreen::LoadLevelNamed(const std::string& name) {
  auto info = FileUtils::LoadLevel(name);
  if (!info) return false;
  levelInfo = std::move(info);
  return true;
}

// Keeps the setup lock, tells the player, and leaves the scene when the alert is closed. The exact
// reason goes to the log only.
void GameScreen::RefuseLevel(const std::string& why) {
  pf::Log::Error("The level is not set up: " + why);
  levelReady = false;
  GameScreenLink::LockInput(InputLockReason::Setup);
  const std::string text = Translations::Translate("LevelNotFound", "This level cannot be opened.");
  ShowAlertString(text, [self = pf::Ref<GameScreen>(this)] {
    if (auto* s = self.Get()) s->BackToPreviousScene();
  });
}

void GameScreen::BackToPreviousScene() {
  // Never in the middle of the caller (a popup closing): the scene changes a frame later.
  if (leaving) return;
  // Several buttons and callbacks can ask to leave; the flag lets the first one start the change
  // and ignores the rest.
  leaving = true;
  StartCoroutine(LeaveNextFrame());
}

// Tries the level map, then the scene the player came from, then the fallback. The game scene
// itself is not accepted as a place to go back to, or the level would just load again.
pf::Routine GameScreen::LeaveNextFrame() {
  co_await pf::NextFrame{};
  // A level ends on the level map, whether it was reached from the map or from the title.
  std::string scene = kLevelMapScene;
  if (!pf::SceneManager::Has(scene)) scene = SceneSaves::PreviousScene().Get();
  if (scene.empty() || scene == kSceneName || !pf::SceneManager::Has(scene)) scene = kFallbackScene;
  if (!pf::SceneManager::Has(scene)) {
    pf::Log::Error("no scene to go back to");
    // Cleared so that a later press can try again.
    leaving = false;
    co_return;
  }
  pf::SceneManager::LoadScene(scene);
}

// Brings a loaded level onto the board. Missing level data, factory or rules leave levelReady
// false, which the caller sees as a refusal. The steps depend on one another: CreateLevel sets the
// cell size, the positions, the top line and the leaves that the calls after it take.
void GameScreen::SetupGame() {
  if (!levelInfo || !BubbleFactory || !GameLogic) return;
  visibleBubbleRowsNum = levelInfo->VisibleRowNumber;
  // The factory is prepared with the level's data before it makes the bubbles, and finishes its
  // work on the board once that exists.
  BubbleFactory->PreLevelInitialize(*levelInfo);
  CreateLevel();
  BubbleFactory->PostLevelInitialize(*level);
  if (Shooter) Shooter->Initialize(tileHeight);
  if (GameUi && GameUi->ScoreWidget)
    GameUi->ScoreWidget->Fill(levelInfo->Star1Score, levelInfo->Star2Score, levelInfo->Star3Score);
  // The cell positions and leaves are passed by address. They are members of the screen, filled by
  // CreateLevel and emptied in OnGameRestarted, after rules and scroll have been reset.
  GameLogic->SetGameInfo(level.get(), levelInfo, tileWidth, tileHeight, totalWidth, totalHeight, &tilePositions,
                         &leaves);
  // After the rules engine has resolved random-colour goals with the factory's colour order.
  if (LevelGoalsWidget) LevelGoalsWidget->Initialize(levelInfo->Goals);
  if (PlayerBubbles) PlayerBubbles->Initialize(levelInfo);
  if (GameScroll)
    GameScroll->SetGameInfo(level.get(), tileHeight, &tilePositions, topLine.Get(), &leaves, visibleBubbleRowsNum);
  if (auto* title = levelTitleText.Get())
    title->text = Translations::Translate("Level", "Level") + " " + std::to_string(levelInfo->Number);
  // Last, so that a true value means that the whole chain above has run.
  levelReady = true;
}

// Works out sizes first, then places camera, launcher and animal, then makes bubbles, ceiling and
// leaves. Needs levelInfo and BubbleFactory, which SetupGame has checked.
void GameScreen::CreateLevel() {
  pf::Camera* camera = pf::Camera::main();
  // Without a camera the reference canvas supplies the size, so the top bar still gets a sensible
  // height.
  const float W = camera ? static_cast<float>(camera->pixelWidth()) : kCanvasWidth;
  const float H = camera ? static_cast<float>(camera->pixelHeight()) : kCanvasHeight;
  tileWidth = tileHeight = kTile;
  totalWidth = tileWidth * static_cast<float>(levelInfo->Columns) * ScreenLayoutInfo::kColumnStep;
  totalHeight = tileHeight * static_cast<float>(levelInfo->Rows) * ScreenLayoutInfo::kRowStep;
  // Must come before ScreenToWorld below: the launcher's place on the screen is fixed, and its
  // place in the world depends on how much the camera shows.
  if (camera) camera->SetOrthographicSize(CameraHalfHeight(totalWidth, W, H));
  if (auto* bar = topBarRT.Get()) bar->SetSizeDelta({bar->sizeDelta().x, TopBarHeight(W, H)});
  // The launcher follows the camera: a fifth of the screen up, the waiting bubble to its left.
  if (camera && PlayerBubbles) {
    const pf::Vec3 at = camera->ScreenToWorld({W * 0.5f, H * kLauncherShare, 0});
    // The loaded bubble sits in the middle of the screen, the waiting one 1.6 cells to the left
    // and 0.35 lower.
    PlayerBubbles->primaryPivotPoint = {at.x, at.y};
    PlayerBubbles->secondaryPivotPoint = {at.x - 1.6f * kTile, at.y - 0.35f * kTile};
    PlayerBubbles->transform().SetPosition({at.x, at.y, 0});
    if (characterObj) characterObj->transform().SetPosition({at.x, at.y - 1.05f * kTile, 0});
  }

  // A new board starts unscrolled; this is reset before bubbles and cells get their positions.
  LevelUtils::SetScrolledHeight(0);
  const ScreenLayoutInfo layout = Layout();
  level = std::make_unique<Level>(BubbleFactory->CreateLevel(*levelInfo, layout));
  // Starts from empty rows, so a level built again does not add its cells to the old ones. Odd
  // rows are one cell shorter: 11 columns give rows of 11, 10, 11 and so on.
  tilePositions.assign(static_cast<size_t>(levelInfo->Rows), {});
  for (int r = 0; r < levelInfo->Rows; ++r)
    for (int c = 0; c < levelInfo->Columns - (r % 2); ++c)
      tilePositions[static_cast<size_t>(r)].push_back(LevelUtils::CalculatePosition(layout, r, c));

  // The height of the first bubble in the top row; it stays 0 when that row is empty.
  float topRowY = 0;
  for (int c = 0; c < level->Width(0); ++c)
    if (Bubble* b = level->GetTile(0, c)) {
      topRowY = b->transform().position().y;
      break;
    }
  // The ceiling: catches shots above the top row, and draws its line 0.6 of a bubble above it.
  constexpr float kCeilingRadius = 1000;
  topLine = CreateTopBoundObject(topRowY + 0.5f * tileHeight, kCeilingRadius);
  auto* line = pf::GameObject::Create("Line", topLine.Get());
  line->transform().SetLocalPosition({0, -kCeilingRadius + 0.1f * tileHeight, 0});
  auto* lineSprite = line->AddComponent<pf::SpriteRenderer>();
  lineSprite->SetSprite(pf::Sprite::FromShape(pf::SpriteShape::Square, "CeilingLine"));
  lineSprite->SetSize({totalWidth + 2 * tileWidth, 0.08f * tileHeight});
  lineSprite->SetColor({1, 1, 1, 0.55f});

  // Leaves are made only for a level with a leaf goal; in other levels the list stays empty.
  leaves.clear();
  const bool hasLeaves = std::any_of(levelInfo->Goals.begin(), levelInfo->Goals.end(), [](const auto& goal) {
    return dynamic_cast<const CollectLeavesGoal*>(goal.get()) != nullptr;
  });
  if (hasLeaves && BubblePool && BubblePool->LeafPool) {
    for (int c = 0; c < level->Width(0); ++c) {
      if (!level->GetTile(0, c)) {
        // An empty entry keeps the list in step with the columns: with bubbles in columns 0 and 2,
        // leaves[1] is empty and leaves[2] belongs to column 2.
        leaves.emplace_back();
        continue;
      }
      pf::GameObject* leaf = BubblePool->LeafPool->GetObject();
      if (leaf) {
        if (auto* l = leaf->GetComponent<Leaf>()) l->fxPool = FxPool;
        const pf::Vec2 cell = tilePositions[0][static_cast<size_t>(c)];
        // One cell above the top row, over its bubble.
        leaf->transform().SetPosition({cell.x, topRowY + tileHeight, 0});
      }
      leaves.emplace_back(leaf);
    }
  }
}

// Clears what the last attempt left behind before the level is built again: pooled pieces, top
// line, rules, scroll, cells, goals and result.
void GameScreen::OnGameRestarted() {
  if (auto* widget = inGameBoostersWidget.Get()) widget->UpdateBoosterNumDisplay();
  if (BubblePool)
    for (auto* pool : BubblePool->gameObject()->GetComponentsInChildren<ObjectPool>(true)) pool->Reset();
  if (FxPool)
    for (auto* pool : FxPool->gameObject()->GetComponentsInChildren<ObjectPool>(true)) pool->Reset();
  if (ObjectPool* pool = ScoreTextPool.Get()) pool->Reset();
  if (topLine) pf::Destroy(topLine.Get());
  // The reference is emptied as well, so it does not point at an object on its way out;
  // CreateLevel makes a new ceiling.
  topLine.Reset();
  if (currentCharacter) currentCharacter->Init();
  if (GameLogic) GameLogic->Reset();
  if (GameScroll) GameScroll->Reset();
  leaves.clear();
  tilePositions.clear();
  if (LevelGoalsWidget) LevelGoalsWidget->Reset();
  if (BubbleFactory) BubbleFactory->Reset();
  CloseResult();
  // Drops each lock at once, whatever the reason, so one left over from the ended attempt cannot
  // block the new one.
  inputLock.Clear();
}

// ---------------------------------------------------------------------------------------------
// Input

void GameScreen::LockInput(InputLockReason reason) { GameScreenLink::LockInput(reason); }

// A request to lift the shot lock can be turned down, so a caller must not take the input as free
// afterwards; other reasons are passed on directly.
void GameScreen::UnlockInput(InputLockReason reason) {
  // A shot still chaining boosters or voids keeps its lock.
  if (reason == InputLockReason::Shot && GameLogic && (GameLogic->IsChainingBoosters() || GameLogic->IsChainingVoids()))
    return;
  GameScreenLink::UnlockInput(reason);
}

// The one question to ask before a shot: a bubble left, no lock, a started game and no open popup.
// AutoPlayer asks it too before it presses.
bool GameScreen::CanPlayerShoot() const {
  return PlayerBubbles && PlayerBubbles->NumBubblesLeft() > 0 && !IsInputLocked() && GameLogic &&
         GameLogic->GameStarted() && !HasOpenPopup();
}

// True from the moment the outcome can no longer change by a new shot, which is earlier than the
// won or lost flags. OpenPausePopup relies on it. The end sequence is asked first because it needs
// no rules object.
bool GameScreen::IsLevelDecided() const {
  if (IsPlayingEndGameSequence()) return true;
  const CharacterGameLogic* logic = GameLogic.Get();
  if (!logic) return false;
  if (logic->GameWon() || logic->GameLost() || logic->IsChallengeWinPending()) return true;
  // The last bubble is on its way: its landing wins or loses the level.
  return logic->GameStarted() && PlayerBubbles && PlayerBubbles->NumBubblesLeft() <= 0;
}

bool GameScreen::IsPlayingEndGameSequence() const {
  return PlayerBubbles && PlayerBubbles->IsPlayingEndGameSequence();
}
bool GameScreen::IsSuperAimEnabled() const { return Shooter && Shooter->IsSuperAimEnabled(); }
bool GameScreen::IsSpecialBubbleActive() const { return PlayerBubbles && PlayerBubbles->IsSpecialBubbleActive(); }

void GameScreen::ApplyBooster(InGameBoosterButton& button, PurchasableBoosterBubbleType type) {
  pf::SpritePtr sprite = button.GetBoosterSprite();
  // Turns 135 canvas units into world units, so the picture has the same share of the screen's
  // width on each device. At 1080 pixels and 100 pixels per unit that is 1.35; at 2160 pixels and
  // 200 per unit, 200 * 1080 / 2160 is 100 again and the side is still 1.35.
  const float side = 135.f / (pf::Camera::main() ? pf::Camera::main()->PixelsPerUnit() * kCanvasWidth /
                                                       static_cast<float>(pf::Camera::main()->pixelWidth())
                                                 : 100.f);
  // Sprite and side are copied into the builder, which may be called after this function and the
  // button are done.
  pf::TemplateBuilder indication = [sprite, side](pf::GameObject* parent) {
    auto* object = pf::GameObject::Create("Indication", parent);
    auto* renderer = object->AddComponent<pf::SpriteRenderer>();
    renderer->SetSprite(sprite);
    renderer->SetSize({side, side});
    renderer->SetSortingOrder(30);
    return object;
  };
  switch (type) {
    // The aim booster changes the shooter and uses up no bubble in the launcher; the other three
    // become a bubble there.
    case PurchasableBoosterBubbleType::SuperAim:
      if (Shooter) Shooter->ApplySuperAim(indication);
      break;
    case PurchasableBoosterBubbleType::RainbowBubble:
    case PurchasableBoosterBubbleType::HorizontalBomb:
    case PurchasableBoosterBubbleType::CircleBomb:
      if (PlayerBubbles) PlayerBubbles->CreatePurchasableBoosterBubble(indication, static_cast<int>(type));
      break;
  }
}

void GameScreen::OpenBuyBoostersPopup(InGameBoosterButton& button) {
  pf::Ref<InGameBoosterButton> target(&button);
  // The type is copied now, so the popup knows what to sell even if the button is gone when it is
  // filled.
  const PurchasableBoosterBubbleType type = button.boosterBubbleType;
  pf::Ref<GameScreen> self(this);
  OpenPopup<BuyBoostersPopup>(BuyBoostersPopup::kKey, [self, target, type](BuyBoostersPopup* popup) {
    GameScreen* screen = self.Get();
    if (!screen) return;
    popup->gameConfig = screen->GameConfig;
    popup->showTopCanvas = [self](bool show) {
      if (auto* s = self.Get()) s->ShowTopCanvas(show);
    };
    popup->Initialize(type, target.Get());
  });
}

void GameScreen::ShowTopCanvas(bool show) {
  if (auto* canvas = TopCanvas.Get()) canvas->SetActive(show);
}

// Covers a number of rows at the top of the visible board, across the full width of the screen.
// Rows are 0.85 of a cell apart. With a frame top at 0 and 3 rows of cell size 1 the band runs
// from -1.275 to 1.275, its middle at 0 and its height 2.55.
bool GameScreen::SetupRangeIndication(pf::Transform& band, int rows) {
  const float p = 0.85f * tileHeight;
  if (!tilePositions.empty() && !tilePositions.back().empty())
    pf::Log::Info("bottomY " + std::to_string(tilePositions.back().front().y));
  const float B = LevelUtils::TopOfBoardFrame();
  const float start = B - 1.5f * p, end = start + static_cast<float>(rows) * p;
  const float mid = (start + end) / 2;
  pf::Log::Info("start " + std::to_string(start) + " end " + std::to_string(end) + " height " +
                std::to_string(start - end) + " midY " + std::to_string(mid));
  pf::Camera* camera = pf::Camera::main();
  const float halfHeight = camera ? camera->orthographicSize() : 5;
  const float aspect = camera && camera->pixelHeight() > 0
                           ? static_cast<float>(camera->pixelWidth()) / static_cast<float>(camera->pixelHeight())
                           : 1;
  const pf::Vec3 centre = camera ? camera->transform().position() : pf::Vec3{};
  band.SetPosition({centre.x, mid, 0});
  // The band's sprite is one unit square, so the scale is its size in world units. Half height 9
  // on a screen half as wide as high gives a width of 9.
  band.SetLocalScale({2 * halfHeight * aspect, end - start, 1});
  return true;
}

// ---------------------------------------------------------------------------------------------
// Board effects and HUD

void GameScreen::MoveNeighbours(Bubble* shot, int row, float strength) {
  // A row outside the board is ignored, so a caller can pass the rows above and below the shot
  // without checking them first.
  if (!shot || !level || row < 0 || row >= level->Rows) return;
  for (int c = 0; c < level->Width(row); ++c) {
    Bubble* b = level->GetTile(row, c);
    // In the given row, bubbles at most one column from the shot are pushed, up to three; the shot
    // itself stays.
    if (!b || b == shot || std::abs(c - shot->Column) > 1) continue;
    pf::Vec3 d = b->transform().position() - shot->transform().position();
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // Two bubbles at the same spot have no direction between them, and the division below would
    // fail.
    if (length < 1e-5f) continue;
    ShakeBubble(b, {d.x / length, d.y / length}, strength);
  }
}

// Moves the pictures inside the bubble, not the bubble, so its position on the board stays right
// for the code that reads it. Returns how long the shake lasts, 0.15 out and 0.2 back, or 0 when
// there is nothing to shake.
float GameScreen::ShakeBubble(Bubble* bubble, pf::Vec2 direction, float strength) {
  if (!bubble) return 0;
  const pf::Vec3 offset{direction.x * strength, direction.y * strength, 0};
  auto shake = [&offset](pf::GameObject* child) {
    pf::Sequence s = pf::Tweens::Sequence();
    // Both moves are relative and cancel each other out, so the picture ends where it began even
    // if another shake has moved it in the meantime.
    s.Append(pf::Tweens::LocalMove(child->transform(), offset, 0.15f).SetRelative());
    s.Append(pf::Tweens::LocalMove(child->transform(), offset * -1.f, 0.2f).SetRelative());
    s.Play();
  };
  pf::GameObject* object = bubble->gameObject();
  if (object->transform().childCount() < 1) return 0;
  auto* color = dynamic_cast<ColorBubble*>(bubble);
  if (color && color->CoverType != CoverType::None) {
    // A covered bubble should have two children, picture and cover. With just one, the picture
    // alone is shaken and the children are logged.
    if (object->transform().childCount() <= 1) {
      pf::Log::Error("color bubble " + object->Name() + " has covertype " + std::string(EnumName(color->CoverType)) +
                     " but has no cover");
      for (pf::GameObject* child : object->Children()) pf::Log::Error("has child " + child->Name());
      shake(object->GetChild(0));
      return 0.35f;
    }
    // Picture and cover move together, or the cover would slide off for a moment.
    shake(object->GetChild(0));
    shake(object->GetChild(1));
    return 0.35f;
  }
  shake(object->GetChild(0));
  return 0.35f;
}

void GameScreen::ShowBonusPointAnimation(int points) {
  if (points <= 0) return;
  if (auto* renderer = bonusPointRenderer.Get()) renderer->ShowBonusPointAnimation(points);
}

void GameScreen::UpdateScore(int score) {
  if (auto* ui = GameUi.Get()) ui->UpdateScore(score);
}

void GameScreen::ShowScoreText(pf::Vec3 at, int points) {
  ObjectPool* pool = ScoreTextPool.Get();
  pf::GameObject* object = pool ? pool->GetObject() : nullptr;
  if (!object) return;
  // Placed before Initialize, which reports the text as standing and compares its box with the
  // older labels; a text placed later would be judged at its old spot.
  PlaceOverWorld(object, at);
  if (auto* text = object->GetComponent<ScoreText>()) text->Initialize(points, false);
}

void GameScreen::ShowComboText(int comboNum) {
  ObjectPool* pool = ScoreTextPool.Get();
  pf::GameObject* object = pool ? pool->GetObject() : nullptr;
  if (!object) return;
  // Also placed before its text is set, for the same comparison of boxes. Without a holder the
  // text shows where the pool left it.
  if (pf::GameObject* holder = ShotStatusHolder.Get()) object->transform().SetPosition(holder->transform().position());
  if (auto* text = object->GetComponent<ScoreText>()) text->Initialize("Combo " + std::to_string(comboNum), 2);
}

void GameScreen::ForceCompleteGoals() {
  if (auto* goals = LevelGoalsWidget.Get()) goals->ForceComplete();
}

void GameScreen::ShineBoosters(bool shine) {
  if (auto* widget = inGameBoostersWidget.Get()) widget->ShineBoosters(shine);
}

// ---------------------------------------------------------------------------------------------
// The end of a level: the result, stored and shown

int GameScreen::StarsForScore(const LevelInfo& level, int score) {
  // With limits of 2000 and 3000, a score of 3000 gives three stars, 2500 gives two and 1500 none.
  // One star is not a result here; WinChallengeAsync raises 0 to 1 on its own.
  return score >= level.Star3Score ? 3 : score >= level.Star2Score ? 2 : 0;
}

// The stored number is the last level without advertisements: 10 means that level 11 is the first
// to show one. Players marked as likely buyers have a limit of their own. Without the analytics
// manager the limit is 0.
bool GameScreen::CheckPlayInterstitial(int n) {
  const char* key = Values::IsTriggered("is_potential_iap_user") ? "no_ad_until_level_potential_iap" : "no_ad_until_level";
  FirebaseManager* analytics = FirebaseManager::Instance();
  const long until = analytics ? analytics->GetRemoteConfigLong(key, 0) : 0;
  return until < n;
}

// The next step goes to the advertisement manager or is called here, so the flow does not stop
// when no advertisement is shown. It is called unchecked and must not be empty. With the level
// rule off, n matters only for the log.
void GameScreen::PlayInterstitial(int n, bool applyLevelRule, std::function<void()> next) {
  if (!applyLevelRule || CheckPlayInterstitial(n)) {
    if (AdManager* ads = AdManager::Instance()) {
      ads->PlayInterstitialVideo(std::move(next));
      return;
    }
    pf::Log::Info("interstitial due after level " + std::to_string(n) + "; no advertisement manager, none shown");
  }
  next();
}

// Stars, best score and the daily counters of a won main level; the stars the popup shows.
int GameScreen::StoreMainLevelResult() {
  // Returns the stars of this attempt, while storage keeps the best: winning with two stars after
  // three leaves 3 stored but shows two. The high score likewise only rises. Each call also raises
  // the daily counters, so it must run once per win.
  if (!levelInfo || !GameLogic) return 0;
  const int n = levelInfo->Number;
  const int score = GameLogic->gameState().Score;
  if (ShootingSaves::EliteMode().Get() > 0) Values::IncreaseWinInPackage("FinishEliteLevelDaily");
  Values::IncreaseWinInPackage("PassLevelDaily");
  Values::IncreaseWinInPackage("piggy_bank_level_progress");
  const SavedValue<int> storedStars = GameScreenSaves::LevelStars(n);
  const int stored = storedStars.Get();
  const int stars = StarsForScore(*levelInfo, score);
  if (stars == 3) {
    Values::IncreaseWinInPackage("PassLevelPerfectDaily");
    storedStars.Set(3);
  } else if (stars == 2 && stored <= 2) {
    storedStars.Set(2);
  }
  const SavedValue<int> best = GameScreenSaves::LevelHighScore(n);
  if (best.Get() < score) best.Set(score);
  return stars;
}

// The result is submitted right away, for main levels only; the popup waits for the happy
// animation in DelayedWinResult.
void GameScreen::OpenWinPopupAsync() {
  if (currentGameType == GameType::Main) SubmitPassLevelData();
  if (Character* animal = character.Get()) animal->PlayHappyAnimation();
  StartCoroutine(DelayedWinResult());
}

void GameScreen::SubmitPassLevelData() {
  // The selected level is preferred; the loaded level's own number is the fallback, and 0 when
  // there is neither.
  const int n = SelectedLevelOr(levelInfo ? levelInfo->Number : 0);
  Orvik::PassLevelData data;
  data.Uid = PlayerId::Get();
  data.CharacterName = currentCharacter ? currentCharacter->characterName : "";
  data.CharacterLevel = Values::GetCharacterLevel(data.CharacterName);
  data.SkillLevel = Values::GetSkillLevelOfCharacter(data.CharacterName, 0);
  data.Score = GameLogic ? GameLogic->gameState().Score : 0;
  data.OperationNum = GameLogic ? GameLogic->operationNum : 0;
  pf::Log::Warning("pass level data : " + data.CharacterName + " lv" + std::to_string(data.CharacterLevel) + " skill " +
                   std::to_string(data.SkillLevel) + ", score " + std::to_string(data.Score) + ", shots " +
                   std::to_string(data.OperationNum));
  if (ResourceManager* resources = ResourceManager::Instance()) resources->SetPassLevelData(n, data);
}

// Progress is written before the first wait, so it is kept even if the scene is left during the
// pause.
pf::Routine GameScreen::DelayedWinResult() {
  CloseLevelCompletedAnimation();
  const int n = SelectedLevelOr(levelInfo ? levelInfo->Number : 0);
  GameScreenSaves::PrevLevelFailedCount().Set(0);
  const SavedValue<int>& passed = ProgressSaves::PassedLevelNum();
  // Replaying level 5 after passing 12 leaves the stored 12, and the event for a passed threshold
  // is not sent again.
  if (passed.Get() < n) {
    passed.Set(n);
    if (FirebaseManager* analytics = FirebaseManager::Instance())
      analytics->LogPassedLevelThresholdEvent(n, passed.key(), false);
  }
  pf::Log::Info("level won with score " + std::to_string(GameLogic ? GameLogic->gameState().Score : 0));
  co_await pf::WaitForSeconds{0.5f};
  pf::Ref<GameScreen> self(this);
  // The advertisement may end after the screen has gone, so the popup is opened through a checked
  // reference.
  PlayInterstitial(n, true, [self] {
    if (auto* s = self.Get()) s->OpenWinPopup();
  });
}

void GameScreen::OpenWinPopup() {
  const int score = GameLogic ? GameLogic->gameState().Score : 0;
  // Stars are computed for each kind of level but stored only for main ones, where
  // StoreMainLevelResult does both.
  int stars = levelInfo ? StarsForScore(*levelInfo, score) : 0;
  if (currentGameType == GameType::Main) stars = StoreMainLevelResult();
  std::string starText;
  for (int i = 0; i < 3; ++i) starText += i < stars ? "\u2605" : "\u2606";
  const std::string title = Translations::Translate("LevelComplete", "Level complete!");
  const std::string detail = starText + "\n" + Translations::Translate("Score", "Score") + " " + std::to_string(score);
  const std::string key = std::string(kPopupPrefix) + "WinPopup";
  if (!pf::Resources::HasTemplate(key)) {
    ShowResult(title, detail, false);
    return;
  }
  // Kept as text although the popup shows it, so that resultText is the same kind of value whether
  // or not the popup has a template.
  resultText = title + "\n" + detail;
  const int n = SelectedLevelOr(levelInfo ? levelInfo->Number : 0);
  std::vector<RewardPtr> rewards;
  // Rewards are asked for with a number one lower: level 1 uses 0.
  if (Values::HasCharacterSystem && levelSystem) rewards = levelSystem->GetLevelRewards(n - 1);
  OpenPopup<IEndGamePopup>(key, [stars, score, rewards](IEndGamePopup* popup) {
    popup->SetStars(stars);
    popup->SetScore(score);
    // The panels read the first-pass flag before the grant sets it.
    popup->SetRewards(rewards);
    popup->GainRewards(rewards);
  });
}

void GameScreen::OpenLevelCompletedAnimation() {
  BoardSound::Play("LevelComplete");
  // The sound plays on each call, but a banner that already stands is not built a second time.
  if (levelCompletedAnimation) return;
  pf::GameObject* canvas = GetCanvasT() ? GetCanvasT()->gameObject() : gameObject();
  pf::GameObject* banner = UiObject("LevelCompleted", canvas, {0, 200}, {760, 200});
  PopupLook::AddSlicedArt(banner, "UI/Panel", {1, 0.95f, 0.7f, 0.95f});
  PopupLook::AddText(banner, "Text", Translations::Translate("LevelComplete", "Level complete!"), {0, 0}, {700, 160},
                     72, {0.8f, 0.35f, 0.1f, 1}, pf::TextAnchor::MiddleCenter, true);
  levelCompletedAnimation = banner;
}

// Can be called without a banner; DelayedWinResult does so on each win.
void GameScreen::CloseLevelCompletedAnimation() {
  if (auto* banner = levelCompletedAnimation.Get()) pf::Destroy(banner);
  levelCompletedAnimation.Reset();
}

void GameScreen::OpenWinEventPopupAsync() {
  if (Character* animal = character.Get()) animal->PlayHappyAnimation();
  StartCoroutine(DelayedWinEventPopup());
}

pf::Routine GameScreen::DelayedWinEventPopup() {
  co_await pf::WaitForSeconds{0.5f};
  // Counted after the pause, so it is the number left when the popup opens.
  const int left = PlayerBubbles ? PlayerBubbles->NumBubblesLeft() : 0;
  pf::Log::Info("event level won with " + std::to_string(left) + " bubbles left");
  const std::string key = std::string(kPopupPrefix) + "WinEventPopup";
  if (!pf::Resources::HasTemplate(key)) {
    ShowResult(Translations::Translate("LevelComplete", "Level complete!"), "", false);
    co_return;
  }
  resultText = Translations::Translate("LevelComplete", "Level complete!");
  OpenPopup<IWinEventPopup>(key, [left](IWinEventPopup* popup) { popup->Init(left); });
}

void GameScreen::WinChallengeAsync(std::function<void()> afterWinAnimation, std::function<void()> afterAlert) {
  GameScreenSaves::PrevLevelFailedCount().Set(0);
  // A won challenge level earns at least one star.
  const int score = GameLogic ? GameLogic->gameState().Score : 0;
  // The win is reported before the count rises, so the number of the level just won is the count
  // plus one: with 2 won before, this is level 3.
  const int stars = levelInfo ? std::max(1, StarsForScore(*levelInfo, score)) : 1;
  GameScreenServices::Current().ChallengeLevelWon(CompleteChallengeNum() + 1, stars);
  if (Character* animal = character.Get()) animal->PlayHappyAnimation();
  OpenLevelCompletedAnimation();
  StartCoroutine(DelayedWinChallenge(std::move(afterWinAnimation), std::move(afterAlert)));
}

pf::Routine GameScreen::DelayedWinChallenge(std::function<void()> afterWinAnimation, std::function<void()> afterAlert) {
  co_await pf::WaitForSeconds{1.5f};
  CloseLevelCompletedAnimation();
  // This callback moves the run on, so the count is read only after it. With 3 levels won by then,
  // the popup shows Level 4.
  if (afterWinAnimation) afterWinAnimation();
  // The next level of the run is built: its number flashes, then play goes on.
  const int next = CompleteChallengeNum();
  // After the last level there is no next number to show and no play to resume.
  if (next >= GameScreenServices::Current().ChallengeLevelCount()) co_return;
  const std::string key = std::string(kPopupPrefix) + "FlashAlertPopup";
  if (!pf::Resources::HasTemplate(key)) {
    if (afterAlert) afterAlert();
    co_return;
  }
  const std::string text = Translations::Translate("Level", "Level") + " " + std::to_string(next + 1);
  // The popup receives the callback and a time of 1.5; play goes on from there, as it does at once
  // in the branch without a template.
  OpenPopup<FlashAlertPopup>(key, [text, afterAlert](FlashAlertPopup* popup) {
    popup->SetText(text);
    popup->Init(afterAlert, 1.5f);
  });
}

// Opens the offer to continue, not the final lose popup; OpenLosePopupAsync shows that one.
void GameScreen::OnLevelLose() {
  if (Character* animal = character.Get()) animal->PlaySadAnimation();
  StartCoroutine(DelayedLoseResult());
}

pf::Routine GameScreen::DelayedLoseResult() {
  const int score = GameLogic ? GameLogic->gameState().Score : 0;
  pf::Log::Info("level lost with score " + std::to_string(score));
  // A challenge without continues left ends at once. It returns before the pause below because the
  // end popup has one of its own.
  if (currentGameType == GameType::Challenge && RulesSaves::ChallengeContinueChance().Get() <= 0) {
    OpenEndChallengePopupAsync();
    co_return;
  }
  co_await pf::WaitForSeconds{0.5f};
  // Each kind of level offers its own way to continue; main levels and time challenges share the
  // last one.
  const char* offer = currentGameType == GameType::Event       ? "EventLevelContinuePopup"
                      : currentGameType == GameType::Challenge ? "ChallengeContinuePopup"
                                                               : "OutOfBubblesPopup";
  const std::string key = std::string(kPopupPrefix) + offer;
  if (!pf::Resources::HasTemplate(key)) {
    ShowResult(Translations::Translate("OutOfBubbles", "Out of bubbles"),
               Translations::Translate("Score", "Score") + " " + std::to_string(score), true);
    co_return;
  }
  resultText = Translations::Translate("OutOfBubbles", "Out of bubbles");
  pf::Ref<GameScreen> self(this);
  OpenPopup<IContinueOfferPopup>(key, [self](IContinueOfferPopup* popup) {
    // The top canvas is shown together with the offer; OnGameContinued and ContinueChallengeLevel
    // hide it again.
    popup->SetInfo(self.Get());
    if (auto* s = self.Get()) s->ShowTopCanvas(true);
  });
}

void GameScreen::OpenEndChallengePopupAsync() {
  if (Character* animal = character.Get()) animal->PlaySadAnimation();
  StartCoroutine(DelayedRunEndPopup(true));
}

void GameScreen::OpenLoseEventLevelPopupAsync() {
  if (Character* animal = character.Get()) animal->PlaySadAnimation();
  StartCoroutine(DelayedRunEndPopup(false));
}

// Shared by the ends of a challenge and an event, which differ in title, popup and in the number
// of levels won.
pf::Routine GameScreen::DelayedRunEndPopup(bool challenge) {
  co_await pf::WaitForSeconds{0.5f};
  pf::Ref<GameScreen> self(this);
  // An interstitial is always asked for here: the level rule does not apply.
  PlayInterstitial(0, false, [self, challenge] {
    GameScreen* s = self.Get();
    if (!s) return;
    // Taken once, after the advertisement, whichever popup follows and even if its template is
    // missing.
    s->TakeLife();
    const int won = s->CompleteChallengeNum();
    const std::string key = std::string(kPopupPrefix) + (challenge ? "EndChallengePopup" : "LoseEventPopup");
    const std::string title = challenge ? Translations::Translate("ChallengeOver", "Challenge over")
                                        : Translations::Translate("LevelFailed", "Level failed");
    if (!pf::Resources::HasTemplate(key)) {
      s->ShowResult(title, challenge ? std::to_string(won) : "", false);
      return;
    }
    // The popup's title, as the other end popups keep theirs.
    s->resultText = title;
    if (challenge)
      s->OpenPopup<IEndChallengePopup>(key, [won](IEndChallengePopup* popup) { popup->Init(won); });
    else
      s->OpenPopup<ILoseEventPopup>(key, [](ILoseEventPopup* popup) { popup->Init(); });
  });
}

void GameScreen::OpenLosePopupAsync() { StartCoroutine(DelayedLosePopup()); }

// Unlike the end of a run, this asks for an advertisement under the level rule, so early levels
// show none.
pf::Routine GameScreen::DelayedLosePopup() {
  co_await pf::WaitForSeconds{0.5f};
  const int n = SelectedLevelOr(levelInfo ? levelInfo->Number : 0);
  pf::Ref<GameScreen> self(this);
  PlayInterstitial(n, true, [self] {
    if (auto* s = self.Get()) s->OpenLosePopup();
  });
}

// Takes the life here, when the loss is final, and not in OnLevelLose, where the player may still
// continue.
void GameScreen::OpenLosePopup() {
  TakeLife();
  const int n = SelectedLevelOr(levelInfo ? levelInfo->Number : 0);
  // A lost attempt of a main level ends its first pass.
  if (currentGameType == GameType::Main) {
    Values::SetTriggered(Values::GetLevelFirstPassRewardClaimedEntryName(n));
    AttemptMainLevel(n, false, 0);
  }
  const int score = GameLogic ? GameLogic->gameState().Score : 0;
  const std::string title = Translations::Translate("LevelFailed", "Level failed");
  const std::string key = std::string(kPopupPrefix) + "LosePopup";
  if (!pf::Resources::HasTemplate(key)) {
    ShowResult(title, Translations::Translate("Score", "Score") + " " + std::to_string(score), true);
    return;
  }
  resultText = title;
  pf::Ref<GameScreen> self(this);
  OpenPopup<IEndGamePopup>(key, [self, score](IEndGamePopup* popup) {
    popup->SetScore(score);
    // The goals are shown only while level and rules exist; the score is set in either case.
    GameScreen* s = self.Get();
    if (s && s->levelInfo && s->GameLogic)
      popup->SetGoals(s->levelInfo->Goals, s->GameLogic->gameState(), s->LevelGoalsWidget.Get());
  });
}

void GameScreen::TakeLife() {
  if (CheckForFreeLives* lives = FreeLives.Get()) {
    lives->RemoveLife();
    return;
  }
  pf::Log::Warning("no lives checker in the scene; no life taken");
}

// Counts failures in a row on one level of one package: failing 7, 7 and then 8 stores 1, 2 and 1.
// A win sets the count back to 0. After that come the conditioned popups, and then the next
// action.
void GameScreen::OnEndGame(std::function<void()> nextAction) {
  const int n = ProgressSaves::LastSelectedLevel().Get();
  const std::string package = ProgressSaves::LastSelectedPackage().Get();
  const SavedValue<int>& failed = GameScreenSaves::PrevLevelFailedCount();
  if (GameScreenSaves::PrevFailedLevelIdx().Get() == n && GameScreenSaves::PrevFailedPackage().Get() == package) {
    failed.Set(failed.Get() + 1);
  } else {
    GameScreenSaves::PrevFailedLevelIdx().Set(n);
    GameScreenSaves::PrevFailedPackage().Set(package);
    failed.Set(1);
  }
  pf::Log::Warning("On End Game is called");
  // Offline the popups are skipped, and the next action runs at once.
  if (!NetworkManager::IsInternetReachable()) {
    if (nextAction) nextAction();
    return;
  }
  // The queue is a shared copy, since each popup's callback needs it later, when this call has
  // long returned.
  PlayOnEndGamePopups(std::make_shared<std::vector<PopupPrefab>>(endGameConditionedPopups), 0, std::move(nextAction));
}

// Shows the popups one after another: it looks for the first one whose condition holds, opens it
// and returns. Closing that popup calls this method again from the following place. When the queue
// is used up, next runs.
void GameScreen::PlayOnEndGamePopups(std::shared_ptr<std::vector<PopupPrefab>> queue, size_t at,
                                     std::function<void()> next) {
  pf::Log::Info("PlayOnEndGamePopups");
  for (; at < queue->size(); ++at) {
    const PopupPrefab& prefab = (*queue)[at];
    if (!prefab) continue;
    pf::Log::Info("conditioned popup : " + prefab.name);
    // The popup's own data decides: a copy is asked, then put away.
    pf::GameObject* probe = prefab.Instantiate(nullptr);
    auto* conditioned = probe ? probe->GetComponent<ConditionedPopup>() : nullptr;
    const bool accepted = conditioned && conditioned->CheckPopupCondition(false);
    if (probe) pf::Destroy(probe);
    if (!accepted) continue;
    pf::Ref<GameScreen> self(this);
    // Goes on behind the popup that was opened, so none is shown twice. If the screen is gone, the
    // chain ends here.
    auto rest = [self, queue, at, next] {
      if (GameScreen* s = self.Get()) s->PlayOnEndGamePopups(queue, at + 1, next);
    };
    // Tells the closing callback whether the popup itself took over the continuation. Both
    // callbacks share it; without it the queue would move on twice. It lives on the heap because
    // it outlasts this call.
    auto taken = std::make_shared<bool>(false);
    Popup* opened = OpenPopup<Popup>(
        "",
        [rest, taken](Popup* popup) {
          if (auto* special = dynamic_cast<ISpecialCallbackInitable*>(popup)) {
            pf::Log::Info("has special init");
            *taken = true;
            special->Init(rest);
          }
        },
        [rest, taken] {
          if (!*taken) rest();
        },
        prefab);
    // The popup's callbacks carry the chain on. One that did not open has none to fire, so the
    // loop tries the next.
    if (opened) return;
    pf::Log::Error("conditioned popup " + prefab.name + " did not open");
  }
  if (next) next();
}

void GameScreen::ShowResult(const std::string& title, const std::string& detail, bool canRetry) {
  // Must come first: it also clears resultText, which is set on the next line.
  CloseResult();
  resultText = title + (detail.empty() ? "" : "\n" + detail);
  pf::GameObject* canvas = GetCanvasT() ? GetCanvasT()->gameObject() : gameObject();
  pf::GameObject* panel = UiObject("Result", canvas, {0, 100}, {820, 640});
  PopupLook::AddPanel(panel);
  PopupLook::AddText(panel, "Title", title, {0, 200}, {760, 120}, 76, PopupLook::Palette::Title,
                     pf::TextAnchor::MiddleCenter, true);
  PopupLook::AddText(panel, "Detail", detail, {0, 20}, {760, 220}, 60, {0.85f, 0.55f, 0.1f, 1},
                     pf::TextAnchor::MiddleCenter, true);
  pf::Ref<GameScreen> self(this);
  // With a retry the two buttons stand at -180 and 180; without one, the single button moves to
  // the middle.
  if (canRetry) {
    auto* retry = PopupLook::AddButton(panel, "Retry", Translations::Translate("Retry", "Retry"), {-180, -210},
                                       {320, 120}, PopupLook::kAcceptArt);
    retry->onClick.Add([self] {
      if (auto* s = self.Get())
        if (s->GameLogic) s->GameLogic->RestartGame();
    });
  }
  auto* back = PopupLook::AddButton(panel, "Back", Translations::Translate("OK", "OK"), {canRetry ? 180.f : 0.f, -210},
                                    {320, 120}, PopupLook::kNeutralArt);
  back->onClick.Add([self] {
    if (auto* s = self.Get()) s->BackToPreviousScene();
  });
  resultPanel = panel;
}

// Removes panel and text together, and can be called when there is neither.
void GameScreen::CloseResult() {
  if (auto* panel = resultPanel.Get()) pf::Destroy(panel);
  resultPanel.Reset();
  resultText.clear();
}

void GameScreen::OnGameContinued() {
  ShowTopCanvas(false);
  CloseResult();
  // Only the two reasons set by the end of the level are lifted; a lock held for another reason
  // stays.
  inputLock.Unlock(InputLockReason::GameEnd);
  inputLock.Unlock(InputLockReason::Popup);
}

void GameScreen::EndStory() { GameScreenServices::Current().EndStory(); }
void GameScreen::StartStory(const std::string& story) { GameScreenServices::Current().StartStory(story); }
void GameScreen::PassEventLevel(int numBubblesLeft) { GameScreenServices::Current().PassEventLevel(numBubblesLeft); }
int GameScreen::GetRemainedEventLevelBubbleNum(int levelBubbles) const {
  return GameScreenServices::Current().GetRemainedLevelBubbleNum(levelBubbles);
}
void GameScreen::AttemptMainLevel(int level, bool passed, int bubbleUsage) {
  if (ResourceManager* resources = ResourceManager::Instance()) resources->AttemptMainLevel(level, passed, bubbleUsage);
}

// ---------------------------------------------------------------------------------------------
// Services

GameScreenServices& GameScreenServices::Current() {
  // Installed services win; otherwise the game context's own instance is used, so callers get a
  // reference and need no check.
  if (GameScreenServices* services = GameScreenLinks::Get().services()) return *services;
  return GameContext::Current().Own<GameScreenServices>();
}

// Only the pointer is kept: the services stay the caller's and must live until they are replaced
// or taken out again with null.
void GameScreenServices::Install(GameScreenServices* services) {
  if (services)
    GameScreenLinks::Get().services = [services] { return services; };
  else
    GameScreenLinks::Get().services = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The scene

void GameScreen::BuildScene(pf::Scene& /*scene*/) {
  // Registered before anything can open, since the popup methods look for a template and take
  // another path when it is missing.
  StandardPopups::RegisterTemplates();
  pf::Resources::RegisterTemplate(BuyBoostersPopup::kKey, BuyBoostersPopup::Build);
  // These two are made only where no instance exists yet, so entering the scene again does not add
  // a second one.
  if (!ResourceManager::Instance()) pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
  if (!ItemManager::Instance()) pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
  auto* lives = pf::GameObject::Create("FreeLivesChecker")->AddComponent<CheckForFreeLives>();

  auto config = GameConfiguration::Load();
  // Defaults take the place of a missing file, so the rules, the launcher and the screen share a
  // configuration that is not null.
  if (!config) config = std::make_shared<GameConfiguration>();
  auto levels = LevelSystem::Load();

  auto* cameraObject = pf::GameObject::Create("Main Camera");
  cameraObject->SetTag("MainCamera");
  cameraObject->transform().SetPosition({0, 0, -10});
  auto* camera = cameraObject->AddComponent<pf::Camera>();
  // A starting value; CreateLevel sets the size that fits the board.
  camera->SetOrthographicSize(7);
  camera->SetBackgroundColor({0.16f, 0.24f, 0.5f, 1});

  // Pools of every board piece, drawn one world unit across.
  auto* poolObject = pf::GameObject::Create("Pools");
  // The class names need their qualifier inside this method, because the screen has members of the
  // same names, such as BubblePool and FxPool, which would be found first.
  auto* pools = poolObject->AddComponent<::BubblePool>();
  auto* fx = poolObject->AddComponent<::FxPool>();
  // The pools are filled before DressPools changes how their pieces look.
  FillBubblePools(*pools, *fx, kTile);
  ScreenArt::DressPools(*pools);

  auto* root = pf::GameObject::Create(kSceneName);
  auto* logic = root->AddComponent<CharacterGameLogic>();
  auto* player = root->AddComponent<RulesPlayer>();
  auto* factory = root->AddComponent<::BubbleFactory>();
  auto* scroll = root->AddComponent<::GameScroll>();

  auto* launcher = pf::GameObject::Create("Launcher");
  auto* shooter = launcher->AddComponent<PellmoraKit::Shooter>();
  auto* bubbles = launcher->AddComponent<PellmoraKit::PlayerBubbles>();
  auto* detector = launcher->AddComponent<InputDetector>();

  // The HUD canvas and its pieces.
  pf::GameObject* canvasObject = pf::CreateUIObject("Canvas");
  auto* canvas = canvasObject->AddComponent<pf::Canvas>();
  canvas->referenceResolution = {kCanvasWidth, kCanvasHeight};
  auto* screen = root->AddComponent<GameScreen>();
  screen->Canvas = canvas;

  pf::GameObject* topBar = UiObject("TopBar", canvasObject, {0, 0}, {kCanvasWidth, 170});
  auto* topRT = topBar->GetComponent<pf::RectTransform>();
  // Stretched over the full width at the top edge. With these anchors a width of 0 means as wide
  // as the canvas, which is why CreateLevel keeps the width and changes the height alone.
  topRT->SetAnchors({0, 1}, {1, 1});
  topRT->SetPivot({0.5f, 1});
  topRT->SetSizeDelta({0, 170});
  topRT->SetAnchoredPosition({0, 0});
  auto* topBack = topBar->AddComponent<pf::UIImage>();
  topBack->SetSprite(Art::Sprite("UI/White"));
  topBack->color = {0.2f, 0.14f, 0.38f, 1};
  screen->topBarRT = topRT;
  // Children sit relative to the bar's middle.
  pf::GameObject* scoreBar = UiObject("ScoreBar", topBar, {-230, 2}, {600, 150});
  auto* scoreWidget = BuildScoreBar(scoreBar);
  auto* ui = canvasObject->AddComponent<PellmoraKit::GameUi>();
  ui->ScoreWidget = scoreWidget;
  pf::GameObject* goalsObject = UiObject("Goals", topBar, {330, 0}, {380, 150});
  auto* goals = goalsObject->AddComponent<PellmoraKit::LevelGoalsWidget>();
  goals->widgetSize = 110;
  // Added in the order of the colour numbers, so that a colour's number is its place in the list.
  for (int i = 0; i < Art::kBubbleColorCount; ++i) goals->BubbleSprites.push_back(Art::BubbleSprite(i));
  goals->CollectableSprites.push_back(Art::Sprite(Art::CollectableKey(0)));
  goals->LeafSprite = ScreenArt::Sprite(ScreenArt::Picture::Leaf);
  screen->levelTitleText = OutlinedText(topBar, "LevelTitle", {-380, 48}, {240, 56}, 40);
  pf::Button* pause = PopupLook::AddButton(topBar, "PauseButton", "II", {-470, -20}, {100, 100}, PopupLook::kNeutralArt);
  PopupLook::OnClick(pause, screen, [](GameScreen& s) { s.OpenPausePopup(); });

  // The bubble count beside the launcher, the swap icon beside the waiting bubble.
  pf::GameObject* bottom = UiObject("Bottom", canvasObject, {0, 0}, {kCanvasWidth, 10});
  auto* bottomRT = bottom->GetComponent<pf::RectTransform>();
  // A thin strip along the lower edge, stretched to the canvas's width. The pieces below are
  // placed from its middle, so they keep their distance from the bottom on tall screens.
  bottomRT->SetAnchors({0, 0}, {1, 0});
  bottomRT->SetPivot({0.5f, 0});
  bottomRT->SetSizeDelta({0, 10});
  pf::GameObject* countBack = UiObject("CountBack", bottom, {250, 384}, {150, 110});
  PopupLook::AddSlicedArt(countBack, "UI/Panel", {0.55f, 0.45f, 0.75f, 1});
  bubbles->numBubblesText = OutlinedText(countBack, "Count", {0, 0}, {150, 100}, 60);
  pf::GameObject* swap = UiObject("SwapIcon", bottom, {-235, 300}, {110, 110});
  auto* swapImage = swap->AddComponent<pf::UIImage>();
  swapImage->SetSprite(ScreenArt::Sprite(ScreenArt::Picture::Ring));
  swapImage->color = {1, 1, 1, 0.55f};
  bubbles->SwapBubblesIcon = swap;
  // The help popup: the level's tiles, its board in miniature and the animal's skill.
  pf::Button* help = PopupLook::AddButton(bottom, "HelpButton", "?", {-460, 300}, {100, 100}, PopupLook::kNeutralArt);
  PopupLook::OnClick(help, screen, [](GameScreen& s) { s.OpenHelpInfoPopup(); });

  // The skill orb beside the bubble count: its fill rises with the charge; the input detector
  // hands it the touches on the fill (a tap releases, a press shows the description).
  pf::GameObject* orbObject = UiObject("SkillOrb", bottom, {400, 330}, {170, 170});
  auto* orb = root->AddComponent<SkillLauncher>();
  orb->orbObject = orbObject;
  orb->skillIndicatorRT = orbObject->GetComponent<pf::RectTransform>();
  pf::GameObject* orbGlow = UiObject("Glow", orbObject, {0, 0}, {250, 250});
  orbGlow->AddComponent<pf::UIImage>()->SetSprite(ScreenArt::Sprite(ScreenArt::Picture::Glow));
  orbGlow->GetComponent<pf::UIImage>()->raycastTarget = false;
  orbGlow->AddComponent<GlowRotator>()->rotSpeed = 40;
  orb->glowObject = orbGlow;
  UiImage("Back", orbObject, {0, 0}, {160, 160}, Art::Sprite("UI/Circle"), {0.2f, 0.16f, 0.35f, 0.9f});
  auto* fill = UiImage("Fill", orbObject, {0, 0}, {146, 146}, Art::Sprite("UI/Circle"), {0.45f, 0.85f, 1, 1});
  fill->type = pf::ImageType::Filled;
  fill->fillMethod = pf::FillMethod::Vertical;
  fill->fillOrigin = pf::FillOrigin::Bottom;
  fill->fillAmount = 0;
  // The fill takes touches again, which UiImage had switched off; its object is the one the input
  // detector knows as the energy orb.
  fill->raycastTarget = true;
  orb->orbFill = fill;
  UiImage("Ring", orbObject, {0, 0}, {170, 170}, ScreenArt::Sprite(ScreenArt::Picture::Ring));
  orb->progressLabel = OutlinedText(orbObject, "Progress", {0, -95}, {200, 60}, 40);
  orb->progressLabel->raycastTarget = false;
  auto* sparks = UiObject("Particles", orbObject, {0, 0}, {10, 10})->AddComponent<pf::ParticleEmitter>();
  sparks->playOnAwake = false;
  sparks->rateOverTime = 14;
  sparks->startLifetime = {0.6f, 1.0f};
  sparks->startSpeed = {60, 130};
  sparks->startSize = {10, 20};
  sparks->radius = 60;
  sparks->startColor = {0.7f, 0.95f, 1, 1};
  sparks->useColorOverLifetime = true;
  sparks->endColor = {1, 1, 1, 0};
  sparks->shape = pf::ParticleEmitter::Shape::Circle;
  orb->orbParticles = sparks;
  // The mascot on the orb's rim.
  pf::GameObject* mascotObject = UiObject("Lilfox", orbObject, {-78, 70}, {80, 80});
  auto* mascotImage = mascotObject->AddComponent<pf::UIImage>();
  mascotImage->SetSprite(ScreenArt::Animal("Character/Fox"));
  mascotImage->raycastTarget = false;
  auto* mascotAnimator = mascotObject->AddComponent<pf::Animator>();
  pf::Ref<pf::GameObject> mascotRef(mascotObject);
  mascotAnimator->AddState("LilfoxBusy", 1.2f, true).onUpdate = [mascotRef](float t) {
    if (pf::GameObject* o = mascotRef.Get()) {
      o->transform().SetLocalRotation(6 * std::sin(t * 2 * kPi));
      // Set here although the busy state does not change size: it undoes the bounce if the happy
      // state was cut off. The happy state does the same for the rotation.
      o->transform().SetLocalScale({1, 1, 1});
    }
  };
  mascotAnimator->AddState("LilfoxHappy", 0.5f, true).onUpdate = [mascotRef](float t) {
    if (pf::GameObject* o = mascotRef.Get()) {
      const float bounce = 1 + 0.15f * std::abs(std::sin(t * kPi));
      o->transform().SetLocalRotation(0);
      o->transform().SetLocalScale({bounce, bounce, 1});
    }
  };
  orb->lilfoxController = mascotObject->AddComponent<LilfoxController>();
  // The skill's card above the orb while the press lasts.
  pf::GameObject* tooltipObject = UiObject("SkillTooltip", bottom, {120, 640}, {760, 300});
  PopupLook::AddSlicedArt(tooltipObject, "UI/Panel", {1, 0.96f, 0.86f, 0.97f});
  auto* tooltip = tooltipObject->AddComponent<SkillConditionTooltip>();
  tooltip->skillConditionImage = UiImage("Icon", tooltipObject, {-285, 40}, {150, 150}, nullptr);
  tooltip->skillConditionNameText = PopupLook::AddText(tooltipObject, "Name", "", {85, 95}, {560, 70}, 46,
                                                       PopupLook::Palette::Title, pf::TextAnchor::MiddleLeft, true);
  tooltip->skillConditionDescriptionText = PopupLook::AddText(tooltipObject, "Description", "", {85, -40},
                                                              {560, 190}, 34, PopupLook::Palette::Body,
                                                              pf::TextAnchor::UpperLeft);
  // The card opens while a finger is down; none of its parts may catch that touch. This runs after
  // the texts and the picture have been added, so that it reaches them too.
  for (pf::Graphic* graphic : tooltipObject->GetComponentsInChildren<pf::Graphic>(true)) graphic->raycastTarget = false;
  tooltipObject->SetActive(false);
  orb->skillConditionTooltip = tooltip;
  // The band over the rows a skill reaches.
  auto* band = pf::GameObject::Create("SkillRange");
  auto* bandSprite = band->AddComponent<pf::SpriteRenderer>();
  bandSprite->SetSprite(ScreenArt::Sprite(ScreenArt::Picture::Band));
  // One unit square, which lets SetupRangeIndication use the scale as the size in world units.
  bandSprite->SetSize({1, 1});
  bandSprite->SetSortingOrder(35);
  band->SetActive(false);
  orb->rangeIndicator = band;
  pf::Ref<GameScreen> screenRef(screen);
  // The orb reaches the screen only through this function, which answers false once the screen is
  // gone.
  orb->setupRangeIndication = [screenRef](pf::Transform& t, int rows) {
    GameScreen* s = screenRef.Get();
    return s && s->SetupRangeIndication(t, rows);
  };
  pf::Ref<SkillLauncher> orbRef(orb);
  detector->energyOrb = fill->gameObject();
  detector->onSkillTap = [orbRef](pf::GameObject* go) {
    if (SkillLauncher* o = orbRef.Get()) o->ProcessSkillInput(go);
  };
  detector->onSkillDescription = [orbRef](pf::GameObject* go) {
    if (SkillLauncher* o = orbRef.Get()) o->ProcessSkillDescription(go);
  };
  // A missing orb counts as not ready.
  detector->isMainSkillReady = [orbRef] {
    SkillLauncher* o = orbRef.Get();
    return o && o->IsMainSkillReady();
  };
  screen->skillLauncher = orb;

  // The four booster buttons along the bottom edge.
  pf::GameObject* boostersObject = UiObject("Boosters", bottom, {0, 115}, {900, 180});
  auto* boosters = boostersObject->AddComponent<InGameBoostersWidget>();
  boosters->levelSystem = levels;
  boosters->gameScreen = screen;
  // One index serves sprite, button and booster type alike; the buttons stand at -300, -100, 100
  // and 300.
  for (int i = 0; i < 4; ++i) {
    boosters->boosterSprites[static_cast<size_t>(i)] = Art::Sprite(Art::PurchasableBoosterKey(i));
    boosters->buttons[static_cast<size_t>(i)] =
        BuildBoosterButton(boostersObject, i, {-300.f + 200.f * static_cast<float>(i), 0});
  }

  screen->bonusPointRenderer = BuildBonusBanner(canvasObject);
  pf::GameObject* topCanvas = UiObject("TopCanvas", canvasObject, {0, 0}, {kCanvasWidth, kCanvasHeight});
  topCanvas->SetActive(false);
  screen->TopCanvas = topCanvas;

  // Floating texts over the board.
  pf::GameObject* effects = UiObject("Effects", canvasObject, {0, 0}, {10, 10});
  auto* scoreTexts = effects->AddComponent<ObjectPool>();
  // Only prepared here: Start calls Initialize on the pool once the scene is built.
  scoreTexts->Prefab = MakeScoreText;
  scoreTexts->InitialSize = 8;
  // Where the combo text shows: under the bonus banner (120 up, 230 tall), clear of it.
  pf::GameObject* shotStatus = UiObject("ShotStatus", canvasObject, {0, 120 - 115 - 70}, {10, 10});

  // The sky behind everything, following the level's background.
  auto* sky = pf::GameObject::Create("Background");
  pf::Ref<GameScreen> self(screen);
  // The level is looked up at each draw, so a new level changes the sky without a word from the
  // loading code. Before a level is loaded a fixed string is used in place of its background name.
  sky->AddComponent<pf::DrawPassComponent>(pf::DrawPasses::kBackground, "GameBackground", [self](pf::Renderer& r) {
    GameScreen* s = self.Get();
    static const std::string kNoBackground;
    DrawSky(r, SkyOf(s && s->levelInfo ? s->levelInfo->BackgroundSprite : kNoBackground));
  });

  // Connections.
  factory->GameLogic = logic;
  factory->BubblePool = pools;
  scroll->gameScreen = screen;
  logic->gameConfig = config;
  logic->gameScreen = screen;
  logic->playerBubbles = bubbles;
  logic->gameScroll = scroll;
  logic->bubbleFactory = factory;
  logic->bubblePool = pools;
  logic->fxPool = fx;
  // The rules report to the RulesPlayer, which holds the screen and the launcher and can show
  // there what was decided.
  logic->listener = player;
  player->screen = screen;
  player->launcher = bubbles;
  bubbles->GameConfig = config;
  bubbles->GameScreen = screen;
  bubbles->GameLogic = logic;
  bubbles->BubblePool = pools;
  bubbles->BubbleFactory = factory;
  bubbles->Shooter = shooter;
  shooter->GameScreen = screen;
  shooter->GameLogic = logic;
  shooter->PlayerBubbles = bubbles;
  shooter->mainCamera = camera;
  detector->gameScreen = screen;
  detector->playerBubbles = bubbles;
  detector->shooter = shooter;
  detector->swapBubblesIcon = swap;

  // The screen is linked last. Its Awake needs none of these fields; Start and SetupGame do.
  screen->levelSystem = levels;
  screen->GameConfig = config;
  screen->GameLogic = logic;
  screen->GameScroll = scroll;
  screen->Shooter = shooter;
  screen->BubbleFactory = factory;
  screen->BubblePool = pools;
  screen->FxPool = fx;
  screen->ScoreTextPool = scoreTexts;
  screen->ShotStatusHolder = shotStatus;
  screen->GameUi = ui;
  screen->LevelGoalsWidget = goals;
  screen->PlayerBubbles = bubbles;
  screen->inGameBoostersWidget = boosters;
  screen->FreeLives = lives;
}

}  // namespace PellmoraKit
