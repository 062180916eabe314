/*
 * Builds the object trees of the game's popups in code and registers one builder per popup under
 * its resource key. RegisterTemplates first stores the level system for the current game context,
 * then hands the builders to the resources; a builder reads that slot only when it runs. Each one
 * makes a root under the given parent, adds the popup's component, stores the texts, images and
 * objects it made in the component's fields, and ties the buttons to the popup's methods. What the
 * popup will fill in later is left as an empty text, a null sprite or an inactive object. The
 * start popups, the end popups and the run's continue offers each share a template that takes the
 * popup class.
 */
#include "game/popups/game_popups.h"

#include <algorithm>
#include <type_traits>

#include "foundation/game_context.h"
#include "foundation/localization.h"
#include "game/board/level_system.h"
#include "game/popups/end_popups.h"
#include "game/popups/pause_popup.h"
#include "game/popups/run_end_popups.h"
#include "game/popups/level_start_popups.h"
#include "game/popups/preview_popup.h"
#include "game/popups/tile_popups.h"
#include "game/screen/screen_art.h"
#include "platform/core/resources.h"
#include "game/screen/effects.h"
#include "platform/ui/animator.h"
#include "platform/ui/graphic.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/particles.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "ui/art/art.h"
#include "ui/popups/popup_look.h"
#include "ui/screens/transition_manager.h"
#include "game/screen/game_screen.h"

