/*
 * Builds the title, the played level and the art gallery, and registers them together with the
 * scenes of the other modules. RegisterScenes also hooks the scene-loaded event, which records the
 * scene just left and asks for the lasting managers and the sound system. What must outlast a
 * single scene, the autoplay shots and the current scene's name, sits in a SceneRun owned by the
 * engine's GameContext: SetAutoPlay writes the shots there and BuildGameScreen reads them back.
 */
#include "app/scenes.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/ads_setup.h"
#include "app/boot_scenes.h"
#include "app/chess_demo.h"
#include "app/demo_scenes.h"
#include "app/dev_popups.h"
#include "app/leaderboard_demo.h"
#include "app/level_map_frame.h"
#include "app/player_info_demo.h"
#include "app/level_screens.h"
#include "app/player_screens.h"
#include "foundation/game_context.h"
#include "app/links.h"
#include "app/package_view_demo.h"
#include "app/shop_scenes.h"
#include "app/sound_setup.h"
#include "foundation/game_context.h"
#include "foundation/player_saves.h"
#include "foundation/time_manager.h"
#include "game/popups/game_popups.h"
#include "foundation/values.h"
#include "game/board/game_configuration.h"
#include "game/screen/auto_player.h"
#include "game/screen/game_screen.h"
#include "platform/core/scene.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "progression/events/event_data_manager.h"
#include "progression/level_services.h"
#include "progression/story/level_stories.h"
#include "progression/story/story_layer.h"
#include "progression/story/story_manager.h"
#include "platform/core/object.h"
#include "platform/core/time.h"
#include "platform/render/cached_layer.h"
#include "platform/render/camera.h"
#include "platform/render/draw_passes.h"
#include "platform/render/sprite.h"
#include "ui/art/art.h"
#include "ui/art/art_gallery.h"
#include "social/share/social_managers.h"
#include "ui/screens/transition_manager.h"

namespace app {
namespace {

// What a game's scenes keep between loads: the autoplayer's shots (-1: none) and the scene shown.
struct SceneRun {
  int autoPlayShots = -1;
  std::string current;
};

// Floats gently up and down around where it was put. The float is a few pixels and slow: a new
// position eight times a second (under a pixel apart) looks the same as one every frame, and the
// frames between are left unchanged, so they are not drawn.
class Bob : public pf::Component {
 public:
  static constexpr double kStepsPerSecond = 8;
  explicit Bob(float phase) : phase_(phase) {}
  // Taken here and not in the constructor: Piece places the object before adding this component,
  // and that place is the centre of the float.
  void Start() override { base_ = transform().localPosition(); }
  void Update() override {
    // Rounds the time down to an eighth of a second: 1.30 s is 10.4 steps, so t is 1.25. The small
    // addition keeps a time that lands just under a step through rounding, such as 2.99995 steps,
    // from falling back to the step before.
    float t = static_cast<float>(std::floor(pf::Time::time() * kStepsPerSecond + 1e-4) / kStepsPerSecond);
    // Offset from the stored base, not from the current position, so errors can't add up. One full
    // float takes about 2.9 seconds (2 pi / 2.2).
    transform().SetLocalPosition(base_ + pf::Vec3{0, 0.05f * std::sin(2.2f * t + phase_), 0});
  }

