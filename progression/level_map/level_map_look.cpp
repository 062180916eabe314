/*
 * Paints the level map's pictures in code and builds its popups, area rows, locks and roulette
 * buttons as object trees. The painters draw shapes back to front on a canvas and keep the
 * finished sprite in a static, so a repeated request returns the same one. The builders create the
 * objects, hand the parts that change to a component's fields and wire the buttons to that
 * component's methods. RegisterTemplates puts the popup builders under their resource keys, while
 * the area row builder reaches its popup as a template field.
 */
#include "progression/level_map/level_map_look.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "economy/ui/reward_views.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "progression/level_map/level_map_parts.h"
#include "progression/level_map/map_lock.h"
#include "progression/level_map/map_selection_popup.h"
#include "progression/level_map/roulette.h"
#include "progression/level_map/roulette_popup.h"
#include "ui/art/art.h"
#include "ui/art/canvas.h"
#include "ui/popups/popup_look.h"

namespace LevelMapLook {

using PopupLook::Palette;
using PopupLook::Place;
using PopupLook::Tr;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
const pf::Color kStarYellow{1.0f, 0.82f, 0.2f, 1};
const pf::Color kStarPurple{0.68f, 0.36f, 0.95f, 1};

// Images made here ignore presses unless hits is set, so that decoration does not catch a press
// meant for a button beneath it.
pf::UIImage* AddImage(pf::GameObject* parent, const std::string& name, pf::SpritePtr sprite, pf::Vec2 center,
                      pf::Vec2 size, bool hits = false) {
  auto* image = Place(parent, name, center, size)->AddComponent<pf::UIImage>();
  image->SetSprite(std::move(sprite));
  image->preserveAspect = true;
  image->raycastTarget = hits;
  return image;
}

// The star's face is painted white so that one shared sprite can serve both kinds: callers tint it
// yellow or purple through the image's color. The larger, darker star goes down first and shows as
// a rim around the smaller one.
pf::SpritePtr StarSprite() {
  static pf::SpritePtr star;
  if (star) return star;
  art::Canvas c(128, 128, 64);
  c.Fill(art::sdf::Star({0, 0.02f}, 0.95f, 0.42f, 5), pf::Color{0.55f, 0.4f, 0.1f, 1});
  c.Fill(art::sdf::Star({0, 0.02f}, 0.82f, 0.36f, 5), art::Lit(pf::Color::White(), 0.25f));
  return star = pf::Sprite::FromImage(c.ToImage(), 128, "MapLook/Star");
}

// A triangle with its tip at the bottom, made to sit above the wheel and point down at it. As with
// the star, the dark shape below is slightly larger and forms the outline.
pf::SpritePtr PointerSprite() {
  static pf::SpritePtr pointer;
  if (pointer) return pointer;
  art::Canvas c(96, 96, 48);
  c.Fill(art::sdf::Polygon({{-0.75f, 0.8f}, {0.75f, 0.8f}, {0, -0.85f}}), pf::Color{0.45f, 0.12f, 0.1f, 1});
  c.Fill(art::sdf::Polygon({{-0.58f, 0.68f}, {0.58f, 0.68f}, {0, -0.62f}}), art::Lit({0.95f, 0.25f, 0.22f, 1}));
  return pointer = pf::Sprite::FromImage(c.ToImage(), 96, "MapLook/Pointer");
}

pf::Color SegmentColor(int i, int n) {
  static const pf::Color colors[] = {{0.98f, 0.45f, 0.42f, 1}, {1.0f, 0.78f, 0.3f, 1}, {0.5f, 0.82f, 0.42f, 1},
                                     {0.36f, 0.7f, 0.98f, 1},  {0.72f, 0.5f, 0.95f, 1}, {1.0f, 0.6f, 0.8f, 1}};
  const int count = static_cast<int>(std::size(colors));
  // An odd count would put two equal colours side by side at the wrap.
  int pick = i % count;
  // This matters for counts one above a multiple of six. With n = 7, segment 6 would get colour 0
  // and touch segment 0, so it takes colour 2, which differs from both neighbours, 5 and 0. With n
  // = 8 the last segment has colour 1 and needs no change.
  if (n % count != 0 && i == n - 1 && pick == 0) pick = 2;
  return colors[pick];
}

pf::Text* AddLabel(pf::GameObject* parent, const std::string& name, const std::string& text, pf::Vec2 center,
                   pf::Vec2 size, float fontSize, pf::Color color, bool bold = true) {
  return PopupLook::AddText(parent, name, text, center, size, fontSize, color, pf::TextAnchor::MiddleCenter, bold);
}

}  // namespace