namespace PellmoraKit::GamePopups {

namespace {

using PopupLook::Palette;
using PopupLook::OnClick;
using PopupLook::Tr;

// Only the size and the offset are set here; anchors and pivot stay as CreateUIObject left them.
// An object that must hang from an edge or stretch, such as the content of PreviewView, has to be
// made without this helper or set its own anchors afterwards.
pf::GameObject* Area(pf::GameObject* parent, const std::string& name, pf::Vec2 at, pf::Vec2 size) {
  pf::GameObject* object = pf::CreateUIObject(name, parent);
  auto* rt = object->GetComponent<pf::RectTransform>();
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(at);
  return object;
}

// The sprite may be null for a picture the popup chooses later, such as a price icon. The image
// takes no raycasts, so an icon laid over a button, like PriceIcon on the buy button, does not
// take the press meant for the button.
pf::UIImage* Image(pf::GameObject* parent, const std::string& name, pf::Vec2 at, pf::Vec2 size, pf::SpritePtr sprite) {
  auto* image = Area(parent, name, at, size)->AddComponent<pf::UIImage>();
  image->SetSprite(std::move(sprite));
  image->raycastTarget = false;
  return image;
}

// Three stars in a row, the middle one raised.
std::array<pf::Ref<pf::UIImage>, 3> Stars(pf::GameObject* root, float y, float size) {
  std::array<pf::Ref<pf::UIImage>, 3> stars;
  for (int i = 0; i < 3; ++i) {
    // The index runs 0 to 2, so i - 1 gives -1, 0 and 1 and the row is centred on x = 0. With size
    // 170 the stars stand at -187, 0 and 187, and the middle one is lifted by 42.5; at y = 300 its
    // centre is at 342.5.
    const float x = (static_cast<float>(i) - 1) * size * 1.1f;
    const float lift = i == 1 ? size * 0.25f : 0;
    stars[static_cast<size_t>(i)] = Image(root, "Star" + std::to_string(i + 1), {x, y + lift}, {size, size},
                                          ScreenArt::Sprite(ScreenArt::Picture::StarOn));
  }
  return stars;
}

// The levels the start popups of the running game read; null: the catalogue's default.
struct StartPopupLevels {
  std::shared_ptr<LevelSystem> levels;
};

// Returns a reference to the slot itself, so RegisterTemplates can assign through it and the
// builders see the new value. The slot belongs to the context that is current at the time of the
// call, so a builder run under another context reads that context's slot.
std::shared_ptr<LevelSystem>& Levels() { return GameContext::Current().Own<StartPopupLevels>().levels; }

// The tile pictures of the running game's popups.
// (TileSystem::Load logs a missing or broken table; the popups then show no tiles.)
std::shared_ptr<TileSystem> Tiles() { return TileSystem::Load(); }

// A row of tile icons centred at at.
TileDisplayPanel* TileRow(pf::GameObject* parent, pf::Vec2 at, pf::Vec2 size) {
  return Area(parent, "TileDisplayPanel", at, size)->AddComponent<TileDisplayPanel>();
}

// A scroll view of a board in miniature, width wide: the content as wide as the view, scrolled up
// and down; the view shows the top bar's margin and eight rows.
PreviewPanel* PreviewView(pf::GameObject* parent, pf::Vec2 at, float width) {
  // The height follows from the width through the measured tile and row step, so a wider view is
  // also a taller one. With a tile of 60 and a row step of 52, eight rows would give 60 + 416 =
  // 476 plus the top margin. Whoever changes the width must check the room above and below the
  // view.
  const PreviewPanel::Geometry g = PreviewPanel::Measure(width, 0);
  const pf::Vec2 size{width, g.tile + PreviewPanel::kTopMargin + PreviewPanel::kViewableRows * g.rowStep};
  pf::GameObject* view = Area(parent, "ScrollView", at, size);
  auto* back = view->AddComponent<pf::UIImage>();
  back->SetSprite(Art::Sprite("UI/White"));
  back->color = {0.16f, 0.24f, 0.5f, 1};
  // The mask goes on the view beside its background image, and the content is made as the view's
  // child, so that rows scrolled past the edge are cut off there instead of running over the rest
  // of the popup.
  view->AddComponent<pf::Mask>();
  auto* scroll = view->AddComponent<pf::ScrollRect>();
  scroll->horizontal = false;
  pf::GameObject* content = pf::CreateUIObject("LevelPreviewPanel", view);
  auto* contentRT = content->GetComponent<pf::RectTransform>();
  // Anchored and pivoted at its top centre, the content hangs from the view's upper edge: a
  // greater height extends it downwards, and position zero shows its top. It starts at the size of
  // the view, so there is nothing to scroll until it is made taller.
  contentRT->SetAnchors({0.5f, 1}, {0.5f, 1});
  contentRT->SetPivot({0.5f, 1});
  contentRT->SetSizeDelta(size);
  contentRT->SetAnchoredPosition({0, 0});
  scroll->content = contentRT;
  // The rows a screen shows, a lighter band behind the pictures.
  pf::GameObject* area = pf::CreateUIObject("ViewableArea", content);
  auto* areaRT = area->GetComponent<pf::RectTransform>();
  // The anchors span the whole width at the content's top edge, so a size delta of zero means as
  // wide as the content and no height at all. The band stays invisible until a height is set
  // through viewableAreaRT.
  areaRT->SetAnchors({0, 1}, {1, 1});
  areaRT->SetPivot({0.5f, 1});
  areaRT->SetSizeDelta({0, 0});
  auto* band = area->AddComponent<pf::UIImage>();
  band->SetSprite(Art::Sprite("UI/White"));
  band->color = {1, 1, 1, 0.12f};
  band->raycastTarget = false;
  // The panel component sits on the view, not on the content it fills, and reaches the scrolled
  // parts only through these references. The tiles themselves are not built here; the caller gets
  // the panel and stores it in its popup.
  auto* panel = view->AddComponent<PreviewPanel>();
  panel->scrollViewRT = view->GetComponent<pf::RectTransform>();
  panel->levelPreviewPanelRT = contentRT;
  panel->viewableAreaRT = areaRT;
  panel->topBarSprite = Art::Sprite("UI/White");
  return panel;
}

// Builds the start popup for either popup class. P must offer the fields and the button methods
// named below; the lambdas take P itself, so the calls resolve on the concrete class. The root is
// returned, not the component, so BuildStartEvent fetches the component again before it changes
// the layout.
template <class P>
pf::GameObject* BuildStartAs(pf::GameObject* parent, const std::string& name) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, name, {900, 1200});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<P>();
  root->AddComponent<ScreenTransition>(GameScreen::kSceneName);
  // The system is picked once, while the popup is being built, and shared with it. A later
  // RegisterTemplates call with another system does not reach a popup that already exists. With no
  // system registered, LevelSystem::Load supplies it.
  popup->levelSystem = Levels() ? Levels() : LevelSystem::Load();
  popup->enabledStarSprite = ScreenArt::Sprite(ScreenArt::Picture::StarOn);
  popup->difficultModeStarSprite = ScreenArt::Sprite(ScreenArt::Picture::StarOn);
  popup->disabledStarSprite = ScreenArt::Sprite(ScreenArt::Picture::StarOff);
  popup->levelText = PopupLook::AddText(root, "LevelText", "", {0, 490}, {760, 110}, 72, Palette::Title,
                                        pf::TextAnchor::MiddleCenter, true);
  popup->starImages = Stars(root, 300, 170);
  Image(root, "BubbleIcon", {-70, 120}, {90, 90}, Art::BubbleSprite(0));
  popup->numBubblesText = PopupLook::AddText(root, "NumBubblesText", "", {85, 120}, {200, 90}, 60, Palette::Title,
                                             pf::TextAnchor::MiddleLeft, true);
  popup->startGameCharacterCell = StartGameCharacterCell::Build(root, {-320, 120}, 170);
  PopupLook::AddText(root, "GoalsTitle", Tr("Goals"), {0, 10}, {700, 70}, 48, Palette::Body,
                     pf::TextAnchor::MiddleCenter, true);
  // The back and the goal group have the same rectangle but are separate siblings, the back made
  // first so that it is drawn under the goals. The group itself holds no decoration, so its
  // children can be treated as goal marks alone.
  pf::GameObject* goalBack = Area(root, "GoalBack", {0, -130}, {760, 210});
  PopupLook::AddSlicedArt(goalBack, PopupLook::kPanelArt, {0.93f, 0.85f, 0.7f, 1});
  popup->goalGroup = Area(root, "GoalGroup", {0, -130}, {760, 210});

  pf::GameObject* option = Area(root, "GameOption", {0, -300}, {560, 100});
  PopupLook::AddSlicedArt(option, PopupLook::kPanelArt, {0.75f, 0.6f, 0.9f, 1});
  popup->gameOptionText = PopupLook::AddText(option, "GameOptionText", "", {0, 0}, {520, 80}, 44, Palette::Label,
                                             pf::TextAnchor::MiddleCenter, true);
  auto* optionButton = option->AddComponent<pf::Button>();
  OnClick(optionButton, popup, [](P& p) { p.GameOptionButtonOnClicked(); });
  // The mask is made after the label and covers the whole option, which darkens both the button
  // and its text. It takes no raycasts, so the option can still be pressed while the mask shows;
  // otherwise a dimmed option could not be switched back.
  pf::GameObject* mask = Area(option, "Mask", {0, 0}, {560, 100});
  auto* maskImage = mask->AddComponent<pf::UIImage>();
  maskImage->SetSprite(Art::Sprite("UI/White"));
  maskImage->color = {0.2f, 0.2f, 0.2f, 0.45f};
  maskImage->raycastTarget = false;
  popup->gameOptionObj = option;
  popup->maskObj = mask;

