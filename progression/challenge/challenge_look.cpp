// The challenge popup's template, drawn by our own art code: the best run, a vertical milestone
// bar at the left, a grid of numbered level buttons and the start button.
#include <string>

#include "economy/ui/economy_look.h"
#include "economy/ui/rewarded_progress_bar.h"
#include "foundation/sound.h"
#include "game/screen/game_screen.h"
#include "platform/core/resources.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "progression/challenge/challenge_level_popup.h"
#include "ui/art/art.h"
#include "ui/art/canvas.h"
#include "ui/popups/popup_look.h"
#include "ui/screens/transition_manager.h"

namespace PellmoraKit {

namespace {

using PopupLook::Palette;
using PopupLook::Place;
using PopupLook::Tr;

// A level cell, its face and the grid are all sized from this side: the cell is 100 + 10 wide and
// 100 + 30 high, and the grid repeats the same two sums, so change them together.
constexpr float kButtonSide = 100;
constexpr float kStarSide = 34;
// The milestone bar and the level grid share this height and the same centre, y = -40, so their
// ends line up. It holds exactly six rows of buttons: 6 * 130 high plus 5 gaps of 20 is 880.
constexpr float kBarLength = 880;

// Runs make on the first call and keeps the result in the caller's static slot, so each picture is
// drawn once and shared by every button that uses it. A null result is not remembered: the next
// call would run make again. The makers are plain function pointers, so the lambdas passed in
// can't capture anything.
pf::SpritePtr Cached(pf::SpritePtr& slot, pf::SpritePtr (*make)()) {
  if (!slot) slot = make();
  return slot;
}

// Paints a rim hexagon and then a smaller lit one over it. The sizes 0.98 and 0.82 leave a ring of
// about 0.16, and moving the face up by 0.03 makes that ring thicker at the bottom than at the
// top, which gives the button some depth.
pf::SpritePtr Disc(pf::Color rim, pf::Color face, const std::string& name) {
  art::Canvas c(128, 128, 64);
  c.Fill(art::sdf::RegularPolygon({0, 0}, 0.98f, 6), rim);
  c.Fill(art::sdf::RegularPolygon({0, 0.03f}, 0.82f, 6), art::Lit(face, 0.3f));
  return pf::Sprite::FromImage(c.ToImage(), 128, name);
}

pf::SpritePtr CurrentSprite() {
  static pf::SpritePtr s;
  return Cached(s, [] { return Disc({0.62f, 0.2f, 0.32f, 1}, {1.0f, 0.52f, 0.64f, 1}, "Challenge/Current"); });
}
pf::SpritePtr PlayedSprite() {
  static pf::SpritePtr s;
  return Cached(s, [] { return Disc({0.12f, 0.3f, 0.6f, 1}, {0.36f, 0.66f, 0.98f, 1}, "Challenge/Played"); });
}
pf::SpritePtr LockedSprite() {
  static pf::SpritePtr s;
  return Cached(s, [] {
    art::Canvas c(128, 128, 64);
    c.Fill(art::sdf::RegularPolygon({0, 0}, 0.98f, 6), pf::Color{0.36f, 0.36f, 0.4f, 1});
    c.Fill(art::sdf::RegularPolygon({0, 0.03f}, 0.82f, 6), art::Lit({0.66f, 0.66f, 0.7f, 1}, 0.3f));
    // The ring and the box below it use one flat colour, so where they overlap they merge into a
    // single padlock. They must come after the two hexagons, which would otherwise cover them.
    c.Fill(art::sdf::Outline(art::sdf::Ellipse({0, 0.16f}, {0.22f, 0.26f}), 0.07f), pf::Color{0.3f, 0.3f, 0.34f, 1});
    c.Fill(art::sdf::Box({0, -0.16f}, {0.32f, 0.24f}, 0.06f), pf::Color{0.3f, 0.3f, 0.34f, 1});
    return pf::Sprite::FromImage(c.ToImage(), 128, "Challenge/Locked");
  });
}
// The darker star is drawn first and the smaller lit one over it, which leaves the dark edge
// visible. Both keep nearly the same ratio of inner to outer radius (0.44 / 0.96 and 0.36 / 0.8),
// so the edge follows the points evenly.
pf::SpritePtr StarOf(pf::Color color, const std::string& name) {
  art::Canvas c(96, 96, 48);
  c.Fill(art::sdf::Star({0, 0.02f}, 0.96f, 0.44f, 5), art::Shade(color, 0.55f));
  c.Fill(art::sdf::Star({0, 0.02f}, 0.8f, 0.36f, 5), art::Lit(color, 0.3f));
  return pf::Sprite::FromImage(c.ToImage(), 96, name);
}
pf::SpritePtr GreyStar() {
  static pf::SpritePtr s;
  return Cached(s, [] { return StarOf({0.8f, 0.8f, 0.8f, 1}, "Challenge/EmptyStar"); });
}
pf::SpritePtr YellowStar() {
  static pf::SpritePtr s;
  return Cached(s, [] { return StarOf({1.0f, 0.82f, 0.2f, 1}, "Challenge/Star"); });
}

pf::UIImage* AddImage(pf::GameObject* parent, const std::string& name, pf::SpritePtr sprite, pf::Vec2 at, pf::Vec2 size) {
  auto* image = Place(parent, name, at, size)->AddComponent<pf::UIImage>();
  image->SetSprite(std::move(sprite));
  // Pictures added here never take a press, so a press on them is left to the parent cell, whose
  // own nearly transparent image is there to receive it.
  image->raycastTarget = false;
  return image;
}

pf::Text* AddLabel(pf::GameObject* parent, const std::string& name, const std::string& text, pf::Vec2 at, pf::Vec2 size,
                   float fontSize, pf::Color color) {
  return PopupLook::AddText(parent, name, text, at, size, fontSize, color, pf::TextAnchor::MiddleCenter, true);
}

// A numbered button: the hexagon, its number in two colours and three stars above it.
pf::GameObject* BuildLevelButton(pf::GameObject* holder) {
  // The position is only a start value, because the grid in the popup lays the cells out. The size
  // equals the grid's cellSize, 110 by 130, and the children below are placed by offsets from the
  // cell's centre.
  pf::GameObject* object = Place(holder, "ChallengeLevelButton", {0, 0}, {kButtonSide + 10, kButtonSide + 30});
  auto* press = object->AddComponent<pf::UIImage>();
  press->color = pf::Color{1, 1, 1, 0.01f};  // a press anywhere on the cell counts
  auto* button = object->AddComponent<ChallengeLevelButton>();
  button->currentButtonSprite = CurrentSprite();
  button->playedButtonSprite = PlayedSprite();
  button->lockedButtonSprite = LockedSprite();
  button->yellowStarSprite = YellowStar();
  // The face starts as the locked picture, with empty numbers and grey stars, so a button that has
  // not been given a level yet looks locked.
  button->buttonImage = AddImage(object, "Face", LockedSprite(), {0, -12}, {kButtonSide, kButtonSide});
  // Both numbers sit at the same spot and differ in font size, 40 and 44, so text in both at once
  // would overprint.
  button->numLevelTextBlue = AddLabel(object, "NumberBlue", "", {0, -10}, {kButtonSide, 60}, 40, pf::Color::White());
  button->numLevelTextPink = AddLabel(object, "NumberPink", "", {0, -10}, {kButtonSide, 60}, 44, pf::Color::White());
  // Pointers to the three separate star fields let one loop fill them in order, left to right.
  pf::Ref<pf::UIImage>* stars[] = {&button->star1, &button->star2, &button->star3};
  for (int k = 0; k < 3; ++k) {
    // For k = 0, 1, 2 the stars stand at x = -32, 0, 32 and y = 54, 62, 54, a shallow arch. The
    // middle one reaches 62 + 17 = 79, which is 14 above the cell's top edge at 65 and still
    // within the grid's row gap of 20.
    const float x = static_cast<float>(k - 1) * 32.f, y = kButtonSide / 2 + (k == 1 ? 12.f : 4.f);
    *stars[k] = AddImage(object, "Star" + std::to_string(k + 1), GreyStar(), {x, y}, {kStarSide, kStarSide});
  }
  // The handler keeps a Ref instead of a raw pointer and asks it again at each press, so a press
  // that arrives when the component can no longer be reached does nothing.
  object->AddComponent<pf::Button>()->onClick.Add([ref = pf::Ref<ChallengeLevelButton>(button)] {
    if (ChallengeLevelButton* b = ref.Get()) b->OnButtonPressed();
  });
  return object;
}

// A milestone cell on the bar: the reward's icon and amount, the best score it opens at beside it.
pf::GameObject* BuildMilestoneCell(pf::GameObject* parent) {
  pf::GameObject* cell = Place(parent, "MilestoneCell", {0, 0}, {104, 104});
  auto* renderer = cell->AddComponent<SegmentRewardRenderer>();
  // The glow is added before the back and is wider, 124 against 100, so a ring of 12 shows around
  // the cell. The mask comes after the icon and the amount because it has to dim them.
  auto* glow = AddImage(cell, "Glow", Art::Sprite(PopupLook::kCircleArt), {0, 0}, {124, 124});
  glow->color = pf::Color{1, 0.9f, 0.35f, 0.85f};
  renderer->glowObj = glow->gameObject();
  AddImage(cell, "Back", Art::Sprite(PopupLook::kCircleArt), {0, 0}, {100, 100});
  // The icon has no sprite and the texts are empty here: this function only builds the cell's
  // parts and hands them to the renderer, which holds every piece that differs between milestones.
  renderer->rewardImg = EconomyLook::AddIcon(cell, "Icon", nullptr, {0, 8}, {62, 62});
  renderer->rewardText = AddLabel(cell, "Amount", "", {0, -30}, {110, 34}, 26, Palette::Title);
  renderer->thresholdPrefixStr = "";
  // Centred at -86 and 60 wide, the score spans -116 to -56, so it stays clear of the cell's left
  // edge at -52.
  renderer->thresholdText = AddLabel(cell, "Threshold", "", {-86, 0}, {60, 40}, 32, Palette::Title);
  auto* mask = AddImage(cell, "Mask", Art::Sprite(PopupLook::kCircleArt), {0, 0}, {100, 100});
  mask->color = pf::Color{0.2f, 0.2f, 0.25f, 0.55f};
  renderer->maskObj = mask->gameObject();
  auto* got = AddImage(cell, "Claimed", Art::Sprite(PopupLook::kCircleArt), {34, 34}, {40, 40});
  got->color = pf::Color{0.3f, 0.78f, 0.36f, 1};
  renderer->rewardGottenIndicatorObj = got->gameObject();
  // A new cell starts neither dimmed nor claimed. The glow is left on, so whatever fills the cell
  // has to set all three states.
  mask->gameObject()->SetActive(false);
  got->gameObject()->SetActive(false);
  // Only the cell's back takes the press.
  cell->AddComponent<pf::UIImage>()->color = pf::Color{1, 1, 1, 0.01f};
  // No click handler is attached here; the button is only handed to the renderer.
  renderer->rewardButton = cell->AddComponent<pf::Button>();
  return cell;
}

// Lays a fill image of the same size over the track and puts the bar component on the track
// itself. The fill starts at 0, so the bar is empty until a value is set, and the cells are made
// later through the stored BuildMilestoneCell.
Orvik::UI::RewardedProgressBar* BuildMilestoneBar(pf::GameObject* root) {
  pf::GameObject* track = Place(root, "MilestoneBar", {-330, -40}, {30, kBarLength});
  auto* back = track->AddComponent<pf::UIImage>();
  back->color = pf::Color{0.78f, 0.7f, 0.6f, 1};
  auto* fill = Place(track, "Fill", {0, 0}, {30, kBarLength})->AddComponent<pf::UIImage>();
  fill->color = pf::Color{1.0f, 0.62f, 0.2f, 1};
  fill->type = pf::ImageType::Filled;
  fill->fillMethod = pf::FillMethod::Vertical;
  fill->fillAmount = 0;
  fill->raycastTarget = false;
  auto* bar = track->AddComponent<Orvik::UI::RewardedProgressBar>();
  // One image serves as both mask and fill, so a change to either field's image shows on the same
  // picture.
  bar->mask = fill;
  bar->fill = fill;
  bar->minimum = 0;
  bar->maximum = ChallengeLevelPopup::kBarMaximum;
  // The best runs at which the milestones open, and what each pays.
  bar->segments = {5, 10, 15, 20, 30};
  // This list runs parallel to segments: a best run of 5 pays 200 coins, 10 pays 10 gems, 15 pays
  // 500 coins, 20 pays 20 gems and 30 pays 50 gems. Adding or removing a milestone means changing
  // both lists at the same position.
  bar->SetRewards({IapPack::IapReward(EntityType::Coin, -1, 200), IapPack::IapReward(EntityType::Gem, -1, 10),
                   IapPack::IapReward(EntityType::Coin, -1, 500), IapPack::IapReward(EntityType::Gem, -1, 20),
                   IapPack::IapReward(EntityType::Gem, -1, 50)});
  bar->rewardCellTemplate = BuildMilestoneCell;
  return bar;
}

// Builds the whole popup under one root and stores each part the popup works with in a field of
// its component. The component is therefore added before the parts, and the click handlers are
// bound to it at the end.
pf::GameObject* BuildChallengeLevelPopup(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "ChallengeLevelPopup", {980, 1560});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<ChallengeLevelPopup>();
  root->AddComponent<PlaySound>();
  root->AddComponent<ScreenTransition>(GameScreen::kSceneName);
  AddLabel(root, "Title", Tr("ChallengeLevelsTitle"), {0, 680}, {700, 100}, 64, Palette::Title);
  popup->highScoreText = AddLabel(root, "HighScore", "", {0, 570}, {820, 70}, 44, Palette::Body);
  popup->rewardedProgressBar = BuildMilestoneBar(root);

