// Sharing: the share text, the capture's wait and clean-up, and a picture shared to a file through
// the overlay the desktop shows as its share sheet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/desktop.h"
#include "platform/render/draw_passes.h"
#include "platform/render/renderer.h"
#include "platform/storage/prefs.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "progression/story/story_layer.h"
#include "progression/story/story_manager.h"
#include "social/share/screenshot_utils.h"
#include "social/share/share_overlay.h"
#include "social/share/social_share_panel.h"
#include "support/temp_dir.h"
#include "ui/popups/screen_test_util.h"

namespace {

namespace fs = std::filesystem;
using screens_test::ScreenFixture;

// Drives the sharing code on a headless engine and checks what the player ends up with: the
// composed text, the picture file, the clipboard and the logged result. The wait and the capture
// are coroutines, so tests start them on a component, step the runner and read the answer from a
// callback. Captures need DrawnFrames set up first, since it supplies the renderer they read. In
// the overlay test a press on the panel leads to a capture, the capture to the overlay, and
// closing the overlay to a result in the log.
pf::Button* ButtonIn(pf::GameObject* root, const std::string& name) {
  pf::GameObject* o = root ? root->FindChild(name) : nullptr;
  return o ? o->GetComponent<pf::Button>() : nullptr;
}

// Taps the button where the player sees it.
void Tap(pf::HeadlessRunner& runner, pf::Button* button) {
  // A failed ASSERT returns from this helper alone; the calling test records the failure and
  // carries on.
  ASSERT_NE(button, nullptr);
  const pf::Rect r = button->GetComponent<pf::RectTransform>()->screenRect();
  // The tap enters at a screen point instead of calling Press(), so whatever lies in front there
  // would receive it first.
  runner.Tap({r.x + r.width / 2, r.y + r.height / 2});
  runner.Step(2);
}

// Compares whole lines, so a result line with an extra target does not match.
bool Logged(const std::string& text) {
  for (const pf::LogLine& line : pf::Log::Captured())
    if (line.text == text) return true;
  return false;
}

// An ofstream creates no folders, hence the first step. An existing file is overwritten, and the
// temporary stream closes at the end of its statement, so the bytes are written when this returns.
void Touch(const std::string& path, const std::string& bytes = "x") {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Runs the routines it is handed.
class Host : public pf::Component {};

// A renderer whose frames the engine draws, for the captures.
struct DrawnFrames {
  explicit DrawnFrames(pf::Engine& engine) : renderer(pf::CreateOffscreenRenderer(360, 640)) {
    pf::SetCurrentRenderer(renderer.get());
    pf::DrawPasses::Attach(engine);
  }
  // The body runs before the members are destroyed, so the engine's raw pointer is cleared while
  // the renderer still exists.
  ~DrawnFrames() { pf::SetCurrentRenderer(nullptr); }
  std::unique_ptr<pf::Renderer> renderer;
};

TEST(ShareTextTest, TextThenEachHashtagWithItsBlankAndThePostsTagsApart) {
  ScreenFixture::Quiet();
  const std::string text = Translations::Translate("GachaShareText");
  // A key without a translation comes back unchanged. Without this check a missing text would go
  // unnoticed, as both sides of the comparisons below would hold the bare key.
  ASSERT_NE(text, "GachaShareText");
  struct Case {
    std::vector<std::string> tags;
    std::string shared;
    std::vector<std::string> posted;
  };
  const Case cases[] = {
      {{"Pellmora", "Gacha"}, text + "\n#Pellmora #Gacha ", {"#Pellmora", "#Gacha"}},
      {{}, text + "\n", {}},
      // A character's name without a translation is its own tag.
      {{"NoSuchAnimal"}, text + "\n#NoSuchAnimal ", {"#NoSuchAnimal"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SocialSharePanel::ShareText("GachaShareText", c.tags), c.shared);
    EXPECT_EQ(SocialSharePanel::PostHashtags(c.tags), c.posted);
  }
  // In English the expected tags equal their keys; a second language shows that the tag itself is
  // translated.
  Translations::SetCurrentLanguage("Japanese");
  EXPECT_EQ(SocialSharePanel::PostHashtags({"Gacha"}), std::vector<std::string>{"#" + Translations::Translate("Gacha")});
  EXPECT_NE(Translations::Translate("Gacha"), "Gacha");
  Translations::SetCurrentLanguage("English");
}

TEST(ScreenShotWaitTest, LooksEveryTenthOfASecondUntilTheTimeOut) {
  struct Case {
    int writtenAtMs;  // -1: never
    bool found;
    // A file is noticed at the next look, not when it is written: one from 4850 ms is answered at
    // 4900 ms, so 4.9.
    double answeredBy;  // seconds
  };
  // Looks at 0, 100, ... 4900 ms: a file that comes at 4950 ms is not seen.
  const Case cases[] = {{-1, false, 5.0}, {0, true, 0.0}, {4850, true, 4.9}, {4950, false, 5.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writtenAtMs);
    ScreenFixture::Quiet();
    // Frames of 0.01 s put ten steps between two looks; the tolerance of 0.03 s further down is
    // three such frames.
    pf::HeadlessRunner runner(1, 0.01);
    auto* host = pf::GameObject::Create("Host")->AddComponent<Host>();
    const std::string path = pf::PlayerPrefs::DataFolder() + "/waited.png";
    // The cases share one path, and the case before may have left its file there.
    fs::remove(path);
    // The first look comes at 0 ms, so this file has to exist before the routine starts.
    if (c.writtenAtMs == 0) Touch(path);
    std::optional<bool> answer;
    double answeredAt = -1;
    const double start = runner.engine().timeState().unscaled_time;
    host->StartCoroutine(ScreenShotUtils::WaitForScreenShot(path, ScreenShotUtils::kTimeoutMilliSec, [&](bool found) {
      answer = found;
      answeredAt = runner.engine().timeState().unscaled_time - start;
    }));
    // The bound lies a second past the time-out, so a wait that fails to answer ends in the ASSERT
    // below instead of looping forever.
    while (!answer && runner.engine().timeState().unscaled_time - start < 6) {
      runner.Step();
      const double now = runner.engine().timeState().unscaled_time - start;
      if (c.writtenAtMs > 0 && !fs::exists(path) && now * 1000 >= c.writtenAtMs) Touch(path);
    }
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, c.found);
    EXPECT_NEAR(answeredAt, c.answeredBy, 0.03);
    EXPECT_EQ(Logged("Wait for screenshot time out!"), !c.found);
  }
}

TEST(ScreenShotTest, ACaptureReplacesOnlyItsOwnFileAndASecondOneWaits) {
  ScreenFixture f;
  DrawnFrames frames(f.runner.engine());
  const std::string data = pf::PlayerPrefs::DataFolder();
  // The player's own pictures in the data folder, and an older capture.
  const std::vector<std::string> kept = {data + "/keep.png", data + "/photos/holiday.png",
                                         ScreenShotUtils::CaptureFolder() + "/notes.txt"};
  for (const std::string& path : kept) Touch(path);
  // Bytes that are no picture: loading the PNG further down proves that the capture really
  // replaced them.
  Touch(ScreenShotUtils::CapturePath(), "old");
  Touch(ScreenShotUtils::CaptureFolder() + "/older.png", "old");
  f.runner.Step(2);

  std::vector<std::optional<std::string>> answers;
  auto record = [&](std::optional<std::string> address) { answers.push_back(std::move(address)); };
  f.screen->StartCoroutine(ScreenShotUtils::TakeScreenShot(record));
  f.screen->StartCoroutine(ScreenShotUtils::TakeScreenShot(record));  // refused while the first runs
  f.runner.StepUntil([&] { return answers.size() == 2; }, 30);
  ASSERT_EQ(answers.size(), 2u);
  // Answers are stored in order of arrival. The second routine is turned down at once, while the
  // first still needs frames, so the refusal comes first.
  EXPECT_EQ(answers[0], std::nullopt);
  EXPECT_EQ(answers[1], "file://" + ScreenShotUtils::CapturePath());
  for (const std::string& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
  // This older picture shares its folder with notes.txt, which has to survive: the clean-up takes
  // old captures, not the whole folder.
  EXPECT_FALSE(fs::exists(ScreenShotUtils::CaptureFolder() + "/older.png"));
  std::optional<pf::Image> capture = pf::LoadPng(ScreenShotUtils::CapturePath());
  ASSERT_TRUE(capture.has_value());
  EXPECT_EQ(capture->width, 360);
  EXPECT_EQ(capture->height, 640);

  // Free again once it answered, and when a capture's routine is stopped half-way.
  pf::GameObject* holder = pf::GameObject::Create("Holder");
  holder->AddComponent<Host>()->StartCoroutine(ScreenShotUtils::TakeScreenShot(record));
  // Destroying the holder ends its routine before it can answer. The capture has to give up its
  // claim even so, or the next one would be refused.
  pf::DestroyImmediate(holder);
  answers.clear();
  f.screen->StartCoroutine(ScreenShotUtils::TakeScreenShot(record));
  f.runner.StepUntil([&] { return !answers.empty(); }, 30);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].has_value());
}

TEST(ShareOverlayTest, AScreenShotIsSavedIntoThePicturesFolderThroughTheOverlay) {
  ScreenFixture f;
  DrawnFrames frames(f.runner.engine());
  // The player's pictures folder, as xdg-user-dir reads it from the user's folder settings.
  TempDir home;
  fs::create_directories(home / "config");
  fs::create_directories(home / "Pictures");
  std::ofstream(home / "config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"" << (home / "Pictures") << "\"\n";
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  // Copied because a later setenv may invalidate the pointer getenv returned; afterwards oldConfig
  // just tells whether the variable was set.
  const std::string restore = oldConfig ? oldConfig : "";
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);

  // The story layer blocks the screen's input while the overlay is up.
  PellmoraKit::StoryManager* stories = PellmoraKit::StoryLayer::Build();
  SocialSharePanel* panel = SocialSharePanel::Build(f.canvas->gameObject(), {0, 0});
  panel->Init("ShowOff", "GachaShareText", {"Pellmora", "Gacha"});
  EXPECT_EQ(panel->shareTitleText->text, Translations::Translate("ShowOff"));
  f.runner.Step(2);
  ButtonIn(panel->gameObject(), "ShareScreenShotButton")->Press();
  ShareOverlay* overlay = nullptr;
  // The overlay appears once the capture is finished, which takes a number of frames; the
  // condition stores the pointer as it searches.
  f.runner.StepUntil([&] { return (overlay = pf::GameObject::FindObjectOfType<ShareOverlay>()) != nullptr; }, 10);
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->Request().file, SocialSharePanel::SharePicturePath());
  EXPECT_EQ(overlay->Request().text, SocialSharePanel::ShareText("GachaShareText", {"Pellmora", "Gacha"}));
  EXPECT_TRUE(overlay->pictureImage->gameObject()->activeSelf());
  f.runner.Step();

