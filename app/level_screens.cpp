/*
 * Builds the level map scene and the four scenes that show a win, lose, end-of-challenge or pause
 * popup, and registers each under its name. The map scene starts from the shared canvas, builds
 * the LevelScreen on it, puts the tab frame around it, then copies the frame's parts into the
 * screen and points the frame's buttons at the screen's methods. The popup scenes build a normal
 * game screen and add a component that waits until the player could shoot, then opens one popup
 * with sample values.
 */
#include "app/level_screens.h"
#include "app/level_map_frame.h"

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
#include "progression/challenge/challenge_level_popup.h"
#include "progression/level_map/level_map_parts.h"
#include "progression/level_map/level_screen.h"
#include "progression/story/intro_story.h"
#include "progression/story/story_layer.h"
#include "progression/story/story_manager.h"
#include "social/leaderboard/leaderboard_look.h"
#include "social/mailbox/mailbox_views.h"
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

void BuildLevelMap(pf::Scene&) {
  pf::GameObject* canvasObject = BuildScreenCanvas({0.42f, 0.66f, 0.9f, 1});
  // The templates come before the frame below, whose tab and panel groups start once they are
  // registered.
  PellmoraKit::LevelMapPopups::RegisterTemplates();
  PellmoraKit::ChallengeLevelPopup::RegisterTemplate();
  LeaderboardLook::RegisterTemplates();
  MailboxLook::RegisterTemplates();
  using PellmoraKit::LevelScreen;
  auto* screen = LevelScreen::Build(canvasObject, PellmoraKit::GameConfiguration::Load(),
                                    PellmoraKit::LevelSystem::Load());
  // The check receives next, the step that follows it, and passes it on instead of calling it
  // here, so going on is left to CheckOldToNewCompensation.
  screen->compensationCheck = [](BaseScreen& s, std::function<void()> next) {
    CheckOldToNewCompensation(s, std::move(next));
  };
  // Added before the frame, which is drawn over what the canvas already holds.
  AddRewardedAdButton(canvasObject, screen, {170, 700}, {440, 120});
  // The map's story player, with the first start's introduction.
  PellmoraKit::StoryLayer::Build()->AddStory(PellmoraKit::IntroStory(*screen));
  // The tab frame around the map: it starts the map as its panel 2.
  LevelMapFrame frame = BuildLevelMapFrame(canvasObject, screen, screen);
  // The same LevelScreen went in twice, as the frame's screen and as its map panel; now it takes
  // over the parts, as the frame itself is a local that ends with this function.
  screen->panelGroup = frame.panelGroup;
  screen->tabGroup = frame.tabGroup;
  screen->topCanvasObj = frame.topCanvasObj;
  screen->piggyBankButton = frame.piggyBankButton;
  screen->dailyViewButtonRenderer = frame.dailyViewButtonRenderer;
  screen->specialOfferButtonRenderings = frame.specialOfferButtonRenderings;
  screen->uiGlowTemplate = frame.uiGlowTemplate;
  // The buttons share this actions object, so what is set here still reaches them after the local
  // frame is gone.
  if (frame.actions) {
    // Turns a LevelScreen method without arguments into a button action. It holds a Ref and looks
    // the screen up at each press, so a press that finds no screen does nothing.
    auto on = [ref = pf::Ref<LevelScreen>(screen)](void (LevelScreen::*open)()) {
      return [ref, open] {
        if (LevelScreen* s = ref.Get()) (s->*open)();
      };
    };
    frame.actions->showPiggyBank = on(&LevelScreen::ShowPiggyBankPopup);
    frame.actions->showDailyView = on(&LevelScreen::ShowDailyViewPopup);
    frame.actions->showBeginnerPack = on(&LevelScreen::ShowBeginnerPackPopup);
    frame.actions->showAreaPack = on(&LevelScreen::ShowAreaPackPopup);
    frame.actions->showSmallMonthCard = on(&LevelScreen::ShowSmallMonthCardPopup);
    frame.actions->showMidMonthCard = on(&LevelScreen::ShowMidMonthCardPopup);
    frame.actions->showChallenge = on(&LevelScreen::ShowChallengeLevelPopup);
    // Written out because OpenNamedPopup takes arguments and does not fit the method pointer that
    // on expects.
    frame.actions->showLeaderboard = [ref = pf::Ref<LevelScreen>(screen)] {
      if (LevelScreen* s = ref.Get()) s->OpenNamedPopup("LeaderboardPopup", true);
    };
    frame.actions->showNotice = on(&LevelScreen::ShowNoticePopup);
  }
  AddBackgroundMusic();
}

// Selects the branch in EndPopupShow::Update; Win has no test of its own there and is what remains
// after the other three.
enum class ShownPopup { Win, Lose, EndChallenge, Pause };

// Opens one of the level's popups over the level once play could start (shown only: nothing is
// granted or saved).
class EndPopupShow : public pf::Component {
 public:
  pf::Ref<PellmoraKit::GameScreen> screen;
  ShownPopup shown = ShownPopup::Win;
  void Update() override {
    PellmoraKit::GameScreen* s = screen.Get();
    // Tried again each frame until the screen, the right to shoot and the level info are all
    // there; the info is dereferenced just below.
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
        // Five matches the score above: one coin reward of 5 times kCoinsPerLevel.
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
    // The rewards are looked up by an index one below the level's number, so level 1 asks for 0.
    // Without a level system the list is empty and the popup still opens.
    auto rewards = s->levelSystem ? s->levelSystem->GetLevelRewards(info.Number - 1) : std::vector<RewardPtr>{};
    s->OpenPopup<PellmoraKit::IEndGamePopup>(PellmoraKit::WinPopup::kKey, [&info, rewards](PellmoraKit::IEndGamePopup* p) {
      // Two stars go with the score at the second star's threshold, so the sample agrees with
      // itself.
      p->SetStars(2);
      p->SetScore(info.Star2Score);
      p->SetRewards(rewards);
    });
  }

 private:
  // Set before the popup opens, so it opens once per scene.
  bool done = false;
};

void BuildEndPopupShow(pf::Scene& scene, ShownPopup shown) {
  PellmoraKit::GameScreen::BuildScene(scene);
  auto* show = pf::GameObject::Create("EndPopupShow")->AddComponent<EndPopupShow>();
  show->shown = shown;
  // BuildScene has to run first, as the game screen is searched among the scene's root objects
  // only. If none is found, show->screen stays empty and no popup opens.
  for (pf::GameObject* root : scene.GetRootGameObjects())
    if (auto* s = root->GetComponent<PellmoraKit::GameScreen>()) show->screen = s;
}

}  // namespace

pf::GameObject* BuildScreenCanvas(pf::Color background) {
  StandardPopups::RegisterTemplates();
  // Each manager is created only when no instance exists yet, so building another screen does not
  // add a second one.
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
  // The lambdas fix the popup argument, so these four scenes differ only in what EndPopupShow
  // opens.
  engine.RegisterScene(kWinPopupScene, [](pf::Scene& scene) { BuildEndPopupShow(scene, ShownPopup::Win); });
  engine.RegisterScene(kLosePopupScene, [](pf::Scene& scene) { BuildEndPopupShow(scene, ShownPopup::Lose); });
  engine.RegisterScene(kEndChallengePopupScene,
                       [](pf::Scene& scene) { BuildEndPopupShow(scene, ShownPopup::EndChallenge); });
  engine.RegisterScene(kPausePopupScene, [](pf::Scene& scene) { BuildEndPopupShow(scene, ShownPopup::Pause); });
}

}  // namespace app