// Tries the key as it stands, then its name without a leading "Tiles/" in each folder in turn, so
// "Tiles/Red" is looked for as "Bubble/Red", then "Blocker/Red" and so on. The first folder that
// has the name wins, which makes their order matter when two share one. The result is null when no
// picture exists.
pf::SpritePtr TileSprite(const std::string& key) {
  if (Art::Has(key)) return Art::Sprite(key);
  const std::string name = key.rfind("Tiles/", 0) == 0 ? key.substr(6) : key;
  for (const char* folder : {"Bubble/", "Blocker/", "Cover/", "Collectable/", "Booster/"})
    if (Art::Has(folder + name)) return Art::Sprite(folder + name);
  return nullptr;
}

pf::SpritePtr AreaSprite(const std::string& key) {
  static std::map<std::string, pf::SpritePtr> painted;
  if (auto it = painted.find(key); it != painted.end()) return it->second;
  // One landscape per key: sky, far hills, near ground, in a hue taken from the key.
  unsigned hash = 2166136261u;
  // The hue depends on nothing but the key's bytes, so an area keeps its colours from one run to
  // the next. The cast to unsigned char gives bytes above 127 the same value whether or not plain
  // char is signed, and the unsigned product simply wraps on overflow.
  for (char ch : key) hash = (hash ^ static_cast<unsigned char>(ch)) * 16777619u;
  const float hue = static_cast<float>(hash % 1000) / 1000.0f;
  art::Canvas c(256, 128, 64);
  const pf::Color sky = art::Hue(0.58f, 0.45f, 0.8f);
  const pf::Color far = art::Hue(hue, 0.35f, 0.8f);
  // The near ground lies a little further round the colour circle than the hills. The fmod brings
  // it back into range: a hue of 0.95 gives 1.03 and becomes 0.03.
  const pf::Color near = art::Hue(std::fmod(hue + 0.08f, 1.0f), 0.55f, 0.72f);
  const auto frame = art::sdf::Box({0, 0}, {1.96f, 0.96f}, 0.18f);
  c.Fill(frame, sky);
  // Both hill layers are cut with the frame, or their large circles and ellipse would spill over
  // its rounded corners.
  c.Fill(art::sdf::Intersect(frame, art::sdf::Union(art::sdf::Circle({-1.2f, -1.1f}, 1.4f),
                                                     art::sdf::Circle({0.9f, -1.3f}, 1.6f))),
         far);
  c.Fill(art::sdf::Intersect(frame, art::sdf::Ellipse({0, -1.55f}, {2.6f, 1.0f})), art::Lit(near, 0.2f));
  return painted[key] = pf::Sprite::FromImage(c.ToImage(), 64, "MapArea/" + key);
}