 private:
  float phase_;
  pf::Vec3 base_;
};

pf::Camera* MakeCamera(float world_width) {
  auto* go = pf::GameObject::Create("Main Camera");
  go->SetTag("MainCamera");
  go->transform().SetPosition({0, 0, -10});
  auto* camera = go->AddComponent<pf::Camera>();
  // The orthographic size is half the visible height. For a width of 9.4 at an aspect of 0.5625,
  // the height is about 16.7 and the size about 8.36, so the asked width fits whatever the
  // screen's shape.
  camera->SetOrthographicSize(world_width / camera->aspect() / 2);
  camera->SetBackgroundColor({0.12f, 0.16f, 0.32f, 1});
  return camera;
}

void PaintBackdrop(pf::Renderer& r) {
  const int bands = 96;
  float h = static_cast<float>(r.height()) / bands;
  for (int i = 0; i < bands; ++i) {
    // Divided by bands - 1, so the last band reaches t = 1 and the full end colour.
    float t = static_cast<float>(i) / (bands - 1);
    pf::Color c = pf::Color::Lerp({0.10f, 0.13f, 0.30f, 1}, {0.28f, 0.52f, 0.82f, 1}, t);
    // Each band is one pixel taller than its share, which hides seams where the band height isn't
    // whole; the next band paints over the overlap.
    r.FillRect({0, h * static_cast<float>(i), static_cast<float>(r.width()), h + 1}, c);
  }
  // A few soft light spots.
  for (int i = 0; i < 7; ++i) {
    float x = static_cast<float>(r.width()) * (0.1f + 0.13f * static_cast<float>(i));
    // Multiplying by 5 modulo 7 gives 0, 5, 3, 1, 6, 4, 2: each height is used once, but
    // neighbours don't form a visible slope.
    float y = static_cast<float>(r.height()) * (0.25f + 0.09f * static_cast<float>((i * 5) % 7));
    r.FillCircle({x, y}, 18.f + 6.f * static_cast<float>(i % 3), {1, 1, 1, 0.05f});
  }
}

// Painted once per renderer and screen size.
void Backdrop(pf::Renderer& r) {
  // Static, so the painted layer is kept from one frame to the next; a plain local would start
  // empty on each call.
  static pf::CachedLayer layer(PaintBackdrop);
  layer.Draw(r);
}

void ShadowText(pf::Renderer& r, const std::string& text, pf::Rect box, pf::TextStyle style) {
  pf::TextStyle shadow = style;
  // The shadow fades with the text: at a text alpha of 0.5 it gets 0.225.
  shadow.color = {0, 0, 0, 0.45f * style.color.a};
  // An eighteenth of the text size, but at least one pixel: size 90 is offset by 5, size 12 by 1.
  float off = std::max(1.f, style.size / 18);
  r.DrawText(text, {box.x + off, box.y - off, box.width, box.height}, shadow);
  r.DrawText(text, box, style);
}

// Makes one floating sprite. The position is relative to the parent, or to the world when the
// parent is null, as for the boosters. The phase shifts its float against the others.
pf::GameObject* Piece(const std::string& key, pf::Vec2 at, float size, int order, pf::GameObject* parent, float phase) {
  auto* go = pf::GameObject::Create(key, parent);
  go->transform().SetLocalPosition({at.x, at.y, 0});
  go->transform().SetLocalScale({size, size, 1});
  auto* sr = go->AddComponent<pf::SpriteRenderer>();
  sr->SetSprite(Art::Sprite(key));
  sr->SetSortingOrder(order);
  go->AddComponent<Bob>(phase);
  return go;
}

// The title; its start button is shown by the start gate.
void BuildTitle(pf::Scene&) {
  MakeCamera(9.4f);
  auto* backdrop = pf::GameObject::Create("Backdrop");
  backdrop->AddComponent<pf::DrawPassComponent>(pf::DrawPasses::kBackground, "Backdrop", Backdrop);

  // A small board: offset rows of bubbles, covers, blockers and collectables.
  auto* board = pf::GameObject::Create("Board");
  board->transform().SetPosition({0, 2.0f, 0});
  const float size = 0.98f, dx = 1.0f * size, dy = 0.85f * size;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> colours;
  for (int i = 0; i < Art::kBubbleColorCount; ++i) colours.push_back(Art::BubbleKey(i));
  // The first two rows index colours 0 to 9 directly, so kBubbleColorCount must be at least 10.
  rows.push_back({colours[0], colours[1], colours[2], colours[3], colours[4], colours[5], colours[6], colours[7], colours[8]});
  rows.push_back({colours[9], "Bubble/Rainbow", colours[7], colours[1], colours[3], colours[5], colours[6], colours[4]});
  rows.push_back({"Blocker/Stone", "Blocker/Rock", "Blocker/Iron", "Blocker/Void", "Blocker/Sticky", "Blocker/Spike",
                  "Blocker/Skull", "Blocker/NuclearBomb", "Blocker/LandMine"});
  rows.push_back({"Blocker/StoneFactory", "Blocker/IceTimedBomb", "Blocker/SmokeBomb", "Blocker/EnergyReset",
                  "Collectable/Fish", "Collectable/Leaf", "Booster/Treasure", "Blocker/SkullFactory"});
  // Column in the second row and the cover laid over it. Columns 0 and 1, a plain bubble and the
  // rainbow one, stay bare.
  std::vector<std::pair<int, std::string>> covers = {{2, "Cover/Ice"}, {3, "Cover/Cloud"}, {4, "Cover/MinusTwo"},
                                                     {5, "Cover/Cage"}, {6, "Cover/Wrap"}, {7, "Cover/Drop"}};
  for (size_t row = 0; row < rows.size(); ++row) {
    float shift = row % 2 ? dx / 2 : 0;
    // Nine pieces run from -3.92 to 3.92. Odd rows start half a step later and hold eight, from
    // -3.43 to 3.43, so both kinds are centred.
    float x0 = -4 * dx + shift;
    for (size_t col = 0; col < rows[row].size(); ++col) {
      pf::Vec2 at{x0 + dx * static_cast<float>(col), -dy * static_cast<float>(row)};
      // Neighbours in a row are 0.7 radians apart, so the board ripples instead of moving as one
      // block.
      float phase = static_cast<float>(row * 3 + col) * 0.7f;
      auto* piece = Piece(rows[row][col], at, size, 0, board, phase);
      if (row == 1)
        for (auto& [c, key] : covers)
          if (static_cast<size_t>(c) == col) {
            // A child of the piece, so it takes over the piece's scale and floats along with it
            // without a Bob of its own.
            auto* cover = pf::GameObject::Create(key, piece);
            cover->AddComponent<pf::SpriteRenderer>()->SetSprite(Art::Sprite(key));
            // Above the piece, which is drawn at order 0.
            cover->GetComponent<pf::SpriteRenderer>()->SetSortingOrder(1);
          }
    }
  }

  // Boosters along the bottom and the bubble in the launcher.
  std::vector<std::string> boosters = {"Booster/Bomb", "Booster/HorizontalBomb", "Booster/CircleBomb", "Booster/ColorBomb",
                                       "Booster/SuperAim", "Booster/EnergyFill", "Booster/AddBubble"};
  // Seven boosters, 1.3 apart, span -3.9 to 3.9.
  for (size_t i = 0; i < boosters.size(); ++i)
    Piece(boosters[i], {-3.9f + 1.3f * static_cast<float>(i), -6.3f}, 1.05f, 0, nullptr, static_cast<float>(i));
  Piece(Art::BubbleKey(1), {0, -1.75f}, 1.25f, 0, nullptr, 0);

  auto* ui = pf::GameObject::Create("Title");
  ui->AddComponent<pf::DrawPassComponent>(pf::DrawPasses::kUi, "Title", [](pf::Renderer& r) {
    // Measured at each draw, and all sizes below are fractions of them, so the layout follows the
    // screen: at a width of 1080 the title is 162 high.
    float w = static_cast<float>(r.width()), h = static_cast<float>(r.height());
    pf::TextStyle title;
    title.size = w * 0.15f;
    title.bold = true;
    title.align = pf::TextAlign::Center;
    title.color = {1, 0.93f, 0.55f, 1};
    // Static because this function runs for each draw; the strings are built only once.
    static const std::string kName = "Pellmora";
    static const std::string kSubtitle = "Bubble Shooter · バブルシューター · 泡泡射手";
    static const std::string kHint = "Match three bubbles of one colour to pop them. Every colour has its own mark.";
    ShadowText(r, kName, {0, h * 0.86f, w, h * 0.12f}, title);
    pf::TextStyle sub;
    sub.size = w * 0.045f;
    sub.align = pf::TextAlign::Center;
    ShadowText(r, kSubtitle, {0, h * 0.815f, w, h * 0.05f}, sub);

    pf::Rect card{w * 0.08f, h * 0.24f, w * 0.84f, h * 0.11f};
    Art::DrawNineSlice(r, "UI/Panel", card);
    pf::TextStyle info;
    info.size = w * 0.036f;
    info.align = pf::TextAlign::Center;
    info.valign = pf::TextVAlign::Middle;
    info.color = {0.35f, 0.22f, 0.12f, 1};
    // The hint keeps a margin of 5% of the screen width on both sides of the card, which leaves it
    // 74% of the width.
    r.DrawText(kHint, {card.x + w * 0.05f, card.y, card.width - w * 0.1f, card.height}, info);
  });

  AddStartGate();
}

void BuildGameScreen(pf::Scene& scene) {
  PellmoraKit::GameScreen::BuildScene(scene);
  // The level's story player with the levels' lessons.
  PellmoraKit::StoryManager* stories = PellmoraKit::StoryLayer::Build();
  for (PellmoraKit::Story& story : PellmoraKit::LevelStories()) stories->AddStory(std::move(story));
  AddHubPlayTime(scene);
  AddBackgroundMusic();
  // A negative number ends the build here, without an autoplayer. Zero is a real setting and goes
  // on.
  const int autoPlayShots = GameContext::Current().Own<SceneRun>().autoPlayShots;
  if (autoPlayShots < 0) return;
  auto* player = pf::GameObject::Create("AutoPlayer")->AddComponent<PellmoraKit::AutoPlayer>();
  // The autoplayer needs the screen built above, which is found among the scene's root objects.
  for (pf::GameObject* root : scene.GetRootGameObjects())
    if (auto* screen = root->GetComponent<PellmoraKit::GameScreen>()) player->screen = screen;
  player->shots = autoPlayShots;
}

void BuildArtGallery(pf::Scene&) {
  MakeCamera(9);
  auto* ui = pf::GameObject::Create("Gallery");
  ui->AddComponent<pf::DrawPassComponent>(pf::DrawPasses::kUi, "Gallery", [](pf::Renderer& r) { ArtGallery::Draw(r); });
}

}  // namespace

// Takes effect when the game scene is next built, since the number is read only there.
void SetAutoPlay(pf::Engine& engine, int shots) { GameContext::Of(engine).Own<SceneRun>().autoPlayShots = shots; }

void AddManagers() {
  // Called after each scene load, so this check is what keeps the set single. The transition
  // manager stands for all of them, as they are made together.
  if (TransitionManager::Instance()) return;
  // Both survive scene loads; a later copy would destroy itself.
  pf::GameObject* managers = pf::GameObject::Create("Managers");
  auto* clock = managers->AddComponent<TimeManager>();
  clock->useSystemTime = false;  // the back-end's time, when it is connected and answers
  // Without a configuration the clock keeps the value it already has.
  if (auto config = PellmoraKit::GameConfiguration::Load()) clock->piggyBankRemainHourNum = config->piggyBankRemainHourNum;
  managers->AddComponent<TransitionManager>();
  managers->AddComponent<PellmoraKit::EventDataManager>();
  AddStoreManagers(managers);
  managers->AddComponent<FacebookManager>();
  managers->AddComponent<TwitterManager>();
  AddAdManagers();
}

void RegisterScenes(pf::Engine& engine) {
  GameContext& context = GameContext::Of(engine);
  ConnectGameBoard(context);
  ConnectGameScreen(context);
  // The scene being left is where the game screen goes back to.
  SceneRun& run = context.Own<SceneRun>();
  // Forgets a scene shown before this registration, so the first load saves no previous scene.
  run.current.clear();
  // The handler holds a reference to the SceneRun, which therefore has to live in the context for
  // as long as the engine reports loads.
  engine.sceneLoaded().Add([&run](const std::string& name) {
    // Going from "Boot" to "GameScreen" saves "Boot". Loading "GameScreen" again saves nothing, so
    // a replayed level still goes back to "Boot" and not to itself.
    if (!run.current.empty() && run.current != name) SceneSaves::PreviousScene().Set(run.current);
    run.current = name;
    AddManagers();
    AddSoundSystem();
  });
  RegisterBootScenes(engine);
  engine.RegisterScene(kHomeScene, BuildTitle);
  engine.RegisterScene(kGameScene, BuildGameScreen);
  engine.RegisterScene("ArtGallery", BuildArtGallery);
  RegisterDemoScenes(engine);
  RegisterAdScenes(engine);
  RegisterLevelScenes(engine);
  RegisterPlayerScenes(engine);
  RegisterShopScenes(engine);
  RegisterLevelMapFrameScene(engine);
  RegisterPlayerInfoDemoScenes(engine);
  RegisterLeaderboardDemo(engine);
  // Developer builds only: the puzzle packages' views, the chess tools and the developer popups.
#if PELLMORA_DEVTOOLS
  RegisterPackageViewScene(engine);
  // The builder is handed over because it is local to this file and can't be named from another.
  RegisterChessScenes(engine, BuildGameScreen);
  RegisterDeveloperPopups(engine);
#endif
  PellmoraKit::GamePopups::RegisterTemplates();
}

}  // namespace app
