#include "app/level_screens.h"

#include <string>

#include "app/ads_setup.h"
#include "app/boot_scenes.h"
#include "app/daily_demo.h"
#include "app/sound_setup.h"
#include "characters/roster/character_selection.h"
#include "economy/economy_links.h"
#include "economy/item_manager.h"
#include "foundation/player_saves.h"
#include "game/board/level_info.h"
#include "game/board/level_system.h"
#include "game/popups/end_popups.h"
#include "game/popups/level_start_popups.h"
#include "game/popups/run_end_popups.h"
#include "game/screen/game_screen.h"
#include "online/resource_manager.h"
#include "progression/level_map/level_map_parts.h"
#include "progression/level_map/level_screen.h"
#include "game/board/game_configuration.h"
#include "platform/core/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "ui/popups/popup_look.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/transition_manager.h"
#include "app/player_screens.h"

namespace app {
namespace {

// The way to the screens the level map will hold as tabs: animals, gacha, shop, profile, goals.
void AddMenuRow(pf::GameObject* canvasObject, BaseScreen* screen) {
  struct Entry {
    const char* token;
    const char* scene;  // null: the shop, opened over the map
  };
  const Entry entries[] = {{"MenuCharacters", kCharactersScene},
                           {"MenuGacha", kGachaScene},
                           {"Shop", nullptr},
                           {"MenuProfile", kProfileScene},
                           {"MenuAchievements", kAchievementsScene}};
  // Five across the screen, clear of its edges, their names of one size inside the buttons' rims
  // (a name too long for its button, as in some languages, shrinks to fit).
  constexpr pf::Vec2 kButton{188, 100};
  constexpr float kPitch = 200;
  for (int i = 0; i < 5; ++i) {
    const Entry entry = entries[i];
    pf::Text* label = nullptr;
    pf::Button* button = PopupLook::AddButton(canvasObject, std::string("Menu") + std::to_string(i),
                                              PopupLook::Tr(entry.token), {kPitch * static_cast<float>(i - 2), -870},
                                              kButton, PopupLook::kAcceptArt, pf::Color::White(), &label);
    label->rectTransform()->SetAnchoredPosition({0, 2});
    label->rectTransform()->SetSizeDelta({kButton.x - 40, 54});
    label->resizeTextForBestFit = true;
    label->resizeTextMaxSize = label->fontSize = 34;
    label->resizeTextMinSize = 20;
    button->onClick.Add([ref = pf::Ref<BaseScreen>(screen), entry] {
      BaseScreen* s = ref.Get();
      if (!s) return;
      if (!entry.scene) {
        EconomyLinks::Get().showShopPanel(s, EntityType::Gem);
        return;
      }
      GoToScene(entry.scene);
    });
  }
}

// The tabs' places while the map has no tab frame: the shop over the map, the others as scenes.
void OpenTabScene(BaseScreen* screen, int tab) {
  using PellmoraKit::LevelScreen;
  if (tab == LevelScreen::kShopTab) return EconomyLinks::Get().showShopPanel(screen, EntityType::Gem);
  if (tab == LevelScreen::kCharacterTab) return GoToScene(kCharactersScene);
  if (tab == LevelScreen::kGachaTab) return GoToScene(kGachaScene);
  if (tab == LevelScreen::kProfileTab) return GoToScene(kProfileScene);
}

void BuildLevelMap(pf::Scene&) {
  pf::GameObject* canvasObject = BuildScreenCanvas({0.42f, 0.66f, 0.9f, 1});
  PellmoraKit::LevelMapPopups::RegisterTemplates();
  auto* screen = PellmoraKit::LevelScreen::Build(canvasObject, PellmoraKit::GameConfiguration::Load(),
                                                 PellmoraKit::LevelSystem::Load());
  screen->compensationCheck = [](BaseScreen& s, std::function<void()> next) {
    CheckOldToNewCompensation(s, std::move(next));
  };
  screen->openTabWithoutFrame = [ref = pf::Ref<PellmoraKit::LevelScreen>(screen)](int tab) {
    if (auto* s = ref.Get()) OpenTabScene(s, tab);
  };
  AddRewardedAdButton(canvasObject, screen, {170, 830}, {440, 120});
  AddDailyViewButton(canvasObject, screen, {380, -740});
  AddMenuRow(canvasObject, screen);
  AddBackgroundMusic();
}

enum class ShownPopup { Win, Lose, EndChallenge, Pause };

// Opens one of the level's popups over the level once play could start (shown only: nothing is
// granted or saved).
class EndPopupShow : public pf::Component {
 public:
  pf::Ref<PellmoraKit::GameScreen> screen;
  ShownPopup shown = ShownPopup::Win;
  void Update() override {
    PellmoraKit::GameScreen* s = screen.Get();
    if (done || !s || !s->CanPlayerShoot() || !s->GetLevelInfo()) return;
    done = true;
    const auto& info = *s->GetLevelInfo();
    if (shown == ShownPopup::Pause) {
      s->OpenPausePopup();
      return;
    }
    if (shown == ShownPopup::EndChallenge) {
      s->OpenPopup<PellmoraKit::EndChallengePopup>(PellmoraKit::EndChallengePopup::kKey, [](PellmoraKit::EndChallengePopup* p) {
        p->SetScore(5);
        p->SimpleSetRewards({IapPack::IapReward(EntityType::Coin, -1, 5 * PellmoraKit::EndChallengePopup::kCoinsPerLevel)});
        if (auto* badge = p->highScoreObj.Get()) badge->SetActive(true);
        if (auto* shine = p->highScoreShineObj.Get()) shine->SetActive(true);
      });
      return;
    }
    if (shown == ShownPopup::Lose) {
      s->OpenPopup<PellmoraKit::IEndGamePopup>(PellmoraKit::LosePopup::kKey,
                                               [&info](PellmoraKit::IEndGamePopup* p) { p->SetScore(info.Star1Score); });
      return;
    }
    auto rewards = s->levelSystem ? s->levelSystem->GetLevelRewards(info.Number - 1) : std::vector<RewardPtr>{};
    s->OpenPopup<PellmoraKit::IEndGamePopup>(PellmoraKit::WinPopup::kKey, [&info, rewards](PellmoraKit::IEndGamePopup* p) {
      p->SetStars(2);
      p->SetScore(info.Star2Score);
      p->SetRewards(rewards);
    });
  }