pf::SpritePtr WheelSprite(int segments) {
  static std::map<int, pf::SpritePtr> painted;
  if (auto it = painted.find(segments); it != painted.end()) return it->second;
  // A count of 0 or less is drawn as a single segment, which keeps the step below finite. The
  // cache still files the picture under the count that was asked for.
  const int n = std::max(segments, 1);
  art::Canvas c(512, 512, 256);
  c.Fill(art::sdf::Circle({0, 0}, 1.0f), pf::Color{0.45f, 0.28f, 0.14f, 1});
  c.Fill(art::sdf::Circle({0, 0}, 0.94f), pf::Color{1.0f, 0.86f, 0.45f, 1});
  const float step = 2 * kPi / static_cast<float>(n);
  c.Fill(art::sdf::Circle({0, 0}, 0.88f), [n, step](pf::Vec2 p) {
    // Segment i is centred on the angle 90 degrees + i steps, counter-clockwise.
    float a = std::atan2(p.y, p.x) - kPi / 2 + step / 2;
    // The fmod keeps the sign of its argument, so two full turns are added first to make the angle
    // positive. With 8 segments the step is 45 degrees: a point at 225 degrees arrives as -202.5,
    // becomes 157.5 and, divided by 45, gives segment 3, whose centre is 90 + 3 * 45 = 225.
    a = std::fmod(a + 4 * kPi, 2 * kPi);
    // Rounding could bring the angle up to the full turn, and the division would then give n, one
    // past the last segment.
    const int i = std::min(static_cast<int>(a / step), n - 1);
    const float r = std::sqrt(p.x * p.x + p.y * p.y);
    // The white share falls from a quarter at the centre to 3 percent at the disc's edge, where r
    // is 0.88.
    return art::Mix(SegmentColor(i, n), pf::Color::White(), 0.25f * (1 - r));
  });
  // The dividing lines lie half a step away from the segment centres. With 8 segments the first is
  // at 90 + 22.5 = 112.5 degrees, between segments 0 and 1.
  for (int i = 0; i < n; ++i) {
    const float a = kPi / 2 + (static_cast<float>(i) + 0.5f) * step;
    c.Fill(art::sdf::Segment({0, 0}, {0.88f * std::cos(a), 0.88f * std::sin(a)}, 0.012f), pf::Color{1, 1, 1, 0.9f});
  }
  // Two dots fall to each segment, half a step apart: the even ones sit at segment centres and the
  // odd ones at the dividing lines. Their radius of 0.97 puts them in the middle of the brown rim,
  // which runs from 0.94 to 1.
  for (int i = 0; i < 2 * n; ++i) {
    const float a = kPi / 2 + static_cast<float>(i) * step / 2;
    c.Fill(art::sdf::Circle({0.97f * std::cos(a), 0.97f * std::sin(a)}, 0.022f), pf::Color{1, 1, 0.9f, 1});
  }
  // The hub is painted last because it has to cover the point where all the dividing lines meet.
  c.Fill(art::sdf::Circle({0, 0}, 0.16f), pf::Color{0.45f, 0.28f, 0.14f, 1});
  c.Fill(art::sdf::Circle({0, 0}, 0.12f), art::Lit({1.0f, 0.8f, 0.3f, 1}));
  return painted[segments] = pf::Sprite::FromImage(c.ToImage(), 256, "MapLook/Wheel" + std::to_string(n));
}

void ShowTiles(pf::GameObject* panel, const std::vector<pf::SpritePtr>& sprites) {
  // Old tiles are removed from the last to the first, since each removal shifts the indexes after
  // it. They are destroyed at once so that none is left beside the new ones.
  for (int i = panel->ChildCount() - 1; i >= 0; --i) pf::DestroyImmediate(panel->GetChild(i));
  // As large as 64 units, smaller when that many do not fit the panel.
  auto* rect = panel->GetComponent<pf::RectTransform>();
  const float room = rect ? rect->size().x : 420;
  const float count = static_cast<float>(sprites.size());
  const float kGap = 8;
  // In a panel 420 wide, 5 tiles fit at the full 64, while 10 tiles shrink to (420 - 72) / 10 =
  // 34.8 and fill the width exactly, the first one centred at -210 + 17.4 = -192.6. An empty list
  // skips the division and leaves the panel bare.
  const float kSide = count > 0 ? std::min(64.0f, (room - kGap * (count - 1)) / count) : 64.0f;
  const float width = count * (kSide + kGap) - kGap;
  for (size_t i = 0; i < sprites.size(); ++i)
    AddImage(panel, "Tile" + std::to_string(i), sprites[i],
             {-width / 2 + kSide / 2 + static_cast<float>(i) * (kSide + kGap), 0}, {kSide, kSide});
}

