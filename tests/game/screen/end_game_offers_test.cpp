// Leaving a level offers the screen's conditioned popups in order, with a network connection
// only; the way on runs once each accepted popup is done.
#include <gtest/gtest.h>

#include "game/screen/screen_popups.h"
#include "platform/core/network.h"
#include "platform/ui/ui_system.h"
#include "tests/game/screen/screen_scene.h"
#include "ui/screens/conditioned_popup.h"

namespace {

using namespace screen_test;

// A popup whose answer is set by its template; the special one takes the way on itself.
class AskedPopup : public ConditionedPopup {
 public:
  bool accepts = false;
  bool CheckPopupCondition(bool) override { return accepts; }
};
class SpecialPopup : public AskedPopup, public PellmoraKit::ISpecialCallbackInitable {
 public:
  std::function<void()> goOn;
  void Init(std::function<void()> callback) override { goOn = std::move(callback); }
};

template <class P>
PopupPrefab Prefab(const std::string& name, bool accepts) {
  PopupPrefab prefab;
  prefab.name = name;
  prefab.builder = [name, accepts](pf::GameObject* parent) {
    pf::GameObject* root = pf::CreateUIObject(name, parent);
    root->AddComponent<P>()->accepts = accepts;
    return root;
  };
  return prefab;
}

template <class P>
P* Front(GameScreen* screen) {
  return dynamic_cast<P*>(screen->GetCurrentPopup());
}

TEST(EndGameOffersTest, ConditionedPopupsComeInOrderBeforeTheWayOn) {
  struct Case {
    const char* name;
    bool online;
    bool offered;
  };
  for (const Case& c : {Case{"online", true, true}, Case{"offline: straight on", false, false}}) {
    SCOPED_TRACE(c.name);
    ScreenScene scene;
    pf::Network::SetForced(c.online);
    scene.Open(1);
    GameScreen* screen = scene.screen;
    screen->endGameConditionedPopups = {Prefab<AskedPopup>("Declines", false), Prefab<AskedPopup>("Plain", true),
                                        Prefab<SpecialPopup>("Special", true)};
    int wentOn = 0;
    screen->OnEndGame([&] { ++wentOn; });
    scene.runner.Step();
    if (!c.offered) {
      EXPECT_EQ(wentOn, 1);
      EXPECT_EQ(screen->GetCurrentPopup(), nullptr);
      continue;
    }
    // The declining one is skipped; the plain one holds the way on until it closes.
    auto* plain = Front<AskedPopup>(screen);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->gameObject()->Name().find("Plain"), 0u);
    EXPECT_EQ(wentOn, 0);
    plain->Close();
    ASSERT_TRUE(scene.runner.StepUntil([&] { return Front<SpecialPopup>(screen) != nullptr; }, 120));
    // The special one is given the way on and decides when.
    auto* special = Front<SpecialPopup>(screen);
    ASSERT_TRUE(special->goOn);
    const std::function<void()> goOn = special->goOn;
    special->Close();
    scene.runner.Step(30);
    EXPECT_EQ(wentOn, 0);
    goOn();
    EXPECT_EQ(wentOn, 1);
  }
  pf::Network::SetForced(std::nullopt);
}

}  // namespace