  EXPECT_TRUE(stories->maskObj->activeSelf());
  // Tapped on the overlay, over the story layer's block.
  pf::GameObject* root = overlay->gameObject();
  Tap(f.runner, ButtonIn(root, "Panel/CopyTextButton"));
  EXPECT_EQ(pf::Desktop::ClipboardText(), overlay->Request().text + "\n" + overlay->Request().url);
  Tap(f.runner, ButtonIn(root, "Panel/SavePictureButton"));
  const std::string saved = overlay->SavedPicture();
  // The overlay picks the file name itself, so the test checks the folder and then loads whatever
  // path it reports.
  EXPECT_EQ(fs::path(saved).parent_path(), home.path / "Pictures");
  std::optional<pf::Image> picture = pf::LoadPng(saved);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->width, 360);
  ButtonIn(root, "Panel/CloseButton")->Press();
  f.runner.Step(2);
  EXPECT_EQ(pf::GameObject::FindObjectOfType<ShareOverlay>(), nullptr);
  // The targets are listed in the order they were used, copy before save, joined by a comma
  // without a blank.
  EXPECT_TRUE(Logged("result Shared, target clipboard,pictures"));
  EXPECT_FALSE(stories->maskObj->activeSelf());

  // Closed without doing anything: cancelled.
  ButtonIn(panel->gameObject(), "ShareScreenShotButton")->Press();
  // Until this search assigns it again, overlay still points at the one closed above.
  f.runner.StepUntil([&] { return (overlay = pf::GameObject::FindObjectOfType<ShareOverlay>()) != nullptr; }, 10);
  ASSERT_NE(overlay, nullptr);
  ButtonIn(overlay->gameObject(), "Panel/CloseButton")->Press();
  // The trailing blank belongs to the expected line: the target list after it is empty.
  EXPECT_TRUE(Logged("result Cancelled, target "));
  if (oldConfig) setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