// Builds one empty row. Its texts, background picture and tile panel are handed to the
// AreaInfoRenderer, and pressing anywhere on the row's button goes to the same component. Every
// row starts at the holder's centre, so LayOutRows has to run after the rows are added or they lie
// on top of each other. The 20 units taken off the height become the gap between neighbours.
pf::GameObject* BuildAreaRow(pf::GameObject* holder) {
  pf::GameObject* row = Place(holder, "AreaInfo", {0, 0}, {860, kAreaRowHeight - 20});
  auto* info = row->AddComponent<PellmoraKit::AreaInfoRenderer>();
  auto* background = row->AddComponent<pf::UIImage>();
  // The background may stretch, because the painted landscape is twice as wide as high and the row
  // has other proportions.
  background->preserveAspect = false;
  info->areaBackgroundImage = background;
  pf::Text* range = AddLabel(row, "LevelRange", "", {-200, 55}, {420, 70}, 44, pf::Color::White());
  range->alignment = pf::TextAnchor::MiddleLeft;
  info->levelRangeText = range;
  AddImage(row, "NormalStar", StarSprite(), {160, 55}, {56, 56})->color = kStarYellow;
  info->normalStarNumText = AddLabel(row, "NormalStars", "", {290, 55}, {180, 60}, 36, pf::Color::White());
  AddImage(row, "PurpleStar", StarSprite(), {160, -10}, {56, 56})->color = kStarPurple;
  info->purpleStarNumText = AddLabel(row, "PurpleStars", "", {290, -10}, {180, 60}, 36, pf::Color::White());
  info->tileDisplayPanel = Place(row, "Tiles", {-200, -45}, {420, 70});
  auto* button = row->AddComponent<pf::Button>();
  button->transition = pf::Selectable::Transition::Scale;
  PopupLook::OnClick(button, info, [](PellmoraKit::AreaInfoRenderer& r) { r.AreaOnClick(); });
  return row;
}

// Stacks the rows downwards from the holder's top edge. In a holder five rows high the top is at
// 2.5 row heights, so the first row is centred at 2 and the fifth at -2. The counter moves on only
// for children with a RectTransform, so others leave no gap.
void LayOutRows(pf::GameObject* holder) {
  auto* rect = holder->GetComponent<pf::RectTransform>();
  const float top = rect ? rect->size().y / 2 : 0;
  int i = 0;
  for (pf::GameObject* child : holder->Children())
    if (auto* rt = child->GetComponent<pf::RectTransform>())
      rt->SetAnchoredPosition({0, top - kAreaRowHeight / 2 - static_cast<float>(i++) * kAreaRowHeight});
}

