/*
 * Runs the pause menu of a game. A sound switch flips its saved flag, passes the new state to
 * SoundPlayer and repaints the icons. Restart and quit run a chain of callbacks: confirmation,
 * then a warning on a main level's first pass, then the step that costs the player. The callbacks
 * can run long after the button press, so they hold pf::Ref handles and test them before use. The
 * last step first asks ResumeIfDecided whether the level has ended meanwhile, before anything is
 * charged.
 */
#include "game/popups/pause_popup.h"

#include "foundation/localization.h"
#include "foundation/sound.h"
#include "game/rules/game_logic.h"
#include "game/screen/game_screen.h"
#include "platform/ui/graphic.h"
#include "foundation/player_saves.h"
#include "foundation/values.h"
#include "game/popups/popup_saves.h"
#include "game/popups/end_popups.h"
#include "online/orvik_stat.h"
#include "ui/popups/confirmation_popup.h"

namespace PellmoraKit {

namespace {
constexpr pf::Color kSwitchOff{0.45f, 0.45f, 0.45f, 1};
constexpr const char* kConfirmationKey = "Popups/ConfirmationPopup";

// Flips a saved switch and returns its new state.
bool Toggle(const SavedValue<bool>& on) {
  // Set works on a const SavedValue, which is why the shared accessors can hand out const
  // references.
  const bool now = !on.Get();
  on.Set(now);
  return now;
}
}  // namespace

// Null without a parent screen or when it is another kind of screen, so callers test the result.
GameScreen* PausePopup::Screen() const { return dynamic_cast<GameScreen*>(ParentScreen.Get()); }

GameType PausePopup::GetGameType() const {
  GameScreen* screen = Screen();
  return screen ? screen->gameType() : GameType::Main;
}

void PausePopup::Start() {
  Popup::Start();
  RefreshSwitches();
}

void PausePopup::RefreshSwitches() {
  if (auto* image = musicButtonImage.Get())
    image->color = LevelPopupSaves::MusicOn().Get() ? pf::Color::White() : kSwitchOff;
  if (auto* image = soundButtonImage.Get())
    image->color = LevelPopupSaves::SoundOn().Get() ? pf::Color::White() : kSwitchOff;
}

void PausePopup::OnMusicButtonPressed() {
  // Toggle must run first: RefreshSwitches reads the saved flag, not the player's state.
  SoundPlayer::SetMusicEnabled(Toggle(LevelPopupSaves::MusicOn()));
  RefreshSwitches();
}

void PausePopup::OnSoundButtonPressed() {
  SoundPlayer::SetSoundEnabled(Toggle(LevelPopupSaves::SoundOn()));
  RefreshSwitches();
}

void PausePopup::OnContinueButtonPressed() {
  if (GameScreen* screen = Screen()) screen->UnlockInput(InputLockReason::Popup);
  Close();
}

void PausePopup::Confirm(const std::string& descriptionKey, std::function<void(pf::Ref<ConfirmationPopup>)> onAccept) {
  GameScreen* screen = Screen();
  if (!screen) return;
  // Challenge runs share the heart warning with main levels.
  const char* warning = GetGameType() == GameType::Event ? "EventLevelChainResetShortAlert" : "LoseHeartWarning";
  const std::string text = Translations::Translate(descriptionKey, descriptionKey);
  const std::string below = Translations::Translate(warning, warning);
  screen->OpenPopup<ConfirmationPopup>(kConfirmationKey, [text, below, onAccept](ConfirmationPopup* c) {
    // The popup is not closed here: onAccept gets the handle and decides when to close it.
    pf::Ref<ConfirmationPopup> self(c);
    c->SetInfo(text, below, [self, onAccept] { onAccept(self); });
  });
}

void PausePopup::AskFirstPass(std::function<void()> next) {
  GameScreen* screen = Screen();
  if (!screen) return;
  // Leaving a main level on its first pass loses the bonus: the player is warned first.
  if (GetGameType() == GameType::Main && Values::IsFirstPass()) {
    // next now belongs to the warning popup and runs only if that popup calls it.
    LoseRewardPopup::Open(screen, std::move(next), {});
    return;
  }
  next();
}

void PausePopup::OnRestartButtonPressed() {
  pf::Ref<PausePopup> self(this);
  Confirm("RestartGameDescription", [self](pf::Ref<ConfirmationPopup> c) {
    // The confirmation stays open behind the first-pass warning and closes once next runs. Quit
    // closes it before asking.
    if (auto* p = self.Get()) p->AskFirstPass([self, c] {
        if (auto* confirmation = c.Get()) confirmation->Close();
        if (auto* pause = self.Get()) pause->RestartAndLoseOneHeart();
      });
  });
}

void PausePopup::OnQuitButtonPressed() {
  pf::Ref<PausePopup> self(this);
  Confirm("QuitGameDescription", [self](pf::Ref<ConfirmationPopup> c) {
    if (auto* confirmation = c.Get()) confirmation->Close();
    if (auto* p = self.Get()) p->AskFirstPass([self] {
        if (auto* pause = self.Get()) pause->LoseAndEndLevel();
      });
  });
}

bool PausePopup::ResumeIfDecided() {
  GameScreen* screen = Screen();
  if (!screen || !screen->IsLevelDecided()) return false;
  // A shot still on its way when the pause opened has won or lost the level meanwhile: its end
  // popups take it from here, and nothing is taken for leaving.
  OnContinueButtonPressed();
  return true;
}

void PausePopup::RestartAndLoseOneHeart() {
  GameScreen* screen = Screen();
  // Must come before Close and the restart: a true result means the popup has already resumed the
  // game.
  if (!screen || ResumeIfDecided()) return;
  Close();
  screen->OnPauseMenuRestart();
  if (GetGameType() == GameType::Main) screen->AttemptMainLevel(ProgressSaves::LastSelectedLevel().Get(), false, 0);
}

void PausePopup::LoseAndEndLevel() {
  GameScreen* screen = Screen();
  if (!screen || ResumeIfDecided()) return;
  // Applies to each game type, so it stands before the branches.
  screen->PenalizePlayer();
  Close();
  // A challenge run ends, an event chain starts over: their own end popups take it from here.
  if (GetGameType() == GameType::Event) return screen->OpenLoseEventLevelPopupAsync();
  if (GetGameType() == GameType::Challenge) return screen->OpenEndChallengePopupAsync();
  const int n = ProgressSaves::LastSelectedLevel().Get();
  if (OrvikStat* stat = OrvikStat::Instance()) stat->SendGameEnd(0, 0, n, 0, 0);
  screen->AttemptMainLevel(n, false, 0);
  // Leaving the scene is passed as a callback, so it waits until OnEndGame calls it.
  screen->OnEndGame([screen] { screen->BackToPreviousScene(); });
}

}  // namespace PellmoraKit
