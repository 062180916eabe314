#pragma once
// The frame around the level map on its 1080 x 1920 canvas: the five-tab bar along the bottom and
// the row of panels it switches (0 shop, 1 animals, 2 the map, 3 gacha, 4 profile), the top bar of
// balances, the piggy-bank, daily-view, challenge and leaderboard buttons, the offer buttons with their show rules, and
// the glow put behind an offer button. The map screen builds it and copies what it returns into
// its own fields.
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/object.h"
#include "progression/level_map/level_screen.h"
#include "ui/screens/base_screen.h"

class PiggyBankButton;
class DailyViewButtonRenderer;

namespace pf {
class Engine;
class Transform;
}  // namespace pf

namespace Orvik::UI {
class PanelGroup;
class TabGroup;
}  // namespace Orvik::UI

namespace app {

// Object names of the frame's buttons; ShineButton finds an offer button by its name.
inline constexpr const char* kBeginnerPackButton = "BeginnerPackButton";
inline constexpr const char* kAreaPackButton = "AreaPackButton";
inline constexpr const char* kSmallMonthCardButton = "DiamondMonthCardButton";
inline constexpr const char* kMidMonthCardButton = "VIPMonthCardButton";
inline constexpr const char* kPiggyBankButton = "PiggyBankButton";
inline constexpr const char* kDailyViewButton = "DailyViewButton";
inline constexpr const char* kChallengeButton = "ChallengeButton";
inline constexpr const char* kLeaderboardButton = "LeaderboardButton";
inline constexpr const char* kNoticeButton = "NoticeButton";

// What the frame's buttons open. The map screen sets them after building the frame; a press on a
// button whose action is unset does nothing.
struct LevelMapFrameActions {
  std::function<void()> showPiggyBank, showDailyView, showBeginnerPack, showAreaPack, showSmallMonthCard,
      showMidMonthCard, showChallenge, showLeaderboard, showNotice;
};

struct LevelMapFrame {
  pf::Ref<Orvik::UI::PanelGroup> panelGroup;
  pf::Ref<Orvik::UI::TabGroup> tabGroup;
  // The top bar: coins, diamonds and lives.
  pf::Ref<pf::GameObject> topCanvasObj;
  pf::Ref<PiggyBankButton> piggyBankButton;
  pf::Ref<DailyViewButtonRenderer> dailyViewButtonRenderer;
  std::vector<PellmoraKit::SpecialOfferButtonRendering> specialOfferButtonRenderings;
  // A soft glow; the map places, sizes and removes it.
  std::function<pf::GameObject*(pf::Transform* parent)> uiGlowTemplate;
  // Panel 2's place in the row, between the two bars: the map's scroll goes under it. A map panel
  // on an object of its own is moved here by the builder.
  pf::Ref<pf::GameObject> mapHolder;
  // Shared with the buttons: set its actions once, any copy of the frame sees them.
  std::shared_ptr<LevelMapFrameActions> actions;
};

// Builds the frame on the canvas of screen (the canvas's own children are left as they are, the
// frame drawn over them). mapPanel becomes panel 2. The tab group and the panel group start
// together once the popup templates are registered, on the map tab (or the tab the saved suggestion
// names): every panel's Init, then OnResume on the first one.
LevelMapFrame BuildLevelMapFrame(pf::GameObject* canvas, BaseScreen* screen, Panel* mapPanel);

// "LevelMapFrame": the frame around a plain panel in the map's place, over the player's own save,
// for a look at the frame and its tests. The buttons' actions are the map's and stay unset here.
inline constexpr const char* kLevelMapFrameScene = "LevelMapFrame";
void RegisterLevelMapFrameScene(pf::Engine& engine);

// That scene's screen, with the frame it built.
class LevelMapFrameScreen : public BaseScreen {
 public:
  LevelMapFrame frame;
};

}  // namespace app