  // The button is also kept in playButton, because BuildStartEvent moves and narrows it to make
  // room for a second button.
  pf::Button* play = PopupLook::AddButton(root, "PlayButton", Tr("Play"), {0, -465}, {420, 140}, PopupLook::kAcceptArt);
  popup->playButton = play;
  OnClick(play, popup, [](P& p) { p.OnPlayButtonPressed(); });
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  OnClick(close, popup, [](P& p) { p.Close(); });
  return root;
}

pf::GameObject* BuildStart(pf::GameObject* parent) { return BuildStartAs<StartGamePopup>(parent, "StartGamePopup"); }
// Takes the finished tree of the ordinary start popup and adapts it, so a change in BuildStartAs
// shows up here too. What is added below has to fit around the parts that are kept.
pf::GameObject* BuildStartEvent(pf::GameObject* parent) {
  pf::GameObject* root = BuildStartAs<StartEventGamePopup>(parent, "StartEventGamePopup");
  auto* popup = root->GetComponent<StartEventGamePopup>();
  // No difficult mode for event levels: the level's tiles take its place, and a preview button
  // stands beside Play.
  if (pf::GameObject* option = popup->gameOptionObj.Get()) option->SetActive(false);
  // The option is hidden, not destroyed, and its mask is hidden with it as its child. Clearing
  // both references leaves the popup no handle by which it could show or dim the option again.
  popup->gameOptionObj = nullptr;
  popup->maskObj = nullptr;
  popup->tileSystem = Tiles();
  popup->tileDisplayPanel = TileRow(root, {0, -300}, {760, 120});
  if (pf::Button* play = popup->playButton.Get()) {
    // The two buttons share the row at y = -465. Play, 380 wide around 175, reaches from -15 to
    // 365; Preview, 320 wide around -225, reaches from -385 to -65. That leaves a gap of 50
    // between them, so a change to one width or position needs a look at the other.
    auto* rt = play->GetComponent<pf::RectTransform>();
    rt->SetAnchoredPosition({175, -465});
    rt->SetSizeDelta({380, 140});
  }
  pf::Text* previewLabel = nullptr;
  pf::Button* preview = PopupLook::AddButton(root, "PreviewButton", Tr("Preview"), {-225, -465}, {320, 140},
                                             PopupLook::kNeutralArt, pf::Color::White(), &previewLabel);
  // Caps the label at 48 for the narrower button without ever enlarging it: a size of 56 becomes
  // 48, a size of 40 stays 40. The label comes back through AddButton's last argument and is
  // tested before use.
  if (previewLabel) previewLabel->fontSize = std::min(previewLabel->fontSize, 48.f);
  OnClick(preview, popup, [](StartEventGamePopup& p) { p.PreviewButtonOnClicked(); });
  return root;
}

// The one popup here that gets no close button and no closeButtonObj, so its closing has to be
// started from somewhere other than a button made in this builder.
pf::GameObject* BuildGoals(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "LevelGoalsPopup", {860, 520});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<LevelGoalsPopup>();
  PopupLook::AddText(root, "Title", Tr("Goals"), {0, 170}, {700, 100}, 64, Palette::Title,
                     pf::TextAnchor::MiddleCenter, true);
  popup->goalGroup = Area(root, "GoalGroup", {0, -40}, {760, 220});
  return root;
}

pf::GameObject* BuildHelp(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "HelpInfoPopup", {900, 1300});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<HelpInfoPopup>();
  PopupLook::AddText(root, "Title", Tr("Help"), {0, 560}, {700, 100}, 64, Palette::Title,
                     pf::TextAnchor::MiddleCenter, true);
  popup->statHolder = Area(root, "StatHolder", {0, 420}, {760, 200});
  popup->tileSystem = Tiles();
  popup->tileDisplayPanel = TileRow(root, {0, 270}, {760, 120});
  // The view's height comes out of PreviewView, while its neighbours stand at fixed places. The
  // tile row ends at 270 - 60 = 210 and the skill panel begins at -400 + 140 = -260, so around its
  // centre at -30 the view has 240 above and 230 below.
  popup->previewPanel = PreviewView(root, {0, -30}, 600);
  popup->skillDescriptionPanel = SkillDescriptionPanel::Build(root, {0, -400}, {780, 280});
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  OnClick(close, popup, [](HelpInfoPopup& p) { p.Close(); });
  return root;
}

