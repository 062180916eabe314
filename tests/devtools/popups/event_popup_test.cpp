// The event popup opened on a screen at set times of an event calendar: its buttons start every
// chain of the current event over and add 100 tokens, and outside the event window the tokens stay.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "devtools/popups/debug_event_popup.h"
#include "economy/item_manager.h"
#include "foundation/time_manager.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "progression/events/event_data_manager.h"
#include "progression/events/event_fixture.h"
#include "progression/events/event_saves.h"
#include "ui/screens/base_screen.h"

namespace {

using PellmoraKit::DebugEventPopup;
using PellmoraKit::EventCalendar;
using PellmoraKit::EventData;
using PellmoraKit::EventDataManager;
using PellmoraKit::EventLevelSystem;
using PellmoraKit::EventSaves;
using Progress = EventLevelSystem::LevelChainProgress;

// "Sakura" from 1 April for 14 days with its shop 7 days more: two chains of 20 and 30 bubbles.
EventCalendar Calendar() {
  // Play covers 1 to 14 April and the shop adds 15 to 21 April. The tests pick 5 April for the
  // first span and 18 April for the second, so a changed duration here can move them into the
  // wrong one.
  EventCalendar calendar;
  calendar.settings.useEventDataEventTime = true;
  calendar.settings.eventAnnouncementDayNum = 3;
  calendar.settings.eventShopExtraDurationDayNum = 7;
  EventData sakura = events_test::Record("Sakura", 4, 1, 14);
  EventLevelSystem::LevelChain three, two;
  // The two chains have different totals, so a reset that gave both the same number would be
  // noticed.
  three.totalBubbleNum = 20;
  three.levels = {{"Level1", 0}, {"Level2", 0}, {"Level3", 0}};
  two.totalBubbleNum = 30;
  two.levels = {{"Level4", 0}, {"Level5", 0}};
  sakura.eventLevelSystem.levelChains = {three, two};
  calendar.eventDatas = {sakura};
  return calendar;
}

class EventPopupTest : public ::testing::Test {
 protected:
  // The order matters: the clock is set before the managers exist, so they never see another date,
  // and the popup template is registered before the resource manager builds its popup dictionary.
  // The function returns nothing because the ASSERT macros need a void function.
  void Start(const pf::DateTime& now) {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    runner.clock().SetLocal(now);
    pf::GameObject* managers = pf::GameObject::Create("Managers");
    managers->AddComponent<TimeManager>();
    managers->AddComponent<ItemManager>();
    events = managers->AddComponent<EventDataManager>();
    events->UseCalendar(Calendar());
    DebugEventPopup::RegisterTemplate();
    pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>()->InitPopupPrefabDict();
    pf::GameObject* canvas = pf::CreateUIObject("Canvas");
    canvas->AddComponent<pf::Canvas>()->referenceResolution = {1080, 1920};
    screen = canvas->AddComponent<BaseScreen>();
    // These frames let the managers and the screen start before a popup is asked for.
    runner.Step(3);
    popup = screen->OpenPopup<DebugEventPopup>(DebugEventPopup::kKey);
    runner.Step(2);
    ASSERT_NE(popup, nullptr);
  }
  // Templates are registered through static calls and outlive the fixture, so this one is taken
  // out again.
  void TearDown() override { pf::Resources::UnregisterTemplate(DebugEventPopup::kKey); }
  void Press(const std::string& name) {
    pf::GameObject* button = popup->gameObject()->FindChild(name);
    ASSERT_NE(button, nullptr) << name;
    button->GetComponent<pf::Button>()->Press();
  }
  Progress Chain(int i) const { return events->currentEventData->eventLevelSystem.GetLevelChainProgress(i); }

  pf::HeadlessRunner runner;
  EventDataManager* events = nullptr;
  BaseScreen* screen = nullptr;
  DebugEventPopup* popup = nullptr;
};

TEST_F(EventPopupTest, InTheEventResetStartsEveryChainOverAndTokensAreAdded) {
  Start({2026, 4, 5, 12, 0, 0, 0});
  // Chain 0 is saved with 3 bubbles left and chain 1 with 4, both at level index 1. Different
  // numbers show a mix-up between the chains.
  for (int chain : {0, 1}) {
    EventSaves::ChainRemainBubbles("Sakura", chain).Set(3 + chain);
    EventSaves::ChainLevelIdx("Sakura", chain).Set(1);
  }
  // Checked before the press to prove that the saved values are really what progress is read from;
  // otherwise the reset could pass without doing anything.
  ASSERT_EQ(Chain(1), (Progress{4, 1}));
  Press("ResetChainsButton");
  EXPECT_EQ(Chain(0), (Progress{20, 0}));
  EXPECT_EQ(Chain(1), (Progress{30, 0}));
  Press("AddTokensButton");
  Press("AddTokensButton");
  // Two presses give 2 x 100, so the button adds to the balance and does not set it.
  EXPECT_EQ(events->GetEventTokenNumber(), 200);
}

TEST_F(EventPopupTest, InTheShopDaysTokensStayAndTheChainsStillReset) {
  Start({2026, 4, 18, 12, 0, 0, 0});
  // Saved by hand to put the chain in the middle of its play, with 5 bubbles left at index 2. The
  // final check expects the full 20 and index 0.
  EventSaves::ChainRemainBubbles("Sakura", 0).Set(5);
  EventSaves::ChainLevelIdx("Sakura", 0).Set(2);
  Press("AddTokensButton");
  // The press is refused with a logged error and the balance stays at its starting value.
  EXPECT_EQ(events->GetEventTokenNumber(), 0);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "no event is presented"));
  // No window check: the event that started last is reset even after its play days.
  Press("ResetChainsButton");
  EXPECT_EQ(events->GetCurrentEventData()->eventLevelSystem.GetLevelChainProgress(0), (Progress{20, 0}));
}

}  // namespace
