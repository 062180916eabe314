// The level map's scene objects, drawn by our own art code: a vertical scroll of the shown
// world's maps, a path of level buttons over them, the avatar and the world buttons.
#include <cmath>
#include <string>

#include "characters/roster/character_art.h"
#include "foundation/localization.h"
#include "foundation/player_saves.h"
#include "game/board/game_configuration.h"
#include "game/board/level_system.h"
#include "platform/core/resources.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "progression/level_map/level_avatar.h"
#include "progression/level_map/level_button.h"
#include "progression/level_map/level_map_parts.h"
#include "progression/level_map/level_screen.h"
#include "ui/art/art.h"
#include "ui/art/canvas.h"
#include "ui/popups/popup_look.h"

namespace PellmoraKit {

namespace {

using PopupLook::Place;

// Build registers the alert popup's builder under this key only when the key yields no popup of
// its own, so a dedicated template keeps priority.
constexpr const char* kSubscriptionRewardKey = "Popups/SubscriptionRewardPopup";
// Button rows, map pictures and the content's height are all multiples of this one value; they
// drift apart if one of them stops using it.
constexpr float kMapHeight = 1920;
constexpr float kMapWidth = 1080;
constexpr int kColumns = 4;
constexpr float kColumnPitch = 200;
constexpr float kButtonSize = 130;
constexpr float kStarSize = 46;
constexpr float kAvatarSize = 130;
// Heights of a map's first and last rows of buttons: clear of the locks at the maps' edges.
constexpr float kFirstRow = 400, kLastRow = 1560;

// The place of the i-th button of a world in the content (its lower edge at 0): rows of four
// that turn at the ends, climbing one map after another.
pf::Vec2 ButtonSpot(int i, int perMap) {
  // i counts from 0 and perMap must be above 0. With 20 buttons per map, button 25 gives map 1 and
  // j 5, the second button of that map's second row.
  const int map = i / perMap, j = i % perMap;
  // Rounds up, so a part-filled last row still counts: 18 buttons make (18 + 3) / 4 = 5 rows.
  const int rows = (perMap + kColumns - 1) / kColumns;
  const int row = j / kColumns;
  int column = j % kColumns;
  // Odd rows run from right to left, so the first button of a row stands above the last one of the
  // row before: button 4 moves from column 0 to column 3, where button 3 is.
  if (row % 2 == 1) column = kColumns - 1 - column;
  // The rows share out the span between the first and last row: 5 rows give 1160 / 4 = 290. The
  // lower limit of 1 keeps a map with a single row from dividing by zero.
  const float rowPitch = (kLastRow - kFirstRow) / static_cast<float>(std::max(1, rows - 1));
  // Centres the columns around 0, at -300, -100, 100 and 300.
  const float x = (static_cast<float>(column) - (kColumns - 1) / 2.f) * kColumnPitch;
  // Undoes the turn of odd rows, so each step along the path climbs 24 whichever way the row runs,
  // and the last button of a full row ends 72 above its first.
  const float rise = static_cast<float>(row % 2 == 0 ? column : kColumns - 1 - column) * 24.f;
  // Button 25 of the example lands at x 100 and y 1920 + 400 + 290 + 24 = 2634.
  return {x, static_cast<float>(map) * kMapHeight + kFirstRow + static_cast<float>(row) * rowPitch + rise};
}

// The slot is the caller's static, so a sprite is drawn on first use and shared by every later
// one. A null result is not kept as an answer: the next call runs make again.
pf::SpritePtr Cached(pf::SpritePtr& slot, const std::function<pf::SpritePtr()>& make) {
  if (!slot) slot = make();
  return slot;
}

// The face is painted over the rim and sits 0.04 higher, which leaves the rim 0.12 wide at the top
// and 0.2 at the bottom.
pf::SpritePtr Disc(pf::Color rim, pf::Color face, const std::string& name) {
  art::Canvas c(128, 128, 64);
  c.Fill(art::sdf::Circle({0, 0}, 0.96f), rim);
  c.Fill(art::sdf::Circle({0, 0.04f}, 0.8f), art::Lit(face, 0.3f));
  return pf::Sprite::FromImage(c.ToImage(), 128, name);
}

pf::SpritePtr CurrentSprite() {
  static pf::SpritePtr s;
  return Cached(s, [] { return Disc({0.62f, 0.2f, 0.32f, 1}, {1.0f, 0.52f, 0.64f, 1}, "Map/CurrentLevel"); });
}
pf::SpritePtr PlayedSprite() {
  static pf::SpritePtr s;
  return Cached(s, [] { return Disc({0.12f, 0.3f, 0.6f, 1}, {0.36f, 0.66f, 0.98f, 1}, "Map/PlayedLevel"); });
}
pf::SpritePtr LockedSprite() {
  static pf::SpritePtr s;
  return Cached(s, [] {
    art::Canvas c(128, 128, 64);
    c.Fill(art::sdf::Circle({0, 0}, 0.96f), pf::Color{0.36f, 0.36f, 0.4f, 1});
    c.Fill(art::sdf::Circle({0, 0.04f}, 0.8f), art::Lit({0.66f, 0.66f, 0.7f, 1}, 0.3f));
    // The shackle goes first: the body painted next covers its lower end, and as both have the
    // same colour they join into one padlock.
    c.Fill(art::sdf::Outline(art::sdf::Ellipse({0, 0.16f}, {0.24f, 0.28f}), 0.07f), pf::Color{0.3f, 0.3f, 0.34f, 1});
    c.Fill(art::sdf::Box({0, -0.18f}, {0.34f, 0.26f}, 0.06f), pf::Color{0.3f, 0.3f, 0.34f, 1});
    return pf::Sprite::FromImage(c.ToImage(), 128, "Map/LockedLevel");
  });
}
// Two stars around the same centre; the larger one stays visible behind the smaller as an outline,
// so the order of the fills matters.
pf::SpritePtr StarOf(pf::Color color, const std::string& name) {
  art::Canvas c(96, 96, 48);
  c.Fill(art::sdf::Star({0, 0.02f}, 0.96f, 0.44f, 5), art::Shade(color, 0.55f));
  c.Fill(art::sdf::Star({0, 0.02f}, 0.8f, 0.36f, 5), art::Lit(color, 0.3f));
  return pf::Sprite::FromImage(c.ToImage(), 96, name);
}
pf::SpritePtr EmptyStar() {
  static pf::SpritePtr s;
  return Cached(s, [] { return StarOf({0.8f, 0.8f, 0.8f, 1}, "Map/EmptyStar"); });
}
pf::SpritePtr YellowStar() {
  static pf::SpritePtr s;
  return Cached(s, [] { return StarOf({1.0f, 0.82f, 0.2f, 1}, "Map/Star"); });
}
pf::SpritePtr PurpleStar() {
  static pf::SpritePtr s;
  return Cached(s, [] { return StarOf({0.7f, 0.38f, 0.96f, 1}, "Map/DifficultStar"); });
}
pf::SpritePtr PathDot() {
  static pf::SpritePtr s;
  return Cached(s, [] {
    art::Canvas c(32, 32, 16);
    c.Fill(art::sdf::Circle({0, 0}, 0.9f), pf::Color{1, 0.97f, 0.86f, 0.9f});
    return pf::Sprite::FromImage(c.ToImage(), 32, "Map/PathDot");
  });
}

// A landscape for a map: hills of the map's season under a sky band, drawn small and stretched.
pf::SpritePtr MapSprite(int mapIndex) {
  // mapIndex runs from 0 across all worlds while the art keys count from 1. Art found under the
  // key wins over the drawn landscape.
  const std::string key = "Map/Map" + std::to_string(mapIndex + 1);
  if (Art::Has(key)) return Art::Sprite(key);
  static std::vector<pf::SpritePtr> looks;
  static const pf::Color grounds[] = {{0.55f, 0.8f, 0.42f, 1}, {0.93f, 0.8f, 0.52f, 1}, {0.45f, 0.72f, 0.62f, 1},
                                      {0.85f, 0.62f, 0.5f, 1}, {0.86f, 0.9f, 0.96f, 1}};
  // The five grounds repeat: map index 7 takes look 2, the same sprite as map index 2.
  const size_t look = static_cast<size_t>(mapIndex) % std::size(grounds);
  // Sized once and filled with nulls, so each look is drawn when a map first needs it.
  if (looks.empty()) looks.resize(std::size(grounds));
  if (looks[look]) return looks[look];
  const pf::Color ground = grounds[look];
  // A tenth of the map's 1080 by 1920 in both directions, so stretching it to full size keeps the
  // shapes in proportion.
  art::Canvas c(108, 192, 54);  // units: x -1..1, y -1.78..1.78
  // Larger than the canvas on all sides, so the box's own edges stay out of the picture.
  c.Fill(art::sdf::Box({0, 0}, {1.1f, 1.9f}), ground);
  // Five hills climb from y -1.5 to 1.5 on alternating sides, each with a small dot across from it
  // and 0.3 higher.
  for (int k = 0; k < 5; ++k) {
    const float y = -1.5f + 0.75f * k;
    const float x = (k % 2 == 0 ? -0.7f : 0.75f);
    c.Fill(art::sdf::Ellipse({x, y}, {0.55f, 0.22f}), art::Shade(ground, 0.88f));
    c.Fill(art::sdf::Circle({-x * 0.9f, y + 0.3f}, 0.09f), art::Shade(ground, 0.7f));
  }
  return looks[look] = pf::Sprite::FromImage(c.ToImage(), 54, "Map/Look" + std::to_string(look));
}

// The picture takes no presses unless hits is set, so decorations do not catch those meant for
// what lies below them.
pf::UIImage* AddImage(pf::GameObject* parent, const std::string& name, pf::SpritePtr sprite, pf::Vec2 center,
                      pf::Vec2 size, bool hits = false) {
  auto* image = Place(parent, name, center, size)->AddComponent<pf::UIImage>();
  image->SetSprite(std::move(sprite));
  image->raycastTarget = hits;
  return image;
}

// Anchored to the parent's lower middle, so content units climb from 0.
pf::GameObject* PlaceFromBottom(pf::GameObject* parent, const std::string& name, pf::Vec2 center, pf::Vec2 size) {
  pf::GameObject* o = Place(parent, name, center, size);
  o->GetComponent<pf::RectTransform>()->SetAnchors({0.5f, 0}, {0.5f, 0});
  // Set after the anchors, because the offset in center is meant to count from the parent's lower
  // middle.
  o->GetComponent<pf::RectTransform>()->SetAnchoredPosition(center);
  return o;
}

// i is the button's place within the world, so the object's name repeats from world to world and
// is not the overall level number. The button is built in its locked look, with empty numbers and
// empty stars.
void AddLevelButton(LevelScreen* screen, pf::GameObject* holder, int i, int perMap) {
  const pf::Vec2 at = ButtonSpot(i, perMap);
  pf::GameObject* object = PlaceFromBottom(holder, "Level" + std::to_string(i + 1), at, {kButtonSize, kButtonSize});
  auto* image = object->AddComponent<pf::UIImage>();
  image->SetSprite(LockedSprite());
  auto* press = object->AddComponent<pf::Button>();
  auto* button = object->AddComponent<LevelButton>();
  button->currentButtonSprite = CurrentSprite();
  button->playedButtonSprite = PlayedSprite();
  button->lockedButtonSprite = LockedSprite();
  button->buttonImage = image;
  button->numLevelTextBlue = PopupLook::AddText(object, "NumberBlue", "", {0, 2}, {kButtonSize, 70}, 46,
                                                pf::Color::White(), pf::TextAnchor::MiddleCenter, true);
  button->numLevelTextPink = PopupLook::AddText(object, "NumberPink", "", {0, 2}, {kButtonSize, 70}, 50,
                                                pf::Color::White(), pf::TextAnchor::MiddleCenter, true);
  // Pointers to the button's three fields, so that the loop fills the fields themselves and not
  // copies.
  pf::Ref<pf::UIImage>* stars[] = {&button->star1, &button->star2, &button->star3};
  for (int k = 0; k < 3; ++k) {
    // The stars stand at x -42, 0 and 42 along the disc's upper edge, the middle one at y 79 and
    // the outer two at 69, which makes a slight arch.
    const float x = (k - 1) * 42.f, y = kButtonSize / 2 + (k == 1 ? 14.f : 4.f);
    *stars[k] = AddImage(object, "Star" + std::to_string(k + 1), EmptyStar(), {x, y}, {kStarSize, kStarSize});
  }
  // Holds a Ref and not the bare pointer, so a press that comes after the button is gone does
  // nothing.
  press->onClick.Add([ref = pf::Ref<LevelButton>(button)] {
    if (LevelButton* b = ref.Get()) b->OnButtonPressed();
  });
  (void)screen;
}

// Dots between each button and the next.
void AddPath(pf::GameObject* content, int count, int perMap) {
  pf::GameObject* path = pf::CreateUIObject("Path", content);
  path->GetComponent<pf::RectTransform>()->Stretch();
  // count buttons have count - 1 gaps; the last button of one map is joined to the first of the
  // next as well, and a single button gets no dots.
  for (int i = 0; i + 1 < count; ++i) {
    const pf::Vec2 a = ButtonSpot(i, perMap), b = ButtonSpot(i + 1, perMap);
    const float length = std::hypot(b.x - a.x, b.y - a.y);
    // Takes off half a button at each end before spacing the dots. Neighbours in a row are about
    // 201 apart, so 71 / 38 gives 1 dot; a turn with a row pitch of 290 is 218 long, so 88 / 38
    // gives 2.
    const int dots = std::max(1, static_cast<int>((length - kButtonSize) / 38));
    for (int d = 1; d <= dots; ++d) {
      // Dividing by dots + 1 leaves both ends free: two dots stand at one third and two thirds of
      // the way.
      const float t = static_cast<float>(d) / static_cast<float>(dots + 1);
      pf::GameObject* dot = PlaceFromBottom(path, "Dot", {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}, {22, 22});
      dot->AddComponent<pf::UIImage>()->SetSprite(PathDot());
      dot->GetComponent<pf::UIImage>()->raycastTarget = false;
    }
  }
}

// Build hands this function to the screen as a template, so the saved character is read each time
// it runs and not when the scene is built.
pf::GameObject* MakeAvatar(pf::Transform* parent) {
  pf::GameObject* object = Place(parent->gameObject(), "Avatar", {0, 0}, {kAvatarSize, kAvatarSize});
  object->GetComponent<pf::RectTransform>()->SetAnchors({0.5f, 0}, {0.5f, 0});
  std::string character = PlayerSaves::CurrentCharacter().Get();
  // With no character saved, the art key would lack its name, so the fox stands in.
  if (character.empty()) character = "Fox";
  auto* picture = object->AddComponent<pf::UIImage>();
  picture->SetSprite(CharacterArt::Animal("Character/" + character));
  picture->preserveAspect = true;
  picture->raycastTarget = false;
  auto* avatar = object->AddComponent<LevelAvatar>();
  pf::GameObject* bubble = Place(object, "ThinkSticker", {-60, 110}, {110, 90});
  auto* bubbleImage = bubble->AddComponent<pf::UIImage>();
  bubbleImage->SetSprite(Art::Sprite(PopupLook::kCircleArt));
  bubbleImage->raycastTarget = false;
  avatar->thinkStickerObj = bubble;
  avatar->thinkItemHolderObj = Place(bubble, "ThinkItemHolder", {0, 0}, {70, 70});
  // Hidden from the start; the avatar already holds references to the bubble and to its item
  // holder, so it can show them later.
  bubble->SetActive(false);
  return object;
}

// One builder serves both directions: action names the screen's method to call, and the Ref to the
// screen is checked at each press.
pf::GameObject* AddWorldButton(pf::GameObject* parent, const std::string& name, const std::string& token,
                               pf::Vec2 at, LevelScreen* screen, void (LevelScreen::*action)()) {
  pf::Text* label = nullptr;
  pf::Button* button = PopupLook::AddButton(parent, name, PopupLook::Tr(token), at, {250, 100}, PopupLook::kNeutralArt,
                                            pf::Color::White(), &label);
  // Translations differ in length, so the label may shrink from 32 down to 18 to stay inside the
  // button.
  label->resizeTextForBestFit = true;
  label->resizeTextMaxSize = label->fontSize = 32;
  label->resizeTextMinSize = 18;
  button->onClick.Add([ref = pf::Ref<LevelScreen>(screen), action] {
    if (LevelScreen* s = ref.Get()) (s->*action)();
  });
  return button->gameObject();
}

}  // namespace

// Builds the whole screen below canvasObject and returns it with the saved progress already
// applied. Both shared pointers are also kept by the screen. Without a configuration it still
// builds a world of one map with one level.
LevelScreen* LevelScreen::Build(pf::GameObject* canvasObject, std::shared_ptr<GameConfiguration> gameConfig,
                                std::shared_ptr<LevelSystem> levelSystem) {
  // The subscription gift is told in the look of an alert.
  if (!PopupPrefab::FromKey(kSubscriptionRewardKey))
    if (PopupPrefab alert = PopupPrefab::FromKey("Popups/AlertPopup"))
      pf::Resources::RegisterTemplate(kSubscriptionRewardKey, alert.builder);
  // A missing configuration or a value below 1 counts as 1, which keeps the divisions by perMap
  // and perWorld valid.
  const int perMap = gameConfig ? std::max(1, gameConfig->LevelNumPerMap) : 1;
  const int maps = gameConfig ? std::max(1, gameConfig->MapNumPerWorld) : 1;
  pf::GameObject* root = pf::CreateUIObject(kSceneName, canvasObject);
  root->GetComponent<pf::RectTransform>()->Stretch();
  auto* screen = root->AddComponent<LevelScreen>();
  screen->Canvas = canvasObject->GetComponent<pf::Canvas>();
  screen->gameConfig = gameConfig;
  screen->levelSystem = levelSystem;
  screen->normalModeStarSprite = YellowStar();
  screen->difficultStarSprite = PurpleStar();

  pf::GameObject* view = pf::CreateUIObject("ScrollView", root);
  view->GetComponent<pf::RectTransform>()->Stretch();
  view->AddComponent<pf::UIImage>()->color = pf::Color::White().WithAlpha(0);
  pf::GameObject* content = pf::CreateUIObject("Content", view);
  auto* contentRect = content->GetComponent<pf::RectTransform>();
  // Anchors and pivot at the lower middle make the content grow upwards: at position 0 the world's
  // first map fills the bottom, and five maps reach up to 9600.
  contentRect->SetAnchors({0.5f, 0}, {0.5f, 0});
  contentRect->SetPivot({0.5f, 0});
  contentRect->SetSizeDelta({kMapWidth, kMapHeight * static_cast<float>(maps)});
  contentRect->SetAnchoredPosition({0, 0});
  auto* scroll = view->AddComponent<pf::ScrollRect>();
  scroll->content = contentRect;
  scroll->horizontal = false;
  scroll->vertical = false;
  screen->scrollRect = scroll;
  screen->scrollView = contentRect;

  // The world shown is the one of the last chosen level (the screen works it out again in Init).
  const int perWorld = perMap * maps;
  // Levels count from 1, hence the - 1: with 100 levels per world, level 100 belongs to world 0
  // and level 101 to world 1. The limit turns a result below 0 into the first world.
  const int world = std::max(0, (ProgressSaves::LastSelectedLevel().Get() - 1) / perWorld);
  pf::GameObject* mapsHolder = pf::CreateUIObject("LevelMaps", content);
  mapsHolder->GetComponent<pf::RectTransform>()->Stretch();
  for (int child = 0; child < maps; ++child) {
    const int m = maps - 1 - child;  // the last child is the world's first map
    // Places the map by its centre: with five maps the first child is m 4, centred at 4.5 * 1920 =
    // 8640.
    pf::GameObject* map = PlaceFromBottom(mapsHolder, "LevelMap", {0, (m + 0.5f) * kMapHeight}, {kMapWidth, kMapHeight});
    auto* picture = map->AddComponent<pf::UIImage>();
    // The picture goes by the map's number across all worlds: with five maps per world, world 1
    // starts at index 5.
    picture->SetSprite(MapSprite(world * maps + m));
    picture->raycastTarget = false;
    // The roulette button stands in the map's upper left, clear of the path and the lock.
    if (pf::GameObject* roulette = BuildRouletteButton(&map->transform()))
      roulette->GetComponent<pf::RectTransform>()->SetAnchors({0.18f, 0.93f}, {0.18f, 0.93f});
  }
  screen->levelMapsHolderT = &mapsHolder->transform();

  // Siblings are drawn in the order they are made, so the dots lie over the maps and under the
  // buttons that follow. Keep the three holders in this order.
  AddPath(content, perWorld, perMap);
  pf::GameObject* buttons = pf::CreateUIObject("LevelButtons", content);
  buttons->GetComponent<pf::RectTransform>()->Stretch();
  for (int i = 0; i < perWorld; ++i) AddLevelButton(screen, buttons, i, perMap);
  screen->levelButtonsHolderT = &buttons->transform();
  screen->avatarTemplate = MakeAvatar;

  // Both world buttons hang on the root and not on the content, so they keep their place when the
  // content moves. The next world is above and the previous one below, as the path climbs.
  screen->prevWorldButtonObj =
      AddWorldButton(root, "PrevWorldButton", "PreviousWorld", {0, -660}, screen, &LevelScreen::ToPreviousWorld);
  screen->nextWorldButtonObj =
      AddWorldButton(root, "NextWorldButton", "NextWorld", {0, 660}, screen, &LevelScreen::ToNextWorld);
  // The saved progress shows at once; Init renders it again when the screen starts.
  screen->gameConfig = gameConfig;
  // Runs last, once the holders, star sprites, avatar template and world buttons are all assigned.
  screen->SetupLevelWorld();
  return screen;
}

}  // namespace PellmoraKit