pf::GameObject* BuildTileDescription(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "TileDescriptionPopup", {820, 880});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<TileDescriptionPopup>();
  popup->tileSystem = Tiles();
  popup->tileNameText = PopupLook::AddText(root, "TileNameText", "", {0, 330}, {680, 100}, 60, Palette::Title,
                                           pf::TextAnchor::MiddleCenter, true);
  // The back is made before the picture and is larger, 320 against 260 around the same centre,
  // which leaves a frame of 30 on each side. The picture has no sprite until the popup is given a
  // tile.
  pf::GameObject* back = Area(root, "TileBack", {0, 90}, {320, 320});
  PopupLook::AddSlicedArt(back, PopupLook::kPanelArt, {0.8f, 0.86f, 1, 1});
  popup->tileImage = Image(root, "TileImage", {0, 90}, {260, 260}, nullptr);
  popup->tileDescriptionText = PopupLook::AddText(root, "TileDescriptionText", "", {0, -200}, {700, 220}, 44,
                                                  Palette::Body, pf::TextAnchor::MiddleCenter);
  pf::Button* prev = PopupLook::AddButton(root, "PrevButton", "<", {-300, 90}, {110, 130}, PopupLook::kNeutralArt);
  OnClick(prev, popup, [](TileDescriptionPopup& p) { p.PrevButtonOnClicked(); });
  popup->prevButtonObj = prev->gameObject();
  pf::Button* next = PopupLook::AddButton(root, "NextButton", ">", {300, 90}, {110, 130}, PopupLook::kNeutralArt);
  OnClick(next, popup, [](TileDescriptionPopup& p) { p.NextButtonOnClicked(); });
  popup->nextButtonObj = next->gameObject();
  // Both arrows start hidden, and the popup holds their objects to turn them on. A popup opened
  // for a single tile therefore shows no arrows unless something activates them.
  prev->gameObject()->SetActive(false);
  next->gameObject()->SetActive(false);
  pf::Button* ok = PopupLook::AddButton(root, "OkButton", Tr("OK"), {0, -370}, {340, 120}, PopupLook::kAcceptArt);
  OnClick(ok, popup, [](TileDescriptionPopup& p) { p.Close(); });
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  OnClick(close, popup, [](TileDescriptionPopup& p) { p.Close(); });
  return root;
}

pf::GameObject* BuildPreview(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "PreviewPopup", {900, 1000});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<PreviewPopup>();
  popup->tileSystem = Tiles();
  popup->previewTitleText = PopupLook::AddText(root, "PreviewTitleText", "", {0, 400}, {700, 110}, 68,
                                               Palette::Title, pf::TextAnchor::MiddleCenter, true);
  popup->tileDisplayPanel = TileRow(root, {0, 270}, {760, 120});
  // At 700 this board is wider than the one in the help popup, and so taller as well. It has 330
  // free above its centre, up to the tile row's lower edge at 210, and 380 below, down to the
  // root's edge at -500.
  popup->previewPanel = PreviewView(root, {0, -120}, 700);
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  OnClick(close, popup, [](PreviewPopup& p) { p.Close(); });
  return root;
}

// The parts every end popup has: title, score, the rewards' holder, close and replay.
template <class P>
P* EndRoot(pf::GameObject* root, const std::string& title, pf::Color titleColor, float scoreY) {
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<P>();
  PopupLook::AddText(root, "Title", title, {0, 500}, {760, 120}, 80, titleColor, pf::TextAnchor::MiddleCenter, true);
  // The height of the score line is left to the caller because the space above it differs. In the
  // win popup the outer stars end at 290 - 95 = 195 and a score line around 110 begins at 155; in
  // the lose popup the cross ends at 285 and the line around 210 begins at 255.
  popup->scoreText = PopupLook::AddText(root, "ScoreText", "", {0, scoreY}, {700, 90}, 60, Palette::Title,
                                        pf::TextAnchor::MiddleCenter, true);
  popup->rewardItemsHolder = Area(root, "RewardItemsHolder", {0, -170}, {760, 220});
  // The names HomeButton and ReplayButton are looked up again by BuildEndChallenge and
  // BuildWinEvent, which hide the replay button and centre the other. Those lookups skip a missing
  // child silently, so after a renaming here the buttons would simply stay as they are.
  pf::Button* home = PopupLook::AddButton(root, "HomeButton", Tr("OK"), {-200, -455}, {340, 130}, PopupLook::kNeutralArt);
  OnClick(home, popup, [](P& p) { p.OnCloseButtonPressed(); });
  pf::Button* replay = PopupLook::AddButton(root, "ReplayButton", Tr("Retry"), {200, -455}, {340, 130},
                                            PopupLook::kAcceptArt);
  OnClick(replay, popup, [](P& p) { p.OnReplayButtonPressed(); });
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  // The corner button runs the same method as the home button and not a plain Close, so both ways
  // out take the same path. LosePopup overrides that method, and its override then serves both
  // buttons.
  OnClick(close, popup, [](P& p) { p.OnCloseButtonPressed(); });
  return popup;
}