 private:
  bool done = false;
};

void BuildEndPopupShow(pf::Scene& scene, ShownPopup shown) {
  PellmoraKit::GameScreen::BuildScene(scene);
  auto* show = pf::GameObject::Create("EndPopupShow")->AddComponent<EndPopupShow>();
  show->shown = shown;
  for (pf::GameObject* root : scene.GetRootGameObjects())
    if (auto* s = root->GetComponent<PellmoraKit::GameScreen>()) show->screen = s;
}

}  // namespace

pf::GameObject* BuildScreenCanvas(pf::Color background) {
  StandardPopups::RegisterTemplates();
  if (!ResourceManager::Instance()) pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
  if (!ItemManager::Instance()) pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
  pf::GameObject* canvasObject = pf::CreateUIObject("Canvas");
  canvasObject->AddComponent<pf::Canvas>()->referenceResolution = {1080, 1920};
  pf::GameObject* sky = pf::CreateUIObject("Background", canvasObject);
  sky->GetComponent<pf::RectTransform>()->Stretch();
  sky->AddComponent<pf::UIImage>()->color = background;
  return canvasObject;
}

void GoToScene(const std::string& scene) {
  if (TransitionManager* transitions = TransitionManager::Instance())
    transitions->LoadLevel(scene);
  else
    pf::SceneManager::LoadScene(scene);
}

void RegisterLevelScenes(pf::Engine& engine) {
  engine.RegisterScene(kLevelScene, BuildLevelMap);
  engine.RegisterScene(kWinPopupScene, [](pf::Scene& scene) { BuildEndPopupShow(scene, ShownPopup::Win); });
  engine.RegisterScene(kLosePopupScene, [](pf::Scene& scene) { BuildEndPopupShow(scene, ShownPopup::Lose); });
  engine.RegisterScene(kEndChallengePopupScene,
                       [](pf::Scene& scene) { BuildEndPopupShow(scene, ShownPopup::EndChallenge); });
  engine.RegisterScene(kPausePopupScene, [](pf::Scene& scene) { BuildEndPopupShow(scene, ShownPopup::Pause); });
}

}  // namespace app
