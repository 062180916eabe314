// Sharing in the running game: the gacha reveal's share panel carries the drawn character's tag,
// and its share button brings up the overlay, which saves the captured screen as a file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/character_demo.h"
#include "app/game.h"
#include "characters/gacha/gacha_animation_view.h"
#include "characters/gacha/gacha_pool_info.h"
#include "foundation/localization.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/render/draw_passes.h"
#include "platform/render/renderer.h"
#include "platform/storage/prefs.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "social/share/share_overlay.h"
#include "social/share/social_share_panel.h"

namespace {

TEST(ShareScenesTest, TheGachaRevealsSharePanelSavesAPictureOfTheDrawnCharacter) {
  pf::Log::SetQuiet(true);
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  // No pictures folder named: the picture goes to the test's data folder, not the user's pictures.
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  // Copied because setenv may invalidate the pointer getenv returned; afterwards oldConfig only
  // tells whether the variable was set.
  const std::string restore = oldConfig ? oldConfig : "";
  setenv("XDG_CONFIG_HOME", (pf::PlayerPrefs::DataFolder() + "/config").c_str(), 1);
  auto renderer = pf::CreateOffscreenRenderer(360, 640);
  pf::SetCurrentRenderer(renderer.get());
  {
    // The inner scope destroys the runner, and the engine with it, while the renderer is still
    // current and the changed environment still holds.
    pf::HeadlessRunner runner;
    pf::DrawPasses::Attach(runner.engine());
    ASSERT_TRUE(app::BuildGame(runner.engine(), {}).empty());
    Translations::SetCurrentLanguage("English");
    ASSERT_TRUE(runner.engine().LoadSceneNow(CharacterDemoScreen::kGachaScene));
    SocialSharePanel* panel = nullptr;
    GachaAnimationView* view = nullptr;
    // The panel can be found before its tags are filled in, so the wait needs all three
    // conditions; their order keeps a null panel from being dereferenced.
    ASSERT_TRUE(runner.StepUntil(
        [&] {
          view = pf::GameObject::FindObjectOfType<GachaAnimationView>();
          panel = pf::GameObject::FindObjectOfType<SocialSharePanel>();
          return view && panel && !panel->hashTagTokens.empty();
        },
        1200));
    // The view's index is one past the character on show: 1 means characterDatas[0]. A value of 0
    // gives -1, which the assertion stops before the cast to size_t makes it a huge index.
    const int shown = view->currentResultCharacterIdx - 1;
    ASSERT_GE(shown, 0);
    const std::string name = view->characterDatas[static_cast<size_t>(shown)]->characterName;
    EXPECT_EQ(panel->hashTagTokens, (std::vector<std::string>{"Pellmora", "Gacha", name}));
    EXPECT_EQ(panel->shareTitleText->text, Translations::Translate("ShowOff"));

    panel->gameObject()->FindChild("ShareScreenShotButton")->GetComponent<pf::Button>()->Press();
    ShareOverlay* overlay = nullptr;
    // The predicate assigns overlay as well as testing it, so the pointer is set once the wait
    // succeeds.
    ASSERT_TRUE(runner.StepUntil([&] { return (overlay = pf::GameObject::FindObjectOfType<ShareOverlay>()) != nullptr; },
                                 10));
    EXPECT_EQ(overlay->Request().text, SocialSharePanel::ShareText("GachaShareText", {"Pellmora", "Gacha", name}));
    overlay->gameObject()->FindChild("Panel/SavePictureButton")->GetComponent<pf::Button>()->Press();
    // No frame is stepped after the press, so the path must be set by the time Press returns.
    ASSERT_FALSE(overlay->SavedPicture().empty());
    // Decoding the file shows it is a readable picture, and its width must match the 360 given to
    // the offscreen renderer.
    std::optional<pf::Image> saved = pf::LoadPng(overlay->SavedPicture());
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->width, 360);
    EXPECT_EQ(std::filesystem::path(overlay->SavedPicture()).parent_path(), pf::PlayerPrefs::DataFolder());
  }
  // Cleared while the unique_ptr still owns the renderer, so the current pointer never dangles.
  pf::SetCurrentRenderer(nullptr);
  // A variable that was unset is removed again, since restoring it as an empty string would leave
  // it defined.
  if (oldConfig) setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