pf::GameObject* BuildWin(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "WinPopup", {900, 1200});
  auto* popup = EndRoot<WinPopup>(root, Tr("LevelComplete"), {0.85f, 0.45f, 0.08f, 1}, 110);
  popup->enabledStarSprite = ScreenArt::Sprite(ScreenArt::Picture::StarOn);
  popup->difficultModeStarSprite = ScreenArt::Sprite(ScreenArt::Picture::StarOn);
  popup->disabledStarSprite = ScreenArt::Sprite(ScreenArt::Picture::StarOff);
  popup->starImages = Stars(root, 290, 190);
  popup->firstPassIconSprite = ScreenArt::Sprite(ScreenArt::Picture::StarOn);
  popup->hardModeIconSprite = Art::Sprite("Blocker/Skull");
  // The sparkles: one burst behind each star earned, and a shower over the popup.
  pf::GameObject* particles = Area(root, "ParticleEffects", {0, 0}, {10, 10});
  // The loop reads the position of each star, so the stars must be built before it. The holder
  // sits at the root's centre, which lets a star's offset within the root serve unchanged within
  // the holder; moving the holder would shift all the sparkles away from their stars.
  for (int i = 0; i < 3; ++i) {
    pf::UIImage* star = popup->starImages[static_cast<size_t>(i)].Get();
    const pf::Vec2 at = star->GetComponent<pf::RectTransform>()->anchoredPosition();
    pf::GameObject* sparkles = Area(particles, "Star" + std::to_string(i + 1) + "Particles", at, {10, 10});
    auto* emitter = sparkles->AddComponent<pf::ParticleEmitter>();
    // At 18 particles a second, each living 0.5 to 0.9 seconds, about 13 are alive at a time per
    // star. Raising the rate or the lifetime raises that number in proportion.
    emitter->rateOverTime = 18;
    emitter->startLifetime = {0.5f, 0.9f};
    emitter->startSpeed = {80, 200};
    emitter->startSize = {12, 26};
    emitter->radius = 60;
    emitter->startColor = {1, 0.9f, 0.4f, 1};
    // Each particle goes from opaque yellow to fully transparent white over its life, so it fades
    // out and does not vanish at once.
    emitter->useColorOverLifetime = true;
    emitter->endColor = {1, 1, 1, 0};
    emitter->shape = pf::ParticleEmitter::Shape::Circle;
    popup->starParticles[static_cast<size_t>(i)] = sparkles;
  }
  // An inactive holder hides all its children whatever their own state. The popup can thus choose
  // which stars sparkle beforehand and then start them together with this one switch.
  particles->SetActive(false);
  popup->particleEffectsHolderObj = particles;
  // The banner over the rewards before they count.
  pf::GameObject* banner = Area(root, "FirstPassEffect", {0, -170}, {800, 200});
  PopupLook::AddSlicedArt(banner, PopupLook::kPanelArt, {1, 0.85f, 0.35f, 1});
  auto* effect = banner->AddComponent<FirstPassEffect>();
  effect->effectIconImage = Image(banner, "Icon", {-300, 0}, {140, 140}, nullptr);
  effect->effectText = PopupLook::AddText(banner, "Text", "", {70, 0}, {600, 150}, 60, {0.75f, 0.2f, 0.1f, 1},
                                          pf::TextAnchor::MiddleCenter, true);
  auto* animator = banner->AddComponent<pf::Animator>();
  // The animator's callbacks live on after this builder has returned, so they hold a reference
  // that is looked up at each call, and they do nothing once the banner is gone.
  pf::Ref<pf::GameObject> bannerRef(banner);
  auto scale = [bannerRef](float s) {
    if (pf::GameObject* o = bannerRef.Get()) o->transform().SetLocalScale({s, s, 1});
  };
  // With t running from 0 to 1, the banner opens from 0.3 of its size: 0.685 at the halfway point
  // and full size at about t = 0.91, where the min holds it so that it does not overshoot.
  animator->AddState("PopupOpen", 0.3f).onUpdate = [scale](float t) { scale(0.3f + 0.7f * std::min(1.f, t * 1.1f)); };
  // Entering the looping state sets the scale to exactly 1, so the banner's resting size does not
  // depend on the last step of the opening.
  animator->AddState("Idle", 1, true).onEnter = [scale] { scale(1); };
  // Shrinks to 0.55 at the halfway point and 0.1 at the end, not to zero. No transition leads into
  // this state or out of it, so closing has to be started by code, and the small banner remains
  // until its object is deactivated.
  animator->AddState("Close", 0.3f).onUpdate = [scale](float t) { scale(1 - 0.9f * t); };
  animator->AddTransition("PopupOpen", "Idle").AtExitTime(1);
  effect->animator = animator;
  popup->firstPassEffect = effect;
  banner->SetActive(false);
  return root;
}

pf::GameObject* BuildLose(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "LosePopup", {900, 1200});
  auto* popup = EndRoot<LosePopup>(root, Tr("LevelFailed"), {0.75f, 0.25f, 0.2f, 1}, 210);
  Image(root, "Cross", {0, 360}, {150, 150}, ScreenArt::Sprite(ScreenArt::Picture::Cross));
  popup->goalGroup = Area(root, "GoalGroup", {0, 70}, {760, 150});
  // Ways to do better next time.
  auto* suggestions = root->AddComponent<SuggestionManager>();
  PopupLook::AddText(root, "SuggestionTitle", Tr("Suggestion"), {0, -60}, {760, 60}, 40, Palette::Body,
                     pf::TextAnchor::MiddleCenter, true);
  struct Way {
    const char* name;
    const char* label;
    void (SuggestionManager::*press)();
  };
  // Each entry gives the object's name, the key of its label and the method to run. The loop below
  // counts to three and spaces the buttons for three, so a further entry needs a new count, new
  // positions and narrower buttons.
  const Way ways[] = {{"GachaButton", "Gacha", &SuggestionManager::ShowGachaPopup},
                      {"CharacterButton", "Character", &SuggestionManager::ShowCharacterPopup},
                      {"ShopButton", "Shop", &SuggestionManager::ShowIapPopup}};
  for (int i = 0; i < 3; ++i) {
    const Way& way = ways[i];
    pf::Text* label = nullptr;
    // The index gives the centres -270, 0 and 270. At a width of 255 that leaves 15 between
    // neighbours, and the row reaches from -397.5 to 397.5 within a popup 900 wide.
    pf::Button* button = PopupLook::AddButton(root, way.name, Tr(way.label), {-270.f + 270.f * static_cast<float>(i), -180},
                                              {255, 120}, PopupLook::kNeutralArt, pf::Color::White(), &label);
    if (label) label->fontSize = std::min(label->fontSize, 40.f);
    // The method pointer is copied so that the lambda can hold it by value. The table and the
    // reference into it are local to this builder, while the button may be pressed long after it
    // has returned.
    auto press = way.press;
    OnClick(button, suggestions, [press](SuggestionManager& m) { (m.*press)(); });
  }
  // The level's top list comes later: its button is there but hidden.
  pf::Button* passInfo = PopupLook::AddButton(root, "PassLevelInfoButton", Tr("Ranking"), {0, -310}, {300, 100},
                                              PopupLook::kNeutralArt);
  OnClick(passInfo, suggestions, [](SuggestionManager& m) { m.ShowPassLevelInfoPopup(); });
  passInfo->gameObject()->SetActive(false);
  return root;
}