namespace {

// Offers two ways past a lock, each a panel with its own price and button, and each button calls
// its own method on the popup. The title, the star count and the coin price start empty and are
// reached through the popup's fields, while the fixed texts are looked up once, as the popup is
// built.
pf::GameObject* BuildMapUnlockPopup(pf::GameObject* parent) {
  using PellmoraKit::MapUnlockPopup;
  pf::GameObject* root = PopupLook::MakeRoot(parent, "MapUnlockPopup", {880, 860});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<MapUnlockPopup>();
  popup->titleText = AddLabel(root, "Title", "", {0, 340}, {700, 110}, 64, Palette::Title);
  AddImage(root, "Lock", Art::Sprite("Offer/Lock"), {0, 190}, {170, 170});
  PopupLook::AddText(root, "Description", Tr("MapUnlockDescription"), {0, 45}, {760, 110}, 38, Palette::Body,
                     pf::TextAnchor::MiddleCenter);
  // The star way: the stars of the map before the lock.
  pf::GameObject* starRow = Place(root, "StarRow", {0, -105}, {760, 150});
  PopupLook::AddSlicedArt(starRow, PopupLook::kPanelArt, pf::Color{0.95f, 0.9f, 0.8f, 1});
  AddImage(starRow, "Star", StarSprite(), {-290, 0}, {96, 96})->color = kStarYellow;
  popup->starCountText = AddLabel(starRow, "StarCount", "", {-120, 0}, {220, 90}, 52, Palette::Title);
  pf::Button* stars = PopupLook::AddButton(starRow, "StarUnlockButton", Tr("Unlock"), {210, 0}, {300, 110},
                                           PopupLook::kAcceptArt);
  PopupLook::OnClick(stars, popup, [](MapUnlockPopup& p) { p.StarUnlockButtonOnClick(); });
  // The coin way.
  pf::GameObject* coinRow = Place(root, "CoinRow", {0, -285}, {760, 150});
  PopupLook::AddSlicedArt(coinRow, PopupLook::kPanelArt, pf::Color{0.95f, 0.9f, 0.8f, 1});
  AddImage(coinRow, "Coin", Art::Sprite("Economy/Coin"), {-290, 0}, {96, 96});
  popup->coinUnlockNumText = AddLabel(coinRow, "CoinPrice", "", {-120, 0}, {220, 90}, 52, Palette::Title);
  pf::Button* coins = PopupLook::AddButton(coinRow, "CoinUnlockButton", Tr("Unlock"), {210, 0}, {300, 110},
                                           PopupLook::kNeutralArt);
  PopupLook::OnClick(coins, popup, [](MapUnlockPopup& p) { p.CoinUnlockButtonOnClick(); });
  PopupLook::AddText(root, "Or", Tr("MapUnlockOr"), {0, -195}, {300, 40}, 32, Palette::Body,
                     pf::TextAnchor::MiddleCenter);
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  PopupLook::OnClick(close, popup, [](MapUnlockPopup& p) { p.Close(); });
  return root;
}

pf::GameObject* BuildMapSelectionPopup(pf::GameObject* parent) {
  using PellmoraKit::MapSelectionPopup;
  pf::GameObject* root = PopupLook::MakeRoot(parent, "MapSelectionPopup", {960, 1500});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<MapSelectionPopup>();
  popup->titleText = AddLabel(root, "Title", "", {0, 650}, {560, 110}, 66, Palette::Title);
  pf::Text* prevLabel = nullptr;
  pf::Button* prev = PopupLook::AddButton(root, "PrevWorldButton", "<", {-360, 650}, {120, 110},
                                          PopupLook::kNeutralArt, pf::Color::White(), &prevLabel);
  popup->prevWorldButtonImage = prev->GetComponent<pf::UIImage>();
  PopupLook::OnClick(prev, popup, [](MapSelectionPopup& p) { p.ToPreviousWorld(); });
  pf::Button* next = PopupLook::AddButton(root, "NextWorldButton", ">", {360, 650}, {120, 110},
                                          PopupLook::kNeutralArt);
  popup->nextWorldButtonImage = next->GetComponent<pf::UIImage>();
  PopupLook::OnClick(next, popup, [](MapSelectionPopup& p) { p.ToNextWorld(); });
  // The holder starts empty and has room for five rows. BuildAreaRow is passed as the template, so
  // rows are made by calling it with this holder as the parent.
  popup->areaInfosHolderT = Place(root, "Areas", {0, -50}, {880, 5 * kAreaRowHeight});
  popup->areaInfoTemplate = BuildAreaRow;
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  PopupLook::OnClick(close, popup, [](MapSelectionPopup& p) { p.Close(); });
  return root;
}

// The wheel's picture, its two holders, the separators and the pointer's place are all worked out
// from this one side, so the parts stay matched when it changes.
constexpr float kWheelSide = 760;
constexpr float kCellSide = 130;

// A prize on the wheel: a round plate with the prize's picture and its amount under it, turned with
// its segment.
pf::GameObject* BuildRewardCell(pf::GameObject* holder) {
  // The plate is raised by 14 to make room for the amount: it ends at 14 - 65 = -51, and the
  // amount's box begins at -75.4 + 22 = -53.4, just below it.
  pf::GameObject* cell = Place(holder, "RewardCell", {0, 0}, {kCellSide, kCellSide * 1.3f});
  auto* renderer = cell->AddComponent<RewardPanelRenderer>();
  auto* plate = AddImage(cell, "Plate", Art::Sprite(PopupLook::kCircleArt), {0, 14}, {kCellSide, kCellSide});
  plate->color = pf::Color{1, 0.97f, 0.9f, 0.92f};
  renderer->rewardImg = AddImage(cell, "Icon", nullptr, {0, 14}, {kCellSide * 0.7f, kCellSide * 0.7f});
  renderer->rewardText = AddLabel(cell, "Amount", "", {0, -kCellSide * 0.58f}, {kCellSide * 1.2f, 44}, 36,
                                  pf::Color{0.35f, 0.2f, 0.1f, 1});
  return cell;
}

// The length of 0.44 sides, 334.4 units, equals the 0.88 radius of the coloured disc in
// WheelSprite, where a radius of 1 is half the side.
pf::GameObject* BuildSeparator(pf::GameObject* holder) {
  // The separators are drawn into the wheel's picture; this keeps one object per segment edge.
  return Place(holder, "Separator", {0, 0}, {4, kWheelSide * 0.44f});
}

pf::GameObject* BuildRoulettePopup(pf::GameObject* parent) {
  using PellmoraKit::RoulettePopup;
  pf::GameObject* root = PopupLook::MakeRoot(parent, "RoulettePopup", {980, 1340});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<RoulettePopup>();
  // Shown as the daily roulette while today's spin is not used.
  ConditionedPopup::Condition unclaimed;
  unclaimed.conditionType = ConditionedPopup::ConditionType::IntegerComparison;
  unclaimed.entryName = RoulettePopup::kDailyClaimedKey;
  unclaimed.integerComparison = ConditionedPopup::IntegerComparison::Equals;
  unclaimed.threshold = 0;
  ConditionedPopup::ConditionGroup group;
  group.conditions.push_back(unclaimed);
  // The popup gets a single group with a single condition: the integer saved under
  // kDailyClaimedKey has to equal 0.
  popup->conditionGroups.push_back(group);

  AddLabel(root, "Title", Tr("Roulette"), {0, 580}, {700, 110}, 66, Palette::Title);
  pf::GameObject* wheelObj = Place(root, "Wheel", {0, 20}, {kWheelSide, kWheelSide});
  auto* wheelImage = wheelObj->AddComponent<pf::UIImage>();
  wheelImage->raycastTarget = false;
  auto* wheel = wheelObj->AddComponent<Orvik::PellmoraRoulette>();
  wheel->mainRouletteT = wheelObj->GetComponent<pf::RectTransform>();
  wheel->separatorsHolderT = Place(wheelObj, "Separators", {0, 0}, {kWheelSide, kWheelSide});
  wheel->rewardsHolderT = Place(wheelObj, "Rewards", {0, 0}, {kWheelSide, kWheelSide});
  wheel->separatorTemplate = BuildSeparator;
  wheel->rewardTemplate = BuildRewardCell;
  // Weights and rewards are parallel lists of eight, so a prize added to one needs an entry in the
  // other. In a reward the middle value is -1 for coins and gems and tells the two booster prizes
  // apart.
  wheel->weights = {1, 1, 1, 1, 1, 1, 1, 1};
  wheel->rewards = {{EntityType::Coin, -1, 20},  {EntityType::Gem, -1, 2},   {EntityType::Coin, -1, 50},
                    {EntityType::Booster, 0, 1}, {EntityType::Coin, -1, 100}, {EntityType::Gem, -1, 5},
                    {EntityType::Coin, -1, 30},  {EntityType::Booster, 1, 1}};
  // Holders, templates, weights and rewards have to be set before these calls, which build the
  // wheel's parts from them. DressWheel follows because it asks the wheel for its segment count.
  wheel->InstantiateSeparators();
  wheel->InstantiateRewards();
  DressWheel(*wheel);
  popup->pellmoraRoulette = wheel;
  // The pointer belongs to the root and not to the wheel, so it stays still while the wheel turns.
  // Its centre is at 20 + 380 + 10 = 410, 10 units above the wheel's top edge, and its tip reaches
  // down over the rim.
  AddImage(root, "Pointer", PointerSprite(), {0, 20 + kWheelSide / 2 + 10}, {90, 90});
  pf::Button* spin = PopupLook::AddButton(root, "SpinButton", Tr("Spin"), {0, -520}, {380, 130}, PopupLook::kAcceptArt);
  PopupLook::OnClick(spin, popup, [](RoulettePopup& p) {
    // The wheel is looked up at the moment of the press, and a press does nothing if it is gone.
    if (Orvik::PellmoraRoulette* w = p.pellmoraRoulette.Get()) w->Spin();
  });
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  PopupLook::OnClick(close, popup, [](RoulettePopup& p) { p.Close(); });
  return root;
}

}  // namespace