  pf::GameObject* holder = Place(root, "Levels", {110, -40}, {640, kBarLength});
  auto* grid = holder->AddComponent<pf::GridLayoutGroup>();
  grid->cellSize = {kButtonSide + 10, kButtonSide + 30};
  grid->spacing = {22, 20};
  grid->constraint = pf::GridLayoutGroup::Constraint::FixedColumnCount;
  // Five columns take 5 * 110 plus 4 gaps of 22, which is 638 and just fits the holder's width of
  // 640. A wider cell or gap needs a wider holder.
  grid->constraintCount = 5;
  grid->childAlignment = pf::TextAnchor::UpperCenter;
  popup->levelsHolderT = holder;
  // The holder stays empty here: the function is stored, not called, so the popup can make as many
  // level buttons as it needs.
  popup->challengeLevelButtonTemplate = BuildLevelButton;

  // AddButton hands the label back through this pointer, so the font size can only be set after
  // that call.
  pf::Text* startLabel = nullptr;
  pf::Button* start = PopupLook::AddButton(root, "StartChallengeButton", Tr("StartChallenge"), {0, -640}, {460, 130},
                                           PopupLook::kAcceptArt, pf::Color::White(), &startLabel);
  startLabel->fontSize = 46;
  popup->startChallengeButtonObj = start->gameObject();
  PopupLook::OnClick(start, popup, [](ChallengeLevelPopup& p) { p.ChallengeButtonOnClicked(); });
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  PopupLook::OnClick(close, popup, [](ChallengeLevelPopup& p) { p.Close(); });
  return root;
}

}  // namespace

// Only links the key to the builder, so it has to run before anything asks the resources for this
// popup by kKey.
void ChallengeLevelPopup::RegisterTemplate() { pf::Resources::RegisterTemplate(kKey, BuildChallengeLevelPopup); }

}  // namespace PellmoraKit