pf::GameObject* BuildOutOfBubbles(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "OutOfBubblesPopup", {880, 900});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<OutOfBubblesPopup>();
  PopupLook::AddText(root, "Title", Tr("OutOfBubbles"), {0, 350}, {760, 110}, 72, Palette::Title,
                     pf::TextAnchor::MiddleCenter, true);
  Image(root, "BubbleIcon", {-80, 170}, {150, 150}, Art::BubbleSprite(2));
  popup->numBubblesText = PopupLook::AddText(root, "NumBubblesText", "", {90, 170}, {220, 110}, 72, Palette::Title,
                                             pf::TextAnchor::MiddleLeft, true);
  popup->questionText = PopupLook::AddText(root, "QuestionText", "", {0, -10}, {760, 150}, 44, Palette::Body,
                                           pf::TextAnchor::MiddleCenter);
  // Built with an empty label, because the price icon and the price text placed on the button take
  // the label's place.
  pf::Button* buy = PopupLook::AddButton(root, "ContinueButton", "", {0, -200}, {380, 140}, PopupLook::kAcceptArt);
  popup->continueButtonObj = buy->gameObject();
  popup->priceIconImage = Image(buy->gameObject(), "PriceIcon", {-90, 0}, {80, 80}, nullptr);
  popup->priceText = PopupLook::AddText(buy->gameObject(), "PriceText", "", {40, 0}, {200, 100}, 60, Palette::Label,
                                        pf::TextAnchor::MiddleCenter, true);
  OnClick(buy, popup, [](OutOfBubblesPopup& p) { p.OnBuyButtonPressed(); });
  pf::Text* freeLabel = nullptr;
  // Stands on exactly the same spot and at the same size as the buy button, and both are active
  // when the builder returns. The popup has to show one and hide the other through
  // continueButtonObj and freeContinueButtonObj; with both active, this one, made later, would
  // cover the price.
  pf::Button* freeButton = PopupLook::AddButton(root, "FreeContinueButton", "", {0, -200}, {380, 140},
                                                PopupLook::kAcceptArt, pf::Color::White(), &freeLabel);
  popup->freeContinueButtonObj = freeButton->gameObject();
  popup->freeContinueLevelText = freeLabel;
  OnClick(freeButton, popup, [](OutOfBubblesPopup& p) { p.OnFreeBuyButtonPressed(); });
  pf::Button* quit = PopupLook::AddButton(root, "QuitButton", Tr("GiveUp"), {0, -360}, {360, 110},
                                          PopupLook::kDeclineArt, Palette::Decline);
  OnClick(quit, popup, [](OutOfBubblesPopup& p) { p.OnQuitButtonPressed(); });
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  // Dismissing the offer counts as giving up. The corner button therefore calls the quit method
  // and not Close, so the offer is not left without an answer.
  OnClick(close, popup, [](OutOfBubblesPopup& p) { p.OnQuitButtonPressed(); });
  return root;
}

pf::GameObject* BuildLoseReward(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "LoseRewardPopup", {860, 820});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<LoseRewardPopup>();
  popup->levelSystem = Levels() ? Levels() : LevelSystem::Load();
  popup->descriptionText = PopupLook::AddText(root, "DescriptionText", "", {0, 260}, {760, 170}, 46, Palette::Body,
                                              pf::TextAnchor::MiddleCenter);
  popup->rewardsHolder = Area(root, "RewardsHolder", {0, 30}, {760, 220});
  // Accept here means accepting the loss: it is the give-up button and wears the decline look,
  // while Cancel keeps the player in the level and wears the accept look. The corner button below
  // goes with Cancel, so closing the popup by it does not give the level up.
  pf::Button* accept = PopupLook::AddButton(root, "AcceptButton", Tr("GiveUp"), {-190, -280}, {330, 130},
                                            PopupLook::kDeclineArt, Palette::Decline);
  OnClick(accept, popup, [](LoseRewardPopup& p) { p.OnAcceptButtonPressed(); });
  pf::Button* cancel = PopupLook::AddButton(root, "CancelButton", Tr("Continue"), {190, -280}, {330, 130},
                                            PopupLook::kAcceptArt);
  OnClick(cancel, popup, [](LoseRewardPopup& p) { p.OnCancelButtonPressed(); });
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  OnClick(close, popup, [](LoseRewardPopup& p) { p.OnCancelButtonPressed(); });
  return root;
}