// Gives the wheel the picture that matches its present segment count, so it has to be called again
// whenever that count changes. Without an image on the wheel's own object it does nothing.
void DressWheel(Orvik::Roulette& wheel) {
  if (auto* image = wheel.gameObject()->GetComponent<pf::UIImage>()) image->SetSprite(WheelSprite(wheel.SegmentCount()));
}

}  // namespace LevelMapLook

namespace PellmoraKit {

pf::GameObject* BuildMapLock(pf::Transform* parent) {
  pf::GameObject* lockObj = pf::CreateUIObject("MapLock", parent ? parent->gameObject() : nullptr);
  auto* rect = lockObj->GetComponent<pf::RectTransform>();
  // At the top edge of its map: between it and the map it guards.
  rect->SetAnchors({0.5f, 1}, {0.5f, 1});
  rect->SetPivot({0.5f, 0.5f});
  rect->SetSizeDelta({220, 220});
  auto* halo = lockObj->AddComponent<pf::UIImage>();
  halo->SetSprite(Art::Sprite(PopupLook::kCircleArt));
  halo->color = pf::Color{0.2f, 0.15f, 0.1f, 0.55f};
  pf::UIImage* lockImage = LevelMapLook::AddImage(lockObj, "Lock", Art::Sprite("Offer/Lock"), {0, 6}, {170, 170});
  (void)lockImage;
  auto* lock = lockObj->AddComponent<MapLock>();
  auto* button = lockObj->AddComponent<pf::Button>();
  button->transition = pf::Selectable::Transition::Scale;
  PopupLook::OnClick(button, lock, [](MapLock& l) { l.LockButtonOnClick(); });
  return lockObj;
}

pf::GameObject* BuildRouletteButton(pf::Transform* mapPicture) {
  pf::GameObject* buttonObj = pf::CreateUIObject("RouletteButton", mapPicture ? mapPicture->gameObject() : nullptr);
  buttonObj->SetSiblingIndex(0);
  auto* rect = buttonObj->GetComponent<pf::RectTransform>();
  // The anchors place the button by the map picture's width: on a picture 1000 wide it is centred
  // 320 units right of the middle. Its own size stays fixed at 170 by 200.
  rect->SetAnchors({0.82f, 0.5f}, {0.82f, 0.5f});
  rect->SetPivot({0.5f, 0.5f});
  rect->SetSizeDelta({170, 200});
  auto* renderer = buttonObj->AddComponent<RouletteButtonRenderer>();
  // This picture takes presses, unlike the other images here, because the button's own object
  // carries no image that could receive them. The 8 matches the number of prizes in
  // BuildRoulettePopup and has to be changed along with it.
  renderer->rouletteImage = LevelMapLook::AddImage(buttonObj, "Wheel", LevelMapLook::WheelSprite(8), {0, 20}, {150, 150}, true);
  renderer->levelIdxText = LevelMapLook::AddLabel(buttonObj, "Level", "", {0, -80}, {200, 50}, 32, pf::Color::White());
  auto* button = buttonObj->AddComponent<pf::Button>();
  button->transition = pf::Selectable::Transition::Scale;
  PopupLook::OnClick(button, renderer, [](RouletteButtonRenderer& r) { r.RouletteButtonOnClick(); });
  return buttonObj;
}

namespace LevelMapPopups {

// Has to run before a popup is first opened by one of these keys. It registers the builder
// functions and creates no objects itself, and the keys must match the ones used for opening.
void RegisterTemplates() {
  pf::Resources::RegisterTemplate("Popups/MapUnlockPopup", LevelMapLook::BuildMapUnlockPopup);
  pf::Resources::RegisterTemplate("Popups/MapSelectionPopup", LevelMapLook::BuildMapSelectionPopup);
  pf::Resources::RegisterTemplate("Popups/RoulettePopup", LevelMapLook::BuildRoulettePopup);
}

}  // namespace LevelMapPopups

}  // namespace PellmoraKit