pf::GameObject* BuildEndChallenge(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "EndChallengePopup", {900, 1200});
  auto* popup = EndRoot<EndChallengePopup>(root, Tr("ChallengeOver"), {0.85f, 0.45f, 0.08f, 1}, 190);
  PopupLook::AddText(root, "LevelsLabel", Tr("ChallengeLevelsWon"), {0, 320}, {760, 80}, 46, Palette::Body,
                     pf::TextAnchor::MiddleCenter);
  if (pf::Text* number = popup->scoreText.Get()) number->fontSize = 72;
  // The glow is made before the badge, so the badge is drawn over it. Around the same centre it is
  // 420 by 130 against 380 by 100, which leaves a rim of 20 at the sides and 15 above and below.
  // The two are separate objects, so both must be switched on for a new high score.
  pf::GameObject* shine = Area(root, "HighScoreShine", {0, -5}, {420, 130});
  auto* glow = shine->AddComponent<pf::UIImage>();
  glow->SetSprite(ScreenArt::Sprite(ScreenArt::Picture::Glow));
  glow->raycastTarget = false;
  pf::GameObject* badge = Area(root, "HighScore", {0, -5}, {380, 100});
  PopupLook::AddSlicedArt(badge, PopupLook::kPanelArt, {1, 0.8f, 0.3f, 1});
  PopupLook::AddText(badge, "Text", Tr("NewHighScore"), {0, 0}, {360, 90}, 48, {0.8f, 0.25f, 0.1f, 1},
                     pf::TextAnchor::MiddleCenter, true);
  popup->highScoreObj = badge;
  popup->highScoreShineObj = shine;
  badge->SetActive(false);
  shine->SetActive(false);
  // A run ends here: no replay.
  if (auto* replay = root->transform().Find("ReplayButton")) replay->gameObject()->SetActive(false);
  // EndRoot puts this button at x = -200 to leave room for the replay button. With that one hidden
  // it moves to the middle of the row at the same height.
  if (auto* home = root->transform().Find("HomeButton"))
    home->gameObject()->GetComponent<pf::RectTransform>()->SetAnchoredPosition({0, -455});
  return root;
}

pf::GameObject* BuildWinEvent(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "WinEventPopup", {900, 1200});
  auto* popup = EndRoot<WinEventPopup>(root, Tr("LevelComplete"), {0.85f, 0.45f, 0.08f, 1}, 110);
  popup->levelChainText = PopupLook::AddText(root, "LevelChain", "", {0, 300}, {760, 100}, 64, Palette::Title,
                                             pf::TextAnchor::MiddleCenter);
  // Next takes a row of its own above the home button: it ends at -310 - 65 = -375, and the home
  // button, 130 high around -455, begins at -390. Replay is hidden below, so these two are the
  // ways on.
  pf::Button* next = PopupLook::AddButton(root, "ContinueEventLevelButton", Tr("Next"), {0, -310}, {440, 130},
                                          PopupLook::kAcceptArt);
  popup->continueEventLevelButtonObj = next->gameObject();
  OnClick(next, popup, [](WinEventPopup& p) { p.ContinueEventLevelButtonOnClick(); });
  if (auto* replay = root->transform().Find("ReplayButton")) replay->gameObject()->SetActive(false);
  if (auto* home = root->transform().Find("HomeButton"))
    home->gameObject()->GetComponent<pf::RectTransform>()->SetAnchoredPosition({0, -455});
  return root;
}

pf::GameObject* BuildLoseEvent(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "LoseEventPopup", {900, 1200});
  // Unlike the event's win popup, this one keeps both of EndRoot's buttons where they are, so
  // replay stays on offer. The texts are stacked closely: the chain ends at 190, the score fills
  // 165 to 75, and the reset notice fills 65 to -45, just above the rewards' holder at -60.
  auto* popup = EndRoot<LoseEventPopup>(root, Tr("LevelFailed"), {0.75f, 0.25f, 0.2f, 1}, 120);
  Image(root, "Cross", {0, 380}, {150, 150}, ScreenArt::Sprite(ScreenArt::Picture::Cross));
  popup->levelChainText = PopupLook::AddText(root, "LevelChain", "", {0, 240}, {760, 100}, 64, Palette::Title,
                                             pf::TextAnchor::MiddleCenter);
  PopupLook::AddText(root, "ResetText", Tr("EventLevelChainResetShortAlert"), {0, 10}, {760, 110}, 42, Palette::Body,
                     pf::TextAnchor::MiddleCenter);
  return root;
}

// The two continue offers of a run: the status line, the price button, give up.
template <class P>
pf::GameObject* BuildRunContinue(pf::GameObject* parent, const std::string& name, bool chain) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, name, {880, 900});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<P>();
  PopupLook::AddText(root, "Title", Tr("OutOfBubbles"), {0, 350}, {760, 110}, 72, Palette::Title,
                     pf::TextAnchor::MiddleCenter, true);
  // The test is made at compile time, so the line is dropped for the other popup class, which then
  // needs no levelChainText field to compile.
  if constexpr (std::is_same_v<P, EventLevelContinuePopup>)
    popup->levelChainText = PopupLook::AddText(root, "LevelChain", "", {0, 230}, {760, 90}, 60, Palette::Title,
                                               pf::TextAnchor::MiddleCenter);
  // The chain line ends at 230 - 45 = 185. A status text 190 high around 120 would begin at 215
  // and run into it, so with a chain it is centred at 60 and begins at 155. The flag is separate
  // from P, so a caller must pass true exactly when P is the class that gets the chain line.
  popup->passLevelText = PopupLook::AddText(root, "PassLevelText", "", {0, chain ? 60.f : 120.f}, {760, 190}, 46,
                                            Palette::Body, pf::TextAnchor::MiddleCenter);
  pf::Button* buy = PopupLook::AddButton(root, "BuyButton", "", {0, -170}, {440, 140}, PopupLook::kAcceptArt);
  popup->priceIconImage = Image(buy->gameObject(), "PriceIcon", {-90, 0}, {80, 80}, nullptr);
  popup->priceText = PopupLook::AddText(buy->gameObject(), "PriceText", "", {40, 0}, {200, 100}, 60, Palette::Label,
                                        pf::TextAnchor::MiddleCenter, true);
  OnClick(buy, popup, [](P& p) { p.OnBuyButtonPressed(); });
  pf::Button* quit = PopupLook::AddButton(root, "QuitButton", Tr("GiveUp"), {0, -340}, {360, 110},
                                          PopupLook::kDeclineArt, Palette::Decline);
  OnClick(quit, popup, [](P& p) { p.OnQuitButtonPressed(); });
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  OnClick(close, popup, [](P& p) { p.OnQuitButtonPressed(); });
  return root;
}

pf::GameObject* BuildChallengeContinue(pf::GameObject* parent) {
  return BuildRunContinue<ChallengeContinuePopup>(parent, "ChallengeContinuePopup", false);
}
pf::GameObject* BuildEventContinue(pf::GameObject* parent) {
  return BuildRunContinue<EventLevelContinuePopup>(parent, "EventLevelContinuePopup", true);
}

pf::GameObject* BuildPause(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "PausePopup", {820, 900});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<PausePopup>();
  PopupLook::AddText(root, "Title", Tr("Pause"), {0, 340}, {700, 110}, 72, Palette::Title,
                     pf::TextAnchor::MiddleCenter, true);
  pf::Button* music = PopupLook::AddButton(root, "MusicButton", Tr("Music"), {-170, 170}, {300, 120}, PopupLook::kNeutralArt);
  // The popup gets the image on the button object itself, so that it can change the look of the
  // whole button when the setting changes. The sound button below is wired the same way.
  popup->musicButtonImage = music->GetComponent<pf::UIImage>();
  OnClick(music, popup, [](PausePopup& p) { p.OnMusicButtonPressed(); });
  pf::Button* sound = PopupLook::AddButton(root, "SoundButton", Tr("Sound"), {170, 170}, {300, 120}, PopupLook::kNeutralArt);
  popup->soundButtonImage = sound->GetComponent<pf::UIImage>();
  OnClick(sound, popup, [](PausePopup& p) { p.OnSoundButtonPressed(); });
  pf::Button* resume = PopupLook::AddButton(root, "ContinueButton", Tr("Continue"), {0, 10}, {460, 130}, PopupLook::kAcceptArt);
  OnClick(resume, popup, [](PausePopup& p) { p.OnContinueButtonPressed(); });
  pf::Button* restart = PopupLook::AddButton(root, "RestartButton", Tr("Restart"), {0, -150}, {460, 130}, PopupLook::kNeutralArt);
  OnClick(restart, popup, [](PausePopup& p) { p.OnRestartButtonPressed(); });
  pf::Button* quit = PopupLook::AddButton(root, "QuitButton", Tr("Quit"), {0, -310}, {460, 130}, PopupLook::kDeclineArt,
                                          Palette::Decline);
  OnClick(quit, popup, [](PausePopup& p) { p.OnQuitButtonPressed(); });
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  // Leaving by the corner button does the same as Continue, so the game goes on through the
  // popup's own method and not through a bare Close.
  OnClick(close, popup, [](PausePopup& p) { p.OnContinueButtonPressed(); });
  return root;
}

}  // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// may be kept. It is written by hand next to RegisterTemplates and holds the same keys; a new
// popup has to be added in both places.
const std::vector<std::string>& TemplateKeys() {
  static const std::vector<std::string> keys = {
      StartGamePopup::kKey,         LevelGoalsPopup::kKey,         HelpInfoPopup::kKey,
      WinPopup::kKey,               LosePopup::kKey,               OutOfBubblesPopup::kKey,
      PausePopup::kKey,             LoseRewardPopup::kKey,         EndChallengePopup::kKey,
      WinEventPopup::kKey,          LoseEventPopup::kKey,          ChallengeContinuePopup::kKey,
      EventLevelContinuePopup::kKey, StartEventGamePopup::kKey,    TileDescriptionPopup::kKey,
      PreviewPopup::kKey};
  return keys;
}

// Null is allowed and makes the builders fall back to LevelSystem::Load. The slot is filled before
// any builder is registered, so none can run from here with an older system. Calling this again
// replaces the system for popups built afterwards, in the context that is current at the call.
void RegisterTemplates(std::shared_ptr<LevelSystem> levelSystem) {
  Levels() = std::move(levelSystem);
  pf::Resources::RegisterTemplate(StartGamePopup::kKey, BuildStart);
  pf::Resources::RegisterTemplate(LevelGoalsPopup::kKey, BuildGoals);
  pf::Resources::RegisterTemplate(HelpInfoPopup::kKey, BuildHelp);
  pf::Resources::RegisterTemplate(WinPopup::kKey, BuildWin);
  pf::Resources::RegisterTemplate(LosePopup::kKey, BuildLose);
  pf::Resources::RegisterTemplate(OutOfBubblesPopup::kKey, BuildOutOfBubbles);
  pf::Resources::RegisterTemplate(PausePopup::kKey, BuildPause);
  pf::Resources::RegisterTemplate(LoseRewardPopup::kKey, BuildLoseReward);
  pf::Resources::RegisterTemplate(EndChallengePopup::kKey, BuildEndChallenge);
  pf::Resources::RegisterTemplate(WinEventPopup::kKey, BuildWinEvent);
  pf::Resources::RegisterTemplate(LoseEventPopup::kKey, BuildLoseEvent);
  pf::Resources::RegisterTemplate(ChallengeContinuePopup::kKey, BuildChallengeContinue);
  pf::Resources::RegisterTemplate(EventLevelContinuePopup::kKey, BuildEventContinue);
  pf::Resources::RegisterTemplate(StartEventGamePopup::kKey, BuildStartEvent);
  pf::Resources::RegisterTemplate(TileDescriptionPopup::kKey, BuildTileDescription);
  pf::Resources::RegisterTemplate(PreviewPopup::kKey, BuildPreview);
}

}  // namespace PellmoraKit::GamePopups
